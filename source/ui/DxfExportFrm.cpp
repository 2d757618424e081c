/*
 * A dialog that shows the side length of the squares and asks for a text height, prefilled with
 * DefaultTextHeight for that side. OK closes the dialog only when HeightOfText accepts the entry,
 * and TextHeight applies the same check, so an accepted dialog always yields a positive height.
 */
#include "DxfExportFrm.h"

#include <QFormLayout>
#include <QLabel>
#include <optional>

#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "FloatInputText.h"
#include "GridDrawing.h"
#include "UserPrompts.h"

namespace {

// Above 0 and no taller than a square could hold.
std::optional<double> HeightOfText(const QString& text)
{
    const std::string utf8 = text.toStdString();
    auto value = IsFloatInputText(utf8) ? ParseFloatText(utf8) : std::nullopt;
    // Written as !(*value > 0) so that NaN is refused along with zero and negatives. The accepted
    // range is (0, 1000]: "0" and "1000.5" are refused, "1000" is accepted.
    if (!value || !(*value > 0) || *value > 1000)
        return std::nullopt;
    return value;
}

}  // namespace

TDxfExportFrm::TDxfExportFrm(int sideLength, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导出CAD图(DXF)"));
    EditTextHeight =
        new QLineEdit(QString::fromStdString(FormatGeneral(DefaultTextHeight(sideLength))), this);
    InstallKeyFilter(EditTextHeight, TKeyFilter::UnsignedDecimal);
    EditTextHeight->setToolTip(QStringLiteral("角点标注的字高；方格名称与挖填方量随之缩放"));
    ButtonOK = new QPushButton(QStringLiteral("确定"), this);
    ButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ButtonOK, &QPushButton::clicked, this, &TDxfExportFrm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("方格边长(m)"), new QLabel(QString::number(sideLength), this));
    form->addRow(QStringLiteral("文字高度(m)"), EditTextHeight);
    LayOutDialog(*this, form, ButtonOK, ButtonCancel);
}

double TDxfExportFrm::TextHeight() const
{
    // Any text the check refuses reads as 0, for example after Cancel.
    return HeightOfText(EditTextHeight->text()).value_or(0);
}

void TDxfExportFrm::ButtonOKClick()
{
    if (!HeightOfText(EditTextHeight->text())) {
        ShowMessage(QStringLiteral("文字高度应为大于 0 的数（米）"), this);
        return;
    }
    accept();
}
