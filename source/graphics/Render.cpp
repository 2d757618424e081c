#include "Render.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "DecimalText.h"
#include "GLCommonAPI.h"
#include "ResultLabels.h"
#include "SquareBase.h"
#include "SquareGrid.h"
#include "ZeroLineSegments.h"

std::optional<std::string> ConstructionHeightText(const std::string& design,
                                                  const std::string& natural)
{
    auto difference = DecimalDifference(design, natural);
    if (!difference)
        return std::nullopt;
    return FormatGeneral(*difference);
}

TRender::~TRender() = default;

void TRender::Redraw()
{
    if (OnRedraw)
        OnRedraw();
}

TSGRender::TSGRender(int rows, int cols, TSquareGrid& grid)
    : SquareGrid(grid), RootCell(TSquareGraphic::CreateRoot(rows, cols))
{
    RootCell->Subdivide(rows, cols, false);
    RootCell->BindGrid(grid);
    Previous = RootCell.get();
    Tiles.Reset(rows, cols);
}

TSGRender::~TSGRender() = default;

bool TSGRender::Contains(double x, double y) const
{
    return RootCell->Contains(x, y);
}

void TSGRender::ReleaseGL()
{
    Tiles.Release();
}

void TSGRender::ForgetGL()
{
    Tiles.Forget();
}

void TSGRender::InvalidateGeometry()
{
    Tiles.InvalidateAll();
}

void TSGRender::InvalidateCell(const TSquareGraphic* cell)
{
    while (cell && cell->ParentCell && cell->ParentCell != RootCell.get()) cell = cell->ParentCell;
    if (cell && cell != RootCell.get())
        Tiles.InvalidateSquare(cell->CellRow, cell->CellCol);
}

// --- selection -----------------------------------------------------------------------

void TSGRender::Select(TSquareGraphic* cell)
{
    if (Previous) {
        Previous->Selected = false;
        InvalidateCell(Previous);
    }
    cell->Selected = true;
    InvalidateCell(cell);
}

bool TSGRender::SelectAt(double winX, double winY)
{
    if (Selected)
        Previous = Selected;
    TPlanePoint point = ScreenToPlane(View, winX, winY);
    Selected = RootCell->FindAt(point.X, point.Y);
    if (!Selected)
        return false;
    Select(Selected);
    Previous = Selected;
    Redraw();
    return true;
}

void TSGRender::SelectSquare(int row, int col, int childRow, int childCol)
{
    if (row < 1)
        return;
    TSquareGraphic* cell = RootCell->CellAt(row, col);
    if (cell && childRow != -1)
        cell = cell->CellAt(childRow, childCol);
    if (!cell)
        return;
    // After a pick off the grid the highlighted cell is the previous one; it must not
    // stay blue beside the new selection.
    if (Selected)
        Previous = Selected;
    Selected = cell;
    Select(cell);
    Redraw();
}

void TSGRender::StepSelection(int delta)
{
    if (!Selected || !Selected->ParentCell)
        return;
    const auto& cells = Selected->ParentCell->Cells;
    long long target = static_cast<long long>(Selected->CellIndex) + delta;
    if (target < 0 || target >= static_cast<long long>(cells.size()))
        return;
    Previous = Selected;
    Selected = cells[static_cast<std::size_t>(target)].get();
    Select(Selected);
    Redraw();
}

void TSGRender::ClearChildren(TSquareGraphic* cell)
{
    if (!cell)
        return;
    Selected = cell;
    Previous = nullptr;
    cell->ClearCells();
    Tiles.InvalidateAll();
    Redraw();
}

void TSGRender::SetShowDetail(bool value)
{
    DetailShown = value;
    Rebind();
}

void TSGRender::SetShowZeroLine(bool value)
{
    ZeroLineShown = value;
    Rebind();
}

void TSGRender::Rebind()
{
    // New or changed subdivisions are mirrored with every switch.
    RootCell->BindGrid(SquareGrid);
    Tiles.InvalidateAll();
    Redraw();
}

// --- frame ---------------------------------------------------------------------------

