/*
 * Tests the main window: the captions, shortcuts, hints and icons of its menus and tool bars, and
 * the rule that enables the project commands only while a project window is open. They also cover
 * the New, Open, Save, Close and Exit flows, the show/hide toggles, the result bar layout, the
 * calculator and help commands, the keyboard shortcuts, the theme menu and the window menu.
 * TMainWindowFixture supplies the window as Main, a Files temporary folder, and the NewProject and
 * CloseProject helpers. It also supplies Prompts, which answers dialogs from queues and records
 * every prompt in Shown. A test fills those queues before it triggers an action, and the action
 * takes the answers in order.
 */
#include "MainFrm.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "HelpFrm.h"
#include "ProjectFileEdits.h"
#include "UiTestSupport.h"

namespace {

// Each test gets its own fixture object from gtest, so each test starts with a new main window and
// empty prompt queues.
struct MainFormTest : ::testing::Test, TMainWindowFixture {
    // Returns the four result values in the order excavation, filling, area and design elevation,
    // so one list comparison checks the whole result bar.
    QStringList Labels() const
    {
        return {Main->lalexcavation->text(), Main->lblFilling->text(), Main->lblArea->text(),
                Main->lblH0->text()};
    }
    // Enabled states of the actions the rule switches.
    std::vector<bool> ProjectActionStates() const
    {
        std::vector<bool> states;
        // These are nine actions, matching the size of AllOff and AllOn below; adding an action
        // here means resizing both.
        for (QAction* action : {Main->acFileSave, Main->acFileSaveAs, Main->acFileClose,
                                Main->acSwitchGraphicAndGrid, Main->acExportExcel, Main->acReport,
                                Main->acSetPrjCalc, Main->acImportPoints, Main->acExportDxf})
            states.push_back(action->isEnabled());
        return states;
    }
    // Separators become "-" so that a menu's layout, including its gaps, compares as a single
    // string list.
    static QStringList Captions(const QMenu* menu)
    {
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << (action->isSeparator() ? "-" : action->text());
        return captions;
    }
};

// These are the expected project action states with no project window and with one open.
const std::vector<bool> AllOff(9, false);
const std::vector<bool> AllOn(9, true);

}  // namespace

TEST_F(MainFormTest, MenusCarryTheirItemsInOrder)
{
    QStringList titles;
    for (QAction* menu : Main->menuBar()->actions()) titles << menu->text();
    // The "&" before a letter marks the menu's access key, so it is part of the expected text.
    EXPECT_EQ(titles, QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "导出(&O)", "窗体(&W)",
                                   "帮助(&H)"}));

    EXPECT_EQ(
        Captions(Main->FileMenu),
        QStringList({"新建", "打开", "-", "保存(&S)", "另存为(&A)..", "关闭(&C)", "-",
                     "导入自然标高矩阵(&I)...", "导入设计标高矩阵(&D)...", "导入测量点(&P)...",
                     "导入高程栅格(&R)...", "导出CAD图(DXF)(&X)...", "-", "退出(&E)"}));
    EXPECT_EQ(Captions(Main->EditMenu), QStringList({"撤销", "重做"}));
    EXPECT_EQ(Main->acUndo->shortcut().toString(), "Ctrl+Z");
    EXPECT_EQ(Main->acRedo->shortcut().toString(), "Ctrl+Y");
    EXPECT_EQ(Captions(Main->ViewMenu),
              QStringList({"图形/表格", "-", "皮肤", "-", "系统工具条", "工程工具条",
                           "计算结果工具条", "-", "状态栏"}));
    EXPECT_EQ(Captions(Main->ExportMenu),
              QStringList({"导出excel..", "导出CAD图(DXF)(&X)...", "报表打印(&P)"}));
    // The Window menu is checked in two halves because the entries for the project windows go
    // between the fixed items; with no project open, nothing sits between the two separators.
    EXPECT_EQ(Captions(Main->WindowMenu).mid(0, 4),
              QStringList({"平铺", "水平排列", "垂直排列", "-"}));
    EXPECT_EQ(Captions(Main->WindowMenu).mid(4), QStringList({"-", "撤销历史"}));
    EXPECT_EQ(Captions(Main->HelpMenu), QStringList({"帮助(&H)", "关于(&A)"}));
    // The theme items depend on the styles installed on the machine, so only their presence is
    // checked here.
    EXPECT_FALSE(Main->ThemeMenu->actions().isEmpty());
}

