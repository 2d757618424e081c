/*
 * Formats node label texts and implements the square-grid renderer. The renderer keeps a cell tree
 * that mirrors the grid's squares and subdivisions, the selected and previous cells, and caches
 * between frames (tile display lists, the distant drawing, the map's data range) that grid changes
 * invalidate square by square. Each Draw measures the visible plane from View, then draws either
 * the distant drawing, when a top-level square is at most DistantSquarePixels wide, or the near
 * path (map pass, zero lines, grid lines, cells, batched texts). After that it draws the site
 * outline, the survey and the overlay. Blend tracks the line or fill GL state so repeated switches
 * are skipped, and LinesOpen lets consecutive segments share one GL_LINES primitive.
 */
#include "Render.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "CutFillColourMap.h"
#include "DecimalText.h"
#include "GLCommonAPI.h"
#include "GridChange.h"
#include "ResultLabels.h"
#include "SingleSquare.h"
#include "SquareBase.h"
#include "SquareGrid.h"
#include "SurveyLayer.h"
#include "ZeroLineSegments.h"

// Counts the digits right after the first '.'; with three or fewer the text is returned as typed,
// otherwise DecimalRound to three places is used, falling back to the text itself when it gives
// none.
std::string NodeLabelText(const std::string& text)
{
    const auto point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::size_t digits = 0;
    // Counting stops at the end of the text or at the first non-digit, so "1.25e3" counts 2 digits
    // and stays as typed, while "12.123456789" counts 9 and is rounded.
    while (point + 1 + digits < text.size() && text[point + 1 + digits] >= '0' &&
           text[point + 1 + digits] <= '9')
        ++digits;
    if (digits <= 3)
        return text;
    return DecimalRound(text, 3).value_or(text);
}

// The subtraction works on the decimal texts through DecimalSubtract, and the difference then gets
// the same three-decimal limit as a node label.
std::optional<std::string> ConstructionHeightText(const std::string& design,
                                                  const std::string& natural)
{
    auto difference = DecimalSubtract(design, natural);
    if (!difference)
        return std::nullopt;
    return NodeLabelText(*difference);
}

TRender::~TRender() = default;

void TRender::Redraw()
{
    if (OnRedraw)
        OnRedraw();
}

// The root is split into rows by cols top-level cells bound to the grid's squares, and the tile
// lists and distant drawing are sized to the same grid.
TSGRender::TSGRender(int rows, int cols, TSquareGrid& grid)
    : SquareGrid(grid), RootCell(TSquareGraphic::CreateRoot(rows, cols)), DataRange(grid)
{
    RootCell->Subdivide(rows, cols, false);
    RootCell->BindGrid(grid);
    // Previous starts at the root, so the first Select clears the root's flag instead of touching
    // a null pointer; InvalidateCell ignores the root.
    Previous = RootCell.get();
    Tiles.Reset(rows, cols);
    Distant.Reset(rows, cols);
}

TSGRender::~TSGRender() = default;

bool TSGRender::Contains(double x, double y) const
{
    return RootCell->Contains(x, y);
}

std::array<double, 4> TSGRender::Extent() const
{
    return {RootCell->XMin, RootCell->XMax, RootCell->YMin, RootCell->YMax};
}

// Deletes the GL objects while their context still exists; ForgetGL below only drops the names
// without any GL call, for a context already gone.
void TSGRender::ReleaseGL()
{
    if (RampTexture != 0) {
        // The name is copied into a GLuint because glDeleteTextures takes a GLuint pointer.
        GLuint texture = RampTexture;
        glDeleteTextures(1, &texture);
    }
    RampTexture = 0;
    Tiles.Release();
    Distant.Release();
    Captions.Release();
}

void TSGRender::ForgetGL()
{
    RampTexture = 0;
    Tiles.Forget();
    Distant.Forget();
    Captions.Forget();
}

