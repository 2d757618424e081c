// The grid: names, node propagation, the effective design elevation, look-ups, node
// numbers, and building the grid from new or from records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CornerSnapshot.h"
#include "GridTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Names

TEST(SquareGridNames, SquareNamesAreFgRowUnderscoreColumn)
{
    // SquareName writes the prefix, the row, an underscore and the column, in plain decimal with
    // no padding. The cases cover one, two and three digit parts, so row 120 and column 7 give
    // "FG120_7".
    EXPECT_EQ(SquareName(1, 1), "FG1_1");
    EXPECT_EQ(SquareName(3, 12), "FG3_12");
    EXPECT_EQ(SquareName(120, 7), "FG120_7");
}

TEST(SquareGridNames, ChildNamesFollowTheParentsNameAfterAColon)
{
    // Both overloads append a colon and the child's row and column to the parent's name. One takes
    // the parent's name as text and the other its row and column, and they must agree: child (2,
    // 1) of FG3_12 is "FG3_12:2_1".
    EXPECT_EQ(ChildSquareName("FG3_12", 2, 1), "FG3_12:2_1");
    EXPECT_EQ(ChildSquareName(3, 12, 2, 1), "FG3_12:2_1");
    EXPECT_EQ(ChildSquareName(1, 1, 10, 10), "FG1_1:10_10");
}

TEST(SquareGridNames, ParsesBothFormsBack)
{
    // A top-level name parses with child row and child column 0. That 0 is how an address says "no
    // child", and SquareOrChild below turns it back into the square itself.
    EXPECT_EQ(ParseSquareName("FG3_12"), (TSquareAddress{3, 12, 0, 0}));
    EXPECT_EQ(ParseSquareName("FG3_12:2_1"), (TSquareAddress{3, 12, 2, 1}));
    EXPECT_EQ(ParseSquareName("FG1_1"), (TSquareAddress{1, 1, 0, 0}));
    EXPECT_EQ(ParseSquareName("FG1_1:10_10"), (TSquareAddress{1, 1, 10, 10}));
    // The round trip crosses 9 to 10 and 10 to 11 and reaches three digits. A parser that reads a
    // fixed number of digits, or stops at the first one, fails here.
    for (int r : {1, 2, 9, 10, 11, 250}) {
        for (int c : {1, 7, 10, 99}) {
            EXPECT_EQ(ParseSquareName(SquareName(r, c)), (TSquareAddress{r, c, 0, 0}));
            for (int i : {1, 3, 10}) {
                EXPECT_EQ(ParseSquareName(ChildSquareName(r, c, i, 2)),
                          (TSquareAddress{r, c, i, 2}));
            }
        }
    }
}

// Each entry breaks one rule of the form FG<row>_<col>, optionally followed by :<row>_<col>. The
// breaks include a missing part, a zero or signed number, the wrong case or prefix, spaces, an
// empty or doubled separator, a second child part, non-digits, and a number too large for an int.
// Every one must give nullopt rather than a partial address.
TEST(SquareGridNames, RejectsEverythingElse)
{
    const char* rejected[] = {
        "",
        "FG",
        "F",
        "FG3",
        "FG3_",
        "FG_3",
        "FG_",
        "FG0_1",
        "FG1_0",
        "FG0_0",
        "FG-1_2",
        "FG1_-2",
        "FG+1_2",
        "FG1_+2",
        "fg1_2",
        "Fg1_2",
        "XG1_2",
        "G1_2",
        " FG1_2",
        "FG1_2 ",
        "FG 1_2",
        "FG1 _2",
        "FG1_ 2",
        "FG1_2:",
        "FG1_2:1",
        "FG1_2:1_",
        "FG1_2:_1",
        "FG1_2:0_1",
        "FG1_2:1_0",
        "FG1_2:-1_1",
        "FG1_2:1_-1",
        "FG1_2:1_2:3_4",
        "FG1_2_3",
        "FG1__2",
        "FG1_2:1__2",
        "FG1_2;1_1",
        "FG1.5_2",
        "FG1_2.0",
        "FGa_b",
        "FG1_b",
        ":1_1",
        "FG:1_1",
        "FG1_2x",
        "FG1_2:1_1x",
        "1_2",
        "FG1_2FG1_2",
        "FG1_2:FG1_1",
        "FG99999999999_1",
        "FG1_99999999999",
        "FG1_1:99999999999_1",
    };
    // The quoted name is streamed so that a failure inside the loop says which string was
    // accepted.
    for (const char* name : rejected)
        EXPECT_EQ(ParseSquareName(name), std::nullopt) << '"' << name << '"';
}

// ---------------------------------------------------------------------------
// Node propagation through the square setters

TEST(SquareGridPropagation, OneByOneGridWritesOnlyTheSquaresOwnCorner)
{
    // In a 1 x 1 grid the four corners of the one square are four separate nodes. No corner has a
    // neighbour to copy into.
    auto t = TTestGrid::Make(1, 1);
    // The snapshot records every field beforehand. WithWrites expects only the listed copies to
    // change, so a stray write anywhere else in the grid fails ExpectSnapshot.
    auto before = Snapshot(*t.Grid);
    t.Square(1, 1).SetNaturalHC("5.5");
    // Writing C leaves A, B and D blank, since no two corners of one square share a node.
    EXPECT_EQ(t.Square(1, 1).NaturalHC(), "5.5");
    EXPECT_EQ(t.Square(1, 1).NaturalHA(), "");
    EXPECT_EQ(t.Square(1, 1).NaturalHB(), "");
    EXPECT_EQ(t.Square(1, 1).NaturalHD(), "");
    ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, {{"FG1_1", cnC}}, true, "5.5"));
}

// Corner A of square (2, 2) is an inner node of the 3 x 3 grid. Four squares hold it: A of (2, 2),
// B of (2, 1), C of (1, 1) and D of (1, 2).
TEST(SquareGridPropagation, CornerAReachesTheFourSquaresAroundTheNode)
{
    // Natural and design elevations are separate fields that must propagate by the same rule, so
    // each case runs once for each.
    for (bool natural : {true, false}) {
        SCOPED_TRACE(natural ? "natural" : "design");
        auto t = TTestGrid::Make(3, 3);
        // FillDistinct gives every field a different value first. A copy written into the wrong
        // square or corner then shows as a changed field instead of hiding among blank ones.
        FillDistinct(*t.Grid);
        auto before = Snapshot(*t.Grid);
        if (natural)
            t.Square(2, 2).SetNaturalHA("101.25");
        else
            t.Square(2, 2).SetDesignHA("101.25");
        const char* field = natural ? "NaturalH" : "DesignH";
        EXPECT_EQ(t.Text("FG2_2", std::string(field) + "A"), "101.25");
        EXPECT_EQ(t.Text("FG2_1", std::string(field) + "B"), "101.25");
        EXPECT_EQ(t.Text("FG1_1", std::string(field) + "C"), "101.25");
        EXPECT_EQ(t.Text("FG1_2", std::string(field) + "D"), "101.25");
        ExpectSnapshot(
            Snapshot(*t.Grid),
            WithWrites(before, {{"FG2_2", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}},
                       natural, "101.25"));
    }
}