TSGRender::TCellRange TSGRender::VisibleSquares(double marginPixels) const
{
    const TSquareGraphic& root = *RootCell;
    TCellRange all{1, root.SubRows, 1, root.SubCols};
    if (!ViewKnown || root.SubRows < 1 || root.SubCols < 1)
        return all;
    const double margin = marginPixels * PixelSize;
    const double cellW = (root.XMax - root.XMin) / root.SubCols;
    const double cellH = (root.YMax - root.YMin) / root.SubRows;
    auto index = [](double offset, double size, int count) {
        double i = std::floor(offset / size) + 1;
        return static_cast<int>(std::clamp(i, 0.0, count + 1.0));
    };
    TCellRange range;
    range.FirstCol = std::max(1, index(ViewXMin - margin - root.XMin, cellW, root.SubCols));
    range.LastCol =
        std::min(root.SubCols, index(ViewXMax + margin - root.XMin, cellW, root.SubCols));
    range.FirstRow = std::max(1, index(root.YMax - (ViewYMax + margin), cellH, root.SubRows));
    range.LastRow =
        std::min(root.SubRows, index(root.YMax - (ViewYMin - margin), cellH, root.SubRows));
    return range;
}

void TSGRender::Draw()
{
    PixelSize = MeasurePixelSize(View);
    if (!std::isfinite(PixelSize))
        PixelSize = 0;

    // The part of the plane in the window, from its four corners.
    ViewKnown = PixelSize > 0;
    if (ViewKnown) {
        const double w = View.Viewport[2], h = View.Viewport[3];
        ViewXMin = ViewYMin = HUGE_VAL;
        ViewXMax = ViewYMax = -HUGE_VAL;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
            TPlanePoint p = ScreenToPlane(View, x, y);
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                ViewKnown = false;
            ViewXMin = std::min(ViewXMin, p.X);
            ViewXMax = std::max(ViewXMax, p.X);
            ViewYMin = std::min(ViewYMin, p.Y);
            ViewYMax = std::max(ViewYMax, p.Y);
        }
    }

    // Below two lines of text a square holds none, and the lists serve.
    double cellPixels = 0;
    if (PixelSize > 0 && RootCell->SubCols > 0)
        cellPixels = (RootCell->XMax - RootCell->XMin) / RootCell->SubCols / PixelSize;
    const bool texts = DetailShown && DC && cellPixels >= 2.0 * DC->LineHeight();
    // Lines reach a pixel beyond their cell; a corner text at most half a cell.
    const TCellRange range = VisibleSquares(texts ? cellPixels / 2 + 8 : 4);
    const int perTile = TRenderTiles::TileCols;
    auto tileColumns = [&](int row, auto visit) {
        for (int first = (range.FirstCol - 1) / perTile * perTile + 1; first <= range.LastCol;
             first += perTile)
            visit(Tiles.TileOf(row, first), first,
                  std::min(first + perTile - 1, RootCell->SubCols));
    };

    Blend = TBlendState::Unknown;
    // Depth testing keeps the first primitive drawn at a pixel: zero lines go first so
    // that they lie over everything.
    if (ZeroLineShown) {
        UseLineState();
        for (int r = range.FirstRow; r <= range.LastRow; ++r)
            tileColumns(r, [&](int tile, int first, int last) {
                Tiles.Call(tile, TRenderTiles::ZeroLines, [&] {
                    for (int c = first; c <= last; ++c) DrawZeroLine(*RootCell->CellAt(r, c));
                    CloseLines();
                });
            });
    }
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        tileColumns(r, [&](int tile, int first, int last) {
            if (texts) {
                for (int c = std::max(first, range.FirstCol); c <= std::min(last, range.LastCol);
                     ++c)
                    DrawCell(*RootCell->CellAt(r, c), true);
                CloseLines();
                return;
            }
            Tiles.Call(tile, TRenderTiles::Cells, [&] {
                Blend = TBlendState::Unknown;
                for (int c = first; c <= last; ++c) DrawCell(*RootCell->CellAt(r, c), false);
                CloseLines();
            });
            Blend = TBlendState::Unknown;
        });
    }
}