void TSGRender::InvalidateGeometry()
{
    Tiles.InvalidateAll();
    Distant.InvalidateAll();
    // The data's range is taken again when the map is next drawn.
    DataRange.Invalidate();
}

void TSGRender::InvalidateSquare(int row, int col)
{
    Tiles.InvalidateSquare(row, col);
    Distant.InvalidateSquare(row, col);
    // The data range is told only about this square, so the map range is read again from the
    // changed squares alone.
    DataRange.SquareChanged(row, col);
}

// Tiles and the data range are keyed by top-level row and column, so the cell is climbed to the
// ancestor whose parent is the root; the root itself or null invalidates nothing.
void TSGRender::InvalidateCell(const TSquareGraphic* cell)
{
    while (cell && cell->ParentCell && cell->ParentCell != RootCell.get()) cell = cell->ParentCell;
    if (cell && cell != RootCell.get())
        InvalidateSquare(cell->CellRow, cell->CellCol);
}

// Counts cells two levels down: the top-level cells and their direct children, plus one for the
// root. For a 10 by 10 grid with one square split 4 by 4 that is (100 + 16 + 1) times perCell.
std::size_t TSGRender::CacheBytes() const
{
    // Each cell: the object, its heap block's overhead and its owner's pointer.
    std::size_t cells = 0;
    std::size_t children = 0;
    for (const auto& cell : RootCell->Cells) {
        ++cells;
        children += cell->Cells.size();
    }
    const std::size_t perCell = sizeof(TSquareGraphic) + 16 + sizeof(void*);
    return (cells + children + 1) * perCell + Distant.MemoryBytes() + Tiles.MemoryBytes() +
           DataRange.MemoryBytes();
}

// Unprojects through the last frame's View; a non-finite plane point, as when no frame has set
// View, gives no cell.
TSquareGraphic* TSGRender::CellAt(double winX, double winY) const
{
    const TPlanePoint point = ScreenToPlane(View, winX, winY);
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
        return nullptr;
    return RootCell->FindAt(point.X, point.Y);
}

// Three cases: a split square whose cells already have the same n rows only rebinds; a change of
// split or a removed split rebuilds the children; a square neither split nor with cells is only
// invalidated.
void TSGRender::FollowSubdivision(int row, int col)
{
    TSquareGraphic* cell = RootCell->CellAt(row, col);
    const TSingleSquare* square = SquareGrid.SquareAt(row, col);
    if (!cell || !square)
        return;
    // A square is drawn split once its children are all there.
    const int n = square->GetChildRow();
    // The child at (n, n) is tested as the last one made, so a subdivision still being written
    // counts as not split; n below 2 never splits.
    const bool split = n >= 2 && square->ChildAt(n, n);
    if (split && cell->HasCells() && cell->SubRows == n) {
        cell->BindChildren(*square);  // the same cells, perhaps over new child squares
    } else if (split || cell->HasCells()) {
        // Only direct children are matched, since ClearCells destroys exactly those cells and
        // Selected or Previous must not keep pointing at them.
        auto inside = [cell](const TSquareGraphic* other) {
            return other && other != cell && other->ParentCell == cell;
        };
        if (inside(Selected)) {
            Selected = cell;
            cell->Selected = true;
        }
        if (inside(Previous))
            Previous = nullptr;
        cell->ClearCells();
        if (split) {
            cell->Subdivide(n, n, true);
            cell->BindChildren(*square);
        }
    }
    InvalidateSquare(row, col);
}

