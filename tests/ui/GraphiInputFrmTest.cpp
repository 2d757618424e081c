/*
 * Tests the dialog that edits one square of the grid, or one child square of a subdivided square.
 * It covers the dialog's layout and texts, tab order, key filtering, stepping through squares in
 * row-major order, and how values are shown and written back. Each step is reported through the
 * callback as a code: Next 1, Previous -1, First -2, Last 2. Open builds a fresh dialog at a
 * position and clears the codes. Type and TypeAndLeave drive focus and keys as a user would,
 * because field values are written when a field is left, when the dialog steps and when it closes.
 */
#include "GraphiInputFrm.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GridTestSupport.h"
#include "ScriptedPrompts.h"

namespace {

const QString InvalidFloat = QStringLiteral("输入的浮点数不合法");

struct GraphiInputFrmTest : ::testing::Test {
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    TTestGrid Project = TTestGrid::Make(2, 3);
    TSquareGrid& Grid = *Project.Grid;
    // The navigation codes passed to the dialog's callback, in order.
    std::vector<int> Codes;
    std::unique_ptr<TGraphicInDataForm> Form;

    // A fresh dialog, shown and active as the project window shows it.
    void Open(int row, int col, int childRow = -1, int childCol = -1)
    {
        // The old dialog is destroyed first and any codes it reports are then cleared, so Codes
        // holds only the new dialog's steps.
        Form.reset();
        Codes.clear();
        Form = std::make_unique<TGraphicInDataForm>(nullptr, Grid, row, col, childRow, childCol,
                                                    [this](int code) { Codes.push_back(code); });
        Form->show();
        // An active window is needed for focus events, and many tests depend on focus leaving a
        // field to trigger its write.
        QApplication::setActiveWindow(Form.get());
    }

    // Replaces the edit's text by typing, without leaving it.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // Clearing by Select All and Delete, rather than setText, keeps the change as typed input
        // through the key filter.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Types and leaves the edit with Tab, as the user does.
    static void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        Type(edit, text);
        // Tab moves focus on, which is what writes the field. The assert makes sure focus really
        // left.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
    }

    // On the box itself; the control is wider than its box and text.
    static void Click(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    QString Position() const { return Form->lblSquareName->text(); }

    // Every input that a subdivided square locks: the number edits, the two check boxes and the
    // soil combo.
    std::vector<QWidget*> Inputs() const
    {
        return {Form->edtDesignH,         Form->edtNatrualHA,    Form->edtNaturalHB,
                Form->edtNatrualHC,       Form->edtNaturalHD,    Form->edtDesignHA,
                Form->edtDesignHB,        Form->edtDesignHC,     Form->edtDesignHD,
                Form->edtExtraExcavation, Form->edtExtraFilling, Form->CheckBoxIsCal,
                Form->CheckBoxPartCal,    Form->cbTypeOfEarth};
    }
    std::vector<QLineEdit*> DesignEdits() const
    {
        return {Form->edtDesignHA, Form->edtDesignHB, Form->edtDesignHC, Form->edtDesignHD};
    }
    QStringList DesignTexts() const
    {
        QStringList texts;
        for (const QLineEdit* edit : DesignEdits()) texts << edit->text();
        return texts;
    }
};

TEST_F(GraphiInputFrmTest, ShowsTheControlsWithTheirTexts)
{
    Open(1, 1);
    EXPECT_EQ(Form->windowTitle(), "方格计算参数设置");
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(Form->size(), QSize(466, 409));
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowMinimizeButtonHint);

    QStringList groups;
    for (const QGroupBox* group : Form->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, (QStringList{"设置自然标高及设计标高", "设置其它计算参数"}));
    QStringList labels;
    for (const QLabel* label : Form->findChildren<QLabel*>()) labels << label->text();
    EXPECT_EQ(labels.count("自然标高"), 4);
    EXPECT_EQ(labels.count("设计标高"), 5);  // four corners and the square's own
    for (const char* text : {"其它挖方量：", "其它填方量：", "土质类型："})
        EXPECT_TRUE(labels.contains(text)) << text;
    EXPECT_EQ(Form->lblSquareName->text(), "FG1_1");

