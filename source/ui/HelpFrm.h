// The user guide shipped with the program, in a window of its own beside the main window.
#pragma once

#include <QDialog>

class QTextBrowser;

class THelpForm : public QDialog {
    Q_OBJECT

public:
    explicit THelpForm(QWidget* parent = nullptr);

    // The guide as shipped (HTML), empty when it is missing from the program.
    static QString GuideText();

    QTextBrowser* Browser;
};
