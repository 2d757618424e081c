// Project files whose records hold what the program's own inputs never let in: each is
// made from a valid file by an SQL edit, and opening it must refuse it, naming the record,
// the field and the value, instead of loading something that computes wrong totals.
#include <gtest/gtest.h>

#include <filesystem>

#include "GridTestSupport.h"
#include "ProjectFileEdits.h"

namespace {

namespace fs = std::filesystem;

// A 3 x 3 grid with FG2_2 divided 2 x 2, every node entered, saved.
void SaveValidProject(const std::string& file)
{
    auto t = TTestGrid::Make(3, 3, 20);
    // FG2_2 is subdivided before the nodes are set, so its corner children take the node values
    // too.
    t.Square(2, 2).Subdivide(2);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            // Node (i, j) is written as text "10i.j", so node (2, 3) gets "102.3".
            t.Grid->SetNodeNatural(i, j, std::to_string(100 + i) + "." + std::to_string(j));
        }
    }
    t.Grid->SetH0("101.5");
    // Computing before saving means the file holds results, so only an edited field can be the
    // cause of a refusal.
    t.Grid->CalculateAll();
    t.Save(file);
}

std::string Square(const std::string& name, const std::string& set)
{
    return UpdateNamed("Square", name, set);
}
std::string Child(const std::string& name, const std::string& set)
{
    return UpdateNamed("ChildSquare", name, set);
}
std::string Project(const std::string& set)
{
    // The statement has no WHERE clause, so it updates every project record.
    return "UPDATE " + ProjectDataTable("Project") + " SET " + set;
}

const std::vector<TSpoiledFileCase>& SpoiledFiles()
{
    // Hex of 50000 zero bytes is 100000 '0' characters, turned into 'x'. The message must quote a
    // cut-short "xxxx…" and the length 100000.
    const std::string longText = "replace(hex(zeroblob(50000)), '0', 'x')";
    // The list is static so it is built once and outlives the reference ValuesIn keeps.
    static const std::vector<TSpoiledFileCase> cases = {
        // Whole 64-bit values, not their low 32 bits.
        {"ChildRowPast32Bits", Square("FG2_2", "ChildRow = 4294967298"), {"FG2_2", "4294967298"}},
        {"CalcModePast32Bits",
         Square("FG1_2", "CalcMode = 4294967297"),
         {"FG1_2", "CalcMode", "4294967297"}},
        {"RowPast32Bits", Square("FG1_1", "Row = 4294967297"), {"FG1_1", "Row", "4294967297"}},
        {"ColPast32BitsNegative",
         Square("FG3_1", "Col = -4294967295"),
         {"FG3_1", "Col", "-4294967295"}},
        {"ChildRowOfAChildPast32Bits",
         Child("FG2_2:1_1", "Row = 4294967297"),
         {"FG2_2:1_1", "Row", "4294967297"}},
        // Values the inputs refuse.
        {"CalcModeSeven", Square("FG3_3", "CalcMode = 7"), {"FG3_3", "CalcMode", "7"}},
        {"CalcModeNegative", Square("FG3_3", "CalcMode = -1"), {"FG3_3", "CalcMode", "-1"}},
        {"CalcModeOfAChild", Child("FG2_2:1_2", "CalcMode = 3"), {"FG2_2:1_2", "CalcMode", "3"}},
        {"SoilCompositionFour",
         Square("FG1_3", "SoilComposition = 4"),
         {"FG1_3", "SoilComposition", "4"}},
        {"SideLengthZero", Project("SideLength = 0"), {"工程记录", "SideLength", "0"}},
        {"SideLengthNegative", Project("SideLength = -20"), {"SideLength", "-20"}},
        {"SideLengthPast31Bits", Project("SideLength = 2147483648"), {"SideLength", "2147483648"}},
        {"NaturalNotANumber", Square("FG3_3", "NaturalHB = 'abc'"), {"FG3_3", "NaturalHB", "abc"}},
        {"NaturalNaN", Square("FG1_1", "NaturalHA = 'NaN'"), {"FG1_1", "NaturalHA", "NaN"}},
        {"NaturalWithExponent", Square("FG1_2", "NaturalHD = '1e400'"), {"NaturalHD", "1e400"}},
        {"DesignInfinite", Square("FG3_2", "DesignHC = 'inf'"), {"FG3_2", "DesignHC", "inf"}},
        {"ChildNaturalWithAComma",
         Child("FG2_2:2_2", "NaturalHA = '12,5'"),
         {"FG2_2:2_2", "NaturalHA", "12,5"}},
        {"SquareH0", Square("FG1_1", "H0 = '1O1'"), {"FG1_1", "H0", "1O1"}},
        {"ProjectH0", Project("H0 = 'NaN'"), {"工程记录", "H0", "NaN"}},
        {"LongTextIsQuotedCutShort",
         Square("FG2_1", "DesignHA = " + longText),
         {"FG2_1", "DesignHA", "xxxx…", "100000"}},
        {"ExtraVolumeNaN",
         Square("FG1_1", "ExtraFillingVolume = 'NaN'"),
         {"FG1_1", "ExtraFillingVolume"}},
        {"ExtraVolumeInfinite",
         Square("FG1_1", "ExtraExcavationVolume = 9e999"),
         {"FG1_1", "ExtraExcavationVolume"}},
        {"ProjectExtraVolumeInfinite",
         Project("ExtraFillingVolume = -9e999"),
         {"工程记录", "ExtraFillingVolume"}},
        {"SoilShareNaN", Project("PersentOfMud = 'NaN'"), {"PersentOfMud"}},
        // Records in the wrong place, or that no square owns.
        {"RowDisagreeingWithTheName",
         Square("FG1_3", "Row = 2"),
         {"FG1_3（Row 1，Col 3）", "FG1_3（Row 2，Col 3）"}},
        {"ChildInAnotherPlace", Child("FG2_2:1_2", "Col = 1"), {"FG2_2:1_2", "1、1", "1、2"}},
        {"ChildOfAnotherParent", Child("FG2_2:2_1", "PID = PID + 1"), {"FG2_2:2_1", "PID"}},
        {"ChildrenOfAnUndividedSquare",
         Square("FG2_2", "ChildRow = 0"),
         {"FG2_2:1_1", "不属于", "4"}},
        {"StrayChild",
         AppendCopyOf("ChildSquare", "Name = 'FG2_2:1_1'", "Name = 'FG1_1:1_1'"),
         {"FG1_1:1_1", "不属于", "1"}},
        {"ChildTwice",
         AppendCopyOf("ChildSquare", "Name = 'FG2_2:2_2'", ""),
         {"FG2_2:2_2", "不属于"}},
        {"TwoProjectRecords", AppendCopyOf("Project", "1 = 1", "", false), {"2 个工程记录"}},
    };
    return cases;
}

