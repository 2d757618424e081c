// Commands in the journal's form: each command's Encode writes its kind first, and
// DecodeCommand reads any of them back, checking every count, length and value.
#pragma once

#include <cstdint>
#include <memory>

class TByteReader;
class TProjectCommand;

enum class TCommandKind : std::uint8_t {
    NodeElevations = 1,
    SquareValues,
    Subdivide,
    RemoveSubdivision,
    ProjectSettings,
    ClearDesign,
    SurveyPoints,
    Design,
    Site,
};

// Raises EJournalFormat for bytes that are not a command as written; the whole of in
// must be the one command.
std::unique_ptr<TProjectCommand> DecodeCommand(TByteReader& in);
