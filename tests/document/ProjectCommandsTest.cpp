// Edits as the window's paste and subdivision make them: blocks of node elevations from a
// given node, and subdivisions that fill their new nodes from the square's corners.
#include <gtest/gtest.h>

#include <array>

#include "ChildSquare.h"
#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "ProjectSnapshot.h"
#include "SingleSquare.h"

namespace {

class ProjectCommandsTest : public ::testing::Test, protected TDocumentFixture {};

// The nodes of a block of values whose top left is node (i, j), as a paste gives them.
std::vector<TNodeElevation> Block(int i, int j, const std::vector<std::vector<std::string>>& lines)
{
    std::vector<TNodeElevation> nodes;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        for (std::size_t c = 0; c < lines[r].size(); ++c)
            nodes.push_back({i + static_cast<int>(r), j + static_cast<int>(c), lines[r][c]});
    }
    return nodes;
}

std::unique_ptr<TSetNodeElevations> Paste(bool natural, int i, int j,
                                          const std::vector<std::vector<std::string>>& lines)
{
    return std::make_unique<TSetNodeElevations>(natural, Block(i, j, lines));
}

// A pasted block lands with its top left at the node given and reaches every square
// around each node, as one step of the history.
TEST_F(ProjectCommandsTest, ElevationBlockWritesItsNodesFromTheGivenCorner)
{
    auto document = New(3, 2);  // 3 columns, 2 rows: 3 x 4 nodes
    TSquareGrid& grid = document->Grid();
    TCommandHistory history(*document);
    grid.SetH0("10");
    const TProjectSnapshot before = SnapshotOf(*document->Model());
    history.Execute(Paste(true, 2, 3, {{"9", "8"}, {"7", ""}}));
    // Node (2, 3): C of (1, 2), D of (1, 3), B of (2, 2), A of (2, 3).
    EXPECT_EQ(grid.SquareAt(1, 2)->NaturalHC(), "9");
    EXPECT_EQ(grid.SquareAt(1, 3)->NaturalHD(), "9");
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHA(), "9");
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHB(), "8");
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHD(), "7");
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHC(), "");
    EXPECT_EQ(grid.SquareAt(1, 1)->NaturalHA(), "");
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(history.Count(), 1u);
    history.Undo();
    EXPECT_EQ(SnapshotOf(*document->Model()), before);

    history.Execute(Paste(false, 1, 1, {{"12"}}));
    EXPECT_EQ(grid.SquareAt(1, 1)->StoredDesignH(cnA), "12");
}

TEST_F(ProjectCommandsTest, ElevationBlockBeyondTheGridWritesNothing)
{
    auto document = New(3, 2);
    TSquareGrid& grid = document->Grid();
    struct TCase {
        const char* Name;
        int I, J;
        std::vector<std::vector<std::string>> Block;
    };
    const TCase cases[] = {
        {"PastTheRightEdge", 1, 3, {{"1", "2", "3"}}},
        {"PastTheBottom", 3, 1, {{"1"}, {"2"}}},
        {"BeforeTheFirstNode", 0, 1, {{"1"}}},
    };
    TCommandHistory history(*document);
    for (const auto& c : cases) {
        EXPECT_THROW(history.Execute(Paste(true, c.I, c.J, c.Block)), std::invalid_argument)
            << c.Name;
    }
    EXPECT_EQ(history.Count(), 0u);
    for (int r = 1; r <= 2; ++r)
        for (int col = 1; col <= 3; ++col)
            for (TCorner corner : {cnA, cnB, cnC, cnD})
                EXPECT_EQ(grid.SquareAt(r, col)->NaturalH(corner), "");
}

// A 1 x 1 site whose corners A, B, C, D have natural elevations 100, 102, 106, 104.
struct TSlopedSite {
    std::unique_ptr<TProjectDocument> Document;
    std::unique_ptr<TCommandHistory> History = std::make_unique<TCommandHistory>(*Document);
    TSquareGrid& Grid() const { return Document->Grid(); }
    TSingleSquare& Square() const { return *Grid().SquareAt(1, 1); }
    TChildSquare& Child(int i, int j) const { return *Square().ChildAt(i, j); }
    void Run(std::unique_ptr<TProjectCommand> command) const
    {
        History->Execute(std::move(command));
    }
    void Subdivide(int n, bool interpolate) const
    {
        Run(std::make_unique<TSubdivideSquare>(1, 1, n, interpolate));
    }
    std::array<std::string, 4> Naturals(int i, int j) const
    {
        auto& c = Child(i, j);
        return {c.NaturalHA(), c.NaturalHB(), c.NaturalHC(), c.NaturalHD()};
    }
    // The corners marked as filled in, natural or design, as letters.
    std::string Marked(int i, int j, bool natural) const
    {
        std::string letters;
        for (TCorner corner : {cnA, cnB, cnC, cnD})
            if (Child(i, j).IsInterpolated(corner, natural))
                letters += CornerLetter(corner);
        return letters;
    }
};

class ProjectSubdivisionTest : public ProjectCommandsTest {
protected:
    TSlopedSite Site()
    {
        TSlopedSite site{New(1, 1)};
        site.Run(Paste(true, 1, 1, {{"100", "102"}, {"104", "106"}}));
        site.Grid().SetH0("103");
        return site;
    }
};

using TCornerTexts = std::array<std::string, 4>;

