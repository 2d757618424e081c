// Second subdivision: creating and removing the child squares, what they inherit, and how
// a node value entered in a child reaches the squares sharing the node.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CornerSnapshot.h"
#include "GridTestSupport.h"

namespace {

// Collects the Name of every child-square record in table order, so comparing it with ChildNames
// checks both which records exist and their order.
std::vector<std::string> ChildRecordNames(const TSquareGrid& grid)
{
    std::vector<std::string> names;
    IKDMTable* table = grid.ChildSquareTable();
    for (int k = 0; k < table->RecordCount(); ++k)
        names.push_back(table->RecordAt(k)->FieldByName("Name")->AsString());
    return names;
}

// Builds the expected child names row by row, with j varying fastest; for (2, 3, 2) that is 1_1,
// 1_2, 2_1, 2_2 under FG2_3. This is the order Subdivide is expected to append records in.
std::vector<std::string> ChildNames(int r, int c, int n)
{
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) names.push_back(ChildSquareName(r, c, i, j));
    }
    return names;
}

// The child objects of a subdivided square match its records.
void ExpectChildren(const TTestGrid& t, int r, int c, int n)
{
    // The child count is asserted first, so a wrong count ends this helper before the loops walk a
    // grid of the wrong size. An ASSERT here returns only from the helper, not from the calling
    // test.
    TSingleSquare& parent = t.Square(r, c);
    ASSERT_EQ(parent.GetChildRow(), n);
    EXPECT_EQ(t.Field(SquareName(r, c), "ChildRow")->AsInteger(), n);
    // The parent ID is read as text because each child's PID is compared as text below.
    const std::string parentId = t.Text(SquareName(r, c), "ID");
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            SCOPED_TRACE(ChildSquareName(r, c, i, j));
            TChildSquare* child = parent.ChildAt(i, j);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->Name(), ChildSquareName(r, c, i, j));
            EXPECT_EQ(child->Row(), i);
            EXPECT_EQ(child->Col(), j);
            EXPECT_EQ(child->ParentSquare(), &parent);
            EXPECT_EQ(child->ChildCount(), n);
            EXPECT_EQ(child->DataRecord()->FieldByName("Name")->AsString(), child->Name());
            EXPECT_EQ(t.Text(child->Name(), "PID"), parentId);
            // Children are not subdivided themselves: their child row is 0 and they have no child
            // at (1, 1).
            EXPECT_EQ(child->GetChildRow(), 0);
            EXPECT_EQ(child->ChildAt(1, 1), nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Subdivide

TEST(SubdivisionCreate, AddsTheChildRecordsInRowMajorOrder)
{
    auto t = TTestGrid::Make(3, 4);
    // The child table starts empty, so every record counted after the call comes from this one
    // Subdivide.
    ASSERT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 0);
    t.Square(2, 3).Subdivide(3);

    EXPECT_EQ(ChildRecordNames(*t.Grid), ChildNames(2, 3, 3));
    const std::int64_t parentId = t.Field("FG2_3", "ID")->AsInteger();
    // Another square's ID, so that PID tells the parent apart.
    ASSERT_NE(t.Field("FG1_1", "ID")->AsInteger(), parentId);
    IKDMTable* table = t.Grid->ChildSquareTable();
    ASSERT_EQ(table->RecordCount(), 9);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            SCOPED_TRACE(ChildSquareName(2, 3, i, j));
            // The record index follows row-major order; for example, child (2, 3) is at index
            // (2-1)*3 + (3-1) = 5.
            auto record = table->RecordAt((i - 1) * 3 + (j - 1));
            EXPECT_EQ(record->FieldByName("Name")->AsString(), ChildSquareName(2, 3, i, j));
            EXPECT_EQ(record->FieldByName("Row")->AsInteger(), i);
            EXPECT_EQ(record->FieldByName("Col")->AsInteger(), j);
            EXPECT_EQ(record->FieldByName("PID")->AsInteger(), parentId);
        }
    }
    ExpectChildren(t, 2, 3, 3);
    // The model's update level is back at 0 after Subdivide returns.
    EXPECT_EQ(t.Model->UpdateLevel(), 0);
}

