/*
 * Drives two dialogs with simulated clicks and keys: the new-grid form TRCForm, with three numeric
 * fields and their up/down controls, and the subdivision form TSecondDivideForm, with its spin
 * count and interpolation option. Each fixture holds a scripted-prompts scope and a dialog that is
 * already shown and active. Tests check the prompts recorded in the scope, the field texts and the
 * dialog result. The helpers show a dialog without blocking, replace a field's text key by key so
 * the field's own filtering applies, and list the visible label texts.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "BuildSGFrm.h"
#include "ScriptedPrompts.h"
#include "SecondDivideFrm.h"
#include "UpDownEdit.h"

namespace {

// Shows a dialog without blocking and gives it the keyboard, as the user has it.
template <class TDialog>
void ShowActive(TDialog& dialog)
{
    // show() returns at once, unlike exec(), so the test keeps control; making the window active
    // lets key clicks reach the focused field.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
}

// Replaces the field's content by selecting and deleting it, then typing each character as a key
// press, so characters the field rejects are dropped (e.g. "1x2" ends as "12").
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The texts of the labels the dialog shows.
QStringList LabelTexts(const QWidget& dialog)
{
    QStringList texts;
    // Hidden labels are skipped, which is how the subdivision tests see the extra-volumes label
    // appear and disappear.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    return texts;
}

// Scope is declared first, so it is built before Form and destroyed after it; Prompts binds to it
// only after it exists.
struct NewGridDialogTest : ::testing::Test {
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    TRCForm Form;

    // Every test starts with the form shown and active.
    NewGridDialogTest() { ShowActive(Form); }
};

TEST_F(NewGridDialogTest, OpensWithTheDefaultGrid)
{
    EXPECT_EQ(Form.windowTitle(), "新建方格网");
    EXPECT_EQ(Form.edtProjectName->text(), "挖填土方工程量报表");
    EXPECT_EQ(Form.edtRowNum->text(), "2");
    EXPECT_EQ(Form.edtColNum->text(), "2");
    EXPECT_EQ(Form.edtSideLength->text(), "20");
    EXPECT_EQ(LabelTexts(Form),
              (QStringList{"报表名称：", "方格行数：", "方格列数：", "边长(m)："}));
    EXPECT_EQ(Form.btnConf->text(), "确定");
    EXPECT_EQ(Form.btnCancel->text(), "取消");
    EXPECT_TRUE(Form.btnConf->isDefault());
    // No minimize or maximize button, and equal minimum and maximum sizes keep the dialog at a
    // fixed size.
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize());
}

TEST_F(NewGridDialogTest, ConfirmChecksTheNumbersInOrder)
{
    struct TCase {
        const char* Rows;
        const char* Cols;
        const char* Side;
        const char* Message;  // none: the dialog closes with OK
    };
    // "2147483648" is one past the largest int and is rejected, while "2147483647" is accepted.
    const TCase cases[] = {
        {"3", "", "20", "输入不能为空值"},
        {"3", "0", "20", "输入值应大于0"},
        // Emptiness is looked at before any value.
        {"0", "5", "", "输入不能为空值"},
        // The first bad number is the one reported.
        {"0", "abc", "20", "输入值应大于0"},
        {"5", "abc", "0", "'abc'不是有效的整数值"},
        {"2", "2", "-4", "输入值应大于0"},
        {"2147483648", "2", "20", "'2147483648'不是有效的整数值"},
        {"2", "99999999999999999999999", "20", "'99999999999999999999999'不是有效的整数值"},
        {"2", "2", "1.5", "'1.5'不是有效的整数值"},
        {"150", "3", "7", nullptr},
        {"1", "1", "2147483647", nullptr},
    };
    for (const auto& c : cases) {
        // Fresh scope and form per case, so prompts and results from one case cannot leak into the
        // next.
        TScriptedPromptsScope scope;
        TRCForm form;
        form.show();
        form.edtRowNum->setText(c.Rows);
        form.edtColNum->setText(c.Cols);
        form.edtSideLength->setText(c.Side);
        QTest::mouseClick(form.btnConf, Qt::LeftButton);
        // The trace is in effect for the expectations that follow it.
        SCOPED_TRACE(std::string(c.Rows) + " " + c.Cols + " " + c.Side);
        if (c.Message) {
            EXPECT_EQ(scope.Prompts.Messages(), QStringList{QString::fromUtf8(c.Message)});
            EXPECT_TRUE(form.isVisible());
            // A result of 0 means the dialog was neither accepted nor rejected and is still open.
            EXPECT_EQ(form.result(), 0);
        } else {
            EXPECT_TRUE(scope.Prompts.Shown.empty());
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(form.RowCount(), QString(c.Rows).toInt());
            EXPECT_EQ(form.ColCount(), QString(c.Cols).toInt());
            EXPECT_EQ(form.SideLength(), QString(c.Side).toInt());
        }
    }
}

TEST_F(NewGridDialogTest, TypedValuesComeBackAfterOK)
{
    // Chinese arrives through an input method, not as key presses.
    Form.edtProjectName->setText("一号场地");
    // The fields keep only digits: "1x2" gives "12", "3.5" gives "35", "-25 " gives "25".
    Retype(Form.edtRowNum, "1x2");
    Retype(Form.edtColNum, "3.5");
    Retype(Form.edtSideLength, "-25 ");
    EXPECT_EQ(Form.edtRowNum->text(), "12");
    EXPECT_EQ(Form.edtColNum->text(), "35");
    EXPECT_EQ(Form.edtSideLength->text(), "25");
    // Enter reaches the default button.
    QTest::keyClick(Form.edtSideLength, Qt::Key_Return);
    EXPECT_TRUE(Prompts.Shown.empty());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_EQ(Form.ProjectName(), "一号场地");
    EXPECT_EQ(Form.RowCount(), 12);
    EXPECT_EQ(Form.ColCount(), 35);
    EXPECT_EQ(Form.SideLength(), 25);
}

TEST_F(NewGridDialogTest, EnterOnAnEmptyFieldSaysSoAndStaysOpen)
{
    Retype(Form.edtColNum, "");
    // The keypad Enter key also reaches the default button and runs the checks.
    QTest::keyClick(Form.edtColNum, Qt::Key_Enter);
    EXPECT_EQ(Prompts.Messages(), QStringList{"输入不能为空值"});
    EXPECT_TRUE(Form.isVisible());
}

TEST_F(NewGridDialogTest, CancelAndEscapeCloseWithoutChecking)
{
    // The emptied row field would fail the checks, so the lack of any prompt shows that Cancel
    // skips them.
    Form.edtRowNum->clear();
    QTest::mouseClick(Form.btnCancel, Qt::LeftButton);
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_FALSE(Form.isVisible());

    // The first form is closed, so Escape needs a second dialog.
    TRCForm other;
    ShowActive(other);
    other.edtRowNum->setFocus();
    QTest::keyClick(other.edtRowNum, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
    // Both dialogs report to the fixture's scope, so this covers Cancel and Escape together.
    EXPECT_TRUE(Prompts.Shown.empty());
}

TEST_F(NewGridDialogTest, UpDownsStepByOneWithinOneToHundred)
{
    struct TCase {
        TUpDown* UpDown;
        QLineEdit* Edit;
    };
    for (const auto& [upDown, edit] :
         {TCase{Form.UpDown1, Form.edtRowNum}, TCase{Form.UpDown2, Form.edtColNum},
          TCase{Form.UpDown3, Form.edtSideLength}}) {
        EXPECT_EQ(upDown->Associate(), edit);
        EXPECT_EQ(upDown->Min(), 1);
        EXPECT_EQ(upDown->Max(), 100);
        edit->setText("5");
        QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
        EXPECT_EQ(edit->text(), "6");
        // Ten steps down from 6 would reach -4, but the value stops at 1.
        for (int i = 0; i < 10; ++i) QTest::mouseClick(upDown->DownButton(), Qt::LeftButton);
        EXPECT_EQ(edit->text(), "1");
        edit->setText("99");
        // Three steps up from 99 stop at 100.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
        EXPECT_EQ(edit->text(), "100");
    }
}

TEST_F(NewGridDialogTest, ArrowKeysStepAndTypingGoesBeyondTheTop)
{
    // Typing is not limited to the range; only stepping is.
    Retype(Form.edtRowNum, "250");
    EXPECT_EQ(Form.edtRowNum->text(), "250");
    // A step from beyond the range lands on its nearer end.
    QTest::keyClick(Form.edtRowNum, Qt::Key_Down);
    EXPECT_EQ(Form.edtRowNum->text(), "100");
    QTest::keyClick(Form.edtRowNum, Qt::Key_Down);
    EXPECT_EQ(Form.edtRowNum->text(), "99");
    QTest::keyClick(Form.edtRowNum, Qt::Key_Up);
    QTest::keyClick(Form.edtRowNum, Qt::Key_Up);
    EXPECT_EQ(Form.edtRowNum->text(), "100");
    // From a field without a number the arrows go on from the last position.
    Form.edtRowNum->clear();
    QTest::keyClick(Form.edtRowNum, Qt::Key_Down);
    // After the two Up presses the value was 100, so Down from the empty field gives 99.
    EXPECT_EQ(Form.edtRowNum->text(), "99");
    // The arrows do not take the caret out of the field.
    QTest::mouseClick(Form.UpDown1->UpButton(), Qt::LeftButton);
    // Clicking the up arrow leaves focus in the edit.
    EXPECT_TRUE(Form.edtRowNum->hasFocus());
}

struct SubdivisionDialogTest : ::testing::Test {
    TScriptedPromptsScope Scope;
    TSecondDivideForm Form;

    SubdivisionDialogTest() { ShowActive(Form); }

    // Types into the count and leaves it with Tab, as the user does.
    void TypeAndLeave(const QString& text)
    {
        // Focus, select all, delete, then type, as Retype does, but for the spin box.
        Form.SpinEdit->setFocus();
        Form.SpinEdit->selectAll();
        QTest::keyClick(Form.SpinEdit, Qt::Key_Delete);
        QTest::keyClicks(Form.SpinEdit, text);
        // Tab moves focus away, which is when the spin box corrects the typed text.
        QTest::keyClick(Form.SpinEdit, Qt::Key_Tab);
    }
};

TEST_F(SubdivisionDialogTest, OpensAtTwoWithinTwoToTen)
{
    EXPECT_EQ(Form.windowTitle(), "二次化方格");
    EXPECT_EQ(LabelTexts(Form), QStringList{"二次化方格行列数："});
    EXPECT_TRUE(Form.Interpolate()) << "filling the new nodes is offered, checked";
    EXPECT_EQ(Form.CheckInterpolate->text(), "按四个角点插值填入新角点的自然标高和设计标高");
    // The square's extra volumes, which the subdivision clears, are said before OK.
    Form.SetExtraVolumes(-2.5, 0);
    EXPECT_EQ(LabelTexts(Form).size(), 2);
    EXPECT_TRUE(LabelTexts(Form).last().contains("其他挖方量 2.500 m3"));
    Form.SetExtraVolumes(0, 0);
    EXPECT_EQ(LabelTexts(Form).size(), 1);
    EXPECT_EQ(Form.SpinEdit->minimum(), 2);
    EXPECT_EQ(Form.SpinEdit->maximum(), 10);
    EXPECT_EQ(Form.SpinEdit->value(), 2);
    EXPECT_EQ(Form.TBXButton1->text(), "确定");
    EXPECT_EQ(Form.TBXButton2->text(), "取消");
    EXPECT_EQ(Form.Count(), 2);
}

TEST_F(SubdivisionDialogTest, LeavingTheCountBringsItIntoRange)
{
    struct TCase {
        const char* Typed;
        const char* Shown;
    };
    // "25" is clamped to 10; "1" and "0" rise to 2; "1x0" is read as "10" because the x is
    // dropped; "-5" is read as 5 because the minus is dropped.
    const TCase cases[] = {
        {"25", "10"},  {"1", "2"},  {"0", "2"},
        {"", "2"},     {"7", "7"},  {"10", "10"},
        {"1x0", "10"}, {"-5", "5"}, {"99999999999999999999999", "10"},
    };
    for (const auto& c : cases) {
        TypeAndLeave(c.Typed);
        // Tab has moved focus off the count.
        EXPECT_FALSE(Form.SpinEdit->hasFocus()) << c.Typed;
        EXPECT_EQ(Form.SpinEdit->text(), c.Shown) << c.Typed;
        EXPECT_EQ(Form.SpinEdit->value(), QString(c.Shown).toInt()) << c.Typed;
        EXPECT_EQ(Form.Count(), QString(c.Shown).toInt()) << c.Typed;
    }
}

TEST_F(SubdivisionDialogTest, OKRightAfterTypingCountsTheCorrectedNumber)
{
    struct TCase {
        const char* Typed;
        int Count;
    };
    // Each case gets a fresh form, so the previous case's value cannot supply the result.
    for (const auto& c : {TCase{"25", 10}, TCase{"", 2}, TCase{"4", 4}}) {
        TSecondDivideForm form;
        ShowActive(form);
        form.SpinEdit->setFocus();
        form.SpinEdit->selectAll();
        QTest::keyClick(form.SpinEdit, Qt::Key_Delete);
        QTest::keyClicks(form.SpinEdit, c.Typed);
        // Count() already gives the corrected number while the field still has focus.
        EXPECT_EQ(form.Count(), c.Count) << c.Typed;
        // click() presses OK without moving focus, so the field is never left before the dialog
        // accepts.
        form.TBXButton1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.Count(), c.Count) << c.Typed;
        EXPECT_EQ(form.SpinEdit->value(), c.Count) << c.Typed;
    }
}

TEST_F(SubdivisionDialogTest, ArrowsStopAtTheLimitsAndCancelCloses)
{
    Form.SpinEdit->setFocus();
    // Twelve steps from 2 would pass 10; the count stops at 10.
    for (int i = 0; i < 12; ++i) QTest::keyClick(Form.SpinEdit, Qt::Key_Up);
    EXPECT_EQ(Form.Count(), 10);
    for (int i = 0; i < 12; ++i) QTest::keyClick(Form.SpinEdit, Qt::Key_Down);
    EXPECT_EQ(Form.Count(), 2);
    QTest::mouseClick(Form.TBXButton2, Qt::LeftButton);
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_TRUE(Scope.Prompts.Shown.empty());
}

}  // namespace
