// A project's table exported as the program and the tool export it, each file read back
// by an independent reader: xlrd for Excel 97, openpyxl for Excel 2007.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <cstdio>
#include <filesystem>

#include "DataPlatformTestSupport.h"
#include "FakeGridContent.h"
#include "KDMDBGrid.h"
#include "KDMDBGridUtils.h"
#include "KDMSquareStates.h"
#include "LocalFiles.h"
#include "SampleSiteProject.h"
#include "SmallSite.h"
#include "XlsReadBack.h"

namespace {

using json = nlohmann::json;

json ReadXlsxBack(const std::string& path)
{
    return RunJsonReader(TERRAVA_TEST_TOOLS "/xlsx_dump.py", path);
}

// The cell's [kind, value], or null when the reader saw none there.
json CellAt(const json& sheet, int row, int column)
{
    for (const json& cell : sheet["cells"]) {
        if (cell[0] == row && cell[1] == column)
            return json::array({cell[2], cell[3]});
    }
    return nullptr;
}

int XfAt(const json& sheet, int row, int column)
{
    for (const json& cell : sheet["cells"]) {
        if (cell[0] == row && cell[1] == column)
            return cell[4];
    }
    ADD_FAILURE() << "no cell at " << row << ", " << column;
    return 0;
}

// Every cell's place, kind and value, without its format.
json Values(const json& sheet)
{
    json values = json::array();
    for (const json& cell : sheet["cells"])
        values.push_back(json::array({cell[0], cell[1], cell[2], cell[3]}));
    return values;
}

// Every record of an Excel 97 workbook's stream: the globals and each sheet, EOF after EOF.
std::vector<std::pair<std::uint16_t, std::string>> AllRecords(const std::string& path)
{
    const std::string stream = ReadWorkbookStreamBack(path);
    std::vector<std::pair<std::uint16_t, std::string>> all;
    for (std::size_t offset = 0; offset + 4 <= stream.size();) {
        const auto part = BiffRecords(stream, offset);
        for (const auto& record : part) offset += 4 + record.second.size();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Where two Excel 97 workbooks first differ, record by record; empty when they do not.
std::string FirstRecordDifference(const std::string& path, const std::string& expectedPath)
{
    const auto records = AllRecords(path);
    const auto expected = AllRecords(expectedPath);
    for (std::size_t i = 0; i < std::max(records.size(), expected.size()); ++i) {
        if (i >= records.size() || i >= expected.size() || records[i] != expected[i]) {
            auto type = [](const auto& list, std::size_t k) {
                return k < list.size() ? std::to_string(list[k].first) : std::string("none");
            };
            return "record " + std::to_string(i) + " of " + std::to_string(expected.size()) +
                   ": type " + type(records, i) + " where " + type(expected, i) + " was expected";
        }
    }
    return {};
}

// A 2 x 3 site with elevations, FG1_2 subdivided in two, FG2_1 not counted.
class KDMDBGridExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Site = MakeSmallSite();
        Site.Square(2, 1).SetNeedCalc(false);
        // As a project is saved: computed, its uncomputed squares marked as the program
        // and the tool mark them.
        Site.Grid->CalculateAll();
        Source = MakeSource(Site);
        MarkUncomputedSquares(*Source);
        Grid = MakeShippedGrid(*Source);
    }
    void TearDown() override
    {
        Grid.reset();
        Source.reset();
    }
    int Column(const char* field) const { return ColumnOf(*Source, field); }
    std::string Path(const char* name) const { return Folder.File(name); }
    // As the program's menu command exports it: titles and total, no pure fixed columns.
    int Export(const std::string& path) const
    {
        return TKDMDBGridToExcel::ExportContentToFile(Grid->Content(), QString::fromStdString(path),
                                                      true, true, false);
    }

    TTempFolder Folder;
    TTestGrid Site;
    std::unique_ptr<TKDMDBDataSource> Source;
    std::unique_ptr<TKDMDBGrid> Grid;
};

TEST_F(KDMDBGridExportTest, Excel97FileReadsBackAsTheTableShowsIt)
{
    ASSERT_EQ(Export(Path("site.xls")), 1);
    const json book = ReadXlsBack(Path("site.xls"));
    ASSERT_EQ(book["sheets"].size(), 1u);
    const json& sheet = book["sheets"][0];
    const IKDMGridContent& content = Grid->Content();
    // Two title rows, six squares, four children and the total.
    EXPECT_EQ(sheet["nrows"], 13);
    EXPECT_EQ(sheet["ncols"], content.ColumnCount());

    const int naturalA = Column("NaturalHA");
    const int cut = Column("ExcavationVolume");
    const int counted = Column("NeedCalc");
    EXPECT_EQ(CellAt(sheet, 0, 0), json({"text", "名称"}));
    EXPECT_EQ(CellAt(sheet, 0, naturalA), json({"text", "自然标高"}));
    EXPECT_EQ(CellAt(sheet, 2, 0), json({"text", "FG1_1"}));
    EXPECT_EQ(CellAt(sheet, 2, naturalA), json({"number", 11.1}));
    EXPECT_EQ(CellAt(sheet, 4, 0), json({"text", "FG1_2:1_1"}));
    EXPECT_EQ(CellAt(sheet, 2, counted), json({"text", "是"}));
    EXPECT_EQ(CellAt(sheet, 9, counted), json({"text", "否"})) << "FG2_1 is not counted";
    EXPECT_EQ(CellAt(sheet, 4, counted), json({"text", "未计算"})) << "a child without its nodes";
    EXPECT_EQ(CellAt(sheet, 12, 0), json({"text", "合计"}));
    // Volumes are numbers with the grid's whole value behind the three decimals shown.
    const json total = CellAt(sheet, 12, cut);
    ASSERT_EQ(total[0], "number");
    EXPECT_DOUBLE_EQ(total[1].get<double>(), Source->Total(cut));

    // "名称" down both title rows; the elevations' caption over their four corners.
    const json merged = sheet["merged"];
    EXPECT_NE(std::find(merged.begin(), merged.end(), json({0, 1, 0, 0})), merged.end());
    EXPECT_NE(std::find(merged.begin(), merged.end(), json({0, 0, naturalA, naturalA + 3})),
              merged.end());

    // Title cells: the grid's font, centred both ways.
    const json& titleXf = book["xfs"][XfAt(sheet, 0, naturalA)];
    EXPECT_EQ(titleXf["font"]["name"], Grid->font().family().toStdString());
    EXPECT_EQ(titleXf["hor_align"], 2);
    EXPECT_EQ(titleXf["vert_align"], 1);

    // Children one outline level down, summaries above, the gutter sized for it.
    EXPECT_EQ(sheet["rows"]["4"]["outline_level"], 1);
    EXPECT_EQ(sheet["rows"]["3"]["outline_level"], 0);
    EXPECT_EQ(sheet["wsbool"].get<int>() & 0x40, 0);
    EXPECT_EQ(sheet["guts"][2], 2);
    EXPECT_EQ(sheet["frozen_rows"], 2);
    EXPECT_NE(sheet["window2"].get<int>() & 0x2, 0) << "gridlines shown";
}

TEST_F(KDMDBGridExportTest, Excel2007FileHoldsTheSameTable)
{
    ASSERT_EQ(Export(Path("site.xlsx")), 1);
    const json sheet = ReadXlsxBack(Path("site.xlsx"))["sheets"][0];
    const json xls = (Export(Path("site.xls")), ReadXlsBack(Path("site.xls"))["sheets"][0]);
    EXPECT_EQ(sheet["nrows"], xls["nrows"]);
    for (const json& cell : xls["cells"]) {
        if (cell[2] == "blank")
            continue;
        SCOPED_TRACE(cell.dump());
        EXPECT_EQ(CellAt(sheet, cell[0], cell[1]), json({cell[2], cell[3]}));
    }
    json merged = xls["merged"];
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(sheet["merged"], merged);
    EXPECT_EQ(sheet["rows"]["4"]["outline_level"], 1);
    EXPECT_EQ(sheet["summary_below"], false);
    EXPECT_EQ(sheet["frozen_rows"], 2);
}

TEST(KDMDBGridExportFile, HiddenColumnsAndLevelColumnReadBack)
{
    TFakeGridContent grid;
    grid.Widths = {30, 70, 0, 80};
    grid.Fixed = 1;
    grid.LevelColumn = true;
    grid.Add(TKDMGridRowKind::Title, 0, {"号", "挖方", "隐藏", "填方"});
    grid.Add(TKDMGridRowKind::Record, 0, {"1", "2", "x", "3"});
    grid.Add(TKDMGridRowKind::Record, 1, {"2", "4", "y", "5"});
    grid.Add(TKDMGridRowKind::Record, 2, {"3", "6", "z", "7"});
    TTempFolder folder;
    const std::string path = folder.File("fake.xls");
    TKDMDBGridToExcel::ExportContentToFile(grid, QString::fromStdString(path), true, true, false);
    const json sheet = ReadXlsBack(path)["sheets"][0];
    // 级别, 挖方, 隐藏, 填方: the hidden one keeps its place at the default width.
    EXPECT_EQ(CellAt(sheet, 0, 0), json({"text", "级别"}));
    EXPECT_EQ(CellAt(sheet, 3, 0), json({"number", 3}));
    EXPECT_EQ(CellAt(sheet, 1, 2), json({"text", "x"}));
    EXPECT_TRUE(sheet["columns"]["2"]["hidden"].get<bool>());
    EXPECT_EQ(sheet["columns"]["2"]["width"], 8 * 256);
    EXPECT_FALSE(sheet["columns"]["1"]["hidden"].get<bool>());
    EXPECT_EQ(sheet["rows"]["2"]["outline_level"], 1);
    EXPECT_EQ(sheet["rows"]["3"]["outline_level"], 2);
    EXPECT_EQ(sheet["guts"][2], 3);
}

TEST(KDMDBGridExportFile, ATableLongerThanASheetReadsBackFromTwoSheets)
{
    TTempFolder folder;
    const std::string path = folder.File("long.xls");
    EXPECT_EQ(TKDMDBGridToExcel::ExportContentToFile(LongTable(70000), QString::fromStdString(path),
                                                     true, true, false),
              2);
    const json book = ReadXlsBack(path);
    ASSERT_EQ(book["sheets"].size(), 2u);
    const json& first = book["sheets"][0];
    const json& second = book["sheets"][1];
    EXPECT_EQ(first["nrows"], 65536);
    EXPECT_EQ(second["nrows"], 70000 + 3 - 65534);
    for (const json* sheet : {&first, &second}) {
        EXPECT_EQ(CellAt(*sheet, 0, 0), json({"text", "名称"}));
        EXPECT_EQ(CellAt(*sheet, 1, 1), json({"text", "m3"}));
        EXPECT_EQ((*sheet)["merged"], json::array({json({0, 1, 0, 0})}));
        EXPECT_EQ((*sheet)["frozen_rows"], 2);
    }
    EXPECT_EQ(CellAt(first, 65535, 1), json({"number", 65533}));
    EXPECT_EQ(CellAt(second, 2, 0), json({"text", "R65534"}));
    EXPECT_EQ(CellAt(second, 4468, 0), json({"text", "合计"}));
    EXPECT_EQ(second["rows"]["5"]["outline_level"], 1);
}

// The menu command's path: the dialog, the messages and the errors.
class KDMDBGridExportDialogTest : public KDMDBGridExportTest {
protected:
    bool ExportThroughDialog(std::optional<QString> chosen)
    {
        TKDMExportPrompts prompts;
        prompts.ChooseSaveFile = [&](QWidget*, const QString& title, const QString& filter,
                                     const QString& extension) {
            Asked.push_back(title + "|" + filter + "|" + extension);
            return chosen;
        };
        prompts.ShowInformation = [&](QWidget*, const QString& text) { Shown.push_back(text); };
        return ExportGridToExcel(*Grid, true, true, false, nullptr, prompts);
    }
    QStringList Asked, Shown;
};

TEST_F(KDMDBGridExportDialogTest, CancellingWritesNothingAndSaysNothing)
{
    EXPECT_FALSE(ExportThroughDialog(std::nullopt));
    EXPECT_EQ(Asked, QStringList({"导出到Excel文件|Excel文件|*.xls|Excel 2007 文件|*.xlsx|"
                                  "所有文件|*.*|xls"}));
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("")));
}

