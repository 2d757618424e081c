/*
 * Checks how TKDMGridSettings reads grid settings XML: the shipped file's columns, fallbacks,
 * sums, total row and corner title merges, how captions fill several title rows, which texts Parse
 * refuses and with what message, what LoadFromFile refuses, and that field names are checked only
 * when a data source applies the settings. IndexOfField finds a column by its exact field name,
 * and ParseError turns a refusal into its message, so a text that parses yields "no error" and
 * fails every message check.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "DataPlatformTestSupport.h"
#include "HostileFiles.h"
#include "KDMGridSettings.h"
#include "LocalFiles.h"

namespace {

int IndexOfField(const TKDMGridSettings& settings, const std::string& field)
{
    for (int c = 0; c < settings.ColumnCount(); ++c) {
        if (settings.Columns()[c].FieldName == field)
            return c;
    }
    // -1 means no column has the field.
    return -1;
}

std::string ParseError(const char* xml, const char* name = "test.kdf")
{
    // Only EKDMException is caught; any other exception ends the test.
    try {
        TKDMGridSettings::Parse(QByteArray(xml), QString::fromUtf8(name));
    } catch (const EKDMException& e) {
        return e.what();
    }
    return "no error";
}

TEST(KDMGridSettingsTest, ShippedFileGivesTheColumnsAnEngineerNeeds)
{
    const TKDMGridSettings& settings = ShippedSettings();
    std::vector<std::string> fields;
    for (const auto& column : settings.Columns()) fields.push_back(column.FieldName);
    // The shipped order is part of the file's contract: 23 columns, Name first and fixed.
    const std::vector<std::string> expected = {"Name",
                                               "NaturalHA",
                                               "NaturalHB",
                                               "NaturalHC",
                                               "NaturalHD",
                                               "DesignHA",
                                               "DesignHB",
                                               "DesignHC",
                                               "DesignHD",
                                               "H0",
                                               "ConstructHA",
                                               "ConstructHB",
                                               "ConstructHC",
                                               "ConstructHD",
                                               "ExcavationVolume",
                                               "FillingVolume",
                                               "ExtraExcavationVolume",
                                               "ExtraFillingVolume",
                                               "NeedCalc",
                                               "CalcMode",
                                               "SoilComposition",
                                               "InsideArea",
                                               "BoundaryCover"};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(settings.TitleRowCount(), 2);
    EXPECT_EQ(settings.FixedColumnCount(), 1);
    EXPECT_TRUE(settings.Columns()[0].ReadOnly);
    EXPECT_EQ(settings.Columns()[0].Caption, QStringLiteral("名称"));

    const auto& design = settings.Columns()[IndexOfField(settings, "DesignHB")];
    // DesignHB falls back to the square's H0 first, then to Project.H0.
    EXPECT_EQ(design.Fallbacks, (std::vector<std::string>{"H0", "Project.H0"}));
    EXPECT_FALSE(design.ReadOnly);
    EXPECT_EQ(settings.Columns()[IndexOfField(settings, "H0")].Caption,
              QStringLiteral("方格设计标高"));

    std::vector<std::string> summed;
    for (const auto& column : settings.Columns()) {
        if (column.Summed)
            summed.push_back(column.FieldName);
    }
    // Summed columns come in column order.
    EXPECT_EQ(summed, (std::vector<std::string>{"ExcavationVolume", "FillingVolume",
                                                "ExtraExcavationVolume", "ExtraFillingVolume"}));
    EXPECT_TRUE(settings.HasTotalRow());
    EXPECT_EQ(settings.TotalCaption(), QStringLiteral("合计"));
    EXPECT_EQ(settings.TotalFilter(), "NeedCalc");
}

TEST(KDMGridSettingsTest, ShippedFileMergesTheCornerTitles)
{
    const TKDMGridSettings& settings = ShippedSettings();
    struct TGroup {
        const char* First;
        const char* Last;
        const char* Caption;
    };
    std::vector<int> ids;
    for (const TGroup& group :
         {TGroup{"NaturalHA", "NaturalHD", "自然标高"}, TGroup{"DesignHA", "DesignHD", "设计标高"},
          TGroup{"ConstructHA", "ConstructHD", "施工高度"}}) {
        SCOPED_TRACE(group.Caption);
        const int first = IndexOfField(settings, group.First);
        const int last = IndexOfField(settings, group.Last);
        // Each group spans exactly four columns, its A to D corners.
        ASSERT_EQ(last - first, 3);
        // Every cell of a group's top row points to the same span, from its first to its last
        // column, and to one nonzero merge id.
        const int id = settings.TitleCell(0, first).MergeId;
        EXPECT_NE(id, 0);
        ids.push_back(id);
        for (int c = first; c <= last; ++c) {
            const TKDMTitleCell& upper = settings.TitleCell(0, c);
            EXPECT_EQ(upper.Caption, QString::fromUtf8(group.Caption));
            EXPECT_EQ(upper.FirstColumn, first);
            EXPECT_EQ(upper.LastColumn, last);
            EXPECT_EQ(upper.MergeId, id);
            // The corner captions stand alone below.
            const TKDMTitleCell& lower = settings.TitleCell(1, c);
            EXPECT_EQ(lower.MergeId, 0);
            EXPECT_EQ(lower.FirstRow, 1);
            EXPECT_EQ(lower.Caption, settings.Columns()[c].Caption);
        }
    }
    // Other captions span both rows, each its own merged area.
    for (const char* field : {"Name", "H0", "ExcavationVolume", "SoilComposition"}) {
        SCOPED_TRACE(field);
        const int c = IndexOfField(settings, field);
        const TKDMTitleCell& top = settings.TitleCell(0, c);
        EXPECT_EQ(top.FirstRow, 0);
        EXPECT_EQ(top.LastRow, 1);
        EXPECT_EQ(top.Caption, settings.Columns()[c].Caption);
        // A caption spanning both rows has one nonzero id, shared by its cell in row 1.
        EXPECT_NE(top.MergeId, 0);
        EXPECT_EQ(settings.TitleCell(1, c).MergeId, top.MergeId);
        ids.push_back(top.MergeId);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, any repeated id would sit beside its equal, so adjacent_find returning end
    // proves every id is distinct.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "merge ids are shared";
}

// Three title rows: a caption reaches up only to the lowest span above it, and a row
// above a span that covers nothing there is a blank cell of its own.
TEST(KDMGridSettingsTest, CaptionsReachUpToTheLowestSpan)
{
    // The row attribute counts from 1 and must stay below titleRows: row="2" lands in title row 1
    // and row="1" in row 0.
    const char* xml = R"(<grid titleRows="3">
        <column field="A"/><column field="B"/><column field="C"/>
        <title row="2" from="A" to="B" caption="low"/>
        <title row="1" from="C" to="C" caption="solo"/>
      </grid>)";
    TKDMGridSettings settings = TKDMGridSettings::Parse(QByteArray(xml), "t");
    EXPECT_EQ(settings.TitleCell(1, 0).Caption, QStringLiteral("low"));
    // Nothing spans column A in row 0, so that cell is blank and unmerged.
    EXPECT_EQ(settings.TitleCell(0, 0).Caption, QString());
    EXPECT_EQ(settings.TitleCell(0, 0).MergeId, 0);
    // Column A has no caption attribute, so its last-row caption is its field name.
    EXPECT_EQ(settings.TitleCell(2, 0).Caption, QStringLiteral("A"));
    EXPECT_EQ(settings.TitleCell(2, 0).MergeId, 0);
    // Column C: a one-column span in the top row, its caption over the two rows below.
    EXPECT_EQ(settings.TitleCell(0, 2).Caption, QStringLiteral("solo"));
    // A span over a single cell gets no merge id.
    EXPECT_EQ(settings.TitleCell(0, 2).MergeId, 0);
    EXPECT_EQ(settings.TitleCell(1, 2).FirstRow, 1);
    EXPECT_EQ(settings.TitleCell(1, 2).LastRow, 2);
    // With no span below "solo", column C's caption merges down over rows 1 and 2 under one id.
    EXPECT_NE(settings.TitleCell(1, 2).MergeId, 0);
    EXPECT_EQ(settings.TitleCell(2, 2).MergeId, settings.TitleCell(1, 2).MergeId);
}

struct TBadSettings {
    const char* Name;
    const char* Xml;
    // Line is the 1-based line the message must name.
    int Line;
    const char* Says;  // part of the message
};

class KDMGridSettingsErrorTest : public ::testing::TestWithParam<TBadSettings> {};

TEST_P(KDMGridSettingsErrorTest, RefusedWithFileLineAndReason)
{
    const TBadSettings& bad = GetParam();
    // Every refusal names the file and the line of the fault, and also contains the case's reason
    // text.
    const std::string message = ParseError(bad.Xml, "bad.kdf");
    EXPECT_NE(message.find("网格设置文件 bad.kdf 第 " + std::to_string(bad.Line) + " 行"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(bad.Says), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDMGridSettingsErrorTest,
    ::testing::Values(
        TBadSettings{"NotWellFormed", "<grid>\n<column field=\"A\">\n</grid>", 3, "XML 格式错误"},
        TBadSettings{"Empty", "", 1, "XML 格式错误"},
        TBadSettings{"EntityDeclared",
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE grid [<!ENTITY x \"A\">]>\n"
                     "<grid><column field=\"&x;\"/></grid>",
                     2, "不允许文档类型定义"},
        TBadSettings{"UndeclaredEntity", "<grid>\n<column field=\"&x;\"/></grid>", 2,
                     "XML 格式错误"},
        TBadSettings{"WrongRoot", "<table/>", 1, "根元素应为 <grid>"},
        TBadSettings{"UnknownElement", "<grid>\n<column field=\"A\"/>\n<row/>\n</grid>", 3,
                     "未知的元素 <row>"},
        TBadSettings{"UnknownAttribute", "<grid>\n<column field=\"A\" colour=\"red\"/>\n</grid>", 2,
                     "不能有属性 colour"},
        TBadSettings{"UnknownAlignment", "<grid>\n<column field=\"A\" align=\"middle\"/></grid>", 2,
                     "属性 align 的值 \"middle\" 无效"},
        TBadSettings{"NegativeWidth", "<grid><column field=\"A\" width=\"-3\"/></grid>", 1,
                     "属性 width"},
        TBadSettings{"TooManyDecimals", "<grid><column field=\"A\" decimals=\"16\"/></grid>", 1,
                     "属性 decimals"},
        TBadSettings{"BooleanNotTrueOrFalse", "<grid><column field=\"A\" readOnly=\"yes\"/></grid>",
                     1, "属性 readOnly"},
        TBadSettings{"FieldNotAName", "<grid><column field=\"A B\"/></grid>", 1, "属性 field"},
        TBadSettings{"FieldMissing", "<grid><column caption=\"A\"/></grid>", 1, "缺少属性 field"},
        TBadSettings{"DuplicateColumn", "<grid><column field=\"A\"/>\n<column field=\"a\"/></grid>",
                     2, "重复"},
        TBadSettings{"NoColumns", "<grid/>", 1, "没有定义任何列"},
        TBadSettings{"TooManyFixed", "<grid fixedColumns=\"2\"><column field=\"A\"/></grid>", 1,
                     "固定列数"},
        TBadSettings{"TitleOverMissingColumn",
                     "<grid titleRows=\"2\"><column field=\"A\"/>\n"
                     "<title row=\"1\" from=\"A\" to=\"Z\" caption=\"t\"/></grid>",
                     2, "Z"},
        TBadSettings{"TitleRowOutOfRange",
                     "<grid titleRows=\"2\"><column field=\"A\"/>\n"
                     "<title row=\"2\" from=\"A\" to=\"A\" caption=\"t\"/></grid>",
                     2, "属性 row"},
        TBadSettings{"TitlesOverlap",
                     "<grid titleRows=\"2\"><column field=\"A\"/><column field=\"B\"/>\n"
                     "<title row=\"1\" from=\"A\" to=\"B\" caption=\"t\"/>\n"
                     "<title row=\"1\" from=\"B\" to=\"B\" caption=\"u\"/></grid>",
                     3, "重叠"},
        TBadSettings{"TitleBackwards",
                     "<grid titleRows=\"2\"><column field=\"A\"/><column field=\"B\"/>\n"
                     "<title row=\"1\" from=\"B\" to=\"A\" caption=\"t\"/></grid>",
                     2, "起始列"},
        TBadSettings{"ProjectFieldSummed",
                     "<grid><column field=\"Project.H0\" sum=\"true\"/></grid>", 1, "不能合计"},
        TBadSettings{"TextInsideColumn", "<grid><column field=\"A\">x</column></grid>", 1,
                     "不能有文字"},
        TBadSettings{"SecondTotal", "<grid><column field=\"A\"/><total/>\n<total/></grid>", 2,
                     "只能有一个合计行"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(KDMGridSettingsTest, UnreadableFileIsNamed)
{
    try {
        // A missing file is refused with error code kdmeFile and a message that names its path.
        TKDMGridSettings::LoadFromFile(QStringLiteral("/nonexistent/EWC.kdf"));
        FAIL() << "no error";
    } catch (const EKDMException& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/EWC.kdf"), std::string::npos);
        EXPECT_EQ(e.ErrorCode(), kdmeFile);
    }
}

TEST(KDMGridSettingsTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    TTempFolder folder("terrava-kdf");
    // The size handed over is one byte past 1 << 20, that is 1048577.
    const auto files = MakeHostileFiles(folder.Path(), (1 << 20) + 1);
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const THostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        try {
            TKDMGridSettings::LoadFromFile(QString::fromStdString(file.Path));
            // ADD_FAILURE lets the loop go on to the remaining files.
            ADD_FAILURE() << "read";
        } catch (const EKDMException& e) {
            // Each refusal must name the file's path, contain that case's Chinese text and carry
            // kdmeFile.
            EXPECT_NE(std::string(e.what()).find(file.Path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.Chinese), std::string::npos) << e.what();
            EXPECT_EQ(e.ErrorCode(), kdmeFile);
        }
    }
}

// Fields are checked against the tables when the settings are applied; the data source
// then keeps the layout it had.
struct TUnknownField {
    const char* Name;
    const char* Xml;
    // Says is a fragment the message must contain.
    const char* Says;
};

class KDMGridSettingsFieldTest : public ::testing::TestWithParam<TUnknownField> {};

TEST_P(KDMGridSettingsFieldTest, ReportedWhenAppliedToTheTables)
{
    TTestGrid grid = TTestGrid::Make(2, 2);
    auto source = MakeSource(grid);
    // The source starts from the shipped layout so that a refused apply can be seen to keep it.
    source->ApplySettings(ShippedSettings());
    const int columns = source->columnCount();
    // Parse accepts these texts; the fields are checked only by ApplySettings, against the tables.
    TKDMGridSettings settings = TKDMGridSettings::Parse(QByteArray(GetParam().Xml), "f.kdf");
    try {
        source->ApplySettings(settings);
        FAIL() << "no error";
    } catch (const EKDMException& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("网格设置文件 f.kdf 第 2 行"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().Says), std::string::npos) << message;
    }
    // After the refusal the source still has its shipped columns, Name first.
    EXPECT_EQ(source->columnCount(), columns);
    EXPECT_EQ(source->ColumnFieldName(0), "Name");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDMGridSettingsFieldTest,
    ::testing::Values(
        TUnknownField{"Column", "<grid><column field=\"Name\"/>\n<column field=\"Height\"/></grid>",
                      "表 Square 没有字段 Height"},
        TUnknownField{"ProjectColumn", "<grid>\n<column field=\"Project.Owner\"/></grid>",
                      "表 Project 没有字段 Owner"},
        TUnknownField{"Fallback", "<grid>\n<column field=\"DesignHA\" fallback=\"H0;H9\"/></grid>",
                      "没有字段 H9"},
        TUnknownField{"FilterNotBoolean",
                      "<grid><column field=\"Name\"/>\n<total filter=\"CalcMode\"/></grid>",
                      "CalcMode"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
