/*
 * Drives terrava-cli's new, import, set and summary commands in this process through TCliFixture,
 * each test in a folder of its own, where "@name" on a command line stands for a file there. Most
 * tests build the same 2 x 3 site with MakeSite, change it by command lines, then read the saved
 * project back with Load to check the stored records and computed volumes. Exit status 2 marks a
 * command line that is not understood and comes with a usage text; status 1 marks a refusal found
 * against the project or its files. Every failing case checks that the project's bytes are as they
 * were, or that no file was made. The last tests check that runs leave no working copy behind and
 * that a later run removes what a killed run left.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ChildSquare.h"
#include "CliTestSupport.h"
#include "FileReplacement.h"
#include "KDMEngineUtils.h"
#include "ProjectFileEdits.h"
#include "WorkingCopy.h"

namespace fs = std::filesystem;

namespace {

// Inherits from both gtest's Test and TCliFixture, so each test gets a fresh temporary folder and
// the Cli, Write, Read and Load helpers.
class CliTest : public ::testing::Test, protected TCliFixture {
protected:
    // A 2 x 3 site of 10 m squares with every natural elevation entered.
    void MakeSite()
    {
        ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "3", "--side", "10"}).Status,
                  0);
        // A grid of 2 x 3 squares has 3 x 4 nodes, so the file holds 3 lines of 4 elevations, the
        // first line being node row 1.
        Write("natural.csv", "10,10.5,11,11.5\n9.5,10,10.5,11\n9,9.5,10,10.5\n");
        // ASSERT_EQ inside a void helper only returns from MakeSite; the calling test goes on
        // unless it checks for fatal failures.
        ASSERT_EQ(Cli({"import", "@site.ewcdb", "--natural", "@natural.csv"}).Status, 0);
    }
};

TEST_F(CliTest, NewWritesAnEmptyGridFromTheTemplate)
{
    auto r =
        Cli({"new", "@a.ewcdb", "--rows", "3", "--cols", "4", "--side", "20", "--name", "北区"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto t = Load("a.ewcdb");
    EXPECT_EQ(t.Grid->RowCount(), 3);
    EXPECT_EQ(t.Grid->ColCount(), 4);
    EXPECT_EQ(t.Grid->SideLength(), 20);
    EXPECT_EQ(t.Grid->Name(), "北区");
    EXPECT_EQ(t.Grid->SavePath(), File("a.ewcdb"));
    // 3 x 4 squares of 20 m by 20 m give 12 x 400 = 4800 m².
    EXPECT_DOUBLE_EQ(t.Grid->Area(), 12 * 400.0);

    // Named after the file when no name is given.
    ASSERT_EQ(Cli({"new", "@场地.ewcdb", "--rows", "1", "--cols", "1", "--side", "5"}).Status, 0);
    // The name comes from the file name without its ".ewcdb" extension.
    EXPECT_EQ(Load("场地.ewcdb").Grid->Name(), "场地");
}

TEST_F(CliTest, NewNeverReplacesAFileUnasked)
{
    Write("a.ewcdb", "precious");
    auto r = Cli({"new", "@a.ewcdb", "--rows", "1", "--cols", "1", "--side", "5"});
    // Status 1, not 2: the command line is understood, and the existing file is what refuses it.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("exists already"), std::string::npos) << r.Err;
    EXPECT_EQ(Read("a.ewcdb"), "precious");
    ASSERT_EQ(
        Cli({"new", "@a.ewcdb", "--rows", "1", "--cols", "1", "--side", "5", "--force"}).Status, 0);
    EXPECT_EQ(Load("a.ewcdb").Grid->SideLength(), 5);
}

TEST_F(CliTest, CommandLinesNotUnderstoodWriteNothing)
{
    struct {
        std::initializer_list<std::string> Words;
        const char* Says;
    } cases[] = {
        {{"new", "@x.ewcdb", "--rows", "2", "--cols", "2"}, "needs --rows, --cols and --side"},
        {{"new", "@x.ewcdb", "--rows", "0", "--cols", "2", "--side", "5"}, "above 0"},
        {{"new", "@x.ewcdb", "--rows", "2.5", "--cols", "2", "--side", "5"}, "\"2.5\""},
        {{"new", "@x.ewcdb", "--rows", "99999999999", "--cols", "2", "--side", "5"}, "above 0"},
        {{"new", "@x.ewcdb", "--rows"}, "missing the row count"},
        {{"new", "@x.ewcdb", "--colour", "red"}, "does not know --colour"},
        {{"import", "@x.ewcdb"}, "needs --natural or --design"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto& c : cases) {
        auto r = Cli(c.Words);
        // Every case is a command line not understood: status 2, a message naming the fault and a
        // usage text, with no file made.
        EXPECT_EQ(r.Status, 2) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("usage:"), std::string::npos);
        EXPECT_FALSE(fs::exists(File("x.ewcdb")));
    }
}

TEST_F(CliTest, ImportWritesEveryNodeIntoEverySquareSharingIt)
{
    MakeSite();
    auto t = Load("site.ewcdb");
    // Node (2, 2) is C of FG1_1, D of FG1_2, B of FG2_1 and A of FG2_2.
    EXPECT_EQ(t.Square(1, 1).NaturalHC(), "10");
    EXPECT_EQ(t.Square(1, 2).NaturalHD(), "10");
    EXPECT_EQ(t.Square(2, 1).NaturalHB(), "10");
    EXPECT_EQ(t.Square(2, 2).NaturalHA(), "10");
    // FG2_3's C is node (3, 4), the last value of the third line, 10.5.
    EXPECT_EQ(t.Square(2, 3).NaturalHC(), "10.5");

    // Design matrix with holes: the project's H0 applies there.
    Write("design.csv", "10,,,\n,,,\n,,,10\n");
    ASSERT_EQ(Cli({"import", "@site.ewcdb", "--design", "@design.csv"}).Status, 0);
    // H0 is set after the import, and the holes still fall back to it.
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10"}).Status, 0);
    t = Load("site.ewcdb");
    EXPECT_EQ(t.Square(1, 1).DesignHA(), "10");
    EXPECT_EQ(t.Square(1, 1).StoredDesignH(cnB), "");
    // HB of FG1_1 is node (1, 2): natural 10.5, design falling back to H0 = 10, so the
    // construction height is 10 − 10.5 = −0.5.
    EXPECT_EQ(t.Square(1, 1).ConstructHB(), "-0.5");
    // CanCalc is true even with empty design corners because H0 fills them in.
    EXPECT_TRUE(t.Square(1, 1).CanCalc());
}

TEST_F(CliTest, ABadImportLeavesTheProjectAsItWas)
{
    MakeSite();
    const std::string before = Read("site.ewcdb");
    struct {
        const char* Csv;
        const char* Says;
    } cases[] = {
        {"10,10,10,10\n10,10,x,10\n10,10,10,10\n", "design.csv:2:3: \"x\" is not an elevation"},
        {"10,10,10,10\n10,10,10,10\n", "design.csv:3: 2 lines where a grid of 2 rows has 3"},
        {"10,10,10\n10,10,10\n10,10,10\n", "design.csv:1:4: 3 cells"},
    };
    for (const auto& c : cases) {
        Write("design.csv", c.Csv);
        // The natural file is fine; the design file spoils the whole command.
        auto r =
            Cli({"import", "@site.ewcdb", "--natural", "@natural.csv", "--design", "@design.csv"});
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        // Byte-for-byte equality shows that the valid natural file was not applied either.
        EXPECT_EQ(Read("site.ewcdb"), before);
    }
    auto r = Cli({"import", "@site.ewcdb", "--natural", "@absent.csv"});
    EXPECT_EQ(r.Status, 1);
    // A missing input file is a status 1 refusal that names the file.
    EXPECT_NE(r.Err.find("absent.csv: cannot be read"), std::string::npos) << r.Err;
    EXPECT_EQ(Read("site.ewcdb"), before);
}

TEST_F(CliTest, SetAppliesOptionsInOrderAndRecomputes)
{
    MakeSite();
    // Seven changes: two --h0, two --mode, --counted, --extra and --only-extra; a repeated option
    // is applied in order, so the last value wins.
    auto r = Cli({"set",       "@site.ewcdb",  "--h0",  "12",      "--h0",  "10",
                  "--mode",    "FG1_1",        "1",     "--mode",  "FG1_1", "2",
                  "--counted", "FG2_3",        "off",   "--extra", "FG1_2", "-5",
                  "7.5",       "--only-extra", "FG1_2", "on"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("applied 7 changes"), std::string::npos) << r.Out;
    auto t = Load("site.ewcdb");
    // The later --h0 10 replaced 12.
    EXPECT_EQ(t.Grid->H0(), "10");
    EXPECT_EQ(t.Square(1, 1).CalcMode(), 2);
    EXPECT_FALSE(t.Square(2, 3).NeedCalc());
    // Six 10 m squares make 600 m²; FG2_3 is left out of the totals, so the area is 500.
    EXPECT_DOUBLE_EQ(t.Grid->Area(), 500.0);
    // The first extra value is the excavation, kept negative as given; the second is the filling.
    EXPECT_DOUBLE_EQ(t.Square(1, 2).ExtraExcavationVolume(), -5);
    EXPECT_DOUBLE_EQ(t.Square(1, 2).ExtraFillingVolume(), 7.5);
    EXPECT_TRUE(t.Square(1, 2).OnlyCalcByUser());

    // The stored results are those of a full recomputation of the same records.
    double cut = t.Grid->ExcavationVolume(), fill = t.Grid->FillingVolume();
    EXPECT_LT(cut, 0);
    EXPECT_GT(fill, 0);
    t.Grid->CalculateAll();
    // Exact equality: set must save the results of a full recomputation and not a partial update.
    EXPECT_EQ(t.Grid->ExcavationVolume(), cut);
    EXPECT_EQ(t.Grid->FillingVolume(), fill);
}

TEST_F(CliTest, CornerValuesReachEverySquareAtTheNode)
{
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--natural", "FG1_1", "C", "8.75", "--design", "FG2_2",
                   "A", "9"})
                  .Status,
              0);
    auto t = Load("site.ewcdb");
    // These four squares meet at node (2, 2), FG1_1's C and FG2_2's A.
    for (auto [r, c, corner] : {std::tuple{1, 1, 'C'}, {1, 2, 'D'}, {2, 1, 'B'}, {2, 2, 'A'}}) {
        // Subtracting 'A' maps the letters to TCorner values 0 to 3, which relies on the enum
        // listing A, B, C, D in that order.
        TCorner k = static_cast<TCorner>(corner - 'A');
        EXPECT_EQ(t.Square(r, c).NaturalH(k), "8.75") << r << c << corner;
        EXPECT_EQ(t.Square(r, c).StoredDesignH(k), "9") << r << c << corner;
    }
}

TEST_F(CliTest, SubdivisionByNameAndRemovalFromAChild)
{
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10", "--subdivide", "FG1_2", "3"}).Status, 0);
    auto t = Load("site.ewcdb");
    // "--subdivide FG1_2 3" gives 3 x 3 children.
    ASSERT_EQ(t.Square(1, 2).GetChildRow(), 3);
    double sum = 0;
    t.Square(1, 2).ForEachChild([&](TChildSquare& child) { sum += child.FillingVolume(); });
    // The square's filling volume is the sum of its children's, within rounding.
    EXPECT_NEAR(t.Square(1, 2).FillingVolume(), sum, 1e-9);

    // A child square's corner, then the child's mode, by the child's name.
    ASSERT_EQ(
        Cli({"set", "@site.ewcdb", "--natural", "FG1_2:2_2", "A", "9", "--mode", "FG1_2:2_2", "1"})
            .Status,
        0);
    t = Load("site.ewcdb");
    // Children are named "square:row_col"; child 2_2's corner A is the same node as child 1_1's
    // corner C.
    EXPECT_EQ(t.Child(1, 2, 1, 1).NaturalHC(), "9");
    EXPECT_EQ(t.Child(1, 2, 2, 2).CalcMode(), 1);

    // A child's corner that is its square's corner reaches the grid's neighbours.
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--natural", "FG1_2:1_3", "B", "7.5"}).Status, 0);
    t = Load("site.ewcdb");
    EXPECT_EQ(t.Square(1, 2).NaturalHB(), "7.5");
    EXPECT_EQ(t.Square(1, 3).NaturalHA(), "7.5");

    struct {
        std::initializer_list<std::string> Words;
        const char* Says;
    } refused[] = {
        {{"set", "@site.ewcdb", "--subdivide", "FG1_2", "2"}, "subdivided already"},
        {{"set", "@site.ewcdb", "--subdivide", "FG1_2:1_1", "2"}, "child square"},
        {{"set", "@site.ewcdb", "--unsubdivide", "FG2_2"}, "not subdivided"},
        {{"set", "@site.ewcdb", "--mode", "FG1_2:4_1", "1"}, "no square named \"FG1_2:4_1\""},
    };
    const std::string before = Read("site.ewcdb");
    for (const auto& c : refused) {
        auto r = Cli(c.Words);
        // These are refusals found against the project, so status 1, and the file keeps its bytes.
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(Read("site.ewcdb"), before);
    }

    // Naming any child of FG1_2 removes the whole subdivision.
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--unsubdivide", "FG1_2:3_3"}).Status, 0);
    t = Load("site.ewcdb");
    EXPECT_EQ(t.Square(1, 2).GetChildRow(), 0);
    EXPECT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 0);
    auto fresh = t.Reopen();
    fresh->CalculateAll();
    // After the removal the stored volume equals that of a freshly opened copy computed in full.
    EXPECT_EQ(t.Grid->FillingVolume(), fresh->FillingVolume());
}

TEST_F(CliTest, ALaterFailingOptionLeavesTheFileUntouched)
{
    MakeSite();
    const std::string before = Read("site.ewcdb");
    struct {
        std::initializer_list<std::string> Words;
        int Status;
        const char* Says;
    } cases[] = {
        {{"set", "@site.ewcdb", "--h0", "5", "--mode", "FG9_9", "1"}, 1, "no square named"},
        {{"set", "@site.ewcdb", "--h0", "5", "--mode", "FG1_1", "3"}, 2, "0, 1 or 2"},
        {{"set", "@site.ewcdb", "--h0", "5", "--h0", "1e5"}, 2, "\"1e5\" is not an elevation"},
        {{"set", "@site.ewcdb", "--h0", "5", "--counted", "FG1_1", "yes"}, 2, "on or off"},
        {{"set", "@site.ewcdb", "--h0", "5", "--natural", "FG1_1", "E", "3"}, 2, "A, B, C or D"},
        {{"set", "@site.ewcdb", "--h0", "5", "--extra", "FG1_1", "1"}, 2, "missing the extra"},
        {{"set", "@site.ewcdb", "--h0", "5", "--side", "-3"}, 2, "above 0"},
        {{"set", "@site.ewcdb", "--h0", "5", "--subdivide", "FG1_1", "11"}, 2, "2 … 10"},
        {{"set", "@site.ewcdb"}, 2, "at least one option"},
        {{"set", "@absent.ewcdb", "--h0", "5"}, 1, "no project file"},
    };
    for (const auto& c : cases) {
        auto r = Cli(c.Words);
        EXPECT_EQ(r.Status, c.Status) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(Read("site.ewcdb"), before) << c.Says;
    }
}

TEST_F(CliTest, NotAProjectFileIsRefusedClearly)
{
    Write("junk.ewcdb", "not a project");
    for (auto words : {std::initializer_list<std::string>{"summary", "@junk.ewcdb"},
                       {"set", "@junk.ewcdb", "--h0", "1"}}) {
        auto r = Cli(words);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("junk.ewcdb"), std::string::npos) << r.Err;
        // Neither reading nor setting writes to a file that is not a project.
        EXPECT_EQ(Read("junk.ewcdb"), "not a project");
    }
}

// Failures found after the file has been read say which file they are about. (A formula
// changed in the file is no such failure: the program's own is used, see OlderFileTest.)
TEST_F(CliTest, SummaryErrorsNameTheFile)
{
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10"}).Status, 0);
    const std::string good = Read("site.ewcdb");
    // Each case copies the good file, spoils it by SQL, and expects the error to name the file and
    // the given parts.
    const TSpoiledFileCase cases[] = {
        {"OtherDatabaseName",
         "UPDATE kdm_databases SET name = 'Other'; ALTER TABLE \"EWC.Project\" RENAME TO"
         " \"Other.Project\"; ALTER TABLE \"EWC.Square\" RENAME TO \"Other.Square\";"
         " ALTER TABLE \"EWC.ChildSquare\" RENAME TO \"Other.ChildSquare\";"
         " ALTER TABLE \"EWC.SurveyPoint\" RENAME TO \"Other.SurveyPoint\";"
         " ALTER TABLE \"EWC.BoundaryVertex\" RENAME TO \"Other.BoundaryVertex\"",
         {"EWC"}},
        {"CalcModeSeven", UpdateNamed("Square", "FG2_1", "CalcMode = 7"), {"FG2_1", "CalcMode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("spoiled.ewcdb", good);
        EditProjectFile(File("spoiled.ewcdb"), c.Sql);
        for (auto words : {std::initializer_list<std::string>{"summary", "@spoiled.ewcdb"},
                           {"summary", "@spoiled.ewcdb", "--json"}}) {
            auto r = Cli(words);
            EXPECT_EQ(r.Status, 1);
            // A failing summary prints nothing to standard output, in both text and JSON form.
            EXPECT_EQ(r.Out, "");
            EXPECT_NE(r.Err.find(File("spoiled.ewcdb")), std::string::npos) << r.Err;
            for (const auto& part : c.Named)
                EXPECT_NE(r.Err.find(part), std::string::npos) << r.Err;
        }
    }
}

TEST_F(CliTest, ReadOnlyProjectIsNotChangedAndSaysSo)
{
    MakeSite();
    // Clears all write permission, so saving must fail.
    fs::permissions(File("site.ewcdb"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = Read("site.ewcdb");
    auto r = Cli({"set", "@site.ewcdb", "--h0", "10"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(File("site.ewcdb")), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("只读"), std::string::npos) << r.Err;
    // The message must carry 只读 and not the word "readonly".
    EXPECT_EQ(r.Err.find("readonly"), std::string::npos) << r.Err;
    EXPECT_EQ(Read("site.ewcdb"), before);
}

TEST_F(CliTest, AutoH0IsTheMeanOfTheCountedSquares)
{
    MakeSite();
    // FG1_3's corners 11, 11.5, 11 and 10.5 average 11; counted, the mean would be 61.5 / 6 =
    // 10.25.
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--counted", "FG1_3", "off", "--auto-h0", "on"}).Status,
              0);
    auto t = Load("site.ewcdb");
    EXPECT_TRUE(t.Grid->AutoH0());
    // Counted squares' corner means: 10, 10.5, 9.5, 10, 10.5 -> 10.1.
    EXPECT_EQ(t.Grid->H0(), "10.1");
}

TEST_F(CliTest, SummaryShowsTheResultLabels)
{
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10"}).Status, 0);
    auto t = Load("site.ewcdb");
    auto r = Cli({"summary", "@site.ewcdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    char expected[256];
    // Excavation is stored as a negative volume and printed with its sign turned; 6 squares of 100
    // m² give the area of 600.
    std::snprintf(expected, sizeof expected,
                  "挖方(m3): %.3f\n填方(m3): %.3f\n面积(m2): 600\n平均设计标高(m): 10.000\n"
                  "未计算方格: 0\n",
                  -t.Grid->ExcavationVolume(), t.Grid->FillingVolume());
    EXPECT_EQ(r.Out, expected);
}

TEST_F(CliTest, SummaryJsonHoldsEveryRecord)
{
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10", "--subdivide", "FG2_1", "2"}).Status, 0);
    auto r = Cli({"summary", "@site.ewcdb", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto json = nlohmann::json::parse(r.Out);
    auto t = Load("site.ewcdb");
    EXPECT_EQ(json["Project"]["ExcavationVolume"].get<double>(), t.Grid->ExcavationVolume());
    EXPECT_EQ(json["Project"]["H0"], "10");
    // Squares in row order: index 4 is FG2_2; the 2 x 2 subdivision of FG2_1 adds 4 child records.
    ASSERT_EQ(json["Square"].size(), 6u);
    ASSERT_EQ(json["ChildSquare"].size(), 4u);
    const auto& square = json["Square"][4];
    EXPECT_EQ(square["Name"], "FG2_2");
    EXPECT_EQ(square["NaturalHA"], "10");
    // FG2_2's A is node (2, 2), natural 10, and the design is H0 = 10, so the construction height
    // is 0.
    EXPECT_EQ(square["ConstructHA"], "0");
    EXPECT_EQ(square["CanCalc"], true);
    EXPECT_EQ(square["FillingVolume"].get<double>(), t.Square(2, 2).FillingVolume());
    EXPECT_EQ(square["ZeroPointAB"].get<double>(), t.Square(2, 2).ZeroPointAB());
    EXPECT_EQ(json["ChildSquare"][0]["Name"], "FG2_1:1_1");
}

// Squares that count as 0 because they cannot be computed are counted and named; a
// square left out of the totals is not among them.
TEST_F(CliTest, SummaryCountsAndListsTheUncomputedSquares)
{
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "3", "--side", "10"}).Status, 0);
    // The first cell is empty, so node (1, 1) has no natural elevation.
    Write("natural.csv", ",10.5,11,11.5\n9.5,10,10.5,11\n9,9.5,10,10.5\n");
    ASSERT_EQ(Cli({"import", "@site.ewcdb", "--natural", "@natural.csv"}).Status, 0);
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10", "--counted", "FG2_3", "off", "--subdivide",
                   "FG2_1", "2"})
                  .Status,
              0);
    auto text = Cli({"summary", "@site.ewcdb"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    // FG1_1 and FG2_1's four children make 5; FG2_3 is left out of the totals, so it is not
    // counted here.
    EXPECT_NE(text.Out.find("\n未计算方格: 5\n"), std::string::npos) << text.Out;

    // Node (1, 1) has no natural elevation; the children wait for their inner nodes.
    auto r = Cli({"summary", "@site.ewcdb", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto json = nlohmann::json::parse(r.Out);
    EXPECT_EQ(json["Uncomputed"],
              nlohmann::json::array({"FG1_1", "FG2_1:1_1", "FG2_1:1_2", "FG2_1:2_1", "FG2_1:2_2"}));

    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--natural", "FG1_1", "A", "10"}).Status, 0);
    json = nlohmann::json::parse(Cli({"summary", "@site.ewcdb", "--json"}).Out);
    // Node (1, 1) now has a value, so FG1_1 drops out and only the 4 children remain.
    EXPECT_EQ(json["Uncomputed"].size(), 4u);
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--saddle-prisms", "on"}).Status, 0);
    // The saddle option is only checked as stored in the project.
    EXPECT_TRUE(Load("site.ewcdb").Grid->SaddleByPrisms());
}

TEST_F(CliTest, BatchRunsLeaveNoWorkingCopyBehind)
{
    auto before = FindWorkingCopies(WorkingCopyFolder());
    MakeSite();
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10"}).Status, 0);
    EXPECT_EQ(Cli({"set", "@site.ewcdb", "--mode", "FG7_7", "1"}).Status, 1);
    // Both a successful and a failing run leave the working-copy folder as it was.
    EXPECT_EQ(FindWorkingCopies(WorkingCopyFolder()), before);
}

// A batch run that was killed leaves its scratch folder (a full working copy) and a
// half-written "<file>.saving-XXXXXX"; the next run removes both, but never what a run
// still under way holds.
TEST_F(CliTest, NextRunRemovesWhatKilledRunsLeft)
{
    MakeSite();
    // A private temporary folder, so that the runs of other tests are not looked at.
    TTempFolder temp("terrava-cli-test");
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string savedTemp = oldTemp ? oldTemp : "";
    // TMPDIR points at a private folder so the cleanup only sees this test's folders.
    setenv("TMPDIR", temp.Path().c_str(), 1);
    struct TRestore {
        std::string Value;
        bool Had;
        // The destructor restores or unsets TMPDIR even when an ASSERT leaves the test early.
        ~TRestore() { Had ? setenv("TMPDIR", Value.c_str(), 1) : unsetenv("TMPDIR"); }
    } restore{savedTemp, oldTemp != nullptr};

    // A run under way, and a folder of the same pattern made by someone else.
    TTempFolder live("terrava-cli", TTempFolder::TOwnerLock::Held);
    TFileReplacement liveSave(File("site.ewcdb"), "", ".saving-");
    // A folder matching the name pattern but made by a plain create_directory, with no lock.
    fs::create_directory(temp.Path() / "terrava-cli-abcdef");
    // A run killed in the middle of a save: it never gets to clean up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The objects are made with new and the child ends with _exit, so no destructor runs and
        // the folder and half-written file stay as a killed run leaves them.
        auto* scratch = new TTempFolder("terrava-cli", TTempFolder::TOwnerLock::Held);
        auto* saving = new TFileReplacement(File("site.ewcdb"), "", ".saving-");
        std::ofstream(scratch->File("tmp1.tmpdb")) << "working copy";
        std::ofstream(saving->TemporaryPath()) << "half";
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const auto entries = [](const fs::path& folder, const std::string& part) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(part) != std::string::npos)
                names.push_back(entry.path().filename().string());
        // Sorting makes the comparison independent of directory order.
        std::sort(names.begin(), names.end());
        return names;
    };
    // Three folders: the live one, the foreign one and the killed child's.
    ASSERT_EQ(entries(temp.Path(), "terrava-cli-").size(), 3u);
    ASSERT_EQ(entries(Folder.Path(), ".saving-").size(), 2u);

    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10.5"}).Status, 0);
    EXPECT_EQ(Load("site.ewcdb").Grid->H0(), "10.5");
    std::vector<std::string> folders = {live.Path().filename().string(), "terrava-cli-abcdef"};
    std::sort(folders.begin(), folders.end());
    // The killed run's folder is gone; the live folder and the foreign folder remain.
    EXPECT_EQ(entries(temp.Path(), "terrava-cli-"), folders);
    EXPECT_EQ(entries(Folder.Path(), ".saving-"),
              std::vector<std::string>{fs::path(liveSave.TemporaryPath()).filename().string()});
}

}  // namespace
