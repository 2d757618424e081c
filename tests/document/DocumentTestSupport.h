// A host that answers a document's questions from a script and remembers what it was
// asked, and a folder of working copies for each test.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "KDMEngineUtils.h"
#include "ProjectDocument.h"
#include "ProjectSchema.h"
#include "WorkingCopy.h"

// Each callback records what it was asked, then pops the front of its queue. An empty queue throws
// std::logic_error, so a dialog a test did not expect fails the test instead of returning a
// made-up answer. Answers must be pushed before the call that shows the dialog.
class TScriptedHost : public IProjectDocumentHost {
public:
    struct TQuestion {
        std::string Text, Caption;
    };

    std::deque<std::optional<std::string>> SaveAnswers;  // none = cancel
    std::deque<TQuestionAnswer> Answers;
    std::vector<TSaveFileRequest> SaveRequests;
    std::vector<TQuestion> Questions;

    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override
    {
        // The request is recorded before the queue is checked, so even an unexpected dialog shows
        // up in SaveRequests.
        SaveRequests.push_back(request);
        if (SaveAnswers.empty())
            throw std::logic_error("unexpected save dialog: " + request.Title);
        auto answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    TQuestionAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override
    {
        Questions.push_back({text, caption});
        if (Answers.empty())
            throw std::logic_error("unexpected question: " + text);
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// Every file of a folder with its content.
inline std::map<std::string, std::string> FolderContent(const std::string& folder)
{
    // Keys are bare file names of the top level only. The sorted map lets two listings be compared
    // with == whatever order the directory gives.
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        content[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return content;
}

struct TDocumentFixture {
    TTempFolder Working;  // working copies
    TTempFolder Files;    // the user's project files
    TScriptedHost Host;

    TDocumentPlaces Places() const
    {
        // Working.File("") gives the working folder itself, where working copies are made and
        // later found.
        return {ProgramFolder() + ProjectTemplateName, Working.File("")};
    }
    std::vector<std::string> WorkingCopies() const { return FindWorkingCopies(Working.File("")); }

    std::unique_ptr<TProjectDocument> New(int cols = 3, int rows = 2, std::time_t when = 0)
    {
        // A time of 0 means now, so tests that do not care about the creation time pass nothing.
        return TProjectDocument::New(Host, Places(), "场地一", cols, rows, 20,
                                     when ? when : std::time(nullptr));
    }
    std::unique_ptr<TProjectDocument> Open(const std::string& file)
    {
        return TProjectDocument::Open(Host, Places(), file);
    }

    // A project saved under a name of its own, closed again.
    std::string SavedProject(const std::string& name = "site.ewcdb")
    {
        // The answer is queued first because SaveAsANewFile asks the host for a file name. A
        // failed or cancelled save throws, so callers always get a path that was written.
        auto document = New();
        Host.SaveAnswers.push_back(Files.File(name));
        if (!document->SaveAsANewFile(TProjectDocument::SaveAsTitle))
            throw std::logic_error("save failed");
        document->CloseQuery();
        return Files.File(name);
    }
};
