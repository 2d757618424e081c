// The drawing's tests need one GUI application for the whole run. Frames are drawn on the
// X display (Xvfb in CI) with Mesa's software OpenGL; without a display the tests that
// draw are skipped and the rest run.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "GLCommonAPI.h"
#include "LeakCheckBeforeExit.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseDrawingSurfaceFormat();
    QGuiApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return result;
}