class GridFileChecksTest : public ::testing::TestWithParam<TSpoiledFileCase> {
protected:
    TTempFolder Temp;
};

TEST_P(GridFileChecksTest, IsRefusedNamingRecordFieldAndValue)
{
    const auto& spoiled = GetParam();
    const std::string file = Temp.File("spoiled.ewc");
    // The file is saved and proven loadable before the edit, so a refusal comes from the edit
    // alone.
    SaveValidProject(file);
    ASSERT_NO_THROW(TTestGrid::Load(file)) << "the file before the edit";
    EditProjectFile(file, spoiled.Sql);
    // Stops if the SQL edit itself failed fatally, so the test never checks a file that wasn't
    // spoiled.
    if (HasFatalFailure())
        return;
    try {
        TTestGrid::Load(file);
        FAIL() << "accepted";
    } catch (const EKDMEngine& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.ErrorCode(), kdmeFile) << message;
        // Each expected fragment must appear somewhere in the message as a substring.
        for (const auto& part : spoiled.Named)
            EXPECT_NE(message.find(part), std::string::npos) << part << " not in: " << message;
        // The bound forces long stored values to be cut before they are quoted.
        EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(Grid, GridFileChecksTest, ::testing::ValuesIn(SpoiledFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

// What the program itself writes at the edges of its inputs reads back.
TEST(GridFileChecksAcceptedTest, ValuesAtTheEdgesOfTheInputsLoad)
{
    TTempFolder temp;
    const std::string file = temp.File("edges.ewc");
    {
        // Side 2147483647 is the largest 32-bit int, just below the SideLengthPast31Bits case that
        // is refused.
        auto t = TTestGrid::Make(1, 2, 2147483647);
        t.Square(1, 1).SetCalcMode(2);
        t.Square(1, 2).SetSoilComposition(3);
        t.Square(1, 1).SetNaturalHA(" -0.5 ");
        t.Square(1, 1).SetNaturalHB("12.");
        // Four hundred digits are stored as text and must load, unlike the refused non-numbers.
        t.Square(1, 2).SetDesignHC(std::string(400, '9'));  // no upper bound on digits
        t.Square(1, 2).SetExtraExcavationVolume(-1e300);
        t.Square(1, 1).Subdivide(10);
        t.Save(file);
    }
    auto loaded = TTestGrid::Load(file);
    EXPECT_EQ(loaded.Grid->SideLength(), 2147483647);
    EXPECT_EQ(loaded.Square(1, 1).CalcMode(), 2);
    // The padded text reads back verbatim, spaces included.
    EXPECT_EQ(loaded.Square(1, 1).NaturalHA(), " -0.5 ");
    EXPECT_EQ(loaded.Square(1, 2).StoredDesignH(cnC), std::string(400, '9'));
    EXPECT_EQ(loaded.Square(1, 1).GetChildRow(), 10);
}

}  // namespace
