// The application object of the commands that lay out widgets or pages without a display.
#pragma once

#include <QApplication>

#include <memory>

// A QApplication on Qt's offscreen platform, or nullptr when one exists already.
std::unique_ptr<QApplication> OffscreenApplication();
