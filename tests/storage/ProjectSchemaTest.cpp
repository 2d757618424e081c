// The project schema as the grid sees it: names, defaults and the computed fields.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ProjectModelSupport.h"

namespace {

class ProjectSchemaTest : public ::testing::Test {
protected:
    // Each test starts from a fresh model that has the schema but no records.
    void SetUp() override { P = TProjectModel::Empty(); }
    TProjectModel P;
};

TEST_F(ProjectSchemaTest, FieldNamesIgnoreCase)
{
    P.AddGrid(1, 1, 20);  // writes "sideLength"
    EXPECT_EQ(P.ProjectField("SideLength")->AsInteger(), 20);
    // Info().Name gives the schema's own spelling, whatever case was used in the lookup.
    EXPECT_EQ(P.ProjectField("SIDELENGTH")->Info().Name, "SideLength");
    // A square's sidelength reads back the project's side as a float.
    EXPECT_DOUBLE_EQ(P.Field(P.Square, "FG1_1", "sidelength")->AsFloat(), 20.0);
    EXPECT_TRUE(P.Square->FindRecord("name", "FG1_1"));
}

TEST_F(ProjectSchemaTest, SquaresLieInRowMajorOrder)
{
    P.AddGrid(3, 4, 10);
    // In a 3 x 4 grid, index 6 = (2-1)*4 + (3-1), which is FG2_3.
    auto record = P.Square->RecordAt(6);
    EXPECT_EQ(record->FieldByName("Name")->AsString(), "FG2_3");
    EXPECT_EQ(record->FieldByName("Row")->AsInteger(), 2);
    EXPECT_EQ(record->FieldByName("Col")->AsInteger(), 3);
}

TEST_F(ProjectSchemaTest, FreshSquareCounts)
{
    P.AddGrid(1, 1, 10);
    auto square = P.Square->RecordAt(0);
    EXPECT_TRUE(square->FieldByName("NeedCalc")->AsBoolean());
    EXPECT_FALSE(square->FieldByName("OnlyCalcByUser")->AsBoolean());
    EXPECT_EQ(square->FieldByName("CalcMode")->AsInteger(), 0);
    EXPECT_EQ(square->FieldByName("ChildRow")->AsInteger(), 0);
    EXPECT_EQ(square->FieldByName("ExtraExcavationVolume")->AsFloat(), 0.0);
    EXPECT_EQ(square->FieldByName("ExtraFillingVolume")->AsFloat(), 0.0);
    // ZeroPointAB starts at -1, unlike the other numeric counts, which start at 0.
    EXPECT_EQ(square->FieldByName("ZeroPointAB")->AsFloat(), -1.0);
    for (const char* f : {"NaturalHA", "DesignHD", "H0", "ConstructHB"}) {
        // An unset elevation is both null and empty text.
        EXPECT_EQ(square->FieldByName(f)->AsString(), "") << f;
        EXPECT_TRUE(square->FieldByName(f)->IsNull()) << f;
    }
    // Each new square is given a positive ID when it is added.
    EXPECT_GT(square->FieldByName("ID")->AsInteger(), 0);
    EXPECT_EQ(P.ProjectField("H0")->AsString(), "");
    EXPECT_FALSE(P.ProjectField("AutoH0")->AsBoolean());
}

// Construction height at corner A from the corner's natural and design elevations, the
// square's H0 and the project's H0.
struct TConstructCase {
    // Each member is text as a user types it. An empty Expected means the corner has no
    // construction height.
    const char* Natural;
    const char* Design;
    const char* SquareH0;
    const char* ProjectH0;
    const char* Expected;
};

// The test reuses the fixture, so each case starts from its own empty model.
class ConstructHeightTest : public ProjectSchemaTest,
                            public ::testing::WithParamInterface<TConstructCase> {};

// ConstructHA is the design elevation minus the natural one. The design is taken from DesignHA,
// else the square's H0, else the project's H0, and blank text counts as empty. The difference is
// exact decimal text: 10.5 - 10.2 gives "0.3".
TEST_P(ConstructHeightTest, DesignFallsBackAndDifferenceIsExact)
{
    const auto& c = GetParam();
    P.AddGrid(1, 1, 20);
    P.ProjectField("H0")->SetAsString(c.ProjectH0);
    auto square = P.Square->RecordAt(0);
    square->FieldByName("NaturalHA")->SetAsString(c.Natural);
    square->FieldByName("DesignHA")->SetAsString(c.Design);
    square->FieldByName("H0")->SetAsString(c.SquareH0);
    EXPECT_EQ(square->FieldByName("ConstructHA")->AsString(), c.Expected);
}

// One case traced: natural 10.2, design empty, square H0 11 and project H0 12.5 take the square's
// H0, giving 11 - 10.2 = "0.8".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstructHeightTest,
    ::testing::Values(
        TConstructCase{"10.2", "10.5", "", "", "0.3"},  // not 0.30000000000000004
        TConstructCase{"0.1", "0.3", "", "", "0.2"}, TConstructCase{"12.5", "10", "", "", "-2.5"},
        TConstructCase{"100", "100.000", "", "", "0"},
        TConstructCase{"-3.25", "1.5", "", "", "4.75"},
        TConstructCase{"10.2", "", "", "12.5", "2.3"},      // project H0
        TConstructCase{"10.2", "", "11", "12.5", "0.8"},    // square H0 before project H0
        TConstructCase{"10.2", " ", "11", "12.5", "0.8"},   // blank design counts as empty
        TConstructCase{"10.2", "", "  ", "12.5", "2.3"},    // blank square H0 too
        TConstructCase{"10.2", "13", "11", "12.5", "2.8"},  // own design wins
        TConstructCase{"", "10.5", "", "", ""},             // no natural elevation
        TConstructCase{"10", "", "", "", ""},               // no design elevation at all
        TConstructCase{"123.456789012345678", "0", "", "", "-123.456789012345678"}));

