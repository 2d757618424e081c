// Setting the site's boundary and slopes through the document: one step of the history,
// taken back exactly, kept in the file and in the journal, and followed by the squares
// when the grid moves under the boundary.
#include <gtest/gtest.h>

#include "BoundaryCheck.h"
#include "ByteCodec.h"
#include "CommandCodec.h"
#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "ProjectSnapshot.h"
#include "SiteCommands.h"
#include "SquareGrid.h"

namespace {

// 4 x 3 squares of 20 m, first node at (0, 0), every node at 100 m and a design of
// 101.5 m: a level fill of 1.5 m, 600 m³ a square.
std::unique_ptr<TProjectDocument> LevelSite(TDocumentFixture& fixture)
{
    auto document = fixture.New(4, 3);
    std::vector<std::vector<std::string>> matrix(4, std::vector<std::string>(5, "100"));
    document->Execute(*TSetNodeElevations::Matrix(true, matrix));
    TProjectSettings settings;
    settings.H0 = "101.5";
    TSetProjectSettings set(settings);
    document->Execute(set);
    return document;
}

TSiteEdit Boundary(TWorldRing outline, std::vector<TWorldRing> keepOuts = {})
{
    TSiteEdit edit;
    edit.Boundary = TSiteBoundary{std::move(outline), std::move(keepOuts)};
    return edit;
}

// The lower-left half of the first 3 x 3 squares, below the diagonal from node (1, 1).
const TWorldRing HalfOfThree{{0, 0}, {60, -60}, {0, -60}};

TEST(SiteCommand, BoundaryIsOneStepTakenBackExactly)
{
    TDocumentFixture fixture;
    auto document = LevelSite(fixture);
    TCommandHistory history(*document);
    const TProjectSnapshot before = SnapshotOf(*document->Model());
    EXPECT_EQ(document->Grid().FillingVolume(), 12 * 600);

    history.Execute(std::make_unique<TSetSite>(Boundary(HalfOfThree)));
    EXPECT_NEAR(document->Grid().FillingVolume(), 1800 * 1.5, 1e-9);
    EXPECT_NEAR(document->Grid().Area(), 1800, 1e-9);
    const TProjectSnapshot clipped = SnapshotOf(*document->Model());

    history.Undo();
    EXPECT_EQ(SnapshotOf(*document->Model()), before);
    history.Redo();
    EXPECT_EQ(SnapshotOf(*document->Model()), clipped);
    history.Undo();
    // The squares are whole again for the edits that follow.
    history.Execute(std::make_unique<TSetSquareValues>(
        std::vector<TSquareValue>{{{3, 4, 0, 0}, sfNaturalHA, "100"}}));
    EXPECT_EQ(document->Grid().FillingVolume(), 12 * 600);
}

TEST(SiteCommand, BadBoundaryOrSlopeChangesNothing)
{
    TDocumentFixture fixture;
    auto document = LevelSite(fixture);
    const TProjectSnapshot before = SnapshotOf(*document->Model());
    TSetSite bowTie(Boundary({{0, 0}, {60, -60}, {60, 0}, {0, -60}}));
    EXPECT_THROW(document->Execute(bowTie), EBoundary);
    TSiteEdit steep;
    steep.SlopeCut = -1;
    TSetSite slope(steep);
    EXPECT_THROW(document->Execute(slope), std::invalid_argument);
    EXPECT_EQ(SnapshotOf(*document->Model()), before);
}

TEST(SiteCommand, MovingTheGridUnderTheBoundaryClipsOtherSquares)
{
    TDocumentFixture fixture;
    auto document = LevelSite(fixture);
    TCommandHistory history(*document);
    // Squares (1, 1) … (2, 2) exactly.
    history.Execute(std::make_unique<TSetSite>(Boundary({{0, 0}, {40, 0}, {40, -40}, {0, -40}})));
    EXPECT_EQ(document->Grid().FillingVolume(), 4 * 600);
    TProjectSettings moved;
    moved.OriginEasting = -10;  // half a square west: the boundary now cuts columns 1 … 3
    history.Execute(std::make_unique<TSetProjectSettings>(moved));
    EXPECT_NEAR(document->Grid().FillingVolume(), 4 * 600, 1e-9);
    EXPECT_EQ(document->Grid().SquareAt(1, 3)->FillingVolume(), 300);
    EXPECT_EQ(document->Grid().SquareAt(1, 1)->FillingVolume(), 300);
    history.Undo();
    EXPECT_EQ(document->Grid().SquareAt(1, 3)->FillingVolume(), 0);
    // A later edit computes under the cover as it was before the move.
    history.Execute(std::make_unique<TSetSquareValues>(
        std::vector<TSquareValue>{{{1, 3, 0, 0}, sfNaturalHA, "100"}}));
    EXPECT_EQ(document->Grid().SquareAt(1, 3)->FillingVolume(), 0);
}

TEST(SiteCommand, BoundaryIsKeptInTheFileAndInTheJournal)
{
    TDocumentFixture fixture;
    auto document = LevelSite(fixture);
    TSiteEdit edit =
        Boundary({{0, 0}, {80, 0}, {80, -60}, {0, -60}}, {{{10, -10}, {30, -10}, {30, -30}}});
    edit.SlopeCut = 1.5;
    edit.SlopeFill = 2;
    edit.SlopesInTotals = false;
    TSetSite command(edit);

    TByteWriter out;
    command.Encode(out);
    const std::string bytes = out.Take();
    TByteReader in(bytes);
    auto copy = DecodeCommand(in);
    const auto& read = dynamic_cast<TSetSite&>(*copy).Values();
    EXPECT_EQ(*read.Boundary, *edit.Boundary);
    EXPECT_EQ(read.SlopeCut, 1.5);
    EXPECT_EQ(read.SlopeFill, 2);
    EXPECT_EQ(read.SlopesInTotals, false);

    document->Execute(*copy);
    EXPECT_NEAR(document->Grid().FillingVolume(), (4800 - 200) * 1.5, 1e-9);
    fixture.Host.SaveAnswers.push_back(fixture.Files.File("site.ewcdb"));
    ASSERT_TRUE(document->SaveAsANewFile(TProjectDocument::SaveAsTitle));
    document->CloseQuery();
    document.reset();

    auto reopened = fixture.Open(fixture.Files.File("site.ewcdb"));
    EXPECT_NEAR(reopened->Grid().Area(), 4800 - 200, 1e-9);
    // The cover is there for the edits after opening: a square outside stays at 0.
    TCommandHistory history(*reopened);
    history.Execute(std::make_unique<TSetSquareValues>(
        std::vector<TSquareValue>{{{1, 1, 0, 0}, sfNaturalHA, "99"}}));
    EXPECT_EQ(reopened->Grid().SquareAt(1, 1)->FillingVolume() > 600, true);
    // The keep-out takes the triangle x from -y to 30, y from -30 to -20 (50 m²) of
    // square (2, 2).
    EXPECT_NEAR(reopened->Grid().SquareAt(2, 2)->FillingVolume(), 600 * 350 / 400.0, 1e-9);
}

}  // namespace