void TSGRender::UseLineState()
{
    if (Blend == TBlendState::Line)
        return;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(1.3f);
    Blend = TBlendState::Line;
}

void TSGRender::UseFillState()
{
    if (Blend == TBlendState::Fill)
        return;
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    Blend = TBlendState::Fill;
}

static void Vertex(const TPlanePoint& p)
{
    glVertex2d(p.X, p.Y);
}

// Consecutive segments share one GL_LINES primitive: the same segments in the same order
// as one primitive each, for far fewer calls on a large grid.
void TSGRender::OpenLines()
{
    if (LinesOpen)
        return;
    UseLineState();
    glBegin(GL_LINES);
    LinesOpen = true;
}

void TSGRender::CloseLines()
{
    if (!LinesOpen)
        return;
    glEnd();
    LinesOpen = false;
}

void TSGRender::Segment(const TPlanePoint& from, const TPlanePoint& to)
{
    OpenLines();
    Vertex(from);
    Vertex(to);
}

void TSGRender::Fill(const TSquareGraphic& cell, float r, float g, float b)
{
    CloseLines();
    UseFillState();
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    for (TCorner corner : {cnA, cnB, cnC, cnD}) Vertex(cell.Corner(corner));
    glEnd();
}

void TSGRender::DrawCell(const TSquareGraphic& cell, bool withTexts)
{
    if (!cell.HasCells()) {
        const TSquareBase* square = cell.LinkedSquare;
        const TPlanePoint a = cell.Corner(cnA), b = cell.Corner(cnB), c = cell.Corner(cnC),
                          d = cell.Corner(cnD);
        // The outline is the loop A, B, C, D.
        glColor3f(1, 1, 0);
        Segment(a, b);
        Segment(b, c);
        Segment(c, d);
        Segment(d, a);
        glColor3f(1, 1, 1);
        if (withTexts && DetailShown && square) {
            CloseLines();
            DrawTexts(cell);
        }
        if (square) {
            const int mode = square->CalcMode();
            if (mode == 1 || mode == 2) {
                glColor3f(0, 1, 0);
                if (mode == 1)
                    Segment(a, c);
                else
                    Segment(d, b);
            }
        }
        if (cell.Selected)
            Fill(cell, 0, 0, 1);
        if (square && !square->NeedCalc())
            Fill(cell, 0.5f, 0.5f, 0.5f);
        if (square && !square->CanCalc() && !square->NaturalHA().empty() &&
            !square->NaturalHB().empty() && !square->NaturalHC().empty() &&
            !square->NaturalHD().empty())
            Fill(cell, 0.5f, 0, 0);
    }
    for (const auto& child : cell.Cells) DrawCell(*child, withTexts);
}

void TSGRender::DrawZeroLine(const TSquareGraphic& cell)
{
    const TSquareBase* square = cell.LinkedSquare;
    if (!square || !square->NeedCalc() || !square->CanCalc())
        return;
    const std::array<std::optional<TPlanePoint>, 4> points = {
        cell.ZeroPoint(TZeroEdge::AD), cell.ZeroPoint(TZeroEdge::AB), cell.ZeroPoint(TZeroEdge::CB),
        cell.ZeroPoint(TZeroEdge::CD)};
    const TZeroLineSegments segments =
        ZeroLineSegments(square->CalcMode(), {points[0].has_value(), points[1].has_value(),
                                              points[2].has_value(), points[3].has_value()});
    glColor3f(1, 0, 0);
    for (int i = 0; i < segments.Count; ++i) {
        const auto& segment = segments.Segments[i];
        Segment(*points[static_cast<int>(segment.From)], *points[static_cast<int>(segment.To)]);
    }
}

// --- texts ---------------------------------------------------------------------------

namespace {

// Centre texts are the square's name and volumes; a mark stands for texts not shown.
enum class TLabelGroup { Corner, Centre, Mark };

constexpr const char* HiddenTextMark = "...";

struct TLabel {
    TLabelGroup Group;
    double X, Y;
    std::string Bytes;
    int Width;
};

}  // namespace