// Square (r, c) has A at node (r, c), B at (r, c+1), C at (r+1, c+1) and D at (r+1, c). Each row
// of the table lists the four holders of one such node. For example, C of (2, 2) is node (3, 3),
// which is also A of (3, 3), B of (3, 2) and D of (2, 3).
TEST(SquareGridPropagation, EachCornerSetterReachesTheSameNode)
{
    // Square (2, 2) of a 3 x 3 grid; every corner's node has four squares.
    struct TCase {
        // The corner that is written on square (2, 2).
        TCorner Corner;
        // Every square and corner expected to hold the value afterwards, square (2, 2) itself
        // included.
        std::vector<TCopy> Copies;
    };
    const TCase cases[] = {
        {cnA, {{"FG2_2", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}}},
        {cnB, {{"FG2_3", cnA}, {"FG2_2", cnB}, {"FG1_2", cnC}, {"FG1_3", cnD}}},
        {cnC, {{"FG3_3", cnA}, {"FG3_2", cnB}, {"FG2_2", cnC}, {"FG2_3", cnD}}},
        {cnD, {{"FG3_2", cnA}, {"FG3_1", cnB}, {"FG2_1", cnC}, {"FG2_2", cnD}}},
    };
    // Each corner and kind gets a fresh grid, so an earlier write cannot make a later case pass or
    // fail.
    for (const auto& c : cases) {
        for (bool natural : {true, false}) {
            SCOPED_TRACE(std::string(1, CornerLetter(c.Corner)) +
                         (natural ? " natural" : " design"));
            auto t = TTestGrid::Make(3, 3);
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            // SetCornerValue picks the natural or design setter for the corner from the flag.
            SetCornerValue(t.Square(2, 2), c.Corner, natural, "-3.5");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, "-3.5"));
        }
    }
}

// A 3-column grid has node columns 1 to 4, and node column 4 is touched only by squares in column
// 3. So node (2, 4) is B of (2, 3) and C of (1, 3), with no third or fourth copy.
TEST(SquareGridPropagation, RightBorderNodeIsHeldByCornersBAndCOnly)
{
    auto t = TTestGrid::Make(3, 3);
    FillDistinct(*t.Grid);
    auto before = Snapshot(*t.Grid);
    // Node (2, 4): B of square (2, 3) and C of square (1, 3).
    t.Square(2, 3).SetNaturalHB("77");
    ExpectSnapshot(Snapshot(*t.Grid),
                   WithWrites(before, {{"FG2_3", cnB}, {"FG1_3", cnC}}, true, "77"));

    // The first write becomes the new baseline. The second write goes through the other holder, C
    // of (1, 3), and must reach B of (2, 3): propagation works from either side of the node.
    before = Snapshot(*t.Grid);
    t.Square(1, 3).SetDesignHC("78");
    ExpectSnapshot(Snapshot(*t.Grid),
                   WithWrites(before, {{"FG2_3", cnB}, {"FG1_3", cnC}}, false, "78"));
}

// Elevations are stored as text and never parsed. Padding, letters and an exponent survive as
// typed.
TEST(SquareGridPropagation, TextsAreStoredUnchangedAndEmptyTextEmptiesEveryCopy)
{
    auto t = TTestGrid::Make(2, 2);
    // The loop reuses one grid, so each write must overwrite all four copies of node (2, 2). The
    // empty string comes last to show that it clears every copy rather than being skipped.
    for (const std::string text : {"12.50", " 7 ", "abc", "1e3", ""}) {
        SCOPED_TRACE('"' + text + '"');
        t.Square(1, 1).SetNaturalHC(text);
        for (auto [name, corner] :
             std::vector<TCopy>{{"FG1_1", cnC}, {"FG1_2", cnD}, {"FG2_1", cnB}, {"FG2_2", cnA}}) {
            EXPECT_EQ(t.Text(name, NaturalFieldName(corner)), text) << name;
        }
    }
}

// Lower case, other letters, a digit and NUL must all leave the grid untouched through either
// kind. The upper-case 'C' at the end shows the setter itself still works, so the silence above is
// a refusal and not a broken setter.
TEST(SquareGridPropagation, SetCornerWithAnotherLetterDoesNothing)
{
    auto t = TTestGrid::Make(2, 2);
    FillDistinct(*t.Grid);
    auto before = Snapshot(*t.Grid);
    for (char letter : {'E', 'a', 'Z', '\0', '1'}) {
        t.Square(1, 1).SetCorner(letter, "9", true);
        t.Square(2, 2).SetCorner(letter, "9", false);
    }
    // Nothing may have changed after ten calls with letters that name no corner.
    ExpectSnapshot(Snapshot(*t.Grid), before);

    t.Square(1, 1).SetCorner('C', "9", true);
    ExpectSnapshot(
        Snapshot(*t.Grid),
        WithWrites(before, {{"FG2_2", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}}, true,
                   "9"));
}

// ---------------------------------------------------------------------------
// SetNodeNatural and SetNodeDesign

struct TNodeCase {
    // Node row, from 1 to RowCount + 1.
    int I;
    // Node column, from 1 to ColCount + 1.
    int J;
    // Every square and corner that holds the node.
    std::vector<TCopy> Copies;
};

// Every node of a 3 x 4 grid that differs in kind: the four grid corners, a node on each
// border and two inner nodes.
const std::vector<TNodeCase>& NodeCases3x4()
{
    // A 3 x 4 grid has 4 x 5 nodes. Each grid corner node belongs to one square, each border node
    // to two, and each inner node to four. For example, (4, 2) on the last row is C of (3, 1) and
    // D of (3, 2).
    static const std::vector<TNodeCase> cases = {
        {1, 1, {{"FG1_1", cnA}}},
        {1, 5, {{"FG1_4", cnB}}},
        {4, 5, {{"FG3_4", cnC}}},
        {4, 1, {{"FG3_1", cnD}}},
        {1, 3, {{"FG1_3", cnA}, {"FG1_2", cnB}}},
        {3, 5, {{"FG3_4", cnB}, {"FG2_4", cnC}}},
        {4, 2, {{"FG3_1", cnC}, {"FG3_2", cnD}}},
        {2, 1, {{"FG2_1", cnA}, {"FG1_1", cnD}}},
        {2, 3, {{"FG2_3", cnA}, {"FG2_2", cnB}, {"FG1_2", cnC}, {"FG1_3", cnD}}},
        {3, 4, {{"FG3_4", cnA}, {"FG3_3", cnB}, {"FG2_3", cnC}, {"FG2_4", cnD}}},
    };
    return cases;
}

