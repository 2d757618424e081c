/*
 * Delivers every event inside RunCommand with the active window, so an exception from a handler is
 * reported and the loop continues.
 */
#include "GuardedApplication.h"

#include <QWidget>

#include "ApplicationError.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunCommand(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
