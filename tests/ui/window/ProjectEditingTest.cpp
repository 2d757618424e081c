// Edits reaching the project from its window: a value still in its cell editor when a
// command runs, blocks pasted from a spreadsheet, imported matrices, the subdivision's
// offers, the keys after switching views, and the squares that count as 0.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <fstream>

#include "ChildSquare.h"
#include "DataEntryController.h"
#include "DrawingController.h"
#include "EditCommands.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "MainFrm.h"
#include "ProjectFrm.h"
#include "ProjectSnapshot.h"
#include "Render.h"
#include "ResultLabels.h"
#include "SecondDivideFrm.h"
#include "SingleSquare.h"
#include "StringGrid.h"
#include "UiTestSupport.h"

namespace {

struct ProjectEditingTest : ::testing::Test, TMainWindowFixture {
    TProjectForm* Form = nullptr;

    void Open(int rows = 2, int cols = 3)
    {
        Main->resize(1100, 800);
        Main->show();
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        ProcessEvents();
        Form = NewProject("编辑场地", rows, cols);
        ASSERT_TRUE(Form);
        ProcessEvents();
    }
    TSquareGrid& Grid() const { return Form->Grid(); }
    TSingleSquare& Square(int r, int c) const { return *Grid().SquareAt(r, c); }
    TKDMDBGrid& Table() const { return *Form->DataEntry().frmGridInData->ggSquareData; }
    TStringGrid& Natural() const { return *Form->DataEntry().frmGridInData->sgNatureGrid; }

