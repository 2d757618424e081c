// The plan at a drawing scale over sheets: the scale, the sheets, each sheet's head and
// foot (scale, scale bar, legend, the sheets it joins) and the key plan.
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "CutFillColourMap.h"
#include "LVXExpression.h"
#include "LVXGridPlan.h"
#include "LVXPageSet.h"

namespace {

// Squares larger than this on paper only waste sheets.
constexpr double MaxSideMm = 60;
// Text height of the foot's lines; the head's title line uses 1.2 times this.
constexpr double FootTextMm = 2.2;

// Converts a text height and a box from mm to pixels and draws one line. The pixel size is rounded
// and kept at least 1, so 2.2 mm at 11.8 px/mm gives 25.96 + 0.5, which truncates to 26 px. The
// font passed in is left at that size for the caller.
void PutText(QPainter& painter, QFont& font, const QRectF& rectMm, int flags, const QString& text,
             double sizeMm, double pixelsPerMm)
{
    font.setPixelSize(std::max(1, static_cast<int>(sizeMm * pixelsPerMm + 0.5)));
    painter.setFont(font);
    painter.drawText(QRectF(rectMm.topLeft() * pixelsPerMm, rectMm.size() * pixelsPerMm),
                     flags | Qt::TextSingleLine, text);
}

// A number of 0 means there is no sheet on that side (Divide's numbering gives 0 outside the
// division), and it prints as a dash.
QString SheetName(int number)
{
    return number > 0 ? QStringLiteral("第 %1 张").arg(number) : QStringLiteral("—");
}

}  // namespace