    QStringList soils;
    for (int i = 0; i < Form->cbTypeOfEarth->count(); ++i)
        soils << Form->cbTypeOfEarth->itemText(i);
    EXPECT_EQ(soils, (QStringList{"土方", "松次石", "普坚石", "淤泥"}));
    EXPECT_EQ(Form->CheckBoxIsCal->text(), "本方格计算");
    EXPECT_EQ(Form->CheckBoxPartCal->text(), "只按其他挖填量计算");

    // The square between the edits is sky blue.
    QWidget* panel = Form->lblSquareName->parentWidget();
    EXPECT_EQ(panel->grab().toImage().pixelColor(3, panel->height() / 2), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_TRUE(panel->isAncestorOf(Form->edtDesignH));

    struct TButton {
        QToolButton* Button;
        QAction* Action;
        const char* Tip;
    };
    for (const auto& [button, action, tip] :
         {TButton{Form->TBXButtonFirst, Form->acFirst, "第一个方格"},
          TButton{Form->TBXButtonPre, Form->acPre, "上一个方格"},
          TButton{Form->TBXButtonNext, Form->acNext, "下一个方格"},
          TButton{Form->TBXButtonLast, Form->acLast, "最后一个方格"},
          TButton{Form->btnOk, Form->acClose, "确定"}}) {
        // Each button runs its action, so its enabled state follows the action's.
        EXPECT_EQ(button->defaultAction(), action) << tip;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << tip;
        EXPECT_FALSE(action->icon().isNull()) << tip;
        EXPECT_EQ(action->toolTip(), tip);
    }
}

TEST_F(GraphiInputFrmTest, TabGoesThroughTheFieldsInOrder)
{
    Open(1, 1);
    Form->edtNatrualHA->setFocus();
    // Fourteen Tabs from the first natural field: the natural corners, the design corners, the
    // square's own design field, the extra volumes, soil, the two switches, and back to the start.
    const std::vector<QWidget*> expected = {
        Form->edtNaturalHB,       Form->edtNatrualHC,    Form->edtNaturalHD,  Form->edtDesignHA,
        Form->edtDesignHB,        Form->edtDesignHC,     Form->edtDesignHD,   Form->edtDesignH,
        Form->edtExtraExcavation, Form->edtExtraFilling, Form->cbTypeOfEarth, Form->CheckBoxIsCal,
        Form->CheckBoxPartCal,    Form->edtNatrualHA};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, NumberFieldsTakeOnlyTheCharactersOfASignedNumber)
{
    Open(1, 1);
    for (QWidget* input : Inputs()) {
        auto* edit = qobject_cast<QLineEdit*>(input);
        if (!edit)
            continue;
        // The edits use the signed-decimal filter: "-1a2 ,.5x" keeps only "-12.5". Non-edit inputs
        // are skipped.
        Type(edit, "-1a2 ,.5x");
        EXPECT_EQ(edit->text(), "-12.5");
    }
}

TEST_F(GraphiInputFrmTest, GridStepsGoInRowMajorOrder)
{
    enum TButton { First, Previous, Next, Last };
    struct TStep {
        int Row, Col;
        TButton Button;
        int ToRow, ToCol;
        int Code;
        bool PreviousEnabled, NextEnabled;
    };
    // On the 2 × 3 grid, Next from (1,3) wraps to (2,1), Previous from (2,1) goes back to (1,3),
    // and Next is off only at (2,3) while Previous is off only at (1,1). First and Last stay
    // enabled everywhere.
    const TStep steps[] = {
        {1, 1, Next, 1, 2, 1, true, true},       {1, 3, Next, 2, 1, 1, true, true},
        {2, 2, Next, 2, 3, 1, true, false},      {2, 1, Previous, 1, 3, -1, true, true},
        {1, 2, Previous, 1, 1, -1, false, true}, {2, 3, Previous, 2, 2, -1, true, true},
        {2, 2, First, 1, 1, -2, false, true},    {1, 1, Last, 2, 3, 2, true, false},
        {2, 3, First, 1, 1, -2, false, true},    {1, 2, Last, 2, 3, 2, true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.Row) + "," + std::to_string(s.Col) + " button " +
                     std::to_string(s.Button));
        Open(s.Row, s.Col);
        QToolButton* buttons[] = {Form->TBXButtonFirst, Form->TBXButtonPre, Form->TBXButtonNext,
                                  Form->TBXButtonLast};
        QTest::mouseClick(buttons[s.Button], Qt::LeftButton);
        EXPECT_EQ(std::make_pair(Form->CurRow, Form->CurCol), std::make_pair(s.ToRow, s.ToCol));
        EXPECT_EQ(Form->CurSquare, &Project.Square(s.ToRow, s.ToCol));
        EXPECT_EQ(Position(), QString("FG%1_%2").arg(s.ToRow).arg(s.ToCol));
        EXPECT_EQ(Form->CurChildRow, -1);
        EXPECT_EQ(Codes, std::vector<int>{s.Code});
        EXPECT_EQ(Form->acPre->isEnabled(), s.PreviousEnabled);
        EXPECT_EQ(Form->acNext->isEnabled(), s.NextEnabled);
        EXPECT_TRUE(Form->acFirst->isEnabled());
        EXPECT_TRUE(Form->acLast->isEnabled());
    }
}