    // The line editor open in the table, if any.
    QLineEdit* TableEditor() const
    {
        for (auto* edit : Table().findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    // Types text into a field of the table, leaving the editor open (no Enter).
    void TypeIntoTable(IKDMRecord* record, const char* field, const QString& text)
    {
        Form->SwitchView(true);
        TKDMDBDataSource& source = *Table().DataSource();
        Table().setCurrentIndex(source.IndexOf(record, field));
        QTest::keyClick(&Table(), text.at(0).toLatin1());
        QLineEdit* editor = TableEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        ASSERT_EQ(editor->text(), text);
    }
    void AnswerSubdivision(int n, bool interpolate, bool ok = true, QString* extraText = nullptr)
    {
        Prompts.Dialogs.push_back([=](QDialog& dialog) {
            auto& form = dynamic_cast<TSecondDivideForm&>(dialog);
            if (extraText)
                *extraText =
                    form.lblExtraVolumes->isHidden() ? QString() : form.lblExtraVolumes->text();
            EXPECT_TRUE(form.CheckInterpolate->isChecked()) << "offered, checked at first";
            form.SpinEdit->setValue(n);
            form.CheckInterpolate->setChecked(interpolate);
            if (ok)
                form.accept();
            else
                form.reject();
            return form.result();
        });
    }
    // Natural elevations at every node: 10 + row, as an import enters them.
    void FillNaturals()
    {
        std::vector<std::vector<std::string>> matrix(Grid().RowCount() + 1);
        for (std::size_t i = 0; i < matrix.size(); ++i)
            matrix[i].assign(Grid().ColCount() + 1, std::to_string(11 + i));
        ASSERT_TRUE(Form->RunEdit(TSetNodeElevations::Matrix(true, matrix)));
    }
    void SetH0(const std::string& h0)
    {
        TProjectSettings settings;
        settings.H0 = h0;
        ASSERT_TRUE(Form->RunEdit(std::make_unique<TSetProjectSettings>(settings)));
    }
};

// A value typed into the table and not yet committed is part of whatever command follows.
TEST_F(ProjectEditingTest, CommandsStoreTheValueStillInTheTablesEditor)
{
    struct TCase {
        const char* Name;
        std::function<void(ProjectEditingTest&)> Run;
    };
    const TCase cases[] = {
        {"Save",
         [](ProjectEditingTest& t) {
             t.Prompts.Files.push_back(QString::fromStdString(t.Files.File("s.ewcdb")));
             QTest::keyClick(t.Main.get(), Qt::Key_S, Qt::ControlModifier);
         }},
        {"SaveAs",
         [](ProjectEditingTest& t) {
             t.Prompts.Files.push_back(QString::fromStdString(t.Files.File("a.ewcdb")));
             t.Main->acFileSaveAs->trigger();
         }},
        {"SwitchView", [](ProjectEditingTest& t) { QTest::keyClick(t.Main.get(), Qt::Key_F5); }},
        {"ExportExcel",
         [](ProjectEditingTest& t) {
             t.Prompts.Files.push_back(std::nullopt);
             t.Main->acExportExcel->trigger();
         }},
        {"ImportElevations",
         [](ProjectEditingTest& t) {
             t.Prompts.Files.push_back(std::nullopt);
             t.Main->acImportNatural->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        TypeIntoTable(Square(1, 1).DataRecord(), "NaturalHB", "101.25");
        EXPECT_EQ(Square(1, 1).NaturalHB(), "");
        c.Run(*this);
        EXPECT_EQ(Square(1, 1).NaturalHB(), "101.25");
        EXPECT_EQ(Square(1, 2).NaturalHA(), "101.25") << "through the square, to its node";
        EXPECT_TRUE(Prompts.Messages().isEmpty());
        Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
        ASSERT_TRUE(CloseProject());
    }
    // The file saved holds it.
    EXPECT_EQ(TTestGrid::Load(Files.File("s.ewcdb")).Square(1, 1).NaturalHB(), "101.25");
}

TEST_F(ProjectEditingTest, CloseAsksAboutTheValueStillInTheEditor)
{
    Open();
    Prompts.Files.push_back(QString::fromStdString(Files.File("c.ewcdb")));
    ASSERT_TRUE(Form->SaveFile());
    ASSERT_FALSE(Form->isWindowModified());
    TypeIntoTable(Square(2, 2).DataRecord(), "NaturalHC", "99");
    Prompts.YesNoCancel.push_back(TQuestionAnswer::Cancel);
    EXPECT_FALSE(CloseProject());
    EXPECT_EQ(Prompts.Texts("yesnocancel").size(), 1) << "the project is modified now";
    EXPECT_TRUE(Form->isWindowModified());
    EXPECT_EQ(Square(2, 2).NaturalHC(), "99");
}

// A text that is no number stops the command with the usual message; the editor keeps it.
TEST_F(ProjectEditingTest, InvalidTextInAnEditorStopsTheCommandAndStays)
{
    Open();
    TypeIntoTable(Square(1, 1).DataRecord(), "NaturalHA", "1.-2");
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Prompts.Messages(), QStringList{"输入的浮点数不合法"});
    EXPECT_TRUE(Prompts.SaveRequests.empty()) << "nothing was saved";
    ASSERT_NE(TableEditor(), nullptr);
    EXPECT_EQ(TableEditor()->text(), "1.-2");
    EXPECT_EQ(Square(1, 1).NaturalHA(), "");

    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_TRUE(Form->TableShown());
    EXPECT_TRUE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_EQ(Prompts.Messages().size(), 2);

    EXPECT_FALSE(CloseProject());
    EXPECT_TRUE(Prompts.Texts("yesnocancel").isEmpty());

    // In a node matrix: a lone minus sign is no number yet.
    QTest::keyClick(TableEditor(), Qt::Key_Escape);
    Form->DataEntry().frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::NaturalTab);
    Natural().setFocus();
    Natural().SetCurrentCell(2, 2);
    auto* editor = qobject_cast<QLineEdit*>(Natural().CellEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "-");
    const int shown = Prompts.Messages().size();
    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_TRUE(Form->TableShown());
    EXPECT_EQ(Prompts.Messages().size(), shown + 1);
    EXPECT_EQ(Form->DataEntry().frmGridInData->pgcGridInData->currentIndex(), TFrame1::NaturalTab);
}

// Back from the table the drawing has the keyboard: F3 zooms without a click.
TEST_F(ProjectEditingTest, DrawingTakesTheFocusWhenShownAgain)
{
    Open();
    QTest::keyClick(Main.get(), Qt::Key_F5);
    ASSERT_TRUE(Form->TableShown());
    ASSERT_TRUE(Table().hasFocus());
    QTest::keyClick(Main.get(), Qt::Key_F5);
    ASSERT_FALSE(Form->TableShown());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == Form->Drawing().GraphicArea ||
                Form->Drawing().GraphicArea->isAncestorOf(focus));
    const int zoom = Form->Drawing().TBXComboBoxItem1->currentIndex();
    QTest::keyClick(focus, Qt::Key_F3);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentIndex(), zoom + 1);
    QTest::keyClick(focus, Qt::Key_F2);
    EXPECT_TRUE(Form->Drawing().cbdetail->isChecked());
}

// The subdivision says what it does to the square's extra volumes, and Cancel keeps them.
TEST_F(ProjectEditingTest, SubdivisionWarnsOfTheExtraVolumesItClears)
{
    Open();
    ASSERT_TRUE(Form->RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{
        {{1, 2}, sfExtraExcavationVolume, "-12.5"}, {{1, 2}, sfExtraFillingVolume, "3"}})));
    Form->Drawing().Renderer->SelectSquare(1, 2);
    QString warning;
    AnswerSubdivision(2, true, false, &warning);
    Form->Drawing().SubdivideSelection();
    EXPECT_TRUE(warning.contains("12.500")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("3.000")) << warning.toStdString();
    EXPECT_EQ(Square(1, 2).GetChildRow(), 0);
    EXPECT_EQ(Square(1, 2).ExtraExcavationVolume(), -12.5);

    AnswerSubdivision(2, true, true, &warning);
    Form->Drawing().SubdivideSelection();
    EXPECT_EQ(Square(1, 2).GetChildRow(), 2);
    EXPECT_EQ(Square(1, 2).ExtraFillingVolume(), 0);

    // No extras, no warning.
    Form->Drawing().Renderer->SelectSquare(2, 2);
    AnswerSubdivision(2, true, false, &warning);
    Form->Drawing().SubdivideSelection();
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_EQ(Prompts.Unanswered, 0);
}

