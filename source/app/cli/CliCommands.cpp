/*
 * Runs terrava-cli command lines. RunCli picks a built-in command (new, import, set, summary) or
 * one added through AddCliCommand and hands it the remaining words through TArgs. It turns
 * ECliUsage into exit status 2 with the usage text, and any other exception into 1. Commands that
 * change a project go through ChangeCliProject or CreateCliProject. These open the file into a
 * TProjectDocument whose working copy lives in a locked scratch folder, run every edit as a
 * document command, and save only after the whole edit has run. summary only loads the file and
 * prints from its model.
 */
#include "CliCommands.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "BlankText.h"
#include "BoundaryRecords.h"
#include "CliError.h"
#include "DecimalText.h"
#include "EditCommands.h"
#include "ElevationCsv.h"
#include "FloatInputText.h"
#include "GridSlopes.h"
#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectDocument.h"
#include "ProjectFileLoader.h"
#include "ProjectJson.h"
#include "ProjectSchema.h"
#include "ResultLabels.h"
#include "SingleSquare.h"
#include "SiteCommands.h"
#include "SquareGrid.h"
#include "SquareNames.h"
#include "VertexFile.h"

namespace fs = std::filesystem;

namespace {

// The error stream of the command line being run, for warnings.
std::ostream* WarningStream = nullptr;

// The save "dialog" of a batch run names the file given on the command line.
class TCliHost : public IProjectDocumentHost {
public:
    // The default empty target makes ChooseSaveFile answer with no file, as a cancelled dialog
    // would; CreateCliProject passes the file to create, so SaveAsANewFile writes there.
    explicit TCliHost(std::string target = {}) : Target(std::move(target)) {}
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override
    {
        if (Target.empty())
            return std::nullopt;
        return Target;
    }
    // Every question the document asks is answered No, without a prompt.
    TQuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override
    {
        return TQuestionAnswer::No;
    }

private:
    std::string Target;
};

// Working copies of a batch run live in a private folder, so a run that is killed never
// shows up in the application's recovery prompt. The folder's lock tells a later run that
// its process has ended, and that run removes it.
constexpr const char* ScratchPrefix = "terrava-cli";

// The document's template comes from the program's folder, and its working copies go into the
// scratch folder.
TDocumentPlaces ScratchPlaces(const TTempFolder& scratch)
{
    return {ProgramFile(ProjectTemplateName), scratch.File("")};
}

// The words of a command line, taken one by one.
class TArgs {
public:
    explicit TArgs(const std::vector<std::string>& args) : Args(args) {}
    bool Done() const { return Next >= Args.size(); }
    // Hands out the next word and moves on; `what` is used only in the usage error when the words
    // have run out, for example "missing the easting".
    std::string Take(const std::string& what)
    {
        if (Done())
            throw ECliUsage("missing " + what);
        return Args[Next++];
    }

private:
    // Held by reference, so the vector must outlive this object; RunCli keeps `rest` alive for the
    // whole command.
    const std::vector<std::string>& Args;
    std::size_t Next = 0;
};

// Refuses "0", "-3" and text that is not a whole number; the INT32_MAX bound keeps the cast to int
// exact.
int PositiveInt(const std::string& text, const std::string& option)
{
    auto value = ParseIntegerText(text);
    if (!value || *value < 1 || *value > INT32_MAX)
        throw ECliUsage(option + " needs a whole number above 0, not \"" + text + "\"");
    return static_cast<int>(*value);
}

bool OnOff(const std::string& text, const std::string& option)
{
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw ECliUsage(option + " takes on or off, not \"" + text + "\"");
}

// Returned as trimmed text rather than a number, because the settings and square values it feeds
// take text.
std::string Elevation(const std::string& text, const std::string& option)
{
    if (!IsFloatInputText(text))
        throw ECliUsage(option + ": \"" + text + "\" is not an elevation");
    return std::string(TrimBlanks(text));
}

double Coordinate(const std::string& text, const std::string& option)
{
    auto value = ParseFloatText(text);
    if (!value)
        throw ECliUsage(option + ": \"" + text + "\" is not a number");
    return *value;
}

// --origin E N and --rotation DEG, shared by new and set.
bool TakePlacementOption(const std::string& option, TArgs& args, TProjectSettings& settings)
{
    if (option == "--origin") {
        settings.OriginEasting = Coordinate(args.Take("the easting"), option);
        settings.OriginNorthing = Coordinate(args.Take("the northing"), option);
        return true;
    }
    if (option == "--rotation") {
        settings.Rotation = Coordinate(args.Take("the rotation in degrees"), option);
        return true;
    }
    return false;
}

// The negated test also refuses NaN; for example "1.5" is taken and "-1" is refused.
double Slope(const std::string& text, const std::string& option)
{
    const double m = Coordinate(text, option);
    if (!(m >= 0 && m <= MaxSlope))
        throw ECliUsage(option + " takes m of a slope 1:m from 0 to 100, not \"" + text + "\"");
    return m;
}

// --boundary FILE, --keep-out FILE (again for each), --no-boundary, --slope-cut M,
// --slope-fill M and --slopes-in-totals on|off. A keep-out without --boundary is added to
// the project's boundary.
template <class Edit>
bool TakeSiteOption(const std::string& option, TArgs& args, TProjectDocument& document,
                    Edit siteEdit)
{
    // Replaces the outline but keeps the keep-outs this edit has already gathered, so "--keep-out
    // a.csv --boundary b.csv" keeps a.csv.
    if (option == "--boundary") {
        TSiteEdit& edit = siteEdit();
        const TWorldRing outline = ReadVertexFile(args.Take("a vertices file"));
        auto keepOuts = edit.Boundary ? edit.Boundary->KeepOuts : std::vector<TWorldRing>();
        edit.Boundary = TSiteBoundary{outline, keepOuts};
    } else if (option == "--keep-out") {
        // With no boundary gathered yet, the edit starts from the project's stored boundary, so a
        // keep-out is added to that boundary instead of replacing it.
        TSiteEdit& edit = siteEdit();
        if (!edit.Boundary)
            edit.Boundary = ReadSiteBoundary(*document.Model());
        edit.Boundary->KeepOuts.push_back(ReadVertexFile(args.Take("a vertices file")));
    } else if (option == "--no-boundary") {
        // Sets an empty boundary instead of leaving the optional unset, so TSetSite clears the
        // stored one; a later --keep-out in the same run adds to this empty boundary.
        siteEdit().Boundary = TSiteBoundary{};
    } else if (option == "--slope-cut") {
        siteEdit().SlopeCut = Slope(args.Take("m of the cut slope"), option);
    } else if (option == "--slope-fill") {
        siteEdit().SlopeFill = Slope(args.Take("m of the fill slope"), option);
    } else if (option == "--slopes-in-totals") {
        siteEdit().SlopesInTotals = OnOff(args.Take("on or off"), option);
    } else {
        return false;
    }
    return true;
}

double Volume(const std::string& text, const std::string& option)
{
    // ParseFloatText is tried only on text that IsFloatInputText accepts, and blank text is
    // refused explicitly.
    auto value = IsFloatInputText(text) ? ParseFloatText(text) : std::nullopt;
    if (IsBlankText(text) || !value)
        throw ECliUsage(option + ": \"" + text + "\" is not a volume");
    return *value;
}

// Every change goes through the document's commands, as the windows' edits do.
void Run(TProjectDocument& document, std::unique_ptr<TProjectCommand> command)
{
    document.Execute(*command);
}

void RunSettings(TProjectDocument& document, const TProjectSettings& settings)
{
    Run(document, std::make_unique<TSetProjectSettings>(settings));
}

void RunSquareValues(TProjectDocument& document, std::vector<TSquareValue> values)
{
    Run(document, std::make_unique<TSetSquareValues>(std::move(values)));
}

TSquareBase& SquareNamed(TProjectDocument& document, const std::string& name)
{
    // A name that does not parse and a name the grid has no square for both end in the same error.
    auto address = ParseSquareName(name);
    TSquareBase* square = address
                              ? document.Grid().SquareOrChild(address->Row, address->Col,
                                                              address->ChildRow, address->ChildCol)
                              : nullptr;
    if (!square)
        throw std::runtime_error("the project has no square named \"" + name + "\"");
    return *square;
}

TCorner CornerOf(const std::string& text, const std::string& option)
{
    // "A" to "D" map to corners 0 to 3; CommandSet adds the corner to the first corner field, so
    // "C" selects the third field after sfNaturalHA or sfDesignHA.
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'D')
        return static_cast<TCorner>(text[0] - 'A');
    throw ECliUsage(option + " takes a corner A, B, C or D, not \"" + text + "\"");
}

