/*
 * Implements report. It parses the project, template and output paths, loads the project read only
 * into a model of its own, and fills the report engine's data store from it. It lays the pages out
 * with a progress line on standard error, then exports them to PDF, PNG images or both through one
 * exporter.
 */
#include "ReportCommand.h"

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>

#include "CliCommands.h"
#include "CliError.h"
#include "CliProgress.h"
#include "KDMEngineUtils.h"
#include "KDMReportDataSource.h"
#include "LVXDescriptionText.h"
#include "LVXEngineUtils.h"
#include "LVXReportObjects.h"
#include "OffscreenApplication.h"
#include "reportFram.h"

namespace {

struct TReportRequest {
    std::string ProjectFile;
    std::string TemplateFile;
    std::optional<std::string> Pdf;
    std::optional<std::string> ImageFolder;
};

// Rejects an empty output path; the --template value does not pass through here.
std::string ExportPath(const std::string& option, const std::string& path)
{
    if (path.empty())
        throw ECliUsage(option + " needs a path");
    return path;
}

TReportRequest ParseReportArgs(const std::vector<std::string>& args)
{
    TReportRequest request;
    std::optional<std::string> templateFile;
    std::optional<std::string> projectFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--pdf" || word == "--png" || word == "--template") {
            if (i + 1 >= args.size())
                throw ECliUsage(word + " needs a path");
            const std::string& value = args[++i];
            // slot refers to whichever optional the word fills, so the duplicate check and the
            // assignment below serve all three options alike.
            auto& slot = word == "--pdf"   ? request.Pdf
                         : word == "--png" ? request.ImageFolder
                                           : templateFile;
            if (slot)
                throw ECliUsage(word + " is given twice");
            slot = word == "--template" ? value : ExportPath(word, value);
        } else if (word.rfind("--", 0) == 0) {
            throw ECliUsage("report does not know the option " + word);
        } else if (projectFile) {
            throw ECliUsage("report takes one project file, not also \"" + word + "\"");
        } else {
            projectFile = word;
        }
    }
    if (!projectFile)
        throw ECliUsage("report needs the project file");
    if (!request.Pdf && !request.ImageFolder)
        throw ECliUsage("report needs --pdf OUT.pdf, --png FOLDER or both");
    request.ProjectFile = *projectFile;
    // Without --template, the report frame's default template file name is used.
    request.TemplateFile = templateFile.value_or(TEWClvxReportFrame::TemplateFileName());
    return request;
}

int CommandReport(const std::vector<std::string>& args, std::ostream& out)
{
    const TReportRequest request = ParseReportArgs(args);
    if (!std::filesystem::is_regular_file(request.ProjectFile))
        throw std::runtime_error("no project file " + request.ProjectFile);

    // Read only into a model of its own, as summary and export read it.
    auto model = LoadReportModel(request.ProjectFile, true);

    // Declared first, so the engine's objects are gone before the application is.
    std::unique_ptr<QApplication> application = OffscreenApplication<QApplication>();
    TLVXReportObjects report(LVXEngine());
    report.MetaData->LoadFromFile(request.TemplateFile);
    FillReportDataStore(report.Store.Get(), model.Get());
    TCliProgress progress = TCliProgress::ForStandardError();
    // Finish follows each engine call, so the lines printed to out do not share a line with the
    // progress line when both streams go to one terminal.
    const bool built = report.Build(&progress);
    progress.Finish();
    // A false result from Build means no pages were laid out; it is a runtime error, so no usage
    // hint is shown.
    if (!built)
        throw std::runtime_error("the report engine laid out no pages");
    out << report.Pages->PageCount() << " pages\n";

    // One exporter serves both outputs; each path goes through LVXDescriptionValue before joining
    // the description string.
    auto exporter = report.NewExporter(&progress);
    if (request.Pdf) {
        exporter->Export("provider=pdfwriter; path=" + LVXDescriptionValue(*request.Pdf));
        progress.Finish();
        out << "wrote " << *request.Pdf << "\n";
    }
    if (request.ImageFolder) {
        // The image export's result is reported as the number of images written.
        const int images = exporter->Export(
            "provider=imagewriter; path=" + LVXDescriptionValue(*request.ImageFolder) +
            "; type=png");
        progress.Finish();
        out << "wrote " << images << " images to " << *request.ImageFolder << "\n";
    }
    return 0;
}

}  // namespace

void RegisterReportCommand()
{
    AddCliCommand("report",
                  "  terrava-cli report FILE [--pdf OUT.pdf] [--png FOLDER] [--template T]\n"
                  "      the quantity report as the program prints it, to PDF and/or one\n"
                  "      PNG image per page (at least one of them); the template is\n"
                  "      report.xml beside the tool unless T is given\n",
                  CommandReport);
}