TEST(SubdivisionCreate, CornerChildrenInheritTheStoredCornersAndTheRestAreEmpty)
{
    auto t = TTestGrid::Make(3, 4);
    // The project's H0 and the parent's H0 get different values, so the test can tell which
    // fallback the children use.
    t.ProjectField("H0")->SetAsString("12.5");
    auto& parent = t.Square(2, 3);
    parent.SetH0("30");
    TTestGrid::SetCorners(parent, "10", "11.5", "12", "13.25", true);
    // B has no design elevation of its own (its fallback would be 30) and C a blank one.
    TTestGrid::SetCorners(parent, "31", "", " ", "34", false);
    // With the expectations below, corner A goes to child (1, 1), B to (1, n), C to (n, n) and D
    // to (n, 1). Stored values are copied verbatim, including "" and " ".
    parent.Subdivide(3);

    std::map<std::string, TCornerFields> expected;
    // Every child starts with all eight corner fields empty; only the four corner children get
    // entries filled in below.
    for (const auto& name : ChildNames(2, 3, 3)) expected[name] = TCornerFields{};
    expected["FG2_3:1_1"][Slot(cnA, true)] = "10";
    expected["FG2_3:1_1"][Slot(cnA, false)] = "31";
    expected["FG2_3:1_3"][Slot(cnB, true)] = "11.5";
    expected["FG2_3:1_3"][Slot(cnB, false)] = "";
    expected["FG2_3:3_3"][Slot(cnC, true)] = "12";
    expected["FG2_3:3_3"][Slot(cnC, false)] = " ";
    expected["FG2_3:3_1"][Slot(cnD, true)] = "13.25";
    expected["FG2_3:3_1"][Slot(cnD, false)] = "34";
    for (const auto& [name, fields] : expected) {
        auto actual = CornerFields(t.Grid->ChildSquareTable()->FindRecord("Name", name).Get());
        for (TCorner corner : kCorners) {
            for (bool natural : {true, false}) {
                EXPECT_EQ(actual[Slot(corner, natural)], fields[Slot(corner, natural)])
                    << name << "." << CornerFieldName(corner, natural);
            }
        }
    }
    // The children's own fallback is the project's H0, not the parent's.
    EXPECT_EQ(t.Child(2, 3, 1, 3).DesignHB(), "12.5");
    // Child 3_3 stores " " for design C and still reads the project's H0, so a blank value falls
    // back just like an empty one.
    EXPECT_EQ(t.Child(2, 3, 3, 3).DesignHC(), "12.5");
    EXPECT_EQ(t.Child(2, 3, 2, 2).DesignHA(), "12.5");
    // A stored design value is returned as is, without a fallback.
    EXPECT_EQ(t.Child(2, 3, 1, 1).DesignHA(), "31");
    // The parent keeps its corners.
    for (TCorner corner : kCorners) {
        // The array is indexed by the corner value, so cnA to cnD map to 0 to 3 in that order.
        EXPECT_EQ(parent.NaturalH(corner),
                  (std::array<std::string, 4>{"10", "11.5", "12", "13.25"}[corner]));
    }
    // The parent's stored design C keeps its blank " " unchanged.
    EXPECT_EQ(parent.StoredDesignH(cnC), " ");
}

// In a 2 x 2 subdivision, each child is the corner child of exactly one parent corner.
// TCornerFields lists natural A to D and then design A to D.
TEST(SubdivisionCreate, TwoByTwoChildrenTakeOneCornerEach)
{
    auto t = TTestGrid::Make(1, 1);
    TTestGrid::SetCorners(t.Square(1, 1), "1", "2", "3", "4", true);
    TTestGrid::SetCorners(t.Square(1, 1), "5", "6", "7", "8", false);
    t.Square(1, 1).Subdivide(2);
    auto fields = [&](int i, int j) { return CornerFields(t.Child(1, 1, i, j).DataRecord()); };
    EXPECT_EQ(fields(1, 1), (TCornerFields{"1", "", "", "", "5", "", "", ""}));
    EXPECT_EQ(fields(1, 2), (TCornerFields{"", "2", "", "", "", "6", "", ""}));
    EXPECT_EQ(fields(2, 2), (TCornerFields{"", "", "3", "", "", "", "7", ""}));
    EXPECT_EQ(fields(2, 1), (TCornerFields{"", "", "", "4", "", "", "", "8"}));
}

TEST(SubdivisionCreate, LeavesEveryOtherRecordAlone)
{
    auto t = TTestGrid::Make(3, 3);
    // An earlier subdivision is made first, so its records are part of the snapshot and must
    // survive the second Subdivide.
    t.Square(1, 1).Subdivide(2);
    // Distinct values in every field make any stray write show up in the snapshot comparison.
    FillDistinct(*t.Grid);
    auto before = Snapshot(*t.Grid);
    t.Square(2, 2).Subdivide(3);
    auto after = Snapshot(*t.Grid);
    for (const auto& name : ChildNames(2, 2, 3)) {
        ASSERT_EQ(after.count(name), 1u) << name;
        // The new children are copied from after, so the comparison covers only the records that
        // existed before the call.
        before[name] = after[name];  // checked by the tests above
    }
    ExpectSnapshot(after, before);
    ExpectChildren(t, 1, 1, 2);
    ExpectChildren(t, 2, 2, 3);
}

