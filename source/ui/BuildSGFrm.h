// The new-grid dialog: the project's name, the rows and columns of squares and the side
// of a square, from which the main window creates a project.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>

class TUpDown;

inline const QString EmptyInputMessage = QStringLiteral("输入不能为空值");
inline const QString NotPositiveMessage = QStringLiteral("输入值应大于0");
// Argument: the text that is not a whole number.
inline const QString InvalidIntegerMessage = QStringLiteral("'%1'不是有效的整数值");

// The whole number above 0 that fits an int in a count or length field. Otherwise none,
// with why ("输入值应大于0" or "'…'不是有效的整数值") in message.
std::optional<int> PositiveIntegerOfText(const QString& text, QString& message);
// As above, showing why.
std::optional<int> CheckPositiveInteger(const QString& text, QWidget* parent);

class TRCForm : public QDialog {
    Q_OBJECT
public:
    explicit TRCForm(QWidget* parent = nullptr);

    // Valid after the dialog closed with OK.
    QString ProjectName() const;
    int RowCount() const;
    int ColCount() const;
    int SideLength() const;

    // Closes with OK when all three numbers are whole and above 0; otherwise says why
    // and stays open.
    void btnConfClick();

    QLineEdit* edtProjectName;
    QLineEdit* edtRowNum;
    QLineEdit* edtColNum;
    QLineEdit* edtSideLength;
    TUpDown* UpDown1;
    TUpDown* UpDown2;
    TUpDown* UpDown3;
    QPushButton* btnConf;
    QPushButton* btnCancel;
};