// Taken, the offer fills the new nodes, which the table shows grey until typed over.
TEST_F(ProjectEditingTest, SubdivisionFillsTheNewNodesWhenAsked)
{
    Open();
    FillNaturals();
    SetH0("11.5");
    Form->Drawing().Renderer->SelectSquare(1, 1);
    AnswerSubdivision(2, true);
    Form->Drawing().SubdivideSelection();
    TChildSquare& child = *Square(1, 1).ChildAt(1, 1);
    EXPECT_EQ(child.NaturalHC(), "11.5");
    EXPECT_TRUE(child.CanCalc());

    Form->SwitchView(true);
    TKDMDBDataSource& source = *Table().DataSource();
    auto foreground = [&](IKDMRecord* record, const char* field) {
        return source.data(source.IndexOf(record, field), Qt::ForegroundRole).value<QColor>();
    };
    const QColor grey(0x80, 0x80, 0x80);
    Table().LocateField(child.DataRecord()->FindField("Name").Get());
    EXPECT_EQ(foreground(child.DataRecord(), "NaturalHC"), grey);
    EXPECT_NE(foreground(child.DataRecord(), "NaturalHA"), grey) << "the parent's corner";
    TypeIntoTable(child.DataRecord(), "NaturalHC", "12");
    QTest::keyClick(TableEditor(), Qt::Key_Return);
    EXPECT_NE(foreground(child.DataRecord(), "NaturalHC"), grey);
    EXPECT_EQ(Square(1, 1).ChildAt(2, 2)->NaturalHA(), "12");

    // Declined, the new nodes wait for the user.
    Form->SwitchView(false);
    Form->Drawing().Renderer->SelectSquare(2, 3);
    AnswerSubdivision(3, false);
    Form->Drawing().SubdivideSelection();
    EXPECT_EQ(Square(2, 3).ChildAt(2, 2)->NaturalHA(), "");
    EXPECT_FALSE(Square(2, 3).ChildAt(2, 2)->CanCalc());
}

