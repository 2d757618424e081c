/*
 * Holds a report's pages and paints them. Pages are either stored whole in Pages or produced on
 * demand by a Maker that follows them, with a small cache of made pages in Made. An index below
 * Pages.size() refers to a stored page; any higher index refers to the Maker's page at that index
 * minus the stored count. PaintPage draws a page's lines, boxes, grid plans and texts at a given
 * pixels-per-mm, and FitPage centres a page in an area.
 */
#include "LVXPageSet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "LVXGridPlan.h"

namespace {

// A point is 1/72 inch, so 10 pt is about 3.53 mm.
constexpr double MmPerPoint = 25.4 / 72.0;

// Returned by reference for an index with no page, so the cell and width accessors always have
// something to return.
const std::vector<std::vector<TLVXResultCell>> NoCells;
const std::vector<int> NoWidths;

// Maps the page item's alignment code: 1 is centred, 2 is right, and any other value is left. Text
// is always centred vertically.
int QtAlignment(int alignment)
{
    const int horizontal = alignment == 1   ? Qt::AlignHCenter
                           : alignment == 2 ? Qt::AlignRight
                                            : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

QRectF Scaled(const QRectF& mm, double pixelsPerMm)
{
    return {mm.x() * pixelsPerMm, mm.y() * pixelsPerMm, mm.width() * pixelsPerMm,
            mm.height() * pixelsPerMm};
}

}  // namespace

QStringList LVXFontFamilies()
{
    // QFont::setFamilies tries these families in order and falls through to the next one where a
    // family is not installed.
    return {QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("SimSun"),
            QStringLiteral("DejaVu Sans")};
}

TLVXPageSet::TLVXPageSet() = default;
TLVXPageSet::~TLVXPageSet() = default;

void* TLVXPageSet::QueryInterface(const std::string& /*iid*/) noexcept
{
    return nullptr;
}

void TLVXPageSet::Clear()
{
    Pages.clear();
    // shrink_to_fit releases the storage held by a large earlier report, not just its elements.
    Pages.shrink_to_fit();
    Made.clear();
    Maker.reset();
    DocumentTitle.clear();
}

int TLVXPageSet::PageCount() const
{
    return static_cast<int>(Pages.size()) + (Maker ? Maker->PageCount() : 0);
}

// Adding a page while a Maker is set first stores all of the Maker's pages, so the new page lands
// after them and indices already handed out keep their meaning.
void TLVXPageSet::AddPage(std::unique_ptr<TPage> page)
{
    if (Maker)
        SetMaker(nullptr);
    Pages.push_back(std::move(page));
}

void TLVXPageSet::SetMaker(std::shared_ptr<const TMaker> maker)
{
    // The current Maker's pages are materialised into Pages before it is replaced. Made is cleared
    // because its indices belonged to the old Maker.
    if (Maker)
        for (int i = 0; i < Maker->PageCount(); ++i) Pages.push_back(Maker->MakePage(i));
    Made.clear();
    Maker = std::move(maker);
}

const TLVXPageSet::TPage* TLVXPageSet::PageAt(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    const int stored = static_cast<int>(Pages.size());
    if (index < stored)
        return Pages[index].get();
    const auto kept = std::find_if(Made.begin(), Made.end(),
                                   [index](const auto& made) { return made.first == index; });
    if (kept != Made.end())
        return kept->second.get();
    // Made holds at most KeptPages entries; when it is full, the earliest made page is dropped. A
    // pointer returned here is therefore good only until another page is made.
    if (static_cast<int>(Made.size()) >= KeptPages)
        Made.erase(Made.begin());
    Made.emplace_back(index, Maker->MakePage(index - stored));
    return Made.back().second.get();
}

QSizeF TLVXPageSet::PageSize(int index) const
{
    // An out-of-range index gets the A4 portrait size of 210 × 297 mm rather than an empty size.
    if (index < 0 || index >= PageCount())
        return {210, 297};
    const int stored = static_cast<int>(Pages.size());
    return index < stored ? Pages[index]->SizeMm : Maker->PageSizeMm(index - stored);
}

const std::vector<std::vector<TLVXResultCell>>& TLVXPageSet::PageCells(int index) const
{
    const TPage* page = PageAt(index);
    return page ? page->Cells : NoCells;
}

const std::vector<int>& TLVXPageSet::PageColumnWidths(int index) const
{
    const TPage* page = PageAt(index);
    return page ? page->ColumnWidths : NoWidths;
}

QRectF TLVXPageSet::FitPage(int index, const QRectF& area, double* pixelsPerMm) const
{
    const QSizeF sizeMm = PageSize(index);
    if (sizeMm.isEmpty() || area.isEmpty())
        return {};
    // The smaller ratio is used so that the whole page fits. Example: a 210 × 297 mm page in a 420
    // × 420 area gives min(2, 1.414) ≈ 1.414, a 297 × 420 rectangle centred with 61.5 to each
    // side. On an empty size or area, pixelsPerMm is left unset.
    const double scale = std::min(area.width() / sizeMm.width(), area.height() / sizeMm.height());
    const QSizeF size = sizeMm * scale;
    *pixelsPerMm = scale;
    return {QPointF(area.left() + (area.width() - size.width()) / 2,
                    area.top() + (area.height() - size.height()) / 2),
            size};
}

void TLVXPageSet::PaintPage(int index, QPainter& painter, double pixelsPerMm) const
{
    const TPage* made = PageAt(index);
    // The negated comparison also rejects a NaN scale as well as zero and negative values.
    if (!made || !(pixelsPerMm > 0))
        return;
    const TPage& page = *made;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The page is filled white first, so it shows on white on any painter target, not only on a
    // freshly filled image.
    painter.fillRect(Scaled(QRectF(QPointF(0, 0), page.SizeMm), pixelsPerMm), Qt::white);
    QFont font;
    font.setFamilies(LVXFontFamilies());
    font.setStyleStrategy(QFont::PreferAntialias);
    for (const TLVXPageItem& item : page.Items) {
        const QRectF rect = Scaled(item.RectMm, pixelsPerMm);
        QPen pen(Qt::black);
        // Pens are at least half a pixel wide so that thin rules stay visible at low resolutions.
        pen.setWidthF(std::max(0.5, item.PenMm * pixelsPerMm));
        pen.setCapStyle(Qt::FlatCap);
        switch (item.Kind) {
            case TLVXPageItem::TKind::Line:
                painter.setPen(pen);
                painter.drawLine(rect.topLeft(), rect.bottomRight());
                break;
            case TLVXPageItem::TKind::Box:
                if (item.Shaded)
                    painter.fillRect(rect, QColor(238, 238, 238));
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
                break;
            case TLVXPageItem::TKind::Plan:
                if (item.Plan)
                    item.Plan->PaintSheet(painter, item.RectMm, pixelsPerMm, item.PlanSheet);
                break;
            case TLVXPageItem::TKind::Text: {
                if (item.Text.isEmpty())
                    break;
                // Example: 10 pt at 150 dpi is 10 × 0.3528 × 5.906 ≈ 20.8 px, set as 21 px. Text
                // under 1 px is skipped.
                const double sizePx = item.FontSizePt * MmPerPoint * pixelsPerMm;
                if (sizePx < 1)
                    break;
                font.setPixelSize(std::max(1, static_cast<int>(sizePx + 0.5)));
                font.setBold(item.Bold);
                // A small inner margin keeps text off the cell rules; a text too wide for
                // its cell is set smaller rather than run over its neighbour.
                const double pad = std::min(1.0 * pixelsPerMm, rect.width() / 4);
                const double room = rect.width() - 2 * pad;
                const double wide = QFontMetricsF(font).horizontalAdvance(item.Text);
                if (wide > room && room > 0)
                    font.setPixelSize(
                        std::max(1, static_cast<int>(sizePx * std::max(0.6, room / wide))));
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(rect.adjusted(pad, 0, -pad, 0),
                                 QtAlignment(item.Alignment) | Qt::TextSingleLine, item.Text);
                break;
            }
        }
    }
    // Restores the render hints, pen, brush and font set here, so the caller's painter state is
    // unchanged.
    painter.restore();
}
