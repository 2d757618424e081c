// Project files written by earlier versions of the program and files changed behind its
// back, through the batch tool as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "ProjectFileEdits.h"
#include "ProjectSchemaHistory.h"

namespace {

class OlderFileTest : public ::testing::Test, protected TCliFixture {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(TERRAVA_VERSION1_DATA "/sample-site.ewcdb", File("first.ewcdb"));
    }
    // What opening the first version's file says, on the error stream.
    std::string UpgradeWarning() const
    {
        return "warning: 工程文件 " + File("first.ewcdb") + " 是格式版本 1，已升级为版本 " +
               std::to_string(TProjectSchemaHistory::Program().LatestVersion()) +
               "；保存后，较早版本的程序将不能打开它\n";
    }
};

// What the program of the first version printed for its file, with what this program
// prints besides: the later versions' fields at their defaults (saddles not by prisms,
// the grid at (0, 0) unturned, a level design surface at the file's H0 without swell, no
// child corner filled in from its parent, no slopes and slopes out of the totals, every
// square wholly inside with its full area) and the list of squares counted as 0: the one
// that program could not compute (CanCalc false), FG2_3:1_2, a saddle. Its construction
// heights and totals are those of that program.
std::string FirstVersionJsonAsPrintedNow()
{
    std::string json = ReadBytes(TERRAVA_VERSION1_DATA "/sample-site.json");
    const std::string area = ",\"Area\":";
    json.insert(
        json.find(area),
        ",\"SaddleByPrisms\":false,\"OriginEasting\":0,\"OriginNorthing\":0,\"Rotation\":0"
        ",\"DesignKind\":0,\"DesignSlopeX\":0,\"DesignSlopeY\":0,\"DesignRefX\":0,\"DesignRefY\":0"
        ",\"DesignMinSlope\":0,\"SwellKs\":1,\"SwellKsFinal\":1,\"ImportVolume\":0,"
        "\"ExportVolume\":0"
        ",\"SlopeCut\":0,\"SlopeFill\":0,\"SlopesInTotals\":false,\"SlopeExcavationVolume\":0"
        ",\"SlopeFillingVolume\":0");
    const std::string cover = ",\"BoundaryCover\":0,\"ClippedArea\":0,\"InsideArea\":";
    const std::string squareMark = cover + "400}";
    for (std::size_t at = json.find("\"Square\":[");
         (at = json.find('}', at)) < json.find("\"ChildSquare\":["); at += squareMark.size())
        json.replace(at, 1, squareMark);
    const std::string mark = ",\"InterpolatedCorners\":0" + cover + "100}";
    for (std::size_t at = json.find("\"ChildSquare\":[");
         (at = json.find('}', at)) < json.rfind("]}"); at += mark.size())
        json.replace(at, 1, mark);
    json.replace(
        json.rfind("]}"), 2,
        "],\n\"Uncomputed\":[\"FG2_3:1_2\"],\n\"SurveyPoints\":{\"natural\":0,\"design\":0},\n"
        "\"Design\":{\"kind\":\"level\",\"H0\":\"100.25\",\"ix\":0,\"iy\":0,"
        "\"reference\":{\"x\":0,\"y\":0},\"minSlope\":0,\"ks\":1,\"ksFinal\":1,\"import\":0,"
        "\"export\":0}}");
    return json;
}