TEST_F(MainFormTest, ActionsHaveTheirShortcutsAndHints)
{
    struct TCase {
        QAction* Action;
        QString Caption, Shortcut, ToolTip, StatusTip;
    };
    // An empty Shortcut means the action must have no shortcut at all, because it is compared like
    // the other fields.
    const TCase cases[] = {
        {Main->acFileNew, "新建(&N)", "Ctrl+N", "新建", "新建一个工程"},
        {Main->acFileOpen, "打开(&O)", "Ctrl+O", "打开", "打开一个工程文件"},
        {Main->acFileSave, "保存(&S)", "Ctrl+S", "保存", "保存当前工程"},
        {Main->acFileSaveAs, "另存为(&A)...", "", "另存为", "将当前工程另存为一个新文件"},
        {Main->acFileClose, "关闭(&C)", "", "关闭", "关闭当前工程"},
        {Main->acFileExit, "退出(&E)", "", "退出", "退出程序"},
        {Main->acSwitchGraphicAndGrid, "图形/表格", "F5", "图形/表格",
         "在方格网图形和数据录入表格之间切换"},
        {Main->acReport, "打印报表", "Ctrl+P", "打印报表", "生成、预览和打印土方计算报表"},
        {Main->acHelp, "帮助(&H)", "Ctrl+H", "帮助", "显示使用说明"},
    };
    for (const auto& c : cases) {
        // The trace names the failing row, since every row runs through the same checks.
        SCOPED_TRACE(c.Caption.toStdString());
        EXPECT_EQ(c.Action->text(), c.Caption);
        EXPECT_EQ(c.Action->shortcut().toString(), c.Shortcut);
        if (!c.ToolTip.isEmpty()) {
            EXPECT_EQ(c.Action->toolTip(), c.ToolTip);
        }
        EXPECT_EQ(c.Action->statusTip(), c.StatusTip);
    }
    // The menu's own captions show the same shortcut and hint as their actions.
    QAction* newItem = Main->FileMenu->actions().at(0);
    // The first item of the File menu must carry the same shortcut and status tip as acFileNew.
    EXPECT_EQ(newItem->shortcut().toString(), "Ctrl+N");
    EXPECT_EQ(newItem->statusTip(), "新建一个工程");
}

// The hints of every command, on the tool bars, in the menus and in the status bar, are
// Chinese like the rest of the program: no English word in them.
TEST_F(MainFormTest, EveryHintIsChinese)
{
    // Three or more Latin letters in a row count as an English word, so access keys such as "(&S)"
    // and units such as "m3" pass.
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
    // Names that are names, not English.
    const QStringList names = {"Excel", "CSV", "CAD", "DXF", "GeoTIFF", "ESRI", "ASCII"};
    // The listed names are removed first, ignoring case, so "导出excel.." counts as Chinese.
    auto english = [&](QString text) {
        for (const QString& name : names) text.remove(name, Qt::CaseInsensitive);
        return englishWord.match(text).hasMatch();
    };
    int checked = 0;
    // Action-group items (the theme styles) and submenu actions are skipped before any text is
    // checked.
    for (QAction* action : Main->findChildren<QAction*>()) {
        // The theme menu lists the styles by their own names.
        if (action->isSeparator() || action->actionGroup() || action->menu())
            continue;
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(english(action->text()));
        EXPECT_FALSE(english(action->toolTip()));
        EXPECT_FALSE(english(action->statusTip()));
        if (!action->statusTip().isEmpty())
            ++checked;
    }
    // At least 15 of the checked actions must carry a status tip, so the loop cannot pass just by
    // finding empty strings.
    EXPECT_GE(checked, 15) << "every command has a status bar hint";
    // The uncomputed button is a widget and not an action, so the loop above never reaches its
    // tool tip.
    EXPECT_FALSE(english(Main->btnUncomputed->toolTip()));
}