// A block copied from a spreadsheet lands at the current cell, or nowhere when any part
// of it is wrong.
TEST_F(ProjectEditingTest, PastingABlockIntoTheNaturalMatrix)
{
    Open();
    Form->SwitchView(true);
    Form->DataEntry().frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::NaturalTab);
    Natural().setFocus();
    Natural().SetCurrentCell(2, 2);
    QWidget* editor = Natural().CellEditor();
    ASSERT_NE(editor, nullptr);
    auto paste = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(Natural().CellEditor(), Qt::Key_V, Qt::ControlModifier);
    };
    paste("10.5\t11\r\n12\t\r\n");
    EXPECT_EQ(Square(1, 1).NaturalHC(), "10.5");
    EXPECT_EQ(Square(2, 2).NaturalHA(), "10.5");
    EXPECT_EQ(Square(1, 2).NaturalHC(), "11");
    EXPECT_EQ(Square(2, 1).NaturalHC(), "12");
    EXPECT_EQ(Natural().Cells(3, 2), "11");
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    struct TCase {
        const char* Text;
        const char* Says;
    };
    const TCase refused[] = {
        {"1\t2\n3\tabc\n", "粘贴的内容不是一块数字"},
        {"1\t2\n3\n", "粘贴的内容不是一块数字"},
        {"1,2,3,4\n", "超出了矩阵"},
        {"1\n2\n3\n", "超出了矩阵"},
    };
    for (const auto& c : refused) {
        paste(c.Text);
        ASSERT_FALSE(Prompts.Messages().isEmpty());
        EXPECT_TRUE(Prompts.Messages().back().contains(QString::fromUtf8(c.Says)))
            << Prompts.Messages().back().toStdString();
        EXPECT_EQ(Square(1, 1).NaturalHC(), "10.5") << c.Text;
        EXPECT_EQ(Square(1, 2).NaturalHC(), "11") << c.Text;
    }
    EXPECT_EQ(Prompts.Messages().size(), 4);
}

