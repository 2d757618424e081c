// The column header of a database grid with its title rows: a cell of an upper row can
// span several columns ("自然标高" over four corner columns), and a caption with nothing
// above it spans every title row. Cells follow resizing and horizontal scrolling.
#pragma once

#include <QHeaderView>

#include "KDMGridSettings.h"

class TKDMGridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TKDMGridHeader(QWidget* parent = nullptr);

    // The title layout; kept by reference, so the settings must outlive the header's use.
    void SetSettings(const TKDMGridSettings* settings);
    int TitleRowCount() const;
    // The whole area, in viewport coordinates, of the title cell that title row row
    // holds over the section logicalIndex; empty when the area shows no section.
    QRect CellRect(int row, int logicalIndex) const;
    QString CellText(int row, int logicalIndex) const;
    // The viewport's left part that the fixed columns cover: a merged caption that runs
    // under them is centred on what remains in view.
    void SetCoveredWidth(int width);
    // Where the cell's caption is drawn: its area less the covered part.
    QRect CaptionRect(int row, int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int TitleRowHeight() const;
    const TKDMGridSettings* Settings = nullptr;
    int CoveredWidth = 0;
};