TEST_F(GraphiInputFrmTest, OpensWithTheStepsThatLeadSomewhere)
{
    struct TCase {
        int Row, Col;
        bool PreviousEnabled, NextEnabled;
    };
    for (const auto& c : {TCase{1, 1, false, true}, TCase{1, 3, true, true},
                          TCase{2, 1, true, true}, TCase{2, 3, true, false}}) {
        Open(c.Row, c.Col);
        EXPECT_EQ(Form->TBXButtonPre->isEnabled(), c.PreviousEnabled) << c.Row << "," << c.Col;
        EXPECT_EQ(Form->TBXButtonNext->isEnabled(), c.NextEnabled) << c.Row << "," << c.Col;
    }
    // Opening the dialog reports no code; only steps do.
    EXPECT_TRUE(Codes.empty());
}

TEST_F(GraphiInputFrmTest, OneSquareHasNeitherPreviousNorNext)
{
    TTestGrid single = TTestGrid::Make(1, 1);
    TGraphicInDataForm form(nullptr, *single.Grid, 1, 1, -1, -1,
                            [this](int code) { Codes.push_back(code); });
    form.show();
    EXPECT_FALSE(form.acPre->isEnabled());
    EXPECT_FALSE(form.acNext->isEnabled());
    // With neither step enabled, clicking or running them directly reports nothing.
    QTest::mouseClick(form.TBXButtonNext, Qt::LeftButton);
    QTest::mouseClick(form.TBXButtonPre, Qt::LeftButton);
    form.acNextExecute();
    form.acPreExecute();
    EXPECT_TRUE(Codes.empty());
    // First and last stay where they are, and still say so.
    form.acLastExecute();
    form.acFirstExecute();
    EXPECT_EQ(Codes, (std::vector<int>{2, -2}));
    EXPECT_EQ(form.lblSquareName->text(), "FG1_1");
    EXPECT_FALSE(form.acPre->isEnabled());
    EXPECT_FALSE(form.acNext->isEnabled());
}

