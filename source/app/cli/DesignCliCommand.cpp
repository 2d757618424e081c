/*
 * Implements the design command. It parses the options into a design request and solves the design
 * surface on the project's grid inside ChangeCliProject. It executes a TApplyDesign command only
 * when some option asks for a change, then prints the solution as text or JSON. Conflicting
 * options are checked after the whole line is read, so option order does not matter.
 */
#include "DesignCliCommand.h"

#include <ostream>
#include <sstream>

#include "BlankText.h"
#include "CliCommands.h"
#include "CliError.h"
#include "DecimalText.h"
#include "DesignCommand.h"
#include "DesignSolution.h"
#include "ProjectDocument.h"
#include "ProjectJson.h"

namespace {

struct TDesignOptions {
    TDesignRequest Request;
    bool Json = false;
    // Anything to write: a surface, a balance or a swell value.
    bool Changes() const
    {
        const TDesignRequest& r = Request;
        return r.Kind || r.Balance || r.Ks || r.KsFinal || r.Import || r.Export;
    }
};

// args[0] is the project file, so options start at index 1. The number lambda consumes the next
// argument and advances k itself, so a two-value option such as --reference simply calls it twice.
TDesignOptions ParseOptions(const std::vector<std::string>& args)
{
    TDesignOptions options;
    TDesignRequest& request = options.Request;
    bool minSlope = false;
    // Allows one kind per command line; a second kind is rejected, even the same one repeated.
    auto setKind = [&](TDesignKind kind) {
        if (request.Kind)
            throw ECliUsage("design takes one of --level, --slopes and --best-fit");
        request.Kind = kind;
    };
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& option = args[k];
        auto number = [&](const char* what) {
            if (k + 1 >= args.size())
                throw ECliUsage(option + " needs " + what);
            const std::string& text = args[++k];
            auto value = ParseFloatText(text);
            if (!value)
                throw ECliUsage(option + " needs " + what + ", not \"" + text + "\"");
            return *value;
        };
        if (option == "--level") {
            setKind(dkLevel);
            // After IsDecimalText accepts it, H0 is kept as trimmed text rather than converted to
            // a number.
            if (k + 1 >= args.size() || !IsDecimalText(args[k + 1]))
                throw ECliUsage("--level needs the design elevation H0");
            request.H0 = std::string(TrimBlanks(args[++k]));
        } else if (option == "--slopes") {
            setKind(dkSlopes);
            request.SlopeX = number("the slope along the columns IX (per mille)");
            request.SlopeY = number("the slope along the rows IY (per mille)");
        } else if (option == "--best-fit") {
            setKind(dkBestFit);
        } else if (option == "--min-slope") {
            request.MinSlope = number("the least slope S (per mille)");
            minSlope = true;
        } else if (option == "--h0") {
            if (k + 1 >= args.size() || !IsDecimalText(args[k + 1]))
                throw ECliUsage("--h0 needs the height at the reference point");
            request.H0 = std::string(TrimBlanks(args[++k]));
        } else if (option == "--reference") {
            const double x = number("the reference point X Y (m)");
            request.Reference = TSitePoint{x, number("the reference point X Y (m)")};
        } else if (option == "--balance") {
            request.Balance = true;
        } else if (option == "--ks") {
            request.Ks = number("Ks");
        } else if (option == "--ks-final") {
            request.KsFinal = number("Ks'");
        } else if (option == "--import") {
            request.Import = number("the volume to bring in (m3)");
        } else if (option == "--export") {
            request.Export = number("the volume to take away (m3)");
        } else if (option == "--json") {
            options.Json = true;
        } else {
            throw ECliUsage("design does not know " + option);
        }
    }
    // These checks run after every option is read, so --min-slope may come before --best-fit.
    if (minSlope && request.Kind != dkBestFit)
        throw ECliUsage("--min-slope goes with --best-fit");
    if (request.H0 && request.Kind == dkBestFit)
        throw ECliUsage("--best-fit finds its own height; --h0 goes with --slopes");
    return options;
}