TEST_F(ProjectSchemaTest, ProjectH0FallbackAtCornerB)
{
    P.AddGrid(1, 1, 20);
    P.ProjectField("H0")->SetAsString("12.5");
    auto square = P.Square->RecordAt(0);
    square->FieldByName("NaturalHB")->SetAsString("11.7");
    // With only NaturalHB set, the project's H0 stands in: 12.5 - 11.7 = 0.8.
    EXPECT_EQ(square->FieldByName("ConstructHB")->AsString(), "0.8");
    EXPECT_DOUBLE_EQ(square->FieldByName("ConstructHB")->AsFloat(), 0.8);
    // An H0 emptied with SetNull reads back empty, and the corner has no height again.
    P.ProjectField("H0")->SetNull(true);
    EXPECT_TRUE(P.ProjectField("H0")->IsNull());
    // Without any H0 or design elevation, the height is empty again.
    EXPECT_EQ(square->FieldByName("ConstructHB")->AsString(), "");
}

TEST_F(ProjectSchemaTest, ProjectH0WrittenAsFloatReadsAsGeneralText)
{
    P.AddGrid(1, 1, 20);
    P.ProjectField("H0")->SetAsFloat(11.0);
    // Float values are written as general text: 11.0 reads as "11", and 1/3 reads with 15
    // significant digits.
    EXPECT_EQ(P.ProjectField("H0")->AsString(), "11");
    P.ProjectField("H0")->SetAsFloat(1.0 / 3.0);
    EXPECT_EQ(P.ProjectField("H0")->AsString(), "0.333333333333333");
}

TEST_F(ProjectSchemaTest, ConstructHeightOfTextThatIsNotANumber)
{
    P.AddGrid(1, 1, 20);
    auto square = P.Square->RecordAt(0);
    square->FieldByName("NaturalHA")->SetAsString("12x");
    square->FieldByName("DesignHA")->SetAsString("13");
    auto height = square->FieldByName("ConstructHA");
    // Text that is not a number gives an empty height, but reading it as a float throws.
    EXPECT_EQ(height->AsString(), "");
    try {
        height->AsFloat();
        FAIL() << "no error for a natural elevation that is not a number";
    } catch (const EKDMException& e) {
        // The error message must name both the computed field and the bad text.
        EXPECT_NE(std::string(e.what()).find("ConstructHA"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("12x"), std::string::npos) << e.what();
    }
    EXPECT_THROW(height->SetAsString("1"), EKDMException);  // computed fields are read-only
}

TEST_F(ProjectSchemaTest, ChildSquareSideAndFallbacks)
{
    P.AddGrid(2, 2, 20);
    P.ProjectField("H0")->SetAsString("30");
    P.Field(P.Square, "FG1_2", "H0")->SetAsString("25");
    P.AddChildren("FG1_2", 3);
    auto child = P.Child->FindRecord("Name", "FG1_2:2_3");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->FieldByName("PID")->AsInteger(),
              P.Field(P.Square, "FG1_2", "ID")->AsInteger());
    // The child's side is the parent's side over its ChildRow: 20 / 3.
    EXPECT_DOUBLE_EQ(child->FieldByName("SideLength")->AsFloat(), 20.0 / 3.0);
    EXPECT_EQ(child->FieldByName("SideLength")->AsString(), "6.66666666666667");
    // A child falls back to its own H0, then the project's, never its parent's.
    child->FieldByName("NaturalHC")->SetAsString("28.5");
    // The child has no H0, so the project's 30 is used: 30 - 28.5 = 1.5. The parent's 25 would
    // have given -3.5.
    EXPECT_EQ(child->FieldByName("ConstructHC")->AsString(), "1.5");
    child->FieldByName("H0")->SetAsString("29");
    // The child's own H0 now wins: 29 - 28.5 = 0.5.
    EXPECT_EQ(child->FieldByName("ConstructHC")->AsString(), "0.5");
    // The parent's side and subdivision are read when the child is read.
    P.ProjectField("SideLength")->SetAsInteger(30);
    // 30 / 3 = 10, read live from the project and the parent.
    EXPECT_DOUBLE_EQ(child->FieldByName("SideLength")->AsFloat(), 10.0);
}