// Writes go through the grid by node address rather than through a square. Both kinds and both a
// value and the empty text are checked for every kind of node.
TEST(SquareGridSetNode, WritesEveryCopyOfTheNodeAndNothingElse)
{
    for (const auto& c : NodeCases3x4()) {
        for (bool natural : {true, false}) {
            // The empty text must clear every copy, just as a value fills them.
            for (const std::string text : {"87.125", ""}) {
                SCOPED_TRACE("node (" + std::to_string(c.I) + ", " + std::to_string(c.J) +
                             (natural ? ") natural \"" : ") design \"") + text + '"');
                // Each combination starts from a fresh, distinct grid, so the snapshot compares
                // against one write only.
                auto t = TTestGrid::Make(3, 4);
                FillDistinct(*t.Grid);
                auto before = Snapshot(*t.Grid);
                if (natural)
                    t.Grid->SetNodeNatural(c.I, c.J, text);
                else
                    t.Grid->SetNodeDesign(c.I, c.J, text);
                ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, text));
            }
        }
    }
}

TEST(SquareGridSetNode, TheSquareSettersAgreeWithSetNode)
{
    // Any one square's setter on the node has the same effect as SetNodeNatural.
    for (const auto& c : NodeCases3x4()) {
        // Every holder of the node is tried as the entry point. A border node has two holders and
        // an inner node has four.
        for (const auto& through : c.Copies) {
            SCOPED_TRACE("node (" + std::to_string(c.I) + ", " + std::to_string(c.J) +
                         ") through " + through.Name + "." + CornerLetter(through.Corner));
            auto t = TTestGrid::Make(3, 4);
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            // The copy's name is parsed back into its row and column. ASSERT_TRUE ends this case
            // if the table holds a malformed name.
            auto address = ParseSquareName(through.Name);
            ASSERT_TRUE(address);
            // SetNaturalH takes the corner as a value. It is the same path the lettered setters
            // reach.
            t.Square(address->Row, address->Col).SetNaturalH(through.Corner, "3.75");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, true, "3.75"));
        }
    }
}

// ---------------------------------------------------------------------------
// Propagation into the corner child of a subdivided neighbour

TEST(SquareGridSubdividedNeighbour, CornerBOfTheLeftSquareReachesChildOneOne)
{
    // Square (1, 2) is split 3 x 3. Node (1, 2) sits on the first row of a 2 x 3 grid, so two
    // squares hold it, and the subdivided one also passes it to its own corner child (1, 1). No
    // other child changes, or the snapshot would show it.
    for (bool natural : {true, false}) {
        SCOPED_TRACE(natural ? "natural" : "design");
        auto t = TTestGrid::Make(2, 3);
        // Subdividing before FillDistinct gives the children distinct values too, so a write into
        // the wrong child is caught.
        t.Square(1, 2).Subdivide(3);
        FillDistinct(*t.Grid);
        auto before = Snapshot(*t.Grid);
        if (natural)
            t.Square(1, 1).SetNaturalHB("42.5");
        else
            t.Square(1, 1).SetDesignHB("42.5");
        EXPECT_EQ(t.Text("FG1_2:1_1", CornerFieldName(cnA, natural)), "42.5");
        ExpectSnapshot(Snapshot(*t.Grid),
                       WithWrites(before, {{"FG1_1", cnB}, {"FG1_2", cnA}, {"FG1_2:1_1", cnA}},
                                  natural, "42.5"));
    }
}

// C of (1, 1) is node (2, 2), an inner node. Its four square copies are joined by D of child (3,
// 1), the child of (1, 2) at its D corner when it is split 3 x 3.
TEST(SquareGridSubdividedNeighbour, CornerCOfTheLeftSquareReachesChildThreeOne)
{
    for (bool natural : {true, false}) {
        SCOPED_TRACE(natural ? "natural" : "design");
        auto t = TTestGrid::Make(2, 3);
        t.Square(1, 2).Subdivide(3);
        FillDistinct(*t.Grid);
        auto before = Snapshot(*t.Grid);
        if (natural)
            t.Square(1, 1).SetNaturalHC("43.5");
        else
            t.Square(1, 1).SetDesignHC("43.5");
        // Both the subdivided square's own field and its corner child's field must hold the value.
        EXPECT_EQ(t.Text("FG1_2", CornerFieldName(cnD, natural)), "43.5");
        EXPECT_EQ(t.Text("FG1_2:3_1", CornerFieldName(cnD, natural)), "43.5");
        ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before,
                                                     {{"FG1_1", cnC},
                                                      {"FG1_2", cnD},
                                                      {"FG1_2:3_1", cnD},
                                                      {"FG2_1", cnB},
                                                      {"FG2_2", cnA}},
                                                     natural, "43.5"));
    }
}

// With n = 3, the subdivided square's corners map to its children as A to 1_1, B to 1_3, C to 3_3
// and D to 3_1. Nodes (1, 2) and (1, 3) are border nodes with two square holders; (2, 2) and (2,
// 3) are inner with four.
TEST(SquareGridSubdividedNeighbour, EveryCornerOfTheSubdividedSquareReachesItsCornerChild)
{
    // Square (1, 2) of a 2 x 3 grid subdivided 3 x 3, written through SetNodeNatural.
    struct TCase {
        int I, J;
        std::vector<TCopy> Copies;
    };
    const TCase cases[] = {
        {1, 2, {{"FG1_2", cnA}, {"FG1_2:1_1", cnA}, {"FG1_1", cnB}}},
        {1, 3, {{"FG1_3", cnA}, {"FG1_2", cnB}, {"FG1_2:1_3", cnB}}},
        {2,
         3,
         {{"FG2_3", cnA}, {"FG2_2", cnB}, {"FG1_2", cnC}, {"FG1_2:3_3", cnC}, {"FG1_3", cnD}}},
        {2,
         2,
         {{"FG2_2", cnA}, {"FG2_1", cnB}, {"FG1_1", cnC}, {"FG1_2", cnD}, {"FG1_2:3_1", cnD}}},
    };
    for (const auto& c : cases) {
        for (bool natural : {true, false}) {
            SCOPED_TRACE("node (" + std::to_string(c.I) + ", " + std::to_string(c.J) +
                         (natural ? ") natural" : ") design"));
            auto t = TTestGrid::Make(2, 3);
            t.Square(1, 2).Subdivide(3);
            FillDistinct(*t.Grid);
            auto before = Snapshot(*t.Grid);
            if (natural)
                t.Grid->SetNodeNatural(c.I, c.J, "0.5");
            else
                t.Grid->SetNodeDesign(c.I, c.J, "0.5");
            ExpectSnapshot(Snapshot(*t.Grid), WithWrites(before, c.Copies, natural, "0.5"));
        }
    }
}

// ---------------------------------------------------------------------------
// Effective design elevation

TEST(SquareGridDesign, OwnDesignElevationWhenEntered)
{
    auto t = TTestGrid::Make(2, 2);
    // The project's H0 is written straight into its record field.
    t.ProjectField("H0")->SetAsString("12.5");
    // The square's H0 is 11 and the project's is 12.5. The entered 13 must win over both.
    t.Square(1, 1).SetH0("11");
    t.Square(1, 1).SetDesignHB("13");
    EXPECT_EQ(t.Square(1, 1).DesignHB(), "13");
    // StoredDesignH returns the raw field. It agrees with DesignHB here because a value was
    // entered.
    EXPECT_EQ(t.Square(1, 1).StoredDesignH(cnB), "13");
}

