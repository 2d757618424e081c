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
constexpr double NodeTextMaxMm = 1.8;   // the node values' text height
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

// The widest figure the plan can print at a node, in characters' width at size 1 mm.
double WidestFigureMm(const TLVXGridPlan& plan, const TTextMeasure& measure)
{
    QString widest = QString::number((plan.Rows + 1) * (plan.Cols + 1));
    double width = measure.WidthMm(widest, 1);
    const auto consider = [&](const TLVXPlanSquare& square) {
        for (int k = 0; k < 4; ++k)
            for (const auto& [value, decimals] :
                 {std::pair{square.Height[k], plan.HeightDecimals},
                  std::pair{square.Natural[k], plan.ElevationDecimals},
                  std::pair{square.Design[k], plan.ElevationDecimals}})
                width = std::max(width, measure.WidthMm(Figure(value, decimals), 1));
    };
    for (const TLVXPlanSquare& square : plan.Squares) {
        consider(square);
        for (const TLVXPlanSquare& child : square.Children) consider(child);
    }
    return width;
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
        const double size = std::min(NodeTextMaxMm, sideMm / 10);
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
                                                  const TLVXPlanLayout& layout) const
{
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
    for (int i = 1; i <= Rows + 1; ++i)
        for (int j = 1; j <= Cols + 1; ++j)
            place(QPointF(gridTopLeftMm.x() + (j - 1) * side, gridTopLeftMm.y() + (i - 1) * side),
                  grid.Around(i, j), (i - 1) * (Cols + 1) + j);

    // The inner and edge nodes of subdivided squares; their corners are the grid's nodes.
    // Children too small for their figures show none, the grid's nodes still do.
    for (const TLVXPlanSquare& parent : Squares) {
        const int n = parent.ChildRow;
        if (n < 2 || parent.Children.empty() || !grid.Square(parent.Row, parent.Col) ||
            !FiguresFit(side / n, size, layout.WidestFigureMm))
            continue;
        const TSquaresByPlace children(n, n, parent.Children);
        const QPointF origin(gridTopLeftMm.x() + (parent.Col - 1) * side,
                             gridTopLeftMm.y() + (parent.Row - 1) * side);
        for (int a = 1; a <= n + 1; ++a)
            for (int b = 1; b <= n + 1; ++b)
                if ((a != 1 && a != n + 1) || (b != 1 && b != n + 1))
                    place(QPointF(origin.x() + (b - 1) * side / n, origin.y() + (a - 1) * side / n),
                          children.Around(a, b), 0);
    }
    return texts;
}
