// Project files written by earlier versions of the program and files changed behind its
// back, through the batch tool as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "ProjectFileEdits.h"

namespace {

class OlderFileTest : public ::testing::Test, protected TCliFixture {};

// The first version's file prints exactly what the program of that time printed for it.
TEST_F(OlderFileTest, FirstVersionFileSumsUpAsItDidThen)
{
    std::filesystem::copy_file(TERRAVA_VERSION1_DATA "/sample-site.ewcdb", File("site.ewcdb"));
    TCliResult result = Cli({"summary", "@site.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, ReadBytes(TERRAVA_VERSION1_DATA "/sample-site.json"));

    // Changed and saved, it is still the same project, now with its version recorded.
    result = Cli({"set", "@site.ewcdb", "--h0", "100.25"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    result = Cli({"summary", "@site.ewcdb", "--json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Saving records where the file now is.
    std::string expected = ReadBytes(TERRAVA_VERSION1_DATA "/sample-site.json");
    const std::string writtenAt = "/tmp/fvv1/sample-site-v1.ewcdb";
    ASSERT_NE(expected.find(writtenAt), std::string::npos);
    expected.replace(expected.find(writtenAt), writtenAt.size(), File("site.ewcdb"));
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
