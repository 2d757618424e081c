/*
 * Builds the BIFF8 font, number-format, XF, STYLE and PALETTE records for a workbook's cell
 * formats. The constructor walks Book.Formats() once. It collects each distinct non-default font
 * and each distinct number format code, and stores for every format the font index and
 * number-format index it will use. Write then emits the fonts, the FORMAT records, 15 style XFs
 * and one cell XF per format in Formats() order, reusing those stored indices. Write reads
 * Book.Formats() again and lines it up with FontIndex and NumberFormatIndex by position, so the
 * format list must be the same at both times.
 */
#include <algorithm>
#include <cmath>

#include "XlsBiff8.h"

namespace Biff8 {

namespace {

// Fonts collected by the constructor are numbered from this value in Fonts order, and the
// constructor's limit keeps every index below MaxFonts.
constexpr int FirstWorkbookFont = 5;  // 0 to 3 are the default font; 4 is never written
constexpr std::size_t MaxFonts = 512;
// Number formats found in the cell formats get indices 164, 165 and so on in order of first
// appearance, while 0 stands for General.
constexpr int FirstCustomNumberFormat = 164;
// Write emits this many style XFs before the cell XFs, and only the first is written as Normal.
constexpr int StyleXfCount = 15;
// Palette entries standing for the system's window text and window background.
constexpr std::uint16_t SystemForeground = 0x40;
constexpr std::uint16_t SystemBackground = 0x41;

// Maps a border style to the line code put into each border nibble of a cell XF. None gives 0, and
// WriteCellXf also uses that 0 to leave the border colour at 0.
std::uint8_t BorderLine(TXlsBorderStyle style)
{
    switch (style) {
        case TXlsBorderStyle::Thin:
            return 1;
        case TXlsBorderStyle::Medium:
            return 2;
        case TXlsBorderStyle::Thick:
            return 5;
        case TXlsBorderStyle::None:
            break;
    }
    return 0;
}

// A font name holds at most 31 characters; a pair of surrogates stays whole.
std::u16string FontName(const std::string& utf8)
{
    std::u16string name = Utf8ToUtf16(utf8);
    if (name.empty())
        return u"Arial";
    if (name.size() > 31) {
        std::size_t keep = 31;
        // Example: a 40-unit name whose 31st unit is a high surrogate is cut to 30 units, so the
        // pair's first half is not left without its second.
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF)
            --keep;
        name.resize(keep);
    }
    return name;
}

void WriteStyleXf(TRecordBuffer& out, bool normal)
{
    out.Begin(XfRecord);
    out.U16(0);       // font
    out.U16(0);       // number format
    out.U16(0xFFF5);  // locked, a style, no parent
    out.U8(0x20);     // bottom aligned
    out.U8(0);
    out.U8(0);
    // In a style XF a set bit means the attribute group is left out; Normal has them all.
    out.U8(normal ? 0x00 : 0xF4);
    out.U32(0);
    out.U32(0);
    // Both colour indices share one field: the foreground in the low 7 bits and the background
    // from bit 7.
    out.U16(SystemForeground | (SystemBackground << 7));
    out.End();
}

}  // namespace

TStyleTable::TFont TStyleTable::FontOf(const TXlsFormat& format)
{
    // Example: 10 pt gives 200 twips; 0.4 pt rounds to 8 and is raised to 20; 500 pt gives 10000
    // and is cut to 8180.
    double twips = std::round(format.FontSize * 20);
    auto height = static_cast<std::uint16_t>(std::clamp(twips, 20.0, 8180.0));
    return {FontName(format.FontName), height,          format.Bold, format.Italic,
            format.Underline,          format.StrikeOut};
}

TStyleTable::TStyleTable(const TXlsWorkbook& book) : Book(book)
{
    // Formats whose font equals the default one share index 0 and add no FONT record.
    const TFont defaultFont = FontOf(TXlsFormat());
    for (const TXlsFormat& format : book.Formats()) {
        TFont font = FontOf(format);
        if (font == defaultFont) {
            FontIndex.push_back(0);
        } else {
            // A linear search keeps each distinct font once. The first one gets index 5 and the
            // next 6, matching the order in which Write emits them after the four default records.
            auto same = std::find(Fonts.begin(), Fonts.end(), font);
            if (same == Fonts.end()) {
                // Example: with 507 fonts stored, the next distinct one would get index 512, so it
                // throws; the largest index used is 511.
                if (FirstWorkbookFont + Fonts.size() >= MaxFonts)
                    throw EXlsError("Too many different fonts for an Excel 97 file.");
                same = Fonts.insert(same, font);
            }
            FontIndex.push_back(
                static_cast<std::uint16_t>(FirstWorkbookFont + (same - Fonts.begin())));
        }
        if (format.NumberFormat.empty()) {
            NumberFormatIndex.push_back(0);
        } else {
            // Equal format codes share one index, and the first distinct code gets 164.
            auto same = std::find(NumberFormats.begin(), NumberFormats.end(), format.NumberFormat);
            if (same == NumberFormats.end())
                same = NumberFormats.insert(same, format.NumberFormat);
            NumberFormatIndex.push_back(static_cast<std::uint16_t>(FirstCustomNumberFormat +
                                                                   (same - NumberFormats.begin())));
        }
    }
}