TEST_F(MainFormTest, ToolBarsHoldTheirActionsAndTheResultLabelsInOrder)
{
    QList<QAction*> system = Main->tlbSystem->actions();
    EXPECT_EQ(system, (QList<QAction*>{Main->acFileNew, Main->acFileOpen, Main->acFileSave,
                                       Main->acFileClose, Main->acReport, Main->acCallCalc,
                                       Main->acUndo, Main->acRedo}));
    // The tool bar shows icons only, so every action on it must have an icon or its button would
    // be blank.
    EXPECT_EQ(Main->tlbSystem->toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (QAction* action : system)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();

    QStringList results;
    // Only bold labels are collected, and the expected list holds just the four captions, so the
    // value labels that Labels() reads must not be bold.
    for (QLabel* label : Main->tlbShowCalcResult->findChildren<QLabel*>())
        if (label->font().bold())
            results << label->text();
    EXPECT_EQ(results, QStringList({"挖方(m3):", "填方(m3):", "面积(m2):", "平均设计标高(m):"}));
}

TEST_F(MainFormTest, EnablingRuleFollowsTheProjectWindowAndClosingResetsTheLabels)
{
    // With no project window, the nine project actions are off while New and Open stay on.
    EXPECT_EQ(ProjectActionStates(), AllOff);
    EXPECT_TRUE(Main->acFileNew->isEnabled());
    EXPECT_TRUE(Main->acFileOpen->isEnabled());
    // The empty figures are three decimals for the volumes and plain zeros for the area and design
    // elevation.
    EXPECT_EQ(Labels(), QStringList({"0.000", "0.000", "0", "0"}));

    TProjectForm* form = NewProject();
    ASSERT_TRUE(form);
    EXPECT_EQ(Main->ProjectWindowCount(), 1);
    EXPECT_EQ(ProjectActionStates(), AllOn);
    EXPECT_FALSE(Main->acFileNew->isEnabled());
    EXPECT_FALSE(Main->acFileOpen->isEnabled());

    // Figures of the open project: H0 typed in, all squares at natural 10, design 12.
    {
        // The batch lives only inside this block, so it is finished before the labels are read.
        TGridChangeDispatcher::TBatch batch(form->Document().Dispatcher());
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 4; ++j) form->Grid().SetNodeNatural(i, j, "10");
        form->Grid().SetH0("12");
    }
    // Worked through: 2400 m2 is six squares of 400 m2, and 4800 is that area times the 2 m
    // between natural 10 and design 12; no node lies above 12, so the excavation stays 0.
    EXPECT_EQ(Labels(), QStringList({"0.000", "4800.000", "2400", "12.000"}));

    // Triggering the checkable action checks it and makes the project window show its table.
    Main->acSwitchGraphicAndGrid->trigger();
    EXPECT_TRUE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(form->TableShown());

    // No answers the save question, so the project closes without saving.
    Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
    EXPECT_TRUE(CloseProject());
    // Closing the last project window puts the labels, the enabling rule and the view switch back
    // to their empty state.
    EXPECT_EQ(Labels(), QStringList({"0.000", "0.000", "0", "0"}));
    EXPECT_EQ(ProjectActionStates(), AllOff);
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(Main->acFileNew->isEnabled());
    EXPECT_TRUE(Main->acFileOpen->isEnabled());
}

TEST_F(MainFormTest, WithoutAProjectTheProjectCommandsDoNothing)
{
    // Every trigger here must return without a prompt, because no project window exists to act on.
    for (QAction* action :
         {Main->acFileSave, Main->acFileSaveAs, Main->acFileClose, Main->acSwitchGraphicAndGrid,
          Main->acSetPrjCalc, Main->acImportPoints, Main->acExportDxf})
        action->trigger();
    EXPECT_TRUE(Prompts.Shown.empty());
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
}

