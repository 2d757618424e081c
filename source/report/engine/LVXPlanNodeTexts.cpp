// The plan's layout and the values at its nodes: each node's values once, around it.
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "LVXExpression.h"
#include "LVXGridPlan.h"
#include "LVXPageSet.h"

namespace {

constexpr double GapMm = 0.4;           // between a node and its texts
constexpr double NodeTextMinMm = 1.2;   // smaller is not legible on paper
constexpr double LineFactor = 1.25;     // a text line's height per text height
constexpr int MeasurePx = 100;          // widths are measured at this size and scaled

// Widths of texts in mm at a text height, measured once at a large size.
class TTextMeasure {
public:
    TTextMeasure() : Metrics(MeasureFont()) {}
    double WidthMm(const QString& text, double sizeMm) const
    {
        return Metrics.horizontalAdvance(text) / MeasurePx * sizeMm;
    }

private:
    static QFont MeasureFont()
    {
        QFont font;
        font.setFamilies(LVXFontFamilies());
        font.setPixelSize(MeasurePx);
        return font;
    }
    QFontMetricsF Metrics;
};

QString Figure(double value, int decimals)
{
    return std::isnan(value) ? QString() : LVXFormatNumber(value, decimals);
}

// The first value that is there among the squares meeting at a node.
double FirstValue(const std::vector<std::pair<const TLVXPlanSquare*, int>>& corners,
                  std::array<double, 4> TLVXPlanSquare::*values)
{
    for (const auto& [square, corner] : corners) {
        const double value = (square->*values)[corner];
        if (!std::isnan(value))
            return value;
    }
    return LVXNoValue;
}

// The widest figure the plan can print at a node, at a text height of 1 mm. Figures are
// digits of one width, so the longest of each kind is the one of the largest magnitude.
double WidestFigureMm(const TLVXGridPlan& plan, const TTextMeasure& measure)
{
    struct TExtreme {
        double Magnitude = 0;
        bool Negative = false;
        void Add(double value)
        {
            if (std::isnan(value))
                return;
            Magnitude = std::max(Magnitude, std::fabs(value));
            Negative = Negative || value < 0;
        }
        QString Widest(int decimals) const
        {
            return (Negative ? QStringLiteral("-") : QString()) + LVXFormatNumber(Magnitude, decimals);
        }
    } heights, elevations;
    const auto consider = [&](const TLVXPlanSquare& square) {
        for (int k = 0; k < 4; ++k) {
            heights.Add(square.Height[k]);
            elevations.Add(square.Natural[k]);
            elevations.Add(square.Design[k]);
        }
    };
    for (const TLVXPlanSquare& square : plan.Squares) {
        consider(square);
        for (const TLVXPlanSquare& child : square.Children) consider(child);
    }
    return std::max({measure.WidthMm(QString::number((plan.Rows + 1) * (plan.Cols + 1)), 1),
                     measure.WidthMm(heights.Widest(plan.HeightDecimals), 1),
                     measure.WidthMm(elevations.Widest(plan.ElevationDecimals), 1)});
}

using TCorners = std::vector<std::pair<const TLVXPlanSquare*, int>>;

// Squares by place, rows and columns from 1, to find the up to four around a node.
class TSquaresByPlace {
public:
    TSquaresByPlace(int rows, int cols, const std::vector<TLVXPlanSquare>& squares)
        : Rows(rows), Cols(cols), At(static_cast<std::size_t>(rows) * cols, nullptr)
    {
        for (const TLVXPlanSquare& square : squares)
            if (square.Row >= 1 && square.Col >= 1 && square.Row <= Rows && square.Col <= Cols)
                At[Index(square.Row, square.Col)] = &square;
    }
    const TLVXPlanSquare* Square(int r, int c) const
    {
        return r >= 1 && c >= 1 && r <= Rows && c <= Cols ? At[Index(r, c)] : nullptr;
    }
    // Node (i, j) is corner A of square (i, j), B of (i, j - 1), C of (i - 1, j - 1) and
    // D of (i - 1, j).
    TCorners Around(int i, int j) const
    {
        TCorners corners;
        const std::pair<const TLVXPlanSquare*, int> around[] = {
            {Square(i, j), 0}, {Square(i, j - 1), 1}, {Square(i - 1, j - 1), 2},
            {Square(i - 1, j), 3}};
        for (const auto& corner : around)
            if (corner.first)
                corners.push_back(corner);
        return corners;
    }

private:
    std::size_t Index(int r, int c) const { return static_cast<std::size_t>(r - 1) * Cols + c - 1; }
    int Rows, Cols;
    std::vector<const TLVXPlanSquare*> At;
};

// Whether a square of that side carries its corners' figures at that text height: two
// figures side by side along an edge, two lines above and below its own name and volumes.
bool FiguresFit(double sideMm, double textMm, double widestMm)
{
    return textMm >= NodeTextMinMm && 2 * (widestMm + GapMm) <= sideMm &&
           sideMm >= 4 * (textMm * LineFactor + GapMm) + 3 * std::min(2.6, sideMm / 6);
}

}  // namespace