TEST(SubdivisionCreate, ResetsTheParentsCalculationSettings)
{
    auto t = TTestGrid::Make(2, 2);
    auto& parent = t.Square(1, 2);
    parent.SetNeedCalc(false);
    parent.SetExtraExcavationVolume(-15.5);
    parent.SetExtraFillingVolume(7.25);
    parent.SetOnlyCalcByUser(true);
    // Subdividing resets NeedCalc to true, both extra volumes to 0 and OnlyCalcByUser to false.
    // The checks cover both the object and its record, and ChildRow is stored as the count.
    parent.Subdivide(4);
    EXPECT_TRUE(parent.NeedCalc());
    EXPECT_EQ(parent.ExtraExcavationVolume(), 0.0);
    EXPECT_EQ(parent.ExtraFillingVolume(), 0.0);
    EXPECT_FALSE(parent.OnlyCalcByUser());
    EXPECT_EQ(parent.GetChildRow(), 4);
    EXPECT_EQ(t.Field("FG1_2", "ChildRow")->AsInteger(), 4);
    EXPECT_TRUE(t.Field("FG1_2", "NeedCalc")->AsBoolean());
    EXPECT_FALSE(t.Field("FG1_2", "OnlyCalcByUser")->AsBoolean());
    EXPECT_EQ(t.Field("FG1_2", "ExtraExcavationVolume")->AsFloat(), 0.0);
    EXPECT_EQ(t.Field("FG1_2", "ExtraFillingVolume")->AsFloat(), 0.0);

    // The neighbours keep theirs.
    t.Square(2, 2).SetOnlyCalcByUser(true);
    t.Square(2, 2).SetExtraFillingVolume(3);
    // Subdividing a different square does not reset the settings of (2, 2).
    t.Square(2, 1).Subdivide(2);
    EXPECT_TRUE(t.Square(2, 2).OnlyCalcByUser());
    EXPECT_EQ(t.Square(2, 2).ExtraFillingVolume(), 3.0);
}

TEST(SubdivisionCreate, AcceptsTwoToTen)
{
    // The two bounds and one value in between; each count gets a fresh grid.
    for (int n : {2, 5, 10}) {
        SCOPED_TRACE(n);
        auto t = TTestGrid::Make(2, 2);
        t.Square(2, 1).Subdivide(n);
        EXPECT_EQ(ChildRecordNames(*t.Grid), ChildNames(2, 1, n));
        ExpectChildren(t, 2, 1, n);
    }
}

TEST(SubdivisionCreate, RefusesACountOutsideTwoToTen)
{
    // The counts just outside the range, plus zero and a negative value. Each one must throw
    // std::invalid_argument.
    for (int n : {1, 11, 0, -2}) {
        SCOPED_TRACE(n);
        auto t = TTestGrid::Make(2, 2);
        auto& square = t.Square(1, 1);
        square.SetNeedCalc(false);
        square.SetExtraFillingVolume(2);
        EXPECT_THROW(square.Subdivide(n), std::invalid_argument);
        EXPECT_EQ(square.GetChildRow(), 0);
        EXPECT_EQ(square.ChildAt(1, 1), nullptr);
        EXPECT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 0);
        // The settings are unchanged after the throw, so the count is checked before the parent's
        // settings are reset.
        EXPECT_FALSE(square.NeedCalc());
        EXPECT_EQ(square.ExtraFillingVolume(), 2.0);
        EXPECT_EQ(t.Model->UpdateLevel(), 0);
        // The square can still be subdivided.
        square.Subdivide(2);
        ExpectChildren(t, 1, 1, 2);
    }
}