int CommandNew(TArgs& args, std::ostream& out)
{
    std::string file = args.Take("the project file to create");
    // Zero stands for "not given", which is why PositiveInt refusing 0 matters for the check
    // below.
    int rows = 0, cols = 0, side = 0;
    std::string name;
    bool force = false;
    TProjectSettings placement;
    while (!args.Done()) {
        std::string option = args.Take("an option");
        if (TakePlacementOption(option, args, placement))
            continue;
        if (option == "--rows")
            rows = PositiveInt(args.Take("the row count"), option);
        else if (option == "--cols")
            cols = PositiveInt(args.Take("the column count"), option);
        else if (option == "--side")
            side = PositiveInt(args.Take("the side length"), option);
        else if (option == "--name")
            name = args.Take("the project name");
        else if (option == "--force")
            force = true;
        else
            throw ECliUsage("new does not know " + option);
    }
    if (!rows || !cols || !side)
        throw ECliUsage("new needs --rows, --cols and --side");
    // Without --force an existing file is refused here; with it, CreateCliProject replaces the
    // file.
    if (fs::exists(file) && !force)
        throw std::runtime_error(file + " exists already (--force replaces it)");
    if (!name.empty())
        placement.Name = name;
    // No fill step: the new project gets only its settings.
    CreateCliProject(file, rows, cols, side, placement, {});
    out << "created " << file << ": " << rows << " x " << cols << " squares of " << side << " m\n";
    return 0;
}

