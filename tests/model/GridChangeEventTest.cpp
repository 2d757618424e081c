// What the dispatcher tells its subscribers: one TGridChange per edit, naming the squares
// that changed and how, the subdivisions made or removed and the project fields written;
// subscriptions that end cleanly; and recomputations that fail without losing their work.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GridChangeDispatcher.h"
#include "GridTestSupport.h"

namespace {

// Every change told, in order.
struct TRecorder {
    // Each call appends a copy, so the vector keeps every change in delivery order. Tests clear it
    // before an edit so they count only that edit's changes.
    std::vector<TGridChange> Changes;
    void operator()(const TGridChange& change) { Changes.push_back(change); }
};

// Matches the whole address, child row and column included, and returns that entry's kind bits. It
// returns 0 when the address is absent, so an EXPECT_NE on a kind bit fails cleanly for an
// unlisted square.
unsigned KindsOf(const TGridChange& change, const TSquareAddress& square)
{
    for (const TSquareChange& listed : change.Squares) {
        if (listed.Square == square)
            return listed.Kinds;
    }
    return 0;
}

// The top-level squares listed with any of the kinds.
std::vector<std::pair<int, int>> SquaresWith(const TGridChange& change, unsigned kinds)
{
    std::vector<std::pair<int, int>> out;
    for (const TSquareChange& listed : change.Squares) {
        // Entries with a nonzero ChildRow are skipped, so children of a subdivided square never
        // show up in the top-level pairs. Kinds match on any shared bit, so a square listed as
        // natural and design counts for both.
        if (listed.Square.ChildRow == 0 && (listed.Kinds & kinds))
            out.emplace_back(listed.Square.Row, listed.Square.Col);
    }
    // Sorting makes the comparison independent of the dispatcher's listing order: listed (2, 3)
    // then (1, 2), the result is {(1, 2), (2, 3)}.
    std::sort(out.begin(), out.end());
    return out;
}

struct GridChangeEventTest : testing::Test {
    void SetUp() override
    {
        Site = TTestGrid::Make(3, 3, 10);
        // Node (i, j) gets 10 + (i + j) % 3 metres, so the 4 x 4 nodes cycle through 10, 11 and
        // 12. For example, node (1, 1) is 12 and node (1, 2) is 10.
        for (int i = 1; i <= 4; ++i) {
            for (int j = 1; j <= 4; ++j)
                Site.Grid->SetNodeNatural(i, j, std::to_string(10 + (i + j) % 3));
        }
        Site.Grid->SetH0("11");
        // H0 and CalculateAll run before the dispatcher exists, so setup produces no recorded
        // change and every square starts computed.
        Site.Grid->CalculateAll();
        Dispatcher = std::make_unique<TGridChangeDispatcher>(*Site.Grid);
        // std::ref makes the dispatcher call this fixture's Recorder itself rather than a copy.
        // Keeping the handle as a member keeps the subscription for the whole test.
        Subscription = Dispatcher->Subscribe(std::ref(Recorder));
    }
    TSingleSquare& Square(int r, int c) const { return Site.Square(r, c); }
    // Checks that exactly one change arrived since the last clear and returns the newest one.
    const TGridChange& Only() const
    {
        EXPECT_EQ(Recorder.Changes.size(), 1u);
        return Recorder.Changes.back();
    }

