/*
 * Draws a horizontal header with several title rows from grid settings, where one title cell may
 * span several columns and rows. CellRect finds a cell's extent from the visible sections it
 * covers and the evenly split header height. CaptionRect trims that extent at the covered width,
 * and paintSection redraws each whole cell clipped to the current section. Without settings the
 * header counts as one row and paints as a plain header.
 */
#include "KDMGridHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

#include "KDMGridLook.h"

TKDMGridHeader::TKDMGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A merged cell's caption is centred on all its sections, so any resize moves it.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

void TKDMGridHeader::SetSettings(const TKDMGridSettings* settings)
{
    Settings = settings;
    updateGeometry();
    viewport()->update();
}

int TKDMGridHeader::TitleRowCount() const
{
    // With no settings the header counts as one title row, which keeps the division in
    // TitleRowHeight defined.
    return Settings ? Settings->TitleRowCount() : 1;
}

int TKDMGridHeader::TitleRowHeight() const
{
    // Kept at least 1 so a header squeezed to almost nothing still gives positive row heights.
    return std::max(1, height() / TitleRowCount());
}

QSize TKDMGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // Each title row is at least as tall as the default header, and the hint grows with the row
    // count.
    int row = std::max(size.height(), KDMTitleRowHeight(fontMetrics().height()));
    size.setHeight(row * TitleRowCount());
    return size;
}

QRect TKDMGridHeader::CellRect(int row, int logicalIndex) const
{
    if (!Settings || logicalIndex < 0 || logicalIndex >= Settings->ColumnCount() ||
        logicalIndex >= count() || row < 0 || row >= TitleRowCount())
        return {};
    const TKDMTitleCell& cell = Settings->TitleCell(row, logicalIndex);
    int left = 0, right = 0;
    bool any = false;
    // Only the visible sections of the cell give its width, in viewport positions, so hiding one
    // of its columns narrows it; a cell whose sections are all hidden gives an empty rectangle.
    for (int c = cell.FirstColumn; c <= cell.LastColumn && c < count(); ++c) {
        if (isSectionHidden(c))
            continue;
        int x = sectionViewportPosition(c);
        int end = x + sectionSize(c);
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, end) : end;
        any = true;
    }
    if (!any)
        return {};
    const int h = TitleRowHeight();
    // With a 62-pixel header and 3 rows each row is 20, so a cell on rows 1 to 2 runs from 20 to
    // 62.
    const int top = cell.FirstRow * h;
    // The lowest row takes what the division leaves over.
    const int bottom = cell.LastRow == TitleRowCount() - 1 ? height() : (cell.LastRow + 1) * h;
    return QRect(left, top, right - left, bottom - top);
}

void TKDMGridHeader::SetCoveredWidth(int width)
{
    if (width == CoveredWidth)
        return;
    CoveredWidth = width;
    viewport()->update();
}

QRect TKDMGridHeader::CaptionRect(int row, int logicalIndex) const
{
    QRect area = CellRect(row, logicalIndex);
    // A cell that straddles CoveredWidth starts at it instead; a cell wholly on one side keeps its
    // rectangle.
    if (area.left() < CoveredWidth && area.right() >= CoveredWidth)
        area.setLeft(CoveredWidth);
    return area;
}

QString TKDMGridHeader::CellText(int row, int logicalIndex) const
{
    if (!Settings || logicalIndex < 0 || logicalIndex >= Settings->ColumnCount() || row < 0 ||
        row >= TitleRowCount())
        return {};
    return Settings->TitleCell(row, logicalIndex).Caption;
}

void TKDMGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!Settings || logicalIndex >= Settings->ColumnCount()) {
        // Sections beyond the settings' columns are painted as plain sections.
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Each section paints its share of every cell above it, each cell drawn whole and
    // clipped to the section, so a merged cell looks like one across its sections.
    for (int row = 0; row < TitleRowCount(); ++row) {
        const TKDMTitleCell& cell = Settings->TitleCell(row, logicalIndex);
        // Only the row where a cell begins draws it, so a cell spanning two rows is drawn once per
        // section, not once per row.
        if (cell.FirstRow != row)
            continue;
        QRect area = CaptionRect(row, logicalIndex);
        if (area.isEmpty())
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = area;
        option.section = logicalIndex;
        option.text = cell.Caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        option.orientation = Qt::Horizontal;
        painter->save();
        // The clip is the intersection of this section and the cell, so neighbouring sections
        // never overpaint each other.
        painter->setClipRect(rect.intersected(area));
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
    }
}