int CommandImport(TArgs& args, std::ostream& out)
{
    std::string file = args.Take("the project file");
    std::string natural, design;
    while (!args.Done()) {
        std::string option = args.Take("an option");
        if (option == "--natural")
            natural = args.Take("the natural elevations CSV");
        else if (option == "--design")
            design = args.Take("the design elevations CSV");
        else
            throw ECliUsage("import does not know " + option);
    }
    if (natural.empty() && design.empty())
        throw ECliUsage("import needs --natural or --design");

    int nodes = 0;
    ChangeCliProject(file, [&](TProjectDocument& document) {
        // A grid has one node more than squares in each direction: 3 x 4 squares give 4 x 5 nodes,
        // and each CSV must have that shape.
        int rows = document.Grid().RowCount() + 1, cols = document.Grid().ColCount() + 1;
        // Both files are read and checked before anything is written.
        std::vector<std::pair<bool, TElevationMatrix>> matrices;
        if (!natural.empty())
            matrices.emplace_back(true, ReadElevationCsv(natural, rows, cols));
        if (!design.empty())
            matrices.emplace_back(false, ReadElevationCsv(design, rows, cols));
        for (const auto& [isNatural, matrix] : matrices) {
            Run(document, TSetNodeElevations::Matrix(isNatural, matrix));
            // Counts the nodes of each matrix written, so two files on a 4 x 5 node grid report
            // 40.
            nodes += rows * cols;
        }
    });
    out << "imported " << nodes << " node elevations into " << file << "\n";
    return 0;
}