// The inner nodes take the bilinear value of the corners, rounded to the millimetre, and
// are marked; the parent's corners are the user's.
TEST_F(ProjectSubdivisionTest, InterpolatedSubdivisionFillsAndMarksTheInnerNodes)
{
    TSlopedSite site = Site();
    site.Subdivide(2, true);
    EXPECT_EQ(site.Naturals(1, 1), (TCornerTexts{"100", "101", "103", "102"}));
    EXPECT_EQ(site.Naturals(2, 2), (TCornerTexts{"103", "104", "106", "105"}));
    EXPECT_EQ(site.Marked(1, 1, true), "BCD");
    EXPECT_EQ(site.Marked(2, 2, true), "ABD");
    // No design elevations of its own: the children fall back to H0 as the square did.
    EXPECT_EQ(site.Marked(1, 1, false), "");
    EXPECT_EQ(site.Child(1, 1).StoredDesignH(cnC), "");
    EXPECT_TRUE(site.Grid().UncomputedSquares().empty());
    // A bilinear surface over the four-corner prism keeps the square's volumes.
    EXPECT_NEAR(site.Square().FillingVolume() + site.Square().ExcavationVolume(), 0, 1e-9);

    TSlopedSite thirds = Site();
    thirds.Subdivide(3, true);
    EXPECT_EQ(thirds.Naturals(1, 1), (TCornerTexts{"100", "100.667", "102", "101.333"}));
    EXPECT_EQ(thirds.Child(2, 2).NaturalHB(), "102.667");

    // Without the offer taken the inner nodes wait for the user, and are listed.
    TSlopedSite plain = Site();
    plain.Subdivide(2, false);
    EXPECT_EQ(plain.Naturals(1, 1), (TCornerTexts{"100", "", "", ""}));
    EXPECT_EQ(plain.Marked(1, 1, true), "");
    EXPECT_EQ(plain.Grid().UncomputedSquares().size(), 4u);
}

TEST_F(ProjectSubdivisionTest, DesignIsFilledOnlyFromFourOwnDesignElevations)
{
    TSlopedSite site = Site();
    site.Run(Paste(false, 1, 1, {{"101", "101"}, {"105", "105"}}));
    site.Subdivide(2, true);
    EXPECT_EQ(site.Child(1, 2).StoredDesignH(cnD), "103");
    EXPECT_EQ(site.Marked(1, 2, false), "ACD");

    TSlopedSite partial = Site();
    partial.Run(Paste(false, 1, 1, {{"101", ""}, {"105", "105"}}));
    partial.Subdivide(2, true);
    EXPECT_EQ(partial.Child(1, 2).StoredDesignH(cnD), "");
    EXPECT_EQ(partial.Marked(1, 2, false), "");
    EXPECT_EQ(partial.Marked(1, 2, true), "ACD");
}

// A typed value drops the mark in every copy of the node, whichever way it was typed;
// undo brings the mark back with the value; the marks are saved with the project.
TEST_F(ProjectSubdivisionTest, TypingOverDropsTheMarkUndoRestoresItAndTheMarksAreSaved)
{
    TSlopedSite site = Site();
    site.Subdivide(2, true);
    const TProjectSnapshot subdivided = SnapshotOf(*site.Document->Model());
    site.Run(std::make_unique<TSetSquareValues>(
        std::vector<TSquareValue>{{{1, 1, 1, 1}, sfNaturalHC, "110"}}));
    EXPECT_EQ(site.Child(2, 2).NaturalHA(), "110");
    EXPECT_EQ(site.Marked(1, 1, true), "BD");
    EXPECT_EQ(site.Marked(1, 2, true), "AC");
    EXPECT_EQ(site.Marked(2, 1, true), "AC");
    EXPECT_EQ(site.Marked(2, 2, true), "BD");
    site.History->Undo();
    EXPECT_EQ(SnapshotOf(*site.Document->Model()), subdivided);
    EXPECT_EQ(site.Marked(1, 1, true), "BCD");
    site.History->Redo();
    EXPECT_EQ(site.Marked(1, 1, true), "BD");
    // Into this square alone, as the table writes a design elevation.
    TSquareValue own{{1, 1, 1, 2}, sfNaturalHC, "104.5"};
    own.ThisSquareOnly = true;
    site.Run(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{own}));
    EXPECT_EQ(site.Marked(1, 2, true), "A");

    const std::string file = Files.File("subdivided.ewcdb");
    Host.SaveAnswers.push_back(file);
    ASSERT_TRUE(site.Document->SaveAsANewFile(TProjectDocument::SaveAsTitle));
    site.Document->CloseQuery();
    TSlopedSite reopened{Open(file)};
    EXPECT_EQ(reopened.Marked(1, 1, true), "BD");
    EXPECT_EQ(reopened.Marked(1, 2, true), "A");
    EXPECT_EQ(reopened.Naturals(2, 2), (TCornerTexts{"110", "104", "106", "105"}));
}

// Undoing a filled-in subdivision takes back the children, their values and marks, and
// the square's volumes, to the last digit.
TEST_F(ProjectSubdivisionTest, UndoneInterpolatedSubdivisionRestoresTheProject)
{
    TSlopedSite site = Site();
    const TProjectSnapshot before = SnapshotOf(*site.Document->Model());
    site.Subdivide(4, true);
    const TProjectSnapshot after = SnapshotOf(*site.Document->Model());
    site.History->Undo();
    EXPECT_EQ(SnapshotOf(*site.Document->Model()), before);
    EXPECT_EQ(site.Square().GetChildRow(), 0);
    site.History->Redo();
    EXPECT_EQ(SnapshotOf(*site.Document->Model()), after);
    EXPECT_EQ(site.Marked(2, 2, true), "ABCD");
}

}  // namespace