TEST(SubdivisionCreate, RefusesAnAlreadySubdividedSquare)
{
    auto t = TTestGrid::Make(2, 2);
    auto& square = t.Square(2, 2);
    square.Subdivide(3);
    TChildSquare* first = square.ChildAt(1, 1);
    square.SetExtraFillingVolume(4);
    // Any count is refused once the square is subdivided, including the same count of 3 and the
    // larger count of 10.
    for (int n : {3, 2, 10}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(square.Subdivide(n), std::logic_error);
        EXPECT_EQ(square.GetChildRow(), 3);
        // The existing child object is the same pointer, and no child exists at (4, 4), so nothing
        // was rebuilt or enlarged.
        EXPECT_EQ(square.ChildAt(1, 1), first);
        EXPECT_EQ(square.ChildAt(4, 4), nullptr);
        EXPECT_EQ(ChildRecordNames(*t.Grid), ChildNames(2, 2, 3));
        // The extra volume set after the first Subdivide survives, so the refusal happens before
        // any reset.
        EXPECT_EQ(square.ExtraFillingVolume(), 4.0);
        EXPECT_EQ(t.Model->UpdateLevel(), 0);
    }
    ExpectChildren(t, 2, 2, 3);
}

// ---------------------------------------------------------------------------
// ChildAt

TEST(SubdivisionChildAt, InsideAndOutsideTheSubdivision)
{
    auto t = TTestGrid::Make(2, 2);
    auto& square = t.Square(1, 2);
    // ChildAt returns null on a square that is not subdivided.
    EXPECT_EQ(square.ChildAt(1, 1), nullptr);
    square.Subdivide(3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            ASSERT_NE(square.ChildAt(i, j), nullptr);
            EXPECT_EQ(square.ChildAt(i, j)->Name(), ChildSquareName(1, 2, i, j));
        }
    }
    // Indices are 1-based and run up to the count; 0, negative values and anything above 3 give
    // null.
    const std::pair<int, int> outside[] = {{0, 1}, {1, 0},  {0, 0},  {4, 1},  {1, 4},
                                           {4, 4}, {-1, 2}, {2, -1}, {3, 10}, {100, 100}};
    for (auto [i, j] : outside) EXPECT_EQ(square.ChildAt(i, j), nullptr) << i << ", " << j;
    // The other squares are not subdivided.
    EXPECT_EQ(t.Square(1, 1).ChildAt(1, 1), nullptr);
    EXPECT_EQ(t.Square(2, 2).ChildAt(2, 2), nullptr);
}

// ---------------------------------------------------------------------------
// Propagation inside a subdivision

TEST(SubdivisionPropagation, InnerNodeOfATwoByTwoSubdivision)
{
    // In a 2 x 2 subdivision, corner C of child 1_1 is the centre node. That node is A of 2_2, B
    // of 2_1, C of 1_1 and D of 1_2. Only fields of the chosen kind, natural or design, change.
    for (bool natural : {true, false}) {
        SCOPED_TRACE(natural ? "natural" : "design");
        auto t = TTestGrid::Make(2, 2);
        t.Square(1, 1).Subdivide(2);
        FillDistinct(*t.Grid);
        auto before = Snapshot(*t.Grid);
        if (natural)
            t.Child(1, 1, 1, 1).SetNaturalHC("7.5");
        else
            t.Child(1, 1, 1, 1).SetDesignHC("7.5");
        EXPECT_EQ(t.Text("FG1_1:2_2", CornerFieldName(cnA, natural)), "7.5");
        EXPECT_EQ(t.Text("FG1_1:2_1", CornerFieldName(cnB, natural)), "7.5");
        EXPECT_EQ(t.Text("FG1_1:1_1", CornerFieldName(cnC, natural)), "7.5");
        EXPECT_EQ(t.Text("FG1_1:1_2", CornerFieldName(cnD, natural)), "7.5");
        // WithWrites returns the earlier snapshot with just the listed corner fields set to the
        // value. ExpectSnapshot then proves that nothing else was written.
        ExpectSnapshot(
            Snapshot(*t.Grid),
            WithWrites(
                before,
                {{"FG1_1:2_2", cnA}, {"FG1_1:2_1", cnB}, {"FG1_1:1_1", cnC}, {"FG1_1:1_2", cnD}},
                natural, "7.5"));
    }
}