void TSGRender::DrawTexts(const TSquareGraphic& cell)
{
    const double p = PixelSize;
    if (!DC || !(p > 0) || !cell.ParentCell)
        return;
    const TSquareBase& square = *cell.LinkedSquare;
    const TSquareGraphic& parent = *cell.ParentCell;
    const double h = DC->LineHeight();
    const bool firstRow = cell.CellRow == 1;
    const bool lastRow = cell.CellRow == parent.SubRows;
    const bool firstCol = cell.CellCol == 1;
    const bool lastCol = cell.CellCol == parent.SubCols;

    std::vector<TLabel> labels;
    labels.reserve(20);
    auto add = [&](TLabelGroup group, std::string text, auto place) {
        if (text.empty())
            return;
        TLabel label{group, 0, 0, ToFontBytes(text), 0};
        label.Width = DC->TextWidth(label.Bytes);
        auto [x, y] = place(static_cast<double>(label.Width));
        label.X = x;
        label.Y = y;
        labels.push_back(std::move(label));
    };
    // The four kinds of label around a corner.
    auto nodeNumber = [&](const TSquareGraphic& at, TCorner corner, int number) {
        TPlanePoint P = at.Corner(corner);
        add(TLabelGroup::Corner, std::to_string(number), [&](double w) {
            return std::pair{P.X - p * (w + 1), P.Y + 4 * p};
        });
    };
    auto natural = [&](TCorner corner) {
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, square.NaturalH(corner), [&](double w) {
            return std::pair{P.X - p * (w + 1), P.Y - p * h};
        });
    };
    auto construct = [&](TCorner corner) {
        std::string naturalText = square.NaturalH(corner);
        if (naturalText.empty())
            return;
        auto text = ConstructionHeightText(square.DesignH(corner), naturalText);
        if (!text)
            return;
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, *text, [&](double) {
            return std::pair{P.X + 4 * p, P.Y + 4 * p};
        });
    };
    auto design = [&](TCorner corner) {
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, square.DesignH(corner), [&](double) {
            return std::pair{P.X + 4 * p, P.Y - p * h};
        });
    };
    const double cx = (cell.XMin + cell.XMax) / 2;
    const double cy = (cell.YMin + cell.YMax) / 2;
    auto centre = [&](std::string text, double lines) {
        add(TLabelGroup::Centre, std::move(text), [&](double w) {
            return std::pair{cx - p * w / 2, cy + lines * h * p};
        });
    };

    if (!cell.IsChild) {
        nodeNumber(cell, cnC, square.NodeIndexC());
    } else if (const TSquareBase* owner = parent.LinkedSquare) {
        nodeNumber(parent, cnA, owner->NodeIndexA());
        nodeNumber(parent, cnB, owner->NodeIndexB());
        nodeNumber(parent, cnC, owner->NodeIndexC());
        nodeNumber(parent, cnD, owner->NodeIndexD());
    }
    natural(cnB);
    construct(cnD);
    design(cnA);
    const std::size_t beforeName = labels.size();
    centre(square.Name(), 0.5);
    const std::size_t nameLabel = labels.size() > beforeName ? beforeName : labels.size();
    centre(FormatThreeDecimals(square.ExcavationVolume() + square.ExtraExcavationVolume()), -0.5);
    centre(FormatThreeDecimals(square.FillingVolume() + square.ExtraFillingVolume()), -1.5);
    if (lastRow) {
        natural(cnD);
        design(cnD);
        if (lastCol)
            natural(cnC);
    }
    if (lastCol) {
        construct(cnC);
        design(cnC);
    }
    if (firstRow) {
        construct(cnA);
        if (firstCol)
            natural(cnA);
        if (lastCol) {
            construct(cnB);
            design(cnB);
        }
    }
    if (firstCol)
        natural(cnD);
    if (!cell.IsChild) {
        if (firstRow) {
            nodeNumber(cell, cnA, square.NodeIndexA());
            if (lastCol)
                nodeNumber(cell, cnB, square.NodeIndexB());
        }
        if (firstCol)
            nodeNumber(cell, cnD, square.NodeIndexD());
    }

    // A text is drawn only where it fits its cell beside the others, so texts never run
    // into each other; zooming in brings them out. The square's name and volumes take the
    // middle; each corner text needs half the cell's width and a line clear of them.
    const double cw = (cell.XMax - cell.XMin) / p;
    const double ch = (cell.YMax - cell.YMin) / p;
    const double a = DC->Ascent();
    const double d = DC->Descent();
    const bool centreRoom = 2 * (1.5 * h + d) + 2 <= ch;
    auto centreFits = [&](const TLabel& label) { return centreRoom && label.Width + 4 <= cw; };
    const bool anyCentre = std::any_of(labels.begin(), labels.end(), [&](const TLabel& label) {
        return label.Group == TLabelGroup::Centre && centreFits(label);
    });
    const double above = h + d + (anyCentre ? 0.5 * h + a : 0) + 1;
    const double below = 4 + a + (anyCentre ? 1.5 * h + d : 0) + 1;
    const bool cornerRoom = above <= ch / 2 && below <= ch / 2;
    auto fits = [&](const TLabel& label) {
        if (label.Group == TLabelGroup::Centre)
            return centreFits(label);
        return cornerRoom && label.Width + 5 <= cw / 2;
    };

    // A value that does not fit must not read as no value: the name then carries a mark
    // that more shows further in, or the mark stands alone where not even the name fits.
    const bool hidden =
        std::any_of(labels.begin(), labels.end(), [&](const TLabel& label) { return !fits(label); });
    if (hidden && nameLabel < labels.size()) {
        TLabel& name = labels[nameLabel];
        const bool nameShown = fits(name);
        std::string marked = ToFontBytes(square.Name()) + HiddenTextMark;
        const int markedWidth = DC->TextWidth(marked);
        if (nameShown && markedWidth + 4 <= cw) {
            name.Bytes = std::move(marked);
            name.Width = markedWidth;
            name.X = cx - p * markedWidth / 2;
        } else if (!nameShown) {
            // The mark alone: on the name's line beside volumes, else across the middle.
            name.Bytes = HiddenTextMark;
            name.Width = DC->TextWidth(name.Bytes);
            name.X = cx - p * name.Width / 2;
            if (!anyCentre)
                name.Y = cy - p * (a - d) / 2;
            if (name.Width + 4 <= cw && h + 2 <= ch)
                name.Group = TLabelGroup::Mark;
        }
    }

    bool yellow = false;
    for (const TLabel& label : labels) {
        if (label.Group != TLabelGroup::Mark && !fits(label))
            continue;
        const bool centreLabel = label.Group != TLabelGroup::Corner;
        if (centreLabel != yellow) {
            yellow = centreLabel;
            glColor3f(1, 1, yellow ? 0.0f : 1.0f);
        }
        DrawText(label.X, label.Y, label.Bytes, label.Width);
    }
    if (yellow)
        glColor3f(1, 1, 1);
}

