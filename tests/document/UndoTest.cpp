// Undo and redo restore a project exactly: random edits of every kind, taken back and made
// again, compared field by field with the project as it was at each step.
#include <gtest/gtest.h>

#include "ByteCodec.h"
#include "CommandCodec.h"
#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "ProjectSnapshot.h"
#include "RandomEdits.h"

namespace {

TProjectSnapshot Snapshot(const TProjectDocument& document)
{
    return SnapshotOf(*document.Model());
}

// Natural elevations everywhere and a design elevation, so that squares compute.
void Survey(TProjectDocument& document, TCommandHistory& history)
{
    // Survey adds two steps to the history, the elevations and then the settings, so a caller that
    // undoes both gets back to where it started.
    const TSquareGrid& grid = document.Grid();
    // One row for each row of nodes, RowCount() + 1 of them, and each row gets ColCount() + 1
    // values, one for each node.
    std::vector<std::vector<std::string>> matrix(grid.RowCount() + 1);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        // The values run from 100.25 to 104.25 so the ground is not level; for example, i = 1 and
        // j = 2 give (7 + 6) % 5 = 3, which is "103.25".
        for (int j = 0; j <= grid.ColCount(); ++j)
            matrix[i].push_back(std::to_string(100 + (i * 7 + j * 3) % 5) + ".25");
    }
    history.Execute(TSetNodeElevations::Matrix(true, matrix));
    TProjectSettings settings;
    settings.H0 = "101.5";
    history.Execute(std::make_unique<TSetProjectSettings>(settings));
}

class RandomUndoTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomUndoTest, EveryStepUndoneAndRedoneRestoresTheProjectExactly)
{
    TDocumentFixture fixture;
    auto document = fixture.New(4, 3);
    TCommandHistory history(*document);
    // Each seed in the instantiation below drives its own run of edits.
    TRandomEdits edits(GetParam());
    // states[k]: the project with k commands applied.
    std::vector<TProjectSnapshot> states{Snapshot(*document)};
    // Indexing states by Applied() compares the project with the state recorded when that many
    // commands were in force, so undo and redo are checked against the same list.
    auto expectState = [&](const char* after, int step) {
        ASSERT_EQ(Snapshot(*document), states[history.Applied()]) << after << " at step " << step;
    };
    Survey(*document, history);
    // Both survey steps are taken back to reach states[0], then made again one at a time so that
    // states[1] and states[2] line up with Applied().
    history.Undo();
    history.Undo();
    expectState("undoing the survey", 0);
    history.Redo();
    states.push_back(Snapshot(*document));
    history.Redo();
    states.push_back(Snapshot(*document));

    int kinds[3] = {};
    for (int step = 0; step < 300; ++step) {
        int what = edits.Below(10);
        // Values under 2 undo and a value of 2 redoes. When an undo is not possible the check
        // falls through, so a value under 2 can redo instead, and otherwise it makes a new edit.
        if (what < 2 && history.CanUndo()) {
            history.Undo();
            expectState("undo", step);
            ++kinds[1];
        } else if (what < 3 && history.CanRedo()) {
            history.Redo();
            expectState("redo", step);
            ++kinds[2];
        } else {
            auto command = edits.Next(*document);
            history.Execute(std::move(command));
            // A new edit drops the redo states it replaced. For example, with 5 applied and 2
            // undone, Applied() is 4 after the edit, states keeps entries 0 to 3, and the new
            // snapshot becomes states[4].
            states.resize(history.Applied());
            states.push_back(Snapshot(*document));
            ++kinds[0];
        }
    }
    // These lower bounds show that the run made new edits and undid some of them.
    EXPECT_GT(kinds[0], 150);
    EXPECT_GT(kinds[1], 20);

    while (history.CanUndo()) history.Undo();
    // Undoing every step, the survey included, must give the empty project from before any
    // command.
    EXPECT_EQ(Snapshot(*document), states.front());
    while (history.CanRedo()) history.Redo();
    EXPECT_EQ(Snapshot(*document), states.back());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUndoTest, ::testing::Values(1u, 2u, 20261214u));