// The node at corner A of child (i, j) is also B of (i, j-1), C of (i-1, j-1) and D of (i-1, j).
// The cases below shift that rule to each corner of child (2, 2).
TEST(SubdivisionPropagation, EveryCornerOfAnInnerChildReachesItsNode)
{
    // Child (2, 2) of a 3 x 3 subdivision has four inner nodes.
    struct TCase {
        TCorner Corner;
        std::vector<TCopy> Copies;
    };
    const TCase cases[] = {
        {cnA, {{"FG1_1:2_2", cnA}, {"FG1_1:2_1", cnB}, {"FG1_1:1_1", cnC}, {"FG1_1:1_2", cnD}}},
        {cnB, {{"FG1_1:2_3", cnA}, {"FG1_1:2_2", cnB}, {"FG1_1:1_2", cnC}, {"FG1_1:1_3", cnD}}},
        {cnC, {{"FG1_1:3_3", cnA}, {"FG1_1:3_2", cnB}, {"FG1_1:2_2", cnC}, {"FG1_1:2_3", cnD}}},
        {cnD, {{"FG1_1:3_2", cnA}, {"FG1_1:3_1", cnB}, {"FG1_1:2_1", cnC}, {"FG1_1:2_2", cnD}}},
    };
    for (const auto& c : cases) {
        for (bool natural : {true, false}) {
            SCOPED_TRACE(std::string(1, CornerLetter(c.Corner)) +
                         (natural ? " natural" : " design"));
            auto t = TTestGrid::Make(2, 2);
            t.Square(1, 1).Subdivide(3);
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            SetCornerValue(t.Child(1, 1, 2, 2), c.Corner, natural, "-1.5");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, "-1.5"));
        }
    }
}

// A child corner that lies on a parent corner is written to the parent, to the grid squares
// sharing that node, and to the matching corner child of each subdivided neighbour. In a 4 x 4
// neighbour that is child 4_1; in a 2 x 2 neighbour it is 2_1 or 1_2.
TEST(SubdivisionPropagation, ChildCornerOnTheParentsCornerGoesThroughTheGrid)
{
    // Square (2, 2) of a 3 x 3 grid subdivided 3 x 3; its neighbours (2, 3), (1, 3) and
    // (3, 1) are subdivided too, the others are not.
    struct TCase {
        int I, J;  // the child
        TCorner Corner;
        std::vector<TCopy> Copies;
    };
    const TCase cases[] = {
        {1,
         1,
         cnA,
         {{"FG2_2", cnA}, {"FG2_2:1_1", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}}},
        {1,
         3,
         cnB,
         {{"FG2_3", cnA},
          {"FG2_3:1_1", cnA},
          {"FG2_2", cnB},
          {"FG2_2:1_3", cnB},
          {"FG1_2", cnC},
          {"FG1_3", cnD},
          {"FG1_3:4_1", cnD}}},
        {3,
         3,
         cnC,
         {{"FG3_3", cnA},
          {"FG3_2", cnB},
          {"FG2_2", cnC},
          {"FG2_2:3_3", cnC},
          {"FG2_3", cnD},
          {"FG2_3:2_1", cnD}}},
        {3,
         1,
         cnD,
         {{"FG3_2", cnA},
          {"FG3_1", cnB},
          {"FG3_1:1_2", cnB},
          {"FG2_1", cnC},
          {"FG2_2", cnD},
          {"FG2_2:3_1", cnD}}},
    };
    for (const auto& c : cases) {
        for (bool natural : {true, false}) {
            SCOPED_TRACE(ChildSquareName(2, 2, c.I, c.J) + "." + CornerLetter(c.Corner) +
                         (natural ? " natural" : " design"));
            auto t = TTestGrid::Make(3, 3);
            t.Square(2, 2).Subdivide(3);
            t.Square(2, 3).Subdivide(2);
            t.Square(1, 3).Subdivide(4);
            t.Square(3, 1).Subdivide(2);
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            SetCornerValue(t.Child(2, 2, c.I, c.J), c.Corner, natural, "44.5");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, "44.5"));
            // Read through the objects too.
            if (natural)
                EXPECT_EQ(t.Square(2, 2).NaturalH(c.Corner), "44.5");
            else
                EXPECT_EQ(t.Square(2, 2).StoredDesignH(c.Corner), "44.5");
        }
    }
}

TEST(SubdivisionPropagation, NaturalHBOfChildOneNReachesTheSquareToTheRight)
{
    // A 1 x 2 grid: corner B of child 1_4 is the parent's corner B, which is also corner A of the
    // square to the right.
    auto t = TTestGrid::Make(1, 2);
    t.Square(1, 1).Subdivide(4);
    t.Child(1, 1, 1, 4).SetNaturalHB("55");
    EXPECT_EQ(t.Square(1, 1).NaturalHB(), "55");
    EXPECT_EQ(t.Square(1, 2).NaturalHA(), "55");
    EXPECT_EQ(t.Child(1, 1, 1, 4).NaturalHB(), "55");

    // Now with the square to the right subdivided as well.
    t.Square(1, 2).Subdivide(2);
    t.Child(1, 1, 1, 4).SetNaturalHB("56");
    EXPECT_EQ(t.Square(1, 1).NaturalHB(), "56");
    EXPECT_EQ(t.Square(1, 2).NaturalHA(), "56");
    // Once the right square is subdivided 2 x 2, its corner child 1_1 receives the value too.
    EXPECT_EQ(t.Child(1, 2, 1, 1).NaturalHA(), "56");
    EXPECT_EQ(t.Child(1, 1, 1, 4).NaturalHB(), "56");
    // The rest of either subdivision is untouched.
    EXPECT_EQ(t.Child(1, 1, 1, 3).NaturalHB(), "");
    EXPECT_EQ(t.Child(1, 1, 1, 4).NaturalHA(), "");
    EXPECT_EQ(t.Child(1, 2, 1, 2).NaturalHA(), "");
}

