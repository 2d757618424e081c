// The project window's undo stack holds the document's commands (ProjectCommand.h): each
// entry runs the command through its document, and lets the window bring its views up
// to date around it.
#pragma once

#include <QUndoCommand>
#include <functional>
#include <memory>

class QUndoStack;
class QWidget;
class TProjectCommand;
class TProjectDocument;

// What the window does around a command's run, undo or redo: Running before (the drawing
// lets go of child cells that may go), Ran after (redraw, refill; Replayed is true for
// an undo or redo, when the views did not see the edit typed).
struct TCommandHooks {
    std::function<void(const TProjectCommand&)> Running;
    std::function<void(const TProjectCommand&, bool replayed)> Ran;
};

// Runs an edit as a command of a window's undo stack; false when it was refused.
using TRunEdit = std::function<bool(std::unique_ptr<TProjectCommand>)>;

class TProjectUndoCommand final : public QUndoCommand {
public:
    TProjectUndoCommand(TProjectDocument& document, std::unique_ptr<TProjectCommand> command,
                        TCommandHooks hooks, QWidget* errorParent);
    ~TProjectUndoCommand() override;

    void undo() override;
    void redo() override;

    const TProjectCommand& Command() const { return *Edit; }

private:
    void Run(const std::function<void()>& step);

    TProjectDocument& Document;
    std::unique_ptr<TProjectCommand> Edit;
    TCommandHooks Hooks;
    QWidget* ErrorParent;
};

// Runs the command and puts it on the stack; a command that raises is not put there and
// its error reaches the caller.
void RunProjectCommand(QUndoStack& stack, TProjectDocument& document,
                       std::unique_ptr<TProjectCommand> command, const TCommandHooks& hooks,
                       QWidget* errorParent = nullptr);