int CommandSet(TArgs& args, std::ostream& out)
{
    std::string file = args.Take("the project file");
    if (args.Done())
        throw ECliUsage("set needs at least one option");
    int applied = 0;
    ChangeCliProject(file, [&](TProjectDocument& document) {
        // The boundary, its keep-outs and the slopes are gathered and set in one step.
        std::optional<TSiteEdit> site;
        // The site edit is created only when a site option first asks for it, so TSetSite runs
        // only if one was given.
        auto siteEdit = [&]() -> TSiteEdit& {
            if (!site)
                site.emplace();
            return *site;
        };
        // Each option runs as its own command before the next is read, so later options see
        // earlier ones; for example "--subdivide FG1_1 2" followed by "--mode FG1_1:1_1 0".
        while (!args.Done()) {
            std::string option = args.Take("an option");
            // A fresh settings object for each option, so the command carries only the fields this
            // option set and leaves the project's other settings as they are.
            TProjectSettings placement;
            // Site options only gather into `site`; they count as applied here but run together
            // after the loop.
            if (TakeSiteOption(option, args, document, siteEdit)) {
            } else if (TakePlacementOption(option, args, placement)) {
                RunSettings(document, placement);
            } else if (option == "--h0") {
                TProjectSettings settings;
                settings.H0 = Elevation(args.Take("the design elevation"), option);
                RunSettings(document, settings);
            } else if (option == "--auto-h0") {
                TProjectSettings settings;
                settings.AutoH0 = OnOff(args.Take("on or off"), option);
                RunSettings(document, settings);
            } else if (option == "--saddle-prisms") {
                TProjectSettings settings;
                settings.SaddleByPrisms = OnOff(args.Take("on or off"), option);
                RunSettings(document, settings);
            } else if (option == "--side") {
                TProjectSettings settings;
                settings.SideLength = PositiveInt(args.Take("the side length"), option);
                RunSettings(document, settings);
            } else if (option == "--mode") {
                TSquareBase& square = SquareNamed(document, args.Take("a square"));
                std::string mode = args.Take("the calculation mode");
                if (mode != "0" && mode != "1" && mode != "2")
                    throw ECliUsage("--mode takes 0, 1 or 2, not \"" + mode + "\"");
                RunSquareValues(document, {{SquareAddressOf(square), sfCalcMode, mode}});
            } else if (option == "--counted" || option == "--only-extra") {
                TSquareBase& square = SquareNamed(document, args.Take("a square"));
                bool on = OnOff(args.Take("on or off"), option);
                // Both flags are stored as the text "True" or "False".
                TSquareField field = option == "--counted" ? sfNeedCalc : sfOnlyCalcByUser;
                RunSquareValues(document,
                                {{SquareAddressOf(square), field, on ? "True" : "False"}});
            } else if (option == "--extra") {
                TSquareBase& square = SquareNamed(document, args.Take("a square"));
                double cut = Volume(args.Take("the extra cut"), option);
                double fill = Volume(args.Take("the extra fill"), option);
                RunSquareValues(
                    document, {{SquareAddressOf(square), sfExtraExcavationVolume, NumberText(cut)},
                               {SquareAddressOf(square), sfExtraFillingVolume, NumberText(fill)}});
            } else if (option == "--natural" || option == "--design") {
                TSquareBase& square = SquareNamed(document, args.Take("a square"));
                TCorner corner = CornerOf(args.Take("a corner"), option);
                std::string value = Elevation(args.Take("an elevation"), option);
                int first = option == "--natural" ? sfNaturalHA : sfDesignHA;
                RunSquareValues(document, {{SquareAddressOf(square),
                                            static_cast<TSquareField>(first + corner), value}});
            } else if (option == "--square-h0") {
                TSquareBase& square = SquareNamed(document, args.Take("a square"));
                RunSquareValues(document, {{SquareAddressOf(square), sfH0,
                                            Elevation(args.Take("an elevation"), option)}});
            } else if (option == "--subdivide") {
                std::string name = args.Take("a square");
                TSquareBase& square = SquareNamed(document, name);
                std::string count = args.Take("the subdivision count");
                auto n = ParseIntegerText(count);
                if (!n || *n < 2 || *n > 10)
                    throw ECliUsage("--subdivide takes 2 … 10, not \"" + count + "\"");
                // A child square cannot be divided, and a child row count above 1 means the square
                // is divided already.
                if (square.ParentSquare())
                    throw std::runtime_error(name + " is a child square and cannot be divided");
                if (square.GetChildRow() > 1)
                    throw std::runtime_error(name + " is subdivided already");
                Run(document, std::make_unique<TSubdivideSquare>(square.Row(), square.Col(),
                                                                 static_cast<int>(*n)));
            } else if (option == "--unsubdivide") {
                std::string name = args.Take("a square");
                TSquareBase& named = SquareNamed(document, name);
                // Naming a child square removes the subdivision of its parent.
                TSquareBase& square = named.ParentSquare() ? *named.ParentSquare() : named;
                if (square.GetChildRow() < 2)
                    throw std::runtime_error(name + " is not subdivided");
                Run(document, std::make_unique<TRemoveSubdivision>(square.Row(), square.Col()));
            } else {
                throw ECliUsage("set does not know " + option);
            }
            // Counts options, not commands: three site options count as three although they run as
            // one TSetSite.
            ++applied;
        }
        // The site command runs last, after every other option, even when the site options came
        // first.
        if (site)
            Run(document, std::make_unique<TSetSite>(std::move(*site)));
    });
    out << "applied " << applied << (applied == 1 ? " change" : " changes") << " to " << file
        << "\n";
    return 0;
}

