#include "GLUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>

const std::array<double, TGLGraphic::ZoomLevelCount> TGLGraphic::ZoomScales = {
    0.083, 0.125, 0.25, 0.333, 0.5, 0.667, 0.75, 1.0,  1.25, 1.5,
    2.0,   3.0,   4.0,  6.0,   8.0, 11.0,  14.0, 17.0, 20.0};

const std::array<const char*, TGLGraphic::ZoomLevelCount> TGLGraphic::ZoomTexts = {
    "8.3%", "12.5%", "25%",  "33.3%", "50%",  "66.7%", "75%",   "100%",  "125%", "150%",
    "200%", "300%",  "400%", "600%",  "800%", "1100%", "1400%", "1700%", "2000%"};

TGLGraphic::TGLGraphic(TGLSurface* window, std::unique_ptr<TRender> renderer)
    : Surface(window),
      OwnRenderer(std::move(renderer)),
      DrawingFont(std::make_unique<TGLBitmapFont>()),
      ZoomScale(ZoomScales[DefaultZoomLevel])
{
    OwnRenderer->DC = DrawingFont.get();
    OwnRenderer->OnRedraw = [this] { Draw(); };
    if (Surface)
        Surface->SetClient(this);
    InitGL();
}

TGLGraphic::~TGLGraphic()
{
    if (Surface) {
        if (Surface->context()) {
            Surface->makeCurrent();
            SurfaceAboutToLoseContext();
            Surface->doneCurrent();
        }
        Surface->SetClient(nullptr);
    } else if (QOpenGLContext::currentContext()) {
        SurfaceAboutToLoseContext();
    }
    OwnRenderer->OnRedraw = nullptr;
}

void TGLGraphic::InitGL()
{
    if (Surface) {
        // The surface makes its context when it is first shown; it comes here then.
        if (!Surface->context())
            return;
        Surface->makeCurrent();
    } else if (!QOpenGLContext::currentContext()) {
        return;
    }
    SetupProjection();
    if (!DrawingFont->Built())
        DrawingFont->Build();
}

int TGLGraphic::ClientWidth() const
{
    return Surface ? Surface->PixelWidth() : Width;
}

int TGLGraphic::ClientHeight() const
{
    return Surface ? Surface->PixelHeight() : Height;
}

void TGLGraphic::SetClientSize(int width, int height)
{
    Width = width;
    Height = height;
}

void TGLGraphic::SetupProjection()
{
    // A window without width or height shows nothing; it must not divide by zero.
    const int w = std::max(ClientWidth(), 1);
    const int h = std::max(ClientHeight(), 1);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = static_cast<double>(h) / w;
    glFrustum(-3.1, 3.1, -3.1 * aspect, 3.1 * aspect, 10, 85);
    gluLookAt(2.5, -3, 30, 0, 0, -100, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
}

void TGLGraphic::Draw()
{
    if (Surface) {
        if (Surface->isVisible())
            Surface->repaint();
        return;
    }
    if (QOpenGLContext::currentContext())
        RenderFrame();
}

void TGLGraphic::RenderFrame()
{
    if (!DrawingFont->Built())
        DrawingFont->Build();
    // The window system may have touched the state since the last frame.
    SetupProjection();
    glListBase(TGLBitmapFont::ListBase);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A plane point P lands at Scale * P - Pan: zooming keeps the plane origin in place.
    glLoadIdentity();
    glTranslatef(static_cast<GLfloat>(-Offset[0]), static_cast<GLfloat>(-Offset[1]),
                 static_cast<GLfloat>(-Offset[2]));
    glScaled(ZoomScale, ZoomScale, ZoomScale);
    OwnRenderer->View = CurrentViewMatrices();
    OwnRenderer->Draw();
}

void TGLGraphic::Reset()
{
    Offset = {StartPanX, StartPanY, StartPanZ};
    Level = DefaultZoomLevel;
    ZoomScale = ZoomScales[DefaultZoomLevel];
    Draw();
}

bool TGLGraphic::ZoomIn(double step)
{
    if (OffTable() && step >= 1) {
        // Beyond the table's largest scale there is nothing further in.
        const auto next = std::upper_bound(ZoomScales.begin(), ZoomScales.end(), ZoomScale);
        if (next != ZoomScales.end()) {
            Level = static_cast<int>(next - ZoomScales.begin());
            ZoomScale = *next;
        }
        Draw();
        return next != ZoomScales.end();
    }
    const bool changed = Level < ZoomLevelCount - 1 && step >= 1;
    if (changed)
        ++Level;
    ZoomScale = ZoomScales[static_cast<std::size_t>(Level)];
    Draw();
    return changed;
}

bool TGLGraphic::ZoomOut(double step)
{
    if (OffTable() && step >= 1) {
        // Below the table's smallest scale there is nothing further out.
        const bool below = ZoomScale < ZoomScales[0];
        if (!below)
            ZoomScale = ZoomScales[static_cast<std::size_t>(Level)];
        Draw();
        return !below;
    }
    const bool changed = Level > 0 && step >= 1;
    if (changed)
        --Level;
    ZoomScale = ZoomScales[static_cast<std::size_t>(Level)];
    Draw();
    return changed;
}

void TGLGraphic::SetZoomLevel(int level)
{
    Level = std::clamp(level, 0, ZoomLevelCount - 1);
    ZoomScale = ZoomScales[static_cast<std::size_t>(Level)];
    Draw();
}

void TGLGraphic::SetScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    ZoomScale = scale;
    const auto above = std::upper_bound(ZoomScales.begin(), ZoomScales.end(), scale);
    Level = above == ZoomScales.begin() ? 0 : static_cast<int>(above - ZoomScales.begin()) - 1;
    Draw();
}

