// The options of the CAD drawing's export: the height of the node labels, offered as
// the height that fits the side of the squares.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TDxfExportFrm : public QDialog {
    Q_OBJECT
public:
    TDxfExportFrm(int sideLength, QWidget* parent = nullptr);

    // The height entered, in metres; after OK a number above 0.
    double TextHeight() const;
    // Checks the height and closes with OK when it is one.
    void ButtonOKClick();

    QLineEdit* EditTextHeight;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
};