TEST_F(KDMDBGridExportDialogTest, AChosenFileIsWrittenAndTheUserTold)
{
    for (const char* name : {"site.xls", "site.xlsx"}) {
        SCOPED_TRACE(name);
        Shown.clear();
        EXPECT_TRUE(ExportThroughDialog(QString::fromStdString(Path(name))));
        EXPECT_EQ(Shown, QStringList({"导出到Excel文件完成"}));
        EXPECT_TRUE(std::filesystem::is_regular_file(Path(name)));
    }
    EXPECT_EQ(ReadXlsBack(Path("site.xls"))["sheets"][0]["nrows"], 13);
    EXPECT_EQ(ReadXlsxBack(Path("site.xlsx"))["sheets"][0]["nrows"], 13);
}

TEST_F(KDMDBGridExportDialogTest, AFileThatCannotBeWrittenRaisesTheSavingError)
{
    for (const char* name : {"missing/site.xls", "missing/site.xlsx"}) {
        SCOPED_TRACE(name);
        try {
            ExportThroughDialog(QString::fromStdString(Path(name)));
            ADD_FAILURE() << "no error";
        } catch (const EKDMException& error) {
            EXPECT_EQ(error.ErrorCode(), -1);
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("文件无法保存，可能该文件已经被打开，或正在被使用，请先关闭文件，"
                               "然后重试。\n\n详细信息：")))
                << error.what();
            EXPECT_GT(text.size(), 60) << "the underlying reason follows";
        }
        EXPECT_TRUE(Shown.isEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("")));
}

