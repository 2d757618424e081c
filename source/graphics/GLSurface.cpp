#include "GLSurface.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

TGLSurface::TGLSurface(QWidget* parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

TGLSurface::~TGLSurface()
{
    // The client's resources go while their context still exists; the context itself
    // goes in the base class, after this object.
    if (QOpenGLContext* own = context()) {
        ContextAboutToGo();
        disconnect(own, nullptr, this, nullptr);
    }
    Client = nullptr;
}

int TGLSurface::PixelWidth() const
{
    return qRound(width() * devicePixelRatioF());
}

int TGLSurface::PixelHeight() const
{
    return qRound(height() * devicePixelRatioF());
}

QPointF TGLSurface::ToPixels(QPointF position) const
{
    return position * devicePixelRatioF();
}

void TGLSurface::initializeGL()
{
    // A context may be replaced (the widget moved to another window); the old one's
    // lists are released before it goes.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLSurface::ContextAboutToGo,
            Qt::UniqueConnection);
    if (Client)
        Client->SurfaceInitialized();
}

void TGLSurface::resizeGL(int width, int height)
{
    if (Client)
        Client->SurfaceResized(width, height);
}

void TGLSurface::paintGL()
{
    if (Client)
        Client->SurfacePaint();
}

void TGLSurface::ContextAboutToGo()
{
    if (!Client)
        return;
    makeCurrent();
    Client->SurfaceAboutToLoseContext();
    doneCurrent();
}

void TGLSurface::mousePressEvent(QMouseEvent* event)
{
    if (Input)
        Input->SurfaceMouseDown(*event, false);
}

void TGLSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (Input)
        Input->SurfaceMouseDown(*event, true);
}

void TGLSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (Input)
        Input->SurfaceMouseMove(*event);
}

void TGLSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (Input)
        Input->SurfaceMouseUp(*event);
}

void TGLSurface::wheelEvent(QWheelEvent* event)
{
    if (Input)
        Input->SurfaceWheel(*event);
}