TEST_F(MainFormTest, NewCreatesTheProjectOfTheDialogAndANewProjectClosedUnchangedStillAsks)
{
    // The arguments are the name, the row count and the column count; the side length is not given
    // and comes out as 20.
    TProjectForm* form = NewProject("二号场地", 4, 5);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Grid().RowCount(), 4);
    EXPECT_EQ(form->Grid().ColCount(), 5);
    EXPECT_EQ(form->Grid().SideLength(), 20);
    // "[*]" is where Qt shows the window's modified mark, so the title carries it while
    // isWindowModified stays false.
    EXPECT_EQ(form->windowTitle(), "二号场地[*]");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_TRUE(form->parentWidget()->isMaximized());
    // A new project is backed by a working copy, and FileName points at that copy until the first
    // save.
    ASSERT_EQ(WorkingCopies().size(), 1u);
    EXPECT_EQ(form->FileName(), form->WorkingCopy());

    // Even unchanged, a never-saved project asks before closing; No discards it and removes its
    // working copy.
    Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
    EXPECT_TRUE(CloseProject());
    ASSERT_EQ(Prompts.Shown.back().Kind, "yesnocancel");
    EXPECT_EQ(Prompts.Shown.back().Text, "'二号场地'尚未保存，退出前要保存吗？");
    EXPECT_EQ(Prompts.Shown.back().Caption, "提示");
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(MainFormTest, CancelledNewGridDialogCreatesNothing)
{
    // The queued callback rejects the New dialog, so no project or working copy is created.
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    Main->acFileNew->trigger();
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(MainFormTest, OpenShowsTheProjectFileFilterAndOpensTheChosenFile)
{
    // The saved file has 3 rows and 2 columns, so the row count below proves the chosen file was
    // loaded.
    QString file = SavedProjectFile("open-me.ewcdb", 3, 2);
    Prompts.Files.push_back(file);
    Main->acFileOpen->trigger();
    ASSERT_EQ(Prompts.OpenRequests.size(), 1u);
    // The filter is given as a description and a pattern joined by "|".
    EXPECT_EQ(Prompts.OpenRequests[0].Filter, "EWC工程文件 (*.ewcdb)|*.ewcdb");
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->FileName(), file);
    EXPECT_EQ(form->Grid().RowCount(), 3);
    EXPECT_EQ(form->windowTitle(), "已保存场地[*]");

    // Opened and unchanged: closing asks nothing and leaves no working copy.
    size_t shown = Prompts.Shown.size();
    // The prompt count must stay the same, so closing an opened, unchanged project must ask
    // nothing.
    EXPECT_TRUE(CloseProject());
    EXPECT_EQ(Prompts.Shown.size(), shown);
    EXPECT_TRUE(WorkingCopies().empty());
}

// A file whose formulas are not the program's opens with the program's, and the user is
// told once, in a warning that names the file and the field.
TEST_F(MainFormTest, AFileWithAChangedFormulaOpensWithAWarningNamingIt)
{
    QString file = SavedProjectFile("changed.ewcdb");
    // The Area field's stored formula is overwritten with '0', so the file's formula no longer
    // matches the program's.
    EditProjectFile(file.toStdString(),
                    "UPDATE kdm_fields SET formula = '0'" + ProjectFieldRow("Area"));
    const size_t shown = Prompts.Shown.size();
    Prompts.Files.push_back(file);
    Main->acFileOpen->trigger();
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    // The area is still six squares of 400 m2, so the program's own formula was used and not the
    // file's '0'.
    EXPECT_EQ(form->Grid().Area(), 6 * 400);
    // The open dialog is recorded as one prompt and the warning as the second; a repeated warning
    // would make it three.
    ASSERT_EQ(Prompts.Shown.size(), shown + 2);  // the open dialog, then the warning
    const auto& warning = Prompts.Shown.back();
    EXPECT_EQ(warning.Kind, "message");
    EXPECT_EQ(warning.Caption, WarningCaption);
    EXPECT_TRUE(warning.Text.contains(file)) << warning.Text.toStdString();
    EXPECT_TRUE(warning.Text.contains("Project.Area")) << warning.Text.toStdString();
}

