/*
 * Shows the user prompts with Qt message boxes and file dialogs, behind one process-wide pointer
 * to an IUserPrompts. UserPrompts() returns whatever that pointer holds. It starts at a single
 * static TDialogPrompts, and TUserPromptsOverride swaps it for the lifetime of a scope. Every
 * message box runs through Exec so its buttons get fixed texts. The open dialog always starts in
 * the projects folder, and the save dialog does too unless the request names an initial file.
 * QtFileFilter turns the "description|pattern" filters of the requests into Qt's filter list.
 */
#include "UserPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The buttons read as on a Chinese system, whatever translations are installed.
void NameButtons(QMessageBox& box)
{
    // A button the box lacks gives null from button() and is skipped, so one table serves every
    // kind of box.
    const std::pair<QMessageBox::StandardButton, const char*> names[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},
        {QMessageBox::Cancel, "取消"},
    };
    for (const auto& [button, name] : names)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(name));
}

// Where projects are looked for and first saved: the user's documents, not the folder the
// program happened to be started from.
QString ProjectsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    // Used when the platform reports no documents location or that folder does not exist.
    return QDir::homePath();
}

int Exec(QMessageBox& box)
{
    // The names can only be set once the box has been built with its buttons, which each caller
    // does before calling this.
    NameButtons(box);
    return box.exec();
}

class TDialogPrompts : public IUserPrompts {
public:
    void ShowError(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        Exec(box);
    }

    void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        Exec(box);
    }

    bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        return Exec(box) == QMessageBox::Yes;
    }

    TQuestionAnswer AskYesNoCancel(QWidget* parent, const QString& text,
                                   const QString& caption) override
    {
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        // Escape then answers Cancel. Any result other than Yes or No below also maps to Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
        switch (Exec(box)) {
            case QMessageBox::Yes:
                return TQuestionAnswer::Yes;
            case QMessageBox::No:
                return TQuestionAnswer::No;
            default:
                return TQuestionAnswer::Cancel;
        }
    }

    std::optional<QString> ChooseOpenFile(QWidget* parent, const TOpenFileRequest& request) override
    {
        QFileDialog dialog(parent, request.Title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QtFileFilter(request.Filter));
        dialog.setDirectory(ProjectsFolder());
        // A rejected dialog and an accepted one with no selection both give no file.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> ChooseSaveFile(QWidget* parent, const TSaveFileRequest& request) override
    {
        QFileDialog dialog(parent, QString::fromStdString(request.Title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QtFileFilter(QString::fromStdString(request.Filter)));
        QString suffix = QString::fromStdString(request.DefaultExt);
        // setDefaultSuffix takes the extension without its dot, so ".txt" and "txt" give the same
        // suffix.
        if (suffix.startsWith('.'))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
        // A name typed without an extension takes the one of the filter picked, if it has one.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffix](const QString& filter) {
                             // Takes the word after "*." that is directly followed by a closing
                             // bracket. "Text (*.txt *.csv)" gives "csv". "All (*.*)" matches
                             // nothing, so the request's own suffix comes back.
                             QRegularExpressionMatch match =
                                 QRegularExpression(R"(\*\.(\w+)\))").match(filter);
                             dialog.setDefaultSuffix(match.hasMatch() ? match.captured(1) : suffix);
                         });
        // DontConfirmOverwrite is the inverse of the request's OverwritePrompt.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
        // An initial file is preselected. Only without one is the start folder set here.
        if (!request.InitialFile.empty())
            dialog.selectFile(QString::fromStdString(request.InitialFile));
        else
            dialog.setDirectory(ProjectsFolder());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

TDialogPrompts DialogPrompts;
// Starts at the dialog implementation; only TUserPromptsOverride changes it.
IUserPrompts* CurrentPrompts = &DialogPrompts;

}  // namespace

// Virtual, so a replacement can answer a dialog without showing it. The default runs the dialog
// modally.
int IUserPrompts::ExecDialog(QDialog& dialog)
{
    return dialog.exec();
}

IUserPrompts& UserPrompts()
{
    return *CurrentPrompts;
}

TUserPromptsOverride::TUserPromptsOverride(IUserPrompts& prompts) : Previous(CurrentPrompts)
{
    // Overrides must end in reverse order of creation, because each one restores exactly the
    // pointer it found.
    CurrentPrompts = &prompts;
}

TUserPromptsOverride::~TUserPromptsOverride()
{
    CurrentPrompts = Previous;
}

void ShowMessage(const QString& text, QWidget* parent)
{
    QString caption = QApplication::applicationDisplayName();
    UserPrompts().ShowMessage(parent, text, caption);
}

QString QtFileFilter(const QString& filter)
{
    QStringList parts = filter.split('|');
    QStringList filters;
    // Parts are taken as description and pattern pairs, and a trailing description without
    // patterns is dropped. "Text|*.txt;*.csv" gives "Text (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed().replace(';', ' ');
        // Both bracket spellings count as already naming the patterns, so the patterns are not
        // added twice.
        if (!description.contains('(' + patterns + ')') &&
            !description.contains("( " + patterns + " )"))
            description += " (" + patterns + ")";
        filters << description;
    }
    // Qt separates the filters of one list with ";;".
    return filters.join(";;");
}