TEST_F(GraphiInputFrmTest, ChildStepsStayInsideTheirSquare)
{
    // A 3 × 3 subdivision of square (1,2). Child steps go row-major inside it: Next from child
    // (1,3) goes to (2,1) while the parent position stays (1,2).
    Project.Square(1, 2).Subdivide(3);
    Open(1, 2, 1, 1);
    EXPECT_EQ(Position(), "FG1_2:1_1");
    EXPECT_FALSE(Form->acPre->isEnabled());
    EXPECT_TRUE(Form->acNext->isEnabled());

    QTest::mouseClick(Form->TBXButtonLast, Qt::LeftButton);
    EXPECT_EQ(Position(), "FG1_2:3_3");
    EXPECT_EQ(Form->CurSquare, &Project.Child(1, 2, 3, 3));
    EXPECT_FALSE(Form->acNext->isEnabled());
    // Top-level squares follow, but the children end here.
    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    Form->acNextExecute();
    EXPECT_EQ(Position(), "FG1_2:3_3");
    EXPECT_EQ(Codes, std::vector<int>{2});

    Open(1, 2, 1, 3);
    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->CurSquare, &Project.Child(1, 2, 2, 1));
    EXPECT_EQ(std::make_pair(Form->CurRow, Form->CurCol), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(Form->CurChildRow, Form->CurChildCol), std::make_pair(2, 1));
    QTest::mouseClick(Form->TBXButtonPre, Qt::LeftButton);
    EXPECT_EQ(Form->CurSquare, &Project.Child(1, 2, 1, 3));
    QTest::mouseClick(Form->TBXButtonFirst, Qt::LeftButton);
    EXPECT_EQ(Form->CurSquare, &Project.Child(1, 2, 1, 1));
    EXPECT_FALSE(Form->acPre->isEnabled());
    EXPECT_EQ(Codes, (std::vector<int>{1, -1, -2}));
    // A child square has no children of its own: its inputs are open.
    for (QWidget* input : Inputs()) EXPECT_TRUE(input->isEnabled());
}

TEST_F(GraphiInputFrmTest, NoSquareAtThePositionIsRefused)
{
    // Row 3 does not exist on the 2 × 3 grid, so the constructor throws.
    EXPECT_THROW(TGraphicInDataForm(nullptr, Grid, 3, 1, -1, -1, {}), std::invalid_argument);
    // Square (1, 1) is not subdivided.
    EXPECT_THROW(TGraphicInDataForm(nullptr, Grid, 1, 1, 1, 1, {}), std::invalid_argument);
}

TEST_F(GraphiInputFrmTest, ShowsTheSquaresValues)
{
    Grid.SetH0("10");
    TSingleSquare& square = Project.Square(1, 1);
    // Corner D has no natural elevation and shows empty. Corner A has its own design value 12, and
    // the other corners fall back to the grid's 10.
    TTestGrid::SetCorners(square, "1", "2.5", "-3", "");
    square.SetDesignHA("12");
    square.SetExtraExcavationVolume(-12.5);
    square.SetExtraFillingVolume(1.0 / 3);
    square.SetNeedCalc(false);
    square.SetOnlyCalcByUser(true);
    square.SetSoilComposition(2);
    Project.Square(1, 2).SetH0("11");
    Project.Square(1, 2).SetExtraFillingVolume(-3);

    Open(1, 1);
    EXPECT_EQ(Position(), "FG1_1");
    EXPECT_EQ(Form->edtNatrualHA->text(), "1");
    EXPECT_EQ(Form->edtNaturalHB->text(), "2.5");
    EXPECT_EQ(Form->edtNatrualHC->text(), "-3");
    EXPECT_EQ(Form->edtNaturalHD->text(), "");
    // A corner without its own design elevation shows the one that applies.
    EXPECT_EQ(DesignTexts(), (QStringList{"12", "10", "10", "10"}));
    EXPECT_EQ(Form->edtDesignH->text(), "10");
    EXPECT_EQ(Form->edtExtraExcavation->text(), "12.5");
    // A cut volume of -12.5 shows as 12.5 without its sign, and one third shows to 15 significant
    // digits.
    EXPECT_EQ(Form->edtExtraFilling->text(), "0.333333333333333");
    EXPECT_FALSE(Form->CheckBoxIsCal->isChecked());
    EXPECT_TRUE(Form->CheckBoxPartCal->isChecked());
    EXPECT_EQ(Form->cbTypeOfEarth->currentIndex(), 2);

    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    EXPECT_EQ(Form->edtDesignH->text(), "11");
    // Square (1,2) has its own H0 of 11, so all four corners fall back to 11. Its fill of -3 shows
    // as 3.
    EXPECT_EQ(DesignTexts(), (QStringList{"11", "11", "11", "11"}));
    EXPECT_EQ(Form->edtExtraExcavation->text(), "0");
    EXPECT_EQ(Form->edtExtraFilling->text(), "3");
    EXPECT_TRUE(Form->CheckBoxIsCal->isChecked());
    EXPECT_FALSE(Form->CheckBoxPartCal->isChecked());
    EXPECT_EQ(Form->cbTypeOfEarth->currentIndex(), 0);
    // Showing a square writes nothing.
    EXPECT_EQ(square.SoilComposition(), 2);
    EXPECT_FALSE(square.NeedCalc());
    EXPECT_EQ(Project.Text("FG1_2", "DesignHA"), "");
}

