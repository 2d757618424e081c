// Reading, writing and rejecting report templates.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HostileFiles.h"
#include "LVXMetaData.h"
#include "LocalFiles.h"

namespace {

const char* const FullTemplate = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<report name="测试" title="{Project.Name} 测试">
  <page paper="A4" orientation="landscape" margin-left="25" font-size="10"/>
  <header left="{Project.Name}" right="打印日期 {Today}"/>
  <footer center="第 {Page} 页 共 {Pages} 页" rule="false"/>
  <title text="{Project.Name}工程量" size="18"/>
  <fields title="概况" pairs="3">
    <field caption="边长" value="Project.SideLength" decimals="1" suffix=" m"/>
  </fields>
  <plan title="方格网图" height="120" map="true" map-range="1.5" new-page="true"/>
  <table source="Square" order="Row, Col" child="ChildSquare" link="PID" filter="NeedCalc"
         total-caption="总计" if="Project.RowCount > 0">
    <column caption="名称" value="Name" width="18"/>
    <column caption="挖方" group="工程量" value="abs(ExcavationVolume)" width="22" align="right"
            decimals="2" total="sum"/>
    <column caption="填方" group="工程量" value="FillingVolume" child-value="0" width="22"
            align="right" decimals="2" total="Project.FillingVolume"/>
  </table>
  <summary title="汇总">
    <column caption="项目" width="30" align="center"/>
    <column caption="数量" width="30" align="right"/>
    <row if="Project.AutoH0" bold="true"><cell value="'挖方'"/><cell value="1" decimals="2" suffix=" m³"/></row>
  </summary>
  <spacer height="8"/>
  <text text="计算：" align="right" bold="true"/>
</report>
)xml";

// Returns the message of the ELVXEngine thrown while loading, or an empty string when the text
// loads, so callers read empty as accepted.
std::string ErrorOf(const std::string& text)
{
    TLVXMetaData metaData;
    try {
        metaData.LoadFromText(text);
    } catch (const ELVXEngine& error) {
        return error.what();
    }
    return {};
}

TEST(LVXTemplate, ReadsEveryPartOfTheFormat)
{
    TLVXMetaData metaData;
    metaData.LoadFromText(FullTemplate);
    const TLVXTemplate& model = metaData.Template();
    EXPECT_FALSE(metaData.IsEmpty());
    EXPECT_EQ(model.Name, "测试");
    EXPECT_EQ(model.Title, "{Project.Name} 测试");
    EXPECT_TRUE(model.Page.Landscape);
    // A4 is 210 x 297 mm, and landscape="true" makes the page width the long side, 297.
    EXPECT_DOUBLE_EQ(model.Page.PageWidthMm(), 297);
    EXPECT_DOUBLE_EQ(model.Page.MarginLeftMm, 25);
    EXPECT_DOUBLE_EQ(model.Page.FontSizePt, 10);
    EXPECT_EQ(model.Header.Right, "打印日期 {Today}");
    EXPECT_FALSE(model.Footer.Rule);
    // Seven bands: title, fields, plan, table, summary, spacer and text, in that order.
    ASSERT_EQ(model.Bands.size(), 7u);
    // The template's title attribute and its title band are kept apart: TitleText reads the band's
    // text.
    EXPECT_EQ(model.TitleText(), "{Project.Name}工程量");
    EXPECT_EQ(model.Bands[1].PairsPerRow, 3);
    EXPECT_EQ(model.Bands[1].Fields[0].Suffix, " m");
    EXPECT_TRUE(model.Bands[2].NewPage);
    EXPECT_DOUBLE_EQ(model.Bands[2].HeightMm, 120);
    EXPECT_TRUE(model.Bands[2].PlanMap);
    EXPECT_DOUBLE_EQ(model.Bands[2].PlanMapRange, 1.5);
    // MainTable finds the table band, which is Bands[3] here.
    const TLVXBand* table = model.MainTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Condition, "Project.RowCount > 0");
    EXPECT_EQ(table->ChildSource, "ChildSquare");
    EXPECT_EQ(table->TotalCaption, "总计");
    ASSERT_EQ(table->Columns.size(), 3u);
    EXPECT_EQ(table->Columns[1].Group, "工程量");
    EXPECT_EQ(table->Columns[1].Align, TLVXAlign::Right);
    EXPECT_EQ(table->Columns[2].ChildValue, "0");
    EXPECT_EQ(table->Columns[2].Total, "Project.FillingVolume");
    EXPECT_EQ(table->Columns[0].Line, 13);
    ASSERT_EQ(model.Bands[4].SummaryRows.size(), 1u);
    EXPECT_TRUE(model.Bands[4].SummaryRows[0].Bold);
    EXPECT_EQ(model.Bands[4].SummaryRows[0].Cells[1].Suffix, " m³");
    EXPECT_EQ(model.Bands[6].Align, TLVXAlign::Right);
}

