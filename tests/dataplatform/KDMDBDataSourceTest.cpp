/*
 * Checks the grid's data source as a Qt item model over a 3 x 4 test grid: the rows (squares in
 * table order, children under their square, a total row last), the insert and remove signals on
 * subdivision, running totals that must match a fresh exact sum, the repaint ranges sent after
 * writes, and the display, edit, foreground and tooltip roles. Each test gets a fresh grid and a
 * source carrying the shipped settings, watched by a model tester whose warnings fail the test.
 * Writes that reach the source queued are completed by processing events, and FlushChanges sends
 * pending repaints without the event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "DataPlatformTestSupport.h"
#include "DecimalText.h"
#include "DesignPlane.h"
#include "ExactSum.h"
#include "KDMSquareStates.h"

namespace {

class KDMDBDataSourceTest : public ::testing::Test {
protected:
    // Order matters: the source is built over the grid's tables and given the settings before the
    // tester attaches, so the tester sees the model as the tests use it and checks every change
    // after.
    void SetUp() override
    {
        // Three rows of four squares, named FG1_1 to FG3_4, as the first test checks.
        Site = TTestGrid::Make(3, 4);
        Source = MakeSource(Site);
        Source->ApplySettings(ShippedSettings());
        Tester = std::make_unique<QAbstractItemModelTester>(
            Source.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    // The tester goes first, while the model it watches still exists, then the source, before the
    // tables it reads are destroyed with Site.
    void TearDown() override
    {
        Tester.reset();
        Source.reset();
    }

    // Found by record and field name; invalid when no column shows the field, as the last test
    // relies on.
    QModelIndex Cell(const std::string& square, const std::string& field) const
    {
        return Source->IndexOf(SquareRecord(Site, square).Get(), field);
    }
    QString Text(const std::string& square, const std::string& field,
                 int role = Qt::DisplayRole) const
    {
        return Cell(square, field).data(role).toString();
    }
    // The total is always the last top-level row: with 12 squares, rowCount() - 1 = 12.
    QModelIndex TotalCell(const std::string& field) const
    {
        return Source->index(Source->rowCount() - 1, ColumnOf(*Source, field));
    }
    // The rightmost column, the end of every whole-row repaint range.
    int Last() const { return Source->columnCount() - 1; }

    TTestGrid Site;
    std::unique_ptr<TKDMDBDataSource> Source;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(KDMDBDataSourceTest, SquaresInTableOrderThenTheTotal)
{
    // 12 squares plus one total row.
    ASSERT_EQ(Source->rowCount(), 3 * 4 + 1);
    const int name = ColumnOf(*Source, "Name");
    // Row r holds FG(r/4+1)_(r%4+1): row 6 gives 6/4+1 = 2 and 6%4+1 = 3, so FG2_3, read row by
    // row across the grid.
    for (int row = 0; row < 12; ++row) {
        QModelIndex index = Source->index(row, name);
        EXPECT_EQ(index.data().toString().toStdString(),
                  "FG" + std::to_string(row / 4 + 1) + "_" + std::to_string(row % 4 + 1));
        EXPECT_EQ(Source->RowKind(index), TKDMGridRowKind::Record);
        // Nothing is subdivided yet, so no square row has children.
        EXPECT_EQ(Source->rowCount(index.siblingAtColumn(0)), 0);
    }
    QModelIndex total = Source->index(12, name);
    EXPECT_EQ(Source->RowKind(total), TKDMGridRowKind::Total);
    // The total row shows a fixed label, has no record behind it, and none of its cells can be
    // edited.
    EXPECT_EQ(total.data().toString(), QStringLiteral("合计"));
    EXPECT_FALSE(Source->RecordAt(total));
    EXPECT_FALSE(Source->flags(TotalCell("ExtraExcavationVolume")) & Qt::ItemIsEditable);
}

TEST_F(KDMDBDataSourceTest, SubdivisionAddsAndRemovesChildRowsWithTheirSignals)
{
    QSignalSpy aboutToInsert(Source.get(), &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(Source.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(Source.get(), &QAbstractItemModel::rowsRemoved);

    // Square (2,3) is top-level row (2-1)*4 + (3-1) = 6, the parent used below.
    Site.Square(2, 3).Subdivide(2);
    // The new child rows may come in through the event loop, so events run before the signals are
    // counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(aboutToInsert.count(), 1);
    const QModelIndex parent = Source->index(6, 0);
    // A split by 2 gives 2 x 2 = 4 children, announced in one signal as rows 0 to 3 under the
    // parent.
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), parent);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    ASSERT_EQ(Source->rowCount(parent), 4);
    // Children are ordered by row, then column, within their square, and each points back to its
    // own record.
    const char* names[] = {"FG2_3:1_1", "FG2_3:1_2", "FG2_3:2_1", "FG2_3:2_2"};
    for (int i = 0; i < 4; ++i) {
        QModelIndex child = Source->index(i, 0, parent);
        EXPECT_EQ(child.data().toString(), QString::fromUtf8(names[i]));
        EXPECT_EQ(child.parent(), parent);
        EXPECT_EQ(Source->TreeLevel(child), 1);
        EXPECT_EQ(Source->RecordAt(child), SquareRecord(Site, names[i]));
    }
    EXPECT_EQ(Source->rowCount(), 13) << "the top level keeps its rows";

    // Removal is signalled at once, without running events, as one range of the four rows.
    Site.Square(2, 3).RemoveChildren();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<QModelIndex>(), parent);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_EQ(Source->rowCount(parent), 0);

    // Splitting again by 3 gives 3 x 3 = 9 rows, the last, FG2_3:3_3, at row 8.
    Site.Square(2, 3).Subdivide(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(Source->rowCount(parent), 9);
    EXPECT_EQ(Source->index(8, 0, parent).data().toString(), QStringLiteral("FG2_3:3_3"));
}

// Children added after ChildRow, with no later write to their square, come in by the
// queued look-up; deleting them before ChildRow returns to 0 takes them out again.
TEST_F(KDMDBDataSourceTest, ChildrenAddedAfterTheirCountArriveLater)
{
    QSignalSpy inserted(Source.get(), &QAbstractItemModel::rowsInserted);
    auto square = SquareRecord(Site, "FG1_2");
    // ChildRow is set before any child exists, so the square's row still shows no children.
    square->FieldByName("ChildRow")->SetAsInteger(2);
    EXPECT_EQ(Source->rowCount(Source->index(1, 0)), 0) << "no children in the table yet";
    IKDMTable* children = Site.Grid->ChildSquareTable();
    std::vector<TKDMPtr<IKDMRecord>> added;
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
            auto record = children->NewRecord();
            record->FieldByName("Name")->SetAsString("FG1_2:" + std::to_string(i) + "_" +
                                                     std::to_string(j));
            // A child belongs to its square through PID, set to the square's ID.
            record->FieldByName("PID")->SetAsString(square->FieldByName("ID")->AsString());
            record->FieldByName("Row")->SetAsInteger(i);
            record->FieldByName("Col")->SetAsInteger(j);
            children->AddRecord(record.Get());
            added.push_back(record);
        }
    }
    // The four adds arrive as one insertion, and only once events run.
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(Source->rowCount(Source->index(1, 0)), 4);

    // The child records are deleted before ChildRow goes back to 0, and the rows leave without
    // running events.
    for (auto& record : added) record->Delete();
    square->FieldByName("ChildRow")->SetAsInteger(0);
    EXPECT_EQ(Source->rowCount(Source->index(1, 0)), 0);
}

TEST_F(KDMDBDataSourceTest, ExistingSubdivisionsAreReadWhenBuilt)
{
    // Both subdivisions exist before the fresh source is made, which must read them while being
    // built, with no events run.
    Site.Square(1, 2).Subdivide(2);
    Site.Square(3, 4).Subdivide(3);
    auto fresh = MakeSource(Site);
    QAbstractItemModelTester tester(fresh.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // FG1_2 is row 1 with 4 children, FG3_4 row 11 with 9; in a 3 x 3 split, child 3 comes after
    // 1_1, 1_2 and 1_3, so it is FG3_4:2_1.
    EXPECT_EQ(fresh->rowCount(fresh->index(1, 0)), 4);
    EXPECT_EQ(fresh->rowCount(fresh->index(11, 0)), 9);
    EXPECT_EQ(fresh->index(3, 1, fresh->index(11, 0)).data().toString(),
              QStringLiteral("FG3_4:2_1"));
}

// The flat order the export reads is the tree walked depth first.
TEST_F(KDMDBDataSourceTest, FlatRowsWalkTheTreeDepthFirst)
{
    Site.Square(1, 2).Subdivide(2);
    Site.Square(3, 1).Subdivide(3);
    QCoreApplication::processEvents();
    // The expected order is built by hand: each top row followed by its children, then compared
    // with every FlatIndex.
    std::vector<QModelIndex> walk;
    for (int row = 0; row < Source->rowCount(); ++row) {
        QModelIndex top = Source->index(row, 0);
        walk.push_back(top);
        for (int child = 0; child < Source->rowCount(top); ++child)
            walk.push_back(Source->index(child, 0, top));
    }
    ASSERT_EQ(Source->FlatRowCount(), static_cast<int>(walk.size()));
    // 12 squares, 4 and 9 children, and the total row: 26 rows.
    EXPECT_EQ(walk.size(), std::size_t{12 + 4 + 9 + 1});
    for (int flat = 0; flat < Source->FlatRowCount(); ++flat)
        EXPECT_EQ(Source->FlatIndex(flat), walk[flat]) << "flat row " << flat;
}

// Totals are kept term by term; after every edit they must equal a sum taken afresh over
// the counted squares, to the last bit.
TEST_F(KDMDBDataSourceTest, TotalsFollowEditsExactlyAndHonourTheFilter)
{
    // One write, given as text, to a square's field.
    struct TStep {
        const char* Square;
        const char* Field;
        const char* Value;
    };
    // Values that lose bits when added in plain double order (0.1, 0.2, 0.3, and 1e16 with 1 and
    // -1e16), NeedCalc switched off and on again to drop and restore a square, and writes to a
    // square no longer counted.
    const std::vector<TStep> steps = {
        {"FG1_1", "ExtraExcavationVolume", "0.1"},
        {"FG1_2", "ExtraExcavationVolume", "0.2"},
        {"FG1_3", "ExtraExcavationVolume", "0.3"},
        {"FG2_1", "ExtraExcavationVolume", "1e16"},
        {"FG2_2", "ExtraExcavationVolume", "1"},
        {"FG2_3", "ExtraExcavationVolume", "-1e16"},
        {"FG1_2", "NeedCalc", "False"},
        {"FG1_2", "ExtraExcavationVolume", "7.25"},
        {"FG1_2", "NeedCalc", "True"},
        {"FG2_1", "ExtraExcavationVolume", "0"},
        {"FG3_4", "ExcavationVolume", "-12.125"},
        {"FG3_4", "FillingVolume", "3.5"},
        {"FG3_4", "NeedCalc", "False"},
    };
    // Only these four volume columns are summed into the total row.
    const std::vector<std::string> summed = {"ExcavationVolume", "FillingVolume",
                                             "ExtraExcavationVolume", "ExtraFillingVolume"};
    QSignalSpy changed(Source.get(), &QAbstractItemModel::dataChanged);
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::string(step.Square) + "." + step.Field + " = " + step.Value);
        // Each step keeps its own signals, so the repaint of the total row is checked per write.
        changed.clear();
        Site.Field(step.Square, step.Field)->SetAsString(step.Value);
        // Sends the pending dataChanged signals now, so the spy can be read without running
        // events.
        Source->FlushChanges();
        bool totalRepainted = false;
        // The total row counts as repainted when any signal's row range spans it.
        for (const auto& signal : changed) {
            const int total = Source->rowCount() - 1;
            totalRepainted = totalRepainted || (signal[0].value<QModelIndex>().row() <= total &&
                                                signal[1].value<QModelIndex>().row() >= total);
        }
        EXPECT_TRUE(totalRepainted);
        for (const std::string& field : summed) {
            // A fresh sum over the counted top-level squares only; EXPECT_EQ on doubles makes the
            // total match it to the bit.
            TExactSum expected;
            for (int r = 1; r <= 3; ++r) {
                for (int c = 1; c <= 4; ++c) {
                    if (Site.Square(r, c).NeedCalc())
                        expected.Add(Site.Square(r, c).DataRecord()->FieldByName(field)->AsFloat());
                }
            }
            EXPECT_EQ(Source->Total(ColumnOf(*Source, field)), expected.Value()) << field;
            // Shown rounded as the column is, whole in the tooltip.
            EXPECT_EQ(TotalCell(field).data(Qt::ToolTipRole).toString().toStdString(),
                      FormatGeneral(expected.Value()));
            // The display is rounded to three decimals; both sides are parsed back to double, so
            // only the rounded value is compared.
            EXPECT_EQ(TotalCell(field).data().toString().toDouble(),
                      QString::number(expected.Value(), 'f', 3).toDouble());
        }
    }
}

TEST_F(KDMDBDataSourceTest, ChildSquaresAreNotAddedToTheTotal)
{
    // A child's volume leaves the total alone: 42 on FG1_1:1_1 changes nothing, while 5 on FG1_1
    // moves it by exactly 5, with no flush between write and read.
    Site.Square(1, 1).Subdivide(2);
    QCoreApplication::processEvents();
    const double before = Source->Total(ColumnOf(*Source, "ExtraFillingVolume"));
    Site.Field("FG1_1:1_1", "ExtraFillingVolume")->SetAsFloat(42);
    EXPECT_EQ(Source->Total(ColumnOf(*Source, "ExtraFillingVolume")), before);
    Site.Field("FG1_1", "ExtraFillingVolume")->SetAsFloat(5);
    EXPECT_EQ(Source->Total(ColumnOf(*Source, "ExtraFillingVolume")), before + 5);
}

// A node typed once reaches every square around it; their rows repaint whole, told to the
// views once the writes are done, in one range from the first to the last of them.
TEST_F(KDMDBDataSourceTest, WritesThroughTheGridRepaintTheRowsOfTheirRecords)
{
    QSignalSpy changed(Source.get(), &QAbstractItemModel::dataChanged);
    // Node (2,2) is shared by the squares around it: FG1_1 holds it as corner C, FG2_2 as corner
    // A.
    Site.Grid->SetNodeNatural(2, 2, "12.5");
    // Nothing is signalled during the write itself; the one signal comes when events run.
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    QModelIndex first = changed[0][0].value<QModelIndex>();
    QModelIndex last = changed[0][1].value<QModelIndex>();
    EXPECT_FALSE(first.parent().isValid());
    EXPECT_EQ(first, Source->index(0, 0));  // FG1_1 .. FG2_2
    // FG2_2 is row (2-1)*4 + (2-1) = 5, so one range covers rows 0 to 5 over all columns, FG1_3
    // and FG1_4 in between included.
    EXPECT_EQ(last, Source->index(5, Last()));
    EXPECT_EQ(Text("FG1_1", "NaturalHC"), QStringLiteral("12.5"));
    EXPECT_EQ(Text("FG2_2", "NaturalHA"), QStringLiteral("12.5"));

    Site.Square(3, 3).Subdivide(2);
    QCoreApplication::processEvents();
    changed.clear();
    // A child's write repaints its own row under its parent: FG3_3 is row 10, and child 2_1 of a 2
    // x 2 split is row 2.
    Site.Field("FG3_3:2_1", "DesignHB")->SetAsString("9");
    Source->FlushChanges();
    ASSERT_EQ(changed.count(), 1);
    QModelIndex child = changed[0][0].value<QModelIndex>();
    EXPECT_EQ(child.parent(), Source->index(10, 0));
    EXPECT_EQ(child.row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().column(), Last());
}

TEST_F(KDMDBDataSourceTest, ProjectDesignElevationRefreshesEveryComputedCell)
{
    Site.Square(1, 1).SetNaturalHA("10");
    Site.Square(2, 2).Subdivide(2);
    QCoreApplication::processEvents();
    QSignalSpy changed(Source.get(), &QAbstractItemModel::dataChanged);
    // The project's design elevation feeds computed cells in every row, so one of the signals must
    // span the whole table, from the first cell to the total row's last column.
    Site.Grid->SetH0("12.5");
    QCoreApplication::processEvents();
    bool all = false;
    for (const auto& signal : changed) {
        QModelIndex first = signal[0].value<QModelIndex>();
        QModelIndex last = signal[1].value<QModelIndex>();
        all = all || (first == Source->index(0, 0) &&
                      last == Source->index(Source->rowCount() - 1, Last()));
    }
    EXPECT_TRUE(all);
    // ConstructHA = DesignHA - NaturalHA = 12.5 - 10 = 2.5, with DesignHA taken from the project's
    // H0.
    EXPECT_EQ(Text("FG1_1", "ConstructHA"), QStringLiteral("2.5"));
    EXPECT_EQ(Text("FG1_1", "DesignHA"), QStringLiteral("12.5"));

    // A project field no column reads repaints nothing.
    changed.clear();
    Site.Grid->SetSavePath("/tmp/x.ewcdb");
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
}

// Setup changes the grid before FG2_2's cell in Field is read; Grey means a foreground colour is
// set, as for a value shown from a fallback.
struct TDisplayCase {
    const char* Name;
    std::function<void(TTestGrid&)> Setup;
    const char* Field;
    const char* Display;
    const char* Edit;
    bool Grey;
};

class KDMDBDataSourceDisplayTest : public KDMDBDataSourceTest,
                                   public ::testing::WithParamInterface<TDisplayCase> {};

TEST_P(KDMDBDataSourceDisplayTest, ShowsTheFieldAsTheEngineerReadsIt)
{
    const TDisplayCase& c = GetParam();
    c.Setup(Site);
    QModelIndex index = Cell("FG2_2", c.Field);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QString::fromUtf8(c.Display));
    EXPECT_EQ(index.data(Qt::EditRole).toString(), QString::fromUtf8(c.Edit));
    EXPECT_EQ(index.data(Qt::ForegroundRole).isValid(), c.Grey);
    // A rounded number keeps its whole value in the tooltip.
    const bool rounded = std::string(c.Display) != c.Edit && !c.Grey;
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
              rounded ? QString::fromUtf8(c.Edit) : QString());
}

// Numbers show three decimals while edit text keeps the full value (1/3 as 0.333333333333333),
// list fields show their item text, and a design elevation taken from H0 is grey with empty edit
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDMDBDataSourceDisplayTest,
    ::testing::Values(
        TDisplayCase{"Third",
                     [](TTestGrid& g) { g.Square(2, 2).SetExtraExcavationVolume(1.0 / 3); },
                     "ExtraExcavationVolume", "0.333", "0.333333333333333", false},
        TDisplayCase{"WholeFloat", [](TTestGrid& g) { g.Square(2, 2).SetExtraFillingVolume(11); },
                     "ExtraFillingVolume", "11.000", "11", false},
        TDisplayCase{"RoundsToZeroWithoutSign",
                     [](TTestGrid& g) { g.Square(2, 2).SetExtraExcavationVolume(-0.0004); },
                     "ExtraExcavationVolume", "0.000", "-0.0004", false},
        TDisplayCase{"RoundsUp",
                     [](TTestGrid& g) { g.Square(2, 2).SetExtraFillingVolume(2.0 / 3); },
                     "ExtraFillingVolume", "0.667", "0.666666666666667", false},
        TDisplayCase{"Counted", [](TTestGrid&) {}, "NeedCalc", "是", "是", false},
        TDisplayCase{"NotCounted", [](TTestGrid& g) { g.Square(2, 2).SetNeedCalc(false); },
                     "NeedCalc", "否", "否", false},
        TDisplayCase{"Method", [](TTestGrid& g) { g.Square(2, 2).SetCalcMode(1); }, "CalcMode",
                     "三角棱柱法(AC对角线)", "三角棱柱法(AC对角线)", false},
        TDisplayCase{"Soil", [](TTestGrid& g) { g.Square(2, 2).SetSoilComposition(3); },
                     "SoilComposition", "淤泥", "淤泥", false},
        TDisplayCase{"OwnDesign", [](TTestGrid& g) { g.Square(2, 2).SetDesignHB("12"); },
                     "DesignHB", "12", "12", false},
        TDisplayCase{"SquareH0Applies", [](TTestGrid& g) { g.Square(2, 2).SetH0("11.5"); },
                     "DesignHB", "11.5", "", true},
        TDisplayCase{"ProjectH0Applies", [](TTestGrid& g) { g.Grid->SetH0("10"); }, "DesignHC",
                     "10", "", true},
        TDisplayCase{"SquareH0BeforeProject",
                     [](TTestGrid& g) {
                         // The square's own H0 wins over the project's, so DesignHD shows 11.5.
                         g.Grid->SetH0("10");
                         g.Square(2, 2).SetH0("11.5");
                     },
                     "DesignHD", "11.5", "", true},
        TDisplayCase{"NothingToFallBackTo", [](TTestGrid&) {}, "DesignHA", "", "", false},
        TDisplayCase{"ConstructionHeight",
                     [](TTestGrid& g) {
                         // ConstructHA = 10.5 - 10.2 = 0.3, with DesignHA falling back to the
                         // project's H0.
                         g.Square(2, 2).DataRecord()->FieldByName("NaturalHA")->SetAsString("10.2");
                         g.Grid->SetH0("10.5");
                     },
                     "ConstructHA", "0.3", "0.3", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A fallback the program works out takes the place of the column's fallback fields where
// it gives one: a sloped design surface differs from corner to corner, which no field
// holds. Where it gives none, the fields apply as before; a value of its own is shown.
TEST_F(KDMDBDataSourceTest, ComputedFallbackTakesThePlaceOfTheFallbackFields)
{
    TProjectDesign design;
    design.Plane = {"10", 5, 0, 0, 0};
    WriteProjectDesign(*Site.Grid->ProjectTable()->RecordAt(0), design);
    std::vector<std::string> asked;
    // Records every square and field it is asked about, and answers only DesignHB, with the
    // square's computed corner B height.
    Source->ComputedFallback = [&](IKDMRecord& record,
                                   const std::string& field) -> std::optional<std::string> {
        asked.push_back(record.FieldByName("Name")->AsString() + "." + field);
        if (field != "DesignHB")
            return std::nullopt;
        return Site.Square(2, 2).DesignH(cnB);
    };
    // Corner B of FG2_2 lies 40 m along the columns: 10 + 0.005 x 40.
    EXPECT_EQ(Text("FG2_2", "DesignHB"), "10.2");
    EXPECT_TRUE(Cell("FG2_2", "DesignHB").data(Qt::ForegroundRole).isValid());
    // The edit text stays empty, since the square stores no DesignHB of its own.
    EXPECT_EQ(Text("FG2_2", "DesignHB", Qt::EditRole), "");
    EXPECT_EQ(Text("FG2_2", "DesignHA"), "10") << "the fields when it gives none";
    EXPECT_EQ(Text("FG2_2", "H0"), "10");
    // Once the square holds a DesignHB, it is shown plainly and the callback is no longer asked
    // for it.
    Site.Square(2, 2).SetDesignHB("12");
    asked.clear();
    EXPECT_EQ(Text("FG2_2", "DesignHB"), "12");
    EXPECT_FALSE(Cell("FG2_2", "DesignHB").data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(asked.empty()) << "not asked for a value of its own";
}

// Where asked, a counted square without volumes shows (and exports) "未计算" in place of
// "是"; what is edited stays the stored yes or no.
TEST_F(KDMDBDataSourceTest, UncomputedSquaresAreMarkedWhereAsked)
{
    EXPECT_EQ(Text("FG2_2", "NeedCalc"), "是") << "not marked unless asked";
    // From here on this source marks counted squares that have no volumes.
    MarkUncomputedSquares(*Source);
    struct TCase {
        const char* Name;
        std::function<void(TSingleSquare&)> Setup;
        const char* Display;
        const char* Edit;
    };
    const TCase cases[] = {
        {"NoElevations", [](TSingleSquare&) {}, "未计算", "是"},
        {"Computed",
         [&](TSingleSquare& s) {
             TTestGrid::SetCorners(s, "10", "10", "10", "10");
             Site.Grid->SetH0("11");
             s.Calculate();
         },
         "是", "是"},
        {"NotCounted", [](TSingleSquare& s) { s.SetNeedCalc(false); }, "否", "否"},
        {"OnlyExtraVolumes", [](TSingleSquare& s) { s.SetOnlyCalcByUser(true); }, "是", "是"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSingleSquare& square = Site.Square(2, 2);
        // Each case first resets NeedCalc, OnlyCalcByUser and CanCalc, so no case carries state
        // into the next.
        square.SetNeedCalc(true);
        square.SetOnlyCalcByUser(false);
        square.DataRecord()->FieldByName("CanCalc")->SetAsBoolean(false);
        c.Setup(square);
        EXPECT_EQ(Text("FG2_2", "NeedCalc"), QString::fromUtf8(c.Display));
        EXPECT_EQ(Text("FG2_2", "NeedCalc", Qt::EditRole), QString::fromUtf8(c.Edit));
    }
    EXPECT_EQ(Text("FG1_1", "NaturalHA"), "") << "other columns as they are";
}

TEST_F(KDMDBDataSourceTest, EditsStoreTextListItemsAndYesNo)
{
    // A list cell takes the item text and stores its code: the BD item gives CalcMode 2.
    EXPECT_TRUE(Source->setData(Cell("FG1_1", "CalcMode"), QStringLiteral("三角棱柱法(BD对角线)")));
    EXPECT_EQ(Site.Square(1, 1).CalcMode(), 2);
    EXPECT_TRUE(Source->setData(Cell("FG1_1", "NeedCalc"), QStringLiteral("否")));
    EXPECT_FALSE(Site.Square(1, 1).NeedCalc());
    EXPECT_TRUE(Source->setData(Cell("FG1_1", "DesignHA"), QStringLiteral("9.75")));
    EXPECT_EQ(Site.Text("FG1_1", "DesignHA"), "9.75");

    // A number field refuses text, and the stored value stays.
    Site.Square(1, 1).SetExtraFillingVolume(4);
    // setData refuses by returning false, and WriteText throws EKDMException for the same text;
    // neither changes the stored 4.
    EXPECT_FALSE(Source->setData(Cell("FG1_1", "ExtraFillingVolume"), QStringLiteral("abc")));
    EXPECT_THROW(Source->WriteText(Cell("FG1_1", "ExtraFillingVolume"), QStringLiteral("abc")),
                 EKDMException);
    EXPECT_EQ(Site.Square(1, 1).ExtraFillingVolume(), 4);

    // The name, the computed construction heights and the computed volumes carry no edit flag, and
    // setData refuses them.
    for (const char* field : {"Name", "ConstructHA", "ExcavationVolume"}) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(Source->flags(Cell("FG1_1", field)) & Qt::ItemIsEditable);
        EXPECT_FALSE(Source->setData(Cell("FG1_1", field), QStringLiteral("1")));
    }
    EXPECT_EQ(Site.Text("FG1_1", "Name"), "FG1_1");
}

TEST_F(KDMDBDataSourceTest, TypeCodesOfTheColumns)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"Name", 12},     {"NaturalHA", 12}, {"ConstructHB", 32},     {"ExcavationVolume", 11},
        {"NeedCalc", 13}, {"CalcMode", 12},  {"SoilComposition", 12},
    };
    for (const auto& [field, code] : cases)
        EXPECT_EQ(Source->DataTypeCode(ColumnOf(*Source, field)), code) << field;
    // ConstructHB is computed and read-only, while NaturalHA can be edited.
    EXPECT_TRUE(Source->IsColumnReadOnly(ColumnOf(*Source, "ConstructHB")));
    EXPECT_FALSE(Source->IsColumnReadOnly(ColumnOf(*Source, "NaturalHA")));
}

TEST_F(KDMDBDataSourceTest, IndexOfFindsSquaresAndChildrenOfShownFields)
{
    Site.Square(3, 2).Subdivide(2);
    QCoreApplication::processEvents();
    auto child = SquareRecord(Site, "FG3_2:2_1");
    // The field name is matched without regard to case: "naturalhb" finds NaturalHB.
    QModelIndex index = Source->IndexOf(child.Get(), "naturalhb");
    ASSERT_TRUE(index.isValid());
    // FG3_2 is row (3-1)*4 + (2-1) = 9, and child 2_1 of a 2 x 2 split is row 2.
    EXPECT_EQ(index.parent().row(), 9);
    EXPECT_EQ(index.row(), 2);
    EXPECT_EQ(Source->ColumnFieldName(index.column()), "NaturalHB");
    EXPECT_EQ(Source->RecordAt(index), child);
    EXPECT_EQ(Source->FieldAt(index)->Info().Name, "NaturalHB");

    // FG2_4 is row (2-1)*4 + (4-1) = 7.
    EXPECT_EQ(Cell("FG2_4", "Name").row(), 7);
    EXPECT_FALSE(Cell("FG2_4", "ZeroPointAB").isValid()) << "not a column";
}

}  // namespace
