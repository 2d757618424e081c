/*
 * Routes the report frame's message boxes and file dialogs through ILVXFramePrompts. A file-local
 * dialog-based implementation is the default, and LVXFramePrompts returns whichever one is
 * current. TLVXFramePromptsOverride installs another for its lifetime and puts the previous one
 * back when it is destroyed, so overrides nest if they end in reverse order. The default converts
 * the pipe-separated filter into Qt's form and asks xdg-mime for the desktop's Excel handler.
 */
#include "LVXFramePrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>

namespace {

// "desc|*.xls|desc|*.*" as a file dialog's filter list.
QString DialogFilter(const QString& filter)
{
    QStringList parts = filter.split('|');
    QStringList filters;
    // Entries are taken in pairs of description and pattern, and an odd trailing description is
    // dropped. For example, "A|*.xls;*.xlsx|B|*.*" gives "A (*.xls *.xlsx);;B (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + " (" + parts[i + 1].trimmed().replace(';', ' ') + ")";
    return filters.join(";;");
}

void Message(QMessageBox::Icon icon, QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Only the button's text changes, to the program's own wording. The box still answers with
    // QMessageBox::Ok.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    box.exec();
}

class TLVXDialogPrompts : public ILVXFramePrompts {
public:
    void ShowInformation(QWidget* parent, const QString& text) override
    {
        Message(QMessageBox::Information, parent, text, LVXInformationCaption);
    }

    void ShowWarning(QWidget* parent, const QString& text) override
    {
        Message(QMessageBox::Warning, parent, text, LVXWarningCaption);
    }

    std::optional<QString> ChooseSaveFile(QWidget* parent, const TLVXSaveDialog& request) override
    {
        QFileDialog dialog(parent, request.Title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A dialog that demands an existing file still answers with a save button, as the
        // file is written into, not opened.
        dialog.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
        dialog.setNameFilter(DialogFilter(request.Filter));
        dialog.setDefaultSuffix(request.DefaultExt);
        // Without OverwritePrompt, choosing an existing file asks nothing.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setSizeGripEnabled(request.EnableSizing);
        // A cancelled dialog and an accepted one with no file both give nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> ChooseFolder(QWidget* parent) override
    {
        QString folder = QFileDialog::getExistingDirectory(parent);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }

    // The desktop's handler of Excel files; no xdg-mime means none is known.
    bool ExcelInstalled() override
    {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("application/vnd.ms-excel")});
        // The query may take at most 2 s to start and 3 s to finish. A query that hangs is killed
        // and waited for, and counts as no handler.
        if (!query.waitForStarted(2000))
            return false;
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        // A handler is known only when xdg-mime exits with 0 and prints a non-blank line.
        return query.exitCode() == 0 &&
               !QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().isEmpty();
    }
};

TLVXDialogPrompts DialogPrompts;
// The current prompts are kept in a plain global pointer that nothing locks, so overrides are
// meant for a single thread.
ILVXFramePrompts* CurrentPrompts = &DialogPrompts;

}  // namespace

ILVXFramePrompts& LVXFramePrompts()
{
    return *CurrentPrompts;
}

// The previous prompts are saved so the destructor can restore them, which also restores an outer
// override.
TLVXFramePromptsOverride::TLVXFramePromptsOverride(ILVXFramePrompts& prompts)
    : Previous(CurrentPrompts)
{
    CurrentPrompts = &prompts;
}

TLVXFramePromptsOverride::~TLVXFramePromptsOverride()
{
    CurrentPrompts = Previous;
}