TLVXPlanLayout TLVXGridPlan::LayOut(double sideMm, bool nodeTexts) const
{
    TLVXPlanLayout layout;
    layout.SideMm = sideMm;
    if (nodeTexts && !IsEmpty()) {
        const double size = std::min(FigureMm, sideMm / 10);
        const double widest = WidestFigureMm(*this, TTextMeasure()) * size;
        if (FiguresFit(sideMm, size, widest)) {
            layout.NodeTextMm = size;
            layout.WidestFigureMm = widest;
            layout.MarginMm = QSizeF(widest + GapMm, size * LineFactor + GapMm);
        }
    }
    layout.SizeMm = QSizeF(Cols * sideMm + 2 * layout.MarginMm.width() + LabelMm,
                           Rows * sideMm + 2 * layout.MarginMm.height() + LabelMm);
    return layout;
}

TLVXPlanLayout TLVXGridPlan::FitLayout(double widthMm, double heightMm, double maxSideMm) const
{
    if (IsEmpty())
        return {};
    const auto fit = [&](QSizeF margin) {
        return std::max(0.0, std::min({maxSideMm, (widthMm - LabelMm - 2 * margin.width()) / Cols,
                                       (heightMm - LabelMm - 2 * margin.height()) / Rows}));
    };
    const double plain = fit({});
    const TLVXPlanLayout first = LayOut(plain);
    if (first.NodeTextMm <= 0)
        return first;
    // The margins for the border nodes' values take room from the squares; when the
    // smaller squares cannot carry the values any more, the plan goes without them.
    const TLVXPlanLayout second = LayOut(fit(first.MarginMm));
    return second.NodeTextMm > 0 ? second : LayOut(plain, false);
}

