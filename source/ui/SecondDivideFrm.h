// The subdivision dialog: asks for n, the rows and columns of child squares.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// A spin box that lets any whole number be typed and brings it to the nearer limit when
// the field is left; an empty field becomes the minimum.
class TClampingSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TClampingSpinBox(QWidget* parent = nullptr);

    // The value the text stands for once brought into the range.
    int ValueOfText() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

class TSecondDivideForm : public QDialog {
    Q_OBJECT
public:
    explicit TSecondDivideForm(QWidget* parent = nullptr);

    // n, from 2 to 10, including a number still being typed.
    int Count() const;
    // Fill the new nodes from the square's corners (offered, checked at first).
    bool Interpolate() const;
    // The square's extra volumes, which the subdivision sets to 0: said in the dialog,
    // so that Cancel keeps them. Nothing is said when both are 0.
    void SetExtraVolumes(double cut, double fill);

    TClampingSpinBox* SpinEdit;
    QCheckBox* CheckInterpolate;
    QLabel* lblExtraVolumes;
    QPushButton* TBXButton1;
    QPushButton* TBXButton2;

private:
    void TBXButton1Click();
};