namespace {

// A level pad with slopes all round: the sides m h² / 2 a metre, the four corners
// m² h³ / 3 each.
double LevelPadSlopes(double length, double width, double m, double h)
{
    return 2 * (length + width) * m * h * h / 2 + 4 * m * m * h * h * h / 3;
}

TEST(SiteCommand, SlopesFollowTheEdgeAndCountInTheTotalsWhenAsked)
{
    TDocumentFixture fixture;
    auto document = LevelSite(fixture);
    TCommandHistory history(*document);
    TSiteEdit slopes;
    slopes.SlopeFill = 2;
    slopes.SlopeCut = 1;
    history.Execute(std::make_unique<TSetSite>(slopes));
    // No boundary: the grid's edge, 80 m by 60 m at a fill of 1.5 m.
    const double grid = LevelPadSlopes(80, 60, 2, 1.5);
    auto project = document->Model()->TableOf("Project", "EWC")->RecordAt(0);
    EXPECT_NEAR(project->FieldByName("SlopeFillingVolume")->AsFloat(), grid, 1e-9);
    EXPECT_EQ(project->FieldByName("SlopeExcavationVolume")->AsFloat(), 0);
    // A new project counts them in its totals.
    EXPECT_NEAR(document->Grid().FillingVolume(), 12 * 600 + grid, 1e-9);

    // Along a boundary of 50 m by 30 m, cut 0.5 m lower: a cut of 1 m.
    history.Execute(
        std::make_unique<TSetSite>(Boundary({{10, -10}, {60, -10}, {60, -40}, {10, -40}})));
    history.Execute(std::make_unique<TSetProjectSettings>([] {
        TProjectSettings s;
        s.H0 = "99";
        return s;
    }()));
    EXPECT_NEAR(project->FieldByName("SlopeExcavationVolume")->AsFloat(),
                -LevelPadSlopes(50, 30, 1, 1), 1e-9);
    EXPECT_NEAR(document->Grid().ExcavationVolume(), -1500 - LevelPadSlopes(50, 30, 1, 1), 1e-9);

    TSiteEdit out;
    out.SlopesInTotals = false;
    history.Execute(std::make_unique<TSetSite>(out));
    EXPECT_NEAR(document->Grid().ExcavationVolume(), -1500, 1e-9);
    history.Undo();
    EXPECT_NEAR(document->Grid().ExcavationVolume(), -1500 - LevelPadSlopes(50, 30, 1, 1), 1e-9);
}

}  // namespace
