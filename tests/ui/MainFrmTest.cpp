#include "MainFrm.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>

#include "UiTestSupport.h"

namespace {

struct MainFormTest : ::testing::Test, TMainWindowFixture {
    QStringList Labels() const
    {
        return {Main->lalexcavation->text(), Main->lblFilling->text(), Main->lblArea->text(),
                Main->lblH0->text()};
    }
    // Enabled states of the actions the rule switches.
    std::vector<bool> ProjectActionStates() const
    {
        std::vector<bool> states;
        for (QAction* action :
             {Main->acFileSave, Main->acFileSaveAs, Main->acFileClose, Main->acSwitchGraphicAndGrid,
              Main->acExportExcel, Main->acReport, Main->acSetPrjCalc})
            states.push_back(action->isEnabled());
        return states;
    }
    static QStringList Captions(const QMenu* menu)
    {
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << (action->isSeparator() ? "-" : action->text());
        return captions;
    }
};

const std::vector<bool> AllOff(7, false);
const std::vector<bool> AllOn(7, true);

}  // namespace

TEST_F(MainFormTest, MenusCarryTheirItemsInOrder)
{
    QStringList titles;
    for (QAction* menu : Main->menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "导出(&O)", "窗体(&W)",
                                   "帮助(&H)"}));

    EXPECT_EQ(Captions(Main->FileMenu), QStringList({"新建", "打开", "-", "保存(&S)",
                                                     "另存为(&A)..", "关闭(&C)", "-", "退出(&E)"}));
    EXPECT_EQ(Captions(Main->EditMenu), QStringList({"撤销", "重做"}));
    EXPECT_EQ(Main->acUndo->shortcut().toString(), "Ctrl+Z");
    EXPECT_EQ(Main->acRedo->shortcut().toString(), "Ctrl+Y");
    EXPECT_EQ(Captions(Main->ViewMenu),
              QStringList({"图形/表格", "-", "皮肤", "-", "系统工具条", "工程工具条",
                           "计算结果工具条", "-", "状态栏"}));
    EXPECT_EQ(Captions(Main->ExportMenu), QStringList({"导出excel..", "报表打印(&P)"}));
    EXPECT_EQ(Captions(Main->WindowMenu).mid(0, 4),
              QStringList({"平铺", "水平排列", "垂直排列", "-"}));
    EXPECT_EQ(Captions(Main->WindowMenu).mid(4), QStringList({"-", "撤销历史"}));
    EXPECT_EQ(Captions(Main->HelpMenu), QStringList({"帮助(&H)", "关于(&A)"}));
    EXPECT_FALSE(Main->ThemeMenu->actions().isEmpty());
}

