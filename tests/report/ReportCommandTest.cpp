// The quantity report end to end: the real engine library building the shipped template
// over the data bridge, and the tool writing it to PDF and page images.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "KDMReportDataSource.h"
#include "LVXEngineUtils.h"
#include "LVXReportObjects.h"
#include "LocalFiles.h"
#include "SmallSite.h"

namespace {

// A command's exit status, what it printed and what it complained about.
struct TRun {
    int Status = -1;
    std::string Output;
    std::string Errors;
};

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Runs a shell command: its status and standard output.
TRun Run(const std::string& command)
{
    TRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        run.Output.append(buffer, n);
    const int status = pclose(pipe.release());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TRun RunTool(const std::string& arguments)
{
    TTempFolder folder;
    const std::string errors = folder.File("errors.txt");
    TRun run = Run(std::string(TERRAVA_CLI) + " " + arguments + " 2>" + Quoted(errors));
    run.Errors = ReadFileBytes(errors).value_or("");
    return run;
}

// The page count pdfinfo reads from a file; -1 when it reads none.
int PdfPages(const std::string& path)
{
    const TRun run = Run("pdfinfo " + Quoted(path) + " 2>/dev/null");
    const std::size_t at = run.Output.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(run.Output.substr(at + 6));
}

// The engine library beside the tests, as the program would find it beside itself.
std::string EngineLibrary()
{
    return ProgramFolder() + "libLVXEngine.so";
}

// A 2 x 3 site with elevations, FG1_2 subdivided in two, saved.
class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Site = MakeSmallSite();
        Site.Grid->SetName("验收场地");
        Site.Grid->CalculateAll();
        Site.Save(Project());
    }
    std::string Project() const { return Folder.File("site.ewcdb"); }

    TTempFolder Folder;
    TTestGrid Site;
};

// The texts of a result matrix, one per cell.
std::vector<std::string> Texts(ILVXResultMatrix& result)
{
    std::vector<std::string> texts;
    for (int r = 0; r < result.RowCount(); ++r) {
        for (int c = 0; c < result.ColumnCount(); ++c) texts.push_back(result.Cell(r, c).Text);
    }
    return texts;
}

// Whether a cell shows the text, after the indent of a child row if any.
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& cell) {
        return cell.size() >= text.size() &&
               cell.compare(cell.size() - text.size(), text.size(), text) == 0;
    });
}

// The shipped template over the bridge: the squares, their children and the project's
// name reach the built report.
TEST_F(ReportCommandTest, ShippedTemplateBuildsOverTheProjectsTables)
{
    TLVXReportObjects report(LoadLVXEngineFrom(EngineLibrary()));
    report.MetaData->LoadFromFile(ProgramFolder() + "report.xml");
    FillReportDataStore(report.Store.Get(), LoadReportModel(Project()).Get());
    ASSERT_EQ(report.Store->DataSourceCount(), 3);
    auto builder = report.NewBuilder();

    auto result = builder->BuildResult();
    ASSERT_TRUE(result);
    const auto texts = Texts(*result);
    for (const char* text : {"验收场地", "FG1_1", "FG2_3", "FG1_2:1_1", "FG1_2:2_2"})
        EXPECT_TRUE(Has(texts, text)) << text;
    ASSERT_TRUE(builder->Paginate(result.Get()));
    EXPECT_GT(report.Pages->PageCount(), 0);
}

TEST_F(ReportCommandTest, ToolWritesThePagesToPdfAndImages)
{
    const std::string pdf = Folder.File("report.pdf");
    const std::string images = Folder.File("pages");
    const TRun run = RunTool("report " + Quoted(Project()) + " --pdf " + Quoted(pdf) + " --png " +
                             Quoted(images));
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const int pages = std::atoi(run.Output.c_str());
    ASSERT_GT(pages, 0) << run.Output;
    EXPECT_NE(run.Output.find(std::to_string(pages) + " pages"), std::string::npos) << run.Output;

    EXPECT_EQ(PdfPages(pdf), pages);
    int pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.path().extension(), ".png");
        const QImage image(QString::fromStdString(entry.path().string()));
        EXPECT_FALSE(image.isNull());
        ++pngs;
    }
    EXPECT_EQ(pngs, pages);
}

TEST_F(ReportCommandTest, ToolRefusesBadCommandLinesAndReportsFailures)
{
    const std::string site = Quoted(Project());
    const std::string pdf = Quoted(Folder.File("out.pdf"));
    struct {
        std::string Arguments;
        int Status;
    } cases[] = {
        {"report " + site, 2},             // nothing to write
        {"report --pdf " + pdf, 2},        // no project
        {"report " + site + " --pdf", 2},  // an option without its path
        {"report " + site + " --pdf " + pdf + " --pdf " + pdf, 2},
        {"report " + site + " " + site + " --pdf " + pdf, 2},
        {"report " + site + " --pdf " + pdf + " --landscape", 2},
        {"report " + site + " --pdf " + Quoted(Folder.File("a;b.pdf")), 2},
        {"report " + Quoted(Folder.File("none.ewcdb")) + " --pdf " + pdf, 1},
        {"report " + site + " --template " + Quoted(Folder.File("none.xml")) + " --pdf " + pdf, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TRun run = RunTool(c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Errors;
        EXPECT_NE(run.Errors.find("terrava-cli report: "), std::string::npos) << run.Errors;
    }
    EXPECT_FALSE(std::filesystem::exists(Folder.File("out.pdf")));
    // The template's own error names the missing file.
    const TRun missing = RunTool("report " + site + " --template " +
                                 Quoted(Folder.File("none.xml")) + " --pdf " + pdf);
    EXPECT_NE(missing.Errors.find("none.xml"), std::string::npos) << missing.Errors;
}

}  // namespace