// Subdivisions are followed first so that the cells exist before their squares are invalidated
// below.
void TSGRender::FollowChange(const TGridChange& change)
{
    for (const TSquareAddress& square : change.Subdivisions)
        FollowSubdivision(square.Row, square.Col);
    if (change.AllSquares)
        InvalidateGeometry();
    for (const TSquareChange& square : change.Squares) {
        // A subdivision made outside a batch is told before its children exist; the
        // writes that end it bring the square here again.
        if (square.Square.ChildRow == 0 && (square.Kinds & sckOther))
            FollowSubdivision(square.Square.Row, square.Square.Col);
        else
            InvalidateSquare(square.Square.Row, square.Square.Col);
    }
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
    // The old selection becomes Previous before the pick; on a miss Selected turns null while
    // Previous keeps the old highlighted cell.
    if (Selected)
        Previous = Selected;
    TPlanePoint point = ScreenToPlane(View, winX, winY);
    Selected = RootCell->FindAt(point.X, point.Y);
    if (!Selected)
        return false;
    Select(Selected);
    // Previous now points at the new selection, so the next Select un-highlights it.
    Previous = Selected;
    Redraw();
    return true;
}

void TSGRender::SelectSquare(int row, int col, int childRow, int childCol)
{
    // Rows start at 1; a child lookup happens only when childRow is not -1, and a missing cell at
    // either level leaves everything as it was.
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
    // A selection without a parent (the root) cannot step.
    if (!Selected || !Selected->ParentCell)
        return;
    const auto& cells = Selected->ParentCell->Cells;
    // The sum is taken in long long so a large delta cannot overflow; for example, index 3 and
    // delta -5 give -2, which is rejected below.
    long long target = static_cast<long long>(Selected->CellIndex) + delta;
    if (target < 0 || target >= static_cast<long long>(cells.size()))
        return;
    Previous = Selected;
    Selected = cells[static_cast<std::size_t>(target)].get();
    Select(Selected);
    Redraw();
}

// The cell's children are destroyed, so Previous is dropped because it may point into them, and
// every tile list is rebuilt.
void TSGRender::ClearChildren(TSquareGraphic* cell)
{
    if (!cell)
        return;
    Selected = cell;
    Previous = nullptr;
    cell->ClearCells();
    Tiles.InvalidateAll();
    InvalidateCell(cell);
    Redraw();
}

void TSGRender::SetShowDetail(bool value)
{
    DetailShown = value;
    // Each display switch goes through Rebind, which rebuilds the tile lists and the distant
    // colours with the new setting.
    Rebind();
}

void TSGRender::SetShowZeroLine(bool value)
{
    ZeroLineShown = value;
    Rebind();
}

void TSGRender::SetShowMap(bool value)
{
    MapShown = value;
    Rebind();
}

void TSGRender::SetMapRange(double metres)
{
    // Non-finite or non-positive metres become 0, the value that means the range comes from the
    // data; SetMapRange(-2) therefore shows the data's range.
    FixedMapRange = std::isfinite(metres) && metres > 0 ? metres : 0;
    Rebind();
}

double TSGRender::EffectiveMapRange()
{
    // A fixed range wins and the data range is not consulted at all.
    if (FixedMapRange > 0)
        return FixedMapRange;
    // Only the squares changed since the last frame are read again; the distant drawing's
    // colours follow a range that moved.
    const double range = DataRange.Range();
    if (range != DataMapRange) {
        // The first range taken from the data (DataMapRange still 0) does not recolour the distant
        // drawing; later changes do.
        if (DataMapRange > 0)
            Distant.Recolour();
        DataMapRange = range;
    }
    return DataMapRange;
}

void TSGRender::SetShowScaleBar(bool value)
{
    ScaleBarShown = value;
    Redraw();
}

void TSGRender::SetNorthAngle(double degrees)
{
    North = std::isfinite(degrees) ? degrees : 0;
    Redraw();
}

// Binding again picks up subdivisions made since the last switch; the tile lists and distant
// colours hold the old settings and are redone.
void TSGRender::Rebind()
{
    // New or changed subdivisions are mirrored with every switch.
    RootCell->BindGrid(SquareGrid);
    Tiles.InvalidateAll();
    Distant.Recolour();
    Redraw();
}

// --- frame ---------------------------------------------------------------------------

