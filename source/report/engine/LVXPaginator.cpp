#include "LVXPaginator.h"

#include <algorithm>

#include "LVXPageSet.h"
#include "LVXResultMatrix.h"

namespace {

using TPage = TLVXPageSet::TPage;

constexpr std::size_t ProgressEvery = 2000;

// A result made elsewhere as our matrix: leading heading rows become column titles.
TLVXPtr<TLVXResultMatrix> Adopt(ILVXResultMatrix& result)
{
    TLVXPtr<TLVXResultMatrix> copy(new TLVXResultMatrix(result.ColumnCount()));
    for (int c = 0; c < result.ColumnCount(); ++c)
        copy->SetColumnWidthMm(c, result.ColumnWidth(c) * 25.4 / 96.0);
    bool leading = true;
    for (int r = 0; r < result.RowCount(); ++r) {
        bool header = false;
        for (int c = 0; c < result.ColumnCount(); ++c) header = header || result.Cell(r, c).Header;
        leading = leading && header;
        TLVXRowInfo info;
        info.Kind = leading ? TLVXRowKind::Header : TLVXRowKind::Data;
        info.Band = 0;
        info.HeightMm = 7;
        copy->AddRow(info);
    }
    for (int r = 0; r < result.RowCount(); ++r)
        for (int c = 0; c < result.ColumnCount(); ++c) {
            const TLVXResultCell cell = result.Cell(r, c);
            if (!cell.Covered)
                copy->SetCell(r, c, cell);
        }
    return copy;
}

bool IsTableBody(TLVXRowKind kind)
{
    return kind == TLVXRowKind::Data || kind == TLVXRowKind::Child || kind == TLVXRowKind::Total;
}

// Where the table's columns and the body go on every page of a result.
struct TPageFrame {
    explicit TPageFrame(const TLVXResultMatrix& matrix)
    {
        const TLVXPageSetup& setup = matrix.Page;
        Size = QSizeF(setup.PageWidthMm(), setup.PageHeightMm());
        Left = setup.MarginLeftMm;
        Top = setup.MarginTopMm;
        Width = Size.width() - setup.MarginLeftMm - setup.MarginRightMm;
        Bottom = Size.height() - setup.MarginBottomMm;
        if (Width < 20 || Bottom - Top < 20)
            throw ELVXEngine("页边距过大，页面上没有可打印的区域");
        // The columns fill the printable width.
        double total = 0;
        for (int c = 0; c < matrix.ColumnCount(); ++c) total += matrix.ColumnWidthMm(c);
        X.push_back(Left);
        for (int c = 0; c < matrix.ColumnCount(); ++c)
            X.push_back(X.back() + matrix.ColumnWidthMm(c) * Width / total);
        for (int c = 0; c < matrix.ColumnCount(); ++c)
            Widths.push_back(LVXMmToPixels(X[c + 1] - X[c]));
    }

    QSizeF Size;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Bottom = 0;
    std::vector<double> X;
    std::vector<int> Widths;
};

// A row as laid on a page: where it starts and how much of it the page shows.
struct TPlacedRow {
    int Row = 0;
    float Y = 0;
    float Height = 0;
};

// The pages of a result kept as the rows placed on each; a page's texts, rules and
// cells are made from the result when the page is asked for.
class TResultPages final : public TLVXPageSet::TMaker {
public:
    TResultPages(const TLVXResultMatrix& matrix, TPageFrame frame)
        : Matrix(const_cast<TLVXResultMatrix*>(&matrix)), Frame(std::move(frame))
    {
    }

    void StartPage() { Starts.push_back(Placed.size()); }
    void Place(int row, double y, double height)
    {
        Placed.push_back({row, static_cast<float>(y), static_cast<float>(height)});
    }
    void Done()
    {
        Placed.shrink_to_fit();
        Starts.shrink_to_fit();
    }

    int PageCount() const override { return static_cast<int>(Starts.size()); }
    QSizeF PageSizeMm(int /*index*/) const override { return Frame.Size; }

