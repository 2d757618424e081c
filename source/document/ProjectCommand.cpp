/*
 * Default bodies for the command base; a command without a change log reports zero undo memory.
 */
#include "ProjectCommand.h"

TProjectCommand::~TProjectCommand() = default;

void TProjectCommand::Replayed(TProjectDocument&) {}

std::size_t TProjectCommand::UndoMemory() const
{
    return Log ? Log->MemorySize() : 0;
}
