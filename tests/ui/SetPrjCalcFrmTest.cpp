/*
 * Tests the project settings dialog TSetCalFrm. Each test opens a fresh dialog on a 2 by 3 test
 * grid with side 20 and design height "10", drives its fields, check boxes and buttons through
 * QTest or direct calls, and checks what the scripted prompts recorded and the dialog's result.
 * The order of calls mirrors real use: Initialize reads the grid, ButtonOKClick validates and
 * closes, and SaveSettings writes to the grid. Several tests reopen the project from its records
 * to check that a saved value comes back as typed. SaveSettings is expected to throw
 * std::invalid_argument and write nothing when any value fails to convert.
 */
#include "SetPrjCalcFrm.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <array>
#include <stdexcept>

#include "GridTestSupport.h"
#include "ScriptedPrompts.h"

namespace {

// Compared in full, so any change to the wording of the auto design height question fails
// CheckingAutoH0AsksFirst.
const QString AutoH0Question = QStringLiteral(
    "选中此勾选框后将把总设计高度设为自然高度的平均值。\n"
    "注意：勾选此项后可能会引起一些性能问题，强烈建议在自然高度输入完毕后再开启。\n\n"
    "确定勾选吗？");
// The question asked each time CheckBoxOvercast is checked, and never when it is unchecked.
const QString OvercastQuestion = QStringLiteral(
    "选中此勾选框后将把所有网点的设计标高置为同一个值，其他单独设置的设计标高都将被覆盖，确定吗？");

struct SettingsDialogTest : ::testing::Test {
    // Declared before Form, so Form is destroyed first, while the scripted prompts are still
    // installed and the grid still exists.
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    TTestGrid Project = TTestGrid::Make(2, 3, 20);
    TSquareGrid& Grid = *Project.Grid;
    std::unique_ptr<TSetCalFrm> Form;

    SettingsDialogTest()
    {
        // A valid design height lets OK succeed unless a case blanks it, and gives
        // SaveSettingsWritesNothingWhenAValueDoesNotConvert a known value to check for.
        Grid.SetH0("10");
        Open();
    }

    // A fresh dialog on the grid, shown and active as the project window shows it.
    void Open()
    {
        // Initialize copies the grid's values at this moment, so a test that changes the grid
        // calls Open again; the previous dialog is destroyed when the pointer is replaced.
        Form = std::make_unique<TSetCalFrm>();
        Form->Initialize(Grid);
        Form->show();
        // Focus only counts inside the active window, so without this hasFocus in Leave would be
        // false and no field would see a focus-out.
        QApplication::setActiveWindow(Form.get());
    }

