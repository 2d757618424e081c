// A design surface applied as one step of the history: worked out first, written once,
// taken back and made again exactly.
#include <gtest/gtest.h>

#include "ByteCodec.h"
#include "CommandCodec.h"
#include "CommandHistory.h"
#include "DesignCommand.h"
#include "DesignSolution.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "ProjectSnapshot.h"

namespace {

// Ground falling along the rows, a level design at 101 computed automatically.
void Survey(TProjectDocument& document, TCommandHistory& history)
{
    // Builds one elevation per node: RowCount() + 1 lines of ColCount() + 1 values. Each value is
    // the text "103 - i", a point, then "j * 3"; node row 1, column 2 gives "102.6", so the ground
    // falls one metre per row.
    const TSquareGrid& grid = document.Grid();
    std::vector<std::vector<std::string>> matrix(grid.RowCount() + 1);
    for (std::size_t i = 0; i < matrix.size(); ++i)
        for (int j = 0; j <= grid.ColCount(); ++j)
            matrix[i].push_back(std::to_string(103 - static_cast<int>(i)) + "." +
                                std::to_string(j * 3));
    // The whole matrix goes in as a single history step; the true flag writes natural elevations,
    // as the paste tests use it.
    history.Execute(TSetNodeElevations::Matrix(true, matrix));
    // AutoH0 is switched on here so the test can show that applying a design turns it off and that
    // undo turns it back on.
    TProjectSettings settings;
    settings.AutoH0 = true;
    history.Execute(std::make_unique<TSetProjectSettings>(settings));
}

TEST(DesignCommandTest, BalancedBestFitIsOneStepUndoneExactly)
{
    TDocumentFixture fixture;
    auto document = fixture.New(4, 3);
    TCommandHistory history(*document);
    Survey(*document, history);
    // Row 2 is set to calculation mode 1 and calculated before `before` is taken, so the undo
    // below must restore this state and not the plain survey.
    for (int c = 1; c <= 4; ++c) document->Grid().SquareAt(2, c)->SetCalcMode(1);
    document->Grid().CalculateAll();
    const TProjectSnapshot before = SnapshotOf(*document->Model());
    // The count is kept so the test can check that applying the design adds exactly one step,
    // whatever Survey added.
    const std::size_t steps = history.Count();

    TDesignRequest request;
    request.Kind = dkBestFit;
    request.MinSlope = 2;
    request.Balance = true;
    request.KsFinal = 1.08;
    request.Import = 25;
    const TDesignSolution solution = SolveDesign(document->Grid(), request);
    EXPECT_EQ(SnapshotOf(*document->Model()), before) << "working it out writes nothing";

    history.Execute(std::make_unique<TApplyDesign>(solution.Design));
    EXPECT_EQ(history.Count(), steps + 1);
    const TSquareGrid& grid = document->Grid();
    EXPECT_FALSE(grid.AutoH0()) << "its own height ends the automatic one";
    EXPECT_EQ(grid.H0(), solution.Design.Plane.H0);
    // The excavation volume comes back negative and is negated into cut. The balance asks for cut
    // times KsFinal plus Import to equal fill; a cut of 100 would need a fill of 133.
    const double cut = -grid.ExcavationVolume(), fill = grid.FillingVolume();
    EXPECT_NEAR(cut * 1.08 + 25, fill, 1e-6);
    // The applied design is read back from the first record of the project table, so kind, slope
    // and swell are written there, not only into the grid.
    const TProjectDesign kept = ReadProjectDesign(*grid.ProjectTable()->RecordAt(0));
    EXPECT_EQ(kept.Kind, dkBestFit);
    EXPECT_EQ(kept.Plane.SlopeY, solution.Design.Plane.SlopeY);
    EXPECT_EQ(kept.Swell.KsFinal, 1.08);
    const TProjectSnapshot applied = SnapshotOf(*document->Model());

    history.Undo();
    EXPECT_EQ(SnapshotOf(*document->Model()), before);
    EXPECT_TRUE(document->Grid().AutoH0());
    history.Redo();
    EXPECT_EQ(SnapshotOf(*document->Model()), applied);

    // Its journal form reads back to the same command.
    TByteWriter out;
    // The command is encoded on its own, with no history or document, and decoded as a generic
    // command. The reference dynamic_cast throws std::bad_cast if the decoder built another type.
    TApplyDesign(solution.Design).Encode(out);
    const std::string bytes = out.Take();
    TByteReader in(bytes);
    auto copy = DecodeCommand(in);
    const auto& design = dynamic_cast<TApplyDesign&>(*copy).Values();
    EXPECT_EQ(design.Plane.H0, solution.Design.Plane.H0);
    EXPECT_EQ(design.Plane.SlopeX, solution.Design.Plane.SlopeX);
    EXPECT_EQ(design.Plane.RefY, solution.Design.Plane.RefY);
    EXPECT_EQ(design.Swell.Import, 25);

    // A kind the program does not have is refused.
    std::string bad = bytes;
    // Only the one byte differs from a stream that decodes, so the throw comes from that value
    // alone, and it surfaces as EJournalFormat.
    bad[1] = 7;
    TByteReader badIn(bad);
    EXPECT_THROW(DecodeCommand(badIn), EJournalFormat);
}

}  // namespace
