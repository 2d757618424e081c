// The laid-out pages of one report, as the builder leaves them and the preview, the
// printer and the exporters read them.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "LVXInterface.h"

class QPainter;

class TLVXPageSet final : public TRefCounted<ILVXPageContainer> {
public:
    TLVXPageSet();
    ~TLVXPageSet() override;

    void* QueryInterface(const std::string& iid) noexcept override;
    void Clear() override;
    int PageCount() const override;

    // Paper size of a page in millimetres (portrait or landscape as laid out).
    QSizeF PageSize(int index) const;
    // Draws a page with its top-left corner at the painter's origin, at the given scale;
    // texts are sized from the scale too, so any device draws the same page.
    void PaintPage(int index, QPainter& painter, double pixelsPerMm) const;
    // Where a page goes when scaled to fit an area and centred in it, and at what scale;
    // an empty rectangle for no such page.
    QRectF FitPage(int index, const QRectF& area, double* pixelsPerMm) const;
    // The table cells laid on a page, row by row, as exporters that write cells need
    // them: the repeated column titles, the rows of that page, the totals on the last.
    const std::vector<std::vector<TLVXResultCell>>& PageCells(int index) const;
    // Column widths of those cells, in pixels at 100 %.
    const std::vector<int>& PageColumnWidths(int index) const;

    // The report's title, for the files it is exported to; may be empty.
    const QString& Title() const { return DocumentTitle; }
    void SetTitle(const QString& title) { DocumentTitle = title; }

    // Filled by the builder's pagination: pages added whole, then those a maker lays out
    // again each time one is asked for, so a report of thousands of pages never holds
    // more than a few of them at once.
    struct TPage;
    class TMaker {
    public:
        virtual ~TMaker() = default;
        virtual int PageCount() const = 0;
        virtual QSizeF PageSizeMm(int index) const = 0;
        virtual std::unique_ptr<TPage> MakePage(int index) const = 0;
    };
    void AddPage(std::unique_ptr<TPage> page);
    // The maker's pages follow those added; a maker set before is replaced, its pages
    // made and kept first.
    void SetMaker(std::shared_ptr<const TMaker> maker);
    // The laid-out page, or nullptr outside the range. A made page stays valid while
    // fewer than KeptPages other made pages are asked for.
    const TPage* PageAt(int index) const;
    static constexpr int KeptPages = 8;

private:
    std::vector<std::unique_ptr<TPage>> Pages;
    std::shared_ptr<const TMaker> Maker;
    // The pages made last, the newest at the back.
    mutable std::vector<std::pair<int, std::unique_ptr<TPage>>> Made;
    QString DocumentTitle;
};

class TLVXGridPlan;

// One thing drawn on a page; positions and sizes in mm from the paper's top-left corner.
struct TLVXPageItem {
    enum class TKind { Text, Line, Box, Plan };
    TKind Kind = TKind::Text;
    QRectF RectMm;  // a Line runs from the top-left to the bottom-right corner
    QString Text;
    double FontSizePt = 9;
    bool Bold = false;
    int Alignment = 0;    // 0 left, 1 centre, 2 right (vertically centred)
    double PenMm = 0.15;  // line and box rules
    bool Shaded = false;  // a Box filled light grey (column titles)
    std::shared_ptr<const TLVXGridPlan> Plan;
    int PlanSheet = -1;  // the plan's sheet; -1 for its key plan or the plan fitted
};

struct TLVXPageSet::TPage {
    QSizeF SizeMm{210, 297};
    std::vector<TLVXPageItem> Items;
    std::vector<std::vector<TLVXResultCell>> Cells;
    std::vector<int> ColumnWidths;
    // Parallel to Cells: the row is drawn with cell rules (titles and texts are not).
    std::vector<bool> FramedRows;
};

// The font families tried in turn for report text (CJK first).
QStringList LVXFontFamilies();
