// The renderer: draws a project's grid into the current OpenGL context (outlines,
// prism diagonals, the fills of the selected, excluded and incomputable squares, zero
// lines, the cut/fill map with its legend, the scale bar, the north arrow and, with
// details on, node numbers, elevations, construction heights and each square's name and
// volumes) and keeps the selection that commands work on. Where squares are a few pixels
// wide it draws them at a distance (RenderLod.h) instead of one by one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CutFillRange.h"
#include "DrawingOverlay.h"
#include "RenderLod.h"
#include "RenderTiles.h"
#include "SquareGridGraphicData.h"
#include "WindowOverlay.h"

class TGLBitmapFont;
class TSquareGrid;
struct TSurveyLayer;
struct TGridChange;

// An elevation as a node label shows it: as typed, or to the millimetre when it has
// more decimals (an interpolated node carries nine).
std::string NodeLabelText(const std::string& text);
// The construction height a node label shows: design minus natural elevation, exact on
// their decimal digits (10.5 and 10.2 give "0.3"), in plain notation, to the
// millimetre at most. None when either text is not a number.
std::optional<std::string> ConstructionHeightText(const std::string& design,
                                                  const std::string& natural);

class TRender {
public:
    virtual ~TRender();

    // The whole drawing into the current context, without clearing or swapping.
    virtual void Draw() = 0;
    // The plane point lies on the drawing.
    virtual bool Contains(double x, double y) const = 0;
    // The drawing's extent on the plane: x from, x to, y from, y to.
    virtual std::array<double, 4> Extent() const = 0;
    // The context that held the renderer's display lists is about to go, or is gone.
    virtual void ReleaseGL() {}
    virtual void ForgetGL() {}

    // A complete frame at once, through the view.
    void Redraw();

    // The font texts are measured and drawn with; set by the view.
    const TGLBitmapFont* DC = nullptr;
    // Plane width of one window pixel in the frame being drawn.
    double PixelSize = 0;
    std::function<void()> OnRedraw;
    // The matrices and viewport of the last frame, which picking reads between frames.
    TViewMatrices View;
};

class TSGRender : public TRender {
public:
    TSGRender(int rows, int cols, TSquareGrid& grid);
    ~TSGRender() override;

    void Draw() override;
    bool Contains(double x, double y) const override;
    std::array<double, 4> Extent() const override;
    void ReleaseGL() override;
    void ForgetGL() override;

    // Selects the leaf cell under the window pixel; false, with the old highlight kept,
    // when the pixel is off the grid.
    bool SelectAt(double winX, double winY);
    // The top-level cell (row, col), or its child (childRow, childCol) unless childRow is
    // -1. Positions outside the grid change nothing.
    void SelectSquare(int row, int col, int childRow = -1, int childCol = -1);
    // Moves the selection delta places among its parent's cells; nothing when there is
    // no selection or the place is outside.
    void StepSelection(int delta);
    // Drops the cell's child cells (its square's subdivision was removed) and selects it.
    void ClearChildren(TSquareGraphic* cell);

    void SetShowDetail(bool value);
    void SetShowZeroLine(bool value);
    bool ShowDetail() const { return DetailShown; }
    bool ShowZeroLine() const { return ZeroLineShown; }
    // The cut/fill map of the construction heights, with its legend.
    void SetShowMap(bool value);
    bool ShowMap() const { return MapShown; }
    // The map's range in metres either side of zero; 0 takes it from the data.
    void SetMapRange(double metres);
    double MapRange() const { return FixedMapRange; }
    // The range the map is drawn with: the fixed one, or the one the data gives.
    double EffectiveMapRange();
    // The scale bar in the window's lower left corner.
    void SetShowScaleBar(bool value);
    bool ShowScaleBar() const { return ScaleBarShown; }
    // The angle in degrees, counter-clockwise, from the drawing's up to north; a north
    // arrow shows when it is not 0.
    void SetNorthAngle(double degrees);
    // Pixels at the top of the window that something lies over; the legend and the north
    // arrow keep below them.
    void SetOverlayTopInset(int pixels) { OverlayTopInset = pixels > 0 ? pixels : 0; }
    double NorthAngle() const { return North; }
    // The survey points and their triangulation over the grid (SurveyLayer.h), each shown
    // by its switch; with details on, the points' names and elevations where few are in
    // view.
    void SetSurveyLayer(std::shared_ptr<const TSurveyLayer> layer);
    const TSurveyLayer* SurveyLayer() const { return Survey.get(); }
    void SetShowSurveyPoints(bool value);
    bool ShowSurveyPoints() const { return SurveyPointsShown; }
    void SetShowTriangulation(bool value);
    bool ShowTriangulation() const { return TriangulationShown; }
    // The site's boundary (the first ring) and keep-outs, on the drawing's plane; none
    // draws nothing.
    void SetSiteOutline(std::vector<std::vector<std::array<float, 2>>> rings);
    const std::vector<std::vector<std::array<float, 2>>>& SiteOutlineRings() const
    {
        return SiteOutline;
    }
    // Squares at most this many pixels wide are drawn at a distance.
    static constexpr double DistantSquarePixels = 7.0;
    // Below this many pixels a square, lines are drawn one pixel wide without smoothing:
    // a software renderer smooths a line at several times the cost of its pixels, and on
    // squares this small the smoothing is hardly seen.
    static constexpr double SmoothLinePixels = 20.0;
    // Force drawing square by square at every zoom (for comparing pictures).
    bool AlwaysFullDetail = false;