// The order tried is the entered design elevation, then the square's H0, then the project's H0.
TEST(SquareGridDesign, BlankFieldFallsBackToTheSquaresH0ThenTheProjects)
{
    auto t = TTestGrid::Make(2, 2);
    auto& square = t.Square(1, 1);
    t.ProjectField("H0")->SetAsString("12.5");

    // A single space counts as not entered.
    square.SetDesignHB(" ");
    // The stored field keeps the single space. Only the value read through DesignHB falls back, so
    // blank means blank when read, not cleared when written.
    EXPECT_EQ(square.StoredDesignH(cnB), " ");
    EXPECT_EQ(t.Text("FG1_1", "DesignHB"), " ");
    EXPECT_EQ(square.DesignHB(), "12.5");

    square.SetDesignHB("13");
    EXPECT_EQ(square.DesignHB(), "13");

    // Text made only of spaces and tabs counts as not entered, in both the corner field and the
    // square's H0.
    for (const std::string blank : {"", " ", "   ", "\t", " \t "}) {
        SCOPED_TRACE('"' + blank + '"');
        square.SetDesignHB(blank);
        // With no H0 of its own, the square reports the project's 12.5 both as its design
        // elevation and as its H0.
        square.SetH0("");
        EXPECT_EQ(square.DesignHB(), "12.5");
        EXPECT_EQ(square.H0(), "12.5");
        // An entered H0 of 11.25 now sits between the blank corner and the project's 12.5.
        square.SetH0("11.25");
        EXPECT_EQ(square.DesignHB(), "11.25");
        EXPECT_EQ(square.H0(), "11.25");
        // A blank H0 of the square counts as not entered too.
        square.SetH0(blank);
        EXPECT_EQ(square.DesignHB(), "12.5");
        EXPECT_EQ(square.H0(), "12.5");
    }
}

TEST(SquareGridDesign, EveryCornerFallsBackTheSameWay)
{
    auto t = TTestGrid::Make(2, 2);
    // Square (2, 1) is used. The four corners are run in turn on that one square.
    auto& square = t.Square(2, 1);
    t.ProjectField("H0")->SetAsString("12.5");
    for (TCorner corner : kCorners) {
        SCOPED_TRACE(CornerLetter(corner));
        // H0 is cleared at the start of each corner's run, because the previous corner left it at
        // 9.
        square.SetH0("");
        square.SetDesignH(corner, "");
        EXPECT_EQ(square.DesignH(corner), "12.5");
        square.SetH0("9");
        EXPECT_EQ(square.DesignH(corner), "9");
        square.SetDesignH(corner, "8.125");
        EXPECT_EQ(square.DesignH(corner), "8.125");
    }
}

// Each text here has a non-blank character, so it counts as entered. It comes back exactly as
// typed, neither normalised nor checked as a number, even though the project's H0 is 12.5.
TEST(SquareGridDesign, EnteredTextIsReturnedUnchanged)
{
    auto t = TTestGrid::Make(1, 1);
    t.ProjectField("H0")->SetAsString("12.5");
    for (const std::string text : {" 13", "13.000", "-0", "abc"}) {
        t.Square(1, 1).SetDesignHD(text);
        EXPECT_EQ(t.Square(1, 1).DesignHD(), text);
    }
}

TEST(SquareGridDesign, NothingAppliesWhenNothingIsEntered)
{
    auto t = TTestGrid::Make(2, 2);
    // With no H0 anywhere, every corner reads as the empty string rather than a default number.
    for (TCorner corner : kCorners) EXPECT_EQ(t.Square(2, 2).DesignH(corner), "");
    EXPECT_EQ(t.Square(2, 2).H0(), "");
}

// The project's H0 is read on each access rather than kept. A change shows at once, and a null
// field gives the empty string.
TEST(SquareGridDesign, ProjectH0IsReadAtEveryAccess)
{
    auto t = TTestGrid::Make(2, 2);
    t.ProjectField("H0")->SetAsString("12.5");
    EXPECT_EQ(t.Square(1, 2).DesignHA(), "12.5");
    t.ProjectField("H0")->SetAsString("14");
    EXPECT_EQ(t.Square(1, 2).DesignHA(), "14");
    t.ProjectField("H0")->SetNull(true);
    EXPECT_EQ(t.Square(1, 2).DesignHA(), "");
}

// The parent's H0 is 20, yet a blank child corner falls to the project's 12.5. A child's chain is
// its own H0, then the project's, and skips the parent.
TEST(SquareGridDesign, ChildFallsBackToItsOwnH0ThenTheProjectsNeverTheParents)
{
    auto t = TTestGrid::Make(2, 2);
    t.Square(1, 1).Subdivide(2);
    t.ProjectField("H0")->SetAsString("12.5");
    t.Square(1, 1).SetH0("20");
    auto& child = t.Child(1, 1, 2, 2);
    for (TCorner corner : kCorners) {
        SCOPED_TRACE(CornerLetter(corner));
        child.SetDesignH(corner, "");
        EXPECT_EQ(child.DesignH(corner), "12.5");
    }
    EXPECT_EQ(child.H0(), "12.5");
    // A child's blank H0 is treated as not entered, just as a square's is.
    child.SetH0(" ");
    EXPECT_EQ(child.DesignHA(), "12.5");
    child.SetH0("15");
    EXPECT_EQ(child.DesignHA(), "15");
    EXPECT_EQ(child.H0(), "15");
    child.SetDesignHA("16");
    EXPECT_EQ(child.DesignHA(), "16");
    // The parent keeps its own.
    EXPECT_EQ(t.Square(1, 1).H0(), "20");
    // The parent's blank C still falls back to its own 20, untouched by the child's 15.
    EXPECT_EQ(t.Square(1, 1).DesignHC(), "20");
}

// ---------------------------------------------------------------------------
// Look-ups

TEST(SquareGridLookup, SquareAtInsideAndOutsideTheGrid)
{
    // Rows and columns are counted from 1, and each found square reports the address it was found
    // by.
    auto t = TTestGrid::Make(3, 4);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            TSingleSquare* square = t.Grid->SquareAt(r, c);
            ASSERT_NE(square, nullptr);
            EXPECT_EQ(square->Name(), SquareName(r, c));
            EXPECT_EQ(square->Row(), r);
            EXPECT_EQ(square->Col(), c);
        }
    }
    // The outside addresses are zero, negative, one past each end, one past both ends, and far
    // beyond.
    const std::pair<int, int> outside[] = {{0, 1},  {1, 0},  {0, 0}, {4, 1}, {1, 5},   {4, 5},
                                           {-1, 2}, {2, -1}, {3, 5}, {4, 4}, {100, 1}, {1, 100}};
    for (auto [r, c] : outside) {
        EXPECT_EQ(t.Grid->SquareAt(r, c), nullptr) << r << ", " << c;
        // SquareOrChild must refuse an outside square whatever child indices it is given, 0, 0
        // included.
        EXPECT_EQ(t.Grid->SquareOrChild(r, c, 0, 0), nullptr) << r << ", " << c;
        EXPECT_EQ(t.Grid->SquareOrChild(r, c, 1, 1), nullptr) << r << ", " << c;
    }
}

