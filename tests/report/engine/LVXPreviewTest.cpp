// The preview as the frame drives it: zoom steps and fits, navigation with its clamps and
// events, layouts of several pages, the rebuild request, the view's lifetime, and printing.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include "LVXPdfInfo.h"
#include "LVXPreview.h"
#include "LVXPreviewWidget.h"
#include "LVXPrinter.h"
#include "LVXTestPages.h"

namespace {

using lvxtest::A4Landscape;
using lvxtest::A4Portrait;
using lvxtest::MakePages;

// Counts the preview's two notices; tests reset it with Events = {} right before the action they
// check, so each count covers that action alone.
class TEventLog final : public ILVXPreviewEvents {
public:
    void PageChanged() override { ++Pages; }
    void ScaleChanged() override { ++Scales; }
    int Pages = 0;
    int Scales = 0;
};

// Answers true on every call and only counts, so the F5 test can tell whether the key press
// reached the callback.
class TRebuildLog final : public ILVXRebuildCallback {
public:
    bool Rebuild() override
    {
        ++Calls;
        return true;
    }
    int Calls = 0;
};

// The fixture shows an 800 x 600 window before creating the preview on it, then gives the preview
// the same size and its event log. Members are destroyed in reverse order, so Preview is released
// first, then Pages, then Window, and Events last, outliving the preview that reports to it.
class LVXPreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(800, 600);
        Window.show();
        Preview = new TLVXPreview(&Window);
        Preview->SetSize(800, 600);
        Preview->SetEvents(&Events);
    }

    // Events is reset after SetPageContainer, so any notices raised by loading the pages do not
    // count toward the step a test measures next.
    void Show(int count, std::vector<QSizeF> sizes = {A4Portrait})
    {
        Pages = MakePages(count, std::move(sizes));
        Preview->SetPageContainer(Pages.Get());
        Events = {};
    }

    // Widget() is dereferenced directly, which holds while Window lives; the lifetime test below
    // shows it turning null once the window is gone.
    TLVXPreviewWidget& View() { return *Preview->Widget(); }
    QRect ViewRect() { return View().viewport()->rect(); }

    TEventLog Events;
    QWidget Window;
    TLVXPtr<TLVXPageSet> Pages;
    TLVXPtr<TLVXPreview> Preview;
};

TEST_F(LVXPreviewTest, ZoomStepsStayWithinTheButtonsRange)
{
    Show(3);
    struct TCase {
        int Start;
        int Mode;
        int Expected;
    };
    // The steps run 20, 25, 50, 75, 100, 125, 150, 200. A start off the ladder goes to the next
    // step: 33 in gives 50 and out gives 25; 160 gives 200 or 150. Starts outside it are pulled
    // back in: 300 out gives 200, 7 in gives 20. At the ends, 200 in and 20 out stay put, yet a
    // scale notice is still expected.
    const TCase cases[] = {
        {100, lzmZoomIn, 125}, {100, lzmZoomOut, 75}, {33, lzmZoomIn, 50},    {33, lzmZoomOut, 25},
        {200, lzmZoomIn, 200}, {20, lzmZoomOut, 20},  {300, lzmZoomOut, 200}, {22, lzmZoomOut, 20},
        {7, lzmZoomIn, 20},    {160, lzmZoomIn, 200}, {160, lzmZoomOut, 150},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " mode " << c.Mode);
        // Events is reset after the starting zoom, so only the notice from Zoom itself is counted.
        Preview->SetZoomPercent(c.Start);
        Events = {};
        Preview->Zoom(c.Mode);
        EXPECT_EQ(Preview->ZoomPercent(), c.Expected);
        EXPECT_EQ(Events.Scales, 1);
    }
}

TEST_F(LVXPreviewTest, ZoomPercentIsClampedAndSizesThePages)
{
    Show(2);
    struct TCase {
        int Percent;
        int Expected;
    };
    // The percent is clamped to 5..800: 1, 0 and -40 all give 5, and 5000 gives 800.
    for (const TCase c : {TCase{75, 75}, {1, 5}, {0, 5}, {-40, 5}, {5000, 800}, {250, 250}}) {
        Events = {};
        Preview->SetZoomPercent(c.Percent);
        // The page width is worked out for 96 dpi. At 75 %, 210 / 25.4 * 96 * 0.75 is about 595 px
        // for an A4 portrait width, allowed to miss by one pixel.
        EXPECT_EQ(Preview->ZoomPercent(), c.Expected) << c.Percent;
        EXPECT_EQ(Events.Scales, 1) << c.Percent;
        // 100 % is the paper's real size on a 96 dpi screen.
        EXPECT_NEAR(View().PageRect(0).width(), 210 / 25.4 * 96 * c.Expected / 100, 1.0);
    }
}