TEST(SubdivisionPropagation, EdgeNodeThatIsNotAParentCornerReachesNoOtherSquare)
{
    // Square (2, 2) of a 3 x 3 grid subdivided 3 x 3, every neighbour subdivided 3 x 3 too
    // so that their children lie right across each edge.
    struct TCase {
        int I, J;
        TCorner Corner;
        std::vector<TCopy> Copies;
    };
    // An edge node between parent corners is shared by only two children of this square. Children
    // of the neighbours are not written, even though they line up across the edge.
    const TCase cases[] = {
        // Top edge AB.
        {1, 1, cnB, {{"FG2_2:1_1", cnB}, {"FG2_2:1_2", cnA}}},
        {1, 2, cnB, {{"FG2_2:1_2", cnB}, {"FG2_2:1_3", cnA}}},
        // Right edge CB.
        {1, 3, cnC, {{"FG2_2:1_3", cnC}, {"FG2_2:2_3", cnB}}},
        {3, 3, cnB, {{"FG2_2:3_3", cnB}, {"FG2_2:2_3", cnC}}},
        // Bottom edge CD.
        {3, 2, cnD, {{"FG2_2:3_2", cnD}, {"FG2_2:3_1", cnC}}},
        // Left edge AD.
        {2, 1, cnA, {{"FG2_2:2_1", cnA}, {"FG2_2:1_1", cnD}}},
        {3, 1, cnA, {{"FG2_2:3_1", cnA}, {"FG2_2:2_1", cnD}}},
    };
    for (const auto& c : cases) {
        for (bool natural : {true, false}) {
            SCOPED_TRACE(ChildSquareName(2, 2, c.I, c.J) + "." + CornerLetter(c.Corner) +
                         (natural ? " natural" : " design"));
            auto t = TTestGrid::Make(3, 3);
            for (int r = 1; r <= 3; ++r) {
                // Every square in the grid is subdivided 3 x 3, so every neighbour has children
                // along the shared edges.
                for (int col = 1; col <= 3; ++col) t.Square(r, col).Subdivide(3);
            }
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            SetCornerValue(t.Child(2, 2, c.I, c.J), c.Corner, natural, "66.25");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, "66.25"));
        }
    }
}

// Nodes are numbered 1 to n+1. Node (r, c) is corner A of square (r, c), so node (2, 2) here is A
// of (2, 2).
TEST(SubdivisionPropagation, GridNodeValuesReachTheCornerChildrenOnly)
{
    // SetNodeNatural over a subdivided square's corners: only the corner children change.
    auto t = TTestGrid::Make(2, 2);
    t.Square(2, 2).Subdivide(3);
    FillDistinct(*t.Grid);
    auto before = Snapshot(*t.Grid);
    t.Grid->SetNodeNatural(2, 2, "8");
    // Node (2, 3) lies on the grid's right edge, so only squares (2, 2) and (1, 2) share it.
    t.Grid->SetNodeNatural(2, 3, "9");
    // Node (3, 3) is the grid's bottom-right node, so only square (2, 2) and its corner child 3_3
    // change.
    t.Grid->SetNodeNatural(3, 3, "10");
    t.Grid->SetNodeNatural(3, 2, "11");
    // The expected snapshot is built by chaining WithWrites, one call per node. Inner children of
    // (2, 2) stay as filled.
    auto expected = WithWrites(
        before,
        {{"FG2_2", cnA}, {"FG2_2:1_1", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}}, true,
        "8");
    expected =
        WithWrites(expected, {{"FG2_2", cnB}, {"FG2_2:1_3", cnB}, {"FG1_2", cnC}}, true, "9");
    expected = WithWrites(expected, {{"FG2_2", cnC}, {"FG2_2:3_3", cnC}}, true, "10");
    expected =
        WithWrites(expected, {{"FG2_2", cnD}, {"FG2_2:3_1", cnD}, {"FG2_1", cnC}}, true, "11");
    ExpectSnapshot(Snapshot(*t.Grid), expected);
}