void TGLGraphic::ZoomToSite()
{
    const auto [xMin, xMax, yMin, yMax] = OwnRenderer->Extent();
    const double w = std::max(ClientWidth(), 1);
    const double h = std::max(ClientHeight(), 1);
    if (!(xMax > xMin) || !(yMax > yMin))
        return;
    // The frustum shows 6.2 x 6.2 h / w at the near plane 10; the plane lies about 30
    // away along the line of sight, which meets it at the point Q below.
    constexpr double Depth = 30;
    const double seenWidth = 6.2 * Depth / 10;
    const double seenHeight = seenWidth * h / w;
    const double scale = 0.92 * std::min(seenWidth / (xMax - xMin), seenHeight / (yMax - yMin));
    const double t = Depth / 130;
    const double qx = 2.5 * (1 - t), qy = -3 * (1 - t);
    // A plane point P lands at Scale * P - Pan: the site's centre onto Q.
    Offset = {scale * (xMin + xMax) / 2 - qx, scale * (yMin + yMax) / 2 - qy, 0};
    SetScale(scale);
}

void TGLGraphic::Translate(double dx, double dy, double dz)
{
    Offset[0] += dx;
    Offset[1] += dy;
    Offset[2] += dz;
}

void TGLGraphic::Pan(double fromX, double fromY, double toX, double toY)
{
    // The matrices of the last frame place the pixels.
    const TViewMatrices& view = OwnRenderer->View;
    TPlanePoint from = ScreenToPlane(view, fromX, fromY);
    if (OwnRenderer->Contains(from.X, from.Y)) {
        TPlanePoint to = ScreenToPlane(view, toX, toY);
        if (std::isfinite(to.X) && std::isfinite(to.Y))
            Translate((from.X - to.X) * ZoomScale, (from.Y - to.Y) * ZoomScale, 0);
    }
    Draw();
}

void TGLGraphic::SurfaceInitialized()
{
    // A new context: whatever lists the old one held went with it.
    DrawingFont->Forget();
    OwnRenderer->ForgetGL();
    DrawingFont->Build();
    SetupProjection();
}

void TGLGraphic::SurfaceResized(int, int)
{
    SetupProjection();
}

void TGLGraphic::SurfacePaint()
{
    RenderFrame();
}

void TGLGraphic::SurfaceAboutToLoseContext()
{
    OwnRenderer->ReleaseGL();
    DrawingFont->Release();
}