TEST_F(MainFormTest, AProjectThatCannotBeOpenedIsReportedAndLeavesNoWindow)
{
    // The file has the project extension but holds plain text.
    std::string bogus = Files.File("not-a-project.ewcdb");
    std::ofstream(bogus) << "just some text";
    Prompts.Files.push_back(QString::fromStdString(bogus));
    Main->acFileOpen->trigger();
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    // Exactly one error is reported, with some text in it.
    ASSERT_EQ(Prompts.Errors().size(), 1);
    EXPECT_FALSE(Prompts.Errors()[0].isEmpty());
    EXPECT_TRUE(Main->acFileNew->isEnabled());
    EXPECT_FALSE(Main->acFileSave->isEnabled());
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(MainFormTest, SaveAndSaveAsRunTheProjectWindowsCommands)
{
    TProjectForm* form = NewProject();
    QString first = QString::fromStdString(Files.File("first.ewcdb"));
    Prompts.Files.push_back(first);
    Main->acFileSave->trigger();  // never saved: asks for a name with the title "保存"
    ASSERT_EQ(Prompts.SaveRequests.size(), 1u);
    EXPECT_EQ(Prompts.SaveRequests[0].Title, "保存");
    EXPECT_EQ(form->FileName(), first);
    EXPECT_TRUE(std::filesystem::exists(first.toStdString()));

    form->Grid().SetH0("3");
    EXPECT_TRUE(form->isWindowModified());
    Main->FileMenu->actions().at(3)->trigger();  // "保存(&S)": straight to the file
    EXPECT_EQ(Prompts.SaveRequests.size(), 1u);
    EXPECT_FALSE(form->isWindowModified());
    // Loading the file again from disk proves that the plain Save wrote H0 and did not just clear
    // the mark.
    EXPECT_EQ(TTestGrid::Load(first.toStdString()).Grid->H0(), "3");

    QString second = QString::fromStdString(Files.File("second.ewcdb"));
    Prompts.Files.push_back(second);
    Main->acFileSaveAs->trigger();
    ASSERT_EQ(Prompts.SaveRequests.size(), 2u);
    EXPECT_EQ(Prompts.SaveRequests[1].Title, "另存为");
    // The Save As filter has no space before the parenthesis, unlike the Open filter.
    EXPECT_EQ(Prompts.SaveRequests[1].Filter, "EWC工程文件(*.ewcdb)|*.ewcdb");
    EXPECT_EQ(form->FileName(), second);
}

TEST_F(MainFormTest, ClosingTheMainWindowAsksAboutTheProjectAndCancelKeepsBoth)
{
    // The window is shown so that close() and isVisible() behave as they do for a real window.
    Main->show();
    ProcessEvents();
    TProjectForm* form = NewProject();
    form->Grid().SetH0("5");

    // Cancel at the save question makes close() return false and keeps both the main window and
    // the project window.
    Prompts.YesNoCancel.push_back(TQuestionAnswer::Cancel);
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->ProjectWindow(), form);

    // Exit goes the same way: the question, and Yes saves before everything closes.
    QString file = QString::fromStdString(Files.File("exit.ewcdb"));
    // Yes leads to the save dialog, which takes the queued file name because the project was never
    // saved.
    Prompts.YesNoCancel.push_back(TQuestionAnswer::Yes);
    Prompts.Files.push_back(file);
    Main->acFileExit->trigger();
    // Pending events are processed so that everything the Exit command sets off has run before the
    // checks.
    ProcessEvents();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    EXPECT_EQ(TTestGrid::Load(file.toStdString()).Grid->H0(), "5");
    EXPECT_TRUE(WorkingCopies().empty());
    // Every queued answer has been taken, so the close asked exactly the questions expected.
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(MainFormTest, ShowHideActionsToggleTheirBarsAndTheirTicks)
{
    Main->show();
    ProcessEvents();
    struct TCase {
        QAction* Action;
        QWidget* Bar;
    };
    // Each case toggles twice, so every bar ends as it started and the next case begins from a
    // visible bar.
    for (const TCase& c :
         {TCase{Main->acShowSystlb, Main->tlbSystem}, TCase{Main->acShowPrjtlb, Main->tlbProject},
          TCase{Main->acShowCalcResulttlb, Main->tlbShowCalcResult},
          TCase{Main->acShowStatus, Main->statusBar()}}) {
        SCOPED_TRACE(c.Action->text().toStdString());
        EXPECT_TRUE(c.Action->isChecked());
        EXPECT_TRUE(c.Bar->isVisible());
        c.Action->trigger();
        EXPECT_FALSE(c.Action->isChecked());
        EXPECT_FALSE(c.Bar->isVisible());
        c.Action->trigger();
        EXPECT_TRUE(c.Action->isChecked());
        EXPECT_TRUE(c.Bar->isVisible());
    }
}

// The results have their own line, where all of them show in full at the program's
// first width, even with large figures, flush with the right end.
TEST_F(MainFormTest, ResultToolBarShowsEveryValueAtTheFirstWindowWidth)
{
    Main->show();
    ProcessEvents();
    // 1016 is the width the window opens with, and the layout checks below rely on it.
    ASSERT_EQ(Main->width(), 1016);
    // The six values are excavation, filling, area, H0 and two slope volumes; empty slope values
    // leave the slope label hidden.
    Main->SetResultLabels({"1234567.891", "7654321.123", "1440000", "99.991", {}, {}});
    Main->UpdateUncomputed();
    ProcessEvents();
    for (QWidget* value :
         std::initializer_list<QWidget*>{Main->lalexcavation, Main->lblFilling, Main->lblArea,
                                         Main->lblH0, Main->btnUncomputed}) {
        SCOPED_TRACE(value->objectName().toStdString());
        EXPECT_TRUE(value->isVisible());
        // The widget's rectangle in main window coordinates must lie inside the window, or part of
        // the value would be cut off.
        QRect shown(value->mapTo(Main.get(), QPoint(0, 0)), value->size());
        EXPECT_TRUE(Main->rect().contains(shown)) << shown.x() << " " << shown.right();
        EXPECT_GE(value->width(), value->sizeHint().width()) << "cut off";
    }
    QWidget* last = Main->btnUncomputed;
    QPoint right = last->mapTo(Main.get(), QPoint(last->width(), 0));
    // The button's right edge must lie within 60 px of the window's right edge, so the row sits
    // flush right.
    EXPECT_GT(right.x(), Main->width() - 60);
    // The result bar sits below the project bar, which shows it starts a line of its own.
    EXPECT_GT(Main->tlbShowCalcResult->y(), Main->tlbProject->y());
    EXPECT_FALSE(Main->lblSlopes->isVisible()) << "a project without slopes";

    // Once both slope values are given, one label shows them together after their captions.
    Main->SetResultLabels({"1.000", "2.000", "400", "10.000", "12.346", "7.000"});
    ProcessEvents();
    EXPECT_TRUE(Main->lblSlopes->isVisible());
    EXPECT_EQ(Main->lblSlopes->text(), QStringLiteral("边坡挖方(m3): 12.346  边坡填方(m3): 7.000"));
}

// A calculator that is not there is said to be missing, with what could be installed.
TEST_F(MainFormTest, CalculatorButtonSaysWhenNoCalculatorIsInstalled)
{
    // The old PATH is kept so it can be put back once the test is done.
    const QByteArray path = qgetenv("PATH");
    TTempFolder bin("terrava-ui-bin");
    // With PATH pointing at an empty folder, no calculator program can be found.
    qputenv("PATH", QByteArray::fromStdString(bin.File("")));
    Main->acCallCalc->trigger();
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages()[0].startsWith("没有找到可用的计算器程序"));
    // The message lists gnome-calculator among the programs that could be installed.
    EXPECT_TRUE(Prompts.Messages()[0].contains("gnome-calculator"));

    // One installed: it is started, and nothing is said.
    const std::string marker = bin.File("started");
    const std::string program = bin.File("xcalc");
    {
        std::ofstream script(program);
        // The script only writes a marker file, which proves it was started.
        script << "#!/bin/sh\necho started > '" << marker << "'\n";
    }
    // owner_all includes the execute bit, without which the script could not be run.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Main->acCallCalc->trigger();
    // PATH is put back only after the trigger, so the lookup still sees the folder with xcalc in
    // it.
    qputenv("PATH", path);
    // The calculator runs as a separate process, so the test polls for its marker instead of
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(marker); }));
    EXPECT_EQ(Prompts.Messages().size(), 1);
}