TEST_F(LVXPreviewTest, FitModesFitThePagesIntoTheView)
{
    Show(7);
    // A portrait A4 in a landscape 800 x 600 view is limited by height, so the fitted page fills
    // over 90 % of the view's height.
    Preview->Zoom(lzmWholePage);
    EXPECT_TRUE(ViewRect().contains(View().PageRect(0)));
    EXPECT_GT(View().PageRect(0).height(), ViewRect().height() * 0.9);
    EXPECT_EQ(Events.Scales, 1);

    // At page width the portrait page grows taller than the view, so only part of it shows and the
    // rest needs scrolling.
    Preview->Zoom(lzmPageWidth);
    const QRect wide = View().PageRect(0);
    EXPECT_GT(wide.width(), ViewRect().width() * 0.9);
    EXPECT_LE(wide.right(), ViewRect().right());
    EXPECT_GT(wide.height(), ViewRect().height());

    // GoToPage(0) before lzmFit makes pages 0..columns*rows-1 the screen shown, so each of their
    // rectangles must lie inside the view.
    for (const auto& [columns, rows] : {std::pair{2, 1}, {3, 2}, {1, 2}}) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows);
        Preview->SetLayout(columns, rows);
        Preview->GoToPage(0);
        Preview->Zoom(lzmFit);
        for (int i = 0; i < columns * rows; ++i)
            EXPECT_TRUE(ViewRect().contains(View().PageRect(i))) << i;
        // Side by side: the second page of a row is to the right of the first.
        if (columns > 1) {
            EXPECT_GT(View().PageRect(1).left(), View().PageRect(0).right());
        }
    }
}

TEST_F(LVXPreviewTest, AFitFollowsResizesUntilAZoomIsChosen)
{
    Show(3);
    Preview->Zoom(lzmWholePage);
    const int small = Preview->ZoomPercent();
    Events = {};
    // The fit chosen above is kept through resizes: the larger view raises the percent and raises
    // exactly one scale notice.
    Preview->SetSize(1200, 1000);
    EXPECT_GT(Preview->ZoomPercent(), small);
    EXPECT_EQ(Events.Scales, 1);

    Preview->SetZoomPercent(100);
    Events = {};
    // Once a percent is set explicitly, resizing leaves the zoom alone and raises no notice.
    Preview->SetSize(700, 500);
    EXPECT_EQ(Preview->ZoomPercent(), 100);
    EXPECT_EQ(Events.Scales, 0);
}

TEST_F(LVXPreviewTest, NavigationClampsAndTellsEachChangeOfPage)
{
    Show(7);
    // With a 2 x 2 layout PageDown moves by four: 0 goes to 4, then 4 would go to 8 and is clamped
    // to 6, the last of seven pages. PageUp from 6 gives 2, and PageUp from 1 is clamped to 0.
    Preview->SetLayout(2, 2);  // a screen of four pages
    using TMove = std::function<void(ILVXPreview&)>;
    struct TStep {
        const char* Name;
        TMove Move;
        int Expected;
    };
    const TStep steps[] = {
        {"PageDown", [](ILVXPreview& p) { p.PageDown(); }, 4},
        {"PageDown", [](ILVXPreview& p) { p.PageDown(); }, 6},
        {"PageDown at the end", [](ILVXPreview& p) { p.PageDown(); }, 6},
        {"NextPage at the end", [](ILVXPreview& p) { p.NextPage(); }, 6},
        {"PageUp", [](ILVXPreview& p) { p.PageUp(); }, 2},
        {"PrevPage", [](ILVXPreview& p) { p.PrevPage(); }, 1},
        {"PageUp past the start", [](ILVXPreview& p) { p.PageUp(); }, 0},
        {"PrevPage at the start", [](ILVXPreview& p) { p.PrevPage(); }, 0},
        {"NextPage", [](ILVXPreview& p) { p.NextPage(); }, 1},
        {"LastPage", [](ILVXPreview& p) { p.LastPage(); }, 6},
        {"GoToPage(-3)", [](ILVXPreview& p) { p.GoToPage(-3); }, 0},
        {"GoToPage(99)", [](ILVXPreview& p) { p.GoToPage(99); }, 6},
        {"GoToPage(3)", [](ILVXPreview& p) { p.GoToPage(3); }, 3},
        {"FirstPage", [](ILVXPreview& p) { p.FirstPage(); }, 0},
    };
    EXPECT_EQ(Preview->PageCount(), 7);
    int before = Preview->PageIndex();
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        Events = {};
        step.Move(*Preview);
        EXPECT_EQ(Preview->PageIndex(), step.Expected);
        // A page notice is expected only when the index really changes, which is why before tracks
        // the previous step's result.
        EXPECT_EQ(Events.Pages, step.Expected != before ? 1 : 0);
        EXPECT_EQ(Preview->IsFirstPage(), step.Expected == 0);
        EXPECT_EQ(Preview->IsLastPage(), step.Expected == 6);
        before = step.Expected;
    }
}