TEST_F(GraphiInputFrmTest, AnUnchangedNaturalElevationWritesNothing)
{
    Grid.SetNodeNatural(1, 2, "5");
    Open(1, 1);
    ASSERT_EQ(Form->edtNaturalHB->text(), "5");
    // Changed behind the dialog's back: a write would overwrite the neighbour's copy, a
    // refresh would show the new design value.
    Project.Field("FG1_2", "NaturalHA")->SetAsString("7");
    Project.Field("FG1_1", "DesignHA")->SetAsString("99");

    // "5" equals the text on entry, so nothing is written and the design field keeps its old text.
    // "6" writes the node to the neighbour's copy and refreshes the design field to the stored 99.
    TypeAndLeave(Form->edtNaturalHB, "5");
    EXPECT_EQ(Project.Text("FG1_2", "NaturalHA"), "7");
    EXPECT_EQ(Form->edtDesignHA->text(), "");

    TypeAndLeave(Form->edtNaturalHB, "6");
    EXPECT_EQ(Project.Text("FG1_2", "NaturalHA"), "6");
    EXPECT_EQ(Form->edtDesignHA->text(), "99");
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, ANaturalElevationReachesEverySquareOnItsNode)
{
    Open(1, 2);
    // Corner C of (1,2) is the same node as D of (1,3), B of (2,2) and A of (2,3). C of (1,1) is a
    // different node and stays empty.
    TypeAndLeave(Form->edtNatrualHC, "101.5");
    EXPECT_EQ(Project.Square(1, 2).NaturalHC(), "101.5");
    EXPECT_EQ(Project.Square(1, 3).NaturalHD(), "101.5");
    EXPECT_EQ(Project.Square(2, 2).NaturalHB(), "101.5");
    EXPECT_EQ(Project.Square(2, 3).NaturalHA(), "101.5");
    EXPECT_EQ(Project.Square(1, 1).NaturalHC(), "");
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, ARejectedNaturalElevationIsPutBack)
{
    for (const char* typed : {"5-", ".5", "1.2.3", "-", "1.-2"}) {
        SCOPED_TRACE(typed);
        // The node is reset before each case, so every rejection is judged from a stored "5": one
        // message, the text put back and the store unchanged.
        Grid.SetNodeNatural(1, 1, "5");
        Open(1, 1);
        Prompts.Shown.clear();
        TypeAndLeave(Form->edtNatrualHA, typed);
        EXPECT_EQ(Prompts.Messages(), QStringList{InvalidFloat});
        EXPECT_EQ(Form->edtNatrualHA->text(), "5");
        EXPECT_EQ(Project.Square(1, 1).NaturalHA(), "5");
    }
}

