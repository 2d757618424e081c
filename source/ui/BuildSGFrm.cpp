/*
 * Builds and validates the new-grid dialog. The rows, columns and side-length fields each take
 * only digits and carry an up-down control whose range starts at 1. OK runs btnConfClick, which
 * reports the first empty field, then the first field that is not a positive int, and keeps the
 * dialog open. The dialog is accepted only when all three fields pass. The getters parse the field
 * text again each time they are called and return 0 for text that is not an int.
 */
#include "BuildSGFrm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>
#include <limits>

#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "UpDownEdit.h"
#include "UserPrompts.h"

namespace {

// The standard top of an up-down control; typing may go higher.
constexpr int UpDownMaximum = 100;

// The parsed value is range-checked before the narrowing cast, so text such as 3000000000 gives
// none rather than a wrapped int.
std::optional<int> IntegerOfText(const QString& text)
{
    auto value = ParseIntegerText(text.toStdString());
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

QLineEdit* NumberEdit(const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    InstallKeyFilter(edit, TKeyFilter::Integer);
    // Wide enough for about twelve digits in the field's font.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 12);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

TUpDown* AttachUpDown(QLineEdit* edit, int min, int position, QWidget* parent)
{
    auto* upDown = new TUpDown(edit, parent);
    upDown->SetRange(min, UpDownMaximum);
    upDown->SetPosition(position);
    return upDown;
}

QHBoxLayout* EditWithArrows(QLineEdit* edit, TUpDown* upDown)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(upDown);
    row->addStretch();
    return row;
}

}  // namespace

// Text that is not an int gives the invalid-integer message with the text inserted. 0 or a
// negative value such as -3 gives the not-positive message.
std::optional<int> PositiveIntegerOfText(const QString& text, QString& message)
{
    auto value = IntegerOfText(text);
    if (!value) {
        message = InvalidIntegerMessage.arg(text);
        return std::nullopt;
    }
    if (*value <= 0) {
        message = NotPositiveMessage;
        return std::nullopt;
    }
    return value;
}

std::optional<int> CheckPositiveInteger(const QString& text, QWidget* parent)
{
    QString message;
    auto value = PositiveIntegerOfText(text, message);
    if (!value)
        ShowMessage(message, parent);
    return value;
}

TRCForm::TRCForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新建方格网"));

    edtProjectName = new QLineEdit(QStringLiteral("挖填土方工程量报表"), this);
    // Room for about fourteen Chinese characters, each about a line high; the advance of
    // a text measured before its fallback font is known comes out too small.
    edtProjectName->setFixedWidth(edtProjectName->fontMetrics().height() * 14);
    edtRowNum = NumberEdit(QString(), this);
    edtColNum = NumberEdit(QString(), this);
    edtSideLength = NumberEdit(QString(), this);
    UpDown1 = AttachUpDown(edtRowNum, 1, 2, this);
    UpDown2 = AttachUpDown(edtColNum, 1, 2, this);
    // A side of 0 would be refused on OK, so the arrows start at 1 as well.
    UpDown3 = AttachUpDown(edtSideLength, 1, 20, this);

    btnConf = new QPushButton(QStringLiteral("确定"), this);
    btnConf->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, Enter presses the default OK button even while Cancel has focus.
    btnCancel->setAutoDefault(false);
    connect(btnConf, &QPushButton::clicked, this, &TRCForm::btnConfClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("报表名称："), edtProjectName);
    form->addRow(QStringLiteral("方格行数："), EditWithArrows(edtRowNum, UpDown1));
    form->addRow(QStringLiteral("方格列数："), EditWithArrows(edtColNum, UpDown2));
    form->addRow(QStringLiteral("边长(m)："), EditWithArrows(edtSideLength, UpDown3));

    LayOutDialog(*this, form, btnConf, btnCancel);
}

QString TRCForm::ProjectName() const
{
    return edtProjectName->text();
}

int TRCForm::RowCount() const
{
    // 0 stands for text that does not parse, which btnConfClick has already ruled out once the
    // dialog was accepted.
    return IntegerOfText(edtRowNum->text()).value_or(0);
}

int TRCForm::ColCount() const
{
    return IntegerOfText(edtColNum->text()).value_or(0);
}

int TRCForm::SideLength() const
{
    return IntegerOfText(edtSideLength->text()).value_or(0);
}

void TRCForm::btnConfClick()
{
    // All three fields are tested for emptiness first. A blank column field is therefore reported
    // as empty even when the row field before it holds an invalid number.
    const QLineEdit* numbers[] = {edtRowNum, edtColNum, edtSideLength};
    for (const QLineEdit* edit : numbers) {
        if (edit->text().trimmed().isEmpty()) {
            ShowMessage(EmptyInputMessage, this);
            return;
        }
    }
    // Checked one at a time: the first bad number is the one reported.
    for (const QLineEdit* edit : numbers) {
        // CheckPositiveInteger shows its own message, so a failure just returns with the dialog
        // still open.
        if (!CheckPositiveInteger(edit->text(), this))
            return;
    }
    accept();
}
