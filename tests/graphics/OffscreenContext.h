// An offscreen OpenGL context in the drawing's format with a framebuffer of a window's
// size bound, for drawing without a window (tests and benchmarks).
#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "GLCommonAPI.h"

class TOffscreenContext {
public:
    // False when no OpenGL context can be made here (no display).
    bool Open(int width, int height)
    {
        Surface.setFormat(DrawingSurfaceFormat());
        Surface.create();
        Context.setFormat(DrawingSurfaceFormat());
        if (!Context.create() || !Context.makeCurrent(&Surface))
            return false;
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        format.setInternalTextureFormat(0x8058);  // GL_RGBA8: the fills blend on alpha
        Frame = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
        return Frame->isValid() && Frame->bind();
    }
    // Current again, for releasing what was made in it.
    void MakeCurrent()
    {
        if (Context.isValid())
            Context.makeCurrent(&Surface);
    }
    ~TOffscreenContext()
    {
        MakeCurrent();
        Frame.reset();
        Context.doneCurrent();
    }
    QImage Image() const { return Frame->toImage(true).convertToFormat(QImage::Format_RGB32); }

private:
    QOffscreenSurface Surface;
    QOpenGLContext Context;
    std::unique_ptr<QOpenGLFramebufferObject> Frame;
};
