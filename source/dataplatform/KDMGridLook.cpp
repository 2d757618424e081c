/*
 * Works out a grid's font and row heights from its settings. TKDMSettingsLook fixes the
 * application's font, palette colours and line height once, when it is built, so its later answers
 * only read stored values or the settings' columns.
 */
#include "KDMGridLook.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <stdexcept>

QFont KDMGridFont(const TKDMGridSettings& settings, QFont base)
{
    if (!settings.FontName().isEmpty())
        base.setFamily(settings.FontName());
    if (settings.FontSize() > 0)
        base.setPointSizeF(settings.FontSize());
    return base;
}

int KDMTitleRowHeight(int fontHeight)
{
    return fontHeight + 8;
}

int KDMRecordRowHeight(const TKDMGridSettings& settings, int fontHeight)
{
    return settings.RowHeight() > 0 ? settings.RowHeight() : fontHeight + 4;
}

TKDMSettingsLook::TKDMSettingsLook(const TKDMGridSettings& settings) : Settings(settings)
{
    // Checked before anything else, because the font metrics below need a GUI application; a plain
    // QCoreApplication is refused.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::logic_error("a grid's look by its settings needs a QGuiApplication");
    GridFont = KDMGridFont(settings, QGuiApplication::font());
    const QPalette palette = QGuiApplication::palette();
    Title = palette.color(QPalette::Button);
    Base = palette.color(QPalette::Base);
    LineHeight = QFontMetrics(GridFont).height();
}

int TKDMSettingsLook::ColumnWidth(int column) const
{
    return Settings.Columns()[column].Width;
}

int TKDMSettingsLook::TitleHeight() const
{
    // Every title row is equally high: a 16-pixel line with two title rows gives (16 + 8) × 2 =
    // 48.
    return KDMTitleRowHeight(LineHeight) * Settings.TitleRowCount();
}
