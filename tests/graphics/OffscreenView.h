// A drawing rendered without a window: an offscreen OpenGL context with a framebuffer of
// a window's size, a grid on the real engine, and the view and renderer over it, so a
// test can draw frames, read pixels back and pick as the project window does.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "GLCommonAPI.h"
#include "GLUnit.h"
#include "GridTestSupport.h"
#include "OffscreenContext.h"
#include "Render.h"

// A grid of rows x cols squares drawn in a client area of width x height pixels.
class TOffscreenView {
public:
    static constexpr int Width = 1016;
    static constexpr int Height = 709;

    // Skips the test when no context can be made.
    bool Open(int rows, int cols, int side = 20)
    {
        if (!Context.Open(Width, Height))
            return false;
        Grid = TTestGrid::Make(rows, cols, side);
        auto renderer = std::make_unique<TSGRender>(rows, cols, *Grid.Grid);
        Renderer = renderer.get();
        View = std::make_unique<TGLGraphic>(nullptr, std::move(renderer));
        View->SetClientSize(Width, Height);
        View->InitGL();
        return true;
    }
    ~TOffscreenView()
    {
        Context.MakeCurrent();
        View.reset();
    }

    // Draws a frame and reads it back.
    QImage Frame()
    {
        View->Draw();
        return Context.Image();
    }

    // Where a plane point shows in the last frame.
    QPoint PixelOf(double x, double y) const
    {
        auto p = PlaneToScreen(Renderer->View, x, y);
        return p ? QPoint(qRound((*p)[0]), qRound((*p)[1])) : QPoint(-1, -1);
    }

    TOffscreenContext Context;
    TTestGrid Grid;
    TSGRender* Renderer = nullptr;
    std::unique_ptr<TGLGraphic> View;
};

#define OPEN_OFFSCREEN_VIEW(view, rows, cols)                                       \
    do {                                                                            \
        if (!(view).Open((rows), (cols)))                                           \
            GTEST_SKIP() << "no OpenGL context here (run under a display or Xvfb)"; \
    } while (false)