TEST_F(MainFormTest, ActionsHaveTheirShortcutsAndHints)
{
    struct TCase {
        QAction* Action;
        QString Caption, Shortcut, ToolTip, StatusTip;
    };
    const TCase cases[] = {
        {Main->acFileNew, "&New", "Ctrl+N", "New", "Create a new file"},
        {Main->acFileOpen, "&Open", "Ctrl+O", "Open", "Open a file"},
        {Main->acFileSave, "&Save", "Ctrl+S", "Save", "Save current file"},
        {Main->acFileSaveAs, "Save &As...", "", "Save As", "Save current file with different name"},
        {Main->acFileClose, "&Close", "", "Close", "Close current file"},
        {Main->acFileExit, "退出(&E)", "", "Exit", "Exit application"},
        {Main->acSwitchGraphicAndGrid, "图形/表格", "F5", "", ""},
        {Main->acReport, "打印报表", "Ctrl+P", "", ""},
        {Main->acHelp, "帮助(&H)", "Ctrl+H", "", ""},
    };
    for (const auto& c : cases) {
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
    EXPECT_EQ(newItem->shortcut().toString(), "Ctrl+N");
    EXPECT_EQ(newItem->statusTip(), "Create a new file");
}

TEST_F(MainFormTest, ToolBarsHoldTheirActionsAndTheResultLabelsInOrder)
{
    QList<QAction*> system = Main->tlbSystem->actions();
    EXPECT_EQ(system, (QList<QAction*>{Main->acFileNew, Main->acFileOpen, Main->acFileSave,
                                       Main->acFileClose, Main->acReport, Main->acCallCalc,
                                       Main->acUndo, Main->acRedo}));
    EXPECT_EQ(Main->tlbSystem->toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (QAction* action : system)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();

    QStringList results;
    for (QLabel* label : Main->tlbShowCalcResult->findChildren<QLabel*>())
        if (label->font().bold())
            results << label->text();
    EXPECT_EQ(results, QStringList({"挖方(m3):", "填方(m3):", "面积(m2):", "平均设计标高(m):"}));
}

TEST_F(MainFormTest, EnablingRuleFollowsTheProjectWindowAndClosingResetsTheLabels)
{
    EXPECT_EQ(ProjectActionStates(), AllOff);
    EXPECT_TRUE(Main->acFileNew->isEnabled());
    EXPECT_TRUE(Main->acFileOpen->isEnabled());
    EXPECT_EQ(Labels(), QStringList({"0.000", "0.000", "0", "0"}));

    TProjectForm* form = NewProject();
    ASSERT_TRUE(form);
    EXPECT_EQ(Main->ProjectWindowCount(), 1);
    EXPECT_EQ(ProjectActionStates(), AllOn);
    EXPECT_FALSE(Main->acFileNew->isEnabled());
    EXPECT_FALSE(Main->acFileOpen->isEnabled());

    // Figures of the open project: H0 typed in, all squares at natural 10, design 12.
    {
        TGridChangeDispatcher::TBatch batch(form->Document().Dispatcher());
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 4; ++j) form->Grid().SetNodeNatural(i, j, "10");
        form->Grid().SetH0("12");
    }
    EXPECT_EQ(Labels(), QStringList({"0.000", "4800.000", "2400", "12"}));

    Main->acSwitchGraphicAndGrid->trigger();
    EXPECT_TRUE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(form->TableShown());

    Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
    EXPECT_TRUE(CloseProject());
    EXPECT_EQ(Labels(), QStringList({"0.000", "0.000", "0", "0"}));
    EXPECT_EQ(ProjectActionStates(), AllOff);
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(Main->acFileNew->isEnabled());
    EXPECT_TRUE(Main->acFileOpen->isEnabled());
}

TEST_F(MainFormTest, WithoutAProjectTheProjectCommandsDoNothing)
{
    for (QAction* action : {Main->acFileSave, Main->acFileSaveAs, Main->acFileClose,
                            Main->acSwitchGraphicAndGrid, Main->acSetPrjCalc})
        action->trigger();
    EXPECT_TRUE(Prompts.Shown.empty());
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
}

TEST_F(MainFormTest, NewCreatesTheProjectOfTheDialogAndANewProjectClosedUnchangedStillAsks)
{
    TProjectForm* form = NewProject("二号场地", 4, 5);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Grid().RowCount(), 4);
    EXPECT_EQ(form->Grid().ColCount(), 5);
    EXPECT_EQ(form->Grid().SideLength(), 20);
    EXPECT_EQ(form->windowTitle(), "二号场地[*]");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_TRUE(form->parentWidget()->isMaximized());
    ASSERT_EQ(WorkingCopies().size(), 1u);
    EXPECT_EQ(form->FileName(), form->WorkingCopy());

    Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
    EXPECT_TRUE(CloseProject());
    ASSERT_EQ(Prompts.Shown.back().Kind, "yesnocancel");
    EXPECT_EQ(Prompts.Shown.back().Text, "'二号场地'尚未保存，退出前要保存吗？");
    EXPECT_EQ(Prompts.Shown.back().Caption, "提示");
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(MainFormTest, CancelledNewGridDialogCreatesNothing)
{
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
    QString file = SavedProjectFile("open-me.ewcdb", 3, 2);
    Prompts.Files.push_back(file);
    Main->acFileOpen->trigger();
    ASSERT_EQ(Prompts.OpenRequests.size(), 1u);
    EXPECT_EQ(Prompts.OpenRequests[0].Filter, "EWC工程文件 (*.ewcdb)|*.ewcdb");
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->FileName(), file);
    EXPECT_EQ(form->Grid().RowCount(), 3);
    EXPECT_EQ(form->windowTitle(), "已保存场地[*]");

    // Opened and unchanged: closing asks nothing and leaves no working copy.
    size_t shown = Prompts.Shown.size();
    EXPECT_TRUE(CloseProject());
    EXPECT_EQ(Prompts.Shown.size(), shown);
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(MainFormTest, AProjectThatCannotBeOpenedIsReportedAndLeavesNoWindow)
{
    std::string bogus = Files.File("not-a-project.ewcdb");
    std::ofstream(bogus) << "just some text";
    Prompts.Files.push_back(QString::fromStdString(bogus));
    Main->acFileOpen->trigger();
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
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
    EXPECT_EQ(TTestGrid::Load(first.toStdString()).Grid->H0(), "3");

    QString second = QString::fromStdString(Files.File("second.ewcdb"));
    Prompts.Files.push_back(second);
    Main->acFileSaveAs->trigger();
    ASSERT_EQ(Prompts.SaveRequests.size(), 2u);
    EXPECT_EQ(Prompts.SaveRequests[1].Title, "另存为");
    EXPECT_EQ(Prompts.SaveRequests[1].Filter, "EWC工程文件(*.ewcdb)|*.ewcdb");
    EXPECT_EQ(form->FileName(), second);
}

TEST_F(MainFormTest, ClosingTheMainWindowAsksAboutTheProjectAndCancelKeepsBoth)
{
    Main->show();
    ProcessEvents();
    TProjectForm* form = NewProject();
    form->Grid().SetH0("5");

    Prompts.YesNoCancel.push_back(TQuestionAnswer::Cancel);
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->ProjectWindow(), form);

    // Exit goes the same way: the question, and Yes saves before everything closes.
    QString file = QString::fromStdString(Files.File("exit.ewcdb"));
    Prompts.YesNoCancel.push_back(TQuestionAnswer::Yes);
    Prompts.Files.push_back(file);
    Main->acFileExit->trigger();
    ProcessEvents();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(Main->ProjectWindow(), nullptr);
    EXPECT_EQ(TTestGrid::Load(file.toStdString()).Grid->H0(), "5");
    EXPECT_TRUE(WorkingCopies().empty());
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

TEST_F(MainFormTest, ResultToolBarSitsAtTheRightEndOfTheDock)
{
    Main->resize(1200, 700);
    Main->show();
    ProcessEvents();
    QWidget* last = Main->lblH0;
    QPoint right = last->mapTo(Main.get(), QPoint(last->width(), 0));
    EXPECT_GT(right.x(), Main->width() - 60);
    EXPECT_GT(Main->tlbShowCalcResult->x(), Main->tlbProject->x());
}

TEST_F(MainFormTest, ShortcutsRunTheirCommandsOnlyWhileEnabled)
{
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ProcessEvents();

    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_FALSE(Main->acSwitchGraphicAndGrid->isChecked());
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts.Shown.empty());

    AnswerNewGrid("快捷键场地", "2", "2");
    QTest::keyClick(Main.get(), Qt::Key_N, Qt::ControlModifier);
    TProjectForm* form = Main->ProjectWindow();
    ASSERT_TRUE(form);
    QTest::keyClick(Main.get(), Qt::Key_N, Qt::ControlModifier);  // disabled now
    EXPECT_EQ(Prompts.Unanswered, 0);

    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_TRUE(Main->acSwitchGraphicAndGrid->isChecked());
    EXPECT_TRUE(form->TableShown());
    QTest::keyClick(Main.get(), Qt::Key_F5);
    EXPECT_FALSE(form->TableShown());

    Prompts.Files.push_back(QString::fromStdString(Files.File("keys.ewcdb")));
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->FileName().toStdString(), Files.File("keys.ewcdb"));
}