TSGRender::TCellRange TSGRender::VisibleSquares(double marginPixels) const
{
    const TSquareGraphic& root = *RootCell;
    TCellRange all{1, root.SubRows, 1, root.SubCols};
    // Without a known view, or with an empty root, every square counts as visible.
    if (!ViewKnown || root.SubRows < 1 || root.SubCols < 1)
        return all;
    // The margin is given in pixels and turned into plane units with this frame's PixelSize.
    const double margin = marginPixels * PixelSize;
    const double cellW = (root.XMax - root.XMin) / root.SubCols;
    const double cellH = (root.YMax - root.YMin) / root.SubRows;
    // Maps a plane offset to a 1-based cell index, clamped to 0 … count+1 before the int cast.
    // With XMin 0, cell width 10 and a view starting at x 25, floor(2.5)+1 gives column 3.
    auto index = [](double offset, double size, int count) {
        double i = std::floor(offset / size) + 1;
        return static_cast<int>(std::clamp(i, 0.0, count + 1.0));
    };
    TCellRange range;
    range.FirstCol = std::max(1, index(ViewXMin - margin - root.XMin, cellW, root.SubCols));
    range.LastCol =
        std::min(root.SubCols, index(ViewXMax + margin - root.XMin, cellW, root.SubCols));
    // Rows count down from YMax, so the view's top edge gives the first row and its bottom edge
    // the last.
    range.FirstRow = std::max(1, index(root.YMax - (ViewYMax + margin), cellH, root.SubRows));
    // A view wholly off the grid leaves First above Last: to the left, LastCol is min(count, 0) =
    // 0 while FirstCol is 1, and callers then loop over nothing.
    range.LastRow =
        std::min(root.SubRows, index(root.YMax - (ViewYMin - margin), cellH, root.SubRows));
    return range;
}