// The tool's export goes through the same code with the shipped layout.
TEST_F(KDMDBGridExportTest, TheToolExportsTheSavedProject)
{
    Site.Save(Path("site.ewcdb"));
    ASSERT_EQ(Export(Path("direct.xls")), 1);
    struct TCase {
        std::string Arguments;
        int Status;
    };
    const std::vector<TCase> cases = {
        {"export '" + Path("site.ewcdb") + "' '" + Path("tool.xls") + "'", 0},
        {"export '" + Path("site.ewcdb") + "' '" + Path("tool.xlsx") + "'", 0},
        {"export '" + Path("site.ewcdb") + "' '" + Path("tool.csv") + "'", 2},
        {"export '" + Path("none.ewcdb") + "' '" + Path("none.xls") + "'", 1},
        {"export '" + Path("site.ewcdb") + "'", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments);
        std::string command = std::string(TERRAVA_CLI) + " " + c.Arguments + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.Status);
    }
    EXPECT_EQ(Values(ReadXlsBack(Path("tool.xls"))["sheets"][0]),
              Values(ReadXlsBack(Path("direct.xls"))["sheets"][0]));
    EXPECT_EQ(ReadXlsxBack(Path("tool.xlsx"))["sheets"][0]["nrows"], 13);
    EXPECT_FALSE(std::filesystem::exists(Path("tool.csv")));
}

