// The change handling of an open project: which field changes recompute what, the
// automatic design elevation, what the owner is told, and batches that gather the work
// of a many-field edit without changing its result.
#include "GridChangeDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridTestSupport.h"

namespace {

// RecomputePosition gives each recomputing field its index in this list, so NaturalHA is 0 and
// OnlyCalcByUser is 13; reordering the list breaks the test. A name that differs only in case, or
// an empty name, gets NotRecomputed.
TEST(RecomputePosition, FollowsTheListAndIsCaseSensitive)
{
    const std::vector<std::string> list = {"NaturalHA",
                                           "NaturalHB",
                                           "NaturalHC",
                                           "NaturalHD",
                                           "DesignHA",
                                           "DesignHB",
                                           "DesignHC",
                                           "DesignHD",
                                           "H0",
                                           "CalcMode",
                                           "ExtraExcavationVolume",
                                           "ExtraFillingVolume",
                                           "NeedCalc",
                                           "OnlyCalcByUser"};
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        EXPECT_EQ(RecomputePosition(list[i]), i);
    // These fields are stored on square records but are not in the list, and ExcavationVolume
    // among them is what MarkStale writes.
    for (const char* other : {"naturalha", "NATURALHA", "ZeroPointAB", "CanCalc", "ChildRow",
                              "ExcavationVolume", "SoilComposition", "Name", ""}) {
        EXPECT_EQ(RecomputePosition(other), NotRecomputed) << other;
    }
}

// Counts what the dispatcher reports. Tests zero both counts with `Listener = {}` before the step
// they measure.
struct TListener {
    int Modified = 0;
    int Results = 0;
    // Every change marks the project modified; one of the project record may change
    // the result labels.
    void operator()(const TGridChange& change)
    {
        ++Modified;
        // Results counts only changes that name fields of the project record, so square-only edits
        // leave it at zero.
        if (!change.ProjectFields.empty())
            ++Results;
    }
};

// A 2 x 2 site with naturals and a design elevation, every square holding a stale cut
// of 999 that only a recomputation replaces.
class GridChangeDispatcherTest : public testing::Test {
protected:
    // A 2 x 2 grid has 3 x 3 nodes; naturals 10 + i + j run from 12 to 16 around H0 13, so squares
    // have both cut and fill.
    void SetUp() override
    {
        Site = TTestGrid::Make(2, 2, 10);
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j)
                Site.Grid->SetNodeNatural(i, j, std::to_string(10 + i + j));
        }
        Site.Grid->SetH0("13");
        // The stale values are written before the dispatcher exists, so nothing reacts to these
        // writes.
        MarkStale();
        Dispatcher = std::make_unique<TGridChangeDispatcher>(*Site.Grid);
        // std::ref keeps the fixture's own listener as the target, so resetting Listener also
        // resets the counts the dispatcher updates. Subscription is held for the fixture's
        // lifetime.
        Subscription = Dispatcher->Subscribe(std::ref(Listener));
    }

    // Covers the four grid squares only; a test that checks a child must mark that child itself.
    void MarkStale()
    {
        for (int r = 1; r <= 2; ++r) {
            for (int c = 1; c <= 2; ++c) MarkStale(*Site.Grid->SquareAt(r, c));
        }
    }
    static void MarkStale(TSquareBase& square)
    {
        // ExcavationVolume is not a recomputing field, so writing 999 does not itself start a
        // recomputation that would overwrite it.
        square.DataRecord()->FieldByName("ExcavationVolume")->SetAsFloat(999);
    }
    // Any value other than 999 counts as recomputed, so this assumes no real result equals 999.
    static bool Recomputed(const TSquareBase& square) { return square.ExcavationVolume() != 999; }
    TSingleSquare& Square(int r, int c) { return *Site.Grid->SquareAt(r, c); }

    TTestGrid Site;
    TListener Listener;
    std::unique_ptr<TGridChangeDispatcher> Dispatcher;
    TGridChangeSubscription Subscription;
};

TEST_F(GridChangeDispatcherTest, SquareFieldsRecomputeOnlyTheirOwnSquare)
{
    struct TCase {
        const char* Field;
        const char* Value;
        bool Recomputes;
    };
    // NeedCalc is in the RecomputePosition list, yet here it leaves the square's own cut stale.
    const TCase cases[] = {
        {"NaturalHA", "11.5", true},
        {"DesignHC", "14", true},
        {"H0", "12", true},
        {"CalcMode", "1", true},
        {"ExtraExcavationVolume", "-3", true},
        {"ExtraFillingVolume", "2", true},
        {"OnlyCalcByUser", "True", true},
        {"NeedCalc", "False", false},
        {"SoilComposition", "2", false},
        {"ZeroPointAB", "3", false},
    };
    // Each case starts from stale squares and zero counts, so an earlier case's recomputation
    // cannot make a later one pass. The write goes straight to the record of square (1, 2), and
    // its neighbours (1, 1) and (2, 2) must stay stale.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        MarkStale();
        Listener = {};
        Square(1, 2).DataRecord()->FieldByName(c.Field)->SetAsString(c.Value);
        EXPECT_EQ(Recomputed(Square(1, 2)), c.Recomputes);
        EXPECT_FALSE(Recomputed(Square(1, 1)));
        EXPECT_FALSE(Recomputed(Square(2, 2)));
        EXPECT_GE(Listener.Modified, 1);
    }
}