// A loaded template is saved, reloaded and saved again, and the two saves must match. The fields
// checked after that show the table order, decimals, width, row condition, title and plan-map
// settings survive the round trip.
TEST(LVXTemplate, SavedTextReadsBackTheSameTemplate)
{
    TLVXMetaData first;
    first.LoadFromText(FullTemplate);
    const std::string saved = first.SaveToText();
    TLVXMetaData second;
    second.LoadFromText(saved);
    EXPECT_EQ(second.SaveToText(), saved);
    const TLVXBand* table = second.Template().MainTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Order, "Row, Col");
    EXPECT_EQ(table->Columns[1].Decimals, 2);
    EXPECT_DOUBLE_EQ(table->Columns[1].WidthMm, 22);
    EXPECT_EQ(second.Template().Bands[4].SummaryRows[0].Condition, "Project.AutoH0");
    EXPECT_EQ(second.Template().Title, "{Project.Name} 测试");
    EXPECT_TRUE(second.Template().Bands[2].PlanMap);
    EXPECT_DOUBLE_EQ(second.Template().Bands[2].PlanMapRange, 1.5);
}

// A default-constructed TLVXMetaData starts empty. Setting Paper alone is not enough: ApplyPaper
// must succeed for the page size to follow the paper name, and A3 portrait gives a height of 420
// mm in the reloaded copy.
TEST(LVXTemplate, ModelEditsAreSaved)
{
    TLVXMetaData metaData;
    EXPECT_TRUE(metaData.IsEmpty());
    metaData.Template().SetTitleText("新标题");
    metaData.Template().Page.Paper = "A3";
    ASSERT_TRUE(metaData.Template().Page.ApplyPaper());
    TLVXMetaData copy;
    copy.LoadFromText(metaData.SaveToText());
    EXPECT_EQ(copy.Template().TitleText(), "新标题");
    EXPECT_DOUBLE_EQ(copy.Template().Page.HeightMm, 420);
}

// One template text the loader must refuse.
struct TBadTemplate {
    const char* Name;
    std::string Text;
    // Every fragment must appear in the error message: a line number, the offending name or value,
    // or the element it sits on.
    std::vector<std::string> Expected;  // parts of the message
};

