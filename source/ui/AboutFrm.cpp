/*
 * Builds the About dialog. It is a fixed-size window showing the program name in a bold font 1.8
 * times the default size, then a text with the version and what the program computes. A single OK
 * button accepts the dialog.
 */
#include "AboutFrm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ProgramVersion.h"

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(this);
    // SetFixedSize makes the dialog take its layout's size hint, so it fits the text and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto* product = new QLabel(QStringLiteral("Terrava"));
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);

    const QString version = QString::fromStdString(ProgramVersionText());
    auto* text = new QLabel(QStringLiteral("场地平整土方计算（方格网法）\n版本 %1\n\n"
                                           "按方格网法计算建设场地的挖方与填方工程量：\n"
                                           "零线、四方棱柱体与三角棱柱体、二次方格化、\n"
                                           "场地平均设计标高、工程量报表与 Excel 导出。")
                                .arg(version));
    layout->addWidget(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The Ok button is stored in the public OKButton field, so callers can reach it after its
    // label is replaced here.
    OKButton = buttons->button(QDialogButtonBox::Ok);
    OKButton->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
