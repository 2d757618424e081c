// The About box: the program's name, version and purpose.
#pragma once

#include <QDialog>

class QPushButton;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QPushButton* OKButton;
};