    // Members are destroyed in reverse order: Subscription, then Dispatcher, then Recorder, and
    // Site last. The grid the dispatcher refers to therefore outlives it.
    TTestGrid Site;
    TRecorder Recorder;
    std::unique_ptr<TGridChangeDispatcher> Dispatcher;
    TGridChangeSubscription Subscription;
};

TEST_F(GridChangeEventTest, EachEditIsToldOnceWithWhatItChanged)
{
    using TPairs = std::vector<std::pair<int, int>>;
    // Natural and Design are the top-level squares expected with each kind. ProjectFieldsIncluded
    // must each be reported, but other fields may be too.
    struct TCase {
        const char* Name;
        std::function<void(GridChangeEventTest&)> Edit;
        TPairs Natural, Design;
        bool AllSquares;
        std::vector<std::string> ProjectFieldsIncluded;
    };
    // Node (2, 3) is a corner of squares (1, 2), (1, 3), (2, 2) and (2, 3), so one node edit must
    // list all four as natural.
    const std::vector<TCase> cases = {
        {"a node inside the grid, in a batch",
         [](GridChangeEventTest& t) {
             // The batch lives only for the lambda body. Its destructor at the closing brace
             // delivers the change, so Only() in the loop sees it.
             TGridChangeDispatcher::TBatch batch(*t.Dispatcher);
             t.Site.Grid->SetNodeNatural(2, 3, "12.5");
         },
         TPairs{{1, 2}, {1, 3}, {2, 2}, {2, 3}},
         TPairs{},
         false,
         {}},
        {"one corner written straight into its record",
         [](GridChangeEventTest& t) {
             // Writes the record field directly instead of using a square setter. Only square (3,
             // 1) may be listed as design.
             t.Square(3, 1).DataRecord()->FieldByName("DesignHC")->SetAsString("10.5");
         },
         TPairs{},
         TPairs{{3, 1}},
         false,
         {}},
        {"the project's design elevation",
         [](GridChangeEventTest& t) { t.Site.Grid->SetH0("10.5"); },
         TPairs{},
         TPairs{},
         true,
         {"H0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears before each case so Only() never sees the previous case's change.
        Recorder.Changes.clear();
        c.Edit(*this);
        const TGridChange& change = Only();
        EXPECT_EQ(SquaresWith(change, sckNatural), c.Natural);
        EXPECT_EQ(SquaresWith(change, sckDesign), c.Design);
        EXPECT_EQ(change.AllSquares, c.AllSquares);
        EXPECT_TRUE(change.Subdivisions.empty());
        for (const std::string& field : c.ProjectFieldsIncluded)
            EXPECT_TRUE(change.ProjectFieldChanged(field)) << field;
        // Each square once.
        for (std::size_t i = 0; i < change.Squares.size(); ++i) {
            for (std::size_t k = i + 1; k < change.Squares.size(); ++k)
                EXPECT_FALSE(change.Squares[i].Square == change.Squares[k].Square);
        }
    }
    // A square's recomputed results are told with the edit that caused them.
    Recorder.Changes.clear();
    // A calc-mode edit must bring the recomputed results in the same single change, without the
    // natural or design bits.
    Square(2, 2).SetCalcMode(1);
    EXPECT_NE(KindsOf(Only(), {2, 2, 0, 0}) & sckComputation, 0u);
    EXPECT_EQ(KindsOf(Only(), {2, 2, 0, 0}) & (sckNatural | sckDesign), 0u);
    Recorder.Changes.clear();
    Square(1, 1).SetSoilComposition(2);
    // Soil composition must list the square with exactly sckOther and no project field.
    EXPECT_EQ(KindsOf(Only(), {1, 1, 0, 0}), unsigned(sckOther));
    EXPECT_TRUE(Only().ProjectFields.empty());
}

TEST_F(GridChangeEventTest, SubdivisionsMadeAndRemovedAreNamedWithTheirChildren)
{
    {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        Square(2, 3).Subdivide(2);
    }
    // The subdivided square is named by its own address with zero child parts. ASSERT stops here
    // because the later steps need the children.
    ASSERT_EQ(Only().Subdivisions, (std::vector<TSquareAddress>{{2, 3, 0, 0}}));
    Recorder.Changes.clear();
    {
        // The child's corner reaches its neighbours in the subdivision: one edit.
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        // Child (1, 2)'s corner A is the same net node as child (1, 1)'s corner B, so both
        // children must be listed as natural.
        Square(2, 3).ChildAt(1, 2)->SetNaturalHA("9.5");
    }
    const TGridChange& child = Only();
    EXPECT_NE(KindsOf(child, {2, 3, 1, 2}) & sckNatural, 0u);
    EXPECT_NE(KindsOf(child, {2, 3, 1, 1}) & sckNatural, 0u) << "the neighbour sharing the node";
    EXPECT_TRUE(child.Subdivisions.empty());
    Recorder.Changes.clear();
    {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        // Removing the children and recalculating inside one batch still yields one change naming
        // (2, 3) in Subdivisions.
        Square(2, 3).RemoveChildren();
        Square(2, 3).Calculate();
    }
    EXPECT_EQ(Only().Subdivisions, (std::vector<TSquareAddress>{{2, 3, 0, 0}}));
}

TEST_F(GridChangeEventTest, NothingIsToldInsideABatchAndOnceAtItsEnd)
{
    {
        TGridChangeDispatcher::TBatch outer(*Dispatcher);
        {
            // The inner batch ending delivers nothing; both edits arrive merged when the outer
            // batch ends.
            TGridChangeDispatcher::TBatch inner(*Dispatcher);
            // Node (1, 1) belongs only to square (1, 1), and node (4, 4) only to square (3, 3), so
            // each kind lists one square.
            Site.Grid->SetNodeDesign(1, 1, "12");
        }
        Site.Grid->SetNodeNatural(4, 4, "9");
        EXPECT_TRUE(Recorder.Changes.empty());
    }
    const TGridChange& change = Only();
    EXPECT_EQ(SquaresWith(change, sckDesign), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(SquaresWith(change, sckNatural), (std::vector<std::pair<int, int>>{{3, 3}}));
}

TEST_F(GridChangeEventTest, SubscriptionsEndWithTheirHandleOrTheDispatcher)
{
    TRecorder other;
    auto second = Dispatcher->Subscribe(std::ref(other));
    // A handler may end another's subscription while the change is told.
    TGridChangeSubscription third;
    TRecorder late;
    // Subscription order is Recorder, second, third, fourth. On the first edit, second's handler
    // runs before third resets it, while fourth still runs after.
    third = Dispatcher->Subscribe([&](const TGridChange&) { second.Reset(); });
    auto fourth = Dispatcher->Subscribe(std::ref(late));
    Square(1, 1).SetSoilComposition(1);
    EXPECT_EQ(Recorder.Changes.size(), 1u);
    EXPECT_EQ(other.Changes.size(), 1u) << "subscribed before the handler that ended it";
    EXPECT_FALSE(second.Active());
    Square(1, 1).SetSoilComposition(2);
    // After the reset, the second edit no longer reaches other, but late gets both edits.
    EXPECT_EQ(other.Changes.size(), 1u);
    EXPECT_EQ(late.Changes.size(), 2u);
    // Subscriptions outliving their dispatcher end quietly.
    Dispatcher.reset();
    EXPECT_FALSE(fourth.Active());
    // Reset is called on a handle whose dispatcher is gone, so it must cope with that.
    fourth.Reset();
}

// A natural that is not a number fails its square's recomputation. The squares after it
// are still computed, the change is still told, and the failed square stays pending
// until it can be computed.
TEST_F(GridChangeEventTest, AFailedRecomputationIsReportedAndKeptUntilItSucceeds)
{
    auto stale = [](TSquareBase& square) {
        // 999 marks a stale value, so a recomputation shows up as the volume changing.
        square.DataRecord()->FieldByName("ExcavationVolume")->SetAsFloat(999);
    };
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) stale(Square(r, c));
    }
    Recorder.Changes.clear();
    auto edit = [&] {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        // The comma makes (1, 1)'s natural fail to parse. Square (3, 3) is edited after it in the
        // same batch.
        Square(1, 1).DataRecord()->FieldByName("NaturalHB")->SetAsString("12,5");
        Square(3, 3).DataRecord()->FieldByName("NaturalHC")->SetAsString("8");
    };
    EXPECT_THROW(edit(), EKDMException);
    EXPECT_NE(Square(3, 3).ExcavationVolume(), 999) << "computed despite the failure before it";
    // The failed square keeps its stale volume instead of a partial result.
    EXPECT_EQ(Square(1, 1).ExcavationVolume(), 999);
    ASSERT_EQ(Recorder.Changes.size(), 1u);
    EXPECT_NE(KindsOf(Recorder.Changes[0], {1, 1, 0, 0}) & sckNatural, 0u);
    EXPECT_TRUE(Dispatcher->HasPendingWork());

    // Retried, it fails again while the text is wrong, and says so again.
    EXPECT_THROW(Dispatcher->RetryPendingWork(), EKDMException);
    EXPECT_TRUE(Dispatcher->HasPendingWork());

    // Written right, the square is computed and nothing is left.
    Square(1, 1).DataRecord()->FieldByName("NaturalHB")->SetAsString("12.5");
    EXPECT_NE(Square(1, 1).ExcavationVolume(), 999);
    EXPECT_FALSE(Dispatcher->HasPendingWork());
}

TEST_F(GridChangeEventTest, AHandlerThatEditsTheProjectIsToldOfItsEditAfterwards)
{
    int calls = 0;
    auto writer = Dispatcher->Subscribe([&](const TGridChange&) {
        // Only the first call edits, so the handler's own change does not trigger endless edits.
        // The handler also hears its own edit, which makes calls reach 2.
        if (++calls == 1)
            Square(2, 2).SetSoilComposition(3);
    });
    Square(1, 1).SetSoilComposition(1);
    ASSERT_EQ(Recorder.Changes.size(), 2u);
    EXPECT_EQ(SquaresWith(Recorder.Changes[1], sckOther),
              (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(calls, 2);
}

TEST(RecomputeList, PositionsComeFromTheListAndNaturalCornersFromTheirFields)
{
    for (int i = 0; i < NotRecomputed; ++i)
        EXPECT_EQ(RecomputePosition(SquareFieldName(RecomputeList[i])), i);
    // Only natural corner fields give a corner. Design, project and other fields give nullopt, as
    // does position -1.
    const std::vector<std::pair<std::string, std::optional<TCorner>>> cases = {
        {"NaturalHA", cnA},   {"NaturalHD", cnD},         {"DesignHA", std::nullopt},
        {"H0", std::nullopt}, {"NeedCalc", std::nullopt}, {"Name", std::nullopt},
    };
    for (const auto& [name, corner] : cases)
        EXPECT_EQ(NaturalCornerAt(RecomputePosition(name)), corner) << name;
    EXPECT_EQ(NaturalCornerAt(-1), std::nullopt);
}

}  // namespace