// ---------------------------------------------------------------------------
// RemoveChildren

TEST(SubdivisionRemove, DeletesAllChildRecordsAndKeepsTheParentsCorners)
{
    auto t = TTestGrid::Make(3, 3);
    t.Square(1, 1).Subdivide(2);
    t.Square(2, 2).Subdivide(3);
    t.Square(3, 3).Subdivide(2);
    FillDistinct(*t.Grid);
    auto before = Snapshot(*t.Grid);

    t.Square(2, 2).RemoveChildren();

    EXPECT_EQ(t.Square(2, 2).GetChildRow(), 0);
    EXPECT_EQ(t.Field("FG2_2", "ChildRow")->AsInteger(), 0);
    EXPECT_EQ(t.Square(2, 2).ChildAt(1, 1), nullptr);
    // SquareOrChild no longer finds a removed child.
    EXPECT_EQ(t.Grid->SquareOrChild(2, 2, 2, 2), nullptr);
    for (const auto& name : ChildNames(2, 2, 3)) {
        EXPECT_FALSE(t.Grid->ChildSquareTable()->FindRecord("Name", name)) << name;
        // The removed records are dropped from the expected snapshot, so the comparison proves
        // that every other record, including the parent's corners, is unchanged.
        before.erase(name);
    }
    std::vector<std::string> kept = ChildNames(1, 1, 2);
    for (const auto& name : ChildNames(3, 3, 2)) kept.push_back(name);
    // The remaining records keep their order: the children of (1, 1) first, then those of (3, 3).
    EXPECT_EQ(ChildRecordNames(*t.Grid), kept);
    ExpectSnapshot(Snapshot(*t.Grid), before);
    ExpectChildren(t, 1, 1, 2);
    ExpectChildren(t, 3, 3, 2);
    EXPECT_EQ(t.Model->UpdateLevel(), 0);

    // The grid no longer writes into the removed children and the square propagates as
    // an ordinary one.
    t.Square(2, 2).SetNaturalHA("3");
    // Square (2, 2) still writes to the subdivided neighbour (1, 1) and its corner child 2_2.
    EXPECT_EQ(t.Text("FG1_1", "NaturalHC"), "3");
    EXPECT_EQ(t.Text("FG1_1:2_2", "NaturalHC"), "3");
}

TEST(SubdivisionRemove, OnlySubdivision)
{
    auto t = TTestGrid::Make(1, 1);
    TTestGrid::SetCorners(t.Square(1, 1), "1", "2", "3", "4");
    // Ten is the largest count, which gives 10 * 10 = 100 records.
    t.Square(1, 1).Subdivide(10);
    ASSERT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 100);
    t.Square(1, 1).RemoveChildren();
    EXPECT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 0);
    EXPECT_EQ(t.Square(1, 1).GetChildRow(), 0);
    EXPECT_EQ(t.Square(1, 1).NaturalHA(), "1");
    EXPECT_EQ(t.Square(1, 1).NaturalHB(), "2");
    EXPECT_EQ(t.Square(1, 1).NaturalHC(), "3");
    EXPECT_EQ(t.Square(1, 1).NaturalHD(), "4");
}

TEST(SubdivisionRemove, SubdividingAgainAfterRemovalWorks)
{
    auto t = TTestGrid::Make(2, 3);
    auto& square = t.Square(2, 2);
    TTestGrid::SetCorners(square, "1", "2", "3", "4", true);
    TTestGrid::SetCorners(square, "5", "", "7", "8", false);
    square.Subdivide(3);
    // An inner child value is set before the removal, to check that it does not reappear later.
    t.Child(2, 2, 2, 2).SetNaturalHA("99");
    square.RemoveChildren();
    // This setting is changed after the removal; the next Subdivide resets it to 0.
    square.SetExtraExcavationVolume(-6);

    square.Subdivide(2);
    EXPECT_EQ(ChildRecordNames(*t.Grid), ChildNames(2, 2, 2));
    ExpectChildren(t, 2, 2, 2);
    EXPECT_EQ(square.ExtraExcavationVolume(), 0.0);
    auto fields = [&](int i, int j) { return CornerFields(t.Child(2, 2, i, j).DataRecord()); };
    // Nothing of the removed subdivision comes back.
    EXPECT_EQ(fields(1, 1), (TCornerFields{"1", "", "", "", "5", "", "", ""}));
    // The parent's stored design B is empty, so child 1_2 gets an empty design B.
    EXPECT_EQ(fields(1, 2), (TCornerFields{"", "2", "", "", "", "", "", ""}));
    EXPECT_EQ(fields(2, 2), (TCornerFields{"", "", "3", "", "", "", "7", ""}));
    EXPECT_EQ(fields(2, 1), (TCornerFields{"", "", "", "4", "", "", "", "8"}));

    // And the new children propagate within the new size.
    t.Child(2, 2, 1, 1).SetNaturalHC("12");
    EXPECT_EQ(t.Child(2, 2, 2, 2).NaturalHA(), "12");
    EXPECT_EQ(t.Child(2, 2, 1, 2).NaturalHD(), "12");

    // Again, with the same count as the first time.
    square.RemoveChildren();
    EXPECT_EQ(t.Grid->ChildSquareTable()->RecordCount(), 0);
    square.Subdivide(3);
    EXPECT_EQ(ChildRecordNames(*t.Grid), ChildNames(2, 2, 3));
    ExpectChildren(t, 2, 2, 3);
    // Subdividing again with the earlier count still leaves the inner children empty, so the value
    // 99 is gone.
    EXPECT_EQ(t.Child(2, 2, 2, 2).NaturalHA(), "");
}

