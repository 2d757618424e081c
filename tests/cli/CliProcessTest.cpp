// The tool as a script sees it: exit status, standard output and standard error.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace {

struct TProcessResult {
    int Status;
    std::string Out, Err;
};

TProcessResult RunTool(const TCliFixture& fixture, const std::string& arguments)
{
    std::string command = std::string("'") + TERRAVA_CLI + "' " + arguments + " >'" +
                          fixture.File("out.txt") + "' 2>'" + fixture.File("err.txt") + "'";
    int status = std::system(command.c_str());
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
    EXPECT_EQ(r.Out, "挖方(m3): 0.000\n填方(m3): 0.000\n面积(m2): 400\n平均设计标高(m): \n");

    r = RunTool(f, "set " + file + " --mode FG3_1 1");
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Out.empty());
    EXPECT_EQ(r.Err, "terrava-cli set: the project has no square named \"FG3_1\"\n");

    r = RunTool(f, "");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("usage:", 0), 0u);
}

}  // namespace
