// The project window's data-entry views: the node matrices, the table of squares, the
// switch between them and the drawing, and the square dialog opened from the drawing.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "ChildSquare.h"
#include "DataEntryController.h"
#include "DrawingController.h"
#include "GraphiInputFrm.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "ProjectCommands.h"
#include "ProjectFrm.h"
#include "Render.h"
#include "SecondDivideFrm.h"
#include "SingleSquare.h"
#include "StringGrid.h"
#include "UiTestSupport.h"

namespace {

// Natural elevations of the four corners A, B, C, D.
using TCorners = std::array<std::string, 4>;

struct ProjectDataEntryTest : ::testing::Test, TMainWindowFixture {
    TProjectForm* Form = nullptr;

    // A shown project of 2 rows and 3 columns, as in the examples of the matrices.
    void Open(int rows = 2, int cols = 3)
    {
        Main->resize(1100, 800);
        Main->show();
        QApplication::setActiveWindow(Main.get());
        // The start-up look for working copies left behind runs first, finding none.
        ProcessEvents();
        Form = NewProject("录入场地", rows, cols);
        ASSERT_TRUE(Form);
        ProcessEvents();
    }
    TSquareGrid& Grid() const { return Form->Grid(); }
    TSingleSquare& Square(int r, int c) const { return *Grid().SquareAt(r, c); }
    TStringGrid& Natural() const { return *Form->DataEntry().frmGridInData->sgNatureGrid; }
    TStringGrid& Design() const { return *Form->DataEntry().frmGridInData->sgDesignGrid; }
    TKDMDBGrid& Table() const { return *Form->DataEntry().frmGridInData->ggSquareData; }
    TCorners NaturalOf(int r, int c) const
    {
        auto& s = Square(r, c);
        return {s.NaturalHA(), s.NaturalHB(), s.NaturalHC(), s.NaturalHD()};
    }
    void ShowTab(int index) const
    {
        Form->SwitchView(true);
        Form->DataEntry().frmGridInData->pgcGridInData->setCurrentIndex(index);
    }
    void Subdivide(int r, int c, int n) const { SubdivideSquare(Form->Document(), r, c, n); }
    // The same with the drawing's cells, as the subdivision command leaves them.
    void SubdivideDrawn(int r, int c, int n) const
    {
        Subdivide(r, c, n);
        Form->Drawing().Renderer->Root().CellAt(r, c)->Subdivide(n, n, true);
        Form->Drawing().Renderer->Root().BindGrid(Grid());
    }
};

TEST_F(ProjectDataEntryTest, MatricesHaveACellPerNodeUnderNumberedHeaders)
{
    Open();
    for (TStringGrid* matrix : {&Natural(), &Design()}) {
        EXPECT_EQ(matrix->ColCount(), 5);
        EXPECT_EQ(matrix->RowCount(), 4);
        EXPECT_EQ(matrix->Cells(1, 0), "1");
        EXPECT_EQ(matrix->Cells(4, 0), "4");
        EXPECT_EQ(matrix->Cells(0, 1), "1");
        EXPECT_EQ(matrix->Cells(0, 3), "3");
    }
    auto* tabs = Form->DataEntry().frmGridInData->pgcGridInData;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "表格输入标高数据");
    EXPECT_EQ(tabs->tabText(1), "矩阵输入自然标高");
    EXPECT_EQ(tabs->tabText(2), "矩阵输入设计标高");
}

