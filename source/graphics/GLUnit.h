// The view of a project's drawing: the OpenGL context of its window, the camera, the 19
// zoom levels and the pan. It draws frames through the renderer, which it owns.
#pragma once

#include <array>
#include <memory>

#include "GLCommonAPI.h"
#include "GLSurface.h"
#include "Render.h"

class TGLGraphic : private IGLSurfaceClient {
public:
    static constexpr int ZoomLevelCount = 19;
    static constexpr int DefaultZoomLevel = 7;
    static const std::array<double, ZoomLevelCount> ZoomScales;
    // The zoom list's texts, one per level.
    static const std::array<const char*, ZoomLevelCount> ZoomTexts;
    static constexpr double StartPanX = 0, StartPanY = 1.3, StartPanZ = 0;

    // The view on a window's surface, or, with none, on whatever context is current when
    // it draws (offscreen frames); the client size is then set by SetClientSize.
    TGLGraphic(TGLSurface* window, std::unique_ptr<TRender> renderer);
    ~TGLGraphic();
    TGLGraphic(const TGLGraphic&) = delete;
    TGLGraphic& operator=(const TGLGraphic&) = delete;

    // Makes the context current and sets up the projection, and the font lists when the
    // context has none.
    void InitGL();
    // Viewport, frustum and camera for the client size, in the current context.
    void SetupProjection();
    // One frame: at once on the window, or into the current context without one.
    void Draw();
    // The frame itself, in the current context: clear, place the plane, draw the grid.
    void RenderFrame();

    void Reset();
    // One level in or out when the step is 1 or more and the end is not reached; true
    // when the level changed. A frame is drawn either way.
    bool ZoomIn(double step);
    bool ZoomOut(double step);
    // Levels outside 0 … 18 are taken as the nearest end.
    void SetZoomLevel(int level);
    // A scale off the table: the level becomes the table's nearest at or below it (0 when
    // none is), and the next ZoomIn or ZoomOut goes to the table's next scale up or down.
    void SetScale(double scale);
    // The whole drawing in the window, centred.
    void ZoomToSite();
    // The scale is not the level's.
    bool OffTable() const { return ZoomScale != ZoomScales[static_cast<std::size_t>(Level)]; }
    void Translate(double dx, double dy, double dz);
    // Moves the drawing so that the plane point under one window pixel comes under
    // another; only while the point grabbed lies on the drawing.
    void Pan(double fromX, double fromY, double toX, double toY);

    // Client size in pixels for a view without a window.
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;

    TRender& Renderer() const { return *OwnRenderer; }
    const TGLBitmapFont& Font() const { return *DrawingFont; }
    double Scale() const { return ZoomScale; }
    double PanX() const { return Offset[0]; }
    double PanY() const { return Offset[1]; }
    double PanZ() const { return Offset[2]; }
    int ZoomLevel() const { return Level; }

private:
    void SurfaceInitialized() override;
    void SurfaceResized(int width, int height) override;
    void SurfacePaint() override;
    void SurfaceAboutToLoseContext() override;

    TGLSurface* Surface;
    std::unique_ptr<TRender> OwnRenderer;
    std::unique_ptr<TGLBitmapFont> DrawingFont;
    double ZoomScale;
    std::array<double, 3> Offset{StartPanX, StartPanY, StartPanZ};
    int Level = DefaultZoomLevel;
    int Width = 0;
    int Height = 0;
};
