/*
 * Tests the report frame against a fake engine that appends each call it receives to a shared log,
 * so every test can check widget state and also the exact order of engine calls. The fixture
 * builds scripted prompts and hands them to an override, then creates a fake engine and a test
 * frame that writes its own data requests and layout and preview hooks into the same log. Most
 * tests first call Load, which loads the report, clears the log and refreshes the actions, so
 * later log checks see only what the command under test caused. The last group drives the
 * program's report form and its Open factory over a saved test grid.
 */
#include "LVXReportFram.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <deque>
#include <optional>

#include "FakeLVXEngine.h"
#include "GridTestSupport.h"
#include "KDMEngineUtils.h"
#include "LVXExtendGrid.h"
#include "LVXFramePrompts.h"
#include "LVXPagePicker.h"
#include "LVXReportSpace.h"
#include "ReportFrm.h"
#include "reportFram.h"

namespace {

// Answers the frame's dialogs from a script and records its messages.
class TScriptedFramePrompts : public ILVXFramePrompts {
public:
    // One recorded message; the defaulted equality compares kind and text, so whole message lists
    // can be checked with one EXPECT_EQ.
    struct TMessage {
        QString Kind;  // "information" or "warning"
        QString Text;
        bool operator==(const TMessage&) const = default;
    };
    // Every information and warning, in the order they were shown; tests clear it before the step
    // they check.
    std::vector<TMessage> Messages;
    // Scripted answers to save-file dialogs, taken from the front; a queued std::nullopt stands
    // for a cancelled dialog, and an empty queue also answers nullopt.
    std::deque<std::optional<QString>> Files;
    std::deque<std::optional<QString>> Folders;
    // A copy of each save dialog's settings, so titles, filters and flags can be checked after the
    // actions have run.
    std::vector<TLVXSaveDialog> SaveDialogs;
    // Folder dialogs carry no settings worth keeping, so only their number is recorded.
    int FolderDialogs = 0;
    // What ExcelInstalled answers; setting it false sends the Excel export down its not-installed
    // branch.
    bool Excel = true;

