// The undo history of a document without windows (the batch tool, the tests): the
// commands run, the place of the last one applied, and the place where the project was
// last saved. The project window keeps its history in a QUndoStack instead, over the same
// TProjectDocument::Execute and Undo.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "ProjectCommand.h"

class TProjectDocument;

class TCommandHistory {
public:
    explicit TCommandHistory(TProjectDocument& document) : Document(document) {}

    // Runs the command and keeps it; what was undone before it can no longer be redone.
    // A command that raises is not kept.
    void Execute(std::unique_ptr<TProjectCommand> command);
    bool CanUndo() const { return Index > 0; }
    bool CanRedo() const { return Index < Commands.size(); }
    void Undo();
    void Redo();

    std::size_t Count() const { return Commands.size(); }
    // The number of commands applied.
    std::size_t Applied() const { return Index; }
    const TProjectCommand& At(std::size_t index) const { return *Commands.at(index); }

    // The project as saved: the document's modified mark follows the distance from here.
    void SetClean();
    bool IsClean() const { return Clean && *Clean == Index; }
    std::size_t UndoMemory() const;

private:
    void FollowClean();

    TProjectDocument& Document;
    std::vector<std::unique_ptr<TProjectCommand>> Commands;
    std::size_t Index = 0;
    std::optional<std::size_t> Clean = 0;  // none once the saved state was dropped
};
