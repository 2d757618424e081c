// The project window's undo and redo: every kind of edit the window makes goes on its
// undo stack, the main window's Edit menu takes it back and makes it again, and the
// modified mark follows the stack.
#include <gtest/gtest.h>
#include <QTest>
#include <QUndoStack>

#include "DataEntryController.h"
#include "DrawingController.h"
#include "EditCommands.h"
#include "MainFrm.h"
#include "ProjectFrm.h"
#include "ProjectSnapshot.h"
#include "SetPrjCalcFrm.h"
#include "UiTestSupport.h"

namespace {

// The snapshot copies the document's model, so states before and after an edit compare by value.
struct ProjectUndoTest : ::testing::Test, TMainWindowFixture {
    TProjectSnapshot Snapshot(TProjectForm& form) { return SnapshotOf(*form.Document().Model()); }
};

// Each case must push exactly one command, and Undo then Redo must restore the exact snapshots
// from before and after it.
TEST_F(ProjectUndoTest, EveryKindOfEditIsUndoneAndRedoneByTheEditMenu)
{
    TProjectForm* form = NewProject("撤销", 2, 3);
    ASSERT_NE(form, nullptr);
    struct TCase {
        const char* Name;
        std::function<void()> Edit;
    };
    // The cases run in order on the same project, so each edit acts on the state the previous ones
    // left.
    const TCase cases[] = {
        {"matrix node",
         [&] { form->DataEntry().frmGridInDatasgNatureGridSetEditText(2, 2, "12.5"); }},
        {"design matrix node",
         [&] { form->DataEntry().frmGridInDatasgDesignGridSetEditText(1, 3, "13"); }},
        {"square value",
         [&] {
             // A single calculation mode value for square (1, 2) is enough for one command.
             form->RunEdit(std::make_unique<TSetSquareValues>(
                 std::vector<TSquareValue>{{{1, 2}, sfCalcMode, "1"}}));
         }},
        {"subdivision", [&] { form->RunEdit(std::make_unique<TSubdivideSquare>(2, 2, 3)); }},
        {"removal", [&] { form->RunEdit(std::make_unique<TRemoveSubdivision>(2, 2)); }},
        {"settings",
         [&] {
             // Design height and side length changed in one dialog must still make a single step.
             Prompts.Dialogs.push_back([](QDialog& dialog) {
                 auto& settings = dynamic_cast<TSetCalFrm&>(dialog);
                 settings.EditDesignHeight->setText("11.25");
                 settings.EditSide->setText("10");
                 settings.ButtonOKClick();
                 return settings.result();
             });
             form->SetPrjCalc();
         }},
        {"placement",
         [&] {
             Prompts.Dialogs.push_back([](QDialog& dialog) {
                 auto& settings = dynamic_cast<TSetCalFrm&>(dialog);
                 // Origin and rotation changes are also undone as one step.
                 settings.EditOriginEasting->setText("500000.125");
                 settings.EditOriginNorthing->setText("3380000");
                 settings.EditRotation->setText("30");
                 settings.ButtonOKClick();
                 return settings.result();
             });
             form->SetPrjCalc();
         }},
        {"clear design", [&] { form->RunEdit(std::make_unique<TClearDesign>()); }},
        {"filled-in subdivision",
         [&] { form->RunEdit(std::make_unique<TSubdivideSquare>(1, 3, 2, true)); }},
        {"saddle setting",
         [&] {
             Prompts.Dialogs.push_back([](QDialog& dialog) {
                 auto& settings = dynamic_cast<TSetCalFrm&>(dialog);
                 // Only the saddle option is changed, so that setting alone must be undoable.
                 settings.CheckBoxSaddle->setChecked(true);
                 settings.ButtonOKClick();
                 return settings.result();
             });
             form->SetPrjCalc();
         }},
        {"pasted block",
         [&] { form->DataEntry().PasteIntoMatrix(2, 1, "9.5\t9.75\n10\t10.25\n", true); }},
        {"imported matrix",
         [&] {
             // The 3 by 4 matrix replaces the whole matrix in one step.
             form->ImportElevations(
                 false, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"9", "10", "11", "12"}});
         }},
        // Applied on the design page, then the dialog cancelled: the design is one step.
        {"design surface",
         [&] {
             Prompts.Dialogs.push_back([](QDialog& dialog) {
                 auto& settings = dynamic_cast<TSetCalFrm&>(dialog);
                 settings.Tabs->setCurrentWidget(settings.DesignPage);
                 settings.DesignPage->RadioSlopes->setChecked(true);
                 settings.DesignPage->EditH0->setText("12");
                 settings.DesignPage->EditSlopeX->setText("2");
                 settings.DesignPage->EditSlopeY->setText("-1");
                 // Apply pushes the designed surface as one command, and it remains after the
                 // dialog is cancelled.
                 EXPECT_TRUE(settings.DesignPage->ButtonApplyClick());
                 // Returning Rejected makes the dialog end as though Cancel was pressed.
                 return int(QDialog::Rejected);
             });
             form->SetPrjCalc();
         }},
    };
    for (const auto& c : cases) {
        TProjectSnapshot before = Snapshot(*form);
        std::size_t count = form->UndoStack().count();
        c.Edit();
        // An ASSERT is used because the undo and redo checks below depend on exactly one command
        // having been pushed.
        ASSERT_EQ(form->UndoStack().count(), count + 1) << c.Name;
        TProjectSnapshot after = Snapshot(*form);
        // The snapshot must differ after the edit, or undoing it would prove nothing.
        EXPECT_NE(after, before) << c.Name;
        ASSERT_TRUE(Main->acUndo->isEnabled()) << c.Name;
        // Undo and redo are driven through the main window's actions, not through the stack
        // directly.
        Main->acUndo->trigger();
        EXPECT_EQ(Snapshot(*form), before) << c.Name;
        Main->acRedo->trigger();
        EXPECT_EQ(Snapshot(*form), after) << c.Name;
    }
    // No edit may show a message or an error along the way.
    EXPECT_TRUE(Prompts.Messages().isEmpty());
    EXPECT_TRUE(Prompts.Errors().isEmpty());
}

TEST_F(ProjectUndoTest, SavingMarksTheStackCleanAndTheModifiedMarkFollowsIt)
{
    TProjectForm* form = NewProject("保存", 2, 2);
    ASSERT_NE(form, nullptr);
    form->DataEntry().frmGridInDatasgNatureGridSetEditText(1, 1, "9");
    Prompts.Files.push_back(QString::fromStdString(Files.File("site.ewcdb")));
    // Saving marks the undo stack clean, which clears the modified mark.
    ASSERT_TRUE(form->SaveFile());
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(form->UndoStack().isClean());
    // Undo moves the stack off its clean index, so the project counts as modified again.
    Main->acUndo->trigger();
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(form->isWindowModified());
    // Redo brings the stack back to the clean index, which clears the mark once more.
    Main->acRedo->trigger();
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->isWindowModified());
}

}  // namespace
