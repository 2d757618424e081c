// What the views are told of each edit of a project, run as a command, undone and redone:
// one change each time, naming the squares whose elevations changed, the subdivisions
// made or removed and the project fields written; and a subdivision's child squares are
// there when its views hear of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "GridChange.h"

namespace {

using TSquares = std::set<std::pair<int, int>>;

// A project of 3 columns and 2 rows with every node surveyed and a design elevation.
constexpr int Cols = 3;
constexpr int Rows = 2;

TSquares Every()
{
    TSquares all;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Cols; ++c) all.insert({r, c});
    }
    return all;
}

// The top-level squares the change lists with any of the kinds, or every square when it
// says all were recomputed and the kinds include computation.
TSquares SquaresWith(const TGridChange& change, unsigned kinds)
{
    TSquares out;
    for (const TSquareChange& listed : change.Squares) {
        if (listed.Square.ChildRow == 0 && (listed.Kinds & kinds))
            out.insert({listed.Square.Row, listed.Square.Col});
    }
    return out;
}

std::set<std::pair<int, int>> Subdivisions(const TGridChange& change)
{
    std::set<std::pair<int, int>> out;
    for (const TSquareAddress& square : change.Subdivisions) out.insert({square.Row, square.Col});
    return out;
}

struct TCase {
    const char* Name;
    // Run before the edit, and not watched.
    std::function<void(TCommandHistory&)> Before;
    std::function<std::unique_ptr<TProjectCommand>()> Edit;
    TSquares Natural, Design;
    std::set<std::pair<int, int>> Subdivided;
    std::vector<std::string> ProjectFields;  // each among those told
};

std::vector<TCase> Cases()
{
    auto node = [](bool natural, int i, int j, std::string text) {
        return [=] {
            return std::make_unique<TSetNodeElevations>(
                natural, std::vector<TNodeElevation>{{i, j, text}});
        };
    };
    auto nothing = [](TCommandHistory&) {};
    TProjectSettings h0;
    h0.H0 = "100.75";
    TProjectSettings name;
    name.Name = "场地二";
    std::vector<std::vector<std::string>> matrix(Rows + 1,
                                                 std::vector<std::string>(Cols + 1, "99.5"));
    return {
        {"a natural node inside the grid", nothing, node(true, 2, 2, "101.125"),
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {}, {}, {}},
        {"a design node at a corner of the site", nothing, node(false, 1, 4, "100"), {},
         {{1, 3}}, {}, {}},
        {"a pasted block of natural nodes", nothing,
         [] {
             return std::make_unique<TSetNodeElevations>(
                 true, std::vector<TNodeElevation>{{3, 1, "98"}, {3, 2, "98.5"}});
         },
         {{2, 1}, {2, 2}}, {}, {}, {}},
        {"an imported natural matrix", nothing,
         [matrix] { return TSetNodeElevations::Matrix(true, matrix); }, Every(), {}, {}, {}},
        {"a square's design corner", nothing,
         [] {
             return std::make_unique<TSetSquareValues>(
                 std::vector<TSquareValue>{{{2, 3, 0, 0}, sfDesignHB, "100.5", true}});
         },
         {}, {{2, 3}}, {}, {}},
        {"a subdivision", nothing, [] { return std::make_unique<TSubdivideSquare>(1, 2, 3, true); },
         {}, {}, {{1, 2}}, {}},
        {"a subdivision removed",
         [](TCommandHistory& h) { h.Execute(std::make_unique<TSubdivideSquare>(2, 1, 2)); },
         [] { return std::make_unique<TRemoveSubdivision>(2, 1); }, {}, {}, {{2, 1}}, {}},
        {"the project's design elevation", nothing,
         [h0] { return std::make_unique<TSetProjectSettings>(h0); }, {}, {}, {}, {"H0"}},
        {"the project's name", nothing,
         [name] { return std::make_unique<TSetProjectSettings>(name); }, {}, {}, {}, {"Name"}},
        {"the design cleared",
         [](TCommandHistory& h) {
             h.Execute(std::make_unique<TSetNodeElevations>(
                 false, std::vector<TNodeElevation>{{1, 1, "100"}, {3, 4, "101"}}));
         },
         // Every square's design elevations are emptied, typed or not.
         [] { return std::make_unique<TClearDesign>(); }, {}, Every(), {}, {}},
    };
}

