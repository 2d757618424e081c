/*
 * Adds the "dxf" command to terrava-cli: it reads a project file without changing it, builds its
 * square grid, turns the grid into a drawing and writes that drawing as a DXF file. The words
 * after the two paths are taken in option and value pairs. An option with no value after it, or an
 * option the command does not know, is a usage error. RegisterCadCommands has to run before
 * RunCli, because RunCli finds added commands only in the table that AddCliCommand fills.
 */
#include "CadCommands.h"

#include <ctime>
#include <filesystem>
#include <ostream>

#include "CliCommands.h"
#include "CliError.h"
#include "DecimalText.h"
#include "DxfFileWriter.h"
#include "GridDrawing.h"
#include "KDMEngineUtils.h"
#include "ProjectFileLoader.h"
#include "SquareGrid.h"

namespace {

// Today's local date as YYYY-MM-DD, the drawing's default date until --date replaces it; the
// 16-byte buffer holds the 10 characters and the terminator.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

int CommandDxf(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() < 2)
        throw ECliUsage("dxf needs the project file and the drawing to write");
    const std::string& file = args[0];
    const std::string& target = args[1];
    TGridDrawingOptions options;
    options.Date = Today();
    for (std::size_t k = 2; k < args.size(); ++k) {
        const std::string& option = args[k];
        // An option in last place has no value. A known option there is reported as missing its
        // value, and any other option as unknown, so "--foo" alone gets the same message as "--foo
        // x".
        if (k + 1 >= args.size())
            throw ECliUsage(option == "--text-height" || option == "--date"
                                ? "missing the value of " + option
                                : "dxf does not know " + option);
        const std::string& value = args[++k];
        if (option == "--text-height") {
            auto height = ParseFloatText(value);
            // Written as !(h > 0), so a NaN also fails; for example "0" and "1500" are refused and
            // "2.5" is taken.
            if (!height || !(*height > 0) || *height > 1000)
                throw ECliUsage("--text-height needs a height above 0 in metres, not \"" + value +
                                "\"");
            options.TextHeight = *height;
        } else if (option == "--date") {
            options.Date = value;
        } else {
            throw ECliUsage("dxf does not know " + option);
        }
    }
    // Checked before loading, so a wrong path gets a plain message instead of a loader error.
    if (!std::filesystem::is_regular_file(file))
        throw std::runtime_error("no project file " + file);
    // Read only, as summary reads it.
    TProjectFileLoad load = LoadProjectFile(file, true);
    WarnCli(load.Notes);
    auto grid = TSquareGrid::Create(load.Model);
    const TCadDrawing drawing = GridDrawing(*grid, options);
    WriteDxfFile(drawing, target);
    // The counts are the grid's top-level rows and columns, not its child squares.
    out << "wrote " << grid->RowCount() << " x " << grid->ColCount() << " squares to " << target
        << "\n";
    return 0;
}

}  // namespace

void RegisterCadCommands()
{
    AddCliCommand("dxf",
                  "  terrava-cli dxf FILE OUT.dxf [--text-height H] [--date TEXT]\n"
                  "      the earthwork grid drawing as DXF (AutoCAD 2000) in world coordinates\n",
                  CommandDxf);
}
