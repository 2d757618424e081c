// The report command with the real report engine, over a project open in the main window.
#include <gtest/gtest.h>

#include <QTest>

#include "LVXReportSpace.h"
#include "ReportFrm.h"
#include "UiTestSupport.h"
#include "reportFram.h"

namespace {

// Combines the gtest fixture with TMainWindowFixture, which supplies Main, Prompts, NewProject and
// ProcessEvents to the tests below.
struct ReportCommandTest : ::testing::Test, TMainWindowFixture {
    // Report windows are found as QObject children of Main, so a report counts here only while it
    // is still parented to the main window; the close tests rely on this to see one disappear.
    QList<TReportForm*> ReportWindows() const { return Main->findChildren<TReportForm*>(); }

    // The text of a field of the first record of a source of the report's data.
    static std::string FirstValue(TReportForm* report, const char* source, const char* field)
    {
        ILVXDataStore* store = report->Frame()->Space->DataStore();
        TLVXPtr<ILVXDataSource> data = store->DataSourceByName(source);
        if (!data || data->RecordCount() == 0)
            return "<none>";
        TLVXPtr<ILVXFieldSchema> schema = data->FieldByName(field);
        if (!schema)
            return "<no field>";
        return schema->AsString(data->RecordAt(0).Get());
    }
};

}  // namespace

TEST_F(ReportCommandTest, CtrlPOpensAReportWindowWithPages)
{
    Main->show();
    // Qt matches a window's key shortcut only while that window is active, so Ctrl+P below has
    // effect only after the wait succeeds.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ASSERT_TRUE(NewProject("报表场地", 2, 3));
    ProcessEvents();
    QTest::keyClick(Main.get(), Qt::Key_P, Qt::ControlModifier);
    ProcessEvents();

    EXPECT_EQ(Prompts.Errors(), QStringList());
    QList<TReportForm*> reports = ReportWindows();
    ASSERT_EQ(reports.size(), 1);
    TReportForm* report = reports.first();
    EXPECT_TRUE(report->isWindow());
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowTitle(), "打印");
    EXPECT_TRUE(report->windowState() & Qt::WindowMaximized);
    TEWClvxReportFrame* frame = report->Frame();
    EXPECT_TRUE(frame->PrintLayout());
    EXPECT_GT(frame->Space->PageCount(), 0);
    EXPECT_TRUE(frame->Space->LastError().isEmpty()) << frame->Space->LastError().toStdString();
    EXPECT_EQ(frame->Space->ZoomPercent(), 100);
    // The project's three tables reach the report.
    ILVXDataStore* store = frame->Space->DataStore();
    ASSERT_EQ(store->DataSourceCount(), 3);
    // A 2 by 3 project has six squares, one record each.
    EXPECT_EQ(store->DataSourceByName("Square")->RecordCount(), 6);

    // Closing the report leaves the project as it was.
    report->close();
    ProcessEvents();
    EXPECT_TRUE(ReportWindows().isEmpty());
    EXPECT_TRUE(Main->ProjectWindow());
}

TEST_F(ReportCommandTest, ReportsAreIndependentSnapshotsWithUnsavedEdits)
{
    TProjectForm* form = NewProject("快照场地", 2, 2);
    ASSERT_TRUE(form);
    form->Grid().SetH0("7.5");
    // The project now holds an edit that has not been saved, which is what each report must
    // capture.
    ASSERT_TRUE(form->Modified());
    Main->acReport->trigger();
    ProcessEvents();
    ASSERT_EQ(ReportWindows().size(), 1);
    TReportForm* first = ReportWindows().first();
    EXPECT_EQ(FirstValue(first, "Project", "H0"), "7.5");

    form->Grid().SetH0("9.25");
    Main->acReport->trigger();
    ProcessEvents();
    QList<TReportForm*> reports = ReportWindows();
    ASSERT_EQ(reports.size(), 2);
    // The order of findChildren is not relied on: the second report is whichever one is not the
    // first.
    TReportForm* second = reports.first() == first ? reports.last() : reports.first();
    EXPECT_EQ(FirstValue(second, "Project", "H0"), "9.25");
    EXPECT_EQ(FirstValue(first, "Project", "H0"), "7.5");
    // Rebuilding the first keeps its own data.
    first->Frame()->acPrintLayout->trigger();
    // Rebuilding the layout must reread the report's own stored data, not the project, which now
    // holds 9.25.
    first->Frame()->acPrintLayout->trigger();
    EXPECT_EQ(FirstValue(first, "Project", "H0"), "7.5");
    EXPECT_GT(first->Frame()->Space->PageCount(), 0);
    // The project itself is untouched by the reports and still unsaved.
    EXPECT_TRUE(form->Modified());

    first->close();
    ProcessEvents();
    ASSERT_EQ(ReportWindows().size(), 1);
    EXPECT_GT(ReportWindows().first()->Frame()->Space->PageCount(), 0);
    EXPECT_EQ(Prompts.Errors(), QStringList());
}

TEST_F(ReportCommandTest, ReportWindowsCloseWithTheMainWindow)
{
    ASSERT_TRUE(NewProject("关闭场地", 2, 2));
    Main->acReport->trigger();
    ProcessEvents();
    ASSERT_EQ(ReportWindows().size(), 1);
    // QPointer becomes null when its object is destroyed, so it shows whether the report was
    // deleted along with Main.
    QPointer<TReportForm> report = ReportWindows().first();
    Main.reset();
    ProcessEvents();
    EXPECT_TRUE(report.isNull());
}
