// The frame the input dialogs share: a title bar with only the close button, a size
// fixed by the contents, and a place in the middle of the screen.
#pragma once

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

// The dialog's body above a row of its two buttons at the right, in a fixed frame.
void LayOutDialog(QDialog& dialog, QLayout* body, QPushButton* ok, QPushButton* cancel);

// Call after the dialog's layout is set. The dialog is centred on the screen the first
// time it is shown.
void SetFixedDialogFrame(QDialog& dialog);

// Centres the window on the screen its parent is on (the primary screen without one).
void CentreOnScreen(QWidget& window);
