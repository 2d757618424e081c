// The widget the drawing is drawn on. It hands its OpenGL moments (context ready, size,
// frame, context about to go) to the view and its mouse input to the window that owns
// it, as the window's own handlers.
#pragma once

#include <QOpenGLWidget>

class QMouseEvent;
class QWheelEvent;

class IGLSurfaceClient {
public:
    // The context is current in each of these.
    virtual void SurfaceInitialized() = 0;
    virtual void SurfaceResized(int width, int height) = 0;
    virtual void SurfacePaint() = 0;
    virtual void SurfaceAboutToLoseContext() = 0;

protected:
    ~IGLSurfaceClient() = default;
};

class IGLSurfaceInput {
public:
    // doubleClick marks the second press of a double click.
    virtual void SurfaceMouseDown(QMouseEvent& event, bool doubleClick) = 0;
    virtual void SurfaceMouseMove(QMouseEvent& event) = 0;
    virtual void SurfaceMouseUp(QMouseEvent& event) = 0;
    virtual void SurfaceWheel(QWheelEvent& event) = 0;

protected:
    ~IGLSurfaceInput() = default;
};

class TGLSurface : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit TGLSurface(QWidget* parent = nullptr);
    ~TGLSurface() override;

    void SetClient(IGLSurfaceClient* client) { Client = client; }
    void SetInput(IGLSurfaceInput* input) { Input = input; }

    // The size of the drawing in device pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    // A window position in device pixels.
    QPointF ToPixels(QPointF position) const;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ContextAboutToGo();

    IGLSurfaceClient* Client = nullptr;
    IGLSurfaceInput* Input = nullptr;
};