// Both forms carry the same values. A missing balance or average height is null in JSON and a dash
// in text, except that the text form leaves the balance line out entirely.
std::string Report(const TDesignSolution& s, bool json)
{
    std::ostringstream out;
    const TDesignPlane& plane = s.Design.Plane;
    const TSwellTotals& v = s.Swell;
    if (json) {
        out << "{\"surface\":" << DesignJson(s.Design)
            << ",\"shift\":" << (s.Balance ? JsonNumber(s.Balance->Shift) : "null")
            << ",\"averageH0\":" << (s.AverageH0 ? JsonNumber(*s.AverageH0) : "null")
            << ",\"totals\":{\"cutBank\":" << JsonNumber(v.CutBank)
            << ",\"cutLoose\":" << JsonNumber(v.CutLoose)
            << ",\"cutCompacted\":" << JsonNumber(v.CutCompacted)
            << ",\"fill\":" << JsonNumber(v.Fill) << ",\"haul\":" << JsonNumber(v.Haul)
            << ",\"surplus\":" << JsonNumber(v.Surplus) << "}}\n";
        return out.str();
    }
    // Indexed by the design kind's value in the order level, sloped, best fit, the same order
    // DesignJson uses.
    static const char* kinds[] = {"水平面", "坡度面", "最佳拟合面"};
    out << "设计面: " << kinds[s.Design.Kind] << "\n"
        << "设计标高 H0(m): " << (plane.H0.empty() ? "-" : plane.H0) << "\n"
        << "列向坡度 ix(‰): " << FormatGeneral(plane.SlopeX) << "\n"
        << "行向坡度 iy(‰): " << FormatGeneral(plane.SlopeY) << "\n"
        << "基准点(m): " << FormatGeneral(plane.RefX) << ", " << FormatGeneral(plane.RefY) << "\n";
    if (s.Balance)
        out << "平衡升降(m): " << FormatGeneral(s.Balance->Shift) << "\n";
    out << "平均设计标高(m): " << (s.AverageH0 ? FormatGeneral(*s.AverageH0) : "-") << "\n"
        << "挖方自然方(m3): " << FormatGeneral(v.CutBank) << "\n"
        << "挖方松方(m3): " << FormatGeneral(v.CutLoose) << "\n"
        << "挖方压实方(m3): " << FormatGeneral(v.CutCompacted) << "\n"
        << "填方(m3): " << FormatGeneral(v.Fill) << "\n"
        << "运土量(m3): " << FormatGeneral(v.Haul) << "\n"
        << "余土(m3): " << FormatGeneral(v.Surplus) << "\n";
    return out.str();
}

// The solution is always computed and reported, but the document only gets a command when
// Changes() holds, so --json alone or no options just reports. The report reaches out only after
// ChangeCliProject returns, so an exception from solving or changing prints nothing.
int CommandDesign(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.empty())
        throw ECliUsage("design needs the project file");
    const TDesignOptions options = ParseOptions(args);
    std::string report;
    ChangeCliProject(args[0], [&](TProjectDocument& document) {
        TDesignSolution solution = SolveDesign(document.Grid(), options.Request);
        if (options.Changes()) {
            TApplyDesign command(solution.Design);
            document.Execute(command);
        }
        report = Report(solution, options.Json);
    });
    out << report;
    return 0;
}

}  // namespace

// Registers the command under the name design with its usage text.
void RegisterDesignCommand()
{
    AddCliCommand(
        "design",
        "  terrava-cli design FILE [--level H0 | --slopes IX IY [--h0 H] | --best-fit\n"
        "      [--min-slope S]] [--reference X Y] [--balance] [--ks KS] [--ks-final KS1]\n"
        "      [--import V] [--export V] [--json]\n"
        "      the design surface: level, sloped IX, IY per mille along the columns and rows\n"
        "      through the reference point (metres from the first node; the site's centre\n"
        "      by default), or the best fit to the ground with at least S per mille; with\n"
        "      --balance raised or lowered until cut x KS1 + import - export = fill\n",
        CommandDesign);
}