TEST_F(LVXPreviewTest, PageDownMovesByTheLayoutsScreenOfPages)
{
    Show(20);
    // From the first page PageDown lands on page columns * rows; for example a 3 x 2 layout goes
    // to page 6.
    for (const auto& [columns, rows] : {std::pair{1, 1}, {2, 1}, {3, 2}, {1, 3}}) {
        Preview->SetLayout(columns, rows);
        Preview->FirstPage();
        Preview->PageDown();
        EXPECT_EQ(Preview->PageIndex(), columns * rows) << columns << "x" << rows;
        // The page gone to is shown: its row at the top of the view.
        EXPECT_TRUE(ViewRect().intersects(View().PageRect(columns * rows)));
    }
}

TEST_F(LVXPreviewTest, ScrollingMovesTheCurrentPage)
{
    Show(7);
    Preview->SetZoomPercent(50);
    Events = {};
    QScrollBar* bar = View().verticalScrollBar();
    // PageRect is in viewport coordinates, so adding its top minus 8 to the scroll value leaves
    // page 3's top 8 px below the view's top. The preview then takes page 3 as current and raises
    // one page notice.
    bar->setValue(bar->value() + View().PageRect(3).top() - 8);
    EXPECT_EQ(Preview->PageIndex(), 3);
    EXPECT_EQ(Events.Pages, 1);
    // A page gone to comes to the top of the view.
    Preview->GoToPage(1);
    // GoToPage scrolls the chosen page to about 16 px from the top, give or take 2.
    EXPECT_NEAR(View().PageRect(1).top(), 16, 2);
}

// No page container is given here. The index is -1, both IsFirstPage and IsLastPage hold, and
// moving or fitting changes nothing, leaving the zoom at 100.
TEST_F(LVXPreviewTest, WithoutPagesTheViewAnswersLikeAnEmptyReport)
{
    EXPECT_EQ(Preview->PageCount(), 0);
    EXPECT_EQ(Preview->PageIndex(), -1);
    EXPECT_TRUE(Preview->IsFirstPage());
    EXPECT_TRUE(Preview->IsLastPage());
    Preview->NextPage();
    Preview->Zoom(lzmFit);
    EXPECT_EQ(Preview->PageIndex(), -1);
    EXPECT_EQ(Preview->ZoomPercent(), 100);
}

TEST_F(LVXPreviewTest, ClearDropsThePagesAndRefreshReadsThemAgain)
{
    Show(7);
    Preview->SetZoomPercent(150);
    Preview->GoToPage(6);
    Events = {};
    // Clear takes the index from 6 to -1, which counts as one page change.
    Preview->Clear();
    EXPECT_EQ(Preview->PageCount(), 0);
    EXPECT_EQ(Preview->PageIndex(), -1);
    EXPECT_EQ(Events.Pages, 1);

    // A new build leaves fewer pages: the zoom stays, the current page is clamped.
    Pages->Clear();
    // Three landscape pages replace the seven in the same container, so the container must be read
    // again on Refresh.
    for (int i = 0; i < 3; ++i) Pages->AddPage(lvxtest::MakePage(i, 3, A4Landscape, 2));
    View().grab();  // painting in between must not reach pages that are gone
    Events = {};
    // After Clear the index is -1. Refresh brings it to 0 and raises one page notice while keeping
    // 150 %, and the wider-than-tall rectangle shows the new landscape pages were read.
    Preview->Refresh();
    EXPECT_EQ(Preview->PageCount(), 3);
    EXPECT_EQ(Preview->PageIndex(), 0);
    EXPECT_EQ(Preview->ZoomPercent(), 150);
    EXPECT_EQ(Events.Pages, 1);
    EXPECT_GT(View().PageRect(0).width(), View().PageRect(0).height());
}