// Scale denominators in ascending order, so each entry gives a smaller drawing than the one
// before; Divide's search depends on this order.
const std::vector<int>& TLVXGridPlan::StandardScales()
{
    static const std::vector<int> scales{100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
    return scales;
}

TLVXPlanDivision TLVXGridPlan::Divide(QSizeF pageMm, int fixedScale) const
{
    // Splits the plan at one scale. The square's side on paper is SideLength metres × 1000 / scale
    // mm; for example, 20 m at 1:500 gives 40 mm.
    const auto divide = [&](int scale) {
        TLVXPlanDivision division;
        division.Scale = scale;
        division.Layout = LayOut(SideLength * 1000 / scale);
        const TLVXPlanLayout& layout = division.Layout;
        const double side = layout.SideMm;
        const double width = pageMm.width() - LabelMm - 2 * layout.MarginMm.width();
        const double height =
            pageMm.height() - SheetHeadMm - SheetFootMm - LabelMm - 2 * layout.MarginMm.height();
        // Counts the whole squares that fit across and down the printable area; 1e-9 keeps an
        // exact fit from being lost to rounding. With 180 mm and a 40 mm side, 4.5 floors to 4. At
        // least one square per sheet is kept even when a square is larger than the page.
        const int perCol = std::max(1, static_cast<int>(std::floor(width / side + 1e-9)));
        const int perRow = std::max(1, static_cast<int>(std::floor(height / side + 1e-9)));
        // Ceiling division: 10 columns at 4 per sheet need 3 sheet columns.
        division.SheetCols = (Cols + perCol - 1) / perCol;
        division.SheetRows = (Rows + perRow - 1) / perRow;
        // Sheets are numbered row by row from 1. Outside the division the number is 0, which
        // PaintSheet reads as "draw no match line" and SheetName prints as a dash.
        const auto number = [&](int sr, int sc) {
            return sr < 0 || sc < 0 || sr >= division.SheetRows || sc >= division.SheetCols
                       ? 0
                       : sr * division.SheetCols + sc + 1;
        };
        for (int sr = 0; sr < division.SheetRows; ++sr)
            for (int sc = 0; sc < division.SheetCols; ++sc) {
                TLVXPlanSheet sheet;
                sheet.Number = number(sr, sc);
                // Ranges are 1-based and inclusive; the last sheet in each direction is clipped to
                // Rows and Cols, so it may be narrower or shorter.
                sheet.Range = {sr * perRow + 1, std::min(Rows, (sr + 1) * perRow), sc * perCol + 1,
                               std::min(Cols, (sc + 1) * perCol)};
                sheet.Above = number(sr - 1, sc);
                sheet.Below = number(sr + 1, sc);
                sheet.Left = number(sr, sc - 1);
                sheet.Right = number(sr, sc + 1);
                division.Sheets.push_back(sheet);
            }
        // The height of a full sheet: a plan with fewer rows than fit on a page only counts the
        // rows it has.
        division.SheetHeightMm = SheetHeadMm + LabelMm + 2 * layout.MarginMm.height() +
                                 std::min(Rows, perRow) * side + SheetFootMm;
        return division;
    };
    // An empty plan or a non-positive side gives a division without sheets, which PaintSheet
    // treats as painting the whole plan on one page.
    if (IsEmpty() || !(SideLength > 0))
        return {};
    const std::vector<int>& scales = StandardScales();
    // A fixed scale is used only if it is one of the standard scales; any other value, such as 0,
    // lets the scale be chosen.
    if (std::find(scales.begin(), scales.end(), fixedScale) != scales.end())
        return divide(fixedScale);
    // The smallest drawing whose figures are legible needs the fewest sheets; of the
    // scales that need no more, the largest drawing reads best.
    int smallest = 0;
    // Because scales ascend, smallest ends as the largest denominator whose squares are at most
    // MaxSideMm on paper and still carry node texts.
    for (int scale : scales) {
        const double side = SideLength * 1000 / scale;
        if (side <= MaxSideMm && LayOut(side).NodeTextMm > 0)
            smallest = scale;
    }
    // If no scale carries figures, the first scale whose squares are at most MaxSideMm is used,
    // which is the largest such drawing. If every scale's squares are larger than that, the last
    // scale is used.
    if (smallest == 0) {
        // Too small to carry figures even at the largest drawing: the largest that fits.
        for (int scale : scales)
            if (SideLength * 1000 / scale <= MaxSideMm)
                return divide(scale);
        return divide(scales.back());
    }
    const std::size_t fewest = divide(smallest).Sheets.size();
    // Scales are tried from the largest drawing downwards, and the first one that needs no more
    // sheets than the reference wins. For example, if 1:1000 and 1:500 both need 4 sheets, 1:500
    // is chosen.
    for (int scale : scales)
        if (SideLength * 1000 / scale <= MaxSideMm) {
            TLVXPlanDivision division = divide(scale);
            if (division.Sheets.size() <= fewest)
                return division;
        }
    return divide(smallest);
}

// The grid starts past the row-label band and margin on the left, and below the head, the
// column-label band and margin on top. This matches the space Divide subtracts from the page.
QPointF TLVXGridPlan::SheetGridTopLeft(const QRectF& areaMm) const
{
    const TLVXPlanLayout& layout = Division.Layout;
    return {areaMm.left() + LabelMm + layout.MarginMm.width(),
            areaMm.top() + SheetHeadMm + LabelMm + layout.MarginMm.height()};
}

// Index selects what to paint: with no sheets, the whole plan; with a negative index, the key
// plan; with an index past the end, nothing. Otherwise the grid is painted first, then the head,
// the match lines, the north arrow and the foot.
void TLVXGridPlan::PaintSheet(QPainter& painter, const QRectF& areaMm, double pixelsPerMm,
                              int index) const
{
    if (Division.Sheets.empty()) {
        Paint(painter, areaMm, pixelsPerMm);
        return;
    }
    if (index < 0) {
        PaintKeyPlan(painter, areaMm, pixelsPerMm);
        return;
    }
    if (index >= static_cast<int>(Division.Sheets.size()))
        return;
    const TLVXPlanSheet& sheet = Division.Sheets[index];
    const TLVXPlanLayout& layout = Division.Layout;
    const QPointF grid = SheetGridTopLeft(areaMm);
    PaintRange(painter, grid, layout, sheet.Range, pixelsPerMm);

    // Keeps the head's font, pen and brush from reaching PaintSheetFoot.
    painter.save();
    QFont font;
    font.setFamilies(LVXFontFamilies());
    font.setBold(true);
    painter.setPen(Qt::black);
    PutText(painter, font, QRectF(areaMm.left(), areaMm.top(), areaMm.width(), SheetHeadMm),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("方格网图　%1（共 %2 张）　行 %3–%4，列 %5–%6　比例 1:%7")
                .arg(SheetName(sheet.Number))
                .arg(Division.Sheets.size())
                .arg(sheet.Range.FirstRow)
                .arg(sheet.Range.LastRow)
                .arg(sheet.Range.FirstCol)
                .arg(sheet.Range.LastCol)
                .arg(Division.Scale),
            FootTextMm * 1.2, pixelsPerMm);

    // Match lines along the edges where another sheet goes on.
    const double side = layout.SideMm;
    // Sized from the sheet's own range rather than the page, so a clipped last sheet gets its
    // match lines at its real edges.
    const QRectF gridRect(grid, QSizeF((sheet.Range.LastCol - sheet.Range.FirstCol + 1) * side,
                                       (sheet.Range.LastRow - sheet.Range.FirstRow + 1) * side));
    QPen match(QColor(0, 70, 160), std::max(1.0, 0.6 * pixelsPerMm), Qt::DashDotLine);
    painter.setPen(match);
    const auto scaled = [&](QPointF point) { return point * pixelsPerMm; };
    if (sheet.Above)
        painter.drawLine(scaled(gridRect.topLeft()), scaled(gridRect.topRight()));
    if (sheet.Below)
        painter.drawLine(scaled(gridRect.bottomLeft()), scaled(gridRect.bottomRight()));
    if (sheet.Left)
        painter.drawLine(scaled(gridRect.topLeft()), scaled(gridRect.bottomLeft()));
    if (sheet.Right)
        painter.drawLine(scaled(gridRect.topRight()), scaled(gridRect.bottomRight()));
    // NorthArrow gives an empty path for an unturned grid, so the arrow and its letter appear only
    // on turned plans.
    const QPainterPath north = NorthArrow(NorthArrowCentre(areaMm), NorthArrowMm);
    if (!north.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The path is built in mm and mapped to device pixels here.
        QTransform toPixels;
        toPixels.scale(pixelsPerMm, pixelsPerMm);
        painter.setPen(QPen(Qt::black, std::max(0.5, 0.15 * pixelsPerMm)));
        painter.setBrush(Qt::black);
        painter.drawPath(toPixels.map(north));
        // The letter beside it, clear of the arrow whichever way it turns.
        const QPointF centre = NorthArrowCentre(areaMm);
        // The letter's box sits 4 mm beyond the arrow's half size, left of its centre.
        PutText(painter, font, QRectF(centre - QPointF(NorthArrowMm / 2 + 4, 1.5), QSizeF(3.5, 3)),
                Qt::AlignCenter, QStringLiteral("N"), FootTextMm, pixelsPerMm);
    }
    painter.restore();

    // The foot begins 1 mm below the bottom margin and is 1 mm shorter than SheetFootMm, so the
    // two together stay within the sheet height that Divide counted.
    const double footTop = gridRect.bottom() + layout.MarginMm.height() + 1;
    PaintSheetFoot(painter, QRectF(areaMm.left(), footTop, areaMm.width(), SheetFootMm - 1), sheet,
                   pixelsPerMm);
}

// Draws one legend row: the cut label on the left, a 40 mm colour bar, then the fill label and its
// note.
void TLVXGridPlan::PaintMapLegend(QPainter& painter, QFont& font, const QRectF& rowMm,
                                  double pixelsPerMm) const
{
    const double px = pixelsPerMm;
    const QString range = LVXFormatNumber(MapRange);
    const QString cut = QStringLiteral("挖 %1").arg(range);
    const QString fill = QStringLiteral("%1 m 填").arg(range);
    // Estimates the cut label's width as 0.75 of the text height per character, plus 2 mm.
    const double cutMm = 2 + cut.size() * FootTextMm * 0.75;
    const QRectF bar(rowMm.left() + cutMm, rowMm.top() + 0.5, 40, rowMm.height() - 1);
    // The bar in steps of the map's own colours, cut at the left as on a section.
    constexpr int Steps = 64;
    for (int i = 0; i < Steps; ++i) {
        // Samples each step's centre from −MapRange to +MapRange. Step 0 samples −63/64 of
        // MapRange and step 63 samples +63/64, so cut lies on the left.
        const double height = MapRange * (2.0 * (i + 0.5) / Steps - 1);
        const TMapColour c = CutFillColour(height, MapRange);
        const QRectF step(bar.left() + bar.width() * i / Steps, bar.top(), bar.width() / Steps,
                          bar.height());
        // Each step is drawn 0.05 mm wider to overlap the next one and hide seams from rounding.
        painter.fillRect(QRectF(step.topLeft() * px, (step.size() + QSizeF(0.05, 0)) * px),
                         QColor(c.R, c.G, c.B));
    }
    painter.setPen(QPen(Qt::black, std::max(0.5, 0.15 * px)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(bar.topLeft() * px, bar.size() * px));
    // The bar's midline marks a height of 0.
    painter.drawLine(QPointF(bar.center().x(), bar.top()) * px,
                     QPointF(bar.center().x(), bar.bottom()) * px);
    PutText(painter, font, QRectF(rowMm.left(), rowMm.top(), cutMm - 1, rowMm.height()),
            Qt::AlignRight | Qt::AlignVCenter, cut, FootTextMm, px);
    PutText(painter, font, QRectF(bar.right() + 1, rowMm.top(), 60, rowMm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, fill + QStringLiteral("（施工高度色图，0 在中线）"),
            FootTextMm, px);
}

// Lays out four lines: the scale text and the list of joining sheets; the scale bar and the map
// legend; the mark samples; and the key to the corner texts.
void TLVXGridPlan::PaintSheetFoot(QPainter& painter, const QRectF& footMm,
                                  const TLVXPlanSheet& sheet, double pixelsPerMm) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font;
    font.setFamilies(LVXFontFamilies());
    const double px = pixelsPerMm;
    const double line = FootTextMm * 1.6;

    // The scale bar: a round length in metres of about 40 mm, in two halves.
    double metres = 1;
    // Keeps the largest candidate that is at most 40 mm on paper. At 1:500, 20 m gives 40 mm and
    // 50 m would give 100 mm, so 20 m is used.
    for (double candidate :
         {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
        if (candidate * 1000 / Division.Scale <= 40)
            metres = candidate;
    const double barMm = metres * 1000 / Division.Scale;
    const QRectF bar(footMm.left(), footMm.top() + line, barMm, 1.2);
    painter.setPen(QPen(Qt::black, std::max(0.5, 0.15 * px)));
    painter.setBrush(Qt::black);
    // The left half of the bar is filled black and the right half white.
    painter.drawRect(QRectF(bar.topLeft() * px, QSizeF(bar.width() / 2, bar.height()) * px));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(QPointF(bar.center().x(), bar.top()) * px,
                            QSizeF(bar.width() / 2, bar.height()) * px));
    painter.setPen(Qt::black);
    PutText(painter, font, QRectF(footMm.left(), footMm.top(), 60, line),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("比例 1:%1").arg(Division.Scale),
            FootTextMm, px);
    // Each label is centred in a 20 mm box at the bar's start, middle and end.
    for (const auto& [at, text] :
         {std::pair{0.0, QStringLiteral("0")}, std::pair{barMm / 2, LVXFormatNumber(metres / 2)},
          std::pair{barMm, LVXFormatNumber(metres) + QStringLiteral(" m")}})
        PutText(painter, font, QRectF(bar.left() + at - 10, bar.bottom() + 0.3, 20, line),
                Qt::AlignHCenter | Qt::AlignTop, text, FootTextMm * 0.9, px);

    // The map legend shares the bar's line, 50 mm to the right, and is drawn only when the map is
    // shown.
    if (ShowMap)
        PaintMapLegend(painter, font, QRectF(footMm.left() + 50, footMm.top() + line, 100, line),
                       px);

    // The sheets this one joins.
    PutText(painter, font, QRectF(footMm.left() + 50, footMm.top(), footMm.width() - 50, line),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("接图：上 %1　下 %2　左 %3　右 %4（点划线为接图线）")
                .arg(SheetName(sheet.Above), SheetName(sheet.Below), SheetName(sheet.Left),
                     SheetName(sheet.Right)),
            FootTextMm, px);

    // The legend of the marks.
    const double y = footMm.top() + 2 * line + 0.5;
    double x = footMm.left() + 50;
    // Draws either a short line in the pen or a hatched box, then its text, and moves x past both.
    const auto sample = [&](const QPen& pen, const QString& text, bool box) {
        const QRectF mark(x, y + 0.4, 6, line - 0.8);
        painter.setPen(pen);
        if (box) {
            painter.fillRect(QRectF(mark.topLeft() * px, mark.size() * px),
                             QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
            painter.drawRect(QRectF(mark.topLeft() * px, mark.size() * px));
        } else {
            painter.drawLine(QPointF(mark.left(), mark.center().y()) * px,
                             QPointF(mark.right(), mark.center().y()) * px);
        }
        painter.setPen(Qt::black);
        PutText(painter, font, QRectF(x + 7, y, 40, line), Qt::AlignLeft | Qt::AlignVCenter, text,
                FootTextMm, px);
        // Estimates the advance as an 8 mm mark and gap, plus one text height per character, plus
        // 2 mm.
        x += 8 + text.size() * FootTextMm + 2;
    };
    sample(QPen(QColor(200, 0, 0), std::max(0.8, 0.35 * px)), QStringLiteral("零线"), false);
    sample(QPen(QColor(0, 120, 0), std::max(0.5, 0.2 * px), Qt::DashLine),
           QStringLiteral("三角棱柱法对角线"), false);
    sample(QPen(Qt::black, std::max(0.5, 0.2 * px)), QStringLiteral("不参与计算的方格"), true);
    // The key matches where NodeTexts puts a node's texts: height upper left, design upper right,
    // number lower left, natural lower right.
    PutText(painter, font, QRectF(footMm.left(), y + line, footMm.width(), line),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("角点标注：左上 施工高度（m，红色）　右上 设计标高　左下 角点编号　右下 "
                           "自然标高；挖、填方量单位 m³"),
            FootTextMm, px);
    painter.restore();
}

// Draws one unit per square, with the unit as large as the area below the head allows and the grid
// centred across. The key plan shows each sheet's outline and number.
void TLVXGridPlan::PaintKeyPlan(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const
{
    const double px = pixelsPerMm;
    const double head = SheetHeadMm;
    const double unit = std::min(areaMm.width() / Cols, (areaMm.height() - head - 1) / Rows);
    // A non-positive or NaN unit draws nothing.
    if (!(unit > 0))
        return;
    painter.save();
    QFont font;
    font.setFamilies(LVXFontFamilies());
    font.setBold(true);
    painter.setPen(Qt::black);
    PutText(painter, font, QRectF(areaMm.left(), areaMm.top(), areaMm.width(), head),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("方格网图索引：%1 行 × %2 列，比例 1:%3，共 %4 张")
                .arg(Rows)
                .arg(Cols)
                .arg(Division.Scale)
                .arg(Division.Sheets.size()),
            FootTextMm * 1.2, px);
    font.setBold(false);
    const QPointF origin(areaMm.left() + (areaMm.width() - unit * Cols) / 2, areaMm.top() + head);
    // The squares themselves only where they are more than a blur.
    if (unit >= 1.5) {
        painter.setPen(QPen(QColor(170, 170, 170), std::max(0.3, 0.05 * px)));
        for (int r = 0; r <= Rows; ++r)
            painter.drawLine(QPointF(origin.x(), origin.y() + r * unit) * px,
                             QPointF(origin.x() + Cols * unit, origin.y() + r * unit) * px);
        for (int c = 0; c <= Cols; ++c)
            painter.drawLine(QPointF(origin.x() + c * unit, origin.y()) * px,
                             QPointF(origin.x() + c * unit, origin.y() + Rows * unit) * px);
    }
    painter.setPen(QPen(Qt::black, std::max(0.6, 0.25 * px)));
    painter.setBrush(Qt::NoBrush);
    for (const TLVXPlanSheet& sheet : Division.Sheets) {
        const QRectF rect(origin.x() + (sheet.Range.FirstCol - 1) * unit,
                          origin.y() + (sheet.Range.FirstRow - 1) * unit,
                          (sheet.Range.LastCol - sheet.Range.FirstCol + 1) * unit,
                          (sheet.Range.LastRow - sheet.Range.FirstRow + 1) * unit);
        painter.drawRect(QRectF(rect.topLeft() * px, rect.size() * px));
        // The number's height is at most 3 mm, a third of the sheet's width or 0.6 of its height,
        // whichever is least. It is skipped below 0.8 mm.
        const double size = std::min(3.0, std::min(rect.width() / 3, rect.height() * 0.6));
        if (size >= 0.8)
            PutText(painter, font, rect, Qt::AlignCenter, QString::number(sheet.Number), size, px);
    }
    painter.restore();
}
