// What a grid's appearance adds to its settings when the table is written out: the font,
// the colours and the sizes. The table window reads them off its widget, where the user
// may have resized a column; the batch tool works them out from the settings alone.
#pragma once

#include <QColor>
#include <QFont>

#include "KDMGridSettings.h"

class IKDMGridLook {
public:
    virtual QFont Font() const = 0;
    virtual QColor TitleBackground() const = 0;
    // Of a cell that has no colour of its own.
    virtual QColor Background() const = 0;
    // Pixels; a hidden column is 0 wide.
    virtual int ColumnWidth(int column) const = 0;
    // Pixels, all the title rows together.
    virtual int TitleHeight() const = 0;
    // The font's line height in pixels, which sizes rows the settings give no height.
    virtual int FontHeight() const = 0;

protected:
    ~IKDMGridLook() = default;
};

// A grid's font: the font it would have anyway, with the family and size of its settings.
QFont KDMGridFont(const TKDMGridSettings& settings, QFont base);
// A title row holds its caption with a margin of four pixels above and below. The title
// header asks for no less, and Qt's own hint for one-line captions is no more.
int KDMTitleRowHeight(int fontHeight);
// A record row: the settings' height, or the font's with a little room.
int KDMRecordRowHeight(const TKDMGridSettings& settings, int fontHeight);

// The look of a grid laid out by its settings and shown as it comes up: the application's
// font and palette, the settings' column widths. Font metrics need a QGuiApplication; the
// settings are kept by reference.
class TKDMSettingsLook : public IKDMGridLook {
public:
    // Raises std::logic_error when there is no QGuiApplication.
    explicit TKDMSettingsLook(const TKDMGridSettings& settings);

    QFont Font() const override { return GridFont; }
    QColor TitleBackground() const override { return Title; }
    QColor Background() const override { return Base; }
    int ColumnWidth(int column) const override;
    int TitleHeight() const override;
    int FontHeight() const override { return LineHeight; }

private:
    const TKDMGridSettings& Settings;
    QFont GridFont;
    QColor Title, Base;
    int LineHeight = 0;
};