TEST_F(GraphiInputFrmTest, AClearedDesignElevationFallsBack)
{
    Grid.SetH0("10");
    Project.Square(1, 1).SetDesignHA("12");
    Open(1, 1);

    // Clearing a corner removes its own value and shows the fallback, the grid's 10.
    TypeAndLeave(Form->edtDesignHA, "");
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnA), "");
    EXPECT_EQ(Form->edtDesignHA->text(), "10");

    // The square's own design height, then its removal.
    TypeAndLeave(Form->edtDesignH, "11");
    // The square's own 11 becomes the fallback for all four corners. Clearing it falls back to the
    // grid's 10 again.
    EXPECT_EQ(Project.Text("FG1_1", "H0"), "11");
    EXPECT_EQ(DesignTexts(), (QStringList{"11", "11", "11", "11"}));
    TypeAndLeave(Form->edtDesignH, "");
    EXPECT_EQ(Project.Text("FG1_1", "H0"), "");
    EXPECT_EQ(Form->edtDesignH->text(), "10");
    EXPECT_EQ(DesignTexts(), (QStringList{"10", "10", "10", "10"}));
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, ADesignElevationIsWrittenOnlyWhenChanged)
{
    Grid.SetH0("10");
    Open(1, 1);
    // Leaving the fallback as shown does not pin it to the corner.
    TypeAndLeave(Form->edtDesignHC, "10");
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnC), "");

    // 12.5 is written to every square on that node: C of (1,1), D of (1,2), B of (2,1) and A of
    // (2,2).
    TypeAndLeave(Form->edtDesignHC, "12.5");
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnC), "12.5");
    EXPECT_EQ(Project.Square(1, 2).StoredDesignH(cnD), "12.5");
    EXPECT_EQ(Project.Square(2, 1).StoredDesignH(cnB), "12.5");
    EXPECT_EQ(Project.Square(2, 2).StoredDesignH(cnA), "12.5");
    EXPECT_EQ(Form->edtDesignHC->text(), "12.5");
}

TEST_F(GraphiInputFrmTest, AValueTypedIntoAnEmptyDesignFieldIsKept)
{
    // No design height anywhere: the design fields open empty.
    Open(1, 1);
    ASSERT_EQ(DesignTexts(), (QStringList{"", "", "", ""}));
    ASSERT_EQ(Form->edtDesignH->text(), "");

    TypeAndLeave(Form->edtDesignHA, "9");
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnA), "9");
    EXPECT_EQ(Form->edtDesignHA->text(), "9");
    // The square's 8 fills the corners without their own value; corner A keeps its own 9.
    TypeAndLeave(Form->edtDesignH, "8");
    EXPECT_EQ(Project.Text("FG1_1", "H0"), "8");
    EXPECT_EQ(DesignTexts(), (QStringList{"9", "8", "8", "8"}));
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, ARejectedDesignElevationShowsTheStoredOneAgain)
{
    Grid.SetH0("10");
    Project.Square(1, 1).SetDesignHB("12");
    Open(1, 1);
    // Both fields reject the same text, one message each. The corner then shows its stored 12, and
    // the square field shows the grid's 10 because H0 was never written.
    for (QLineEdit* edit : {Form->edtDesignHB, Form->edtDesignH}) {
        Prompts.Shown.clear();
        TypeAndLeave(edit, "1.2.3");
        EXPECT_EQ(Prompts.Messages(), QStringList{InvalidFloat});
    }
    EXPECT_EQ(Form->edtDesignHB->text(), "12");
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnB), "12");
    EXPECT_EQ(Form->edtDesignH->text(), "10");
    EXPECT_EQ(Project.Text("FG1_1", "H0"), "");
}

TEST_F(GraphiInputFrmTest, ExtraVolumesAreStoredWithTheirSignsAndShownWithout)
{
    struct TCase {
        bool Cut;
        const char* Typed;
        double Stored;
        const char* ShownOnLeaving;
        const char* ShownAgain;
    };
    // Cut is stored negative whatever sign is typed, while fill keeps the sign as typed. Empty
    // stores 0 and shows "0". On leaving, the text stays as typed, but when the dialog opens again
    // the volume shows without sign or trailing dot ("12." becomes "12").
    const TCase cases[] = {
        {true, "12", -12, "12", "12"}, {true, "-12", -12, "-12", "12"},
        {true, "0", 0, "0", "0"},      {true, "", 0, "0", "0"},
        {false, "-3", -3, "-3", "3"},  {false, "4.5", 4.5, "4.5", "4.5"},
        {false, "", 0, "0", "0"},      {false, "12.", 12, "12.", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Cut ? "cut " : "fill ") + c.Typed);
        TSingleSquare& square = Project.Square(1, 1);
        square.SetExtraExcavationVolume(-7);
        square.SetExtraFillingVolume(7);
        Open(1, 1);
        QLineEdit* edit = c.Cut ? Form->edtExtraExcavation : Form->edtExtraFilling;
        TypeAndLeave(edit, c.Typed);
        EXPECT_EQ(c.Cut ? square.ExtraExcavationVolume() : square.ExtraFillingVolume(), c.Stored);
        // The other volume keeps its starting value: 7 for fill, -7 for cut.
        EXPECT_EQ(c.Cut ? square.ExtraFillingVolume() : square.ExtraExcavationVolume(),
                  c.Cut ? 7 : -7);
        EXPECT_EQ(edit->text(), c.ShownOnLeaving);
        Open(1, 1);
        EXPECT_EQ((c.Cut ? Form->edtExtraExcavation : Form->edtExtraFilling)->text(), c.ShownAgain);
    }
    EXPECT_TRUE(Prompts.Shown.empty());
}