class ChangeEventTest : public testing::Test {
protected:
    void SetUp() override
    {
        History.reset();
        Document = Fixture.New(Cols, Rows);
        History = std::make_unique<TCommandHistory>(*Document);
        std::vector<std::vector<std::string>> matrix(Rows + 1);
        for (int i = 0; i <= Rows; ++i) {
            for (int j = 0; j <= Cols; ++j)
                matrix[i].push_back(std::to_string(100 + (i * 7 + j * 3) % 5) + ".25");
        }
        History->Execute(TSetNodeElevations::Matrix(true, matrix));
        TProjectSettings settings;
        settings.H0 = "101.5";
        History->Execute(std::make_unique<TSetProjectSettings>(settings));
    }

    TDocumentFixture Fixture;
    std::unique_ptr<TProjectDocument> Document;
    std::unique_ptr<TCommandHistory> History;
};

TEST_F(ChangeEventTest, EachEditItsUndoAndItsRedoAreToldOnceWithWhatChanged)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        SetUp();
        c.Before(*History);
        std::vector<TGridChange> told;
        // Whether each subdivision named had its child squares when the change was told.
        std::vector<bool> childrenThere;
        auto watch = Document->Subscribe([&](const TGridChange& change) {
            told.push_back(change);
            for (const TSquareAddress& square : change.Subdivisions) {
                const TSingleSquare* parent = Document->Grid().SquareAt(square.Row, square.Col);
                const int n = parent->GetChildRow();
                childrenThere.push_back(n < 2 || parent->ChildAt(n, n) != nullptr);
            }
        });
        for (const char* step : {"done", "undone", "redone"}) {
            SCOPED_TRACE(step);
            told.clear();
            if (std::string(step) == "done")
                History->Execute(c.Edit());
            else if (std::string(step) == "undone")
                History->Undo();
            else
                History->Redo();
            ASSERT_EQ(told.size(), 1u);
            const TGridChange& change = told.front();
            EXPECT_EQ(SquaresWith(change, sckNatural), c.Natural);
            EXPECT_EQ(SquaresWith(change, sckDesign), c.Design);
            EXPECT_EQ(Subdivisions(change), c.Subdivided);
            for (const std::string& field : c.ProjectFields)
                EXPECT_TRUE(change.ProjectFieldChanged(field)) << field;
            if (c.ProjectFields.empty() && c.Subdivided.empty()) {
                EXPECT_FALSE(change.Squares.empty() && !change.AllSquares);
            }
        }
        EXPECT_EQ(childrenThere, std::vector<bool>(childrenThere.size(), true));
    }
}

// The document is marked modified before any view hears of the change, and a view that
// lets its subscription go hears nothing more.
TEST_F(ChangeEventTest, SubscriptionsLastAsLongAsTheirHandle)
{
    int heard = 0;
    bool modifiedWhenTold = false;
    auto watch = Document->Subscribe([&](const TGridChange&) {
        ++heard;
        modifiedWhenTold = Document->Modified();
    });
    {
        auto brief = Document->Subscribe([&](const TGridChange&) { ++heard; });
        History->Execute(std::make_unique<TSetNodeElevations>(
            true, std::vector<TNodeElevation>{{1, 1, "99"}}));
        EXPECT_EQ(heard, 2);
        EXPECT_TRUE(modifiedWhenTold);
    }
    History->Undo();
    EXPECT_EQ(heard, 3);
    watch.Reset();
    EXPECT_FALSE(watch.Active());
    History->Redo();
    EXPECT_EQ(heard, 3);
}

}  // namespace
