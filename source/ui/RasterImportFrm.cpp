/*
 * A small dialog asked before a raster import. It shows the file's name, a note on how corner
 * values are taken, and two radio buttons for natural or design ground elevation, with natural
 * preselected. OK and Cancel map straight to accept and reject, and the caller reads the choice
 * through Natural.
 */
#include "RasterImportFrm.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TRasterImportFrm::TRasterImportFrm(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入高程栅格"));
    // QFileInfo::fileName drops the directory, so only the bare name is shown.
    auto* file = new QLabel(QStringLiteral("栅格文件：%1").arg(QFileInfo(fileName).fileName()));
    auto* note =
        new QLabel(QStringLiteral("每个角点取栅格在其坐标处的双线性插值；"
                                  "栅格以外或无数据处的角点不赋值。"));
    note->setWordWrap(true);
    rbNatural = new QRadioButton(QStringLiteral("自然地面标高"));
    // The object names let the buttons be looked up by name, for example with findChild.
    rbNatural->setObjectName("rbNatural");
    rbDesign = new QRadioButton(QStringLiteral("设计地面标高"));
    rbDesign->setObjectName("rbDesign");
    rbNatural->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(note);
    layout->addWidget(rbNatural);
    layout->addWidget(rbDesign);
    layout->addWidget(buttons);
}

bool TRasterImportFrm::Natural() const
{
    // Both buttons are auto-exclusive children of this dialog, so false here means the design
    // button is the one checked.
    return rbNatural->isChecked();
}