// A value typed at a node reaches the corner of every square around it, and nothing else.
TEST_F(ProjectDataEntryTest, MatrixWriteReachesEverySquareAroundTheNode)
{
    Open();
    Form->DataEntry().frmGridInDatasgNatureGridSetEditText(2, 2, "12.5");
    EXPECT_EQ(NaturalOf(1, 1), (TCorners{"", "", "12.5", ""}));
    EXPECT_EQ(NaturalOf(1, 2), (TCorners{"", "", "", "12.5"}));
    EXPECT_EQ(NaturalOf(2, 1), (TCorners{"", "12.5", "", ""}));
    EXPECT_EQ(NaturalOf(2, 2), (TCorners{"12.5", "", "", ""}));
    EXPECT_EQ(NaturalOf(1, 3), (TCorners{"", "", "", ""}));

    Form->DataEntry().frmGridInDatasgNatureGridSetEditText(1, 1, "9");
    EXPECT_EQ(NaturalOf(1, 1), (TCorners{"9", "", "12.5", ""}));
    EXPECT_EQ(NaturalOf(1, 2), (TCorners{"", "", "", "12.5"}));

    Form->DataEntry().frmGridInDatasgDesignGridSetEditText(4, 3, "11");
    EXPECT_EQ(Square(2, 3).StoredDesignH(cnC), "11");
    EXPECT_EQ(Square(2, 2).StoredDesignH(cnC), "");
    // An empty text clears the node.
    Form->DataEntry().frmGridInDatasgNatureGridSetEditText(2, 2, "");
    EXPECT_EQ(NaturalOf(2, 2), (TCorners{"", "", "", ""}));
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// Typed with the keyboard: letters never arrive, a lone minus sign is no number yet and
// says so once, and the value is written as soon as digits follow.
TEST_F(ProjectDataEntryTest, TypingIntoTheNaturalMatrixFiltersChecksAndWritesAsYouType)
{
    Open();
    ShowTab(TFrame1::NaturalTab);
    Natural().setFocus();
    Natural().SetCurrentCell(3, 2);
    auto* editor = qobject_cast<QLineEdit*>(Natural().CellEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "-x2,");
    EXPECT_EQ(editor->text(), "-2");
    EXPECT_EQ(Prompts.Messages(), QStringList{"输入的浮点数不合法"});
    EXPECT_EQ(Square(1, 2).NaturalHC(), "-2");
    QTest::keyClicks(editor, ".75");
    EXPECT_EQ(Square(2, 3).NaturalHA(), "-2.75");
    EXPECT_EQ(Square(1, 3).NaturalHD(), "-2.75");
    EXPECT_EQ(Prompts.Messages().size(), 1);
    // Tab moves on to the next node, whose editor is open at once.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(Natural().Col(), 4);
    EXPECT_EQ(Natural().Row(), 2);
}

TEST_F(ProjectDataEntryTest, MatricesAreFilledWhenTheirTabIsShownWithTheDesignFallbacks)
{
    Open();
    Grid().SetH0("50");
    Square(1, 1).SetH0("51");
    Grid().SetNodeNatural(2, 2, "48.5");
    Square(2, 3).SetDesignHC("52.25");
    Square(1, 3).SetH0("53");
    Square(2, 1).SetH0("54");
    ShowTab(TFrame1::NaturalTab);
    EXPECT_EQ(Natural().Cells(2, 2), "48.5");
    EXPECT_EQ(Natural().Cells(1, 1), "");

    ShowTab(TFrame1::DesignTab);
    // Node (1, 1) is only square (1, 1)'s A: its own H0. Node (2, 2) is written last by
    // square (2, 2)'s A, which falls back to the project.
    EXPECT_EQ(Design().Cells(1, 1), "51");
    EXPECT_EQ(Design().Cells(2, 1), "50");
    EXPECT_EQ(Design().Cells(2, 2), "50");
    EXPECT_EQ(Design().Cells(4, 3), "52.25");
    // The right edge shows corner B of its row's last square, the bottom edge corner D of
    // its column's last square, whatever the square before it holds.
    EXPECT_EQ(Design().Cells(4, 1), "53");
    EXPECT_EQ(Design().Cells(4, 2), "50");
    EXPECT_EQ(Design().Cells(1, 3), "54");
    EXPECT_EQ(Design().Cells(2, 3), "50");

    // Shown again, the natural matrix shows what changed meanwhile.
    Grid().SetNodeNatural(3, 4, "47");
    ShowTab(TFrame1::NaturalTab);
    EXPECT_EQ(Natural().Cells(4, 3), "47");
}

struct TTableWrite {
    const char* Field;
    const char* Text;
};

// The table writes a natural elevation through the square, so the shared node follows;
// any other field only into its own record.
TEST_F(ProjectDataEntryTest, TableWriteOfANaturalElevationReachesTheSharedNode)
{
    Open();
    IKDMRecord* record = Square(1, 1).DataRecord();
    QString text = "30.5";
    auto natural = record->FieldByName("NaturalHB");
    Form->DataEntry().frmGridInDataggSquareDataQueryEditHide(text, record, natural.Get());
    EXPECT_EQ(text, "30.5");
    EXPECT_EQ(Square(1, 1).NaturalHB(), "30.5");
    EXPECT_EQ(Square(1, 2).NaturalHA(), "30.5");

    text = "31";
    auto design = record->FieldByName("DesignHB");
    Form->DataEntry().frmGridInDataggSquareDataQueryEditHide(text, record, design.Get());
    EXPECT_EQ(text, "31");
    // The grid itself stores the design text into this record alone.
    EXPECT_EQ(Square(1, 2).StoredDesignH(cnA), "");
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

TEST_F(ProjectDataEntryTest, RejectedTableTextIsUndoneToTheStoredValue)
{
    Open();
    Square(1, 1).SetNaturalHA("12");
    IKDMRecord* record = Square(1, 1).DataRecord();
    auto field = record->FieldByName("NaturalHA");
    for (const char* bad : {"1.-2", "-", "5-", ".5"}) {
        QString text = bad;
        Form->DataEntry().frmGridInDataggSquareDataQueryEditHide(text, record, field.Get());
        EXPECT_EQ(text, "12") << bad;
    }
    EXPECT_EQ(Prompts.Messages().size(), 4);
    EXPECT_EQ(Square(1, 1).NaturalHA(), "12");
}

// A child square's row writes through the child, so its neighbours in the subdivision
// follow.
TEST_F(ProjectDataEntryTest, TableWriteOnAChildRowReachesTheOtherChildren)
{
    Open();
    Subdivide(1, 1, 2);
    TChildSquare* child = Square(1, 1).ChildAt(1, 1);
    QString text = "20";
    auto field = child->DataRecord()->FieldByName("NaturalHC");
    Form->DataEntry().frmGridInDataggSquareDataQueryEditHide(text, child->DataRecord(),
                                                             field.Get());
    EXPECT_EQ(Square(1, 1).ChildAt(2, 2)->NaturalHA(), "20");
    EXPECT_EQ(Square(1, 1).ChildAt(1, 2)->NaturalHD(), "20");
}

// The table as the user types into it: the key filter, the write of a natural elevation
// through its square, a refused number put back, and a list field that is no number.
TEST_F(ProjectDataEntryTest, TypingIntoTheTable)
{
    Open();
    Form->SwitchView(true);
    TKDMDBGrid& table = Table();
    TKDMDBDataSource& source = *table.DataSource();
    auto type = [&](TSingleSquare& square, const char* field, const QString& text) {
        table.setCurrentIndex(source.IndexOf(square.DataRecord(), field));
        QTest::keyClick(&table, text.at(0).toLatin1());
        QLineEdit* editor = nullptr;
        for (auto* edit : table.findChildren<QLineEdit*>())
            if (edit->isVisible())
                editor = edit;
        if (!editor)
            return false;
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    };
    ASSERT_TRUE(type(Square(1, 1), "NaturalHB", "3x0.5"));
    EXPECT_EQ(Square(1, 1).NaturalHB(), "30.5");
    EXPECT_EQ(Square(1, 2).NaturalHA(), "30.5");
    EXPECT_EQ(Square(2, 2).NaturalHA(), "");
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    ASSERT_TRUE(type(Square(2, 1), "DesignHA", "1.-2"));
    EXPECT_EQ(Prompts.Messages(), QStringList{"输入的浮点数不合法"});
    EXPECT_EQ(Square(2, 1).StoredDesignH(cnA), "");

    // F2 belongs to the drawing's texts; a double click opens the list.
    QModelIndex mode = source.IndexOf(Square(2, 1).DataRecord(), "CalcMode");
    ASSERT_TRUE(table.LocateField(Square(2, 1).DataRecord()->FieldByName("CalcMode").Get()));
    QPoint at = table.visualRect(mode).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
    QComboBox* list = nullptr;
    for (auto* combo : table.findChildren<QComboBox*>())
        if (combo->isVisible())
            list = combo;
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Square(2, 1).CalcMode(), 1);
    EXPECT_EQ(Prompts.Messages().size(), 1);
}

TEST(ProjectFormNames, ParseSquareName)
{
    struct TCase {
        const char* Name;
        std::optional<TSquareNameParts> Parts;
    };
    const TCase cases[] = {
        {"FG1_1", TSquareNameParts{1, 1, -1, -1}},
        {"FG12_305", TSquareNameParts{12, 305, -1, -1}},
        {"FG3_4:2_10", TSquareNameParts{3, 4, 2, 10}},
        {"FG", std::nullopt},
        {"FG1", std::nullopt},
        {"FGa_b", std::nullopt},
        {"合计", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDataEntryController::ParseSquareName(c.Name), c.Parts) << c.Name;
    EXPECT_EQ(TDataEntryController::FieldIndex("NaturalHA"), 0);
    EXPECT_EQ(TDataEntryController::FieldIndex("NaturalHD"), 3);
    EXPECT_EQ(TDataEntryController::FieldIndex("OnlyCalcByUser"), 13);
    EXPECT_EQ(TDataEntryController::FieldIndex("naturalha"), 14);
}

TEST_F(ProjectDataEntryTest, SwitchingToTheTablePutsTheCursorOnTheSelectedSquare)
{
    Open();
    Form->SwitchView(true);
    EXPECT_EQ(Form->CurSquareName, "FG1_1");
    EXPECT_EQ(Form->DataEntry().frmGridInData->pgcGridInData->currentIndex(), TFrame1::TableTab);
    ASSERT_TRUE(Table().CurrentRecord());
    EXPECT_EQ(Table().CurrentRecord()->FieldByName("Name")->AsString(), "FG1_1");
    Form->SwitchView(false);

    Form->Drawing().Renderer->SelectSquare(2, 3);
    Form->SwitchView(true);
    EXPECT_EQ(Table().CurrentRecord()->FieldByName("Name")->AsString(), "FG2_3");
    Form->SwitchView(false);

    SubdivideDrawn(1, 2, 3);
    Form->Drawing().Renderer->SelectSquare(1, 2, 3, 2);
    Form->SwitchView(true);
    EXPECT_EQ(Form->CurSquareName, "FG1_2:3_2");
    EXPECT_EQ(Table().CurrentRecord()->FieldByName("Name")->AsString(), "FG1_2:3_2");
}

TEST_F(ProjectDataEntryTest, SwitchingToTheDrawingSelectsTheSquareOfTheTableRow)
{
    Open();
    Form->SwitchView(true);
    ASSERT_TRUE(Table().LocateField(Square(2, 2).DataRecord()->FindField("Name").Get()));
    Form->SwitchView(false);
    ASSERT_TRUE(Form->Drawing().Renderer->Selection());
    EXPECT_EQ(Form->Drawing().Renderer->Selection(), Form->Drawing().Renderer->Root().CellAt(2, 2));
    EXPECT_EQ(Form->CurSquareName, "FG2_2");

    // A subdivided square selects its first child.
    SubdivideDrawn(1, 3, 2);
    Form->SwitchView(true);
    ASSERT_TRUE(Table().LocateField(Square(1, 3).DataRecord()->FindField("Name").Get()));
    Form->SwitchView(false);
    EXPECT_EQ(Form->Drawing().Renderer->Selection(),
              Form->Drawing().Renderer->Root().CellAt(1, 3)->CellAt(1, 1));

    // A child square's row selects that child.
    Form->SwitchView(true);
    TChildSquare* child = Square(1, 3).ChildAt(2, 1);
    ASSERT_TRUE(Table().LocateField(child->DataRecord()->FindField("Name").Get()));
    Form->SwitchView(false);
    EXPECT_EQ(Form->CurSquareName, "FG1_3:2_1");
    EXPECT_EQ(Form->Drawing().Renderer->Selection(),
              Form->Drawing().Renderer->Root().CellAt(1, 3)->CellAt(2, 1));
}

// The dialog opens on the selection, and its steps move the selection with it.
TEST_F(ProjectDataEntryTest, SquareDialogStepsTheDrawingsSelection)
{
    Open();
    Form->Drawing().Renderer->SelectSquare(1, 2);
    std::vector<TSquareGraphic*> seen;
    Prompts.Dialogs.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TGraphicInDataForm&>(dialog);
        EXPECT_EQ(form.lblSquareName->text(), "FG1_2");
        form.acNextExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        form.acLastExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        form.acPreExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        form.acFirstExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        form.acCloseExecute();
        return QDialog::Accepted;
    });
    Form->Drawing().TBXItempopmenu1->trigger();
    EXPECT_EQ(Prompts.Unanswered, 0);
    auto& root = Form->Drawing().Renderer->Root();
    EXPECT_EQ(seen, (std::vector<TSquareGraphic*>{root.CellAt(1, 3), root.CellAt(2, 3),
                                                  root.CellAt(2, 2), root.CellAt(1, 1)}));
}