// The tool lays the table out without the window's widget. For the sample site its
// workbooks are the ones the table window writes (as the tool wrote them through the widget
// before): the Excel 97 file to the byte, the Excel 2007 one part by part but the time in it.
TEST(KDMDBGridExportSample, TheToolWritesTheTableWindowsWorkbooks)
{
    TTempFolder folder;
    const std::string project = folder.File("site.ewcdb");
    TTestGrid site = OpenSampleProject(TERRAVA_SHIPPED_SAMPLE, project);
    auto source = MakeSource(site);
    MarkUncomputedSquares(*source);  // as the table window shows them
    auto grid = MakeShippedGrid(*source);
    for (const std::string extension : {"xls", "xlsx"}) {
        SCOPED_TRACE(extension);
        TKDMDBGridToExcel::ExportContentToFile(
            grid->Content(), QString::fromStdString(folder.File("window." + extension)), true,
            true, false);
        const std::string command = std::string(TERRAVA_CLI) + " export '" + project + "' '" +
                                    folder.File("tool." + extension) + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_EQ(FirstRecordDifference(folder.File("tool.xls"), folder.File("window.xls")), "");
    EXPECT_TRUE(ReadBytes(folder.File("tool.xls")) == ReadBytes(folder.File("window.xls")));
    EXPECT_EQ(RunJsonReader(TERRAVA_TEST_TOOLS "/xlsx_parts.py", folder.File("tool.xlsx")),
              RunJsonReader(TERRAVA_TEST_TOOLS "/xlsx_parts.py", folder.File("window.xlsx")));
}

}  // namespace
