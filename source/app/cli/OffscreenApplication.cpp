/*
 * Makes a QApplication on Qt's offscreen platform unless an application already exists; argc and
 * argv are static so they outlive it.
 */
#include "OffscreenApplication.h"

std::unique_ptr<QApplication> OffscreenApplication()
{
    if (QApplication::instance())
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "terrava-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}
