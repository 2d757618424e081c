// Every message box and file dialog of the windows goes through one replaceable object,
// so the tests answer them without a screen and without timing tricks.
#pragma once

#include <QString>
#include <optional>

#include "ProjectDocumentHost.h"

class QDialog;
class QWidget;

struct TOpenFileRequest {
    QString Title;
    QString Filter;  // "description|pattern", as the save request has it
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    // A message with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual TQuestionAnswer AskYesNoCancel(QWidget* parent, const QString& text,
                                           const QString& caption) = 0;
    // The chosen existing file, or none when cancelled.
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent,
                                                  const TOpenFileRequest& request) = 0;
    // The chosen path (with the default extension added when it had none), or none.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent,
                                                  const TSaveFileRequest& request) = 0;
    // An error that ended a command, with an error icon.
    virtual void ShowError(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Shows a dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int ExecDialog(QDialog& dialog);
};

// The prompts in use: message boxes and file dialogs unless a test replaced them.
IUserPrompts& UserPrompts();

// Replaces the prompts for its lifetime.
class TUserPromptsOverride {
public:
    explicit TUserPromptsOverride(IUserPrompts& prompts);
    ~TUserPromptsOverride();
    TUserPromptsOverride(const TUserPromptsOverride&) = delete;
    TUserPromptsOverride& operator=(const TUserPromptsOverride&) = delete;

private:
    IUserPrompts* Previous;
};

// A plain input error or notice, captioned with the application's name.
void ShowMessage(const QString& text, QWidget* parent = nullptr);

// "EWC工程文件(*.ewcdb)|*.ewcdb" as a file dialog filter list: "EWC工程文件(*.ewcdb)".
// A description without its patterns in brackets gets them appended.
QString QtFileFilter(const QString& filter);

inline const QString QuestionCaption = QStringLiteral("提示");
inline const QString WarningCaption = QStringLiteral("警告");
