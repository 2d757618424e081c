// The tool as a script sees it: exit status, standard output and standard error.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"

namespace {

// What the tool reported as a separate process: its exit code and the text captured from each
// stream.
struct TProcessResult {
    int Status;
    std::string Out, Err;
};

TProcessResult RunTool(const TCliFixture& fixture, const std::string& arguments,
                       const std::string& tool = TERRAVA_CLI)
{
    // Runs the tool through the shell with the KDMEngine variable removed from its environment,
    // writing each stream to a file in the fixture's folder.
    std::string command = "env -u KDMEngine '" + tool + "' " + arguments + " >'" +
                          fixture.File("out.txt") + "' 2>'" + fixture.File("err.txt") + "'";
    int status = std::system(command.c_str());
    // A tool that did not exit normally, for example one killed by a signal, gives status −1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fixture.Read("out.txt"),
            fixture.Read("err.txt")};
}

TEST(CliProcess, ExitStatusAndMessagesGoWhereScriptsLookForThem)
{
    TCliFixture f;
    std::string file = "'" + f.File("p.ewcdb") + "'";

    auto r = RunTool(f, "new " + file + " --rows 2 --cols 2 --side 10");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;

    r = RunTool(f, "summary " + file);
    EXPECT_EQ(r.Status, 0);
    // A fresh 2 x 2 grid with no elevations: zero volumes, 400 m², an empty mean design elevation
    // and all 4 squares uncomputed.
    EXPECT_EQ(r.Out,
              "挖方(m3): 0.000\n填方(m3): 0.000\n面积(m2): 400\n平均设计标高(m): \n"
              "未计算方格: 4\n");

    r = RunTool(f, "set " + file + " --mode FG3_1 1");
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Out.empty());
    EXPECT_EQ(r.Err, "terrava-cli set: the project has no square named \"FG3_1\"\n");

    r = RunTool(f, "");
    EXPECT_EQ(r.Status, 2);
    // rfind with position 0 only matches at the start, so the usage text must open standard error.
    EXPECT_EQ(r.Err.rfind("usage:", 0), 0u);
}

TEST(CliProcess, WithoutItsEngineTheToolSaysWhatIsMissing)
{
    TCliFixture f;
    ASSERT_EQ(RunTool(f, "new '" + f.File("p.ewcdb") + "' --rows 1 --cols 1 --side 10").Status, 0);
    const std::string before = f.Read("p.ewcdb");
    // A copy of the tool and its template, without the engine library beside them.
    std::filesystem::create_directory(f.File("bare"));
    std::filesystem::copy_file(TERRAVA_CLI, f.File("bare/terrava-cli"));
    // The tool and its Original file are copied to a folder of their own, without libKDMEngine.so.
    std::filesystem::copy_file(std::filesystem::path(TERRAVA_CLI).parent_path() / "Original",
                               f.File("bare/Original"));
    auto r = RunTool(f, "set '" + f.File("p.ewcdb") + "' --h0 3", f.File("bare/terrava-cli"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "terrava-cli set: 平台引擎文件 " + f.File("bare/libKDMEngine.so") + " 不存在\n");
    EXPECT_EQ(f.Read("p.ewcdb"), before);
}

}  // namespace