TEST_F(ProjectEditingTest, PastingABlockIntoTheTable)
{
    Open();
    Form->SwitchView(true);
    TKDMDBDataSource& source = *Table().DataSource();
    Table().setCurrentIndex(source.IndexOf(Square(1, 1).DataRecord(), "NaturalHA"));
    QGuiApplication::clipboard()->setText("20,21\n22,23\n");
    QTest::keyClick(&Table(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Square(1, 1).NaturalHA(), "20");
    // The next row, FG1_2, shares node (1, 2): its value comes later and stays, as typed.
    EXPECT_EQ(Square(1, 2).NaturalHA(), "22");
    EXPECT_EQ(Square(1, 1).NaturalHB(), "22");
    EXPECT_EQ(Square(1, 2).NaturalHB(), "23");
    EXPECT_EQ(Square(1, 3).NaturalHA(), "23") << "through the square, to its node";
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    // Into a column of lists nothing goes.
    Table().setCurrentIndex(source.IndexOf(Square(2, 1).DataRecord(), "NaturalHA"));
    QGuiApplication::clipboard()->setText(QString("1") + QString("\t9").repeated(40));
    QTest::keyClick(&Table(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].contains("未写入任何值"));
    EXPECT_EQ(Square(2, 1).NaturalHA(), "");
}

// The batch tool's CSV import, from the File menu, with its checks.
TEST_F(ProjectEditingTest, ImportingAMatrixFromTheFileMenu)
{
    Open(1, 2);
    const std::string good = Files.File("natural.csv");
    std::ofstream(good) << "10,10.5,11\n9.5,,10.5\n";
    Prompts.Files.push_back(QString::fromStdString(good));
    Main->acImportNatural->trigger();
    ASSERT_EQ(Prompts.OpenRequests.size(), 1u);
    EXPECT_EQ(Prompts.OpenRequests[0].Title, "导入自然标高矩阵");
    EXPECT_EQ(Square(1, 2).NaturalHA(), "10.5");
    EXPECT_EQ(Square(1, 2).NaturalHD(), "");
    EXPECT_EQ(Square(1, 2).NaturalHC(), "10.5");
    EXPECT_EQ(Prompts.Messages(), QStringList{"已导入 6 个角点的自然标高。"});

    const std::string bad = Files.File("design.csv");
    std::ofstream(bad) << "10,10,10\n10,x,10\n";
    Prompts.Files.push_back(QString::fromStdString(bad));
    Main->acImportDesign->trigger();
    ASSERT_EQ(Prompts.Messages().size(), 2);
    EXPECT_TRUE(Prompts.Messages()[1].contains(QString::fromStdString(bad + ":2:2")));
    EXPECT_EQ(Square(1, 1).StoredDesignH(cnA), "") << "nothing written";
}

// The result bar counts the squares that count as 0; a click selects the first and says
// which they are and why.
TEST_F(ProjectEditingTest, ResultBarCountsAndListsTheUncomputedSquares)
{
    Open();
    Main->UpdateUncomputed();
    EXPECT_EQ(Main->btnUncomputed->text(), "未计算: 6");
    FillNaturals();
    SetH0("11");
    ASSERT_TRUE(Form->RunEdit(
        std::make_unique<TSetNodeElevations>(true, std::vector<TNodeElevation>{{2, 3, ""}})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main->btnUncomputed->text() == "未计算: 4"; }));

    Main->btnUncomputed->click();
    EXPECT_EQ(Form->Drawing().Renderer->Selection(), Form->Drawing().Renderer->Root().CellAt(1, 2));
    ASSERT_EQ(Prompts.Messages().size(), 1);
    const QString list = Prompts.Messages()[0];
    EXPECT_TRUE(list.startsWith("以下 4 个方格无法计算")) << list.toStdString();
    EXPECT_TRUE(list.contains("FG1_2：角点 C 缺少自然标高")) << list.toStdString();
    EXPECT_TRUE(list.contains("FG2_3：角点 A 缺少自然标高")) << list.toStdString();

    // An automatic H0 says how many counted squares it left out.
    QWidget* note = Main->findChild<QLabel*>("lblH0Note");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    TProjectSettings automatic;
    automatic.AutoH0 = true;
    ASSERT_TRUE(Form->RunEdit(std::make_unique<TSetProjectSettings>(automatic)));
    Main->UpdateUncomputed();
    ProcessEvents();
    EXPECT_TRUE(note->isVisible()) << static_cast<QLabel*>(note)->text().toStdString();
    EXPECT_EQ(static_cast<QLabel*>(note)->text(), "（4 个方格缺少自然标高，未计入平均）");
    // The mean of the other two squares: (11.5 + 12.5) / 2.
    EXPECT_EQ(Main->lblH0->text(), "12.000");

    // In the table view the row is selected instead.
    Form->SwitchView(true);
    Main->btnUncomputed->click();
    ASSERT_TRUE(Table().CurrentRecord());
    EXPECT_EQ(Table().CurrentRecord()->FieldByName("Name")->AsString(), "FG1_2");
}

// A value committed from the table's editor by a command (Save) is one step of the undo
// history like a typed one: undone, the project is as before.
TEST_F(ProjectEditingTest, ValueCommittedByACommandIsUndoneLikeATypedOne)
{
    Open();
    // The project's values, without the path that saving records.
    auto values = [&] {
        TProjectSnapshot snapshot = SnapshotOf(*Form->Document().Model());
        snapshot.erase("Project/0.SavePath");
        return snapshot;
    };
    const TProjectSnapshot before = values();
    const int steps = Form->UndoStack().count();
    TypeIntoTable(Square(2, 1).DataRecord(), "NaturalHB", "98.5");
    Prompts.Files.push_back(QString::fromStdString(Files.File("u.ewcdb")));
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Square(2, 2).NaturalHA(), "98.5");
    EXPECT_EQ(Form->UndoStack().count(), steps + 1);
    EXPECT_TRUE(Form->UndoStack().isClean()) << "saved with the value";
    Main->acUndo->trigger();
    EXPECT_EQ(values(), before);
    EXPECT_TRUE(Form->isWindowModified());
}