void TSGRender::MeasureView()
{
    // A non-finite pixel size is stored as 0, which marks the view unknown and makes Draw treat
    // the square size as unknown.
    PixelSize = MeasurePixelSize(View);
    if (!std::isfinite(PixelSize))
        PixelSize = 0;

    // The part of the plane in the window, from its four corners.
    ViewKnown = PixelSize > 0;
    if (ViewKnown) {
        const double w = View.Viewport[2], h = View.Viewport[3];
        ViewXMin = ViewYMin = HUGE_VAL;
        ViewXMax = ViewYMax = -HUGE_VAL;
        // The four window corners are unprojected and their bounding box taken; any non-finite
        // corner makes the view unknown, so all squares are drawn.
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
}

void TSGRender::Draw()
{
    MeasureView();
    // Top-level square width in pixels: a 100 m wide root of 10 columns at 0.5 m per pixel gives
    // 20 pixels.
    double cellPixels = 0;
    if (PixelSize > 0 && RootCell->SubCols > 0)
        cellPixels = (RootCell->XMax - RootCell->XMin) / RootCell->SubCols / PixelSize;
    // Below two lines of text a square holds none, and the lists serve.
    const bool texts = DetailShown && DC && cellPixels >= 2.0 * DC->LineHeight();
    // Smoothing stays on when the size is unknown; at 20 pixels or more lines are smoothed. A
    // change invalidates the tiles because their lists hold the line state they were compiled
    // with.
    const bool smooth = !(cellPixels > 0) || cellPixels >= SmoothLinePixels;
    if (smooth != SmoothLines) {
        SmoothLines = smooth;
        Tiles.InvalidateAll();
    }
    // Blend is reset so the first UseLineState or UseFillState sets the GL state instead of
    // trusting the last frame's.
    Blend = TBlendState::Unknown;
    Texts.Clear();
    Tiles.BeginFrame();
    // For example, 5 pixel squares take the distant drawing and 20 pixel squares the near one,
    // unless AlwaysFullDetail is set.
    if (cellPixels > 0 && cellPixels <= DistantSquarePixels && !AlwaysFullDetail)
        DrawDistant(VisibleSquares(2), cellPixels);
    else
        // Lines reach a pixel beyond their cell; a corner text at most half a cell.
        DrawNear(VisibleSquares(texts ? cellPixels / 2 + 8 : 4), texts);
    Tiles.Trim();
    DrawSiteOutline();
    DrawSurvey();
    DrawOverlay();
}

void TSGRender::DrawNear(const TCellRange& range, bool texts)
{
    // Tiles hold TileCols columns starting at 1, TileCols+1 and so on; the first tile is aligned
    // down, so with TileCols of 8 a FirstCol of 10 starts at 9 and covers 9 … 16.
    const int perTile = TRenderTiles::TileCols;
    auto tileColumns = [&](int row, auto visit) {
        for (int first = (range.FirstCol - 1) / perTile * perTile + 1; first <= range.LastCol;
             first += perTile)
            visit(Tiles.TileOf(row, first), first,
                  std::min(first + perTile - 1, RootCell->SubCols));
    };

    if (MapShown) {
        // Called for its side effect: the map range is current and the distant colours follow it
        // before any map cell is drawn.
        EffectiveMapRange();
        BeginMapPass();
        for (int r = range.FirstRow; r <= range.LastRow; ++r)
            tileColumns(r, [&](int tile, int first, int last) {
                Tiles.Call(tile, TRenderTiles::Map, [&] {
                    // Whole tiles are drawn, up to the grid's last column, beyond the visible
                    // range, so one compiled list serves any view that touches the tile.
                    for (int c = first; c <= last; ++c) DrawMapCell(*RootCell->CellAt(r, c));
                });
            });
        EndMapPass();
        Blend = TBlendState::Unknown;
    }
    // Depth testing keeps the first primitive drawn at a pixel: zero lines go first so
    // that they lie over everything, then the outlines.
    DrawZeroLines(range);
    DrawGridLines(range, true, SmoothLines);
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        tileColumns(r, [&](int tile, int first, int last) {
            // With texts, only the visible columns are drawn, immediately rather than into a
            // tile's list, so the cells' texts are gathered into Texts in this frame.
            if (texts) {
                for (int c = std::max(first, range.FirstCol); c <= std::min(last, range.LastCol);
                     ++c)
                    DrawCell(*RootCell->CellAt(r, c), true);
                CloseLines();
                return;
            }
            Tiles.Call(tile, TRenderTiles::Cells, [&] {
                // Reset inside the compiled list so that the line or fill state calls are recorded
                // into it; a replayed list cannot rely on the state at compile time.
                Blend = TBlendState::Unknown;
                for (int c = first; c <= last; ++c) DrawCell(*RootCell->CellAt(r, c), false);
                CloseLines();
            });
            // After a list has been called, the GL state it left is not tracked, so the next state
            // switch is done in full.
            Blend = TBlendState::Unknown;
        });
    }
    if (Texts.Empty() || !DC)
        return;
    {
        TWindowPixels pixels(View.Viewport[2], View.Viewport[3]);
        Texts.Draw(*DC);
    }
    // The texts went over everything; the zero lines come back over them.
    if (ZeroLineShown) {
        // GL_LEQUAL lets the zero lines pass again at the depth they already wrote; GL_LESS is
        // restored afterwards for the rest of the frame.
        glDepthFunc(GL_LEQUAL);
        Blend = TBlendState::Unknown;
        DrawZeroLines(range);
        glDepthFunc(GL_LESS);
    }
    Blend = TBlendState::Unknown;
}

void TSGRender::DrawZeroLines(const TCellRange& range)
{
    if (!ZeroLineShown)
        return;
    const int perTile = TRenderTiles::TileCols;
    UseLineState();
    for (int r = range.FirstRow; r <= range.LastRow; ++r)
        for (int first = (range.FirstCol - 1) / perTile * perTile + 1; first <= range.LastCol;
             first += perTile) {
            const int last = std::min(first + perTile - 1, RootCell->SubCols);
            Tiles.Call(Tiles.TileOf(r, first), TRenderTiles::ZeroLines, [&] {
                for (int c = first; c <= last; ++c) DrawZeroLine(*RootCell->CellAt(r, c));
                CloseLines();
            });
        }
}