// The fields show volumes without their signs; passing through one unchanged keeps the
// stored sign instead of writing the shown value back.
TEST_F(GraphiInputFrmTest, PassingThroughAnExtraVolumeKeepsItsStoredValue)
{
    TSingleSquare& square = Project.Square(1, 1);
    square.SetExtraFillingVolume(-3);
    square.SetExtraExcavationVolume(-5);
    Open(1, 1);
    ASSERT_EQ(Form->edtExtraFilling->text(), "3");
    for (QLineEdit* edit : {Form->edtExtraExcavation, Form->edtExtraFilling}) {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // Entering and leaving without typing must not write the sign-less text back over the
        // stored value.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
    }
    EXPECT_EQ(square.ExtraFillingVolume(), -3);
    EXPECT_EQ(square.ExtraExcavationVolume(), -5);
    // A changed value is stored as typed.
    TypeAndLeave(Form->edtExtraFilling, "4");
    EXPECT_EQ(square.ExtraFillingVolume(), 4);
}

TEST_F(GraphiInputFrmTest, ARejectedExtraVolumeKeepsItsText)
{
    TSingleSquare& square = Project.Square(1, 1);
    square.SetExtraExcavationVolume(-7);
    square.SetExtraFillingVolume(7);
    Open(1, 1);
    // Unlike the elevations, a rejected volume keeps its typed text. The store is untouched and
    // one message is shown per field.
    TypeAndLeave(Form->edtExtraExcavation, "1.2.3");
    TypeAndLeave(Form->edtExtraFilling, "5-");
    EXPECT_EQ(Prompts.Messages(), (QStringList{InvalidFloat, InvalidFloat}));
    EXPECT_EQ(Form->edtExtraExcavation->text(), "1.2.3");
    EXPECT_EQ(Form->edtExtraFilling->text(), "5-");
    EXPECT_EQ(square.ExtraExcavationVolume(), -7);
    EXPECT_EQ(square.ExtraFillingVolume(), 7);
}

TEST_F(GraphiInputFrmTest, SoilAndSwitchesAreWrittenWhenChosen)
{
    TSingleSquare& square = Project.Square(1, 1);
    square.SetNeedCalc(true);
    square.SetOnlyCalcByUser(false);
    Open(1, 1);

    Form->cbTypeOfEarth->setFocus();
    // The combo and the check boxes write as soon as they change, not when left: Down moves 0 to
    // 1, and End moves to the last of the four soils, 3.
    QTest::keyClick(Form->cbTypeOfEarth, Qt::Key_Down);
    EXPECT_EQ(square.SoilComposition(), 1);
    QTest::keyClick(Form->cbTypeOfEarth, Qt::Key_End);
    EXPECT_EQ(square.SoilComposition(), 3);

    Click(Form->CheckBoxIsCal);
    EXPECT_FALSE(square.NeedCalc());
    Click(Form->CheckBoxPartCal);
    EXPECT_TRUE(square.OnlyCalcByUser());
    Click(Form->CheckBoxIsCal);
    EXPECT_TRUE(square.NeedCalc());
    // Only the square shown.
    EXPECT_EQ(Project.Square(1, 2).SoilComposition(), 0);
    EXPECT_FALSE(Project.Square(1, 2).OnlyCalcByUser());
}