    std::unique_ptr<TPage> MakePage(int index) const override
    {
        auto page = std::make_unique<TPage>();
        page->SizeMm = Frame.Size;
        page->ColumnWidths = Frame.Widths;
        const std::size_t end = index + 1 < PageCount() ? Starts[index + 1] : Placed.size();
        for (std::size_t i = Starts[index]; i < end; ++i) MakeRow(*page, Placed[i]);
        const int pages = PageCount();
        PageLine(*page, Matrix->Header, Frame.Top - 7, Frame.Top - 1.5, index + 1, pages);
        PageLine(*page, Matrix->Footer, Frame.Bottom + 2, Frame.Bottom + 1.5, index + 1, pages);
        return page;
    }

private:
    // Keeps the result alive as long as its pages can be made.
    TLVXPtr<TLVXResultMatrix> Matrix;
    TPageFrame Frame;
    std::vector<TPlacedRow> Placed;
    std::vector<std::size_t> Starts;  // each page's first placed row

    static void AddText(TPage& page, const QRectF& rect, const QString& text, double fontPt,
                        bool bold, int alignment)
    {
        TLVXPageItem item;
        item.Kind = TLVXPageItem::TKind::Text;
        item.RectMm = rect;
        item.Text = text;
        item.FontSizePt = fontPt;
        item.Bold = bold;
        item.Alignment = alignment;
        page.Items.push_back(std::move(item));
    }

    double Height(int row) const
    {
        return std::min(Matrix->RowInfo(row).HeightMm, Frame.Bottom - Frame.Top);
    }

    void MakeRow(TPage& page, const TPlacedRow& placed) const
    {
        const int row = placed.Row;
        const TLVXRowInfo& info = Matrix->RowInfo(row);
        const double y = placed.Y;
        std::vector<TLVXResultCell> cells = Matrix->RowCells(row);
        if (info.Kind == TLVXRowKind::Plan) {
            TLVXPageItem item;
            item.Kind = TLVXPageItem::TKind::Plan;
            item.RectMm = QRectF(Frame.Left, y, Frame.Width, placed.Height);
            if (info.Plan >= 0 && info.Plan < static_cast<int>(Matrix->Plans.size()))
                item.Plan = Matrix->Plans[info.Plan];
            item.PlanSheet = info.PlanSheet;
            page.Items.push_back(std::move(item));
        } else {
            const std::vector<double>& x = Frame.X;
            for (int c = 0; c < Matrix->ColumnCount(); ++c) {
                const TLVXResultCell& cell = cells[c];
                if (cell.Covered)
                    continue;
                const int lastColumn = std::min(Matrix->ColumnCount(), c + cell.ColumnSpan);
                double cellHeight = 0;
                for (int r = row; r < std::min(Matrix->RowCount(), row + cell.RowSpan); ++r)
                    cellHeight += Height(r);
                const QRectF rect(x[c], y, x[lastColumn] - x[c], cellHeight);
                if (info.Framed) {
                    TLVXPageItem box;
                    box.Kind = TLVXPageItem::TKind::Box;
                    box.RectMm = rect;
                    box.Shaded = cell.Header;
                    page.Items.push_back(std::move(box));
                }
                AddText(page, rect, QString::fromStdString(cell.Text), info.FontSizePt, cell.Bold,
                        cell.Alignment);
            }
        }
        if (info.Kind != TLVXRowKind::Spacer) {
            page.Cells.push_back(std::move(cells));
            page.FramedRows.push_back(info.Framed);
        }
    }

    static QString Numbered(QString text, int page, int pages)
    {
        text.replace(LVXPagePlaceholder, QString::number(page));
        text.replace(LVXPagesPlaceholder, QString::number(pages));
        return text;
    }

    // Page texts sit in the margins, so they take nothing from the body.
    void PageLine(TPage& page, const TLVXPageText& text, double textTop, double ruleY, int number,
                  int pages) const
    {
        if (text.IsEmpty())
            return;
        const double fontPt = std::max(7.0, Matrix->Page.FontSizePt - 1);
        const QRectF rect(Frame.Left, textTop, Frame.Width, 5);
        AddText(page, rect, Numbered(text.Left, number, pages), fontPt, false, 0);
        AddText(page, rect, Numbered(text.Center, number, pages), fontPt, false, 1);
        AddText(page, rect, Numbered(text.Right, number, pages), fontPt, false, 2);
        if (text.Rule) {
            TLVXPageItem line;
            line.Kind = TLVXPageItem::TKind::Line;
            line.RectMm =
                QRectF(QPointF(Frame.Left, ruleY), QPointF(Frame.Left + Frame.Width, ruleY));
            line.PenMm = 0.2;
            page.Items.push_back(std::move(line));
        }
    }
};

class TLayout {
public:
    TLayout(const TLVXResultMatrix& matrix, TLVXPageSet& pages, ILVXProgressHandler* progress)
        : Matrix(matrix),
          Pages(pages),
          Progress(progress),
          Frame(matrix),
          Laid(std::make_shared<TResultPages>(matrix, Frame)),
          Top(Frame.Top),
          Bottom(Frame.Bottom)
    {
    }

