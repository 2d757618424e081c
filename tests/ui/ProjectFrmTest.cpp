/*
 * Tests the project window on its own: switching between drawing and table, the ten-minute timer
 * that writes the working copy, and the settings dialog with its recalculation and save. They also
 * cover the modified mark, the close question, and function keys that must reach the drawing even
 * when a table control has focus. AnswerSettings queues a callback that Prompts runs when the next
 * dialog opens, so it must be called before SetPrjCalc. OnDisk reloads the working copy so that a
 * test can check what was actually written.
 */
#include "ProjectFrm.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "DataEntryController.h"
#include "DrawingController.h"
#include "ProjectCommands.h"
#include "SetPrjCalcFrm.h"
#include "UiTestSupport.h"

namespace {

// The fixture adds settings and disk helpers to the main window fixture, whose NewProject opens
// the project windows tested here.
struct ProjectFormTest : ::testing::Test, TMainWindowFixture {
    // Answers the next settings dialog: edits it, then presses OK.
    void AnswerSettings(std::function<void(TSetCalFrm&)> edit)
    {
        Prompts.Dialogs.push_back([edit](QDialog& dialog) {
            // The reference cast throws std::bad_cast if the next dialog is not the settings
            // dialog.
            auto& form = dynamic_cast<TSetCalFrm&>(dialog);
            edit(form);
            // OK is pressed through the dialog's own handler, and the dialog's result is returned
            // as though the dialog had run.
            form.ButtonOKClick();
            return form.result();
        });
    }
    // The project as its working copy holds it on disk.
    static TTestGrid OnDisk(const TProjectForm& form)
    {
        // This reads the working copy, not a saved project file.
        return TTestGrid::Load(form.WorkingCopy().toStdString());
    }
};

}  // namespace

TEST_F(ProjectFormTest, ShowsTheDrawingFirstAndSwitchesToTheTableAndBack)
{
    TProjectForm* form = NewProject();
    EXPECT_FALSE(form->TableShown());
    // A new project opens on the drawing, with the table hidden.
    EXPECT_FALSE(form->Drawing().dcGraphic->isHidden());
    form->SwitchView(true);
    EXPECT_TRUE(form->TableShown());
    EXPECT_TRUE(form->Drawing().dcGraphic->isHidden());
    form->SwitchView(false);
    EXPECT_FALSE(form->TableShown());
}

TEST_F(ProjectFormTest, TimerWritesTheWorkingCopyEveryTenMinutesChangedOrNot)
{
    TProjectForm* form = NewProject();
    // 600000 ms is ten minutes.
    EXPECT_EQ(form->Timer1->interval(), 600000);
    EXPECT_TRUE(form->Timer1->isActive());

    form->Grid().SetH0("7.5");
    // The edit is not yet on disk, because the timer has not fired since it was made.
    EXPECT_EQ(OnDisk(*form).Grid->H0(), "");
    // The same timer, run at once instead of after ten minutes.
    form->Timer1->setInterval(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnDisk(*form).Grid->H0() == "7.5"; }));

    std::string copy = form->WorkingCopy().toStdString();
    // After the copy is deleted, the next tick writes it again although nothing has changed.
    std::filesystem::remove(copy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(copy); }));
    // The timer is stopped so that no more writes happen once the test ends.
    form->Timer1->stop();
}

