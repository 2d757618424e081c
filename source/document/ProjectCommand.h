// A user's edit of an open project as an object: the document runs it (TProjectDocument::
// Execute), takes it back (Undo) and makes it again (Redo). Every edit the windows and the
// batch tool make is one of the commands of EditCommands.h, so undo, redo and the journal
// that survives a crash see them all.
//
// A command's first run is its Apply, inside one batch of the document, while the data
// engine records every field it writes and every record it adds or deletes. Undo and Redo
// replay that record, so they restore the project exactly, computed fields and totals
// included. A command that fails part-way is taken back at once and raises the error.
#pragma once

#include <string>
#include <vector>

#include "KDMInterface.h"
#include "SquareNames.h"

class TProjectDocument;
class TByteWriter;

class TProjectCommand {
public:
    virtual ~TProjectCommand();
    TProjectCommand(const TProjectCommand&) = delete;
    TProjectCommand& operator=(const TProjectCommand&) = delete;

    // What the undo history shows: "修改自然标高", "二次方格化 FG2_3" …
    virtual std::string Text() const = 0;
    // The squares whose subdivision the command makes or removes: views that draw child
    // squares rebuild them after each run.
    virtual std::vector<TSquareAddress> RestructuredSquares() const { return {}; }
    // The command may move the site's boundary over the grid (the boundary itself, or the
    // grid's place): the document then finds the squares' cover anew.
    virtual bool MovesSite() const { return false; }

    // The journal's form of the command (CommandCodec.h reads it back).
    virtual void Encode(TByteWriter& out) const = 0;

    // True once run and not taken back.
    bool Applied() const { return Done; }
    // The memory the command keeps for undo and redo, in bytes.
    std::size_t UndoMemory() const;

protected:
    TProjectCommand() = default;
    // The edit, on the document's grid; the document has opened its batch.
    virtual void Apply(TProjectDocument& document) = 0;
    // After the records were put back by undo or redo: whatever the model keeps beside
    // them (the objects of child squares) is brought in line.
    virtual void Replayed(TProjectDocument& document);

private:
    friend class TProjectDocument;
    TKDMPtr<IKDMChangeLog> Log;
    bool Done = false;
};
