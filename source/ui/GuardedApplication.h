// The application object: an exception that escapes an event handler is shown as the
// application's error and the event loop goes on, instead of ending the program.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