// The first version's file prints the values the program of that time printed for it.
TEST_F(OlderFileTest, FirstVersionFileSumsUpAsItDidThen)
{
    TCliResult result = Cli({"summary", "@first.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, UpgradeWarning());
    EXPECT_EQ(result.Out, FirstVersionJsonAsPrintedNow());

    // Changed and saved, it is still the same project, now a file of the latest version, which
    // opens without a word.
    result = Cli({"set", "@first.ewcdb", "--h0", "100.25"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, UpgradeWarning());
    result = Cli({"summary", "@first.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    // Saving records where the file now is.
    std::string expected = FirstVersionJsonAsPrintedNow();
    const std::string writtenAt = "/tmp/fvv1/sample-site-v1.ewcdb";
    ASSERT_NE(expected.find(writtenAt), std::string::npos);
    expected.replace(expected.find(writtenAt), writtenAt.size(), File("first.ewcdb"));
    EXPECT_EQ(result.Out, expected);
}

// The grid's placement, which version 3 added, is set on a file of the first version and
// shown by summary; a second set puts it back, and the project is as it was.
TEST_F(OlderFileTest, PlacementOnAFirstVersionFile)
{
    TCliResult result =
        Cli({"set", "@first.ewcdb", "--origin", "500123.456", "3000000.5", "--rotation", "12.5"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, UpgradeWarning());
    result = Cli({"summary", "@first.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find(
                  ",\"OriginEasting\":500123.456,\"OriginNorthing\":3000000.5,\"Rotation\":12.5,"),
              std::string::npos)
        << result.Out;
    // Nothing else of the project changed.
    ASSERT_EQ(Cli({"set", "@first.ewcdb", "--origin", "0", "0", "--rotation", "0"}).Status, 0);
    result = Cli({"summary", "@first.ewcdb", "--json"});
    std::string expected = FirstVersionJsonAsPrintedNow();
    const std::string writtenAt = "/tmp/fvv1/sample-site-v1.ewcdb";
    expected.replace(expected.find(writtenAt), writtenAt.size(), File("first.ewcdb"));
    EXPECT_EQ(result.Out, expected);
}

// A setting version 2 added works on a file of the first version: the file it writes is
// of version 2, with the setting.
TEST_F(OlderFileTest, SaddlesByPrismsOnAFirstVersionFile)
{
    TCliResult result = Cli({"set", "@first.ewcdb", "--saddle-prisms", "on"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, UpgradeWarning());
    EXPECT_TRUE(Load("first.ewcdb").Grid->SaddleByPrisms());
    result = Cli({"summary", "@first.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_NE(result.Out.find(",\"SaddleByPrisms\":true,"), std::string::npos) << result.Out;
    // The saddle is computed now, and no square counts as 0.
    EXPECT_NE(result.Out.find("\n\"Uncomputed\":[],"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("\"ExcavationVolume\":-374.087055892171,"), std::string::npos)
        << result.Out;

    // Off again, the totals are the first version's.
    ASSERT_EQ(Cli({"set", "@first.ewcdb", "--saddle-prisms", "off"}).Status, 0);
    result = Cli({"summary", "@first.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    std::string expected = FirstVersionJsonAsPrintedNow();
    const std::string writtenAt = "/tmp/fvv1/sample-site-v1.ewcdb";
    expected.replace(expected.find(writtenAt), writtenAt.size(), File("first.ewcdb"));
    EXPECT_EQ(result.Out, expected);
}

// A total's formula changed in the file, to nothing or to one that cannot be computed,
// does not reach the figures: the program's formula is used, with a warning that names
// the file and the field.
TEST_F(OlderFileTest, ChangedFormulaIsRepairedWithAWarning)
{
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "2", "--side", "10"}).Status, 0);
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--extra", "FG1_1", "-12.5", "8"}).Status, 0);
    const std::string good = Read("site.ewcdb");
    const TCliResult before = Cli({"summary", "@site.ewcdb"});
    ASSERT_EQ(before.Status, 0) << before.Err;
    const struct {
        const char* Field;
        const char* Formula;
    } cases[] = {{"ExcavationVolume", "0"}, {"Area", "1 / 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        Write("site.ewcdb", good);
        EditProjectFile(File("site.ewcdb"), std::string("UPDATE kdm_fields SET formula = '") +
                                                c.Formula + "'" + ProjectFieldRow(c.Field));
        TCliResult result = Cli({"summary", "@site.ewcdb"});
        ASSERT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, before.Out);
        EXPECT_EQ(result.Err, "warning: 工程文件 " + File("site.ewcdb") + " 中字段 Project." +
                                  c.Field + " 的公式与本程序的不同，已改用本程序的公式计算\n");
    }
}

}  // namespace
