/*
 * Implements the points and raster commands, which put survey elevations onto a project's grid
 * nodes. points reads a text point file in one of the --layout layouts, or a DXF drawing. Without
 * --fit-grid it imports into an existing project through ChangeCliProject. With it, the points are
 * read first, a grid is fitted around them, and a project is created through CreateCliProject
 * before the import runs. raster imports an elevation raster through ChangeCliProject. Both
 * prepare an import command, execute it on the document and print the import's summary.
 */
#include "SurveyCommands.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "CliCommands.h"
#include "CliError.h"
#include "DecimalText.h"
#include "DxfPointReader.h"
#include "EditCommands.h"
#include "GridFit.h"
#include "PointImport.h"
#include "ProjectDocument.h"
#include "RasterImport.h"

namespace {

// Compares the last four characters case-insensitively: site.DXF counts as a drawing, and a name
// shorter than four characters never does.
bool IsDxfFileName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".dxf";
}

bool SurfaceIsNatural(const std::string& text)
{
    if (text == "natural")
        return true;
    if (text == "design")
        return false;
    throw ECliUsage("--surface takes natural or design, not \"" + text + "\"");
}

// args[0] is the project file and args[1] the point file, so options start at index 2. summary is
// filled inside whichever callback runs and printed once at the end.
int CommandPoints(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() < 2)
        throw ECliUsage("points needs the project file and the point file");
    const std::string& file = args[0];
    const std::string& pointFile = args[1];
    TPointImportOptions options;
    int fitSide = 0;
    bool fitTurn = false;
    TDxfPointOptions dxf;
    bool dxfOption = false;
    for (std::size_t k = 2; k < args.size(); ++k) {
        const std::string& option = args[k];
        // Returns a reference into args, which outlives the loop, and advances k past the value; a
        // missing value is a usage error naming what was expected.
        auto value = [&](const char* what) -> const std::string& {
            if (k + 1 >= args.size())
                throw ECliUsage("missing " + std::string(what));
            return args[++k];
        };
        if (option == "--layout") {
            const std::string& name = value("the layout");
            try {
                // SurveyLayoutNamed signals an unknown name with invalid_argument, which becomes a
                // usage error listing the accepted names.
                options.Read.Layout = SurveyLayoutNamed(name);
            } catch (const std::invalid_argument&) {
                throw ECliUsage("--layout takes auto, cn5, cn4 or xyz, not \"" + name + "\"");
            }
        } else if (option == "--surface") {
            options.Natural = SurfaceIsNatural(value("the surface"));
        } else if (option == "--method") {
            const std::string& method = value("the method");
            if (method == "tin")
                options.Method = TInterpolationMethod::Tin;
            else if (method == "natural-neighbour")
                options.Method = TInterpolationMethod::NaturalNeighbour;
            else
                throw ECliUsage("--method takes tin or natural-neighbour, not \"" + method + "\"");
        } else if (option == "--max-edge") {
            const std::string& text = value("the longest edge");
            auto length = ParseFloatText(text);
            // Zero and negative lengths are refused, as well as text that is not a number.
            if (!length || *length <= 0)
                throw ECliUsage("--max-edge needs a length above 0, not \"" + text + "\"");
            options.MaxEdge = *length;
        } else if (option == "--duplicates") {
            const std::string& policy = value("first or mean");
            if (policy == "first")
                options.Duplicates = TDuplicatePolicy::KeepFirst;
            else if (policy == "mean")
                options.Duplicates = TDuplicatePolicy::Mean;
            else
                throw ECliUsage("--duplicates takes first or mean, not \"" + policy + "\"");
        } else if (option == "--skip-bad-lines") {
            options.Read.SkipBadLines = true;
        } else if (option == "--fit-grid") {
            const std::string& text = value("the side length");
            auto length = ParseIntegerText(text);
            // Only whole metres from 1 to 1000000 are accepted, so the cast to int below cannot
            // overflow.
            if (!length || *length < 1 || *length > 1000000)
                throw ECliUsage("--fit-grid needs a whole side length in metres, not \"" + text +
                                "\"");
            fitSide = static_cast<int>(*length);
        } else if (option == "--fit-turn") {
            fitTurn = true;
        } else if (option == "--dxf-layer") {
            dxf.Layer = value("the layer");
            dxfOption = true;
        } else if (option == "--dxf-block") {
            dxf.Block = value("the block");
            dxfOption = true;
        } else if (option == "--dxf-entities") {
            const std::string& kinds = value("points, texts or polylines");
            // The listed kinds replace the defaults: all three are cleared, then each named one is
            // set. Example: for "points,texts" the comma is found at 6 and points is taken; then
            // no comma is found, so texts runs to the end and from becomes 13, ending the loop.
            // Because the loop runs while from <= size, an empty list or a trailing comma yields
            // an empty kind, which is refused.
            dxf.Points = dxf.Texts = dxf.Polylines = false;
            std::size_t from = 0;
            while (from <= kinds.size()) {
                const std::size_t comma = std::min(kinds.find(',', from), kinds.size());
                const std::string kind = kinds.substr(from, comma - from);
                if (kind == "points")
                    dxf.Points = true;
                else if (kind == "texts")
                    dxf.Texts = true;
                else if (kind == "polylines")
                    dxf.Polylines = true;
                else
                    throw ECliUsage("--dxf-entities takes points, texts and polylines, not \"" +
                                    kind + "\"");
                from = comma + 1;
            }
            dxfOption = true;
        } else {
            throw ECliUsage("points does not know " + option);
        }
    }
    // These cross-checks run after all options are read, so option order does not matter; the DXF
    // options are refused for any file not ending in .dxf.
    if (fitTurn && !fitSide)
        throw ECliUsage("--fit-turn goes with --fit-grid");
    const bool isDxf = IsDxfFileName(pointFile);
    if (dxfOption && !isDxf)
        throw ECliUsage("the --dxf options are for a .dxf drawing");
    TPointImportSummary summary;
    if (fitSide) {
        // The file is read and the grid fitted before anything is written; a project there
        // keeps its name and settings, and its grid is made anew over the points.
        TSurveyPointFile points = isDxf ? ReadDxfSurveyPoints(pointFile, dxf)
                                        : ReadSurveyPoints(pointFile, options.Read);
        TGridFit fit;
        try {
            fit = FitGridToPoints(points.Points, fitSide, fitTurn);
        } catch (const std::invalid_argument& error) {
            throw std::runtime_error(pointFile + ": " + error.what());
        }
        TProjectSettings settings;
        // An existing project supplies its settings; only the origin and rotation are replaced
        // with the fitted placement.
        if (std::filesystem::exists(file))
            settings = CliProjectSettings(file);
        settings.OriginEasting = fit.Placement.OriginEasting;
        settings.OriginNorthing = fit.Placement.OriginNorthing;
        settings.Rotation = fit.Placement.RotationDegrees;
        CreateCliProject(file, fit.Rows, fit.Cols, fitSide, settings,
                         [&](TProjectDocument& document) {
                             // points is moved into the import and is not used after this
                             // callback.
                             TPointImport import =
                                 PreparePointImport(document.Grid(), std::move(points), options);
                             summary = std::move(import.Summary);
                             document.Execute(*import.Command);
                         });
        // The fitted-grid line comes before the import report, which both paths print.
        out << "fitted the grid: " << fit.Rows << " x " << fit.Cols << " squares of " << fitSide
            << " m, first node at " << FormatGeneral(fit.Placement.OriginEasting) << ", "
            << FormatGeneral(fit.Placement.OriginNorthing) << ", turned "
            << FormatGeneral(fit.Placement.RotationDegrees) << " degrees\n";
    } else {
        ChangeCliProject(file, [&](TProjectDocument& document) {
            // A DXF drawing is read into points inside the callback; a text point file is passed
            // by path together with options.
            TPointImport import =
                isDxf ? PreparePointImport(document.Grid(), ReadDxfSurveyPoints(pointFile, dxf),
                                           options)
                      : PreparePointImport(document.Grid(), pointFile, options);
            summary = std::move(import.Summary);
            document.Execute(*import.Command);
        });
    }
    out << PointImportReport(summary);
    return 0;
}

