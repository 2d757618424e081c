// The application object of the commands that lay out text, widgets or pages without a
// display: a QGuiApplication for the export, a QApplication for the report.
#pragma once

#include <QCoreApplication>

#include <memory>

// An application on Qt's offscreen platform, or nullptr when one exists already.
template <class TApplication>
std::unique_ptr<TApplication> OffscreenApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "terrava-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<TApplication>(argc, argv);
}
