// Answers the windows' message boxes and file dialogs from a script and records what
// they showed, so a test can check both the question and the outcome.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "UserPrompts.h"

class TScriptedPrompts : public IUserPrompts {
public:
    struct TShown {
        QString Kind;  // "message", "error", "dialog", "yesno", "yesnocancel", "open", "save"
        QString Text;
        QString Caption;
    };

    // Answers, used in order; a question with no answer left is a test failure and
    // is answered No (or Cancel).
    std::deque<bool> YesNo;
    std::deque<TQuestionAnswer> YesNoCancel;
    std::deque<std::optional<QString>> Files;
    // Each fills in a dialog shown modally and returns its result.
    std::deque<std::function<int(QDialog&)>> Dialogs;

    std::vector<TShown> Shown;
    std::vector<TSaveFileRequest> SaveRequests;
    std::vector<TOpenFileRequest> OpenRequests;
    int Unanswered = 0;

    // The texts shown of one kind, in order.
    QStringList Texts(const QString& kind) const
    {
        QStringList texts;
        for (const auto& shown : Shown)
            if (shown.Kind == kind)
                texts << shown.Text;
        return texts;
    }
    QStringList Messages() const { return Texts("message"); }
    QStringList Errors() const { return Texts("error"); }

    void ShowMessage(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"message", text, caption});
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"yesno", text, caption});
        return Take(YesNo, false);
    }
    TQuestionAnswer AskYesNoCancel(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"yesnocancel", text, caption});
        return Take(YesNoCancel, TQuestionAnswer::Cancel);
    }
    void ShowError(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"error", text, caption});
    }
    int ExecDialog(QDialog& dialog) override
    {
        Shown.push_back({"dialog", dialog.windowTitle(), QString()});
        auto fill = Take(Dialogs, [](QDialog&) { return int(QDialog::Rejected); });
        return fill(dialog);
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const TOpenFileRequest& request) override
    {
        Shown.push_back({"open", request.Title, QString()});
        OpenRequests.push_back(request);
        return Take(Files, std::optional<QString>());
    }
    std::optional<QString> ChooseSaveFile(QWidget*, const TSaveFileRequest& request) override
    {
        Shown.push_back({"save", QString::fromStdString(request.Title), QString()});
        SaveRequests.push_back(request);
        return Take(Files, std::optional<QString>());
    }

private:
    // The next scripted answer, or the refusal when none is left.
    template <class T, class TNone>
    T Take(std::deque<T>& answers, TNone none)
    {
        if (answers.empty()) {
            ++Unanswered;
            return T(std::move(none));
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << "{ ";
    for (const QString& text : texts) *os << '"' << text.toStdString() << "\" ";
    *os << "}";
}

// Installs a fresh script for one test.
class TScriptedPromptsScope {
public:
    TScriptedPrompts Prompts;
    TScriptedPromptsScope() : Override(Prompts) {}

private:
    TUserPromptsOverride Override;
};
