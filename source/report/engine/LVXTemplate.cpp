/*
 * Implements the page-size helpers and band lookups of the template structs, and turns the
 * alignment and band-kind enums into the names the XML form uses. Paper names are looked up in a
 * fixed table of portrait sizes in millimetres. The title and main-table lookups each take the
 * first band of their kind in Bands order.
 */
#include "LVXTemplate.h"

namespace {

struct TPaper {
    const char* Name;
    double Width;
    double Height;
};

// Portrait width and height in millimetres. ApplyPaper matches names without regard to case, so
// each paper needs only one entry.
constexpr TPaper Papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297},         {"A5", 148, 210},
    {"B5", 176, 250}, {"Letter", 215.9, 279.4},
};

}  // namespace

double TLVXPageSetup::PageWidthMm() const
{
    // Landscape swaps the stored portrait sides, so A4 in landscape is 297 wide and 210 high.
    return Landscape ? HeightMm : WidthMm;
}

double TLVXPageSetup::PageHeightMm() const
{
    return Landscape ? WidthMm : HeightMm;
}

bool TLVXPageSetup::ApplyPaper()
{
    for (const TPaper& paper : Papers)
        if (Paper.compare(QLatin1String(paper.Name), Qt::CaseInsensitive) == 0) {
            // The name is rewritten in the table's spelling, so "a4" is stored as "A4" and the
            // writer saves it that way.
            Paper = QLatin1String(paper.Name);
            WidthMm = paper.Width;
            HeightMm = paper.Height;
            return true;
        }
    // When no entry matches, Paper, WidthMm and HeightMm are left as they were.
    return false;
}

QString TLVXTemplate::TitleText() const
{
    for (const TLVXBand& band : Bands)
        if (band.Kind == TLVXBandKind::Title)
            return band.Text;
    return {};
}

void TLVXTemplate::SetTitleText(const QString& text)
{
    for (TLVXBand& band : Bands)
        if (band.Kind == TLVXBandKind::Title) {
            band.Text = text;
            return;
        }
    // With no title band yet, a new one gets the defaults the reader gives a title (centred, bold)
    // and is put first, so it leads the report.
    TLVXBand band;
    band.Kind = TLVXBandKind::Title;
    band.Align = TLVXAlign::Center;
    band.Bold = true;
    band.Text = text;
    Bands.insert(Bands.begin(), std::move(band));
}

TLVXBand* TLVXTemplate::MainTable()
{
    for (TLVXBand& band : Bands)
        if (band.Kind == TLVXBandKind::Table)
            return &band;
    return nullptr;
}

const TLVXBand* TLVXTemplate::MainTable() const
{
    // Reuses the non-const search and exposes the band only as const.
    return const_cast<TLVXTemplate*>(this)->MainTable();
}

QString LVXAlignName(TLVXAlign align)
{
    switch (align) {
        case TLVXAlign::Center:
            return QStringLiteral("center");
        case TLVXAlign::Right:
            return QStringLiteral("right");
        case TLVXAlign::Left:
            // Left falls through to the shared "left" return below.
            break;
    }
    return QStringLiteral("left");
}

QString LVXBandKindName(TLVXBandKind kind)
{
    switch (kind) {
        case TLVXBandKind::Title:
            return QStringLiteral("title");
        case TLVXBandKind::Text:
            return QStringLiteral("text");
        case TLVXBandKind::Fields:
            return QStringLiteral("fields");
        case TLVXBandKind::Table:
            return QStringLiteral("table");
        case TLVXBandKind::Summary:
            return QStringLiteral("summary");
        case TLVXBandKind::Plan:
            return QStringLiteral("plan");
        case TLVXBandKind::Spacer:
            // Spacer falls through to the shared "spacer" return below.
            break;
    }
    return QStringLiteral("spacer");
}
