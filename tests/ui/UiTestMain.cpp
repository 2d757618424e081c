// Widget tests need one application object for the whole run.
#include <gtest/gtest.h>
#include "GLCommonAPI.h"
#include "GuardedApplication.h"
#include "LeakCheckBeforeExit.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time has no display; the widgets tested here need none.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseDrawingSurfaceFormat();
    // The program's own application object, so its error display is tested as it runs.
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Terrava"));
    const int result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return result;
}