void TSGRender::DrawGridLines(const TCellRange& range, bool everyLine, bool smooth)
{
    // The top-level squares' outlines run through the whole view at once: a few hundred
    // lines instead of four for every square.
    const TSquareGraphic& root = *RootCell;
    // Nothing is drawn for an empty root or an empty range.
    if (root.SubRows < 1 || root.SubCols < 1 || range.FirstRow > range.LastRow ||
        range.FirstCol > range.LastCol)
        return;
    const double w = (root.XMax - root.XMin) / root.SubCols;
    const double h = (root.YMax - root.YMin) / root.SubRows;
    if (smooth) {
        UseLineState();
    } else {
        // Lines of one pixel cost far less than smoothed ones on a software renderer.
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glLineWidth(1);
        Blend = TBlendState::Unknown;
    }
    if (MapShown)
        glColor3f(0.35f, 0.35f, 0.35f);
    else
        glColor3f(1, 1, 0);
    // With every line, the range's boundaries run from the row above the first to the last.
    // Otherwise only the outer border is drawn: the step of lastRow gives r = 0 and r = SubRows,
    // so for 5 rows the lines at 0 and 5.
    const int firstRow = everyLine ? range.FirstRow - 1 : 0;
    const int lastRow = everyLine ? range.LastRow : root.SubRows;
    const int firstCol = everyLine ? range.FirstCol - 1 : 0;
    const int lastCol = everyLine ? range.LastCol : root.SubCols;
    const double left = root.XMin + firstCol * w;
    const double right = root.XMin + lastCol * w;
    const double top = root.YMax - firstRow * h;
    const double bottom = root.YMax - lastRow * h;
    glBegin(GL_LINES);
    for (int r = firstRow; r <= lastRow; r += everyLine ? 1 : std::max(1, lastRow)) {
        glVertex2d(left, root.YMax - r * h);
        glVertex2d(right, root.YMax - r * h);
    }
    for (int c = firstCol; c <= lastCol; c += everyLine ? 1 : std::max(1, lastCol)) {
        glVertex2d(root.XMin + c * w, top);
        glVertex2d(root.XMin + c * w, bottom);
    }
    glEnd();
    // Smoothing is switched back on but blending stays off, which is why Blend becomes Unknown.
    if (!smooth)
        glEnable(GL_LINE_SMOOTH);
    Blend = TBlendState::Unknown;
}

void TSGRender::DrawDistant(const TCellRange& range, double cellPixels)
{
    const TSquareGraphic& root = *RootCell;
    if (root.SubRows < 1 || root.SubCols < 1)
        return;
    const double w = (root.XMax - root.XMin) / root.SubCols;
    const double h = (root.YMax - root.YMin) / root.SubRows;
    // Called before Distant.Draw so its colours match the range for this frame.
    if (MapShown)
        EffectiveMapRange();
    // The distant drawing asks for each visible square's state and for the texel colour of that
    // state through the two callbacks.
    Distant.Draw(
        range.FirstRow, range.LastRow, range.FirstCol, range.LastCol, root.XMin, root.YMax, w, h,
        cellPixels, [this](int row, int col) { return DistantState(row, col); },
        [this](const TRenderLod::TSquareState& state) { return DistantTexel(state); });

    // The grid's lines while they stay apart; closer than that only the site's border.
    glDisable(GL_DEPTH_TEST);
    // Inner lines only while squares are at least 3 pixels wide: at 5 pixels every line, at 2 only
    // the border.
    DrawGridLines(range, cellPixels >= 3, false);
    glEnable(GL_DEPTH_TEST);
}

