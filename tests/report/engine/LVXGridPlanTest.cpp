// The values at the plan's nodes: each node's once, in its place around the node, nothing
// where the project has no value, with the table's decimals.
#include <gtest/gtest.h>

#include <map>

#include "FakeDataSource.h"
#include "LVXDataStore.h"
#include "LVXGridPlan.h"
#include "ReportTestUtils.h"

namespace {

using TKind = TLVXPlanText::TKind;

// A 2 x 2 site as the program hands it over: elevations as texts, a blank natural
// elevation at the middle node (so no construction height there either), the project's
// design elevation 101 except at the bottom-right node, whose own is 100.75.
struct TSite {
    TLVXPtr<TLVXDataStore> Store{new TLVXDataStore};
    TLVXPtr<TFakeDataSource> Project;
    TLVXPtr<TFakeDataSource> Square;
    TLVXPtr<TFakeDataSource> Child;

    static std::string Natural(int i, int j)
    {
        if (i == 2 && j == 2)
            return "";
        return QString::number(100 + i * 0.5 + j * 0.25, 'f', 2).toStdString();
    }
    static std::string Design(int i, int j) { return i == 3 && j == 3 ? "100.75" : ""; }

    TSite()
    {
        Project = new TFakeDataSource("Project", {{"Name", ldtString, "", {}},
                                                  {"SideLength", ldtInteger, "", {}},
                                                  {"H0", ldtString, "", {}}});
        Project->AddRecord({std::string("节点场地"), std::int64_t{20}, std::string("101")});
        std::vector<TFakeField> fields{{"ID", ldtInteger, "", {}},
                                       {"Name", ldtString, "", {}},
                                       {"Row", ldtInteger, "", {}},
                                       {"Col", ldtInteger, "", {}},
                                       {"H0", ldtString, "", {}}};
        for (const char* kind : {"NaturalH", "DesignH", "ConstructH"})
            for (const char* corner : {"A", "B", "C", "D"})
                fields.push_back({std::string(kind) + corner, ldtString, "", {}});
        Square = new TFakeDataSource("Square", fields);
        fields.insert(fields.begin() + 1, TFakeField{"PID", ldtInteger, "", {}});
        Child = new TFakeDataSource("ChildSquare", fields);
        std::int64_t id = 1;
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) {
                // Corners A, B, C, D are nodes (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c).
                const std::pair<int, int> nodes[] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
                std::vector<TLVXVariant> values{id++, "FG" + std::to_string(r) + "_" + std::to_string(c),
                                                std::int64_t{r}, std::int64_t{c}, std::string()};
                for (const auto& [i, j] : nodes) values.emplace_back(Natural(i, j));
                for (const auto& [i, j] : nodes) values.emplace_back(Design(i, j));
                for (const auto& [i, j] : nodes) values.emplace_back(Height(i, j));
                Square->AddRecord(values);
            }
        for (ILVXDataSource* source :
             std::initializer_list<ILVXDataSource*>{Project.Get(), Square.Get(), Child.Get()})
            Store->AddDataSource(source, "", "", "", "");
    }

    static std::string Height(int i, int j)
    {
        const std::string natural = Natural(i, j);
        if (natural.empty())
            return "";
        const double design = Design(i, j).empty() ? 101 : std::stod(Design(i, j));
        return QString::number(design - std::stod(natural), 'f', 3).toStdString();
    }
};

// The plan a template with a table of heights at these decimals builds.
std::shared_ptr<const TLVXGridPlan> BuildPlan(const TSite& site, int decimals)
{
    const std::string xml = "<report><plan/><table source=\"Square\">"
                            "<column caption=\"A\" value=\"ConstructHA\" decimals=\"" +
                            std::to_string(decimals) + "\"/></table></report>";
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(xml, site.Store.Get(), nullptr, pages.Get());
    for (int p = 0; p < pages->PageCount(); ++p)
        for (const TLVXPageItem& item : pages->PageAt(p)->Items)
            if (item.Kind == TLVXPageItem::TKind::Plan)
                return item.Plan;
    return nullptr;
}

// Node (i, j) of a grid drawn from the origin with squares of that side.
QPointF NodeAt(int i, int j, double side)
{
    return {(j - 1) * side, (i - 1) * side};
}

std::string Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toStdString();
}