// "Slopes": the settings, each edge of the site (the boundary's, or the grid's edge from
// its first node counter-clockwise) with its length, cut and fill, each corner's, and the
// totals; nothing for a project without slopes.
std::string SlopesJson(const TSquareGrid& grid)
{
    // Returns a fragment beginning with the "Slopes" key for WriteProjectJson to embed, or an
    // empty string when both slopes are 0. Segment i pairs edge i's length and volumes with corner
    // i's volumes, and a newline goes before each segment.
    IKDMModel& model = *grid.ProjectModel();
    const TSlopeSettings settings = ReadSlopeSettings(model);
    if (settings.Cut == 0 && settings.Fill == 0)
        return {};
    const TSideSlopes slopes = ComputeGridSlopes(grid, ReadSiteBoundary(model), settings);
    auto volumes = [](const TSlopeVolumes& v) {
        return "\"Cut\":" + JsonNumber(v.Cut) + ",\"Fill\":" + JsonNumber(v.Fill);
    };
    std::string json = "\"Slopes\":{\"CutSlope\":" + JsonNumber(settings.Cut) +
                       ",\"FillSlope\":" + JsonNumber(settings.Fill) + ",\"Segments\":[";
    for (std::size_t i = 0; i < slopes.Edges.size(); ++i) {
        json += (i ? ",\n" : "\n");
        json += "{\"Length\":" + JsonNumber(slopes.Lengths[i]) + "," + volumes(slopes.Edges[i]) +
                ",\"Corner\":{" + volumes(slopes.Corners[i]) + "}}";
    }
    return json + "],\n" + volumes(slopes.Total) + "}";
}

