// The tool's export of the shipped sample site, run in this process: a program that links
// the export and the workbook writers but no Qt Widgets, and makes no application object
// of its own. Read back by xlrd and openpyxl against the independently worked-out figures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "ExportCommand.h"
#include "SampleSiteProject.h"
#include "XlsReadBack.h"

namespace {

using json = nlohmann::json;

class CliExport : public ::testing::Test, protected TCliFixture {
protected:
    static void SetUpTestSuite() { RegisterExportCommand(); }
    void SetUp() override
    {
        const std::string failure = WriteSampleProject(TERRAVA_SHIPPED_SAMPLE, File("site.ewcdb"));
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // Each row's cells by their column, the values as the reader gives them.
    static std::vector<std::map<int, json>> Rows(const json& sheet)
    {
        std::vector<std::map<int, json>> rows(sheet["nrows"].get<int>());
        for (const json& cell : sheet["cells"]) {
            if (cell[2] != "blank")
                rows.at(cell[0].get<int>())[cell[1].get<int>()] = cell[3];
        }
        return rows;
    }

    json Expected = json::parse(ReadBytes(TERRAVA_SAMPLE_DATA "/expected.json"));
};

TEST_F(CliExport, TheSampleSiteReadsBackWithTheIndependentFigures)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    auto result = Cli({"export", "@site.ewcdb", "@site.xls"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "wrote 17 rows to " + File("site.xls") + "\n");
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the command's application is gone";
    // Qt Gui laid the table out; no plugin brought the widgets in.
    const std::string maps = ReadBytes("/proc/self/maps");
    EXPECT_NE(maps.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6Widgets"), std::string::npos);

    const json sheet = ReadXlsBack(File("site.xls"))["sheets"][0];
    const std::vector<std::map<int, json>> rows = Rows(sheet);
    // Two title rows, 12 squares with FG2_3's four children after it, and the total.
    ASSERT_EQ(rows.size(), 2u + 12 + 4 + 1);
    // A caption with nothing above it spans both title rows and stands in the upper one.
    std::map<std::string, int> column;
    for (const int title : {0, 1}) {
        for (const auto& [c, caption] : rows[title])
            column[caption.get<std::string>()] = c;
    }
    ASSERT_TRUE(column.count("挖方量") && column.count("填方量") && column.count("本方格计算"));
    const double tolerance = Expected["tolerance"]["absolute"].get<double>();

    // Every square and child square in the table's order, its volumes whole.
    const json& scenario = Expected["scenarios"][0];
    std::vector<json> records;
    for (const json& square : scenario["Square"]) {
        records.push_back(square);
        for (const json& child : scenario["ChildSquare"]) {
            if (child["Name"].get<std::string>().starts_with(square["Name"].get<std::string>() + ":"))
                records.push_back(child);
        }
    }
    ASSERT_EQ(records.size(), rows.size() - 3);
    double cut = 0, fill = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const json& record = records[k];
        const std::map<int, json>& row = rows[k + 2];
        SCOPED_TRACE(record["Name"].get<std::string>());
        EXPECT_EQ(row.at(0), record["Name"]);
        EXPECT_NEAR(row.at(column["挖方量"]).get<double>(), record["ExcavationVolume"].get<double>(),
                    tolerance);
        EXPECT_NEAR(row.at(column["填方量"]).get<double>(), record["FillingVolume"].get<double>(),
                    tolerance);
        // A square to compute that cannot be says so instead of "yes".
        const bool uncomputed = record["NeedCalc"].get<bool>() && !record["CanCalc"].get<bool>() &&
                                !record["OnlyCalcByUser"].get<bool>();
        EXPECT_EQ(row.at(column["本方格计算"]),
                  uncomputed ? "未计算" : record["NeedCalc"].get<bool>() ? "是" : "否");
        const bool square = record["Name"].get<std::string>().find(':') == std::string::npos;
        if (square && record["NeedCalc"].get<bool>()) {
            cut += record["ExcavationVolume"].get<double>();
            fill += record["FillingVolume"].get<double>();
        }
    }
    // The total row sums the counted squares; their children are in their sums already.
    EXPECT_EQ(rows.back().at(0), "合计");
    EXPECT_NEAR(rows.back().at(column["挖方量"]).get<double>(), cut, 1e-6);
    EXPECT_NEAR(rows.back().at(column["填方量"]).get<double>(), fill, 1e-6);
}

TEST_F(CliExport, TheExcel2007WorkbookHoldsTheSameCells)
{
    ASSERT_EQ(Cli({"export", "@site.ewcdb", "@site.xls"}).Status, 0);
    auto result = Cli({"export", "@site.ewcdb", "@site.xlsx"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const json xls = ReadXlsBack(File("site.xls"))["sheets"][0];
    const json xlsx = RunJsonReader(TERRAVA_TEST_TOOLS "/xlsx_dump.py", File("site.xlsx"))["sheets"][0];
    EXPECT_EQ(xlsx["nrows"], xls["nrows"]);
    json cells = json::array();
    for (const json& cell : xls["cells"]) {
        if (cell[2] != "blank")
            cells.push_back(json::array({cell[0], cell[1], cell[2], cell[3]}));
    }
    EXPECT_EQ(xlsx["cells"], cells);
    EXPECT_EQ(xlsx["frozen_rows"], 2);
}

}  // namespace