void TSGRender::DrawText(double x, double y, const std::string& bytes, int width)
{
    const double w = View.Viewport[2];
    const double h = View.Viewport[3];
    const auto window = PlaneToScreen(View, x, y);
    if (!window)
        return;
    // Window coordinates of OpenGL: y from the bottom.
    const double gx = (*window)[0];
    const double gy = h - 1 - (*window)[1];
    if (gx >= 0 && gx < w && gy >= 0 && gy < h) {
        glRasterPos2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
    } else {
        // A raster position outside the window would drop the whole text; start from a
        // point inside and move to the text's place, so a text cut by the edge shows.
        if (gx + width < 0 || gx >= w || gy + DC->Ascent() < 0 || gy - DC->Descent() >= h)
            return;
        const double cx = std::clamp(gx, 0.5, w - 0.5);
        const double cy = std::clamp(gy, 0.5, h - 0.5);
        TPlanePoint inside = ScreenToPlane(View, cx, h - 1 - cy);
        if (!std::isfinite(inside.X) || !std::isfinite(inside.Y))
            return;
        glRasterPos2f(static_cast<GLfloat>(inside.X), static_cast<GLfloat>(inside.Y));
        glBitmap(0, 0, 0, 0, static_cast<GLfloat>(gx - cx), static_cast<GLfloat>(gy - cy), nullptr);
    }
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
}