// ---------------------------------------------------------------------------
// Totals

TEST_F(ProjectSchemaTest, AreaCountsSquaresThatNeedCalc)
{
    P.AddGrid(2, 3, 20);
    // Area is the number of squares with NeedCalc set times side squared: 6 * 20 * 20 = 2400.
    EXPECT_DOUBLE_EQ(P.ProjectField("Area")->AsFloat(), 6 * 400.0);
    P.Field(P.Square, "FG2_2", "NeedCalc")->SetAsBoolean(false);
    EXPECT_DOUBLE_EQ(P.ProjectField("Area")->AsFloat(), 5 * 400.0);
    P.ProjectField("SideLength")->SetAsInteger(10);
    EXPECT_DOUBLE_EQ(P.ProjectField("Area")->AsFloat(), 5 * 100.0);
    P.Square->FindRecord("Name", "FG1_1")->Delete();
    // FG1_1 still had NeedCalc set, so deleting it drops one more square: 4 * 10 * 10.
    EXPECT_DOUBLE_EQ(P.ProjectField("Area")->AsFloat(), 4 * 100.0);
}

TEST_F(ProjectSchemaTest, TotalsKeepTheirSignsWhateverUsersType)
{
    P.AddGrid(1, 3, 10);
    // Writes a float into the named square's field.
    auto set = [&](const char* square, const char* field, double v) {
        P.Field(P.Square, square, field)->SetAsFloat(v);
    };
    set("FG1_1", "ExcavationVolume", -100);
    set("FG1_1", "FillingVolume", 40);
    set("FG1_2", "ExcavationVolume", -7);
    set("FG1_2", "ExtraExcavationVolume", 3);  // typed positive: still cut
    set("FG1_2", "ExtraFillingVolume", -2.5);  // typed negative: still fill
    set("FG1_3", "ExcavationVolume", -1000);   // not counted below
    P.Field(P.Square, "FG1_3", "NeedCalc")->SetAsBoolean(false);
    P.ProjectField("ExtraExcavationVolume")->SetAsFloat(-5);
    P.ProjectField("ExtraFillingVolume")->SetAsFloat(1);
    // Cuts add as negative magnitudes: 100 + 7 + the extra 3 + the project's extra 5. FG1_3's
    // -1000 is left out because its NeedCalc is false.
    EXPECT_DOUBLE_EQ(P.ProjectField("ExcavationVolume")->AsFloat(), -(100 + 7 + 3 + 5));
    // Fills add as positive magnitudes: 40 + 2.5 + 1 = 43.5.
    EXPECT_DOUBLE_EQ(P.ProjectField("FillingVolume")->AsFloat(), 40 + 2.5 + 1);
}

