// The shipped statement, built and laid out by the engine over a project long enough for
// several pages, through the preview and every exporter: nothing lost, nothing doubled.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeProject.h"
#include "LVXExporter.h"
#include "LVXPdfInfo.h"
#include "LVXPreview.h"
#include "LVXPreviewWidget.h"
#include "ReportTestUtils.h"
#include "XlsReadBack.h"

namespace {

using nlohmann::json;

// Each test starts from the shipped template built over a fake project. The one page set is shared
// by every exporter and the preview, so each test compares its output with Pages->PageCount()
// instead of a fixed number.
class LVXBuiltReportExport : public testing::Test {
protected:
    void SetUp() override
    {
        QFile file(TERRAVA_REPORT_TEMPLATE);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The tests here are about what happens at page breaks. So SetUp stops with a fatal
        // assertion if the template cannot be read or the built report has two pages or fewer.
        Project = MakeFakeProject({14, 8, false, true});
        BuildReport(file.readAll().toStdString(), Project.Store.Get(), nullptr, Pages.Get());
        ASSERT_GT(Pages->PageCount(), 2);
    }

    // Returns the number of pages the exporter reports as written, which every test expects to
    // equal the page count.
    int Export(const QString& description)
    {
        TLVXPtr<TLVXExporter> exporter(new TLVXExporter);
        exporter->SetPageContainer(Pages.Get());
        return exporter->Export(description.toStdString());
    }

    // How often each square's name is written in the sheets.
    std::map<std::string, int> NameCounts(const json& book) const
    {
        std::map<std::string, int> counts;
        // Every square's name starts at 0, so a name that never reaches the workbook still appears
        // in the map and fails the count == 1 check instead of going unnoticed.
        const int nameField = Project.Square->FieldIndex("Name");
        for (int i = 0; i < Project.Square->RecordCount(); ++i)
            counts[std::get<std::string>(Project.Square->RecordAt(i)->AsVariant(
                Project.Square->FieldAt(nameField).Get()))] = 0;
        // Only text cells whose whole value is a known name are counted. For example, a name
        // written both at the foot of one page and again at the top of the next would count 2.
        for (const json& sheet : book["sheets"])
            for (const json& cell : sheet["cells"])
                if (cell[2] == "text" && counts.count(cell[3].get<std::string>()))
                    ++counts[cell[3].get<std::string>()];
        return counts;
    }

    TFakeProject Project;
    TLVXPtr<TLVXPageSet> Pages{new TLVXPageSet};
    QTemporaryDir Folder;
};

TEST_F(LVXBuiltReportExport, EverySquareLandsInTheWorkbookOnce)
{
    // Both layouts must keep each name once. "single" must give one sheet and "multi" one sheet
    // per page.
    for (const char* option : {"single", "multi"}) {
        SCOPED_TRACE(option);
        const QString path = Folder.filePath(QStringLiteral("%1.xls").arg(option));
        EXPECT_EQ(Export(QStringLiteral("provider=excelwriter; path=%1; option=%2; type=new")
                             .arg(path, option)),
                  Pages->PageCount());
        const json book = ReadXlsBack(path.toStdString());
        EXPECT_EQ(book["sheets"].size(),
                  std::string(option) == "single" ? 1u : std::size_t(Pages->PageCount()));
        for (const auto& [name, count] : NameCounts(book)) EXPECT_EQ(count, 1) << name;
    }
}

TEST_F(LVXBuiltReportExport, PdfAndImagesHaveAPagePerPage)
{
    const QString pdf = Folder.filePath(QStringLiteral("report.pdf"));
    EXPECT_EQ(Export("provider=pdfwriter; path=" + pdf), Pages->PageCount());
    EXPECT_EQ(static_cast<int>(lvxtest::PdfPageSizes(pdf).size()), Pages->PageCount());
    EXPECT_TRUE(lvxtest::PdfText(pdf).contains(QStringLiteral("土方工程量计算书")));
    // Titled after the project and the report.
    EXPECT_EQ(lvxtest::PdfTitle(pdf), QStringLiteral("示例工程 土方工程量计算书"));

    const QString images = Folder.filePath(QStringLiteral("images"));
    // The low resolution only keeps the images small; the check is one file per page.
    EXPECT_EQ(Export("provider=imagewriter; path=" + images + "; type=png; dpi=40"),
              Pages->PageCount());
    EXPECT_EQ(QDir(images).entryList(QDir::Files).size(), Pages->PageCount());
}

TEST_F(LVXBuiltReportExport, ThePreviewShowsThePages)
{
    QWidget window;
    window.resize(900, 700);
    // The window is shown so the viewport has something to grab later.
    window.show();
    TLVXPtr<TLVXPreview> preview(new TLVXPreview(&window));
    preview->SetSize(900, 700);
    preview->SetPageContainer(Pages.Get());
    EXPECT_EQ(preview->PageCount(), Pages->PageCount());
    preview->SetLayout(2, 1);
    preview->Zoom(lzmFit);
    preview->LastPage();
    EXPECT_EQ(preview->PageIndex(), Pages->PageCount() - 1);
    const QImage image = preview->Widget()->viewport()->grab().toImage();
    const QRect page = preview->Widget()->PageRect(Pages->PageCount() - 1);
    // Samples every second pixel inside the last page's rectangle and counts those with a grey
    // level under 100. More than 20 dark samples means that page was drawn with content and not
    // left blank.
    int ink = 0;
    for (int y = page.top(); y < page.bottom(); y += 2)
        for (int x = page.left(); x < page.right(); x += 2) ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

}  // namespace
