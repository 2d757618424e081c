/*
 * Gives input dialogs one fixed frame. LayOutDialog stacks the body over a right-aligned row of
 * the two buttons, and SetFixedDialogFrame sets the window flags, fixes the size to the layout and
 * installs a filter that centres the dialog on its first show.
 */
#include "DialogFrame.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace {

// Centres its dialog when it is first shown, once its size is known, then goes.
class TCentreOnFirstShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            CentreOnScreen(static_cast<QWidget&>(*watched));
            // The filter returns false so the show goes on, and removes itself after the first
            // show, so later shows leave the dialog wherever it was.
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void SetFixedDialogFrame(QDialog& dialog)
{
    dialog.installEventFilter(new TCentreOnFirstShow(&dialog));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    dialog.setSizeGripEnabled(false);
    // SetFixedSize makes the dialog take its layout's size and refuse resizing; without a layout
    // nothing is fixed, so the layout must be set before this call.
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
}

void LayOutDialog(QDialog& dialog, QLayout* body, QPushButton* ok, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    SetFixedDialogFrame(dialog);
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