void TStyleTable::WriteFont(TRecordBuffer& out, const TFont& font) const
{
    out.Begin(FontRecord);
    out.U16(font.Height);
    // Bold and underline also have fields of their own; older readers look at these bits.
    out.U16((font.Bold ? 0x01 : 0) | (font.Italic ? 0x02 : 0) | (font.Underline ? 0x04 : 0) |
            (font.StrikeOut ? 0x08 : 0));
    out.U16(0x7FFF);  // automatic colour
    out.U16(font.Bold ? 700 : 400);
    out.U16(0);  // no super- or subscript
    out.U8(font.Underline ? 1 : 0);
    out.U8(0);  // family
    out.U8(1);  // character set chosen by the font's name
    out.U8(0);
    PutString(out, font.Name, true);
    out.End();
}

void TStyleTable::WriteCellXf(TRecordBuffer& out, const TXlsFormat& format, std::uint16_t font,
                              std::uint16_t numberFormat) const
{
    out.Begin(XfRecord);
    out.U16(font);
    out.U16(numberFormat);
    out.U16(0x0001);  // locked, parent style XF 0
    // Horizontal alignment's enum value goes in the low nibble and vertical's in the high one;
    // Centre with Bottom gives 2 | 2 << 4 = 0x22.
    out.U8(static_cast<std::uint8_t>(static_cast<int>(format.HorizontalAlignment) |
                                     (static_cast<int>(format.VerticalAlignment) << 4)));
    out.U8(0);
    out.U8(0);
    out.U8(0xFC);  // every attribute group is this XF's own
    std::uint32_t line = BorderLine(format.Border);
    // The border colour is looked up only when there is a line, so without a border every colour
    // slot stays 0.
    std::uint32_t colour = line ? NearestPaletteIndex(format.BorderColor) : 0;
    // One Border value covers all sides, so the same line code goes into all four nibbles; Thin
    // gives 0x1111 before the colour bits.
    out.U32(line | (line << 4) | (line << 8) | (line << 12) | (colour << 16) | (colour << 23));
    std::uint32_t pattern = format.Fill ? 1 : 0;  // solid
    // Pattern 1 is set only when there is a Fill; the border colour also goes into bits 0 and 7 of
    // this word.
    out.U32(colour | (colour << 7) | (pattern << 26));
    // The pattern colour is the nearest palette entry to the fill, or the system foreground when
    // there is no fill; the background stays the system background.
    std::uint16_t fill = format.Fill ? NearestPaletteIndex(*format.Fill) : SystemForeground;
    out.U16(static_cast<std::uint16_t>(fill | (SystemBackground << 7)));
    out.End();
}

void TStyleTable::Write(TRecordBuffer& out) const
{
    const TFont defaultFont = FontOf(TXlsFormat());
    // Four copies of the default font fill indices 0 to 3. The numbering skips index 4, so
    // Fonts[0] is read as font 5.
    for (int i = 0; i < 4; ++i) WriteFont(out, defaultFont);
    for (const TFont& font : Fonts) WriteFont(out, font);

    // Each distinct code is written under the index the constructor gave it, 164 plus its
    // position.
    for (std::size_t i = 0; i < NumberFormats.size(); ++i) {
        out.Begin(FormatRecord);
        out.U16(static_cast<std::uint16_t>(FirstCustomNumberFormat + i));
        PutString(out, Utf8ToUtf16(NumberFormats[i]), false);
        out.End();
    }

    // Style XFs come first, so each cell format sits StyleXfCount places after its index in
    // Formats().
    for (int i = 0; i < StyleXfCount; ++i) WriteStyleXf(out, i == 0);
    const std::vector<TXlsFormat>& formats = Book.Formats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        WriteCellXf(out, formats[i], FontIndex[i], NumberFormatIndex[i]);

    // Marks XF 0 as the built-in Normal style.
    out.Begin(StyleRecord);
    out.U16(0x8000);  // built-in style on XF 0
    out.U8(0);        // Normal
    out.U8(0xFF);
    out.End();

    out.Begin(PaletteRecord);
    out.U16(PaletteSize);
    for (int i = 0; i < PaletteSize; ++i) {
        // Each 0xRRGGBB entry is stored as red, green, blue and a zero byte; 0x336699 gives 0x33,
        // 0x66, 0x99, 0.
        std::uint32_t rgb = DefaultPalette()[i];
        out.U8(static_cast<std::uint8_t>(rgb >> 16));
        out.U8(static_cast<std::uint8_t>(rgb >> 8));
        out.U8(static_cast<std::uint8_t>(rgb));
        out.U8(0);
    }
    out.End();
}

}  // namespace Biff8
