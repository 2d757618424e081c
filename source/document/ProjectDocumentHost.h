// What a project document asks of whoever shows it: the save-file chooser and the
// Yes/No/Cancel question. The project window answers with dialogs, the batch tool and the
// tests without them.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* ProjectFileFilter = "EWC工程文件(*.ewcdb)|*.ewcdb";
inline constexpr const char* ProjectFileExt = ".ewcdb";

struct TSaveFileRequest {
    std::string Title;
    std::string Filter = ProjectFileFilter;  // "description|pattern"
    std::string DefaultExt = ProjectFileExt;
    std::string InitialFile;  // the file saved last, or empty for a project never saved
    bool OverwritePrompt = true;
    bool HideReadOnly = true;
};

enum class TQuestionAnswer { Yes, No, Cancel };

class IProjectDocumentHost {
public:
    // The chosen path, or none when the user cancelled.
    virtual std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) = 0;
    virtual TQuestionAnswer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;

protected:
    ~IProjectDocumentHost() = default;
};
