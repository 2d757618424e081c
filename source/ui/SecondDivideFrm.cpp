/*
 * Builds the subdivision dialog around a spin box that tolerates out-of-range typing.
 * TClampingSpinBox reports all-digit text as Intermediate instead of Invalid, so typing can go on,
 * and its fixup clamps that text into range when Qt corrects the field. ValueOfText runs the same
 * fixup on demand, so Count sees a number still being typed. The dialog adds an interpolation
 * checkbox and a warning label filled by SetExtraVolumes, and OK forces the correction before
 * accepting.
 */
#include "SecondDivideFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "ResultLabels.h"

namespace {

// False for empty text, and any sign, space or point also makes it false, so "-3" is left to
// QSpinBox's own checks.
bool AllDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TClampingSpinBox::TClampingSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // In this mode, Intermediate text left in the field is passed through fixup and then set to
    // the nearest valid value instead of being reverted.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TClampingSpinBox::ValueOfText() const
{
    QString text = cleanText();
    // With range 2..10, "25" fixes up to "10", which is Acceptable, so 10 is returned; text that
    // is still not acceptable after fixup gives the current value() instead.
    fixup(text);
    int pos = 0;
    return validate(text, pos) == QValidator::Acceptable ? valueFromText(text) : value();
}

QValidator::State TClampingSpinBox::validate(QString& input, int& pos) const
{
    // The trimmed copy is used only for the tests; input itself goes to the base check unchanged.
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
    // With range 2..10, "0" becomes "2" and "12" becomes "10"; clamping in 64 bits keeps a parsed
    // value beyond int's range from wrapping before it is compared.
    input = QString::number(std::clamp<std::int64_t>(value, minimum(), maximum()));
}

TSecondDivideForm::TSecondDivideForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("二次化方格"));

    SpinEdit = new TClampingSpinBox(this);
    // This range is what Count promises and where the clamping brings typed numbers.
    SpinEdit->setRange(2, 10);
    SpinEdit->setValue(2);
    InstallKeyFilter(SpinEdit, TKeyFilter::Integer);
    // Wide enough for about eight digits in the current font.
    SpinEdit->setMinimumWidth(SpinEdit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8);
    auto* label = new QLabel(QStringLiteral("二次化方格行列数："), this);
    label->setBuddy(SpinEdit);

    TBXButton1 = new QPushButton(QStringLiteral("确定"), this);
    TBXButton1->setDefault(true);
    TBXButton2 = new QPushButton(QStringLiteral("取消"), this);
    // Only OK is a default button, so Enter accepts and never cancels.
    TBXButton2->setAutoDefault(false);
    connect(TBXButton1, &QPushButton::clicked, this, &TSecondDivideForm::TBXButton1Click);
    connect(TBXButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* count = new QHBoxLayout;
    count->addWidget(label);
    count->addWidget(SpinEdit);

    CheckInterpolate =
        new QCheckBox(QStringLiteral("按四个角点插值填入新角点的自然标高和设计标高"), this);
    CheckInterpolate->setObjectName("CheckInterpolate");
    CheckInterpolate->setChecked(true);
    CheckInterpolate->setToolTip(QStringLiteral(
        "插值填入的标高以灰色显示，输入新值后即为实测值；不选则新角点留空，需逐个输入"));
    lblExtraVolumes = new QLabel(this);
    lblExtraVolumes->setObjectName("lblExtraVolumes");
    lblExtraVolumes->setWordWrap(true);
    lblExtraVolumes->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Hidden until SetExtraVolumes is given a nonzero volume.
    lblExtraVolumes->hide();

    auto* body = new QVBoxLayout;
    body->addLayout(count);
    body->addWidget(CheckInterpolate);
    body->addWidget(lblExtraVolumes);
    LayOutDialog(*this, body, TBXButton1, TBXButton2);
}

bool TSecondDivideForm::Interpolate() const
{
    return CheckInterpolate->isChecked();
}

void TSecondDivideForm::SetExtraVolumes(double cut, double fill)
{
    // The test is for exact zero, so any nonzero volume, however small, shows the warning.
    if (cut == 0 && fill == 0) {
        lblExtraVolumes->hide();
        return;
    }
    lblExtraVolumes->setText(
        QStringLiteral("注意：本方格的其他挖方量 %1 m3、其他填方量 %2 m3 在二次方格化后将清零，"
                       "合计随之减少。如需保留，请取消。")
            .arg(QString::fromStdString(FormatThreeDecimals(std::fabs(cut))),
                 QString::fromStdString(FormatThreeDecimals(std::fabs(fill)))));
    lblExtraVolumes->show();
}

int TSecondDivideForm::Count() const
{
    // Reads the text rather than value(), so a number typed but not yet corrected still counts,
    // clamped into 2..10.
    return SpinEdit->ValueOfText();
}

void TSecondDivideForm::TBXButton1Click()
{
    // A number typed just before the click is corrected as if the field had been left.
    SpinEdit->interpretText();
    accept();
}