    std::array<QLineEdit*, 4> Percentages() const
    {
        // The order is mud, earth, loose stone, hard stone, matching the shares checked after
        // SaveSettings.
        return {Form->EditSludge, Form->EditEarthWork, Form->EditStoneSong, Form->EditStonePu};
    }
    void SetPercentages(const QStringList& texts)
    {
        // Turning the split on first means the four texts are both validated and saved; texts must
        // hold at least four entries.
        Form->CheckBoxPercentage->setChecked(true);
        auto edits = Percentages();
        for (std::size_t i = 0; i < edits.size(); ++i)
            edits[i]->setText(texts[static_cast<int>(i)]);
    }
    QStringList PercentageTexts() const
    {
        QStringList texts;
        for (const QLineEdit* edit : Percentages()) texts << edit->text();
        return texts;
    }
    // Moves the keyboard from one field to another control of the dialog.
    void Leave(QLineEdit* edit)
    {
        edit->setFocus();
        // Asserts that the edit really holds focus, so that moving focus to the report name gives
        // it a focus-out; on failure only this helper returns.
        ASSERT_TRUE(edit->hasFocus());
        Form->EditReportName->setFocus();
    }
};

TEST_F(SettingsDialogTest, ShowsTheControlsWithTheirTexts)
{
    EXPECT_EQ(Form->windowTitle(), "工程设置");
    QStringList groups;
    for (const QGroupBox* group : Form->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_TRUE(groups.contains("设计标高"));
    EXPECT_TRUE(groups.contains("场地边长"));
    EXPECT_TRUE(groups.contains("其他挖填土方"));
    EXPECT_TRUE(groups.contains("场地位置"));
    QStringList labels;
    for (const QLabel* label : Form->findChildren<QLabel*>()) labels << label->text();
    for (const char* label : {"报表名称", "场地总设计标高(m)", "场地边长(m)", "淤泥(%)", "土方(%)",
                              "松次石(%)", "普坚石(%)", "挖方量(m3)", "填方量(m3)",
                              "起点东坐标 E(m)", "起点北坐标 N(m)", "网格旋转角(°)"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
    EXPECT_EQ(Form->CheckBoxAutoH0->text(), "自动计算");
    EXPECT_EQ(Form->CheckBoxOvercast->text(), "覆盖所有已设置的设计标高");
    EXPECT_EQ(Form->CheckBoxPercentage->text(), "按土质分类百分比计算");
    EXPECT_EQ(Form->CheckBoxPercentage->toolTip(), "勾选此项后，各方格单独设置的土质将失效");
    EXPECT_EQ(Form->ButtonOK->text(), "确定");
    EXPECT_EQ(Form->ButtonCancel->text(), "取消");
}

TEST_F(SettingsDialogTest, OpensWithTheProjectValues)
{
    Grid.SetH0("101.5");
    Grid.SetExtraExcavationVolume(12.5);
    Grid.SetExtraFillingVolume(-3);
    Open();
    EXPECT_EQ(Form->EditReportName->text(), "测试工程");
    EXPECT_EQ(Form->EditDesignHeight->text(), "101.5");
    EXPECT_EQ(Form->EditSide->text(), "20");
    EXPECT_EQ(Form->EditExcavation->text(), "12.5");
    EXPECT_EQ(Form->EditFill->text(), "-3");
    EXPECT_FALSE(Form->CheckBoxAutoH0->isChecked());
    EXPECT_TRUE(Form->EditDesignHeight->isEnabled());
    EXPECT_FALSE(Form->CheckBoxOvercast->isChecked());
    EXPECT_FALSE(Form->CheckBoxPercentage->isChecked());
    // With the split off, all four percentage fields open empty.
    EXPECT_EQ(PercentageTexts(), QStringList(4, QString()));
    // Opening the dialog shows no prompt.
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(SettingsDialogTest, PercentageEditsFollowTheirBoxInStateAndColour)
{
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    // The two colours must differ, or the colour check below could not tell an enabled edit from a
    // disabled one.
    ASSERT_NE(buttonFace, window);
    auto expectEdits = [&](bool enabled) {
        for (const QLineEdit* edit : Percentages()) {
            EXPECT_EQ(edit->isEnabled(), enabled) << edit->objectName().toStdString();
            // An enabled edit is painted with the base colour and a disabled one with the button
            // face colour.
            EXPECT_EQ(edit->palette().color(QPalette::Base), enabled ? window : buttonFace);
        }
    };
    expectEdits(false);
    QTest::mouseClick(Form->CheckBoxPercentage, Qt::LeftButton);
    ASSERT_TRUE(Form->CheckBoxPercentage->isChecked());
    expectEdits(true);
    QTest::mouseClick(Form->CheckBoxPercentage, Qt::LeftButton);
    ASSERT_FALSE(Form->CheckBoxPercentage->isChecked());
    expectEdits(false);
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(SettingsDialogTest, OKChecksEverythingAndReportsEachFailureInOrder)
{
    struct TCase {
        const char* Name;
        QStringList Percentages;  // empty: the split stays off
        QString DesignHeight;
        QString Side;
        QString Excavation;
        QString Fill;
        QStringList Messages;  // none: the dialog closes with OK
    };
    const QString sum = "您所输入的百分比不合法";
    const QString blank = "按土质百分比计算时百分比不能留空";
    const QString height = "全局设计高度不能留空";
    const QString side = "边长不能留空";
    const QString number = "输入的浮点数不合法";
    // Messages come in a fixed order: sum, blank percentage, design height, side, then one per bad
    // extra volume. For example "every check fails" gives 90 + 20 = 110 > 100 (sum), two empty
    // shares (blank), empty height and side, and a message each for "(12+3)*2" and "-". 33.3 +
    // 33.3 + 33.4 sums to exactly 100 and is accepted, while one more 0.001 is not; "12." counts
    // as 12, giving a total of 42, and a sum below 100 with no share blank passes.
    const TCase cases[] = {
        {"one percentage empty, sum below 100",
         {"30", "30", "30", ""},
         "10",
         "20",
         "0",
         "0",
         {blank}},
        {"sum above 100", {"50", "30", "20", "10"}, "10", "20", "0", "0", {sum}},
        {"sum above 100 and empty", {"60", "50", "", ""}, "10", "20", "0", "0", {sum, blank}},
        {"sum exactly 100", {"30", "40", "20", "10"}, "10", "20", "0", "0", {}},
        {"decimal sum exactly 100", {"33.3", "33.3", "33.4", "0"}, "10", "20", "0", "0", {}},
        {"sum just above 100", {"33.3", "33.3", "33.4", "0.001"}, "10", "20", "0", "0", {sum}},
        {"sum below 100", {"10", "10", "10", "12."}, "10", "20", "0", "0", {}},
        {"two points", {"1.2.3", "10", "10", "10"}, "10", "20", "0", "0", {sum}},
        {"pasted negative", {"-10", "10", "10", "10"}, "10", "20", "0", "0", {sum}},
        {"everything empty", {"", "", "", ""}, "", "", "", "", {blank, height, side}},
        {"every check fails",
         {"90", "20", "", ""},
         "",
         "",
         "(12+3)*2",
         "-",
         {sum, blank, height, side, number, number}},
        {"misplaced minus in the design height", {}, "1-2", "20", "0", "0", {number}},
        {"side of 0", {}, "10", "0", "0", "0", {"输入值应大于0"}},
        {"side too large", {}, "10", "99999999999", "0", "0", {"'99999999999'不是有效的整数值"}},
        {"expression in the extra cut", {}, "10", "20", "(12+3)*2", "1", {number}},
        {"signed extra volumes", {}, "-0.5", "20", "-12.5", "7.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A scope per case keeps each case's messages apart from the others.
        TScriptedPromptsScope scope;
        Open();
        if (!c.Percentages.isEmpty())
            SetPercentages(c.Percentages);
        Form->EditDesignHeight->setText(c.DesignHeight);
        Form->EditSide->setText(c.Side);
        Form->EditExcavation->setText(c.Excavation);
        Form->EditFill->setText(c.Fill);
        QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
        EXPECT_EQ(scope.Prompts.Messages(), c.Messages);
        // Besides the expected messages, nothing else may have been shown.
        EXPECT_EQ(scope.Prompts.Shown.size(), c.Messages.size());
        if (c.Messages.isEmpty()) {
            EXPECT_EQ(Form->result(), QDialog::Accepted);
            EXPECT_FALSE(Form->isVisible());
            // Text that OK accepts must also convert in SaveSettings.
            EXPECT_NO_THROW(Form->SaveSettings(Grid));
        } else {
            // The dialog stays open, so its result keeps its initial 0.
            EXPECT_EQ(Form->result(), 0);
            EXPECT_TRUE(Form->isVisible());
        }
    }
}

TEST_F(SettingsDialogTest, PercentagesOfASwitchedOffSplitAreNotChecked)
{
    // Invalid and blank shares are ignored by both OK and SaveSettings once the split is off.
    SetPercentages({"abc", "", "", "500"});
    Form->CheckBoxPercentage->setChecked(false);
    Form->ButtonOKClick();
    EXPECT_TRUE(Prompts.Shown.empty());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    Form->SaveSettings(Grid);
    EXPECT_FALSE(Grid.CalcWithSoilComposition());
}

TEST_F(SettingsDialogTest, SavedSettingsOpenAgainAsTyped)
{
    Form->EditReportName->setText("二号场地");
    // The design height is stored as text, so "-12.50" keeps its trailing zero when it is
    // reopened.
    Form->EditDesignHeight->setText("-12.50");
    Form->EditSide->setText("25");
    Form->EditExcavation->setText("12.5");
    // An empty extra fill is saved as 0 and reopens as "0".
    Form->EditFill->setText("");
    SetPercentages({"30", "40", "20", "10"});
    Form->ButtonOKClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    Form->SaveSettings(Grid);

    EXPECT_EQ(Grid.Name(), "二号场地");
    EXPECT_EQ(Project.ProjectField("Name")->AsString(), "二号场地");
    EXPECT_EQ(Grid.H0(), "-12.50");
    EXPECT_EQ(Grid.SideLength(), 25);
    EXPECT_DOUBLE_EQ(Grid.ExtraExcavationVolume(), 12.5);
    EXPECT_DOUBLE_EQ(Grid.ExtraFillingVolume(), 0);
    EXPECT_FALSE(Grid.AutoH0());
    EXPECT_TRUE(Grid.CalcWithSoilComposition());
    // The shares are stored as fractions: 30 percent becomes 0.3.
    EXPECT_DOUBLE_EQ(Grid.PersentOfMud(), 0.3);
    EXPECT_DOUBLE_EQ(Grid.PersentOfEarth(), 0.4);
    EXPECT_DOUBLE_EQ(Grid.PersentOfFlabbyStone(), 0.2);
    EXPECT_DOUBLE_EQ(Grid.PersentOfNormalStone(), 0.1);

    // The project as it is opened again from its records.
    auto reopened = Project.Reopen();
    EXPECT_EQ(reopened->Name(), "二号场地");
    TSetCalFrm again;
    again.Initialize(*reopened);
    EXPECT_EQ(again.EditReportName->text(), "二号场地");
    EXPECT_EQ(again.EditDesignHeight->text(), "-12.50");
    EXPECT_EQ(again.EditSide->text(), "25");
    EXPECT_EQ(again.EditExcavation->text(), "12.5");
    EXPECT_EQ(again.EditFill->text(), "0");
    EXPECT_TRUE(again.CheckBoxPercentage->isChecked());
    EXPECT_EQ(again.EditSludge->text(), "30");
    EXPECT_EQ(again.EditEarthWork->text(), "40");
    EXPECT_EQ(again.EditStoneSong->text(), "20");
    EXPECT_EQ(again.EditStonePu->text(), "10");
    EXPECT_TRUE(again.EditSludge->isEnabled());
}

// Saddles are computed by prisms only when the project asks for it; off at first.
TEST_F(SettingsDialogTest, SaddleByPrismsIsAProjectSetting)
{
    EXPECT_FALSE(Form->CheckBoxSaddle->isChecked());
    Form->CheckBoxSaddle->setChecked(true);
    Form->ButtonOKClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    Form->SaveSettings(Grid);
    EXPECT_TRUE(Grid.SaddleByPrisms());
    TSetCalFrm again;
    again.Initialize(*Project.Reopen());
    EXPECT_TRUE(again.CheckBoxSaddle->isChecked());
}

TEST_F(SettingsDialogTest, TurningTheSplitOffClearsTheShares)
{
    SetPercentages({"25", "25", "25", "25"});
    // SaveSettings runs here without OK, so it does not depend on ButtonOKClick having been called
    // first.
    Form->SaveSettings(Grid);
    ASSERT_DOUBLE_EQ(Grid.PersentOfNormalStone(), 0.25);

    Open();
    EXPECT_EQ(PercentageTexts(), QStringList(4, "25"));
    QTest::mouseClick(Form->CheckBoxPercentage, Qt::LeftButton);
    ASSERT_FALSE(Form->CheckBoxPercentage->isChecked());
    Form->ButtonOKClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    Form->SaveSettings(Grid);
    EXPECT_FALSE(Grid.CalcWithSoilComposition());
    // Switching the split off also zeroes each stored share, so the fields reopen empty.
    EXPECT_EQ(Grid.PersentOfMud(), 0);
    EXPECT_EQ(Grid.PersentOfEarth(), 0);
    EXPECT_EQ(Grid.PersentOfFlabbyStone(), 0);
    EXPECT_EQ(Grid.PersentOfNormalStone(), 0);

    Open();
    EXPECT_FALSE(Form->CheckBoxPercentage->isChecked());
    EXPECT_EQ(PercentageTexts(), QStringList(4, QString()));
}

TEST_F(SettingsDialogTest, SaveSettingsWritesNothingWhenAValueDoesNotConvert)
{
    struct TCase {
        const char* Name;
        // A member pointer selects which edit of a fresh dialog receives the bad text.
        QLineEdit* TSetCalFrm::*Edit;
        QString Text;
    };
    const TCase cases[] = {
        {"side", &TSetCalFrm::EditSide, "abc"},
        {"side of 0", &TSetCalFrm::EditSide, "0"},
        {"design height", &TSetCalFrm::EditDesignHeight, "1-2"},
        {"extra fill", &TSetCalFrm::EditFill, "(12+3)*2"},
        {"percentage", &TSetCalFrm::EditStonePu, "1.2.3"},
        {"northing", &TSetCalFrm::EditOriginNorthing, "1-2"},
        {"rotation beyond a double", &TSetCalFrm::EditRotation, QString(400, '9')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Form->EditReportName->setText("改名");
        Form->EditDesignHeight->setText("55");
        Form->CheckBoxAutoH0->setChecked(true);
        SetPercentages({"10", "10", "10", "10"});
        ((*Form).*c.Edit)->setText(c.Text);
        EXPECT_THROW(Form->SaveSettings(Grid), std::invalid_argument);
        // The name, design height, auto flag and split were all changed before the bad value, yet
        // none of them reaches the grid.
        EXPECT_EQ(Grid.Name(), "测试工程");
        EXPECT_EQ(Grid.H0(), "10");
        EXPECT_FALSE(Grid.AutoH0());
        EXPECT_FALSE(Grid.CalcWithSoilComposition());
        EXPECT_EQ(Grid.OriginNorthing(), 0);
        EXPECT_EQ(Grid.Rotation(), 0);
    }
}

// Survey coordinates are large: shown in full to the millimetre, in a field wide enough to
// read them, and a value left as shown is kept to its last digit.
TEST_F(SettingsDialogTest, PlacementOpensInFullAndKeepsWhatIsNotEdited)
{
    EXPECT_EQ(Form->EditOriginEasting->text(), "0.000");
    EXPECT_EQ(Form->EditOriginNorthing->text(), "0.000");
    // Coordinates open with three decimals, while the rotation opens without any.
    EXPECT_EQ(Form->EditRotation->text(), "0");

    Grid.SetOriginEasting(500000.1234567);
    Grid.SetOriginNorthing(3380123.0004);
    Grid.SetRotation(12.5);
    Open();
    // 500000.1234567 is shown rounded to the millimetre as 500000.123.
    EXPECT_EQ(Form->EditOriginEasting->text(), "500000.123");
    EXPECT_EQ(Form->EditOriginNorthing->text(), "3380123.000");
    EXPECT_EQ(Form->EditRotation->text(), "12.5");
    for (QLineEdit* edit : {Form->EditOriginEasting, Form->EditOriginNorthing}) {
        // The space for text is the contents width minus the left and right text margins, and must
        // fit the widest expected coordinate, "-9999999.999".
        const int room =
            edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right();
        EXPECT_GE(room, edit->fontMetrics().horizontalAdvance("-9999999.999"));
    }

    Form->EditRotation->setText("-30");
    Form->ButtonOKClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    Form->SaveSettings(Grid);
    // Fields left as shown keep the stored value's full precision instead of the rounded text.
    EXPECT_EQ(Grid.OriginEasting(), 500000.1234567);
    EXPECT_EQ(Grid.OriginNorthing(), 3380123.0004);
    EXPECT_EQ(Grid.Rotation(), -30);
}

TEST_F(SettingsDialogTest, EditedPlacementIsSavedAndOpensAgain)
{
    Form->EditOriginEasting->setText("500123.456");
    Form->EditOriginNorthing->setText("-3380000.5");
    Form->EditRotation->setText("359.25");
    Form->ButtonOKClick();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_TRUE(Prompts.Shown.empty());
    Form->SaveSettings(Grid);
    EXPECT_EQ(Grid.OriginEasting(), 500123.456);
    EXPECT_EQ(Grid.OriginNorthing(), -3380000.5);
    EXPECT_EQ(Grid.Rotation(), 359.25);

    TSetCalFrm again;
    again.Initialize(*Project.Reopen());
    EXPECT_EQ(again.EditOriginEasting->text(), "500123.456");
    // The coordinate reopens formatted to three decimals, while the rotation reopens as typed.
    EXPECT_EQ(again.EditOriginNorthing->text(), "-3380000.500");
    EXPECT_EQ(again.EditRotation->text(), "359.25");
}

TEST_F(SettingsDialogTest, OKChecksThePlacementLikeTheOtherFields)
{
    struct TCase {
        const char* Name;
        QString Easting, Northing, Rotation;
        QStringList Messages;
    };
    const QString number = "输入的浮点数不合法";
    // A northing of a single space counts as blank, like an empty field.
    const TCase cases[] = {
        {"all blank",
         "",
         " ",
         "",
         {"起点东坐标不能留空", "起点北坐标不能留空", "网格旋转角不能留空"}},
        {"misplaced minus and two points", "500-1", "1.2.3", "0", {number, number}},
        {"too long for a double", "1", "2", QString(400, '9'), {number}},
        {"negative and fractional", "-0.5", "3380000.", "-45", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedPromptsScope scope;
        Open();
        Form->EditOriginEasting->setText(c.Easting);
        Form->EditOriginNorthing->setText(c.Northing);
        Form->EditRotation->setText(c.Rotation);
        Form->ButtonOKClick();
        EXPECT_EQ(scope.Prompts.Messages(), c.Messages);
        // The dialog is accepted exactly when no message was shown.
        EXPECT_EQ(Form->result() == QDialog::Accepted, c.Messages.isEmpty());
    }
}

TEST_F(SettingsDialogTest, StoredAutoH0OpensCheckedWithoutAskingAndStillNeedsAHeight)
{
    Grid.SetAutoH0(true);
    Grid.SetH0("");
    Open();
    EXPECT_TRUE(Prompts.Shown.empty());
    EXPECT_TRUE(Form->CheckBoxAutoH0->isChecked());
    EXPECT_TRUE(Form->AutoH0Checked());
    EXPECT_FALSE(Form->EditDesignHeight->isEnabled());
    Form->ButtonOKClick();
    // A stored auto flag still requires a design height, even though the height field is disabled.
    EXPECT_EQ(Prompts.Messages(), QStringList{"全局设计高度不能留空"});
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(SettingsDialogTest, CheckingAutoH0AsksFirst)
{
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        TScriptedPromptsScope scope;
        scope.Prompts.YesNo.push_back(answer);
        Open();
        // A No answer leaves the box unchecked and the design height editable; a Yes checks it and
        // disables that field.
        QTest::mouseClick(Form->CheckBoxAutoH0, Qt::LeftButton);
        ASSERT_EQ(scope.Prompts.Shown.size(), 1u);
        EXPECT_EQ(scope.Prompts.Shown[0].Kind, "yesno");
        EXPECT_EQ(scope.Prompts.Shown[0].Text, AutoH0Question);
        EXPECT_EQ(scope.Prompts.Shown[0].Caption, "提示");
        EXPECT_EQ(Form->CheckBoxAutoH0->isChecked(), answer);
        EXPECT_EQ(Form->EditDesignHeight->isEnabled(), !answer);
    }
    // Unchecking asks nothing and gives the design height back.
    QTest::mouseClick(Form->CheckBoxAutoH0, Qt::LeftButton);
    EXPECT_FALSE(Form->CheckBoxAutoH0->isChecked());
    EXPECT_TRUE(Form->EditDesignHeight->isEnabled());
    EXPECT_TRUE(Prompts.Shown.empty());
    // No question was asked without a scripted answer left.
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(SettingsDialogTest, OvercastAsksWhenChecked)
{
    // The first check is answered No and the second Yes; the third click unchecks without asking,
    // so exactly two questions are shown.
    Prompts.YesNo = {false, true};
    QTest::mouseClick(Form->CheckBoxOvercast, Qt::LeftButton);
    EXPECT_FALSE(Form->CheckBoxOvercast->isChecked());
    QTest::mouseClick(Form->CheckBoxOvercast, Qt::LeftButton);
    EXPECT_TRUE(Form->CheckBoxOvercast->isChecked());
    EXPECT_TRUE(Form->OvercastChecked());
    QTest::mouseClick(Form->CheckBoxOvercast, Qt::LeftButton);
    EXPECT_FALSE(Form->CheckBoxOvercast->isChecked());
    ASSERT_EQ(Prompts.Shown.size(), 2u);
    for (const auto& shown : Prompts.Shown) {
        EXPECT_EQ(shown.Kind, "yesno");
        EXPECT_EQ(shown.Text, OvercastQuestion);
        EXPECT_EQ(shown.Caption, "提示");
    }
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(SettingsDialogTest, LeavingAnExtraVolumeChecksItAndFillsInZero)
{
    struct TCase {
        QString Text;
        QString Kept;
        bool Message;
    };
    // A blank or all-space field becomes "0" silently; invalid text stays as typed and gives one
    // message.
    const TCase cases[] = {
        {"", "0", false},        {"   ", "0", false},      {"-", "-", true},
        {"12.5", "12.5", false}, {"1.2.3", "1.2.3", true}, {"(12+3)*2", "(12+3)*2", true},
    };
    // Both extra volume fields follow the same rule.
    for (QLineEdit* edit : {Form->EditExcavation, Form->EditFill}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Text.toStdString());
            TScriptedPromptsScope scope;
            edit->setText(c.Text);
            Leave(edit);
            EXPECT_EQ(edit->text(), c.Kept);
            EXPECT_EQ(scope.Prompts.Messages(),
                      c.Message ? QStringList{"输入的浮点数不合法"} : QStringList{});
        }
    }
}

TEST_F(SettingsDialogTest, SwitchingWindowsOrClosingDoesNotLeaveTheField)
{
    Form->EditFill->setText("-");
    // The field holds invalid text and has focus, so only a real focus-out would check it.
    Form->EditFill->setFocus();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(Form->EditFill->text(), "-");
    EXPECT_TRUE(Prompts.Shown.empty());

    Prompts.Shown.clear();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(Form->EditFill->hasFocus());
    // Closing while the invalid field still has focus rejects the dialog without checking it.
    Form->close();
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(SettingsDialogTest, EnterAndEscapeDoNothing)
{
    Form->EditSide->setFocus();
    // Return and Escape in a field, and then on the focused Cancel button, neither accept nor
    // reject.
    QTest::keyClick(Form->EditSide, Qt::Key_Return);
    QTest::keyClick(Form->EditSide, Qt::Key_Escape);
    Form->ButtonCancel->setFocus();
    QTest::keyClick(Form->ButtonCancel, Qt::Key_Return);
    QTest::keyClick(Form->ButtonCancel, Qt::Key_Escape);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->result(), 0);
    EXPECT_TRUE(Prompts.Shown.empty());

    // The window's close button still cancels.
    Form->close();
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(SettingsDialogTest, CancelClosesWithoutChecking)
{
    // An empty side would fail OK, but Cancel checks nothing.
    Form->EditSide->clear();
    QTest::mouseClick(Form->ButtonCancel, Qt::LeftButton);
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(SettingsDialogTest, FieldsKeepOutWhatTheyCannotHold)
{
    struct TCase {
        QLineEdit* Edit;
        const char* Typed;
        const char* Kept;
    };
    // Checked so that the sludge field is enabled and takes keystrokes.
    Form->CheckBoxPercentage->setChecked(true);
    const TCase cases[] = {
        {Form->EditDesignHeight, "-1a2.5,", "-12.5"},
        {Form->EditSide, "2-0.5", "205"},
        {Form->EditSludge, "-3.5%", "3.5"},
        {Form->EditExcavation, "(1,2+3)*2 m", "(12+3)*2"},
        {Form->EditOriginEasting, "E 500,000.5e3", "500000.53"},
        {Form->EditRotation, "-12.5°", "-12.5"},
    };
    for (const auto& c : cases) {
        // Each field starts empty and focused so that only the typed keys decide its text.
        c.Edit->clear();
        c.Edit->setFocus();
        QTest::keyClicks(c.Edit, c.Typed);
        EXPECT_EQ(c.Edit->text(), c.Kept) << c.Typed;
    }
}

}  // namespace