TEST_F(ProjectDataEntryTest, SquareDialogOnAChildStepsAmongTheChildren)
{
    Open();
    SubdivideDrawn(2, 2, 2);
    Form->Drawing().Renderer->SelectSquare(2, 2, 1, 2);
    std::vector<TSquareGraphic*> seen;
    Prompts.Dialogs.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TGraphicInDataForm&>(dialog);
        EXPECT_EQ(form.lblSquareName->text(), "FG2_2:1_2");
        form.acLastExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        form.acFirstExecute();
        seen.push_back(Form->Drawing().Renderer->Selection());
        return QDialog::Accepted;
    });
    Form->Drawing().ShowSquareDialog();
    auto* parent = Form->Drawing().Renderer->Root().CellAt(2, 2);
    EXPECT_EQ(seen, (std::vector<TSquareGraphic*>{parent->CellAt(2, 2), parent->CellAt(1, 1)}));
}

TEST_F(ProjectDataEntryTest, NoDialogWithoutASelection)
{
    Open();
    const auto shown = Prompts.Texts("dialog").size();
    Form->Drawing().ShowSquareDialog();
    EXPECT_EQ(Prompts.Texts("dialog").size(), shown);
}

}  // namespace

// The main window's export reads the project's table, built for it if it was never shown.
TEST_F(ProjectDataEntryTest, ExportExcelWritesTheTableWhicheverViewShows)
{
    Open();
    ASSERT_EQ(Form->DataEntry().dsSquareAndChildSquare, nullptr)
        << "the table is made when first needed";
    const QString path = QString::fromStdString(Files.File("录入场地.xls"));
    Prompts.Files.push_back(path);
    Main->acExportExcel->trigger();

    ASSERT_EQ(Prompts.SaveRequests.size(), 1u);
    const TSaveFileRequest& request = Prompts.SaveRequests[0];
    EXPECT_EQ(request.Title, "导出到Excel文件");
    EXPECT_EQ(request.Filter, "Excel文件|*.xls|Excel 2007 文件|*.xlsx|所有文件|*.*");
    EXPECT_EQ(request.DefaultExt, "xls");
    EXPECT_TRUE(request.OverwritePrompt);
    EXPECT_EQ(Prompts.Messages(), QStringList({"导出到Excel文件完成"}));
    EXPECT_TRUE(Prompts.Errors().isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(8).toHex(), "d0cf11e0a1b11ae1") << "a compound file";
    EXPECT_NE(Form->DataEntry().dsSquareAndChildSquare, nullptr);
}