TEST_F(ProjectSchemaTest, ChildExtrasCountWhenTheirParentCounts)
{
    P.AddGrid(1, 2, 10);
    P.AddChildren("FG1_1", 2);
    P.Field(P.Child, "FG1_1:1_2", "ExtraExcavationVolume")->SetAsFloat(-4);
    P.Field(P.Child, "FG1_1:2_2", "ExtraFillingVolume")->SetAsFloat(6);
    // A child's own volumes reach the total only through its parent's sum.
    P.Field(P.Child, "FG1_1:2_1", "ExcavationVolume")->SetAsFloat(-50);
    // Only the child's extra of -4 counts; its -50 excavation does not.
    EXPECT_DOUBLE_EQ(P.ProjectField("ExcavationVolume")->AsFloat(), -4);
    EXPECT_DOUBLE_EQ(P.ProjectField("FillingVolume")->AsFloat(), 6);
    P.Field(P.Square, "FG1_1", "NeedCalc")->SetAsBoolean(false);
    // With the parent excluded, its children's extras drop out too.
    EXPECT_DOUBLE_EQ(P.ProjectField("ExcavationVolume")->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(P.ProjectField("FillingVolume")->AsFloat(), 0);
    P.Field(P.Square, "FG1_1", "NeedCalc")->SetAsBoolean(true);
    EXPECT_DOUBLE_EQ(P.ProjectField("FillingVolume")->AsFloat(), 6);
    // Moving a child to another parent moves its extras with it.
    P.Field(P.Square, "FG1_2", "NeedCalc")->SetAsBoolean(false);
    P.Field(P.Child, "FG1_1:2_2", "PID")->SetAsString(P.Field(P.Square, "FG1_2", "ID")->AsString());
    // The child now belongs to FG1_2, which does not count, so its fill of 6 is gone.
    EXPECT_DOUBLE_EQ(P.ProjectField("FillingVolume")->AsFloat(), 0);
    // Removing the children removes their extras.
    P.Field(P.Child, "FG1_1:1_2", "ExtraExcavationVolume")->AsFloat();
    P.Child->FindRecord("Name", "FG1_1:1_2")->Delete();
    // With the only child that had an extra cut removed, the cut total is 0, even though FG1_1
    // counts.
    EXPECT_DOUBLE_EQ(P.ProjectField("ExcavationVolume")->AsFloat(), 0);
}

// Totals kept step by step equal totals summed from scratch after any mix of changes.
TEST_F(ProjectSchemaTest, IncrementalTotalsEqualTotalsSummedAnew)
{
    // A 12 x 12 grid with 4 + 9 children and a fixed seed makes the run repeatable. The scale
    // factors put magnitudes from about 1e-3 to 1e13 side by side. Because the comparison after
    // the reload is exact, the step-by-step sums must match a fresh sum exactly.
    const int rows = 12, cols = 12;
    P.AddGrid(rows, cols, 20);
    P.AddChildren("FG3_4", 2);
    P.AddChildren("FG7_7", 3);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> row(1, rows), col(1, cols), pick(0, 9);
    std::uniform_real_distribution<double> volume(-1e4, 1e4);
    for (int step = 0; step < 3000; ++step) {
        std::string name = "FG" + std::to_string(row(random)) + "_" + std::to_string(col(random));
        auto square = P.Square->FindRecord("Name", name);
        switch (pick(random)) {
            case 0:
                square->FieldByName("NeedCalc")
                    ->SetAsBoolean(!square->FieldByName("NeedCalc")->AsBoolean());
                break;
            case 1:
                square->FieldByName("ExtraExcavationVolume")->SetAsFloat(volume(random) * 1e-7);
                break;
            case 2:
                square->FieldByName("ExtraFillingVolume")->SetAsFloat(volume(random));
                break;
            case 3:
                P.ProjectField("ExtraFillingVolume")->SetAsFloat(volume(random));
                break;
            case 4: {
                // Picks a child index directly from the generator's raw output.
                auto child = P.Child->RecordAt(static_cast<int>(random() % P.Child->RecordCount()));
                child->FieldByName("ExtraFillingVolume")->SetAsFloat(volume(random) * 1e9);
                break;
            }
            default:
                square->FieldByName("FillingVolume")->SetAsFloat(std::fabs(volume(random)) * 1e-3);
                break;
        }
        // The side changes on steps 0, 500, …, 2500 to 10, 13, 16, 12, 15 and 11, so Area is
        // rescaled mid-run as well.
        if (step % 500 == 0)
            P.ProjectField("SideLength")->SetAsInteger(10 + step % 7);
    }
    double cut = P.ProjectField("ExcavationVolume")->AsFloat();
    double fill = P.ProjectField("FillingVolume")->AsFloat();
    double area = P.ProjectField("Area")->AsFloat();

    // A reload sums everything from scratch.
    char folder[] = "/tmp/terrava-totals-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns null on failure.
    ASSERT_TRUE(mkdtemp(folder));
    std::string file = std::string(folder) + "/p.ewcdb";
    P.Save(file);
    TProjectModel loaded = TProjectModel::Load(file);
    // Exact equality, not DOUBLE_EQ: the loaded file's totals are summed anew.
    EXPECT_EQ(loaded.ProjectField("ExcavationVolume")->AsFloat(), cut);
    EXPECT_EQ(loaded.ProjectField("FillingVolume")->AsFloat(), fill);
    EXPECT_EQ(loaded.ProjectField("Area")->AsFloat(), area);
    // Removes the file and its folder. Nothing above this point stops the test after the save.
    std::remove(file.c_str());
    rmdir(folder);
}

}  // namespace