int CommandRaster(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() < 2)
        throw ECliUsage("raster needs the project file and the raster");
    // The raster goes onto the natural surface unless --surface design is given.
    bool natural = true;
    for (std::size_t k = 2; k < args.size(); ++k) {
        // A --surface with no value falls to the else branch and is reported as an unknown option.
        if (args[k] == "--surface" && k + 1 < args.size())
            natural = SurfaceIsNatural(args[++k]);
        else
            throw ECliUsage("raster does not know " + args[k]);
    }
    // summary is copied out of the callback and printed only after ChangeCliProject returns.
    TRasterImportSummary summary;
    ChangeCliProject(args[0], [&](TProjectDocument& document) {
        TRasterImport import = PrepareRasterImport(document.Grid(), args[1], natural);
        summary = import.Summary;
        document.Execute(*import.Command);
    });
    out << RasterImportReport(summary);
    return 0;
}

}  // namespace

// Registers points and raster with their usage texts.
void RegisterSurveyCommands()
{
    AddCliCommand(
        "points",
        "  terrava-cli points FILE POINTS [--layout auto|cn5|cn4|xyz]\n"
        "      [--surface natural|design] [--method tin|natural-neighbour]\n"
        "      [--max-edge L] [--duplicates first|mean] [--skip-bad-lines]\n"
        "      [--dxf-layer LAYER] [--dxf-block BLOCK] [--dxf-entities points,texts,polylines]\n"
        "      [--fit-grid SIDE [--fit-turn]]\n"
        "      survey points onto the nodes (点名,编码,Y,X,H; 点名,Y,X,H; x,y,z), or from a\n"
        "      .dxf drawing: points with Z, elevation texts, inserts of BLOCK, contours;\n"
        "      --fit-grid first makes the grid anew (FILE may be new) with the\n"
        "      fewest squares of SIDE m that cover the points, square to the map\n"
        "      or, with --fit-turn, turned to the points' smallest rectangle\n",
        CommandPoints);
    AddCliCommand("raster",
                  "  terrava-cli raster FILE RASTER [--surface natural|design]\n"
                  "      an elevation raster (GeoTIFF, ESRI ASCII) onto the nodes\n",
                  CommandRaster);
}