    // The squares' values changed: what is kept between frames is built again.
    void InvalidateGeometry();
    // Only the top-level square (row, col), or one of its child squares, changed.
    void InvalidateSquare(int row, int col);
    // Bytes the drawing keeps between frames in memory it owns (the cell tree, the
    // distant textures and their copies, the tiles' bookkeeping, the map range's
    // sample), without the display lists.
    std::size_t CacheBytes() const;
    // The cell under a window pixel of the last frame, or none.
    TSquareGraphic* CellAt(double winX, double winY) const;
    // Square (row, col) was subdivided or its subdivision removed: its cells follow the
    // grid. A selection among cells that went moves to the square.
    void FollowSubdivision(int row, int col);
    // What an edit of the project changed: only that is drawn again at the next frame,
    // and the cells follow the subdivisions made or removed.
    void FollowChange(const TGridChange& change);
    // The display lists kept between frames, to see what a change left to compile again.
    const TRenderTiles& TileLists() const { return Tiles; }

    TSquareGraphic* Selection() const { return Selected; }
    TSquareGraphic* PrevSelection() const { return Previous; }
    TSquareGraphic& Root() const { return *RootCell; }
    TSquareGrid& Grid() const { return SquareGrid; }

private:
    enum class TBlendState { Unknown, Line, Fill };
    struct TCellRange {
        int FirstRow, LastRow, FirstCol, LastCol;
    };

    void Select(TSquareGraphic* cell);
    void InvalidateCell(const TSquareGraphic* cell);
    TCellRange VisibleSquares(double marginPixels) const;
    void Rebind();
    void MeasureView();

    void DrawNear(const TCellRange& range, bool texts);
    void DrawZeroLines(const TCellRange& range);
    void DrawDistant(const TCellRange& range, double cellPixels);
    // The top-level grid's lines over the range, or only the site's border.
    void DrawGridLines(const TCellRange& range, bool everyLine, bool smooth);
    void DrawOverlay();
    void DrawSurvey();
    void DrawSiteOutline();
    void DrawCell(const TSquareGraphic& cell, bool withTexts);
    void DrawMapCell(const TSquareGraphic& cell);
    void BeginMapPass();
    void EndMapPass();
    void DrawZeroLine(const TSquareGraphic& cell);
    void DrawTexts(const TSquareGraphic& cell);
    void DrawText(double x, double y, const std::string& bytes, int width);
    void Fill(const TSquareGraphic& cell, float r, float g, float b);
    // The fill a square's state asks for (selected, excluded, incomputable), if any.
    bool StateFill(const TSquareGraphic& cell, TOverlayColour& colour) const;
    TRenderLod::TSquareState DistantState(int row, int col) const;
    std::uint32_t DistantTexel(const TRenderLod::TSquareState& state) const;
    TOverlayColour CornerTextColour() const;
    // The range the map is drawn with in this frame.
    double CurrentMapRange() const;
    TOverlayColour CentreTextColour() const;
    void OpenLines();
    void CloseLines();
    void Segment(const TPlanePoint& from, const TPlanePoint& to);
    void UseLineState();
    void UseFillState();

    TSquareGrid& SquareGrid;
    std::unique_ptr<TSquareGraphic> RootCell;
    TSquareGraphic* Previous;
    TSquareGraphic* Selected = nullptr;
    bool DetailShown = false;
    bool ZeroLineShown = false;
    bool MapShown = false;
    bool ScaleBarShown = false;
    int OverlayTopInset = 0;
    double FixedMapRange = 0;
    double DataMapRange = 0;  // 0 until taken from the data
    // The data's range, following the squares changed.
    TCutFillRange DataRange;
    double North = 0;
    std::shared_ptr<const TSurveyLayer> Survey;
    std::vector<std::vector<std::array<float, 2>>> SiteOutline;
    bool SurveyPointsShown = false;
    bool TriangulationShown = false;

    TRenderTiles Tiles;
    TRenderLod Distant;
    TTextBatch Texts;
    TCaptionTextures Captions;
    unsigned RampTexture = 0;
    TOverlayColour TextColour;
    TBlendState Blend = TBlendState::Unknown;
    bool LinesOpen = false;
    // Lines are smoothed in this frame; the tiles' lists hold the line state they were
    // compiled with.
    bool SmoothLines = true;
    // The visible part of the plane in this frame, and whether it is known.
    double ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
    bool ViewKnown = false;
};
