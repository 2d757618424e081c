// A main window over private folders for working copies and project files, with its
// message boxes and dialogs answered from a script.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "BuildSGFrm.h"
#include "DocumentTestSupport.h"
#include "MainFrm.h"
#include "ProjectFrm.h"
#include "ScriptedPrompts.h"
#include "SquareGrid.h"

// Lets deferred deletions and queued calls run.
inline void ProcessEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TMainWindowFixture {
    TTempFolder Working{"terrava-ui-work"};
    TTempFolder Files{"terrava-ui-files"};
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    std::unique_ptr<TMainForm> Main;

    TMainWindowFixture() : Main(std::make_unique<TMainForm>(Places())) {}
    ~TMainWindowFixture()
    {
        // Windows still open go without their questions; their copies go with the folder.
        Main.reset();
        ProcessEvents();
    }

    TDocumentPlaces Places() const
    {
        return {ProgramFolder() + ProjectTemplateName, Working.File("")};
    }
    std::vector<std::string> WorkingCopies() const { return FindWorkingCopies(Working.File("")); }

    // Answers the next new-grid dialog with these values and OK.
    void AnswerNewGrid(const QString& name, const QString& rows, const QString& cols,
                       const QString& side = "20")
    {
        Prompts.Dialogs.push_back([=](QDialog& dialog) {
            auto& form = dynamic_cast<TRCForm&>(dialog);
            form.edtProjectName->setText(name);
            form.edtRowNum->setText(rows);
            form.edtColNum->setText(cols);
            form.edtSideLength->setText(side);
            form.btnConfClick();
            return form.result();
        });
    }

    // A new project through the New command.
    TProjectForm* NewProject(const QString& name = "一号场地", int rows = 2, int cols = 3)
    {
        AnswerNewGrid(name, QString::number(rows), QString::number(cols));
        Main->acFileNew->trigger();
        return Main->ProjectWindow();
    }

    // A project saved under a file of its own and closed again.
    QString SavedProjectFile(const QString& fileName = "site.ewcdb", int rows = 2, int cols = 3)
    {
        TProjectForm* form = NewProject("已保存场地", rows, cols);
        QString path = QString::fromStdString(Files.File(fileName.toStdString()));
        Prompts.Files.push_back(path);
        form->SaveAsANewFile("另存为");
        CloseProject();
        return path;
    }

    // Closes the project window through the Close command; true when it went.
    bool CloseProject()
    {
        Main->acFileClose->trigger();
        ProcessEvents();
        return Main->ProjectWindow() == nullptr;
    }
};
