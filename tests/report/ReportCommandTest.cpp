// The quantity report end to end: the real engine library building the shipped template
// over the data bridge, and the tool writing it to PDF and page images.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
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

// The soil split of a real project, whose shares are stored as fractions: each soil's
// volumes are its share of the totals, and the shares and volumes add up to them.
TEST_F(ReportCommandTest, SoilSplitIsTheSharesOfTheTotals)
{
    Site.Grid->SetCalcWithSoilComposition(true);
    Site.Grid->SetPersentOfEarth(0.4);
    Site.Grid->SetPersentOfFlabbyStone(0.3);
    Site.Grid->SetPersentOfNormalStone(0.2);
    Site.Grid->SetPersentOfMud(0.1);
    Site.Grid->SetExtraExcavationVolume(12.5);
    Site.Save(Project());
    const double cut = std::fabs(Site.Grid->ExcavationVolume());
    const double fill = Site.Grid->FillingVolume();
    ASSERT_GT(cut, 1);
    ASSERT_GT(fill, 1);

    TLVXReportObjects report(LoadLVXEngineFrom(EngineLibrary()));
    report.MetaData->LoadFromFile(ProgramFolder() + "report.xml");
    FillReportDataStore(report.Store.Get(), LoadReportModel(Project()).Get());
    auto result = report.NewBuilder()->BuildResult();
    ASSERT_TRUE(result);
    std::vector<std::vector<std::string>> rows;
    int section = -1;
    for (int r = 0; r < result->RowCount(); ++r) {
        std::vector<std::string> texts;
        for (int c = 0; c < result->ColumnCount(); ++c)
            if (!result->Cell(r, c).Text.empty())
                texts.push_back(result->Cell(r, c).Text);
        if (!texts.empty() && texts[0] == "五、按土质组成分配")
            section = r;
        rows.push_back(texts);
    }
    ASSERT_GE(section, 0);
    const auto fixed = [](double value, int decimals) {
        return QString::number(value, 'f', decimals).toStdString();
    };
    const struct {
        const char* Soil;
        double Share;
    } soils[] = {{"土方", 0.4}, {"松次石", 0.3}, {"普坚石", 0.2}, {"淤泥", 0.1}, {"合计", 1.0}};
    for (int i = 0; i < 5; ++i) {
        const auto& row = rows[section + 2 + i];
        SCOPED_TRACE(soils[i].Soil);
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], soils[i].Soil);
        EXPECT_EQ(row[1], fixed(soils[i].Share * 100, 2));
        EXPECT_EQ(row[2], fixed(cut * soils[i].Share, 3));
        EXPECT_EQ(row[3], fixed(fill * soils[i].Share, 3));
    }
}

// The plan of a 20 x 30 site at its scale: every square's name and volumes can be read
// from the text of the PDF's plan sheets.
TEST_F(ReportCommandTest, PlanSheetsOfALargerSiteCarryEverySquare)
{
    TTestGrid site = TTestGrid::Make(20, 30);
    for (int i = 1; i <= 21; ++i)
        for (int j = 1; j <= 31; ++j)
            site.Grid->SetNodeNatural(
                i, j, QString::number(100 + 0.01 * ((i * 7 + j * 3) % 60), 'f', 2).toStdString());
    site.Grid->SetH0("100.25");
    site.Grid->CalculateAll();
    const std::string project = Folder.File("large.ewcdb");
    site.Save(project);
    const std::string pdf = Folder.File("large.pdf");
    const TRun run = RunTool("report " + Quoted(project) + " --pdf " + Quoted(pdf));
    ASSERT_EQ(run.Status, 0) << run.Errors;
    // The sheets' pages, known by their joining notes, without blanks.
    std::string sheets;
    std::string all = ::Run("pdftotext " + Quoted(pdf) + " -").Output;
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\f', at), all.size());
        const std::string page = all.substr(at, end - at);
        if (page.find("接图：") != std::string::npos)
            sheets += page + "\n";
        at = end + 1;
    }
    ASSERT_NE(sheets.find("比例1:1000"), std::string::npos) << sheets.substr(0, 300);
    // A text that stands as a whole, not as the start of a longer name.
    const auto shown = [&](const std::string& text) {
        for (std::size_t at = sheets.find(text); at != std::string::npos;
             at = sheets.find(text, at + 1)) {
            const char next = sheets[at + text.size()];
            if (next < '0' || next > '9')
                return true;
        }
        return false;
    };
    const auto fixed = [](double value) { return QString::number(value, 'f', 3).toStdString(); };
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 30; ++c) {
            const TSingleSquare& square = site.Square(r, c);
            EXPECT_TRUE(shown(square.Name())) << square.Name();
            EXPECT_TRUE(shown("挖" + fixed(std::fabs(square.ExcavationVolume())))) << square.Name();
            EXPECT_TRUE(shown("填" + fixed(square.FillingVolume()))) << square.Name();
        }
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
    // Standard error is a file here: no progress lines in it (Qt may still warn there).
    EXPECT_EQ(run.Errors.find("pages: "), std::string::npos) << run.Errors;
    EXPECT_EQ(run.Errors.find('\r'), std::string::npos) << run.Errors;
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

// On a terminal the tool tells how far it is: rows made and laid out, pages written, each
// step up to its end; the report's own lines still come on standard output.
TEST_F(ReportCommandTest, ToolShowsProgressOnATerminal)
{
    const std::string pdf = Folder.File("report.pdf");
    // script gives the tool a terminal and copies what it writes there.
    const TRun run = ::Run(
        "script -qec " +
        Quoted(std::string(TERRAVA_CLI) + " report " + Project() + " --pdf " + pdf) + " /dev/null");
    ASSERT_EQ(run.Status, 0) << run.Output;
    const int pages = PdfPages(pdf);
    ASSERT_GT(pages, 0);
    for (const std::string& line :
         {std::string("building rows: "), std::string("laying out rows on pages: "),
          "writing pages: " + std::to_string(pages) + "/" + std::to_string(pages) + " (100 %)"})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    EXPECT_NE(run.Output.find(std::to_string(pages) + " pages"), std::string::npos);
}

// A semicolon is as good a character in a path as any other.
TEST_F(ReportCommandTest, ToolWritesToPathsWithSemicolons)
{
    const std::string pdf = Folder.File("a;b.pdf");
    const std::string images = Folder.File("p;q");
    const TRun run = RunTool("report " + Quoted(Project()) + " --pdf " + Quoted(pdf) + " --png " +
                             Quoted(images));
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const int pages = std::atoi(run.Output.c_str());
    EXPECT_GT(pages, 0);
    EXPECT_EQ(PdfPages(pdf), pages);
    EXPECT_TRUE(std::filesystem::exists(images + "/page-001.png"));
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
        {"report " + site + " --pdf ''", 2},  // an empty path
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
