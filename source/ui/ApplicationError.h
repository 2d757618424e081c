// The application's general error display: an error that ends a command is shown in a
// message box and the program goes on.
#pragma once

#include <exception>
#include <stdexcept>

class QWidget;

void ShowApplicationError(const std::exception& error, QWidget* parent = nullptr);

// Runs a command; false when it raised, after showing the error.
template <class TCommand>
bool RunCommand(QWidget* parent, TCommand&& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        ShowApplicationError(error, parent);
    } catch (...) {
        ShowApplicationError(std::runtime_error("未知错误"), parent);
    }
    return false;
}