// When either child index is zero or negative, the square itself comes back, whatever the other
// index. Two positive indices on an unsubdivided square give null.
TEST(SquareGridLookup, SquareOrChildOnAnUnsubdividedSquare)
{
    auto t = TTestGrid::Make(3, 4);
    TSingleSquare* square = t.Grid->SquareAt(2, 3);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 0, 5), square);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 5, 0), square);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 0, 0), square);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, -1, 2), square);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 2, -7), square);
    // Square (2, 3) has no children, so two positive indices name nothing.
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 2, 2), nullptr);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 1, 1), nullptr);
}

// Square (2, 3) is split 2 x 2. Child indices 1 to 2 name a child, and a non-positive index still
// names the square.
TEST(SquareGridLookup, SquareOrChildOnASubdividedSquare)
{
    auto t = TTestGrid::Make(3, 4);
    t.Square(2, 3).Subdivide(2);
    TSingleSquare* square = t.Grid->SquareAt(2, 3);
    // The non-positive index wins even when the other index, 5, is past the children.
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 0, 5), square);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 2, 0), square);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
            TSquareBase* child = t.Grid->SquareOrChild(2, 3, i, j);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child, square->ChildAt(i, j));
            EXPECT_EQ(child->Name(), ChildSquareName(2, 3, i, j));
        }
    }
    // Index 3 is one past a 2 x 2 subdivision in either direction.
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 3, 1), nullptr);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 1, 3), nullptr);
    EXPECT_EQ(t.Grid->SquareOrChild(2, 3, 3, 3), nullptr);
    // A neighbour is not subdivided.
    EXPECT_EQ(t.Grid->SquareOrChild(2, 2, 1, 1), nullptr);
    // Row 4 does not exist in a 3-row grid, so its child does not either.
    EXPECT_EQ(t.Grid->SquareOrChild(4, 3, 1, 1), nullptr);
}

TEST(SquareGridLookup, ParsedNamesFindTheirSquares)
{
    // The table view's path: a row's name, parsed, to SquareOrChild.
    auto t = TTestGrid::Make(2, 3);
    t.Square(2, 2).Subdivide(3);
    // The names cover top-level squares, the subdivided parent and two of its children. Each must
    // survive name to address to square to name.
    for (const std::string name : {"FG1_1", "FG2_3", "FG2_2", "FG2_2:1_1", "FG2_2:3_2"}) {
        auto address = ParseSquareName(name);
        ASSERT_TRUE(address) << name;
        TSquareBase* square =
            t.Grid->SquareOrChild(address->Row, address->Col, address->ChildRow, address->ChildCol);
        ASSERT_NE(square, nullptr) << name;
        EXPECT_EQ(square->Name(), name);
    }
}

// ---------------------------------------------------------------------------
// Node numbers

TEST(SquareGridNodeIndex, RowMajorFromOneOverTheGridsNodes)
{
    // A 3 x 4 grid has 5 nodes per row, numbered row by row from 1. A of (2, 3) is (2 - 1) x 5 + 3
    // = 8, B is 9, D is 8 + 5 = 13 and C is 14.
    auto t = TTestGrid::Make(3, 4);
    EXPECT_EQ(t.Square(2, 3).NodeIndexA(), 8);
    EXPECT_EQ(t.Square(2, 3).NodeIndexB(), 9);
    EXPECT_EQ(t.Square(2, 3).NodeIndexC(), 14);
    EXPECT_EQ(t.Square(2, 3).NodeIndexD(), 13);

    EXPECT_EQ(t.Square(1, 1).NodeIndexA(), 1);
    EXPECT_EQ(t.Square(1, 1).NodeIndexB(), 2);
    EXPECT_EQ(t.Square(1, 1).NodeIndexC(), 7);
    EXPECT_EQ(t.Square(1, 1).NodeIndexD(), 6);

    // The last node of the grid is number (RowCount + 1) x (ColCount + 1).
    EXPECT_EQ(t.Square(3, 4).NodeIndexC(), 20);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            const auto& s = t.Square(r, c);
            // The closed form: B is the next node, D is one node row further on, and C is one past
            // D.
            EXPECT_EQ(s.NodeIndexA(), (r - 1) * 5 + c);
            EXPECT_EQ(s.NodeIndexB(), s.NodeIndexA() + 1);
            EXPECT_EQ(s.NodeIndexD(), s.NodeIndexA() + 5);
            EXPECT_EQ(s.NodeIndexC(), s.NodeIndexD() + 1);
        }
    }
}

// Node numbers cover only the top-level grid's nodes. Every child reports -1 for every corner.
TEST(SquareGridNodeIndex, ChildSquaresHaveNone)
{
    auto t = TTestGrid::Make(3, 4);
    t.Square(2, 3).Subdivide(3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const auto& child = t.Child(2, 3, i, j);
            EXPECT_EQ(child.NodeIndexA(), -1);
            EXPECT_EQ(child.NodeIndexB(), -1);
            EXPECT_EQ(child.NodeIndexC(), -1);
            EXPECT_EQ(child.NodeIndexD(), -1);
        }
    }
}

// ---------------------------------------------------------------------------
// CreateNew