int CommandSummary(TArgs& args, std::ostream& out)
{
    std::string file = args.Take("the project file");
    bool json = false;
    while (!args.Done()) {
        std::string option = args.Take("an option");
        if (option == "--json")
            json = true;
        else
            throw ECliUsage("summary does not know " + option);
    }
    if (!fs::is_regular_file(file))
        throw std::runtime_error("no project file " + file);
    // Read only: the project is loaded as it is, without a working copy. Everything is
    // read before anything is printed, so a file that fails halfway prints nothing.
    std::ostringstream text;
    try {
        TProjectFileLoad load = LoadProjectFile(file, true);
        WarnCli(load.Notes);
        auto model = load.Model;
        auto grid = TSquareGrid::Create(model);
        // The uncomputed squares are listed by name in JSON and only counted in the text form.
        const auto uncomputed = grid->UncomputedSquares();
        if (json) {
            std::vector<std::string> names;
            names.reserve(uncomputed.size());
            for (const TSquareBase* square : uncomputed) names.push_back(square->Name());
            WriteProjectJson(*model, names, text, SlopesJson(*grid));
        } else {
            TResultLabels labels = ResultLabelsOf(*grid);
            const TSlopeSettings slopes = ReadSlopeSettings(*model);
            // Every label comes from ResultLabelsOf, so these lines show the same values as the
            // application's result bar.
            text << "挖方(m3): " << labels.Excavation << "\n"
                 << "填方(m3): " << labels.Filling << "\n";
            // As the result bar shows them: magnitudes to three decimals.
            if (!labels.SlopeExcavation.empty()) {
                text << "边坡挖方(m3): " << labels.SlopeExcavation
                     << (slopes.InTotals ? "" : "（不计入总量）") << "\n"
                     << "边坡填方(m3): " << labels.SlopeFilling
                     << (slopes.InTotals ? "" : "（不计入总量）") << "\n";
            }
            text << "面积(m2): " << labels.Area << "\n"
                 << "平均设计标高(m): " << labels.H0 << "\n"
                 << "未计算方格: " << uncomputed.size() << "\n";
        }
    } catch (const EKDMException& e) {
        // The grid's checks and the fields' own errors do not know the file.
        std::string message = e.what();
        // Load errors and messages that already name the file pass through unchanged; any other
        // message gets the file's name in front.
        if (e.ErrorCode() != kdmeEngineLoad && message.find(file) == std::string::npos)
            message = "工程文件 " + file + " 无效：" + message;
        throw std::runtime_error(message);
    }
    // Printed only after everything above succeeded.
    out << text.str();
    return 0;
}

struct TExtraCommand {
    std::string Usage;
    TCliCommand Run;
};

std::map<std::string, TExtraCommand>& ExtraCommands()
{
    // Built on first use, so the table exists whenever AddCliCommand is first called.
    static std::map<std::string, TExtraCommand> commands;
    return commands;
}

int RunExtraCommand(const std::string& name, TArgs& args, std::ostream& out)
{
    std::vector<std::string> words;
    while (!args.Done()) words.push_back(args.Take("a word"));
    return ExtraCommands().at(name).Run(words, out);
}

}  // namespace

void AddCliCommand(const std::string& name, const std::string& usage, TCliCommand command)
{
    // Adding a name again replaces its earlier usage text and function.
    ExtraCommands()[name] = {usage, command};
}

std::string CliUsage()
{
    std::string extra;
    // The usage text of added commands, in name order because the table is a std::map.
    for (const auto& [name, command] : ExtraCommands()) extra += command.Usage;
    return "usage:\n"
           "  terrava-cli new OUT.ewcdb --rows R --cols C --side S [--name NAME] [--force]\n"
           "      [--origin E N] [--rotation DEG]\n"
           "  terrava-cli import FILE --natural NATURAL.csv [--design DESIGN.csv]\n"
           "  terrava-cli set FILE [--h0 X] [--auto-h0 on|off] [--side S] [--saddle-prisms "
           "on|off]\n"
           "      [--mode SQUARE 0|1|2] [--counted SQUARE on|off] [--only-extra SQUARE on|off]\n"
           "      [--extra SQUARE CUT FILL] [--natural SQUARE A|B|C|D VALUE]\n"
           "      [--design SQUARE A|B|C|D VALUE] [--square-h0 SQUARE VALUE]\n"
           "      [--subdivide SQUARE N] [--unsubdivide SQUARE] [--origin E N] [--rotation DEG]\n"
           "      [--boundary VERTICES.csv] [--keep-out VERTICES.csv]... [--no-boundary]\n"
           "      [--slope-cut M] [--slope-fill M] [--slopes-in-totals on|off]\n"
           "  terrava-cli summary FILE [--json]\n" +
           extra +
           "SQUARE is a square's name (FG2_3) or a child square's (FG2_3:1_2). Options of set\n"
           "apply in the order given. CSV files hold one line per row of nodes, top row\n"
           "first, one cell per node; an empty cell is a value not entered. --origin places the\n"
           "grid's first node (row 1, column 1) at easting E, northing N; --rotation turns the\n"
           "grid counter-clockwise about it (at 0 columns run east and rows south).\n";
}