TEST_F(LVXPreviewTest, RefreshKeepsTheCurrentPageWithinTheNewCount)
{
    Show(7);
    Preview->GoToPage(6);
    Pages->Clear();
    for (int i = 0; i < 3; ++i) Pages->AddPage(lvxtest::MakePage(i, 3, A4Portrait, 2));
    Events = {};
    // Refresh clamps index 6 to 2, the last of the three new pages.
    Preview->Refresh();
    EXPECT_EQ(Preview->PageIndex(), 2);
    EXPECT_TRUE(Preview->IsLastPage());
    EXPECT_EQ(Events.Pages, 1);
}

TEST_F(LVXPreviewTest, PagesAreDrawnOnAGreyDesk)
{
    Show(2);
    Preview->Zoom(lzmWholePage);
    const QImage image = View().viewport()->grab().toImage();
    const QRect page = View().PageRect(0);
    // With the whole page fitted there is a margin around it, so the pixel at (2, 2) is the grey
    // desk, 0x808080.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(0x80, 0x80, 0x80));
    // The lower half of the page is empty paper; its title carries ink.
    EXPECT_EQ(QColor(image.pixel(page.center().x(), page.top() + page.height() * 3 / 4)),
              QColor(Qt::white));
    // Pixels per mm come from the page's 210 mm width. The sampled band runs 20 to 60 mm across
    // and 20 to 30 mm down, where the title's ink is expected, and needs more than 10 dark pixels.
    const double scale = page.width() / 210.0;
    int ink = 0;
    for (int y = page.top() + int(20 * scale); y < page.top() + int(30 * scale); ++y)
        for (int x = page.left() + int(20 * scale); x < page.left() + int(60 * scale); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 10);
}

TEST_F(LVXPreviewTest, ControlWheelZoomsAndF5AsksForARebuild)
{
    Show(2);
    // A Control wheel event with a vertical angle delta of 120, one notch, zooms in one step: 100
    // % becomes 125 % with one scale notice.
    QWheelEvent wheel(QPointF(100, 100), View().viewport()->mapToGlobal(QPointF(100, 100)),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(View().viewport(), &wheel);
    EXPECT_EQ(Preview->ZoomPercent(), 125);
    EXPECT_EQ(Events.Scales, 1);

    // The rebuild request is reached through QueryInterface on the ILVXPreview side and then held
    // in a TLVXPtr for the rest of the test.
    auto* request = static_cast<ILVXRebuildRequest*>(
        static_cast<ILVXPreview*>(Preview.Get())->QueryInterface(IID_ILVXRebuildRequest));
    ASSERT_NE(request, nullptr);
    const auto held = TLVXPtr<ILVXRebuildRequest>::Adopt(request);
    EXPECT_EQ(Preview->QueryInterface("{00000000-0000-0000-0000-000000000000}"), nullptr);
    TRebuildLog log;
    held->SetRebuildCallback(&log);
    QTest::keyClick(&View(), Qt::Key_F5);
    EXPECT_EQ(log.Calls, 1);
    // Once the callback is cleared, F5 has nothing to call, so the count stays at 1.
    held->SetRebuildCallback(nullptr);
    QTest::keyClick(&View(), Qt::Key_F5);
    EXPECT_EQ(log.Calls, 1);
}

TEST(LVXPreviewLifetime, TheViewBelongsToTheWindowAndGoesWithThePreview)
{
    // The window is created on the heap so it can be deleted while the preview lives. Deleting it
    // destroys the view, its only TLVXPreviewWidget child, and afterwards every call on the
    // preview must act as on an empty one.
    auto* window = new QWidget;
    TLVXPtr<TLVXPreview> preview(new TLVXPreview(window));
    auto pages = MakePages(3);
    preview->SetPageContainer(pages.Get());
    EXPECT_EQ(window->findChildren<TLVXPreviewWidget*>().size(), 1);
    delete window;
    // The window took the view along; the preview answers as one without pages.
    EXPECT_EQ(preview->Widget(), nullptr);
    EXPECT_EQ(preview->PageIndex(), -1);
    EXPECT_EQ(preview->PageCount(), 0);
    preview->Zoom(lzmZoomIn);
    preview->NextPage();
    preview->SetSize(100, 100);
    EXPECT_EQ(preview->ZoomPercent(), 100);

    QWidget other;
    // Releasing the last reference by assigning nullptr removes the preview's view from a window
    // that is still alive.
    TLVXPtr<TLVXPreview> second(new TLVXPreview(&other));
    second = nullptr;
    EXPECT_TRUE(other.findChildren<TLVXPreviewWidget*>().isEmpty());
}

// ---------------------------------------------------------------------------
// Printing

TEST(LVXPrint, PdfPrinterGetsTheChosenPagesOnTheirOwnPaper)
{
    QTemporaryDir folder;
    const auto pages = MakePages(5, {A4Portrait, A4Landscape});
    struct TCase {
        int First;
        int Last;
        int Printed;
    };
    // Ranges are clamped to the pages that exist: -2..99 prints all 5, while 4..4 prints one.
    // first maps printed page i back to its source page, so each page's paper must match within 1
    // mm, portrait or landscape.
    for (const TCase c : {TCase{0, 4, 5}, {1, 3, 3}, {4, 4, 1}, {-2, 99, 5}}) {
        SCOPED_TRACE(testing::Message() << c.First << ".." << c.Last);
        const QString path =
            folder.filePath(QStringLiteral("print-%1-%2.pdf").arg(c.First).arg(c.Last));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_EQ(LVXPrintPages(*pages, printer, c.First, c.Last), c.Printed);
        const auto sizes = lvxtest::PdfPageSizes(path);
        ASSERT_EQ(static_cast<int>(sizes.size()), c.Printed);
        const int first = std::max(c.First, 0);
        for (int i = 0; i < c.Printed; ++i)
            EXPECT_TRUE(lvxtest::SamePaper(sizes[i], pages->PageSize(first + i)))
                << i << ": " << sizes[i].width() << " x " << sizes[i].height();
    }
}

TEST(LVXPrint, AnUnwritablePrintFileIsAnError)
{
    QTemporaryDir folder;
    // A plain file named "file" means "file/out.pdf" cannot be created. LVXPrintPages must then
    // throw ELVXEngine whose message carries the expected text.
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto pages = MakePages(2);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("file/out.pdf")));
    try {
        LVXPrintPages(*pages, printer, 0, 1);
        FAIL() << "no error";
    } catch (const ELVXEngine& error) {
        EXPECT_NE(std::string(error.what()).find("无法开始打印"), std::string::npos);
    }
}