TEST(SquareGridCreateNew, WritesTheProjectRecordAndTheSquaresInRowMajorOrder)
{
    auto model = TTestGrid::EmptyModel();
    // The arguments are the model, the project's name, the row count, the column count and the
    // side length.
    auto grid = TSquareGrid::CreateNew(model, "城南地块", 3, 4, 25);
    ASSERT_TRUE(grid);

    EXPECT_EQ(grid->ProjectModel(), model.Get());
    // The grid's database is the model's first database.
    EXPECT_EQ(grid->ProjectDatabase(), model->DatabaseAt(0).Get());
    EXPECT_EQ(grid->ProjectTable()->Name(), "Project");
    EXPECT_EQ(grid->SquareTable()->Name(), "Square");
    EXPECT_EQ(grid->ChildSquareTable()->Name(), "ChildSquare");
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Name(), "城南地块");
    EXPECT_EQ(grid->SideLength(), 25);

    // The tables are read back straight from the model, so the check does not rely on the grid's
    // own view of its records.
    auto projects = model->TableOf("Project", "EWC");
    ASSERT_EQ(projects->RecordCount(), 1);
    auto project = projects->RecordAt(0);
    EXPECT_EQ(project->FieldByName("Name")->AsString(), "城南地块");
    EXPECT_EQ(project->FieldByName("RowCount")->AsInteger(), 3);
    EXPECT_EQ(project->FieldByName("ColCount")->AsInteger(), 4);
    EXPECT_EQ(project->FieldByName("SideLength")->AsInteger(), 25);

    auto squares = model->TableOf("Square", "EWC");
    // There are 3 x 4 = 12 records in row-major order. Square (r, c) is record (r - 1) x 4 + (c -
    // 1), so (2, 3) is record 6.
    ASSERT_EQ(squares->RecordCount(), 12);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            SCOPED_TRACE(SquareName(r, c));
            auto record = squares->RecordAt((r - 1) * 4 + (c - 1));
            EXPECT_EQ(record->FieldByName("Name")->AsString(), SquareName(r, c));
            EXPECT_EQ(record->FieldByName("Row")->AsInteger(), r);
            EXPECT_EQ(record->FieldByName("Col")->AsInteger(), c);
            // ChildRow 0 marks a square that is not subdivided. All eight elevation fields start
            // blank.
            EXPECT_EQ(record->FieldByName("ChildRow")->AsInteger(), 0);
            for (TCorner corner : kCorners) {
                EXPECT_EQ(record->FieldByName(NaturalFieldName(corner))->AsString(), "");
                EXPECT_EQ(record->FieldByName(DesignFieldName(corner))->AsString(), "");
            }

            TSingleSquare* square = grid->SquareAt(r, c);
            ASSERT_NE(square, nullptr);
            EXPECT_EQ(square->Name(), SquareName(r, c));
            EXPECT_EQ(square->Row(), r);
            EXPECT_EQ(square->Col(), c);
            // Top-level squares have no parent. Each knows the grid's size and the side length it
            // was created with.
            EXPECT_EQ(square->ParentSquare(), nullptr);
            EXPECT_EQ(square->GridRowCount(), 3);
            EXPECT_EQ(square->GridColCount(), 4);
            EXPECT_EQ(square->GetChildRow(), 0);
            EXPECT_EQ(square->ChildAt(1, 1), nullptr);
            EXPECT_EQ(square->DataRecord()->FieldByName("Name")->AsString(), SquareName(r, c));
            EXPECT_DOUBLE_EQ(square->SideLength(), 25.0);
        }
    }
    // No child records exist until something is subdivided. The model's UpdateLevel must be back
    // at 0 once CreateNew returns.
    EXPECT_EQ(model->TableOf("ChildSquare", "EWC")->RecordCount(), 0);
    EXPECT_EQ(model->UpdateLevel(), 0);
}

TEST(SquareGridCreateNew, OneByOneAndOneRowGrids)
{
    // One square, one row and one column are the shapes where every node is a border or grid
    // corner node.
    for (auto [rows, cols] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{6, 1}}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
        auto t = TTestGrid::Make(rows, cols);
        // There is one record per square, written row by row and checked in that order.
        ASSERT_EQ(t.Grid->SquareTable()->RecordCount(), rows * cols);
        int k = 0;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                EXPECT_EQ(t.Grid->SquareTable()->RecordAt(k++)->FieldByName("Name")->AsString(),
                          SquareName(r, c));
                EXPECT_EQ(t.Square(r, c).Name(), SquareName(r, c));
            }
        }
        // One past the last row or column gives null even in these thin grids.
        EXPECT_EQ(t.Grid->SquareAt(rows + 1, 1), nullptr);
        EXPECT_EQ(t.Grid->SquareAt(1, cols + 1), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Create from records

// The grid built from the records matches the grid that wrote them.
void ExpectSameGrid(const TSquareGrid& built, const TSquareGrid& original)
{
    // Row and column counts are asserted, not just expected, because the loops below index both
    // grids by them.
    EXPECT_EQ(built.Name(), original.Name());
    ASSERT_EQ(built.RowCount(), original.RowCount());
    ASSERT_EQ(built.ColCount(), original.ColCount());
    for (int r = 1; r <= original.RowCount(); ++r) {
        for (int c = 1; c <= original.ColCount(); ++c) {
            SCOPED_TRACE(SquareName(r, c));
            TSingleSquare* square = built.SquareAt(r, c);
            TSingleSquare* before = original.SquareAt(r, c);
            ASSERT_NE(square, nullptr);
            EXPECT_EQ(square->Name(), SquareName(r, c));
            EXPECT_EQ(square->Row(), r);
            EXPECT_EQ(square->Col(), c);
            EXPECT_EQ(square->ParentSquare(), nullptr);
            EXPECT_EQ(square->GridRowCount(), original.RowCount());
            EXPECT_EQ(square->GridColCount(), original.ColCount());
            for (TCorner corner : kCorners) {
                // StoredDesignH compares the raw fields, so a design value lost on the way cannot
                // hide behind the H0 fallback.
                EXPECT_EQ(square->NaturalH(corner), before->NaturalH(corner));
                EXPECT_EQ(square->StoredDesignH(corner), before->StoredDesignH(corner));
            }
            // n is the original's ChildRow. When it is 0 the child loops do nothing.
            int n = before->GetChildRow();
            ASSERT_EQ(square->GetChildRow(), n);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    TChildSquare* child = square->ChildAt(i, j);
                    ASSERT_NE(child, nullptr) << i << ", " << j;
                    EXPECT_EQ(child->Name(), ChildSquareName(r, c, i, j));
                    EXPECT_EQ(child->Row(), i);
                    EXPECT_EQ(child->Col(), j);
                    EXPECT_EQ(child->ParentSquare(), square);
                    // Every child reports its parent's subdivision size as its ChildCount.
                    EXPECT_EQ(child->ChildCount(), n);
                    for (TCorner corner : kCorners) {
                        EXPECT_EQ(child->NaturalH(corner), before->ChildAt(i, j)->NaturalH(corner));
                    }
                }
            }
            // A child one past n in either direction must not exist. With n = 0 this checks that
            // an unsubdivided square has no child (1, 1).
            EXPECT_EQ(square->ChildAt(n + 1, 1), nullptr);
            EXPECT_EQ(square->ChildAt(1, n + 1), nullptr);
        }
    }
}

TEST(SquareGridCreate, ReopenedProjectHasTheSameSquaresAndChildren)
{
    auto t = TTestGrid::Make(3, 4);
    t.Square(2, 3).Subdivide(3);
    t.Square(1, 1).Subdivide(2);
    // Inner node (2, 2) is C of (1, 1). Square (1, 1) is split 2 x 2, so its child (2, 2) gets the
    // value too.
    t.Grid->SetNodeNatural(2, 2, "10.5");
    t.Child(2, 3, 2, 2).SetNaturalHA("11.25");
    t.Square(3, 4).SetDesignHC("9");

    // Reopen builds a second grid from the records the first one wrote into the same model.
    auto reopened = t.Reopen();
    ASSERT_TRUE(reopened);
    ExpectSameGrid(*reopened, *t.Grid);
    EXPECT_EQ(reopened->SquareAt(2, 3)->ChildAt(1, 2)->NaturalHD(), "11.25");
    EXPECT_EQ(t.Model->UpdateLevel(), 0);
}

TEST(SquareGridCreate, ARenamedProjectKeepsItsNewNameWhenReopened)
{
    auto t = TTestGrid::Make(1, 2);
    // SetName writes the project record's Name field at once, as the next two checks show, so a
    // reopened grid sees the new name.
    t.Grid->SetName("二期场平");
    EXPECT_EQ(t.Grid->Name(), "二期场平");
    EXPECT_EQ(t.ProjectField("Name")->AsString(), "二期场平");
    EXPECT_EQ(t.Reopen()->Name(), "二期场平");
}

