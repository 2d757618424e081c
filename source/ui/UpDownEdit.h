// The small up and down arrows beside a number edit: they step the whole number in the
// edit by one and stop at the ends of their range, while typing may go beyond them.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    // Steps the number in associate, which the caller places beside the arrows.
    explicit TUpDown(QLineEdit* associate, QWidget* parent = nullptr);

    void SetRange(int min, int max);
    int Min() const { return Minimum; }
    int Max() const { return Maximum; }
    // Writes the position, brought into the range, into the edit.
    void SetPosition(int position);
    // Moves the position by steps (negative: down).
    void StepBy(int steps);

    QLineEdit* Associate() const { return Edit; }
    QToolButton* UpButton() const { return Up; }
    QToolButton* DownButton() const { return Down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit;
    QToolButton* Up;
    QToolButton* Down;
    int Minimum = 0;
    int Maximum = 100;
    int LastPosition = 0;
};
