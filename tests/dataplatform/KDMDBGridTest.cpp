/*
 * Drives a shown TKDMDBGrid over a small test site with real key clicks and checks typing,
 * committing and cancelling edits, key hooks, list editors, folding, LocateField, the merged title
 * header and the fixed first column. Each test starts from SetUp's 3 x 4 site or rebuilds one with
 * Build, which recreates site, data source and grid in that order and waits until the window is
 * exposed so that key events reach it. Cell turns a square name and a field name into the source's
 * model index. Type makes that cell current, presses the first character on the grid to open an
 * editor, and types the rest into that editor. Errors collects every message the grid hands to
 * OnEditError.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cctype>

#include "DataPlatformTestSupport.h"
#include "KDMDBGrid.h"
#include "KDMGridHeader.h"

namespace {

// Squares are named FG<row>_<column>, so in the 3 x 4 site FG1_1 is model row 0, FG1_2 row 1, and
// so on along each row of squares.
class KDMDBGridTest : public ::testing::Test {
protected:
    void SetUp() override { Build(3, 4); }
    void TearDown() override
    {
        // The grid was made over *Source, so it goes first and never outlives its model.
        Grid.reset();
        Source.reset();
    }

    void Build(int rows, int cols, int height = 400)
    {
        // The old grid and source were built over the old Site, so both go before Site is
        // replaced.
        Grid.reset();
        Source.reset();
        Site = TTestGrid::Make(rows, cols);
        Source = MakeSource(Site);
        Grid = MakeShippedGrid(*Source);
        Grid->OnEditError = [this](const QString& message) { Errors << message; };
        // Tests pass a small height, such as 200 or 250, when they need rows outside the viewport
        // and a vertical scroll bar.
        Grid->resize(900, height);
        Grid->show();
        Grid->activateWindow();
        // Key clicks and activation need a mapped window, so the grid must be exposed before any
        // test types into it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    }

    QModelIndex Cell(const std::string& square, const std::string& field) const
    {
        // SquareRecord finds the square's record by name, and IndexOf gives the index of that
        // record's row in the field's column.
        return Source->IndexOf(SquareRecord(Site, square).Get(), field);
    }

    // The open cell editor, if any.
    template <class T = QLineEdit>
    T* Editor() const
    {
        // Only a visible child counts, so a hidden child of type T is never taken for the open
        // editor.
        for (T* editor : Grid->findChildren<T*>()) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }

    // Starts editing a cell by typing its first character, as a user does, and types
    // the rest into the editor that opens.
    QLineEdit* Type(const std::string& square, const std::string& field, const char* text)
    {
        // The key press goes to the grid, which edits its current cell, so the cell must be made
        // current first.
        Grid->setCurrentIndex(Cell(square, field));
        // text must hold at least one character; with exactly one, text[1] is the terminator and
        // nothing more is typed.
        QTest::keyClick(Grid.get(), text[0]);
        QLineEdit* editor = Editor();
        // When the first key opened no editor, for example because a hook dropped it, the rest is
        // not typed and null is returned.
        if (editor && text[1])
            QTest::keyClicks(editor, QString::fromUtf8(text + 1));
        return editor;
    }

    TTestGrid Site;
    std::unique_ptr<TKDMDBDataSource> Source;
    std::unique_ptr<TKDMDBGrid> Grid;
    QStringList Errors;
};

TEST_F(KDMDBGridTest, TypingEditsTheCellThroughTheKeyHookAndEnterMovesDown)
{
    Site.Field("FG1_1", "NaturalHA")->SetAsString("9");
    std::string seen;
    // The hook sees every key as a char, the Return below included as '\r'; setting it to 0 drops
    // the key, so "1a2.b5" reaches the editor as "12.5".
    Grid->OnKeyPress = [&](QKeyEvent&, char& key) {
        seen += key;
        if (std::isalpha(static_cast<unsigned char>(key)))
            key = 0;
    };
    QLineEdit* editor = Type("FG1_1", "NaturalHA", "1a2.b5");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("12.5")) << "typing replaces the stored text";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Site.Text("FG1_1", "NaturalHA"), "12.5");
    EXPECT_EQ(seen, "1a2.b5\r");
    // Return commits the text and moves to the same column of the next row, which here is the next
    // square, FG1_2.
    EXPECT_EQ(Grid->currentIndex(), Cell("FG1_2", "NaturalHA")) << "the next record";
    EXPECT_EQ(Editor(), nullptr) << "the editor is closed";
}

TEST_F(KDMDBGridTest, KeyTheHookDropsOpensNoEditor)
{
    int calls = 0;
    Grid->OnKeyPress = [&](QKeyEvent&, char& key) {
        ++calls;
        // The first key is dropped, so the hook runs once and the grid opens no editor for it.
        key = 0;
    };
    Grid->setCurrentIndex(Cell("FG2_2", "NaturalHD"));
    QTest::keyClick(Grid.get(), 'q');
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(KDMDBGridTest, TabCommitsAndMovesRight)
{
    QLineEdit* editor = Type("FG3_2", "NaturalHA", "6.5");
    ASSERT_NE(editor, nullptr);
    // Tab commits like Return but moves one column right within the same record.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(Site.Text("FG3_2", "NaturalHA"), "6.5");
    EXPECT_EQ(Grid->currentIndex(), Cell("FG3_2", "NaturalHB"));
}

TEST_F(KDMDBGridTest, KeyHookMayTypeAnotherCharacter)
{
    Grid->OnKeyPress = [](QKeyEvent&, char& key) {
        // A hook may also replace the key, so "3,75" is typed as "3.75".
        if (key == ',')
            key = '.';
    };
    QLineEdit* editor = Type("FG1_2", "DesignHC", "3,75");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("3.75"));
}

TEST_F(KDMDBGridTest, QueryEditHideMayReplaceTheTextBeforeItIsStored)
{
    std::string record, field;
    QString handed;
    // The hook gets the editor's text, the record and the field before anything is stored;
    // whatever it leaves in text is what gets written, so the typed "8" is stored as "7.5".
    Grid->OnQueryEditHide = [&](QString& text, IKDMRecord* r, IKDMField* f) {
        handed = text;
        record = r->FieldByName("Name")->AsString();
        field = f->Info().Name;
        text = QStringLiteral("7.5");
    };
    QLineEdit* editor = Type("FG2_3", "DesignHB", "8");
    ASSERT_NE(editor, nullptr);
    // Qt::Key_Enter commits just as Qt::Key_Return does.
    QTest::keyClick(editor, Qt::Key_Enter);
    EXPECT_EQ(handed, QStringLiteral("8"));
    EXPECT_EQ(record, "FG2_3");
    EXPECT_EQ(field, "DesignHB");
    EXPECT_EQ(Site.Text("FG2_3", "DesignHB"), "7.5");
}

// The program's handler puts the stored text back for a number that fails its check.
TEST_F(KDMDBGridTest, TextEqualToTheStoredOneWritesNothing)
{
    Site.Field("FG1_3", "DesignHA")->SetAsString("3");
    int calls = 0;
    Grid->OnQueryEditHide = [&](QString& text, IKDMRecord*, IKDMField* f) {
        ++calls;
        // The hook hands back the field's current text "3", so the grid sees no change and emits
        // no dataChanged.
        text = QString::fromStdString(f->AsString());
    };
    QSignalSpy changed(Source.get(), &QAbstractItemModel::dataChanged);
    QLineEdit* editor = Type("FG1_3", "DesignHA", "-.");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Site.Text("FG1_3", "DesignHA"), "3");
}

TEST_F(KDMDBGridTest, EscapeCancelsWithoutTheHook)
{
    Site.Field("FG1_1", "NaturalHB")->SetAsString("5");
    int calls = 0;
    Grid->OnQueryEditHide = [&](QString&, IKDMRecord*, IKDMField*) { ++calls; };
    QLineEdit* editor = Type("FG1_1", "NaturalHB", "99");
    ASSERT_NE(editor, nullptr);
    // Escape closes the editor without calling OnQueryEditHide and keeps the stored "5".
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Site.Text("FG1_1", "NaturalHB"), "5");
    EXPECT_EQ(Editor(), nullptr) << "the editor is closed";
}

TEST_F(KDMDBGridTest, TextTheFieldRefusesIsReportedAndNotStored)
{
    Site.Square(1, 1).SetExtraFillingVolume(4);
    // Square(1, 1) is FG1_1; the field refuses "x1", so one error naming the field is reported and
    // the value stays 4.
    QLineEdit* editor = Type("FG1_1", "ExtraFillingVolume", "x1");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("ExtraFillingVolume")))
        << Errors[0].toStdString();
    EXPECT_EQ(Site.Square(1, 1).ExtraFillingVolume(), 4);
}

TEST_F(KDMDBGridTest, F2EditsAListFieldWithItsItems)
{
    Grid->setCurrentIndex(Cell("FG3_1", "CalcMode"));
    // F2 opens a combo box for a list field, with the three items of CalcMode and the stored
    // value, index 0, selected.
    QTest::keyClick(Grid.get(), Qt::Key_F2);
    auto* combo = Editor<QComboBox>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(Site.Square(3, 1).CalcMode(), 2);
}

// In a tree "-" folds a group; here it starts a negative number.
TEST_F(KDMDBGridTest, MinusTypedOnASubdividedSquareStartsANumber)
{
    // processEvents lets the subdivision reach the source before row 1, FG1_2, is expanded.
    Site.Square(1, 2).Subdivide(2);
    QCoreApplication::processEvents();
    Grid->expand(Source->index(1, 0));
    QLineEdit* editor = Type("FG1_2", "NaturalHC", "-3");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("-3"));
    // "-" must reach the editor as the first character and leave the group expanded.
    EXPECT_TRUE(Grid->isExpanded(Source->index(1, 0)));
}

TEST_F(KDMDBGridTest, LocateFieldUnfoldsTheGroupAndSelectsTheCell)
{
    // With 30 x 6 squares and a 200-pixel height, the target row lies far below the viewport.
    Build(30, 6, 200);
    Site.Square(25, 3).Subdivide(2);
    QCoreApplication::processEvents();
    auto child = SquareRecord(Site, "FG25_3:2_2");
    // FG25_3 is model row (25 - 1) * 6 + (3 - 1) = 146; its group starts folded.
    const QModelIndex parent = Source->index(24 * 6 + 2, 0);
    EXPECT_FALSE(Grid->isExpanded(parent));

    // LocateField unfolds the parent, makes the cell current and selected, and scrolls it into the
    // viewport.
    ASSERT_TRUE(Grid->LocateField(child->FieldByName("NaturalHB").Get()));
    const QModelIndex cell = Source->IndexOf(child.Get(), "NaturalHB");
    EXPECT_TRUE(Grid->isExpanded(parent));
    EXPECT_EQ(Grid->currentIndex(), cell);
    EXPECT_TRUE(Grid->selectionModel()->isSelected(cell));
    EXPECT_EQ(Grid->CurrentRecord(), child);
    EXPECT_TRUE(Grid->viewport()->rect().intersects(Grid->visualRect(cell)));

    auto square = SquareRecord(Site, "FG2_1");
    EXPECT_TRUE(Grid->LocateField(square->FieldByName("Name").Get()));
    EXPECT_EQ(Grid->CurrentRecord(), square);
    // ZeroPointCD has no column in the shipped layout, so LocateField returns false and leaves
    // FG2_1 current.
    EXPECT_FALSE(Grid->LocateField(square->FieldByName("ZeroPointCD").Get())) << "no column";
    EXPECT_EQ(Grid->CurrentRecord(), square);
}

TEST_F(KDMDBGridTest, TitleHeaderMergesCellsAndFollowsSizesAndScrolling)
{
    TKDMGridHeader* header = Grid->TitleHeader();
    ASSERT_EQ(header->TitleRowCount(), 2);
    const int first = ColumnOf(*Source, "DesignHA");
    const int last = ColumnOf(*Source, "DesignHD");
    auto span = [&] {
        int width = 0;
        for (int c = first; c <= last; ++c) width += header->sectionSize(c);
        return width;
    };
    // Every column of a merged caption returns the same rectangle, starting at the first section's
    // viewport position and as wide as all four sections together.
    QRect merged = header->CellRect(0, first);
    EXPECT_EQ(header->CellText(0, first), QStringLiteral("设计标高"));
    for (int c = first; c <= last; ++c) EXPECT_EQ(header->CellRect(0, c), merged);
    EXPECT_EQ(merged.left(), header->sectionViewportPosition(first));
    EXPECT_EQ(merged.width(), span());
    EXPECT_EQ(merged.top(), 0);

    // The corner captions sit below, one section each.
    QRect lower = header->CellRect(1, first + 1);
    EXPECT_EQ(lower.left(), header->sectionViewportPosition(first + 1));
    EXPECT_EQ(lower.width(), header->sectionSize(first + 1));
    // QRect::bottom() is top + height - 1, so the lower row starts right below the merged cell
    // with no gap and ends on the header's last pixel.
    EXPECT_EQ(lower.top(), merged.bottom() + 1);
    EXPECT_EQ(lower.bottom(), header->height() - 1);
    EXPECT_GE(merged.height(), header->fontMetrics().height());

    // A caption with nothing above it spans both rows.
    QRect name = header->CellRect(0, 0);
    EXPECT_EQ(name, header->CellRect(1, 0));
    EXPECT_EQ(name.height(), header->height());

    // Resizing a section inside the span widens the merged cell, and after scrolling the span
    // still starts at its first section's position.
    header->resizeSection(first + 2, 150);
    EXPECT_EQ(header->CellRect(0, first).width(), span());
    Grid->horizontalScrollBar()->setValue(120);
    EXPECT_EQ(header->CellRect(0, last).left(), header->sectionViewportPosition(first));
    EXPECT_EQ(header->CellRect(0, last).width(), span());
}

TEST_F(KDMDBGridTest, FixedColumnStaysAndScrollsWithTheGrid)
{
    // A 250-pixel height over 40 rows gives the vertical scroll bar more than the 10 steps used
    // below.
    Build(40, 4, 250);
    QTreeView* fixed = Grid->FixedColumnView();
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->model(), Source.get());
    // The fixed view shares the grid's model and selection model and shows only column 0, at the
    // grid's width for that column.
    EXPECT_EQ(fixed->selectionModel(), Grid->selectionModel());
    EXPECT_FALSE(fixed->isColumnHidden(0));
    for (int c = 1; c < Source->columnCount(); ++c) EXPECT_TRUE(fixed->isColumnHidden(c));
    EXPECT_EQ(fixed->width(), Grid->columnWidth(0));

    Grid->horizontalScrollBar()->setValue(Grid->horizontalScrollBar()->maximum());
    // Even at the largest horizontal scroll the fixed view sits just inside the grid's frame.
    EXPECT_EQ(fixed->x(), Grid->frameWidth());

    // A merged title that runs under the fixed column keeps its caption in view.
    TKDMGridHeader* header = Grid->TitleHeader();
    const int covered = Grid->columnWidth(0);
    int design = 1;
    while (header->CellText(0, design) != QStringLiteral("设计标高")) ++design;
    // This scroll puts the start of the merged design caption 10 pixels under the fixed column;
    // the caption rectangle then begins at the fixed column's edge while the cell keeps its full
    // width.
    Grid->horizontalScrollBar()->setValue(header->sectionPosition(design) - covered + 10);
    ASSERT_EQ(header->CellRect(0, design).left(), covered - 10);
    EXPECT_EQ(header->CaptionRect(0, design).left(), covered);
    EXPECT_EQ(header->CaptionRect(0, design).right(), header->CellRect(0, design).right());
    Grid->horizontalScrollBar()->setValue(header->sectionPosition(design) - covered);
    EXPECT_EQ(header->CaptionRect(0, design), header->CellRect(0, design));
    ASSERT_GT(Grid->verticalScrollBar()->maximum(), 10);
    Grid->verticalScrollBar()->setValue(10);
    // Vertical scrolling and folding are mirrored between the grid and the fixed view in both
    // directions.
    EXPECT_EQ(fixed->verticalScrollBar()->value(), 10);

    Site.Square(1, 1).Subdivide(2);
    QCoreApplication::processEvents();
    Grid->expand(Source->index(0, 0));
    EXPECT_TRUE(fixed->isExpanded(Source->index(0, 0)));
    fixed->collapse(Source->index(0, 0));
    EXPECT_FALSE(Grid->isExpanded(Source->index(0, 0)));
}

}  // namespace
