/*
 * Checks that setting the grid placement and importing survey points each go through the command
 * history as one undoable step. Each command is encoded to its journal form before execution, then
 * decoded and executed again, so the test shows that the decoded form rebuilds the same edit. Undo
 * and redo are checked against node text and stored point counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ByteCodec.h"
#include "CommandCodec.h"
#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "PointImport.h"
#include "SquareGrid.h"

namespace {

class SurveyUndoTest : public testing::Test, public TDocumentFixture {};

// The placement is a project setting: one step, undone and redone, and kept by the
// journal's form of the command.
TEST_F(SurveyUndoTest, PlacementIsOneStepAndSurvivesTheJournal)
{
    auto document = New();
    TCommandHistory history(*document);
    TProjectSettings placement;
    placement.OriginEasting = 512345.678;
    placement.OriginNorthing = 3312345.5;
    placement.Rotation = -17.25;
    auto command = std::make_unique<TSetProjectSettings>(placement);
    EXPECT_EQ(command->Text(), "修改网格位置");
    // Encode before Execute, which takes ownership and leaves the pointer empty.
    TByteWriter out;
    command->Encode(out);
    history.Execute(std::move(command));
    TSquareGrid& grid = document->Grid();
    EXPECT_EQ(grid.OriginEasting(), 512345.678);
    EXPECT_EQ(grid.OriginNorthing(), 3312345.5);
    EXPECT_EQ(grid.Rotation(), -17.25);
    // Undo returns to the new document's zero placement.
    history.Undo();
    EXPECT_EQ(grid.OriginEasting(), 0);
    EXPECT_EQ(grid.Rotation(), 0);

    TByteReader in(out.Data());
    auto decoded = DecodeCommand(in);
    // Running the decoded command after the undo brings back all three values.
    history.Execute(std::move(decoded));
    EXPECT_EQ(grid.OriginEasting(), 512345.678);
    EXPECT_EQ(grid.OriginNorthing(), 3312345.5);
    EXPECT_EQ(grid.Rotation(), -17.25);

    // A NaN rotation is refused and leaves the placement as it was.
    TProjectSettings bad;
    bad.Rotation = std::nan("");
    EXPECT_THROW(history.Execute(std::make_unique<TSetProjectSettings>(bad)),
                 std::invalid_argument);
    EXPECT_EQ(grid.Rotation(), -17.25);
}

// Survey points onto the nodes are one command: one undo step takes every node and every
// kept point back.
TEST_F(SurveyUndoTest, PointImportIsOneUndoStep)
{
    auto document = New(3, 2);  // 3 x 4 nodes, side 20, from (0, 0) east and south
    TSquareGrid& grid = document->Grid();
    TCommandHistory history(*document);
    // Node (1, 1) holds "99" first, so the undo can be seen to restore a value rather than only
    // clear it.
    history.Execute(
        std::make_unique<TSetNodeElevations>(true, std::vector<TNodeElevation>{{1, 1, "99"}}));
    // The corners reach 1 m past the 60 x 40 m grid on every side, so the hull covers all 12
    // nodes.
    TSurveyPointFile file = ParseSurveyPoints("-1 1 5\n61 1 5\n61 -41 5\n-1 -41 5\n", "p.txt", {});
    TPointImport import = PreparePointImport(grid, std::move(file), {});
    EXPECT_EQ(import.Summary.NodesSet, 12u);
    EXPECT_EQ(grid.SquareAt(1, 1)->NaturalHA(), "99") << "preparing writes nothing";
    EXPECT_EQ(import.Command->Text(), "导入自然地面测量点");
    // The journal's form reads back as the same edit.
    TByteWriter out;
    import.Command->Encode(out);
    TByteReader in(out.Data());
    auto decoded = DecodeCommand(in);
    const auto& read = dynamic_cast<const TImportSurveyPoints&>(*decoded);
    ASSERT_EQ(read.Points().size(), 4u);
    EXPECT_EQ(read.Points()[2].Easting, 61);
    EXPECT_EQ(read.Points()[2].Northing, -41);
    EXPECT_EQ(read.Nodes().NodeCount(), 12u);
    // Node 11 is the last of the 12; every point is at 5, so each node reads "5".
    EXPECT_EQ(read.Nodes().Node(11).Text, "5");

    history.Execute(std::move(decoded));
    // One step for the elevation edit and one for the import.
    EXPECT_EQ(history.Count(), 2u);
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHC(), "5");
    EXPECT_EQ(grid.SquareAt(1, 1)->NaturalHA(), "5");
    EXPECT_EQ(SurveyPointCount(*document->Model(), true), 4u);
    history.Undo();
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHC(), "");
    EXPECT_EQ(grid.SquareAt(1, 1)->NaturalHA(), "99");
    EXPECT_EQ(SurveyPointCount(*document->Model(), true), 0u);
    history.Redo();
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHC(), "5");
    EXPECT_EQ(SurveyPointCount(*document->Model(), true), 4u);
    // The import fills only the natural surface, so no design points are kept.
    EXPECT_EQ(SurveyPointCount(*document->Model(), false), 0u);
}

}  // namespace