// The guide comes with the program and opens beside it, in Chinese, on the subjects a
// new user needs.
TEST_F(MainFormTest, HelpShowsTheUserGuide)
{
    Main->show();
    ProcessEvents();
    Main->acHelp->trigger();
    // The help window is a child of the main window, which lets findChild locate it.
    auto* help = Main->findChild<THelpForm*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), "帮助");
    const QString text = help->Browser->toPlainText();
    for (const char* subject :
         {"建立方格网", "输入标高", "查看图形", "报表", "导出", "F5", "二次方格化", "撤销"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(subject))) << subject;
    // Asked again, the same window comes to the front.
    Main->HelpMenu->actions().at(0)->trigger();
    // Triggering Help again must reuse the existing window and not create a second one.
    EXPECT_EQ(Main->findChildren<THelpForm*>().size(), 1);
}

TEST_F(MainFormTest, ShortcutsRunTheirCommandsOnlyWhileEnabled)
{
    Main->show();
    Main->activateWindow();
    // Shortcuts only reach a window that is active, so the test waits for activation before
    // sending any keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ProcessEvents();

    // With no project, F5 and Ctrl+S must have no effect.
    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts.Shown.empty());

    // The queued answer fills in the New dialog with a name and 2 by 2 squares.
    AnswerNewGrid("快捷键场地", "2", "2");
    QTest::keyClick(Main.get(), Qt::Key_N, Qt::ControlModifier);
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    // New is disabled while a project is open, so this second Ctrl+N must open no dialog.
    QTest::keyClick(Main.get(), Qt::Key_N, Qt::ControlModifier);  // disabled now
    EXPECT_EQ(Prompts.Unanswered, 0);

    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_TRUE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(form->TableShown());
    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_FALSE(form->TableShown());

    Prompts.Files.push_back(QString::fromStdString(Files.File("keys.ewcdb")));
    // This Ctrl+S takes the queued name, because the new project was never saved.
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->FileName().toStdString(), Files.File("keys.ewcdb"));
}