TEST(UndoTest, UndoneRemovalBringsBackTheChildSquaresWithEveryValue)
{
    TDocumentFixture fixture;
    auto document = fixture.New(3, 2);
    TCommandHistory history(*document);
    // The keys below address children of square (1, 2) by the last two numbers, after this
    // subdivision of that square.
    history.Execute(std::make_unique<TSubdivideSquare>(1, 2, 3));
    history.Execute(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{
        {{1, 2, 2, 2}, sfNaturalHC, "99.125"},
        {{1, 2, 2, 2}, sfDesignHA, "100.5"},
        {{1, 2, 3, 1}, sfCalcMode, "2"},
        {{1, 2, 1, 3}, sfExtraFillingVolume, NumberText(12.375)}}));
    TProjectSnapshot subdivided = Snapshot(*document);
    history.Execute(std::make_unique<TRemoveSubdivision>(1, 2));
    // After the removal the child is gone, so the undo that follows has to bring it back.
    ASSERT_EQ(document->Grid().SquareAt(1, 2)->ChildAt(2, 2), nullptr);
    history.Undo();
    EXPECT_EQ(Snapshot(*document), subdivided);
    // The children are the grid's again: an edit of one reaches its neighbours.
    TChildSquare* child = document->Grid().SquareAt(1, 2)->ChildAt(2, 2);
    ASSERT_NE(child, nullptr);
    history.Execute(std::make_unique<TSetSquareValues>(
        std::vector<TSquareValue>{{{1, 2, 2, 2}, sfNaturalHB, "98.5"}}));
    // Child (2, 2)'s B and child (1, 3)'s D share a node, so the edit reaches the neighbour only
    // if the restored children are linked into the grid and not held apart as copies.
    EXPECT_EQ(document->Grid().SquareAt(1, 2)->ChildAt(1, 3)->NaturalHD(), "98.5");
}

TEST(UndoTest, ModifiedMarkFollowsTheDistanceFromTheSavedState)
{
    TDocumentFixture fixture;
    auto document = fixture.New(2, 2);
    TCommandHistory history(*document);
    EXPECT_FALSE(document->Modified());
    history.Execute(std::make_unique<TSetNodeElevations>(true, std::vector<TNodeElevation>{{1, 1, "5"}}));
    EXPECT_TRUE(document->Modified());
    history.Undo();
    EXPECT_FALSE(document->Modified());
    history.Redo();
    // SetClean marks the current step, here 1, as saved; Modified then tracks whether the history
    // stands anywhere else.
    history.SetClean();
    EXPECT_FALSE(document->Modified());
    history.Undo();
    EXPECT_TRUE(document->Modified());
    history.Redo();
    EXPECT_FALSE(document->Modified());
    // A new edit after an undo drops the saved state for good.
    history.Undo();
    // This new edit takes the place of step 1, so undoing back to 0 still counts as modified.
    history.Execute(std::make_unique<TClearDesign>());
    history.Undo();
    EXPECT_TRUE(document->Modified());
}

// Commands that cannot run raise and leave the project as it was.
TEST(UndoTest, RefusedCommandsChangeNothing)
{
    // Make builds a fresh command for each case, because Execute takes ownership of it.
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TProjectCommand>()> Make;
    };
    const TCase cases[] = {
        {"node outside the grid",
         [] {
             // A valid entry comes before the bad one, so the snapshot check also shows that no
             // part of the command was applied.
             return std::make_unique<TSetNodeElevations>(
                 true, std::vector<TNodeElevation>{{1, 1, "7"}, {4, 1, "8"}});
         }},
        {"matrix of another size",
         [] {
             // A 2 x 2 matrix, which does not match the grid's nodes.
             return TSetNodeElevations::Matrix(false, {{"1", "2"}, {"3", "4"}});
         }},
        {"square outside the grid",
         [] {
             return std::make_unique<TSetSquareValues>(
                 std::vector<TSquareValue>{{{1, 1}, sfH0, "7"}, {{3, 1}, sfH0, "8"}});
         }},
        {"child of a square not subdivided",
         [] {
             return std::make_unique<TSetSquareValues>(
                 std::vector<TSquareValue>{{{1, 2, 1, 1}, sfH0, "7"}});
         }},
        {"computed field",
         [] {
             return std::make_unique<TSetSquareValues>(
                 std::vector<TSquareValue>{{{1, 1}, sfExcavationVolume, "7"}});
         }},
        {"elevation that is not a number",
         [] {
             return std::make_unique<TSetNodeElevations>(
                 true, std::vector<TNodeElevation>{{1, 1, "1"}, {1, 2, "abc"}});
         }},
        {"square subdivided twice", [] { return std::make_unique<TSubdivideSquare>(1, 1, 3); }},
        {"subdivision of 11", [] { return std::make_unique<TSubdivideSquare>(2, 2, 11); }},
        {"removal where there is none", [] { return std::make_unique<TRemoveSubdivision>(2, 1); }},
        {"side of zero",
         [] {
             TProjectSettings s;
             s.H0 = "90";
             s.SideLength = 0;
             return std::make_unique<TSetProjectSettings>(s);
         }},
    };
    TDocumentFixture fixture;
    auto document = fixture.New(3, 2);
    TCommandHistory history(*document);
    Survey(*document, history);
    // Square (1, 1) is subdivided here, which is why subdividing it again is refused. The two
    // survey steps and this one make the count of 3 that each refusal must leave unchanged.
    history.Execute(std::make_unique<TSubdivideSquare>(1, 1, 2));
    TProjectSnapshot before = Snapshot(*document);
    for (const auto& c : cases) {
        EXPECT_ANY_THROW(history.Execute(c.Make())) << c.Name;
        EXPECT_EQ(Snapshot(*document), before) << c.Name;
        EXPECT_EQ(history.Count(), 3u) << c.Name;
    }
    // The history still works after the refusals.
    history.Undo();
    // The undo takes back the subdivision, so square (1, 1) has no child rows.
    EXPECT_EQ(document->Grid().SquareAt(1, 1)->GetChildRow(), 0);
}

