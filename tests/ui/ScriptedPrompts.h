// Answers the windows' message boxes and file dialogs from a script and records what
// they showed, so a test can check both the question and the outcome.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "UserPrompts.h"

class TScriptedPrompts : public IUserPrompts {
public:
    struct TShown {
        QString Kind;  // "message", "yesno", "yesnocancel", "open", "save"
        QString Text;
        QString Caption;
    };

    // Answers, used in order; a question with no answer left is a test failure and
    // is answered No (or Cancel).
    std::deque<bool> YesNo;
    std::deque<TQuestionAnswer> YesNoCancel;
    std::deque<std::optional<QString>> Files;

    std::vector<TShown> Shown;
    std::vector<TSaveFileRequest> SaveRequests;
    std::vector<TOpenFileRequest> OpenRequests;
    int Unanswered = 0;

    // The texts of the plain messages, in order.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& shown : Shown)
            if (shown.Kind == "message")
                texts << shown.Text;
        return texts;
    }

    void ShowMessage(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"message", text, caption});
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"yesno", text, caption});
        if (YesNo.empty()) {
            ++Unanswered;
            return false;
        }
        bool answer = YesNo.front();
        YesNo.pop_front();
        return answer;
    }
    TQuestionAnswer AskYesNoCancel(QWidget*, const QString& text, const QString& caption) override
    {
        Shown.push_back({"yesnocancel", text, caption});
        if (YesNoCancel.empty()) {
            ++Unanswered;
            return TQuestionAnswer::Cancel;
        }
        auto answer = YesNoCancel.front();
        YesNoCancel.pop_front();
        return answer;
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const TOpenFileRequest& request) override
    {
        Shown.push_back({"open", request.Title, QString()});
        OpenRequests.push_back(request);
        return NextFile();
    }
    std::optional<QString> ChooseSaveFile(QWidget*, const TSaveFileRequest& request) override
    {
        Shown.push_back({"save", QString::fromStdString(request.Title), QString()});
        SaveRequests.push_back(request);
        return NextFile();
    }

private:
    std::optional<QString> NextFile()
    {
        if (Files.empty()) {
            ++Unanswered;
            return std::nullopt;
        }
        auto file = Files.front();
        Files.pop_front();
        return file;
    }
};

// Installs a fresh script for one test.
class TScriptedPromptsScope {
public:
    TScriptedPrompts Prompts;
    TScriptedPromptsScope() : Override(Prompts) {}

private:
    TUserPromptsOverride Override;
};