// ---------------------------------------------------------------------------
// Saving and loading

TEST(SubdivisionFile, SavedAndLoadedProjectKeepsItsChildren)
{
    // The temporary folder holds the saved project for this test only.
    TTempFolder folder;
    const std::string file = folder.File("subdivided.ewc");
    auto t = TTestGrid::Make(3, 4);
    TTestGrid::SetCorners(t.Square(2, 3), "1", "2", "3", "4");
    t.Square(2, 3).Subdivide(3);
    t.Square(1, 1).Subdivide(2);
    // The project is saved with values on inner child nodes, a child's own H0 and a child's
    // calculation mode, so the file has to carry all of them.
    t.Child(2, 3, 2, 2).SetNaturalHB("21.5");
    t.Child(2, 3, 3, 2).SetDesignHD("22");
    t.Child(2, 3, 1, 1).SetH0("23");
    t.Child(2, 3, 1, 2).SetCalcMode(2);
    t.Save(file);

    auto loaded = TTestGrid::Load(file);
    ASSERT_TRUE(loaded.Grid);
    // The loaded child table has the same records, in the same order, as the saved one.
    EXPECT_EQ(ChildRecordNames(*loaded.Grid), ChildRecordNames(*t.Grid));
    ExpectChildren(loaded, 2, 3, 3);
    ExpectChildren(loaded, 1, 1, 2);
    EXPECT_EQ(loaded.Square(1, 2).GetChildRow(), 0);
    EXPECT_EQ(loaded.Square(1, 2).ChildAt(1, 1), nullptr);
    ExpectSnapshot(Snapshot(*loaded.Grid), Snapshot(*t.Grid));
    EXPECT_EQ(loaded.Child(2, 3, 2, 2).NaturalHB(), "21.5");
    // Corner B of child 2_2 is the same node as corner D of child 1_3, and that link survives the
    // load.
    EXPECT_EQ(loaded.Child(2, 3, 1, 3).NaturalHD(), "21.5");
    EXPECT_EQ(loaded.Child(2, 3, 3, 2).StoredDesignH(cnD), "22");
    EXPECT_EQ(loaded.Child(2, 3, 1, 1).H0(), "23");
    EXPECT_EQ(loaded.Child(2, 3, 1, 2).CalcMode(), 2);
    // Corner child 3_3 still holds the parent's corner C value of "3" that it inherited at
    // Subdivide.
    EXPECT_EQ(loaded.Child(2, 3, 3, 3).NaturalHC(), "3");

    // The loaded children still reach the grid through their parent's corners.
    loaded.Child(2, 3, 1, 3).SetNaturalHB("30");
    EXPECT_EQ(loaded.Square(2, 3).NaturalHB(), "30");
    EXPECT_EQ(loaded.Square(2, 4).NaturalHA(), "30");
    EXPECT_EQ(loaded.Square(1, 3).NaturalHC(), "30");
    EXPECT_EQ(loaded.Square(1, 4).NaturalHD(), "30");
    // And a removal after loading deletes every record.
    loaded.Square(2, 3).RemoveChildren();
    // Only the children of (1, 1) remain after removing the loaded subdivision of (2, 3).
    EXPECT_EQ(ChildRecordNames(*loaded.Grid), ChildNames(1, 1, 2));
}

}  // namespace
