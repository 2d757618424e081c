// The renderer: draws a project's grid into the current OpenGL context (outlines,
// prism diagonals, the fills of the selected, excluded and incomputable squares, zero
// lines and, with details on, node numbers, elevations, construction heights and each
// square's name and volumes) and keeps the selection that commands work on. Every value
// is read from the squares when it is drawn.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "RenderTiles.h"
#include "SquareGridGraphicData.h"

class TGLBitmapFont;
class TSquareGrid;

// The construction height a node label shows: design minus natural elevation, exact on
// their decimal digits (10.5 and 10.2 give "0.3"), in the general format. None when
// either text is not a number.
std::optional<std::string> ConstructionHeightText(const std::string& design,
                                                  const std::string& natural);

class TRender {
public:
    virtual ~TRender();

    // The whole drawing into the current context, without clearing or swapping.
    virtual void Draw() = 0;
    // The plane point lies on the drawing.
    virtual bool Contains(double x, double y) const = 0;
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

    // The squares' values changed: what is kept between frames is built again.
    void InvalidateGeometry();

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

    void DrawCell(const TSquareGraphic& cell, bool withTexts);
    void DrawZeroLine(const TSquareGraphic& cell);
    void DrawTexts(const TSquareGraphic& cell);
    void DrawText(double x, double y, const std::string& bytes, int width);
    void Fill(const TSquareGraphic& cell, float r, float g, float b);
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

    TRenderTiles Tiles;
    TBlendState Blend = TBlendState::Unknown;
    bool LinesOpen = false;
    // The visible part of the plane in this frame, and whether it is known.
    double ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
    bool ViewKnown = false;
};