void ChangeCliProject(const std::string& file, const std::function<void(TProjectDocument&)>& change)
{
    if (!fs::is_regular_file(file))
        throw std::runtime_error("no project file " + file);
    TTempFolder scratch(ScratchPrefix, TTempFolder::TOwnerLock::Held);
    TCliHost host;
    // Edits go to the working copy in the scratch folder; the project file changes only when
    // SaveFile succeeds, and an exception from change skips the save.
    auto document = TProjectDocument::Open(host, ScratchPlaces(scratch), file);
    WarnCli(document->OpenNotes());
    change(*document);
    if (!document->SaveFile())
        throw std::runtime_error("the project was not saved");
}

void CreateCliProject(const std::string& file, int rows, int cols, int side,
                      const TProjectSettings& settings,
                      const std::function<void(TProjectDocument&)>& fill)
{
    // Without --name, the project is named after the file: "site.ewcdb" gives "site".
    const std::string name = settings.Name ? *settings.Name : fs::path(file).stem().string();
    TTempFolder scratch(ScratchPrefix, TTempFolder::TOwnerLock::Held);
    TCliHost host(file);
    auto document = TProjectDocument::New(host, ScratchPlaces(scratch), name, cols, rows, side);
    WarnCli(document->OpenNotes());
    // New already took the name and the side length, so they are cleared. The settings command
    // runs only if another field is left, so a plain "new" runs no extra command.
    TProjectSettings rest = settings;
    rest.Name.reset();
    rest.SideLength.reset();
    const bool any = rest.H0 || rest.AutoH0 || rest.ExtraExcavation || rest.ExtraFilling ||
                     rest.Split || rest.Shares || rest.SaddleByPrisms || rest.OriginEasting ||
                     rest.OriginNorthing || rest.Rotation;
    if (any)
        RunSettings(*document, rest);
    if (fill)
        fill(*document);
    // Saving goes through the host's ChooseSaveFile, which answers with `file`.
    if (!document->SaveAsANewFile(TProjectDocument::SaveAsTitle))
        throw std::runtime_error("the project was not saved");
}

TProjectSettings CliProjectSettings(const std::string& file)
{
    if (!fs::is_regular_file(file))
        throw std::runtime_error("no project file " + file);
    TTempFolder scratch(ScratchPrefix, TTempFolder::TOwnerLock::Held);
    TCliHost host;
    // The document is opened only to read its settings and is never saved.
    auto document = TProjectDocument::Open(host, ScratchPlaces(scratch), file);
    return CurrentSettings(document->Grid());
}

void WarnCli(const std::vector<std::string>& notes)
{
    for (const auto& note : notes)
        (WarningStream ? *WarningStream : std::cerr) << "warning: " << note << "\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Set before any command runs, so warnings from opening projects go to this run's error
    // stream.
    WarningStream = &err;
    static const std::map<std::string, int (*)(TArgs&, std::ostream&)> commands = {
        {"new", CommandNew},
        {"import", CommandImport},
        {"set", CommandSet},
        {"summary", CommandSummary},
    };
    // With no words, the usage goes to err with status 2; an explicit request for help goes to out
    // with status 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << CliUsage();
        return args.empty() ? 2 : 0;
    }
    auto command = commands.find(args[0]);
    // An added command with the same name as a built-in one wins, because `extra` is checked first
    // below.
    const bool extra = ExtraCommands().count(args[0]) > 0;
    if (command == commands.end() && !extra) {
        err << "terrava-cli: unknown command \"" << args[0] << "\"\n" << CliUsage();
        return 2;
    }
    // What killed runs left behind goes before this run adds its own.
    RemoveStaleTempFolders(ScratchPrefix);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    TArgs words(rest);
    try {
        return extra ? RunExtraCommand(args[0], words, out) : command->second(words, out);
    } catch (const ECliUsage& e) {
        err << "terrava-cli " << args[0] << ": " << e.what() << "\n" << CliUsage();
        return 2;
    } catch (const std::exception& e) {
        err << "terrava-cli " << args[0] << ": " << e.what() << "\n";
        return 1;
    }
}
