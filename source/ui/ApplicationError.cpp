/*
 * Shows an exception's message as an error prompt titled with the application's display name.
 */
#include "ApplicationError.h"

#include <QApplication>

#include "UserPrompts.h"

void ShowApplicationError(const std::exception& error, QWidget* parent)
{
    UserPrompts().ShowError(parent, QString::fromUtf8(error.what()),
                            QApplication::applicationDisplayName());
}