    void Run()
    {
        const int count = Matrix.RowCount();
        for (int row = 0; row < count; row = UnitEnd(row)) Units.push_back(row);
        Units.push_back(count);
        MeasureKeeps();
        for (std::size_t u = 0; u + 1 < Units.size(); ++u) {
            PlaceUnit(Units[u], Units[u + 1], Keeps[u]);
            if (Progress && (u % ProgressEvery == 0 || u + 2 == Units.size()))
                Progress->Advance(LVXRowsLaidOutStep, Units[u + 1], count);
        }
        if (Laid->PageCount() == 0)
            NewPage();
        Laid->Done();
        Pages.SetMaker(std::move(Laid));
    }

private:
    const TLVXResultMatrix& Matrix;
    TLVXPageSet& Pages;
    ILVXProgressHandler* Progress;
    TPageFrame Frame;
    std::shared_ptr<TResultPages> Laid;
    double Top = 0;
    double Bottom = 0;
    bool HasPage = false;
    double Y = 0;
    bool PageHasBody = false;
    // The column titles of the table being laid, repeated on its next pages.
    int TableBand = -1;
    std::vector<int> TitleRows;
    // The units' first rows, with the row count after the last; what each must keep with.
    std::vector<int> Units;
    std::vector<double> Keeps;

    const TLVXRowInfo& Info(int row) const { return Matrix.RowInfo(row); }

    double BodyHeight() const { return Bottom - Top; }

    double Height(int row) const { return std::min(Info(row).HeightMm, BodyHeight()); }

    // The rows laid together: column titles; a data row with its children; a summary's
    // titles with all its rows.
    int UnitEnd(int row) const
    {
        const int count = Matrix.RowCount();
        const TLVXRowInfo& info = Info(row);
        int end = row + 1;
        if (info.Kind == TLVXRowKind::Header) {
            while (end < count && Info(end).Kind == TLVXRowKind::Header &&
                   Info(end).Band == info.Band)
                ++end;
        } else if (info.Kind == TLVXRowKind::Data) {
            while (end < count && Info(end).Kind == TLVXRowKind::Child &&
                   Info(end).Band == info.Band)
                ++end;
        } else if (info.Kind == TLVXRowKind::SummaryHeader) {
            // A summary is a few lines read as one: it moves to the next page whole.
            while (end < count && Info(end).Kind == TLVXRowKind::Summary &&
                   Info(end).Band == info.Band)
                ++end;
        }
        return end;
    }

    double UnitHeight(int begin, int end) const
    {
        double height = 0;
        for (int r = begin; r < end; ++r) height += Height(r);
        return height;
    }

    // A plan shrinks into the rest of a page when that is at least half the body.
    double MinHeight(int row) const
    {
        // A sheet at a scale keeps its size.
        return Info(row).Kind == TLVXRowKind::Plan && Info(row).PlanSheet < 0
                   ? std::min(Height(row), BodyHeight() / 2)
                   : Height(row);
    }

    double UnitMinHeight(int begin, int end) const
    {
        double height = 0;
        for (int r = begin; r < end; ++r) height += MinHeight(r);
        return height;
    }

    static bool IsLine(TLVXRowKind kind)
    {
        return kind == TLVXRowKind::Text || kind == TLVXRowKind::Title;
    }