// Both project fields must reach every square and also a child square. The child is marked
// separately because MarkStale() covers only the top-level squares.
TEST_F(GridChangeDispatcherTest, ProjectDesignElevationAndSideRecomputeEverySquare)
{
    Square(2, 2).Subdivide(2);
    for (const auto& [field, value] : {std::pair{"H0", "12.5"}, std::pair{"SideLength", "20"}}) {
        SCOPED_TRACE(field);
        MarkStale();
        MarkStale(*Square(2, 2).ChildAt(1, 2));
        Listener = {};
        Site.ProjectField(field)->SetAsString(value);
        for (int r = 1; r <= 2; ++r) {
            for (int c = 1; c <= 2; ++c) EXPECT_TRUE(Recomputed(Square(r, c)));
        }
        EXPECT_TRUE(Recomputed(*Square(2, 2).ChildAt(1, 2)));
        EXPECT_GE(Listener.Results, 1);
    }
    // Other project fields change the totals only.
    MarkStale();
    Listener = {};
    // An extra volume on the project record changes the totals and labels but must leave every
    // square stale.
    Site.Grid->SetExtraFillingVolume(5);
    EXPECT_FALSE(Recomputed(Square(1, 1)));
    EXPECT_GE(Listener.Results, 1);
    EXPECT_GE(Listener.Modified, 1);
}

TEST_F(GridChangeDispatcherTest, SquareChangesOutsideTheProjectRecordLeaveTheLabelsAlone)
{
    // A square-only field: one modified notice and no result notice.
    Square(1, 1).SetSoilComposition(3);
    EXPECT_EQ(Listener.Results, 0);
    EXPECT_EQ(Listener.Modified, 1);
}

// Only child (2, 2) gets four naturals, because its C corner is the parent's surveyed C. The
// parent's cut and fill must then equal this one computed child's.
TEST_F(GridChangeDispatcherTest, ChildChangeRecomputesTheChildThenItsParent)
{
    TSingleSquare& parent = Square(1, 1);
    parent.Subdivide(2);
    TChildSquare& child = *parent.ChildAt(2, 2);
    // Child (2, 2) gets all four corners; its C is the parent's C, already surveyed.
    child.SetNaturalHA("11");
    child.SetNaturalHB("11");
    child.SetNaturalHD("11");
    MarkStale(child);
    MarkStale(parent);
    // Writing CalcMode on the child is the recomputing edit here; the naturals above were written
    // before the child was marked stale.
    child.SetCalcMode(2);
    EXPECT_TRUE(child.CanCalc());
    EXPECT_TRUE(Recomputed(child));
    EXPECT_DOUBLE_EQ(parent.FillingVolume(), child.FillingVolume());
    EXPECT_GT(child.FillingVolume(), 0);
    EXPECT_DOUBLE_EQ(parent.ExcavationVolume(), child.ExcavationVolume());
}

// ComputeAutoH0 sets the starting average; before is compared against the value after the node
// edit.
TEST_F(GridChangeDispatcherTest, AutomaticDesignElevationFollowsNaturalsAndCountedSquares)
{
    Site.Grid->SetAutoH0(true);
    Site.Grid->ComputeAutoH0();
    const std::string before = Site.Grid->H0();
    MarkStale();
    // Node (1, 1) belongs to square (1, 1) alone; its new value moves the average, and the
    // new H0 recomputes every square.
    Site.Grid->SetNodeNatural(1, 1, "20");
    EXPECT_NE(Site.Grid->H0(), before);
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) EXPECT_TRUE(Recomputed(Square(r, c)));
    }
    // Leaving a square out of the count renews H0 too.
    const std::string all = Site.Grid->H0();
    // Leaving square (1, 1) out of the count changes H0, and counting it again restores exactly
    // the earlier text.
    Square(1, 1).SetNeedCalc(false);
    EXPECT_NE(Site.Grid->H0(), all);
    Square(1, 1).SetNeedCalc(true);
    EXPECT_EQ(Site.Grid->H0(), all);

    // Without AutoH0 a typed natural leaves H0 alone.
    Site.Grid->SetAutoH0(false);
    Site.Grid->SetNodeNatural(1, 1, "15");
    EXPECT_EQ(Site.Grid->H0(), all);
}