void TSGRender::UseLineState()
{
    if (Blend == TBlendState::Line)
        return;
    // Smoothed lines are 1.3 pixels with alpha blending; otherwise 1 pixel with blending off. The
    // call is skipped while Blend is already Line.
    if (SmoothLines) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glLineWidth(1.3f);
    } else {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glLineWidth(1);
    }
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

// Must run before any other glBegin, since a GL_LINES primitive left open would swallow the next
// vertices.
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
    // The shared line primitive is closed first, because a quad cannot begin inside it; the next
    // Segment opens a new one.
    CloseLines();
    UseFillState();
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    for (TCorner corner : {cnA, cnB, cnC, cnD}) Vertex(cell.Corner(corner));
    glEnd();
}

void TSGRender::DrawCell(const TSquareGraphic& cell, bool withTexts)
{
    // Only leaf cells draw themselves; a split cell draws just through its children below.
    if (!cell.HasCells()) {
        const TSquareBase* square = cell.LinkedSquare;
        const TPlanePoint a = cell.Corner(cnA), b = cell.Corner(cnB), c = cell.Corner(cnC),
                          d = cell.Corner(cnD);
        // The outline is the loop A, B, C, D; over the map's light colours in dark grey.
        // A top-level square's is one of the grid's lines, drawn for all at once.
        if (cell.IsChild) {
            if (MapShown)
                glColor3f(0.35f, 0.35f, 0.35f);
            else
                glColor3f(1, 1, 0);
            Segment(a, b);
            Segment(b, c);
            Segment(c, d);
            Segment(d, a);
        }
        glColor3f(1, 1, 1);
        if (withTexts && DetailShown && square)
            DrawTexts(cell);
        if (square) {
            const int mode = square->CalcMode();
            // Mode 1 draws the A–C diagonal and mode 2 the D–B one; other modes draw none.
            if (mode == 1 || mode == 2) {
                if (MapShown)
                    glColor3f(0, 0.45f, 0);
                else
                    glColor3f(0, 1, 0);
                if (mode == 1)
                    Segment(a, c);
                else
                    Segment(d, b);
            }
        }
        // With the map on, its own pass fills these squares.
        if (!MapShown) {
            // Selected cells are filled blue, left-out squares grey, and squares that cannot be
            // computed although all four natural heights are given dark red.
            if (cell.Selected)
                Fill(cell, 0, 0, 1);
            if (square && IsLeftOut(*square))
                Fill(cell, 0.5f, 0.5f, 0.5f);
            if (square && !square->CanCalc() && !square->NaturalHA().empty() &&
                !square->NaturalHB().empty() && !square->NaturalHC().empty() &&
                !square->NaturalHD().empty())
                Fill(cell, 0.5f, 0, 0);
        }
    }
    for (const auto& child : cell.Cells) DrawCell(*child, withTexts);
}

void TSGRender::DrawZeroLine(const TSquareGraphic& cell)
{
    const TSquareBase* square = cell.LinkedSquare;
    // Left-out and non-computable squares get no zero line.
    if (!square || IsLeftOut(*square) || !square->CanCalc())
        return;
    // The points are stored in AD, AB, CB, CD order, and each segment's From and To are cast to
    // index into this array.
    const std::array<std::optional<TPlanePoint>, 4> points = {
        cell.ZeroPoint(TZeroEdge::AD), cell.ZeroPoint(TZeroEdge::AB), cell.ZeroPoint(TZeroEdge::CB),
        cell.ZeroPoint(TZeroEdge::CD)};
    // The segments are chosen from the calculation mode and from which of the four edges have a
    // zero point.
    const TZeroLineSegments segments =
        ZeroLineSegments(square->CalcMode(), {points[0].has_value(), points[1].has_value(),
                                              points[2].has_value(), points[3].has_value()});
    glColor3f(1, 0, 0);
    for (int i = 0; i < segments.Count; ++i) {
        const auto& segment = segments.Segments[i];
        Segment(*points[static_cast<int>(segment.From)], *points[static_cast<int>(segment.To)]);
    }
}