    // The height that must fit with each unit so it is not left alone at a page's end (a
    // caption before its table, titles before the first row), or so a totals row does
    // not start a page without a row of its table. Worked out back to front in one pass:
    // a run of lines keeps with what follows it, and runs can be as long as the data.
    void MeasureKeeps()
    {
        const int count = Matrix.RowCount();
        const std::size_t units = Units.size() - 1;
        Keeps.assign(units, 0);
        // The lines that close a report (signatures, a date) stay with the block before
        // them rather than stand alone on a last page: their height when only such lines
        // follow.
        std::vector<double> closing(count + 1, 0);
        bool onlyLines = true;
        for (int r = count - 1; r >= 0; --r) {
            const TLVXRowKind kind = Info(r).Kind;
            onlyLines = onlyLines && (IsLine(kind) || kind == TLVXRowKind::Spacer);
            closing[r] = onlyLines ? closing[r + 1] + Height(r) : 0;
        }
        for (std::size_t u = units; u-- > 0;) {
            const int begin = Units[u];
            const int end = Units[u + 1];
            if (end >= count)
                continue;
            const TLVXRowKind kind = Info(begin).Kind;
            const TLVXRowKind next = Info(end).Kind;
            const double nextHeight = UnitMinHeight(end, Units[u + 2]);
            double& keep = Keeps[u];
            if (!IsLine(kind) && kind != TLVXRowKind::Spacer && closing[end] > 0)
                keep = closing[end];
            else if (IsLine(kind))
                keep = next == TLVXRowKind::Spacer ? 0 : nextHeight + Keeps[u + 1];
            else if (kind == TLVXRowKind::Header)
                keep = nextHeight;
            else if (kind == TLVXRowKind::Data && next == TLVXRowKind::Total &&
                     Info(end).Band == Info(begin).Band)
                keep = Height(end);
        }
        // A run of lines longer than a page cannot move whole: its lines flow from page
        // to page, and only its last line keeps with what follows the run.
        for (std::size_t u = 0; u < units;) {
            std::size_t last = u;
            while (last + 1 < units && IsLine(Info(Units[last]).Kind) &&
                   IsLine(Info(Units[last + 1]).Kind))
                ++last;
            if (last > u && UnitMinHeight(Units[u], Units[u + 1]) + Keeps[u] > BodyHeight())
                std::fill(Keeps.begin() + static_cast<std::ptrdiff_t>(u),
                          Keeps.begin() + static_cast<std::ptrdiff_t>(last), 0.0);
            u = last + 1;
        }
    }

    void NewPage()
    {
        Laid->StartPage();
        HasPage = true;
        Y = Top;
        PageHasBody = false;
    }

    void PlaceUnit(int begin, int end, double keep)
    {
        const TLVXRowInfo& first = Info(begin);
        if (first.Kind == TLVXRowKind::Header) {
            TableBand = first.Band;
            TitleRows.clear();
            for (int r = begin; r < end; ++r) TitleRows.push_back(r);
        } else if (!IsTableBody(first.Kind) || first.Band != TableBand) {
            TableBand = -1;
            TitleRows.clear();
        }
        // What cannot share one page with the unit anyway is not kept with it.
        const double own = UnitMinHeight(begin, end);
        const double need = own + keep <= BodyHeight() ? own + keep : std::min(own, BodyHeight());
        if (!HasPage || (PageHasBody && (first.NewPage || Y + need > Bottom + 1e-6)))
            BreakPage(first);
        for (int r = begin; r < end; ++r) {
            // A unit taller than a page is split between its rows.
            if (PageHasBody && Y + MinHeight(r) > Bottom + 1e-6)
                BreakPage(Info(r));
            PlaceRow(r);
        }
    }

    void BreakPage(const TLVXRowInfo& next)
    {
        NewPage();
        if (IsTableBody(next.Kind) && next.Band == TableBand)
            for (int r : TitleRows) PlaceRow(r);
    }

    void PlaceRow(int row)
    {
        const double height = std::min(Height(row), std::max(0.0, Bottom - Y));
        Laid->Place(row, Y, height);
        Y += height;
        PageHasBody = true;
    }
};

}  // namespace

void LVXPaginate(ILVXResultMatrix& result, TLVXPageSet& pages, ILVXProgressHandler* progress)
{
    TLVXPtr<TLVXResultMatrix> adopted;
    const TLVXResultMatrix* matrix = dynamic_cast<TLVXResultMatrix*>(&result);
    if (!matrix) {
        adopted = Adopt(result);
        matrix = adopted.Get();
    }
    TLayout(*matrix, pages, progress).Run();
    pages.SetTitle(matrix->Title);
}
