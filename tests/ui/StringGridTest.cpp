/*
 * Tests a string grid whose row 0 and column 0 are headers, so the item model holds only the inner
 * cells. The fixture builds a 4 x 3 grid, labels the headers, and records every OnSetEditText call
 * into Edits. Each test then drives the grid or its cell editor with QTest key clicks. It checks
 * Cells, the model's data and signals, and the recorded edits.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <tuple>
#include <vector>

#include "StringGrid.h"

namespace {

// One OnSetEditText call; the defaulted equality lets whole vectors of edits be compared in
// EXPECT_EQ.
struct TEdit {
    int Col;
    int Row;
    QString Value;
    friend bool operator==(const TEdit&, const TEdit&) = default;
};

// gtest finds this overload, so failure messages print an edit as (col, row, "text").
void PrintTo(const TEdit& edit, std::ostream* out)
{
    *out << "(" << edit.Col << ", " << edit.Row << ", \"" << edit.Value.toStdString() << "\")";
}

// A 3 x 2 matrix of nodes under its headers, shown with the keyboard focus.
struct StringGridTest : ::testing::Test {
    TStringGrid Grid;
    std::vector<TEdit> Edits;

    StringGridTest()
    {
        // With the header row and column this leaves 3 x 2 data cells; the grid's coordinates are
        // (col, row).
        Grid.SetSize(4, 3);
        for (int c = 1; c < 4; ++c) Grid.SetCells(c, 0, QString::number(c));
        for (int r = 1; r < 3; ++r) Grid.SetCells(0, r, QString::number(r));
        Grid.SetCellSize(60, 23);
        // Calls are appended in order, so a test can check every keystroke and the latest one.
        Grid.OnSetEditText = [this](int col, int row, const QString& value) {
            Edits.push_back({col, row, value});
        };
        Grid.resize(400, 200);
        // Showing, activating and focusing the grid lets the key clicks in the tests reach it and
        // its editor.
        Grid.show();
        QApplication::setActiveWindow(&Grid);
        Grid.setFocus();
    }

    // Null while no editor is open, so the tests assert it before typing.
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(Grid.CellEditor()); }
};

TEST_F(StringGridTest, HeadersAreRowZeroAndColumnZero)
{
    EXPECT_EQ(Grid.ColCount(), 4);
    EXPECT_EQ(Grid.RowCount(), 3);
    // The model is offset by one from the grid: grid cell (2, 1) is model index (0, 1).
    EXPECT_EQ(Grid.model()->columnCount(), 3);
    EXPECT_EQ(Grid.model()->rowCount(), 2);
    EXPECT_EQ(Grid.Cells(3, 0), "3");
    EXPECT_EQ(Grid.Cells(0, 2), "2");
    EXPECT_EQ(Grid.model()->headerData(2, Qt::Horizontal).toString(), "3");
    EXPECT_EQ(Grid.horizontalHeader()->defaultSectionSize(), 60);
    EXPECT_EQ(Grid.verticalHeader()->defaultSectionSize(), 23);

    Grid.SetCells(2, 1, "12.5");
    EXPECT_EQ(Grid.Cells(2, 1), "12.5");
    EXPECT_EQ(Grid.model()->index(0, 1).data().toString(), "12.5");
    // Outside the grid: nothing, and no crash.
    Grid.SetCells(9, 9, "x");
    EXPECT_EQ(Grid.Cells(9, 9), "");
    EXPECT_EQ(Grid.Cells(-1, 1), "");
}

TEST_F(StringGridTest, ResizingEmptiesEveryCell)
{
    Grid.SetCells(1, 1, "5");
    // Any resize clears every cell, not only the cells that are dropped.
    Grid.SetSize(3, 3);
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.Cells(1, 1), "");
}

TEST_F(StringGridTest, FillTellsTheViewOnceAtTheEnd)
{
    // The spy counts dataChanged; none is emitted between BeginFill and EndFill, and one is
    // emitted at the end.
    QSignalSpy changed(Grid.model(), &QAbstractItemModel::dataChanged);
    Grid.BeginFill();
    for (int c = 1; c < 4; ++c)
        for (int r = 1; r < 3; ++r) Grid.SetCells(c, r, QString::number(c * 10 + r));
    EXPECT_EQ(changed.count(), 0);
    Grid.EndFill();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Grid.Cells(3, 2), "32");
}

TEST_F(StringGridTest, EveryKeystrokeReportsTheCellText)
{
    Grid.SetAlwaysShowEditor(true);
    Grid.SetCurrentCell(2, 2);
    ASSERT_NE(Editor(), nullptr);
    // Four keystrokes give four edits, each with the full text so far.
    QTest::keyClicks(Editor(), "-1.5");
    EXPECT_EQ(Edits,
              (std::vector<TEdit>{{2, 2, "-"}, {2, 2, "-1"}, {2, 2, "-1."}, {2, 2, "-1.5"}}));
    EXPECT_EQ(Grid.Cells(2, 2), "-1.5");
    // Deleting a character is reported like typing one.
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Edits.back(), (TEdit{2, 2, "-1."}));
}

TEST_F(StringGridTest, KeyHookDropsWhatItRefuses)
{
    // The hook may change the key; setting it to 0 drops it. The digit '8' and code 8, the
    // backspace, pass, so "a8,8 " leaves "88".
    Grid.OnKeyPress = [](char& key) {
        if (key != '8' && key != 8)
            key = 0;
    };
    Grid.SetAlwaysShowEditor(true);
    Grid.SetCurrentCell(1, 1);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "a8,8 ");
    QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QApplication::sendEvent(Editor(), &chinese);
    EXPECT_EQ(Editor()->text(), "88");
    // Ctrl+V leaves the text as it was.
    QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Editor()->text(), "88");
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Editor()->text(), "8");
}

TEST_F(StringGridTest, TypingOverACellReplacesItsText)
{
    Grid.SetCells(1, 1, "100");
    Grid.SetCurrentCell(1, 1);
    // Typing on the grid itself opens the editor and replaces "100" with "7".
    QTest::keyClicks(&Grid, "7");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "7");
    EXPECT_EQ(Edits.back(), (TEdit{1, 1, "7"}));
}

// Tab and Enter walk the nodes in reading order, wrapping to the next row, so a site is
// typed in with the keyboard only.
TEST_F(StringGridTest, TabAndEnterWalkTheNodesInReadingOrder)
{
    Grid.SetAlwaysShowEditor(true);
    Grid.SetCurrentCell(1, 1);
    // Each step types the next number, then presses the key. Tab at (3, 1) wraps to the start of
    // row 2.
    const std::vector<std::tuple<Qt::Key, int, int>> steps = {
        {Qt::Key_Tab, 2, 1}, {Qt::Key_Return, 3, 1}, {Qt::Key_Tab, 1, 2}, {Qt::Key_Return, 2, 2}};
    int typed = 0;
    for (auto [key, col, row] : steps) {
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClicks(Editor(), QString::number(++typed));
        QTest::keyClick(Editor(), key);
        EXPECT_EQ(Grid.Col(), col) << typed;
        EXPECT_EQ(Grid.Row(), row) << typed;
    }
    EXPECT_EQ(Grid.Cells(1, 1), "1");
    EXPECT_EQ(Grid.Cells(2, 1), "2");
    EXPECT_EQ(Grid.Cells(3, 1), "3");
    EXPECT_EQ(Grid.Cells(1, 2), "4");

    // The last node is the end of the walk.
    Grid.SetCurrentCell(3, 2);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "6");
    QTest::keyClick(Editor(), Qt::Key_Return);
    // Return on the last node stays on it.
    EXPECT_EQ(Grid.Col(), 3);
    EXPECT_EQ(Grid.Row(), 2);
    EXPECT_EQ(Grid.Cells(3, 2), "6");
    EXPECT_EQ(Grid.Cells(1, 1), "1");
    // Shift+Tab goes back one node.
    Grid.SetCurrentCell(1, 2);
    ASSERT_NE(Editor(), nullptr);
    // Shift+Tab from the first node of row 2 goes back to the end of row 1.
    QTest::keyClick(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Grid.Col(), 3);
    EXPECT_EQ(Grid.Row(), 1);
}

}  // namespace
