#include "SecondDivideFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"

namespace {

bool AllDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TClampingSpinBox::TClampingSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TClampingSpinBox::ValueOfText() const
{
    QString text = cleanText();
    fixup(text);
    int pos = 0;
    return validate(text, pos) == QValidator::Acceptable ? valueFromText(text) : value();
}

QValidator::State TClampingSpinBox::validate(QString& input, int& pos) const
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return QValidator::Intermediate;
    QValidator::State state = QSpinBox::validate(input, pos);
    // Digits beyond the range may still be typed; leaving the field corrects them.
    if (AllDigits(text) && state != QValidator::Acceptable)
        return QValidator::Intermediate;
    return state;
}

void TClampingSpinBox::fixup(QString& input) const
{
    QString text = input.trimmed();
    if (text.isEmpty()) {
        input = QString::number(minimum());
        return;
    }
    if (!AllDigits(text))
        return;
    // Digits too many for any integer are far above the top.
    auto value = ParseIntegerText(text.toStdString()).value_or(maximum());
    input = QString::number(std::clamp<std::int64_t>(value, minimum(), maximum()));
}

TSecondDivideForm::TSecondDivideForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("二次化方格"));

    SpinEdit = new TClampingSpinBox(this);
    SpinEdit->setRange(2, 10);
    SpinEdit->setValue(2);
    InstallKeyFilter(SpinEdit, TKeyFilter::Integer);
    SpinEdit->setMinimumWidth(SpinEdit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8);
    auto* label = new QLabel(QStringLiteral("二次化方格行列数："), this);
    label->setBuddy(SpinEdit);

    TBXButton1 = new QPushButton(QStringLiteral("确定"), this);
    TBXButton1->setDefault(true);
    TBXButton2 = new QPushButton(QStringLiteral("取消"), this);
    TBXButton2->setAutoDefault(false);
    connect(TBXButton1, &QPushButton::clicked, this, &TSecondDivideForm::TBXButton1Click);
    connect(TBXButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* count = new QHBoxLayout;
    count->addWidget(label);
    count->addWidget(SpinEdit);

    LayOutDialog(*this, count, TBXButton1, TBXButton2);
}

int TSecondDivideForm::Count() const
{
    return SpinEdit->ValueOfText();
}

void TSecondDivideForm::TBXButton1Click()
{
    // A number typed just before the click is corrected as if the field had been left.
    SpinEdit->interpretText();
    accept();
}