TEST(SquareGridCreate, SavedAndLoadedProjectHasTheSameSquaresAndChildren)
{
    TTempFolder folder;
    const std::string file = folder.File("grid.ewc");
    // Side length 15 differs from the default, so the loaded value shows it was read from the
    // file.
    auto t = TTestGrid::Make(3, 4, 15);
    t.Square(3, 1).Subdivide(4);
    t.Square(1, 4).Subdivide(2);
    t.Grid->SetNodeNatural(1, 4, "100.125");
    t.Grid->SetNodeDesign(4, 2, "99");
    t.Child(3, 1, 2, 3).SetNaturalHC("98.5");
    t.Save(file);

    auto loaded = TTestGrid::Load(file);
    ASSERT_TRUE(loaded.Grid);
    ExpectSameGrid(*loaded.Grid, *t.Grid);
    EXPECT_EQ(loaded.Grid->SideLength(), 15);
    EXPECT_EQ(loaded.Child(1, 4, 1, 1).NaturalHA(), "100.125");
    EXPECT_EQ(loaded.Child(3, 1, 4, 4).StoredDesignH(cnC), "99");
    EXPECT_EQ(loaded.Child(3, 1, 3, 4).NaturalHA(), "98.5");

    // The loaded grid propagates like the one that was saved.
    loaded.Grid->SetNodeNatural(2, 2, "1");
    // Inner node (2, 2) is C of (1, 1) and A of (2, 2). Both copies must change in the loaded
    // grid.
    EXPECT_EQ(loaded.Text("FG1_1", "NaturalHC"), "1");
    EXPECT_EQ(loaded.Text("FG2_2", "NaturalHA"), "1");
}

// --- Records that do not form the grid, written straight through the engine.

struct TRawSquare {
    std::string Name;
    // Row and Col are 64-bit so that the refusal cases can store values an int cannot hold.
    std::int64_t Row;
    std::int64_t Col;
    // ChildRow 0 means not subdivided, which is the default for a well-formed record.
    std::int64_t ChildRow = 0;
};

// This builds a well-formed list: row-major, with each name matching its Row and Col, and no
// subdivision.
std::vector<TRawSquare> RowMajor(int rows, int cols)
{
    std::vector<TRawSquare> squares;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) squares.push_back({SquareName(r, c), r, c});
    }
    return squares;
}

struct TRawProject {
    // Each TRawProject starts from its own empty model, so the cases share no records.
    TKDMPtr<IKDMModel> Model = TTestGrid::EmptyModel();

    TKDMPtr<IKDMTable> Table(const char* name) const { return Model->TableOf(name, "EWC"); }

    // Writes the one project record. Name and side length are fixed, and the counts are 64-bit so
    // overflowing values reach Create unchanged.
    void AddProject(std::int64_t rowCount, std::int64_t colCount) const
    {
        auto table = Table("Project");
        auto record = table->NewRecord();
        record->FieldByName("Name")->SetAsString("手工工程");
        record->FieldByName("RowCount")->SetAsInteger(rowCount);
        record->FieldByName("ColCount")->SetAsInteger(colCount);
        record->FieldByName("SideLength")->SetAsInteger(20);
        table->AddRecord(record.Get());
    }
    void AddSquares(const std::vector<TRawSquare>& squares) const
    {
        auto table = Table("Square");
        for (const auto& s : squares) {
            auto record = table->NewRecord();
            record->FieldByName("Name")->SetAsString(s.Name);
            record->FieldByName("Row")->SetAsInteger(s.Row);
            record->FieldByName("Col")->SetAsInteger(s.Col);
            record->FieldByName("ChildRow")->SetAsInteger(s.ChildRow);
            table->AddRecord(record.Get());
        }
    }
    // The n x n child records of a square, without touching its ChildRow.
    void AddChildren(const std::string& parent, int n) const
    {
        // ASSERT_TRUE returns from this function if the parent record is not found, and nothing is
        // written.
        auto square = Table("Square")->FindRecord("Name", parent);
        ASSERT_TRUE(square);
        auto table = Table("ChildSquare");
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                auto record = table->NewRecord();
                record->FieldByName("Name")->SetAsString(ChildSquareName(parent, i, j));
                record->FieldByName("Row")->SetAsInteger(i);
                record->FieldByName("Col")->SetAsInteger(j);
                // PID holds the parent record's ID as text. This is the link by which a child
                // record names its square.
                record->FieldByName("PID")->SetAsString(square->FieldByName("ID")->AsString());
                table->AddRecord(record.Get());
            }
        }
    }
    void SetChildRow(const std::string& square, std::int64_t n) const
    {
        // This changes only the square's ChildRow, leaving the child records as they are, so the
        // two can be made to disagree.
        Table("Square")->FindRecord("Name", square)->FieldByName("ChildRow")->SetAsInteger(n);
    }
};

void ExpectRefused(const TRawProject& raw)
{
    // Every refusal must throw EKDMEngine and leave UpdateLevel at 0, so no update stays open
    // after the throw.
    EXPECT_THROW((void)TSquareGrid::Create(raw.Model), EKDMEngine);
    EXPECT_EQ(raw.Model->UpdateLevel(), 0);
}

TEST(SquareGridCreate, RecordsWrittenThroughTheEngineFormAGrid)
{
    // The control for the refusals below: the same records, well formed.
    TRawProject raw;
    raw.AddProject(2, 3);
    raw.AddSquares(RowMajor(2, 3));
    // ChildRow 2 and 2 x 2 child records agree here, unlike in the refusals below.
    raw.SetChildRow("FG2_2", 2);
    raw.AddChildren("FG2_2", 2);
    auto grid = TSquareGrid::Create(raw.Model);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Name(), "手工工程");
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->ColCount(), 3);
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(grid->SquareAt(r, c)->Name(), SquareName(r, c));
    }
    ASSERT_EQ(grid->SquareAt(2, 2)->GetChildRow(), 2);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
            ASSERT_NE(grid->SquareAt(2, 2)->ChildAt(i, j), nullptr);
            EXPECT_EQ(grid->SquareAt(2, 2)->ChildAt(i, j)->Name(), ChildSquareName(2, 2, i, j));
        }
    }
    // An unsubdivided neighbour of the subdivided square gets no children.
    EXPECT_EQ(grid->SquareAt(2, 1)->ChildAt(1, 1), nullptr);
}

TEST(SquareGridCreate, RefusesNoProjectRecord)
{
    TRawProject raw;
    // These are well-formed squares with no project record, so there are no counts to check them
    // against.
    raw.AddSquares(RowMajor(2, 3));
    ExpectRefused(raw);
}