TEST(LVXGridPlan, EachNodesValuesOnceAroundIt)
{
    const TSite site;
    for (int decimals : {3, 2}) {
        SCOPED_TRACE(decimals);
        const auto plan = BuildPlan(site, decimals);
        ASSERT_TRUE(plan);
        const TLVXPlanLayout layout = plan->FitLayout(170, 240);
        ASSERT_GT(layout.NodeTextMm, 0);
        const std::vector<TLVXPlanText> texts = plan->NodeTexts({}, layout);

        std::map<std::pair<int, int>, std::map<TKind, std::string>> byNode;
        for (const TLVXPlanText& text : texts) {
            const int i = static_cast<int>(std::lround(text.NodeMm.y() / layout.SideMm)) + 1;
            const int j = static_cast<int>(std::lround(text.NodeMm.x() / layout.SideMm)) + 1;
            auto& values = byNode[std::pair{i, j}];
            ASSERT_EQ(values.count(text.Kind), 0u) << "twice at node " << i << "," << j;
            values[text.Kind] = text.Text.toStdString();
            // Height upper left, design upper right, number lower left, natural lower right.
            const QPointF node = NodeAt(i, j, layout.SideMm);
            const QRectF& r = text.RectMm;
            const bool left = text.Kind == TKind::Height || text.Kind == TKind::Number;
            const bool upper = text.Kind == TKind::Height || text.Kind == TKind::Design;
            EXPECT_TRUE(left ? r.right() <= node.x() : r.left() >= node.x()) << text.Text.toStdString();
            EXPECT_TRUE(upper ? r.bottom() <= node.y() : r.top() >= node.y())
                << text.Text.toStdString();
        }
        ASSERT_EQ(byNode.size(), 9u);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                SCOPED_TRACE(testing::Message() << "node " << i << "," << j);
                const auto& values = byNode[std::pair{i, j}];
                EXPECT_EQ(values.at(TKind::Number), std::to_string((i - 1) * 3 + j));
                const double design = TSite::Design(i, j).empty() ? 101 : 100.75;
                EXPECT_EQ(values.at(TKind::Design), Fixed(design, decimals));
                if (TSite::Natural(i, j).empty()) {
                    // Blank in the table, so blank on the plan: no "0.00".
                    EXPECT_EQ(values.count(TKind::Natural), 0u);
                    EXPECT_EQ(values.count(TKind::Height), 0u);
                } else {
                    const double natural = std::stod(TSite::Natural(i, j));
                    EXPECT_EQ(values.at(TKind::Natural), Fixed(natural, decimals));
                    EXPECT_EQ(values.at(TKind::Height), Fixed(design - natural, decimals));
                }
            }
    }
}

// Two neighbouring subdivided squares: their children's nodes carry values once, the
// node on the shared edge too, and only the grid's nodes carry numbers.
TEST(LVXGridPlan, SubdividedSquaresNodesOnce)
{
    TLVXGridPlan plan;
    plan.Rows = 1;
    plan.Cols = 2;
    plan.SideLength = 20;
    for (int c = 1; c <= 2; ++c) {
        TLVXPlanSquare square;
        square.Row = 1;
        square.Col = c;
        square.ChildRow = 2;
        square.Natural = {10.5, 10.5, 10.5, 10.5};
        square.Design = {11, 11, 11, 11};
        square.Height = {0.5, 0.5, 0.5, 0.5};
        for (int r = 1; r <= 2; ++r)
            for (int k = 1; k <= 2; ++k) {
                TLVXPlanSquare child = square;
                child.ChildRow = 0;
                child.Row = r;
                child.Col = k;
                square.Children.push_back(child);
            }
        plan.Squares.push_back(square);
    }
    const TLVXPlanLayout layout = plan.LayOut(60);
    ASSERT_GT(layout.NodeTextMm, 0);
    std::map<TKind, int> counts;
    std::map<std::pair<long long, long long>, int> heightsAt;
    for (const TLVXPlanText& text : plan.NodeTexts({}, layout)) {
        ++counts[text.Kind];
        if (text.Kind == TKind::Height)
            ++heightsAt[{std::llround(text.NodeMm.x()), std::llround(text.NodeMm.y())}];
    }
    // 6 grid nodes; 5 more nodes in each square, one of them shared.
    EXPECT_EQ(counts[TKind::Number], 6);
    EXPECT_EQ(counts[TKind::Height], 6 + 9);
    EXPECT_EQ(counts[TKind::Natural], 6 + 9);
    EXPECT_EQ(counts[TKind::Design], 6 + 9);
    EXPECT_EQ(heightsAt.size(), 15u);
    EXPECT_EQ(heightsAt[std::make_pair(60LL, 30LL)], 1);  // the middle of the shared edge

    // Children too small for figures leave them out; the grid's own nodes keep theirs.
    const TLVXPlanLayout smaller = plan.LayOut(30);
    ASSERT_GT(smaller.NodeTextMm, 0);
    std::map<TKind, int> grid;
    for (const TLVXPlanText& text : plan.NodeTexts({}, smaller)) ++grid[text.Kind];
    EXPECT_EQ(grid[TKind::Number], 6);
    EXPECT_EQ(grid[TKind::Natural], 6);
}

// Squares too small for legible values get none, rather than a smudge.
TEST(LVXGridPlan, SmallSquaresCarryNoNodeValues)
{
    const TSite site;
    const auto plan = BuildPlan(site, 3);
    ASSERT_TRUE(plan);
    for (double side : {4.0, 8.0, 11.0}) {
        const TLVXPlanLayout layout = plan->LayOut(side);
        EXPECT_EQ(layout.NodeTextMm, 0) << side;
        EXPECT_TRUE(plan->NodeTexts({}, layout).empty()) << side;
    }
    EXPECT_GT(plan->LayOut(30).NodeTextMm, 0);
}

}  // namespace