// Any DOCTYPE is refused, whether it declares an internal or an external entity, and an undeclared
// entity is reported with its line. Unknown elements and attributes are named in the message. Plan
// switches must be real booleans, and map-range must be a finite number of zero or more.
TEST(LVXTemplate, RejectsBadTemplatesNamingWhereAndWhy)
{
    const std::vector<TBadTemplate> cases = {
        {"malformed", "<report>\n  <title text=\"a\">\n</report>", {"第 3 行"}},
        {"dtd", "<!DOCTYPE report [<!ENTITY x \"y\">]>\n<report/>", {"DTD"}},
        {"external entity",
         "<!DOCTYPE report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<report>&x;</report>",
         {"DTD"}},
        {"undeclared entity", "<report>\n<text text=\"&x;\"/></report>", {"第 2 行"}},
        {"unknown element", "<report>\n  <chart/>\n</report>", {"chart", "第 2 行"}},
        {"unknown attribute", "<report>\n<title txt=\"a\"/>\n</report>", {"txt", "title"}},
        {"unknown column attribute",
         "<report><table source=\"S\"><column caption=\"a\" colour=\"red\"/></table></report>",
         {"colour", "column"}},
        {"wrong root", "<template/>", {"report", "template"}},
        {"no root", "", {"report"}},
        {"bad number", "<report><spacer height=\"abc\"/></report>", {"height", "abc"}},
        {"bad alignment", "<report><text text=\"\" align=\"middle\"/></report>", {"middle"}},
        {"bad paper", "<report><page paper=\"A9\"/></report>", {"A9"}},
        {"table without source",
         "<report><table><column value=\"1\"/></table></report>",
         {"source"}},
        {"table without columns", "<report><table source=\"S\"/></report>", {"column"}},
        {"child without link",
         "<report><table source=\"S\" child=\"C\"><column value=\"1\"/></table></report>",
         {"link"}},
        {"stray text", "<report>hello</report>", {"hello"}},
        {"bad map switch", "<report><plan map=\"yes\"/></report>", {"map", "yes"}},
        {"negative map range", "<report><plan map-range=\"-1\"/></report>", {"map-range", "-1"}},
        {"endless map range", "<report><plan map-range=\"inf\"/></report>", {"map-range", "inf"}},
    };
    for (const TBadTemplate& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = ErrorOf(c.Text);
        // An empty message means the case loaded, and this stops the loop there.
        ASSERT_FALSE(message.empty());
        for (const std::string& part : c.Expected)
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

// MakeHostileFiles makes files the loader must refuse, one of them a byte over
// LVXMaxTemplateBytes. Each load must throw, with a message that names the file's path and holds
// that file's own expected text.
TEST(LVXTemplate, OnlyRegularFilesOfBoundedSizeAreLoaded)
{
    TTempFolder folder("terrava-template");
    const auto files = MakeHostileFiles(folder.Path(), LVXMaxTemplateBytes + 1);
    ASSERT_FALSE(files.empty());
    for (const THostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        TLVXMetaData metaData(true);
        try {
            metaData.LoadFromFile(file.Path);
            ADD_FAILURE() << "loaded";
        } catch (const ELVXEngine& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(file.Path), std::string::npos) << message;
            EXPECT_NE(message.find(file.Chinese), std::string::npos) << message;
        }
    }
}

TEST(LVXTemplate, LoadFromFileNamesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.xml");
    TLVXMetaData metaData(true);
    try {
        metaData.LoadFromFile(missing.toStdString());
        FAIL() << "no error";
    } catch (const ELVXEngine& error) {
        EXPECT_NE(std::string(error.what()).find(missing.toStdString()), std::string::npos);
    }
    const QString broken = dir.filePath("broken.xml");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<report>\n<title text=\"x\"/>\n<oops>\n</report>\n");
    file.close();
    try {
        metaData.LoadFromFile(broken.toStdString());
        FAIL() << "no error";
    } catch (const ELVXEngine& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(broken.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find("第 3 行"), std::string::npos) << message;
        EXPECT_NE(message.find("oops"), std::string::npos) << message;
    }
}

// The template the program ships must load, with a main table and a footer that is not empty.
TEST(LVXTemplate, ShippedTemplateLoads)
{
    TLVXMetaData metaData(true);
    metaData.LoadFromFile(TERRAVA_REPORT_TEMPLATE);
    EXPECT_FALSE(metaData.IsEmpty());
    EXPECT_NE(metaData.Template().MainTable(), nullptr);
    EXPECT_FALSE(metaData.Template().Footer.IsEmpty());
}

}  // namespace