// Everything a recomputation writes, square by square and child by child.
std::vector<std::string> Results(const TTestGrid& site)
{
    std::vector<std::string> out;
    auto add = [&](const TSquareBase& s) {
        for (const char* f : {"CanCalc", "ExcavationVolume", "FillingVolume", "ZeroPointAB",
                              "ZeroPointCB", "ZeroPointCD", "ZeroPointAD"}) {
            out.push_back(s.Name() + "." + f + "=" + s.DataRecord()->FieldByName(f)->AsString());
        }
    };
    for (int r = 1; r <= site.Grid->RowCount(); ++r) {
        for (int c = 1; c <= site.Grid->ColCount(); ++c) {
            const TSingleSquare& square = *site.Grid->SquareAt(r, c);
            add(square);
            for (int i = 1; i <= square.GetChildRow(); ++i) {
                for (int j = 1; j <= square.GetChildRow(); ++j) add(*square.ChildAt(i, j));
            }
        }
    }
    out.push_back("H0=" + site.Grid->H0());
    out.push_back("Cut=" + site.ProjectField("ExcavationVolume")->AsString());
    out.push_back("Fill=" + site.ProjectField("FillingVolume")->AsString());
    return out;
}

// The same edits run on two identical grids: one dispatcher handles them one at a time, the other
// inside nested batches. Both runs must end with equal results.
TEST(GridChangeDispatcherBatch, GathersTheWorkAndEndsWithTheSameResultAsOneByOne)
{
    for (bool autoH0 : {false, true}) {
        SCOPED_TRACE(autoH0 ? "AutoH0 on" : "AutoH0 off");
        TTestGrid single = TTestGrid::Make(3, 3, 10), batched = TTestGrid::Make(3, 3, 10);
        TListener singleListener, batchedListener;
        TGridChangeDispatcher singleDispatcher(*single.Grid);
        TGridChangeDispatcher batchedDispatcher(*batched.Grid);
        auto singleSubscription = singleDispatcher.Subscribe(std::ref(singleListener));
        auto batchedSubscription = batchedDispatcher.Subscribe(std::ref(batchedListener));
        auto edit = [&](TTestGrid& site) {
            site.Grid->SetAutoH0(autoH0);
            site.Grid->SetH0("12");
            site.Grid->SquareAt(2, 2)->Subdivide(2);
            for (int i = 1; i <= 4; ++i) {
                for (int j = 1; j <= 4; ++j)
                    site.Grid->SetNodeNatural(i, j, std::to_string(10 + (i * 3 + j * 5) % 4));
            }
            site.Grid->SquareAt(2, 2)->ChildAt(1, 1)->SetNaturalHC("12.25");
            site.Grid->SquareAt(1, 3)->SetNeedCalc(false);
            site.Grid->SquareAt(1, 2)->SetDesignHC("13.5");
            // Clearing every design elevation asks for more recomputations than the grid
            // has squares.
            site.Grid->ClearDesign();
            site.Grid->SquareAt(3, 1)->SetDesignHB("11");
        };
        edit(single);
        {
            // Inner is destroyed before outer. The check below runs while both are open, so
            // results may differ only until the block ends.
            TGridChangeDispatcher::TBatch outer(batchedDispatcher);
            TGridChangeDispatcher::TBatch inner(batchedDispatcher);
            edit(batched);
            // Nothing is recomputed until the outermost batch ends.
            EXPECT_NE(Results(batched), Results(single));
        }
        EXPECT_EQ(Results(batched), Results(single));
        EXPECT_GT(batchedListener.Modified, 0);
        EXPECT_GT(batchedListener.Results, 0);
    }
}

// The child's change is queued, then the subdivision holding that child is removed in the same
// batch. Ending the batch must recompute the parent without reaching the removed child.
TEST_F(GridChangeDispatcherTest, BatchSurvivesASubdivisionRemovedAfterItsChildChanged)
{
    Square(2, 1).Subdivide(3);
    {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        Square(2, 1).ChildAt(2, 2)->SetNaturalHA("12");
        Square(2, 1).RemoveChildren();
    }
    EXPECT_EQ(Square(2, 1).ChildAt(2, 2), nullptr);
    EXPECT_TRUE(Recomputed(Square(2, 1)));
}

TEST_F(GridChangeDispatcherTest, ANaturalThatIsNotANumberReachesTheWriter)
{
    // "12,5" is not a number, so the write throws EKDMException to the caller rather than being
    // swallowed.
    EXPECT_THROW(Square(1, 1).DataRecord()->FieldByName("NaturalHB")->SetAsString("12,5"),
                 EKDMException);
}

// Subscription still exists after the dispatcher is reset. Even so, the edit is neither recomputed
// nor reported.
TEST_F(GridChangeDispatcherTest, StopsHandlingWhenDestroyed)
{
    Dispatcher.reset();
    Listener = {};
    Square(1, 1).SetNaturalHA("12");
    EXPECT_FALSE(Recomputed(Square(1, 1)));
    EXPECT_EQ(Listener.Modified, 0);
}

}  // namespace