TEST_F(MainFormTest, ThemeMenuSwitchesAmongTheInstalledStyles)
{
    // The style applies to the whole application, so it is restored at the end for the tests that
    // follow.
    QString before = QApplication::style()->name();
    QList<QAction*> themes = Main->ThemeMenu->actions();
    // There is one theme item for each installed style.
    ASSERT_EQ(themes.size(), QStyleFactory::keys().size());
    QAction* other = nullptr;
    for (QAction* theme : themes) {
        // Exactly the item whose name matches the current style is checked, ignoring case.
        EXPECT_EQ(theme->isChecked(), theme->text().compare(before, Qt::CaseInsensitive) == 0);
        if (!theme->isChecked())
            other = theme;
    }
    if (!other)
        GTEST_SKIP() << "only one style is installed";
    other->trigger();
    EXPECT_EQ(QApplication::style()->name().toLower(), other->text().toLower());
    EXPECT_TRUE(other->isChecked());
    // This puts back the application style saved at the start of the test.
    QApplication::setStyle(before);
}

TEST_F(MainFormTest, WindowMenuListsTheProjectWindowAndArrangesIt)
{
    Main->show();
    ProcessEvents();
    NewProject("窗体场地");
    // Emitting aboutToShow fills in the window entries without opening the menu.
    emit Main->WindowMenu->aboutToShow();
    QList<QAction*> items = Main->WindowMenu->actions();
    // The seven items are the three arrange commands, a separator, one project window entry, a
    // separator and the undo history.
    ASSERT_EQ(items.size(), 7);
    // The entry is numbered with an access key, and it is checked because it is the active window.
    EXPECT_EQ(items[4]->text(), "&1 窗体场地");
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_EQ(items[6], Main->acShowUndoHistory);

    items[2]->trigger();  // "垂直排列": side by side, the whole height
    QMdiSubWindow* window = Main->MdiArea->subWindowList().at(0);
    EXPECT_FALSE(window->isMaximized());
    // Arranged side by side, the only window fills the whole viewport.
    EXPECT_EQ(window->geometry(), Main->MdiArea->viewport()->rect());
}