// A pasted block, in a matrix or the table, and an imported matrix are one step each:
// one undo takes the whole of it back, and the matrix on screen follows.
TEST_F(ProjectEditingTest, PastesAndImportsAreOneStepOfTheHistory)
{
    Open(1, 2);
    const std::string csv = Files.File("n.csv");
    std::ofstream(csv) << "1,2,3\n4,5,6\n";
    struct TCase {
        const char* Name;
        std::function<void()> Edit;
    };
    // Node (1, 1) as the natural matrix shows it, the matrix brought to the front.
    auto ShownNatural = [&] {
        Form->SwitchView(true);
        Form->DataEntry().frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::NaturalTab);
        return Natural().Cells(1, 1).toStdString();
    };
    const TCase cases[] = {
        {"matrix",
         [&] {
             Form->SwitchView(true);
             Form->DataEntry().frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::NaturalTab);
             Natural().setFocus();
             Natural().SetCurrentCell(1, 1);
             QGuiApplication::clipboard()->setText("7\t8\n9\t10\n");
             QTest::keyClick(&Natural(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"table",
         [&] {
             Form->SwitchView(true);
             TKDMDBDataSource& source = *Table().DataSource();
             Table().setCurrentIndex(source.IndexOf(Square(1, 1).DataRecord(), "NaturalHA"));
             QGuiApplication::clipboard()->setText("20\t21\n");
             QTest::keyClick(&Table(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"import",
         [&] {
             Prompts.Files.push_back(QString::fromStdString(csv));
             Main->acImportNatural->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProjectSnapshot before = SnapshotOf(*Form->Document().Model());
        const int steps = Form->UndoStack().count();
        c.Edit();
        ASSERT_EQ(Form->UndoStack().count(), steps + 1);
        const TProjectSnapshot after = SnapshotOf(*Form->Document().Model());
        EXPECT_NE(after, before);
        EXPECT_EQ(ShownNatural(), Square(1, 1).NaturalHA());
        Main->acUndo->trigger();
        EXPECT_EQ(SnapshotOf(*Form->Document().Model()), before);
        EXPECT_EQ(ShownNatural(), Square(1, 1).NaturalHA());
        Main->acRedo->trigger();
        EXPECT_EQ(SnapshotOf(*Form->Document().Model()), after);
    }
    EXPECT_EQ(Prompts.Messages(), QStringList{"已导入 6 个角点的自然标高。"});
}

// An edit typed into the table moves the totals on the result bar and in the table's
// total row at once, and so does its undo.
TEST_F(ProjectEditingTest, TableEditsUpdateTheTotals)
{
    Open();
    FillNaturals();
    SetH0("12");
    auto bar = [&] { return QStringList{Main->lalexcavation->text(), Main->lblFilling->text()}; };
    auto expected = [&] {
        const TResultLabels labels = ResultLabelsOf(Grid());
        return QStringList{QString::fromStdString(labels.Excavation),
                           QString::fromStdString(labels.Filling)};
    };
    const QStringList first = bar();
    ASSERT_EQ(first, expected());
    Form->SwitchView(true);
    TKDMDBDataSource& source = *Table().DataSource();
    const int fillColumn = source.IndexOf(Square(1, 1).DataRecord(), "FillingVolume").column();
    auto totalShown = [&] {
        const QModelIndex total = source.FlatIndex(source.FlatRowCount() - 1, fillColumn);
        EXPECT_TRUE(source.IsTotalRow(total));
        return source.data(total, Qt::DisplayRole).toString();
    };
    const QString firstTotal = totalShown();

    // A natural elevation and a square's own design elevation, typed and entered.
    for (const char* field : {"NaturalHA", "DesignHC"}) {
        SCOPED_TRACE(field);
        const QStringList was = bar();
        const QString wasTotal = totalShown();
        TypeIntoTable(Square(1, 1).DataRecord(), field, "5");
        QTest::keyClick(TableEditor(), Qt::Key_Return);
        EXPECT_NE(bar(), was);
        EXPECT_EQ(bar(), expected());
        EXPECT_NE(totalShown(), wasTotal);
    }
    Main->acUndo->trigger();
    Main->acUndo->trigger();
    EXPECT_EQ(bar(), first);
    EXPECT_EQ(totalShown(), firstTotal);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

}  // namespace