    void ShowInformation(QWidget*, const QString& text) override
    {
        Messages.push_back({"information", text});
    }
    void ShowWarning(QWidget*, const QString& text) override
    {
        Messages.push_back({"warning", text});
    }
    // The dialog is recorded before the answer is taken, so a cancelled dialog still counts in
    // SaveDialogs.
    std::optional<QString> ChooseSaveFile(QWidget*, const TLVXSaveDialog& dialog) override
    {
        SaveDialogs.push_back(dialog);
        return Take(Files);
    }
    std::optional<QString> ChooseFolder(QWidget*) override
    {
        ++FolderDialogs;
        return Take(Folders);
    }
    bool ExcelInstalled() override { return Excel; }

private:
    // Running out of answers means cancel rather than an error, so a test need queue only the
    // answers it cares about.
    static std::optional<QString> Take(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Found by gtest through argument-dependent lookup in this namespace, so failing message
// comparisons print as "kind: text".
void PrintTo(const TScriptedFramePrompts::TMessage& m, std::ostream* os)
{
    *os << m.Kind.toStdString() << ": " << m.Text.toStdString();
}

// A frame whose requests and hooks go into the engine's log, so their order shows
// among the engine calls.
class TTestFrame : public TLVXReportFrame {
public:
    // TDerived{} is the tag the base constructor needs from a subclass; the tagless constructor
    // throws, as ConstructingTheFrameItselfFails checks. The typed pointer is kept so Log can
    // reach the fake's state.
    explicit TTestFrame(TLVXPtr<TFakeLVXEngine> engine)
        : TLVXReportFrame(TDerived{}, engine, nullptr), Fake(std::move(engine))
    {
    }

protected:
    // Logging before delegating puts each request ahead of the engine call it leads to, e.g.
    // "request data store" then "CreateDataStore".
    TLVXPtr<ILVXDataStore> DoGetDataStore() override
    {
        Log("request data store");
        return TLVXReportFrame::DoGetDataStore();
    }
    TLVXPtr<ILVXMetaData> DoGetMetaData() override
    {
        Log("request template");
        return TLVXReportFrame::DoGetMetaData();
    }
    TLVXPtr<ILVXParameters> DoGetParameters() override
    {
        Log("request parameters");
        return TLVXReportFrame::DoGetParameters();
    }
    // These hooks only log, which places them among the builder calls in the expected lists.
    void DoBeforeLayout() override { Log("before layout"); }
    void DoAfterLayout() override { Log("after layout"); }
    void DoBeforePreview() override { Log("before preview"); }
    void DoAfterPreview() override { Log("after preview"); }

private:
    // Writes into the very vector the fake engine writes to, so one list holds frame and engine
    // entries interleaved.
    void Log(const std::string& entry) { Fake->S().Log.push_back(entry); }
    TLVXPtr<TFakeLVXEngine> Fake;
};

// Members are built in declaration order: prompts, the override bound to them, the engine, then
// the frame that takes the engine. They are destroyed in reverse, so the frame goes before the
// engine and the override before the prompts.
class ReportFrameTest : public ::testing::Test {
protected:
    TScriptedFramePrompts Prompts;
    // Declared after Prompts because it is bound to them when constructed.
    TLVXFramePromptsOverride Override{Prompts};
    TLVXPtr<TFakeLVXEngine> Engine{new TFakeLVXEngine};
    // Built last, so its dialogs already go to Prompts and its engine exists.
    std::unique_ptr<TTestFrame> Frame = std::make_unique<TTestFrame>(Engine);

    TFakeLVXState& S() { return Engine->S(); }
    // Dereferences the fake's latest preview, so it is only valid once a load or a show has
    // created one.
    TFakePreview& Preview() { return *Engine->LastPreview; }
    // The frame loaded with a fresh log, as the report window leaves it.
    void Load()
    {
        // Loading also creates the preview and builds the pages; clearing the log afterwards
        // leaves later checks with only the effects of the command under test.
        Frame->LoadReport();
        S().Log.clear();
        // Brings the actions into line with the loaded pages, as the enabling checks expect.
        Frame->UpdateActions();
    }
    // Entries of the log from the first that starts with the prefix on.
    std::vector<std::string> LogFrom(const std::string& prefix) const
    {
        // Returns a copy from the first entry that starts with the prefix (rfind at position 0 is
        // a starts-with test) to the end, or an empty list if none matches. Example:
        // {"CreateDataStore", "request template", "CreateMetaData 0"} with prefix "request
        // template" gives the last two.
        auto& log = Engine->S().Log;
        for (auto it = log.begin(); it != log.end(); ++it)
            if (it->rfind(prefix, 0) == 0)
                return {it, log.end()};
        return {};
    }
};

}  // namespace

// The plain base must refuse construction with std::logic_error; if it constructs, FAIL ends the
// test.
TEST(ReportFrameBase, ConstructingTheFrameItselfFails)
{
    TLVXPtr<TFakeLVXEngine> engine(new TFakeLVXEngine);
    try {
        TLVXReportFrame frame(engine);
        FAIL() << "the abstract frame was constructed";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "你必须先派生它，然后再使用！");
    }
}

TEST_F(ReportFrameTest, LoadReportAsksInOrderThenBuildsAndZoomsTo100)
{
    Frame->LoadReport();
    // The space's own objects come first, at construction.
    EXPECT_EQ(S().Log.front(), "CreateDataStore");
    // The template, parameters and data store are each requested through the hooks before the
    // engine makes them; the preview is cleared once when attached to its page container and again
    // before the build; the builder is then fed its inputs, builds, paginates and refreshes, and
    // the zoom is set to 100 last.
    const std::vector<std::string> expected = {
        "request template",
        "CreateMetaData 0",
        "request parameters",
        "CreateParameters",
        "request data store",
        "CreateDataStore",
        "CreatePreview",
        "Preview.SetPageContainer",
        "Preview.Clear",
        "Pages.Clear",
        "before preview",
        "before layout",
        "CreateBuilder",
        "Preview.Clear",
        "Pages.Clear",
        "Builder.MetaData",
        "Builder.DataStore",
        "Builder.Parameters",
        "Builder.PageContainer",
        "BuildResult",
        "Paginate",
        "Preview.Refresh",
        "after layout",
        "after preview",
        "SetZoomPercent 100",
    };
    // Starting at "request template" skips the data store the space created at construction.
    EXPECT_EQ(LogFrom("request template"), expected);
    EXPECT_TRUE(Frame->PrintLayout());
    // With PagesToLay left alone, the fake lays out three pages.
    EXPECT_EQ(Frame->Space->PageCount(), 3);
    EXPECT_TRUE(Frame->Space->isVisibleTo(Frame.get()));
    EXPECT_FALSE(Frame->Grid->isVisibleTo(Frame.get()));
    EXPECT_EQ(Frame->cbZoom->currentText(), "100");
    EXPECT_EQ(Frame->edPage->text(), "1");
    // The preview may ask for the pages again; that is a full build.
    ASSERT_NE(S().RebuildCallback, nullptr);
    S().Log.clear();
    EXPECT_TRUE(S().RebuildCallback->Rebuild());
    EXPECT_EQ(S().Count("Paginate"), 1);
}

TEST_F(ReportFrameTest, PreviewIsMadeOnFirstShowAndFollowsTheSize)
{
    // No preview exists before the first show; the show creates one, and a later load must reuse
    // it, so CreatePreview stays at one.
    EXPECT_FALSE(Frame->Space->HasPreview());
    Frame->resize(640, 480);
    Frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    ASSERT_TRUE(Frame->Space->HasPreview());
    EXPECT_EQ(S().Count("CreatePreview"), 1);
    Frame->resize(800, 600);
    // Lets the resize reach the space and the preview before their sizes are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(Preview().Width, Frame->Space->width());
    EXPECT_EQ(Preview().Height, Frame->Space->height());
    Frame->LoadReport();
    EXPECT_EQ(S().Count("CreatePreview"), 1);
}

TEST_F(ReportFrameTest, ZoomBoxRules)
{
    Load();
    struct TCase {
        QString Typed;
        std::string Call;  // empty: the preview is not called
        QString Shown;     // the box afterwards
    };
    // Text is trimmed and a trailing % dropped, so " 150 % " gives SetZoomPercent 150; the named
    // entries call Zoom and leave the box showing the percent the fake reports afterwards, 64;
    // text that is not a number or overflows int, such as "99999999999", makes no call and
    // restores the current percent.
    const TCase cases[] = {
        {"75%", "SetZoomPercent 75", "75"},
        {" 150 % ", "SetZoomPercent 150", "150"},
        {"5", "SetZoomPercent 5", "5"},
        {"整页", "Zoom 4", "64"},
        {"页宽", "Zoom 3", "64"},
        {"自适应", "Zoom 5", "64"},
        {"abc", "", "64"},
        {"99999999999", "", "64"},
        {"", "", "64"},
        {"20%", "SetZoomPercent 20", "20"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        S().Log.clear();
        Frame->cbZoom->lineEdit()->setText(c.Typed);
        // Return commits the line edit's text, the path a user typing would take.
        QTest::keyClick(Frame->cbZoom->lineEdit(), Qt::Key_Return);
        std::vector<std::string> expected;
        if (!c.Call.empty())
            expected.push_back(c.Call);
        EXPECT_EQ(S().Log, expected);
        EXPECT_EQ(Frame->cbZoom->currentText(), c.Shown);
        // Typed text never becomes an item of the list.
        EXPECT_EQ(Frame->cbZoom->count(), 9);
    }
    // Picking from the list works as typing does.
    S().Log.clear();
    // Emitting the signal directly stands for picking an item without opening the popup.
    emit Frame->cbZoom->textActivated("50%");
    EXPECT_EQ(S().Log, std::vector<std::string>{"SetZoomPercent 50"});
}

TEST_F(ReportFrameTest, PageBoxRules)
{
    // Five pages, so valid entries run from "1" to "5".
    S().PagesToLay = 5;
    Load();
    Preview().MoveTo(2);
    struct TCase {
        QString Typed;
        bool Accepted;
        int Index;  // the preview's page afterwards
        QString Shown;
    };
    // The box counts from 1 and the preview from 0; numbers are clamped, "0" and "-3" to the first
    // page and "9" to the last (index 4); blank, non-numeric and "2.5" are refused, leaving index
    // 2 and putting its text "3" back.
    const TCase cases[] = {
        {"", false, 2, "3"},  {"  ", false, 2, "3"},  {"x", false, 2, "3"}, {"0", true, 0, "1"},
        {"-3", true, 0, "1"}, {"2", true, 1, "2"},    {"4", true, 3, "4"},  {"5", true, 4, "5"},
        {"9", true, 4, "5"},  {"2.5", false, 2, "3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // Reset before each case so every case starts on the same page.
        Preview().MoveTo(2);
        EXPECT_EQ(Frame->PageBoxEntered(c.Typed), c.Accepted);
        EXPECT_EQ(Preview().Index, c.Index);
        EXPECT_EQ(Frame->edPage->text(), c.Shown);
    }
    // Typed into the box itself.
    Frame->edPage->setText("4");
    QTest::keyClick(Frame->edPage, Qt::Key_Return);
    EXPECT_EQ(Preview().Index, 3);
    // Two because the log was not cleared after the table: its "4" case and this typed "4" each go
    // to index 3.
    EXPECT_EQ(S().Count("GoToPage 3"), 2);
}

TEST_F(ReportFrameTest, EnablingWithoutPreview)
{
    // Without a load there are no pages: output, navigation and zoom steps are off, while the
    // layout choices, design and the zoom box stay usable.
    Frame->UpdateActions();
    for (QAction* a :
         {Frame->acFilePrint, Frame->acExportToExcel, Frame->acExportToExcelFile,
          Frame->acExportToExistExcelFile, Frame->acExportToImage, Frame->acExportTo,
          Frame->acGoToFirstPage, Frame->acGoToPrevPage, Frame->acGoToPageUp, Frame->acGoToLastPage,
          Frame->acGoToNextPage, Frame->acGoToPageDown, Frame->acViewZoomIn, Frame->acViewZoomOut})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {Frame->acViewOnePage, Frame->acViewTwoPage, Frame->acViewMutilPage,
                       Frame->acViewAutoJust, Frame->acDesign})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(Frame->edPage->isEnabled());
    EXPECT_TRUE(Frame->cbZoom->isEnabled());
    // A page index of -1 and zoom 100 are what the space reports before any preview has pages.
    EXPECT_EQ(Frame->Space->PageIndex(), -1);
    EXPECT_EQ(Frame->Space->ZoomPercent(), 100);
    // Before a load the caption reads as it does when print layout is off.
    EXPECT_EQ(Frame->acPrintLayout->text(), "查询模式");
}

TEST_F(ReportFrameTest, EnablingFollowsPageAndZoom)
{
    S().PagesToLay = 4;
    Load();
    struct TCase {
        int Page, Zoom;
        bool Back, Forward, ZoomIn, ZoomOut;
    };
    // With four pages, back actions follow page > 0 and forward ones page < 3; zoom out turns off
    // at 20 and at 10 but not at 21, and zoom in turns off at 200 but not at 199.
    const TCase cases[] = {
        {0, 100, false, true, true, true}, {1, 100, true, true, true, true},
        {3, 100, true, false, true, true}, {0, 20, false, true, true, false},
        {0, 21, false, true, true, true},  {0, 200, false, true, false, true},
        {0, 199, false, true, true, true}, {0, 10, false, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Page) + " " + std::to_string(c.Zoom));
        // These change the fake preview directly, so the frame must notice and refresh its actions
        // and page box with no UpdateActions call from the test.
        Preview().MoveTo(c.Page);
        Preview().SetPercent(c.Zoom);
        for (QAction* a : {Frame->acGoToFirstPage, Frame->acGoToPrevPage, Frame->acGoToPageUp})
            EXPECT_EQ(a->isEnabled(), c.Back) << a->objectName().toStdString();
        for (QAction* a : {Frame->acGoToLastPage, Frame->acGoToNextPage, Frame->acGoToPageDown})
            EXPECT_EQ(a->isEnabled(), c.Forward) << a->objectName().toStdString();
        EXPECT_EQ(Frame->acViewZoomIn->isEnabled(), c.ZoomIn);
        EXPECT_EQ(Frame->acViewZoomOut->isEnabled(), c.ZoomOut);
        EXPECT_TRUE(Frame->acFilePrint->isEnabled());
        EXPECT_TRUE(Frame->edPage->isEnabled());
        EXPECT_EQ(Frame->edPage->text(), QString::number(c.Page + 1));
    }
}

TEST_F(ReportFrameTest, NavigationAndViewCommandsReachThePreview)
{
    S().PagesToLay = 6;
    Load();
    Frame->acGoToLastPage->trigger();
    EXPECT_EQ(Preview().Index, 5);
    // With six pages, page up from 5 lands on 3 and page down from 3 lands on 5, a step of two
    // here.
    Frame->acGoToPageUp->trigger();
    EXPECT_EQ(Preview().Index, 3);
    Frame->acGoToPrevPage->trigger();
    EXPECT_EQ(Preview().Index, 2);
    Frame->acGoToNextPage->trigger();
    Frame->acGoToPageDown->trigger();
    EXPECT_EQ(Preview().Index, 5);
    Frame->acGoToFirstPage->trigger();
    EXPECT_EQ(Preview().Index, 0);
    EXPECT_EQ(Frame->edPage->text(), "1");
    S().Log.clear();
    Frame->acViewOnePage->trigger();
    Frame->acViewTwoPage->trigger();
    Frame->acViewZoomIn->trigger();
    Frame->acViewZoomOut->trigger();
    Frame->acViewAutoJust->trigger();
    Frame->acFilePrint->trigger();
    // Each view command and print reaches the preview as exactly one call, in the order triggered.
    EXPECT_EQ(S().Log, (std::vector<std::string>{"SetLayout 1x1", "SetLayout 2x1", "Zoom 1",
                                                 "Zoom 2", "Zoom 5", "Print 0"}));
}

TEST_F(ReportFrameTest, PagePickerSetsColumnsByRows)
{
    Load();
    Frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    Frame->acViewMutilPage->trigger();
    ASSERT_TRUE(Frame->PagePicker->isVisible());
    // The picker is placed against the tool button that shows the multi-page action, so its
    // geometry is checked against that button.
    QWidget* button = Frame->tlbLayout->widgetForAction(Frame->acViewMutilPage);
    // Below the button's left edge; the test platform gives every window a frame of 2
    // pixels, which the picker's client area may sit inside of.
    QPoint expected = button->mapToGlobal(QPoint(0, button->height() + 3));
    // A Manhattan distance of 4 allows for the window frame mentioned above.
    EXPECT_LE((Frame->PagePicker->geometry().topLeft() - expected).manhattanLength(), 4)
        << Frame->PagePicker->geometry().topLeft().x() << "," << expected.x();
    // The picker opens small, one row of two columns.
    EXPECT_EQ(Frame->PagePicker->ShownRows(), 1);
    EXPECT_EQ(Frame->PagePicker->ShownColumns(), 2);
    // Pointing at the far cell grows the picker to its largest.
    auto send = [&](QEvent::Type type, QPoint at) {
        // Moves carry no button and the release carries the left button, matching what the picker
        // sees from a real pointer.
        QMouseEvent event(type, at, Frame->PagePicker->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Frame->PagePicker, &event);
    };
    // Pointing at the second page of the first row offers the largest grid.
    send(QEvent::MouseMove, {46, 20});
    EXPECT_EQ(Frame->PagePicker->MarkedRows(), 1);
    EXPECT_EQ(Frame->PagePicker->MarkedColumns(), 2);
    EXPECT_EQ(Frame->PagePicker->ShownRows(), 2);
    EXPECT_EQ(Frame->PagePicker->ShownColumns(), 3);
    send(QEvent::MouseMove, {90, 60});
    EXPECT_EQ(Frame->PagePicker->ShownRows(), 2);
    EXPECT_EQ(Frame->PagePicker->ShownColumns(), 3);
    S().Log.clear();
    // Releasing commits the marked grid, logged columns first, hence "3x2" for three columns and
    // two rows.
    send(QEvent::MouseButtonRelease, {90, 60});
    EXPECT_FALSE(Frame->PagePicker->isVisible());
    EXPECT_EQ(S().Log, std::vector<std::string>{"SetLayout 3x2"});
    // Cancelled: no layout.
    Frame->acViewMutilPage->trigger();
    S().Log.clear();
    // Escape hides the picker without touching the preview, so the log stays empty.
    QTest::keyClick(Frame->PagePicker, Qt::Key_Escape);
    EXPECT_FALSE(Frame->PagePicker->isVisible());
    EXPECT_TRUE(S().Log.empty());
}

TEST_F(ReportFrameTest, QueryModeAndBackKeepThePages)
{
    Load();
    // After a load the caption names print mode, the mode now showing.
    EXPECT_EQ(Frame->acPrintLayout->text(), "打印模式");
    Frame->acPrintLayout->trigger();
    EXPECT_FALSE(Frame->PrintLayout());
    EXPECT_EQ(Frame->acPrintLayout->text(), "查询模式");
    EXPECT_FALSE(Frame->Space->isVisibleTo(Frame.get()));
    EXPECT_TRUE(Frame->Grid->isVisibleTo(Frame.get()));
    // The result alone, without laying out pages.
    EXPECT_EQ(S().Log,
              (std::vector<std::string>{"before layout", "CreateBuilder", "Builder.MetaData",
                                        "Builder.DataStore", "Builder.Parameters", "BuildResult",
                                        "after layout"}));
    // The fake's result has three rows and two columns, with a bold title spanning both and
    // numbers right-aligned in the second column.
    ASSERT_EQ(Frame->Grid->rowCount(), 3);
    ASSERT_EQ(Frame->Grid->columnCount(), 2);
    EXPECT_EQ(Frame->Grid->item(0, 0)->text(), "土方量");
    EXPECT_EQ(Frame->Grid->columnSpan(0, 0), 2);
    EXPECT_TRUE(Frame->Grid->item(0, 0)->font().bold());
    EXPECT_EQ(Frame->Grid->item(2, 1)->text(), "20");
    EXPECT_TRUE(Frame->Grid->item(2, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_FALSE(Frame->Grid->item(2, 0)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(Frame->Grid->columnWidth(1), 80);

    S().Log.clear();
    // Going back needs no builder: the pages laid out before the switch are kept, so only the
    // layout hooks run.
    Frame->acPrintLayout->trigger();
    EXPECT_TRUE(Frame->PrintLayout());
    EXPECT_EQ(Frame->acPrintLayout->text(), "打印模式");
    EXPECT_EQ(S().Log, (std::vector<std::string>{"before layout", "after layout"}));
    EXPECT_TRUE(Frame->Space->isVisibleTo(Frame.get()));
    EXPECT_FALSE(Frame->Grid->isVisibleTo(Frame.get()));
}

TEST_F(ReportFrameTest, ChangedTemplateRebuildsAtOnce)
{
    Load();
    // An unchanged template runs the designer but starts no build; the designer is still given a
    // theme name.
    S().DesignerChanges = false;
    Frame->acDesign->trigger();
    EXPECT_EQ(S().Count("Designer.Execute 0"), 1);
    EXPECT_EQ(S().Count("CreateBuilder"), 0);
    EXPECT_FALSE(S().ThemeName.empty());

    S().Log.clear();
    // A changed template rebuilds at once, here with seven pages, and the designer was handed the
    // template, data store and parameters once each.
    S().DesignerChanges = true;
    S().PagesToLay = 7;
    Frame->acDesign->trigger();
    EXPECT_EQ(S().Count("CreateBuilder"), 1);
    EXPECT_EQ(S().Count("Paginate"), 1);
    EXPECT_EQ(Frame->Space->PageCount(), 7);
    EXPECT_FALSE(Frame->Grid->NeedsRebuild);
    for (const char* e : {"Designer.MetaData", "Designer.DataStore", "Designer.Parameters"})
        EXPECT_EQ(S().Count(e), 1) << e;

    // Designed in query mode: the pages are laid out again on the way back.
    Frame->acPrintLayout->trigger();
    S().DesignerChanges = true;
    S().Log.clear();
    Frame->acDesign->trigger();
    // NeedsRebuild marks the pages as stale; pagination waits for the return to print mode, which
    // lays them out and clears the mark.
    EXPECT_TRUE(Frame->Grid->NeedsRebuild);
    EXPECT_EQ(S().Count("Paginate"), 0);
    Frame->acPrintLayout->trigger();
    EXPECT_EQ(S().Count("Paginate"), 1);
    EXPECT_FALSE(Frame->Grid->NeedsRebuild);
}

TEST_F(ReportFrameTest, ProgressStripShowsOnlyWhileBuilding)
{
    std::vector<std::pair<bool, QString>> seen;
    // Samples the strip while the build reports progress: once on starting and once on finishing.
    S().OnProgress = [&](const std::string&, bool) {
        seen.emplace_back(Frame->Space->ProgressStrip()->isVisibleTo(Frame->Space),
                          Frame->Space->ProgressLabel()->text());
    };
    Frame->LoadReport();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, QString("正在生成报表")));
    EXPECT_EQ(seen[1].second, "完成");
    EXPECT_FALSE(Frame->Space->ProgressStrip()->isVisibleTo(Frame->Space));
    // BuildState 0 after the build, against the non-zero value seen during one in the next test.
    EXPECT_EQ(Frame->Space->ProgressBar()->width(), 500);
    EXPECT_EQ(Frame->Space->BuildState(), 0);
}

// The progress handler lets commands in while a build runs; one that asks for another
// build then is turned away instead of clearing the pages under the running build.
TEST_F(ReportFrameTest, CommandsDuringABuildStartNoSecondBuild)
{
    bool asked = false;
    // Only the first unfinished report probes; during a build both build requests must answer
    // false and start nothing.
    S().OnProgress = [&](const std::string&, bool finished) {
        if (finished || asked)
            return;
        asked = true;
        EXPECT_FALSE(Frame->Space->FullBuild());
        EXPECT_FALSE(Frame->Space->BuildResultOnly());
        EXPECT_NE(Frame->Space->BuildState(), 0);
    };
    Frame->LoadReport();
    EXPECT_TRUE(asked);
    // One BuildResult and one Paginate show that no second build ran.
    EXPECT_EQ(S().Count("BuildResult"), 1);
    EXPECT_EQ(S().Count("Paginate"), 1);
    EXPECT_EQ(Frame->Space->PageCount(), S().PagesToLay);
    EXPECT_EQ(Frame->Space->BuildState(), 0);
}

TEST_F(ReportFrameTest, FailingBuildSaysWhy)
{
    // BuildError makes the fake's build fail with this text, which must reach the user unchanged.
    S().BuildError = "模板第 3 行有误";
    Frame->LoadReport();
    EXPECT_EQ(Frame->Space->PageCount(), 0);
    EXPECT_EQ(S().Count("Paginate"), 0);
    // The preview hook still runs after a failed build, and the strip stays up showing the error.
    EXPECT_EQ(S().Count("after preview"), 1);
    EXPECT_EQ(Prompts.Messages,
              (std::vector<TScriptedFramePrompts::TMessage>{{"warning", "模板第 3 行有误"}}));
    EXPECT_TRUE(Frame->Space->ProgressStrip()->isVisibleTo(Frame->Space));
    EXPECT_EQ(Frame->Space->ProgressLabel()->text(), "模板第 3 行有误");
    EXPECT_EQ(Frame->Space->BuildState(), 0);

    // The query view's build says so as well.
    Prompts.Messages.clear();
    // Switching to query mode builds again and fails again, giving the same warning and an empty
    // grid.
    Frame->acPrintLayout->trigger();
    EXPECT_EQ(Prompts.Messages,
              (std::vector<TScriptedFramePrompts::TMessage>{{"warning", "模板第 3 行有误"}}));
    EXPECT_EQ(Frame->Grid->rowCount(), 0);

    // Once the template builds, the strip goes.
    S().BuildError.clear();
    Prompts.Messages.clear();
    // With the error gone, switching back lays out the three pages and hides the strip without a
    // message.
    Frame->acPrintLayout->trigger();
    EXPECT_EQ(Frame->Space->PageCount(), 3);
    EXPECT_FALSE(Frame->Space->ProgressStrip()->isVisibleTo(Frame->Space));
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(ReportFrameTest, ExportsHandTheirDescriptions)
{
    QTemporaryDir dir;
    QString existing = dir.filePath("old.xls");
    {
        // Opening for write and closing at scope end leaves an empty file that exists.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString missing = dir.filePath("missing.xls");
    struct TCase {
        QAction* TLVXReportFrame::*Action;
        std::optional<QString> File, Folder;
        std::vector<std::string> Exports;
        std::vector<TScriptedFramePrompts::TMessage> Messages;
    };
    using F = TLVXReportFrame;
    // Each case names an action by member pointer and queues one answer per dialog; nullopt means
    // cancelled, giving no export and no exporter. A missing file for the existing-file export is
    // still exported with type=append, plus a message naming it.
    const TCase cases[] = {
        {&F::acExportToExcel, {}, {}, {"provider=excelwriter; option=single; type=open"}, {}},
        {&F::acExportToExcelFile,
         dir.filePath("new.xls"),
         {},
         {"provider=excelwriter; path=" + dir.filePath("new.xls").toStdString() +
          "; option=multi; type=new"},
         {}},
        {&F::acExportToExcelFile, std::nullopt, {}, {}, {}},
        {&F::acExportToExistExcelFile,
         existing,
         {},
         {"provider=excelwriter; path=" + existing.toStdString() + "; option=multi; type=append"},
         {}},
        {&F::acExportToExistExcelFile,
         missing,
         {},
         {"provider=excelwriter; path=" + missing.toStdString() + "; option=multi; type=append"},
         {{"information", "文件[" + missing + "]不存在！"}}},
        {&F::acExportToExistExcelFile, std::nullopt, {}, {}, {}},
        {&F::acExportToImage,
         {},
         dir.path(),
         {"provider=imagewriter; path=" + dir.path().toStdString() + "; type=png"},
         {}},
        {&F::acExportToImage, {}, std::nullopt, {}, {}},
        {&F::acExportTo, {}, {}, {""}, {}},
    };
    Load();
    for (const TCase& c : cases) {
        SCOPED_TRACE((Frame.get()->*c.Action)->objectName().toStdString());
        S().Exports.clear();
        S().Log.clear();
        Prompts.Messages.clear();
        // Assigning replaces any answer left unused by the previous case.
        Prompts.Files = {c.File};
        Prompts.Folders = {c.Folder};
        (Frame.get()->*c.Action)->trigger();
        EXPECT_EQ(S().Exports, c.Exports);
        EXPECT_EQ(Prompts.Messages, c.Messages);
        // Every export feeds the exporter the template, data store, parameters and pages once
        // each.
        if (!c.Exports.empty()) {
            for (const char* e : {"Exporter.MetaData", "Exporter.DataStore", "Exporter.Parameters",
                                  "Exporter.Pages"})
                EXPECT_EQ(S().Count(e), 1) << e;
        } else {
            EXPECT_EQ(S().Count("CreateExporter"), 0);
        }
    }
    // Five save dialogs: the two Excel-file cases and the three existing-file cases; index 0 is
    // the first of the former and index 2 the first of the latter.
    ASSERT_EQ(Prompts.SaveDialogs.size(), 5u);
    const TLVXSaveDialog& toFile = Prompts.SaveDialogs[0];
    EXPECT_EQ(toFile.Title, "导出到 Excel");
    EXPECT_EQ(toFile.Filter, "Execl 数据文件|*.xls|所有文件|*.*");
    EXPECT_EQ(toFile.DefaultExt, "xls");
    EXPECT_TRUE(toFile.OverwritePrompt);
    EXPECT_FALSE(toFile.FileMustExist);
    const TLVXSaveDialog& toExisting = Prompts.SaveDialogs[2];
    EXPECT_EQ(toExisting.Title, "导出到 Excel");
    EXPECT_EQ(toExisting.Filter, toFile.Filter);
    EXPECT_EQ(toExisting.DefaultExt, "");
    EXPECT_TRUE(toExisting.FileMustExist);
    EXPECT_TRUE(toExisting.CreatePrompt);
    for (const TLVXSaveDialog& d : Prompts.SaveDialogs)
        EXPECT_TRUE(d.HideReadOnly && d.EnableSizing);
}

TEST_F(ReportFrameTest, ExportLaysOutPagesFirst)
{
    Load();
    // Exporting from query mode switches back to print layout first; the kept pages need only the
    // layout hooks before the exporter is made.
    Frame->acPrintLayout->trigger();
    S().Log.clear();
    Frame->acExportTo->trigger();
    EXPECT_TRUE(Frame->PrintLayout());
    EXPECT_EQ(S().Log, (std::vector<std::string>{"before layout", "after layout", "CreateExporter",
                                                 "Exporter.MetaData", "Exporter.DataStore",
                                                 "Exporter.Parameters", "Exporter.Pages"}));
}

TEST_F(ReportFrameTest, ExcelMissingOrExporterFailing)
{
    Load();
    // With Excel reported missing, the export stops before any exporter is made and says so.
    Prompts.Excel = false;
    Frame->acExportToExcel->trigger();
    EXPECT_TRUE(S().Exports.empty());
    EXPECT_EQ(S().Count("CreateExporter"), 0);
    EXPECT_EQ(Prompts.Messages,
              (std::vector<TScriptedFramePrompts::TMessage>{{"information", "没有检测到 Excel"}}));

    Prompts.Messages.clear();
    // An exporter error reaches the user as a warning with its text unchanged.
    S().ExportError = "文件 a.xls 无法写入";
    Frame->acExportTo->trigger();
    EXPECT_EQ(Prompts.Messages,
              (std::vector<TScriptedFramePrompts::TMessage>{{"warning", "文件 a.xls 无法写入"}}));
}

TEST_F(ReportFrameTest, ToolBarsAndMenuCarryTheirItems)
{
    // Separators become "-", widget actions their widget's object name, submenu actions their text
    // plus ">", so each bar compares as one list.
    auto items = [](const QList<QAction*>& actions) {
        QStringList texts;
        for (QAction* a : actions) {
            if (a->isSeparator())
                texts << "-";
            else if (auto* w = qobject_cast<QWidgetAction*>(a))
                texts << (w->defaultWidget() ? w->defaultWidget()->objectName() : "?");
            else if (a->menu())
                texts << a->text() + ">";
            else
                texts << a->text();
        }
        return texts;
    };
    Frame->UpdateActions();
    EXPECT_EQ(Frame->tlbLayout->windowTitle(), "预览工具栏");
    EXPECT_EQ(Frame->tlbNavigation->windowTitle(), "导航工具栏");
    EXPECT_EQ(Frame->tlbZoom->windowTitle(), "缩放工具栏");
    EXPECT_EQ(Frame->tlbExport->windowTitle(), "导出工具栏");
    QStringList layout = items(Frame->tlbLayout->actions());
    // The first layout entry is a widget action wrapping a tool button, so its object name is
    // replaced by the text of the button's default action.
    layout[0] = qobject_cast<QToolButton*>(Frame->tlbLayout->widgetForAction(Frame->DesignItem))
                    ->defaultAction()
                    ->text();
    EXPECT_EQ(layout, QStringList({"设计", "打印", "-", "单页显示", "双页显示", "多页显示", "-",
                                   "查询模式"}));
    EXPECT_EQ(
        items(Frame->tlbNavigation->actions()),
        QStringList({"第一页", "向上翻页", "上一页", "edPage", "下一页", "向下翻页", "最后一页"}));
    EXPECT_EQ(items(Frame->tlbZoom->actions()),
              QStringList({"放大视图", "缩小视图", "自适应", "cbZoom"}));
    EXPECT_EQ(items(Frame->tlbExport->actions()),
              QStringList({"导出到 EXCEL", "导出到 EXCEL 文件", "导出到已有的 EXCEL 表",
                           "导出到图片", "导出..."}));
    EXPECT_EQ(Frame->edPage->width(), 32);
    EXPECT_EQ(Frame->cbZoom->width(), 56);
    // Before any load the box shows the whole-page entry, and its list holds the nine items
    // ZoomBoxRules expects to keep.
    EXPECT_EQ(Frame->cbZoom->currentText(), "整页");
    QStringList list;
    for (int i = 0; i < Frame->cbZoom->count(); ++i) list << Frame->cbZoom->itemText(i);
    EXPECT_EQ(list,
              QStringList({"200%", "150%", "100%", "75%", "50%", "20%", "自适应", "页宽", "整页"}));

    EXPECT_EQ(items(Frame->PopupMenu->actions()),
              QStringList({"导出数据>", "-", "单页显示", "双页显示", "-", "放大视图", "缩小视图",
                           "自适应", "-", "第一页", "向上翻页", "上一页", "下一页", "向下翻页",
                           "最后一页", "-", "设计"}));
    // The export submenu's own action carries the status tip of its first entry.
    EXPECT_EQ(Frame->ExportMenu->menuAction()->statusTip(), "导出到 EXCEL");
    EXPECT_EQ(items(Frame->ExportMenu->actions()),
              QStringList({"导出到 EXCEL", "导出到 EXCEL 文件", "导出到已有的 EXCEL 表", "-",
                           "导出到图片", "-", "导出..."}));
}

TEST_F(ReportFrameTest, ActionsCarryCategoryShortcutAndHint)
{
    struct TCase {
        QAction* TLVXReportFrame::*Action;
        QString Caption, Category, Shortcut, Hint;
    };
    using F = TLVXReportFrame;
    const TCase cases[] = {
        {&F::acGoToFirstPage, "第一页", "定位", "Home", "第一页"},
        {&F::acGoToPageUp, "向上翻页", "定位", "", "向上翻页"},
        {&F::acGoToPrevPage, "上一页", "定位", "", "上一页"},
        {&F::acGoToNextPage, "下一页", "定位", "", "下一页"},
        {&F::acGoToPageDown, "向下翻页", "定位", "", "向下翻页"},
        {&F::acGoToLastPage, "最后一页", "定位", "End", "最后一页"},
        {&F::acFilePrint, "打印", "文件", "", "打印报表"},
        {&F::acViewOnePage, "单页显示", "查看", "Ctrl+F1", "单页显示"},
        {&F::acViewTwoPage, "双页显示", "查看", "Ctrl+F2", "双页显示"},
        {&F::acViewMutilPage, "多页显示", "查看", "", "多页显示"},
        {&F::acViewZoomIn, "放大视图", "查看", "", "放大视图"},
        {&F::acViewZoomOut, "缩小视图", "查看", "", "缩小视图"},
        {&F::acViewAutoJust, "自适应", "查看", "", "自适应"},
        {&F::acExportToExcel, "导出到 EXCEL", "导出", "", "导出到 EXCEL"},
        {&F::acExportToExcelFile, "导出到 EXCEL 文件", "导出", "", "导出为 EXCEL 文件 (.XLS)"},
        {&F::acExportToExistExcelFile, "导出到已有的 EXCEL 表", "导出", "",
         "导出到已有的 EXCEL 文件"},
        {&F::acExportToImage, "导出到图片", "导出", "", ""},
        {&F::acExportTo, "导出...", "导出", "", ""},
        {&F::acPrintLayout, "查询模式", "", "", "切换打印模式和查询模式"},
        {&F::acDesign, "设计", "", "", ""},
        {&F::acPreview, " 预览", "", "", ""},
    };
    Frame->UpdateActions();
    for (const TCase& c : cases) {
        QAction* a = Frame.get()->*c.Action;
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_EQ(a->text(), c.Caption);
        // The category is a dynamic property on each action; an empty shortcut string means none
        // is set. The preview caption's leading space is checked as it stands.
        EXPECT_EQ(a->property("category").toString(), c.Category);
        EXPECT_EQ(a->shortcut().toString(), c.Shortcut);
        EXPECT_EQ(a->statusTip(), c.Hint);
    }
}

TEST_F(ReportFrameTest, ShortcutsWorkInsideTheFrame)
{
    S().PagesToLay = 4;
    Load();
    Frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    // Focus goes to a child of the frame, so the shortcuts must reach the actions from inside the
    // frame rather than from the frame itself.
    Frame->Space->setFocusPolicy(Qt::StrongFocus);
    Frame->Space->setFocus();
    QTest::keyClick(Frame->Space, Qt::Key_End);
    EXPECT_EQ(Preview().Index, 3);
    QTest::keyClick(Frame->Space, Qt::Key_Home);
    EXPECT_EQ(Preview().Index, 0);
    S().Log.clear();
    QTest::keyClick(Frame->Space, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(S().Log, std::vector<std::string>{"SetLayout 2x1"});
}

// The program's frame: the shipped template with its flag set, and the project's tables
// read from the working copy.
TEST(ReportFrameProgram, AsksForTheShippedTemplateAndTheProjectsTables)
{
    QTemporaryDir dir;
    std::string copy = dir.filePath("site.ewcdb").toStdString();
    // A 2 by 3 grid saved as the working copy the form reads its tables from.
    TTestGrid site = TTestGrid::Make(2, 3);
    site.Save(copy);
    TLVXPtr<TFakeLVXEngine> engine(new TFakeLVXEngine);
    TReportForm form(QString::fromStdString(copy), nullptr, engine);
    EXPECT_EQ(form.windowTitle(), "打印");
    EXPECT_TRUE(form.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.size(), QSize(754, 524));
    EXPECT_EQ(form.font().pointSize(), 8);
    TEWClvxReportFrame& frame = *form.Frame();
    // The design button is left out of the tool bar but stays in the context menu.
    EXPECT_FALSE(frame.DesignItem->isVisible());
    EXPECT_TRUE(frame.PopupMenu->actions().contains(frame.acDesign));

    frame.LoadReport();
    std::vector<std::string> requests;
    // Keeps only template requests and file loads: two metadata objects, then report.xml loaded
    // from the program's folder.
    for (const std::string& e : engine->S().Log)
        if (e.rfind("CreateMetaData", 0) == 0 || e.rfind("LoadFromFile", 0) == 0)
            requests.push_back(e);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"CreateMetaData 0", "CreateMetaData 1",
                                        "LoadFromFile " + ProgramFolder() + "report.xml"}));
    // The project's tables are registered as three data sources, in this order.
    EXPECT_EQ(engine->S().DataSources,
              (std::vector<std::string>{"Project", "Square", "ChildSquare"}));
    EXPECT_EQ(frame.Space->PageCount(), 3);
}

TEST(ReportFrameProgram, AnEngineThatFailsLeavesNoWindow)
{
    TLVXPtr<TFakeLVXEngine> engine(new TFakeLVXEngine);
    // CreateError makes the fake fail while the form builds its frame; the constructor must pass
    // the engine's exception on unchanged.
    engine->S().CreateError = "创建引擎对象失败";
    QWidget owner;
    try {
        new TReportForm("site.ewcdb", &owner, engine);
        FAIL() << "the window was made";
    } catch (const ELVXEngine& error) {
        EXPECT_STREQ(error.what(), "创建引擎对象失败");
    }
    // No child is left under the owner, so a failed construction leaves no half-built window
    // behind.
    EXPECT_TRUE(owner.findChildren<QWidget*>().isEmpty());
}

// The report window appears only with a report in it: a template that cannot be read or a
// build that fails leaves the message and no window.
TEST(ReportFrameProgram, OpensAWindowOnlyForAReportWithPages)
{
    QTemporaryDir dir;
    const std::string copy = dir.filePath("site.ewcdb").toStdString();
    TTestGrid::Make(2, 3).Save(copy);
    struct {
        const char* Name;
        std::string LoadError;
        std::string BuildError;
    } cases[] = {
        {"built", "", ""},
        {"no template", "找不到报表模板 report.xml", ""},
        {"build fails", "", "报表模板第 3 行：出错了"},
    };
    // Each case gets its own prompts, override, engine and owner, so nothing carries over between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedFramePrompts prompts;
        TLVXFramePromptsOverride override{prompts};
        TLVXPtr<TFakeLVXEngine> engine(new TFakeLVXEngine);
        engine->S().LoadError = c.LoadError;
        engine->S().BuildError = c.BuildError;
        QWidget owner;
        TReportForm* form = TReportForm::Open(QString::fromStdString(copy), &owner, engine);
        // At most one of the two errors is set per case, so joining them gives the one expected
        // message.
        const std::string error = c.LoadError + c.BuildError;
        if (error.empty()) {
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            // A successful open shows the form maximised with the fake's three pages and no
            // message.
            EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
            EXPECT_EQ(form->Frame()->Space->PageCount(), 3);
            EXPECT_TRUE(prompts.Messages.empty());
        } else {
            EXPECT_EQ(form, nullptr);
            EXPECT_TRUE(owner.findChildren<TReportForm*>().isEmpty());
            ASSERT_EQ(prompts.Messages.size(), 1u);
            EXPECT_EQ(prompts.Messages[0].Kind, "warning");
            EXPECT_EQ(prompts.Messages[0].Text.toStdString(), error);
        }
    }
}