TEST_F(ProjectDataEntryTest, ExportExcelToAFileThatCannotBeWrittenShowsWhy)
{
    Open();
    Prompts.Files.push_back(QString::fromStdString(Files.File("no-such-folder/site.xls")));
    Main->acExportExcel->trigger();
    ASSERT_EQ(Prompts.Errors().size(), 1);
    EXPECT_TRUE(Prompts.Errors()[0].startsWith(QStringLiteral("文件无法保存")));
    EXPECT_TRUE(Prompts.Messages().isEmpty());

    // Cancelled: nothing asked beyond the dialog, nothing shown.
    Prompts.Files.push_back(std::nullopt);
    Main->acExportExcel->trigger();
    EXPECT_EQ(Prompts.SaveRequests.size(), 2u);
    EXPECT_EQ(Prompts.Errors().size(), 1);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// The matrix in view shows a value as soon as anything writes it (here a command, as an
// import would), the other matrix is filled when its page comes to the front, and the
// drawing follows a subdivision made without it.
TEST_F(ProjectDataEntryTest, ViewsFollowEditsMadeElsewhere)
{
    Open();
    ShowTab(TFrame1::NaturalTab);
    SetNodeElevation(Form->Document(), 2, 3, true, "14.25");
    EXPECT_EQ(Natural().Cells(3, 2), "14.25");
    SetNodeElevation(Form->Document(), 3, 4, false, "9.5");
    EXPECT_EQ(Natural().Cells(4, 3), "");
    ShowTab(TFrame1::DesignTab);
    EXPECT_EQ(Design().Cells(4, 3), "9.5");
    // Design nodes left empty show the project's H0 as soon as it changes.
    Grid().SetH0("12");
    EXPECT_EQ(Design().Cells(1, 1), "12");
    EXPECT_EQ(Design().Cells(4, 3), "9.5");

    Subdivide(2, 2, 3);
    TSquareGraphic* cell = Form->Drawing().Renderer->Root().CellAt(2, 2);
    ASSERT_EQ(cell->Cells.size(), 9u);
    EXPECT_EQ(cell->CellAt(2, 3)->LinkedSquare, Square(2, 2).ChildAt(2, 3));
    Form->Drawing().Renderer->SelectSquare(2, 2, 3, 1);
    RemoveSubdivision(Form->Document(), 2, 2);
    EXPECT_FALSE(cell->HasCells());
    EXPECT_EQ(Form->Drawing().Renderer->Selection(), cell);
}