TEST_F(GraphiInputFrmTest, ASubdividedSquareIsShownLocked)
{
    Project.Square(1, 2).Subdivide(2);
    Open(1, 1);
    for (QWidget* input : Inputs()) EXPECT_TRUE(input->isEnabled());
    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    EXPECT_EQ(Position(), "FG1_2");
    // The subdivided square locks every input, but Next still steps on, and square (1,3) is open
    // again.
    for (QWidget* input : Inputs()) EXPECT_FALSE(input->isEnabled());
    // The steps go on.
    EXPECT_TRUE(Form->acNext->isEnabled());
    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    EXPECT_EQ(Position(), "FG1_3");
    for (QWidget* input : Inputs()) EXPECT_TRUE(input->isEnabled());
}

TEST_F(GraphiInputFrmTest, AStepWritesTheFieldBeingTyped)
{
    Project.Square(1, 2).SetExtraFillingVolume(1);
    Open(1, 1);
    Type(Form->edtNatrualHA, "42");
    // A step writes the field being typed before it moves. Coming back to (1,1) then shows the
    // written 42.
    QTest::mouseClick(Form->TBXButtonNext, Qt::LeftButton);
    EXPECT_EQ(Project.Square(1, 1).NaturalHA(), "42");
    EXPECT_EQ(Position(), "FG1_2");

    Type(Form->edtExtraFilling, "5");
    QTest::mouseClick(Form->TBXButtonPre, Qt::LeftButton);
    EXPECT_EQ(Project.Square(1, 2).ExtraFillingVolume(), 5);
    EXPECT_EQ(Form->edtNatrualHA->text(), "42");
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, EveryWayOfClosingWritesTheFieldBeingTyped)
{
    struct TCase {
        const char* Name;
        std::function<void(TGraphicInDataForm&)> Close;
    };
    // The OK button, the close action, Escape in a field and a close from the title bar must each
    // hide the dialog and write the pending field.
    const TCase cases[] = {
        {"button", [](TGraphicInDataForm& f) { QTest::mouseClick(f.btnOk, Qt::LeftButton); }},
        {"action", [](TGraphicInDataForm& f) { f.acCloseExecute(); }},
        {"escape", [](TGraphicInDataForm& f) { QTest::keyClick(f.edtNatrualHA, Qt::Key_Escape); }},
        {"title bar", [](TGraphicInDataForm& f) { f.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Project.Square(1, 1).SetNaturalHA("1");
        Open(1, 1);
        Type(Form->edtNatrualHA, "42");
        c.Close(*Form);
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Project.Square(1, 1).NaturalHA(), "42");
    }
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(GraphiInputFrmTest, AHiddenDialogWritesThroughItsHandlers)
{
    // Without a window on screen no focus event arrives; the handlers do the same.
    Grid.SetH0("10");
    // The dialog is never shown. Enter records the entry text and Exit writes if it changed.
    TGraphicInDataForm form(nullptr, Grid, 1, 1, -1, -1, {});
    form.edtDesignHAEnter();
    form.edtDesignHA->setText("12");
    form.edtDesignHAExit();
    EXPECT_EQ(Project.Square(1, 1).StoredDesignH(cnA), "12");

    form.edtNaturalHBEnter();
    form.edtNaturalHB->setText("3");
    // Close writes the field still pending; natural corner B reaches corner A of (1,2) as well.
    form.acCloseExecute();
    EXPECT_EQ(Project.Square(1, 1).NaturalHB(), "3");
    EXPECT_EQ(Project.Square(1, 2).NaturalHA(), "3");
}

TEST_F(GraphiInputFrmTest, SwitchingWindowsKeepsTheFieldPending)
{
    Grid.SetNodeNatural(1, 1, "5");
    Open(1, 1);
    Type(Form->edtNatrualHA, "42");
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Not written on the way out: the field has not been left.
    EXPECT_EQ(Project.Square(1, 1).NaturalHA(), "5");
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(Form->edtNatrualHA->hasFocus());
    // Coming back is no new entry, so the change still counts when the field is left.
    QTest::keyClick(Form->edtNatrualHA, Qt::Key_Tab);
    // Leaving with Tab after coming back writes 42, because the text on entry was still the "5".
    EXPECT_EQ(Project.Square(1, 1).NaturalHA(), "42");
}

}  // namespace