// Each case breaks the rule that RowCount x ColCount equals the number of square records and both
// counts are positive. Row-major 2 x 3 gives 6 records, against which 3 x 3 = 9, 2 x 4 = 8, 1 x 3
// = 3, 7 and 5 all differ.
TEST(SquareGridCreate, RefusesAProjectRecordWhoseSizeDiffersFromTheSquareRecords)
{
    struct TCase {
        std::int64_t Rows, Cols;
        std::vector<TRawSquare> Squares;
        const char* What;
    };
    auto extra = RowMajor(2, 3);
    extra.push_back({"FG3_1", 3, 1});
    auto missing = RowMajor(2, 3);
    missing.pop_back();
    // Some cases only fail because of their range. -2 x -3 = 6 matches the records. A row count of
    // 2^32 + 2 cut to 32 bits is 2, so 2 x 3 = 6 would match. 2^16 x 2^16 = 2^32 wraps to 0, which
    // would match no squares.
    const TCase cases[] = {
        {3, 3, RowMajor(2, 3), "more rows than squares"},
        {2, 4, RowMajor(2, 3), "more columns than squares"},
        {1, 3, RowMajor(2, 3), "fewer rows than squares"},
        {2, 3, extra, "an extra square"},
        {2, 3, missing, "a missing square"},
        {2, 3, {}, "no squares"},
        {0, 0, {}, "an empty grid"},
        {0, 3, {}, "no rows"},
        {-2, -3, RowMajor(2, 3), "negative counts whose product is the record count"},
        {(std::int64_t{1} << 32) + 2, 3, RowMajor(2, 3), "a row count beyond 32 bits"},
        {std::int64_t{1} << 16, std::int64_t{1} << 16, {}, "a product beyond 32 bits"},
    };
    // Each case gets a fresh project, so one case's records cannot affect another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRawProject raw;
        raw.AddProject(c.Rows, c.Cols);
        raw.AddSquares(c.Squares);
        ExpectRefused(raw);
    }
}

// Every case keeps 6 records for a 2 x 3 project, so the size check passes. Only the order and
// name checks can refuse them.
TEST(SquareGridCreate, RefusesSquaresOutOfOrderOrMisnamed)
{
    struct TCase {
        std::vector<TRawSquare> Squares;
        const char* What;
    };
    auto swapped = RowMajor(2, 3);
    // FG1_2 comes first and FG1_1 second.
    std::swap(swapped[0], swapped[1]);
    auto rowsSwapped = RowMajor(2, 3);
    // Records 1 and 4 are FG1_2 and FG2_2, so two rows each hold a square of the other.
    std::swap(rowsSwapped[1], rowsSwapped[4]);
    auto columnMajor = std::vector<TRawSquare>{{"FG1_1", 1, 1}, {"FG2_1", 2, 1}, {"FG1_2", 1, 2},
                                               {"FG2_2", 2, 2}, {"FG1_3", 1, 3}, {"FG2_3", 2, 3}};
    auto misnamed = RowMajor(2, 3);
    misnamed[1].Name = "FG1_3";
    auto lowerCase = RowMajor(2, 3);
    lowerCase[5].Name = "fg2_3";
    auto childName = RowMajor(2, 3);
    childName[2].Name = "FG1_3:1_1";
    auto wrongRow = RowMajor(2, 3);
    wrongRow[4].Row = 1;
    auto wrongCol = RowMajor(2, 3);
    wrongCol[0].Col = 2;
    auto duplicate = RowMajor(2, 3);
    // Record 3, FG2_1, becomes a second FG1_1. The count stays 6, so only the place-by-place check
    // catches it.
    duplicate[3] = duplicate[0];
    const TCase cases[] = {
        {swapped, "the first two squares swapped"},
        {rowsSwapped, "squares of two rows swapped"},
        {columnMajor, "column-major order"},
        {misnamed, "a name that does not match Row and Col"},
        {lowerCase, "a name in lower case"},
        {childName, "a child's name"},
        {wrongRow, "a Row that does not match the name"},
        {wrongCol, "a Col that does not match the name"},
        {duplicate, "one square twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(c.Squares);
        ExpectRefused(raw);
    }
}

// Ten is accepted with its 10 x 10 records, while eleven is refused even with all 121 child
// records written. The range is checked, not only the records.
TEST(SquareGridCreate, RefusesAChildRowOutsideTwoToTen)
{
    {
        SCOPED_TRACE("ChildRow 11, with all its records");
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(RowMajor(2, 3));
        raw.SetChildRow("FG1_2", 11);
        raw.AddChildren("FG1_2", 11);
        ExpectRefused(raw);
    }
    // These squares have no child records, so the refusal of each value does not rest on records
    // being present.
    for (std::int64_t n : {-2, -1, 11, 1000}) {
        SCOPED_TRACE("ChildRow " + std::to_string(n));
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(RowMajor(2, 3));
        raw.SetChildRow("FG2_3", n);
        ExpectRefused(raw);
    }
    {
        SCOPED_TRACE("ChildRow 10, with all its records, is accepted");
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(RowMajor(2, 3));
        raw.SetChildRow("FG1_2", 10);
        raw.AddChildren("FG1_2", 10);
        auto grid = TSquareGrid::Create(raw.Model);
        // Child (10, 10) is the last one in the largest accepted subdivision.
        ASSERT_NE(grid->SquareAt(1, 2)->ChildAt(10, 10), nullptr);
        EXPECT_EQ(grid->SquareAt(1, 2)->ChildAt(10, 10)->Name(), "FG1_2:10_10");
    }
}

TEST(SquareGridCreate, RefusesAMissingChildRecord)
{
    // The removed record is the first child, one in the last row and the opposite corner. Any gap
    // in the n x n set is refused.
    for (const std::string gone : {"FG2_2:1_1", "FG2_2:2_1", "FG2_2:3_3"}) {
        SCOPED_TRACE(gone);
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(RowMajor(2, 3));
        raw.SetChildRow("FG2_2", 3);
        raw.AddChildren("FG2_2", 3);
        auto record = raw.Table("ChildSquare")->FindRecord("Name", gone);
        ASSERT_TRUE(record);
        // Delete removes the record from the ChildSquare table.
        record->Delete();
        ExpectRefused(raw);
    }
    {
        // ChildRow says 3, so 9 records are expected, but only the 4 records of a 2 x 2
        // subdivision exist.
        SCOPED_TRACE("a subdivision written as 2 x 2 for a ChildRow of 3");
        TRawProject raw;
        raw.AddProject(2, 3);
        raw.AddSquares(RowMajor(2, 3));
        raw.SetChildRow("FG1_1", 3);
        raw.AddChildren("FG1_1", 2);
        ExpectRefused(raw);
    }
    {
        // The same refusal holds for records that the grid's own Subdivide wrote. Reopen must
        // throw and leave UpdateLevel at 0.
        SCOPED_TRACE("a child deleted from a grid that CreateNew wrote");
        auto t = TTestGrid::Make(2, 2);
        t.Square(1, 2).Subdivide(2);
        t.Grid->ChildSquareTable()->FindRecord("Name", "FG1_2:2_2")->Delete();
        EXPECT_THROW((void)t.Reopen(), EKDMEngine);
        EXPECT_EQ(t.Model->UpdateLevel(), 0);
    }
}

}  // namespace
