/*
 * Keeps the commands run and the index of the next one to redo. Execute runs a command, drops any
 * redo tail and appends the command. Undo and Redo move the index. After each step, FollowClean
 * sets the document's modified mark from whether the index equals the saved one.
 */
#include "CommandHistory.h"

#include "ProjectDocument.h"

void TCommandHistory::Execute(std::unique_ptr<TProjectCommand> command)
{
    Document.Execute(*command);
    // A saved index beyond Index lay in the redo tail about to be dropped, so no reachable state
    // matches the saved project any more.
    if (Clean && *Clean > Index)
        Clean.reset();
    Commands.resize(Index);
    Commands.push_back(std::move(command));
    ++Index;
    FollowClean();
}

void TCommandHistory::Undo()
{
    if (!CanUndo())
        return;
    Document.Undo(*Commands[Index - 1]);
    --Index;
    FollowClean();
}

void TCommandHistory::Redo()
{
    if (!CanRedo())
        return;
    Document.Execute(*Commands[Index]);
    ++Index;
    FollowClean();
}

void TCommandHistory::SetClean()
{
    Clean = Index;
    FollowClean();
}

void TCommandHistory::FollowClean()
{
    Document.SetModified(!IsClean());
}

std::size_t TCommandHistory::UndoMemory() const
{
    std::size_t size = 0;
    for (const auto& command : Commands) size += command->UndoMemory();
    return size;
}