std::vector<TLVXPlanText> TLVXGridPlan::NodeTexts(QPointF gridTopLeftMm,
                                                  const TLVXPlanLayout& layout,
                                                  const TLVXPlanRange* part) const
{
    const TLVXPlanRange range = part ? *part : Whole();
    std::vector<TLVXPlanText> texts;
    const double size = layout.NodeTextMm;
    if (IsEmpty() || !(size > 0))
        return texts;
    const TTextMeasure measure;
    const double line = size * LineFactor;
    std::set<std::pair<long long, long long>> done;
    const auto place = [&](QPointF node, const TCorners& corners, int number) {
        const auto key = std::pair{std::llround(node.y() * 1000), std::llround(node.x() * 1000)};
        if (corners.empty() || !done.insert(key).second)
            return;
        const auto add = [&](TLVXPlanText::TKind kind, const QString& text, bool left, bool upper) {
            if (text.isEmpty())
                return;
            const double width = measure.WidthMm(text, size) + 0.2;
            const double x = left ? node.x() - GapMm - width : node.x() + GapMm;
            const double y = upper ? node.y() - GapMm - line : node.y() + GapMm;
            TLVXPlanText item;
            item.Kind = kind;
            item.Text = text;
            item.RectMm = QRectF(x, y, width, line);
            item.NodeMm = node;
            item.Alignment = (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            texts.push_back(std::move(item));
        };
        add(TLVXPlanText::TKind::Height,
            Figure(FirstValue(corners, &TLVXPlanSquare::Height), HeightDecimals), true, true);
        add(TLVXPlanText::TKind::Design,
            Figure(FirstValue(corners, &TLVXPlanSquare::Design), ElevationDecimals), false, true);
        if (number > 0)
            add(TLVXPlanText::TKind::Number, QString::number(number), true, false);
        add(TLVXPlanText::TKind::Natural,
            Figure(FirstValue(corners, &TLVXPlanSquare::Natural), ElevationDecimals), false,
            false);
    };

    const TSquaresByPlace grid(Rows, Cols, Squares);
    const double side = layout.SideMm;
    for (int i = range.FirstRow; i <= range.LastRow + 1; ++i)
        for (int j = range.FirstCol; j <= range.LastCol + 1; ++j)
            place(QPointF(gridTopLeftMm.x() + (j - range.FirstCol) * side,
                          gridTopLeftMm.y() + (i - range.FirstRow) * side),
                  grid.Around(i, j), (i - 1) * (Cols + 1) + j);

    // The inner and edge nodes of subdivided squares; their corners are the grid's nodes.
    // Children too small for their figures show none, the grid's nodes still do.
    for (const TLVXPlanSquare& parent : Squares) {
        const int n = parent.ChildRow;
        if (n < 2 || parent.Children.empty() || !range.Contains(parent.Row, parent.Col) ||
            !grid.Square(parent.Row, parent.Col) ||
            !FiguresFit(side / n, size, layout.WidestFigureMm))
            continue;
        const TSquaresByPlace children(n, n, parent.Children);
        const QPointF origin(gridTopLeftMm.x() + (parent.Col - range.FirstCol) * side,
                             gridTopLeftMm.y() + (parent.Row - range.FirstRow) * side);
        for (int a = 1; a <= n + 1; ++a)
            for (int b = 1; b <= n + 1; ++b)
                if ((a != 1 && a != n + 1) || (b != 1 && b != n + 1))
                    place(QPointF(origin.x() + (b - 1) * side / n, origin.y() + (a - 1) * side / n),
                          children.Around(a, b), 0);
    }
    return texts;
}

std::vector<TLVXPlanText> TLVXGridPlan::Labels(QPointF gridTopLeftMm, const TLVXPlanLayout& layout,
                                               const TLVXPlanRange& range) const
{
    std::vector<TLVXPlanText> labels;
    const double side = layout.SideMm;
    if (!(side > 0))
        return labels;
    const TTextMeasure measure;
    const double size = LabelTextMm;
    const double line = size * LineFactor;
    const double widest = measure.WidthMm(QString::number(std::max(range.LastCol, range.LastRow)), size);
    // The step at which numbers clear each other: a column number needs its width, a row
    // number its line; counted from 1, so the same numbers show on every sheet.
    const auto stepFor = [&](double needMm) {
        for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
            if (step * side >= needMm)
                return step;
        return 10000;
    };
    const int colStep = stepFor(widest + 0.8);
    const int rowStep = stepFor(line + 0.2);
    const double top = gridTopLeftMm.y() - layout.MarginMm.height() - LabelMm;
    for (int col = range.FirstCol; col <= range.LastCol; ++col) {
        if ((col - 1) % colStep != 0)
            continue;
        const QString text = QString::number(col);
        const double width = measure.WidthMm(text, size) + 0.2;
        const double centre = gridTopLeftMm.x() + (col - range.FirstCol + 0.5) * side;
        labels.push_back({TLVXPlanText::TKind::ColumnLabel, text,
                          QRectF(centre - width / 2, top + (LabelMm - line) / 2, width, line),
                          {}, Qt::AlignCenter});
    }
    const double right = gridTopLeftMm.x() - layout.MarginMm.width() - 0.5;
    for (int row = range.FirstRow; row <= range.LastRow; ++row) {
        if ((row - 1) % rowStep != 0)
            continue;
        const QString text = QString::number(row);
        const double width = measure.WidthMm(text, size) + 0.2;
        const double centre = gridTopLeftMm.y() + (row - range.FirstRow + 0.5) * side;
        labels.push_back({TLVXPlanText::TKind::RowLabel, text,
                          QRectF(right - width, centre - line / 2, width, line), {},
                          Qt::AlignRight | Qt::AlignVCenter});
    }
    return labels;
}