class LVXPrintDialog : public LVXPreviewTest {
protected:
    // Clears the dialog runner after each test, so no later test runs this test's lambda.
    void TearDown() override { SetLVXPrintDialogRunner({}); }
};

TEST_F(LVXPrintDialog, ThePrintDialogChoosesTheRange)
{
    Show(6);
    QTemporaryDir folder;
    struct TCase {
        QPrinter::PrintRange Range;
        int From;
        int To;
        int Printed;
        const char* FirstText;
    };
    // Page index 4 is made current first, so the CurrentPage case prints the fifth page, whose
    // text begins with its own page title.
    Preview->GoToPage(4);
    for (const TCase c : {TCase{QPrinter::AllPages, 0, 0, 6, "第1页"},
                          {QPrinter::PageRange, 2, 3, 2, "第2页"},
                          {QPrinter::CurrentPage, 0, 0, 1, "第5页"}}) {
        SCOPED_TRACE(static_cast<int>(c.Range));
        const QString path = folder.filePath(QStringLiteral("dialog-%1.pdf").arg(c.Range));
        int shown = 0;
        // The runner takes the place of showing the dialog. It checks that maxPage equals the six
        // pages, then sets the file, range and pages. From and To are one-based here: 2..3 prints
        // two pages starting with the second.
        SetLVXPrintDialogRunner([&](QPrintDialog& dialog) {
            ++shown;
            EXPECT_EQ(dialog.maxPage(), 6);
            dialog.printer()->setOutputFileName(path);
            dialog.printer()->setPrintRange(c.Range);
            dialog.printer()->setFromTo(c.From, c.To);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(Preview->Print(0));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(static_cast<int>(lvxtest::PdfPageSizes(path).size()), c.Printed);
        // Text stays text, and the range starts at the page chosen.
        EXPECT_TRUE(lvxtest::PdfText(path).trimmed().startsWith(QString::fromUtf8(c.FirstText)))
            << lvxtest::PdfText(path).left(40).toStdString();
    }
    // A rejected dialog makes Print return false.
    SetLVXPrintDialogRunner([](QPrintDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(Preview->Print(0));
}

}  // namespace
