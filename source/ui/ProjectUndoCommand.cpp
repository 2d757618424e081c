/*
 * Wraps a document command in a Qt undo-stack entry. RunProjectCommand runs the command once
 * itself with the hooks around it, and pushes it only after that run succeeds. The entry's redo
 * then skips the stack's immediate first call, because the command already reports itself applied.
 * Later undo and redo go through the document, and Ran is told the edit is a replay.
 */
#include "ProjectUndoCommand.h"

#include <QUndoStack>

#include "ApplicationError.h"
#include "ProjectCommand.h"
#include "ProjectDocument.h"

TProjectUndoCommand::TProjectUndoCommand(TProjectDocument& document,
                                         std::unique_ptr<TProjectCommand> command,
                                         TCommandHooks hooks, QWidget* errorParent)
    : Document(document), Edit(std::move(command)), Hooks(std::move(hooks)),
      ErrorParent(errorParent)
{
    // The command's own text becomes the entry's label, which the stack offers for its undo and
    // redo actions.
    setText(QString::fromStdString(Edit->Text()));
}

TProjectUndoCommand::~TProjectUndoCommand() = default;

void TProjectUndoCommand::Run(const std::function<void()>& step)
{
    if (Hooks.Running)
        Hooks.Running(*Edit);
    // The stack calls from the event loop: an error is shown, never thrown through Qt.
    RunCommand(ErrorParent, step);
    if (Hooks.Ran)
        Hooks.Ran(*Edit, true);
}

void TProjectUndoCommand::undo()
{
    Run([this] { Document.Undo(*Edit); });
}

void TProjectUndoCommand::redo()
{
    // Pushed after its first run: the stack's first redo finds it applied.
    if (Edit->Applied())
        return;
    Run([this] { Document.Execute(*Edit); });
}

void RunProjectCommand(QUndoStack& stack, TProjectDocument& document,
                       std::unique_ptr<TProjectCommand> command, const TCommandHooks& hooks,
                       QWidget* errorParent)
{
    if (hooks.Running)
        hooks.Running(*command);
    try {
        document.Execute(*command);
    } catch (...) {
        // A failed first run still ends with Ran, passed true, before the error goes on to the
        // caller unchanged.
        if (hooks.Ran)
            hooks.Ran(*command, true);
        throw;
    }
    // The reference is taken before the move empties command; the object then belongs to the
    // pushed entry, so Ran can still read it after push.
    const TProjectCommand& applied = *command;
    stack.push(new TProjectUndoCommand(document, std::move(command), hooks, errorParent));
    if (hooks.Ran)
        hooks.Ran(applied, false);
}
