// The cut/fill colour map of the plan, in the drawing's colours.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CutFillColourMap.h"
#include "LVXGridPlan.h"

namespace {

// A whole 1000 x 1000 site at one sample a square; a sheet of a few thousand squares
// gets enough samples for a smooth shade.
constexpr double MaxMapSamples = 4e6;
// A square's shade in steps too small to tell apart, at a cost per square that a report
// of a million squares bears; drawn unsmoothed, so a square's colour ends at its edge.
constexpr int MaxSamplesPerSquare = 16;

bool Shaded(const TLVXPlanSquare& square)
{
    return square.Counted && square.CanCalc;
}

// The height at (u, v) of the square, u to the right from A, v down from A; NaN where a
// corner lacks one.
double HeightAt(const TLVXPlanSquare& square, double u, double v)
{
    const auto& h = square.Height;  // A top left, B top right, C bottom right, D bottom left
    return h[0] * (1 - u) * (1 - v) + h[1] * u * (1 - v) + h[2] * u * v + h[3] * (1 - u) * v;
}

// The square's own shade, or its child's under (u, v) when it is subdivided.
double SampleSquare(const TLVXPlanSquare& square, const std::vector<const TLVXPlanSquare*>& kids,
                    double u, double v)
{
    const int n = square.ChildRow;
    if (n < 2 || kids.empty())
        return HeightAt(square, u, v);
    const int col = std::min(n - 1, static_cast<int>(u * n));
    const int row = std::min(n - 1, static_cast<int>(v * n));
    const TLVXPlanSquare* child = kids[static_cast<std::size_t>(row * n + col)];
    if (!child || !Shaded(*child))
        return std::nan("");
    return HeightAt(*child, u * n - col, v * n - row);
}

}  // namespace

double TLVXGridPlan::DataMapRange() const
{
    std::vector<double> heights;
    // A sample of at most about a million squares, spread over the site.
    const std::size_t step = std::max<std::size_t>(1, Squares.size() / 1000000);
    heights.reserve(4 * (Squares.size() / step + 1));
    for (std::size_t i = 0; i < Squares.size(); i += step)
        if (Shaded(Squares[i]))
            for (double h : Squares[i].Height) heights.push_back(h);
    return RobustMapRange(heights);
}

QImage TLVXGridPlan::MapImage(const TLVXPlanRange& range, int samplesPerSquare) const
{
    const int rows = range.LastRow - range.FirstRow + 1;
    const int cols = range.LastCol - range.FirstCol + 1;
    const int k = std::clamp(samplesPerSquare, 1, MaxSamplesPerSquare);
    if (rows <= 0 || cols <= 0 || static_cast<double>(rows) * cols * k * k > 4 * MaxMapSamples)
        return {};
    QImage image(cols * k, rows * k, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    std::vector<const TLVXPlanSquare*> kids;
    for (const TLVXPlanSquare& square : Squares) {
        if (!range.Contains(square.Row, square.Col) || !Shaded(square))
            continue;
        kids.clear();
        const int n = square.ChildRow;
        if (n >= 2 && !square.Children.empty()) {
            kids.assign(static_cast<std::size_t>(n * n), nullptr);
            for (const TLVXPlanSquare& child : square.Children)
                if (child.Row >= 1 && child.Row <= n && child.Col >= 1 && child.Col <= n)
                    kids[static_cast<std::size_t>((child.Row - 1) * n + child.Col - 1)] = &child;
        }
        const int x0 = (square.Col - range.FirstCol) * k;
        const int y0 = (square.Row - range.FirstRow) * k;
        for (int i = 0; i < k; ++i) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y0 + i)) + x0;
            for (int j = 0; j < k; ++j) {
                const double h = SampleSquare(square, kids, (j + 0.5) / k, (i + 0.5) / k);
                if (!std::isfinite(h))
                    continue;
                const TMapColour c = CutFillColour(h, MapRange);
                line[j] = qRgb(c.R, c.G, c.B);
            }
        }
    }
    return image;
}

void TLVXGridPlan::PaintMap(QPainter& painter, QPointF gridTopLeftMm, double sideMm,
                            const TLVXPlanRange& range, double pixelsPerMm) const
{
    const int rows = range.LastRow - range.FirstRow + 1;
    const int cols = range.LastCol - range.FirstCol + 1;
    if (!ShowMap || rows <= 0 || cols <= 0)
        return;
    // No more samples than the paper's pixels, nor than the bound.
    const double fit = std::floor(std::sqrt(MaxMapSamples / (static_cast<double>(rows) * cols)));
    const double onPaper = std::ceil(sideMm * pixelsPerMm);
    const int k = static_cast<int>(
        std::clamp(std::min(fit, onPaper), 1.0, static_cast<double>(MaxSamplesPerSquare)));
    const QImage image = MapImage(range, k);
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(
        QRectF(gridTopLeftMm * pixelsPerMm, QSizeF(cols * sideMm, rows * sideMm) * pixelsPerMm),
        image);
    painter.restore();
}