TEST_F(MainFormTest, ThemeMenuSwitchesAmongTheInstalledStyles)
{
    QString before = QApplication::style()->name();
    QList<QAction*> themes = Main->ThemeMenu->actions();
    ASSERT_EQ(themes.size(), QStyleFactory::keys().size());
    QAction* other = nullptr;
    for (QAction* theme : themes) {
        EXPECT_EQ(theme->isChecked(), theme->text().compare(before, Qt::CaseInsensitive) == 0);
        if (!theme->isChecked())
            other = theme;
    }
    if (!other)
        GTEST_SKIP() << "only one style is installed";
    other->trigger();
    EXPECT_EQ(QApplication::style()->name().toLower(), other->text().toLower());
    EXPECT_TRUE(other->isChecked());
    QApplication::setStyle(before);
}

TEST_F(MainFormTest, WindowMenuListsTheProjectWindowAndArrangesIt)
{
    Main->show();
    ProcessEvents();
    NewProject("窗体场地");
    emit Main->WindowMenu->aboutToShow();
    QList<QAction*> items = Main->WindowMenu->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[4]->text(), "&1 窗体场地");
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_EQ(items[6], Main->acShowUndoHistory);

    items[2]->trigger();  // "垂直排列": side by side, the whole height
    QMdiSubWindow* window = Main->MdiArea->subWindowList().at(0);
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), Main->MdiArea->viewport()->rect());
}
