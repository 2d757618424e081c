/*
 * A modal dialog asks for an export format and a target path, and turns the choice into a provider
 * description for the exporter. The constructor builds the form and wires the buttons; UpdateState
 * keeps OK disabled while the trimmed target is empty, and Browse asks for a file or, for PNG, a
 * folder. LVXAskExportDescription runs the dialog through the replaceable runner and returns
 * Description() only when it was accepted with a target.
 */
#include "LVXExportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LVXDescriptionText.h"

namespace {

// One runner for the process, empty until SetLVXExportDialogRunner sets it.
TLVXExportDialogRunner& DialogRunner()
{
    static TLVXExportDialogRunner runner;
    return runner;
}

}  // namespace

TLVXExportDialog::TLVXExportDialog(QWidget* parent)
    : QDialog(parent),
      FormatBox(new QComboBox(this)),
      TargetEdit(new QLineEdit(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("导出"));
    // The item order must match TFormat's values, because the index is cast to and from it.
    FormatBox->addItems(
        {QStringLiteral("Excel 97 文件"), QStringLiteral("PNG 图片"), QStringLiteral("PDF 文件")});
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(TargetEdit, 1);
    targetRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("格式："), FormatBox);
    form->addRow(QStringLiteral("保存到："), targetRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons);
    TargetEdit->setMinimumWidth(320);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &TLVXExportDialog::Browse);
    connect(FormatBox, &QComboBox::currentIndexChanged, this, &TLVXExportDialog::UpdateState);
    connect(TargetEdit, &QLineEdit::textChanged, this, &TLVXExportDialog::UpdateState);
    // Run once so OK starts disabled while the target is empty.
    UpdateState();
}

void TLVXExportDialog::SetFormat(TFormat format)
{
    FormatBox->setCurrentIndex(static_cast<int>(format));
}

TLVXExportDialog::TFormat TLVXExportDialog::Format() const
{
    return static_cast<TFormat>(FormatBox->currentIndex());
}

void TLVXExportDialog::SetTarget(const QString& target)
{
    TargetEdit->setText(target);
}

QString TLVXExportDialog::Target() const
{
    // Trimmed, so a target of spaces alone counts as none.
    return TargetEdit->text().trimmed();
}

std::string TLVXExportDialog::Description() const
{
    QString target = Target();
    const auto withSuffix = [&](const char* suffix) {
        // A suffix is added only when there is none at all: "report" becomes "report.xls", while
        // "report.txt" keeps its own. PNG gets none, since its target is a folder.
        if (QFileInfo(target).suffix().isEmpty())
            target += QLatin1Char('.') + QLatin1String(suffix);
    };
    switch (Format()) {
        case TFormat::Excel:
            withSuffix("xls");
            // The path is quoted as a description value; the Excel choice always asks for one
            // sheet per page in a new file.
            return "provider=excelwriter; path=" + LVXDescriptionValue(target.toStdString()) +
                   "; option=multi; type=new";
        case TFormat::Png:
            return "provider=imagewriter; path=" + LVXDescriptionValue(target.toStdString()) +
                   "; type=png";
        case TFormat::Pdf:
            withSuffix("pdf");
            return "provider=pdfwriter; path=" + LVXDescriptionValue(target.toStdString());
    }
    return {};
}

void TLVXExportDialog::Browse()
{
    QString chosen;
    switch (Format()) {
        case TFormat::Excel:
            chosen =
                QFileDialog::getSaveFileName(this, QStringLiteral("导出到 Excel"), Target(),
                                             QStringLiteral("Excel 97 文件 (*.xls);;所有文件 (*)"));
            break;
        case TFormat::Png:
            chosen =
                QFileDialog::getExistingDirectory(this, QStringLiteral("选择图片文件夹"), Target());
            break;
        case TFormat::Pdf:
            chosen = QFileDialog::getSaveFileName(this, QStringLiteral("导出到 PDF"), Target(),
                                                  QStringLiteral("PDF 文件 (*.pdf);;所有文件 (*)"));
            break;
    }
    // A cancelled file dialog gives an empty string and leaves the typed target.
    if (!chosen.isEmpty())
        TargetEdit->setText(chosen);
}

void TLVXExportDialog::UpdateState()
{
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(!Target().isEmpty());
}

void SetLVXExportDialogRunner(TLVXExportDialogRunner runner)
{
    DialogRunner() = std::move(runner);
}

std::optional<std::string> LVXAskExportDescription(QWidget* parent)
{
    TLVXExportDialog dialog(parent);
    const TLVXExportDialogRunner& runner = DialogRunner();
    // An empty runner shows the dialog modally.
    if ((runner ? runner(dialog) : dialog.exec()) != QDialog::Accepted)
        return std::nullopt;
    // A runner may accept what the OK button would not.
    if (dialog.Target().isEmpty())
        return std::nullopt;
    return dialog.Description();
}