// A command read back from its journal form runs to the same project.
TEST(UndoTest, EncodedCommandsReadBackToTheSameEdits)
{
    TDocumentFixture fixture;
    auto first = fixture.New(4, 3);
    auto second = fixture.New(4, 3);
    TRandomEdits edits(7);
    // Each command is made from first but also runs on second; the two documents must stay
    // identical for every command to fit both.
    for (int step = 0; step < 150; ++step) {
        auto command = edits.Next(*first);
        TByteWriter out;
        command->Encode(out);
        std::string bytes = out.Take();
        TByteReader in(bytes);
        auto copy = DecodeCommand(in);
        ASSERT_EQ(copy->Text(), command->Text());
        first->Execute(*command);
        second->Execute(*copy);
    }
    EXPECT_EQ(Snapshot(*first), Snapshot(*second));
}

// The journal of an earlier program, whose entries end before the offer to fill a
// subdivision's nodes and before the saddle setting, still reads; the values read back in
// full otherwise.
TEST(UndoTest, EntriesWithoutTheLaterValuesStillRead)
{
    // Cutting bytes from the end of an encoded command stands for an entry written before those
    // trailing values existed.
    auto readBack = [](const TProjectCommand& command, std::size_t cut) {
        TByteWriter out;
        command.Encode(out);
        std::string bytes = out.Take();
        bytes.resize(bytes.size() - cut);
        TByteReader in(bytes);
        return DecodeCommand(in);
    };
    const TSubdivideSquare subdivide(1, 2, 3, true);
    auto whole = readBack(subdivide, 0);
    EXPECT_TRUE(dynamic_cast<TSubdivideSquare&>(*whole).Interpolates());
    // Without its last byte the interpolation offer reads as false, and the command's text is
    // unchanged.
    auto earlier = readBack(subdivide, 1);
    EXPECT_FALSE(dynamic_cast<TSubdivideSquare&>(*earlier).Interpolates());
    EXPECT_EQ(earlier->Text(), subdivide.Text());

    TProjectSettings s;
    s.H0 = "10";
    s.SaddleByPrisms = true;
    const TSetProjectSettings settings(s);
    auto full = readBack(settings, 0);
    EXPECT_EQ(dynamic_cast<TSetProjectSettings&>(*full).Values().SaddleByPrisms, true);
    // The placement, not given, takes three bytes; before it the saddle setting takes two:
    // given, and its value.
    auto beforePlacement = readBack(settings, 3);
    EXPECT_EQ(dynamic_cast<TSetProjectSettings&>(*beforePlacement).Values().SaddleByPrisms, true);
    // Cutting 3 + 2 = 5 bytes removes both the placement and the saddle setting, so both read back
    // as not given.
    auto older = readBack(settings, 5);
    const TProjectSettings& read = dynamic_cast<TSetProjectSettings&>(*older).Values();
    EXPECT_EQ(read.H0, "10");
    EXPECT_FALSE(read.SaddleByPrisms.has_value());
    EXPECT_FALSE(read.Rotation.has_value());

    // With the placement given, the easting that was left unset reads back as not given.
    // 3312345.125 is exact in binary, which is why it can be compared exactly.
    s.OriginNorthing = 3312345.125;
    s.Rotation = 90;
    auto placed = readBack(TSetProjectSettings(s), 0);
    const TProjectSettings& withPlacement = dynamic_cast<TSetProjectSettings&>(*placed).Values();
    EXPECT_FALSE(withPlacement.OriginEasting.has_value());
    EXPECT_EQ(withPlacement.OriginNorthing, 3312345.125);
    EXPECT_EQ(withPlacement.Rotation, 90);
}

}  // namespace

namespace {

// Undo leaves nothing behind that a later edit could see, the data engine's numbering of
// new records included: the same edit made anew gives the same project.
TEST(UndoTest, AnUndoneEditMadeAnewGivesTheSameProject)
{
    TDocumentFixture fixture;
    auto document = fixture.New(3, 2);
    TCommandHistory history(*document);
    history.Execute(std::make_unique<TSubdivideSquare>(2, 3, 4));
    TProjectSnapshot first = Snapshot(*document);
    history.Undo();
    // The same subdivision made again after the undo must match the first snapshot, record
    // numbering included.
    history.Execute(std::make_unique<TSubdivideSquare>(2, 3, 4));
    EXPECT_EQ(Snapshot(*document), first);
}

}  // namespace