TEST_F(ProjectFormTest, SettingsAreWrittenRecomputedAndSavedToTheWorkingCopy)
{
    TProjectForm* form = NewProject("旧名称", 2, 2);
    // A 3 by 3 node matrix covers the 2 by 2 squares, and every natural node is at 10.
    SetElevationMatrix(form->Document(), true,
                       {{"10", "10", "10"}, {"10", "10", "10"}, {"10", "10", "10"}});
    AnswerSettings([](TSetCalFrm& dialog) {
        dialog.EditReportName->setText("新名称");
        dialog.EditDesignHeight->setText("10.5");
        dialog.EditSide->setText("10");
        // The extra excavation is typed as -12.5, and the excavation total below is expected to
        // show 12.500.
        dialog.EditExcavation->setText("-12.5");
        dialog.EditFill->setText("4");
    });
    form->SetPrjCalc();

    TSquareGrid& grid = form->Grid();
    EXPECT_EQ(grid.Name(), "新名称");
    EXPECT_EQ(form->windowTitle(), "新名称[*]");
    EXPECT_EQ(grid.H0(), "10.5");
    EXPECT_EQ(grid.SideLength(), 10);
    // 4 squares of 100 m2, each 0.5 m of fill, plus the extra volumes.
    EXPECT_EQ(Main->lblArea->text(), "400");
    // Worked through: 400 m2 times 0.5 m is 200, and the extra fill of 4 makes 204.
    EXPECT_EQ(Main->lblFilling->text(), "204.000");
    EXPECT_EQ(Main->lalexcavation->text(), "12.500");
    EXPECT_EQ(Main->lblH0->text(), "10.500");

    // The settings and the new result are also written to the working copy.
    TTestGrid saved = OnDisk(*form);
    EXPECT_EQ(saved.Grid->Name(), "新名称");
    EXPECT_EQ(saved.Grid->H0(), "10.5");
    EXPECT_DOUBLE_EQ(saved.Grid->FillingVolume(), 204.0);
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(ProjectFormTest, AutomaticDesignElevationAndOverwritingEveryDesignElevation)
{
    TProjectForm* form = NewProject("场地", 1, 2);
    // The first matrix sets the natural nodes, each row 10, 11, 12; the second sets every design
    // node to 20.
    SetElevationMatrix(form->Document(), true, {{"10", "11", "12"}, {"10", "11", "12"}});
    SetElevationMatrix(form->Document(), false, {{"20", "20", "20"}, {"20", "20", "20"}});

    // Each of the two check boxes asks a yes/no question, and both are answered yes.
    Prompts.YesNo = {true, true};  // both boxes' questions
    AnswerSettings([](TSetCalFrm& dialog) {
        // H0 is typed as 0, but the automatic option replaces it.
        dialog.EditDesignHeight->setText("0");
        dialog.CheckBoxAutoH0->click();
        dialog.CheckBoxOvercast->click();
    });
    form->SetPrjCalc();

    TSquareGrid& grid = form->Grid();
    EXPECT_TRUE(grid.AutoH0());
    // 11 is where the natural surface balances, since each row runs 10, 11, 12 around it.
    EXPECT_EQ(grid.H0(), "11");
    // Overwriting replaces the design value of 20 with the project's H0.
    EXPECT_EQ(grid.SquareAt(1, 1)->DesignHA(), "11");  // the project's H0 applies again
    // Left square +0.5 m average, right square -0.5 m: 200 m3 each way.
    EXPECT_EQ(Main->lblFilling->text(), "200.000");
    EXPECT_EQ(Main->lalexcavation->text(), "200.000");
}

TEST_F(ProjectFormTest, CancelledSettingsChangeNothing)
{
    TProjectForm* form = NewProject();
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        auto& settings = dynamic_cast<TSetCalFrm&>(dialog);
        // The value is typed and then the dialog is rejected, so nothing may be applied.
        settings.EditDesignHeight->setText("99");
        settings.reject();
        return settings.result();
    });
    // The working copy's bytes are compared, so any write at all would fail the test.
    auto before = ReadBytes(form->WorkingCopy().toStdString());
    form->SetPrjCalc();
    EXPECT_EQ(form->Grid().H0(), "");
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(ReadBytes(form->WorkingCopy().toStdString()), before);
}

TEST_F(ProjectFormTest, EveryChangeMarksTheProjectModifiedAndSavingClearsTheMark)
{
    TProjectForm* form = NewProject();
    EXPECT_FALSE(form->Modified());
    // Setting one natural node is enough to mark the project modified.
    SetNodeElevation(form->Document(), 1, 1, true, "8");
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(form->isWindowModified());

    Prompts.Files.push_back(QString::fromStdString(Files.File("a.ewcdb")));
    // A never-saved project asks for a name, which is taken from the queue.
    EXPECT_TRUE(form->SaveFile());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->isWindowModified());
}

TEST_F(ProjectFormTest, CloseQueryYesWithACancelledSaveKeepsTheWindow)
{
    TProjectForm* form = NewProject();
    Prompts.YesNoCancel.push_back(TQuestionAnswer::Yes);
    // nullopt cancels the save dialog, so the Yes answer leads to a save that does not happen and
    // the window stays open.
    Prompts.Files.push_back(std::nullopt);
    EXPECT_FALSE(CloseProject());
    EXPECT_EQ(Main->ProjectWindow(), form);
    EXPECT_FALSE(Main->acFileNew->isEnabled());
    EXPECT_EQ(Prompts.Unanswered, 0);
}

namespace {

// Records which drawing key handler ran, in the order the keys were pressed.
struct TRecordedKeys : IDrawingKeys {
    QStringList Calls;
    void ToggleDetail() override { Calls << "detail"; }
    void ZoomInStep() override { Calls << "in"; }
    void ZoomOutStep() override { Calls << "out"; }
    void ToggleZeroLine() override { Calls << "zero"; }
    void ToggleMap() override { Calls << "map"; }
};

}  // namespace

TEST_F(ProjectFormTest, FunctionKeysReachTheDrawingBeforeTheFocusedControl)
{
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TProjectForm* form = NewProject();
    // The edit is parented to a panel of the table view, so it is deleted with the form.
    auto* edit = new QLineEdit(form->DataEntry().pnlParent);  // a control of the table views
    form->SwitchView(true);
    edit->show();
    edit->setFocus();
    ProcessEvents();
    ASSERT_TRUE(edit->hasFocus());

    // Without a drawing the keys do nothing.
    QTest::keyClick(edit, Qt::Key_F2);

    TRecordedKeys keys;
    // The pointer is set to a local object here and cleared before that object goes out of scope.
    form->Drawing().DrawingKeys = &keys;
    // The keys go to the focused edit, so every call recorded proves that the form intercepted
    // them first; F5 is left out.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        QTest::keyClick(edit, key);
    EXPECT_EQ(keys.Calls, QStringList({"detail", "in", "out", "zero", "map"}));
    form->Drawing().DrawingKeys = nullptr;
}
