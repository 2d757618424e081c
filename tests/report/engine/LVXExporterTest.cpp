// What the exporter writes for each provider, read back with independent readers (xlrd,
// poppler, Qt's image reader), and the errors of bad descriptions and unwritable targets.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <set>

#include "LVXExcelWriter.h"
#include "LVXExportDialog.h"
#include "LVXDescriptionText.h"
#include "LVXExporter.h"
#include "LVXPdfInfo.h"
#include "LVXTestPages.h"
#include "XlsReadBack.h"
#include "XlsWorkbook.h"

namespace {

using lvxtest::A4Landscape;
using lvxtest::A4Portrait;
using lvxtest::MakePages;
using nlohmann::json;

// TearDown puts back empty hooks. The opener and dialog lambdas capture test locals by reference,
// and left installed they would outlive the test that set them.
class LVXExporterTest : public testing::Test {
protected:
    void TearDown() override
    {
        SetLVXFileOpener({});
        SetLVXExportDialogRunner({});
    }

    // Returns the page count the exporter reports. An empty or blank description opens the export
    // dialog through the installed runner instead of failing.
    int Export(const TLVXPtr<TLVXPageSet>& pages, const QString& description)
    {
        TLVXPtr<TLVXExporter> exporter(new TLVXExporter);
        exporter->SetPageContainer(pages.Get());
        return exporter->Export(description.toStdString());
    }

    // The error text of an export that must fail.
    std::string ExportError(const TLVXPtr<TLVXPageSet>& pages, const QString& description)
    {
        // Only ELVXEngine is caught, so any other exception fails the test. A successful export
        // records a failure and returns an empty string, and the callers' find checks then fail as
        // well.
        try {
            Export(pages, description);
        } catch (const ELVXEngine& error) {
            return error.what();
        }
        ADD_FAILURE() << "no error for " << description.toStdString();
        return {};
    }

    QString Path(const QString& name) const { return Folder.filePath(name); }

    QTemporaryDir Folder;
};

// A cell of a read-back sheet: its text, "#number", or "" when nothing is there.
std::string At(const json& sheet, int row, int column)
{
    // A read-back cell is [row, column, kind, value, XF index], and the first cell at the position
    // wins. Numbers go through QString::number, so 18.0 gives "#18" and 1234.5 gives "#1234.5".
    for (const json& cell : sheet["cells"]) {
        if (cell[0] != row || cell[1] != column)
            continue;
        const std::string kind = cell[2];
        if (kind == "number")
            return "#" + QString::number(cell[3].get<double>()).toStdString();
        // Kinds other than number and text come back as "<kind>", so they never equal a cell text
        // a test expects.
        return kind == "text" ? cell[3].get<std::string>() : "<" + kind + ">";
    }
    return {};
}

// Resolves the cell's XF index against the workbook's XF list, so tests compare formats and fonts
// instead of index numbers. A missing cell records a failure and returns an empty object.
json XfOf(const json& book, const json& sheet, int row, int column)
{
    for (const json& cell : sheet["cells"])
        if (cell[0] == row && cell[1] == column)
            return book["xfs"][cell[4].get<int>()];
    ADD_FAILURE() << "no cell " << row << "," << column;
    return json::object();
}

int CountText(const json& sheet, const std::string& text)
{
    int count = 0;
    // Exact matches on text cells only; the comparison's bool adds 0 or 1.
    for (const json& cell : sheet["cells"]) count += cell[2] == "text" && cell[3] == text;
    return count;
}

std::vector<std::string> SheetNames(const json& book)
{
    std::vector<std::string> names;
    for (const json& sheet : book["sheets"]) names.push_back(sheet["name"]);
    return names;
}

TEST_F(LVXExporterTest, PdfHasEveryPageOnItsOwnPaperWithTextAsText)
{
    // Mixed paper sizes are given, and each PDF page is checked against the size of its own report
    // page.
    const auto pages = MakePages(5, {A4Portrait, A4Landscape});
    const QString path = Path(QStringLiteral("报表.pdf"));
    EXPECT_EQ(Export(pages, QStringLiteral("provider=pdfwriter; path=") + path), 5);
    const auto sizes = lvxtest::PdfPageSizes(path);
    ASSERT_EQ(sizes.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(lvxtest::SamePaper(sizes[i], pages->PageSize(i))) << i;
    const QString text = lvxtest::PdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("第1页")) && text.contains(QStringLiteral("第5页")))
        << text.left(60).toStdString();
    // Nothing but the file is left beside it.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("报表.pdf")});
}

TEST_F(LVXExporterTest, PngWritesOneWhiteImagePerPageAtTheResolution)
{
    struct TCase {
        const char* Extra;
        QSize Portrait;
    };
    // A4 is 210 x 297 mm.
    for (const TCase c : {TCase{"", QSize(1240, 1754)}, {"; dpi=96", QSize(794, 1123)}}) {
        SCOPED_TRACE(c.Extra);
        // The folder name carries the length of Extra (0 or 8), so the two cases write to separate
        // folders. The a/b levels do not exist yet, so the writer has to create them.
        const QString folder = Path(QStringLiteral("images%1/a/b").arg(QString(c.Extra).size()));
        const auto pages = MakePages(12, {A4Portrait, A4Landscape});
        EXPECT_EQ(Export(pages, "provider=imagewriter; path=" + folder + "; type=png" + c.Extra),
                  12);
        // Zero-padded three-digit numbers make name order the same as page order.
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 12);
        EXPECT_EQ(files.front(), QStringLiteral("page-001.png"));
        EXPECT_EQ(files.back(), QStringLiteral("page-012.png"));
        for (int i = 0; i < 2; ++i) {
            const QImage image(QDir(folder).filePath(files[i]));
            // The second page is landscape, so its image is the portrait size transposed. The
            // corner pixel checks for a white background.
            EXPECT_EQ(image.size(), i == 0 ? c.Portrait : c.Portrait.transposed()) << i;
            EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
        }
    }
}

// A shorter report exported into the folder of a longer one leaves no page of the old one;
// files the writer did not name its way stay.
TEST_F(LVXExporterTest, PngRemovesTheEarlierPagesItWrote)
{
    const QString folder = Path(QStringLiteral("pages"));
    ASSERT_EQ(Export(MakePages(12), "provider=imagewriter; path=" + folder + "; type=png"), 12);
    // Each of these names misses the writer's page-NNN.png pattern somewhere: no prefix, too few
    // digits, another extension, or a non-digit. So none of them may be removed.
    const QStringList foreign = {QStringLiteral("notes.png"), QStringLiteral("page-1.png"),
                                 QStringLiteral("page-001.txt"), QStringLiteral("page-002.jpg"),
                                 QStringLiteral("page-01x.png")};
    for (const QString& name : foreign) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // As a report of over 999 pages names its pages.
    QFile(QDir(folder).filePath(QStringLiteral("page-001.png")))
        .copy(QDir(folder).filePath(QStringLiteral("page-1000.png")));
    // A 5-page export must remove page-006 through page-012, and also page-1000.png, while leaving
    // every foreign file in place.
    ASSERT_EQ(Export(MakePages(5), "provider=imagewriter; path=" + folder + "; type=png"), 5);
    QStringList expected = foreign;
    for (int i = 1; i <= 5; ++i) expected << QStringLiteral("page-00%1.png").arg(i);
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
}

// The PDF's title is the report's, not a word for every report.
TEST_F(LVXExporterTest, PdfCarriesTheReportsTitle)
{
    const auto pages = MakePages(2);
    pages->SetTitle(QStringLiteral("示例工程 土方工程量计算书"));
    const QString path = Path(QStringLiteral("titled.pdf"));
    ASSERT_EQ(Export(pages, "provider=pdfwriter; path=" + path), 2);
    EXPECT_EQ(lvxtest::PdfTitle(path), QStringLiteral("示例工程 土方工程量计算书"));
}

// Paths with a semicolon or quotes reach the writers whole when quoted.
TEST_F(LVXExporterTest, PathsWithSemicolonsAreWritten)
{
    const auto pages = MakePages(2);
    const QString pdf = Path(QStringLiteral("a;b \"c\".pdf"));
    const QString images = Path(QStringLiteral("x;y"));
    const QString xls = Path(QStringLiteral("p;q.xls"));
    // LVXDescriptionValue quotes a path so its semicolon or quotes do not split the name=value
    // list. The same quoting is used for all three providers.
    const auto quoted = [](const QString& path) {
        return QString::fromStdString(LVXDescriptionValue(path.toStdString()));
    };
    EXPECT_EQ(Export(pages, "provider=pdfwriter; path=" + quoted(pdf)), 2);
    EXPECT_EQ(Export(pages, "provider=imagewriter; path=" + quoted(images) + "; type=png"), 2);
    EXPECT_EQ(Export(pages, "provider=excelwriter; path=" + quoted(xls) + "; option=multi"), 2);
    EXPECT_EQ(lvxtest::PdfPageSizes(pdf).size(), 2u);
    EXPECT_TRUE(QFile::exists(QDir(images).filePath(QStringLiteral("page-002.png"))));
    EXPECT_EQ(SheetNames(ReadXlsBack(xls.toStdString())), (std::vector<std::string>{"第1页", "第2页"}));
}

// Beyond the 65,536 rows of an Excel 97 sheet the one-sheet export goes on in another
// sheet that repeats the column titles; every row is written once.
TEST_F(LVXExporterTest, ExcelSingleSheetGoesOnInFurtherSheets)
{
    // 70000 rows cannot fit in one 65,536-row sheet. The first sheet spends 3 rows on the title
    // and two column-title rows, leaving 65533 data rows. The second holds 70000 − 65533 = 4467
    // data rows below two repeated title rows, plus the totals, for 4470 rows.
    const int rows = 70000;
    const auto pages = MakePages(1, {A4Portrait}, rows);
    const QString path = Path(QStringLiteral("long.xls"));
    EXPECT_EQ(Export(pages, "provider=excelwriter; path=" + path + "; option=single; type=new"), 1);
    const json book = ReadXlsBack(path.toStdString());
    ASSERT_EQ(SheetNames(book), (std::vector<std::string>{"报表", "报表 (2)"}));
    const json& first = book["sheets"][0];
    const json& second = book["sheets"][1];
    EXPECT_EQ(first["nrows"], 65536);
    EXPECT_EQ(At(first, 0, 0), "土方工程量计算书");
    EXPECT_EQ(At(first, 3, 0), "FG1");
    const int onFirst = 65536 - 3;
    EXPECT_EQ(At(first, 65535, 0), "FG" + std::to_string(onFirst));
    // The column titles again, then the next row, and the totals at the end.
    EXPECT_EQ(At(second, 0, 0), "名称");
    EXPECT_EQ(At(second, 1, 1), "挖方");
    // These are the column titles' merged ranges of the single-sheet layout, moved up one row
    // because the continuation sheet has no title row above them.
    EXPECT_EQ(second["merged"], json::parse("[[0,1,0,0],[0,0,1,2]]"));
    EXPECT_EQ(At(second, 2, 0), "FG" + std::to_string(onFirst + 1));
    EXPECT_EQ(second["nrows"], 2 + (rows - onFirst) + 1);
    EXPECT_EQ(At(second, 2 + rows - onFirst - 1, 0), "FG" + std::to_string(rows));
    EXPECT_EQ(At(second, 2 + rows - onFirst, 0), "合计");
    // The first row of the second sheet must not also end the first sheet; nothing is doubled at
    // the break.
    EXPECT_EQ(CountText(first, "FG" + std::to_string(onFirst + 1)), 0);
}

TEST_F(LVXExporterTest, ExcelSingleSheetWritesTheColumnTitlesOnce)
{
    const auto pages = MakePages(3);
    const QString path = Path(QStringLiteral("single.xls"));
    EXPECT_EQ(Export(pages, "provider=excelwriter; path=" + path + "; option=single; type=new"), 3);
    const json book = ReadXlsBack(path.toStdString());
    ASSERT_EQ(SheetNames(book), std::vector<std::string>{"报表"});
    const json& sheet = book["sheets"][0];
    // Title, two rows of column titles, three data rows per page, the totals.
    EXPECT_EQ(sheet["nrows"], 1 + 2 + 9 + 1);
    EXPECT_EQ(CountText(sheet, "挖方"), 1);
    EXPECT_EQ(At(sheet, 0, 0), "土方工程量计算书");
    EXPECT_EQ(At(sheet, 1, 0), "名称");
    EXPECT_EQ(At(sheet, 2, 1), "挖方");
    EXPECT_EQ(At(sheet, 3, 0), "FG1");
    EXPECT_EQ(At(sheet, 6, 0), "FG4");  // the second page's rows follow at once
    EXPECT_EQ(At(sheet, 11, 1), "#9.25");
    EXPECT_EQ(At(sheet, 11, 2), "#18");
    EXPECT_EQ(At(sheet, 12, 0), "合计");
    EXPECT_EQ(At(sheet, 12, 1), "#1234.5");
    EXPECT_EQ(sheet["merged"], json::parse("[[0,0,0,2],[1,2,0,0],[1,1,1,2]]"));

    // Number formats follow each column: two decimals for the first numbers, whole numbers for the
    // second, and three decimals with thousands separators for the bold total.
    EXPECT_EQ(XfOf(book, sheet, 3, 1)["format"], "0.00");
    EXPECT_EQ(XfOf(book, sheet, 3, 2)["format"], "0");
    EXPECT_EQ(XfOf(book, sheet, 12, 1)["format"], "#,##0.000");
    EXPECT_TRUE(XfOf(book, sheet, 12, 1)["font"]["bold"]);
    const json title = XfOf(book, sheet, 1, 1);
    EXPECT_TRUE(title["font"]["bold"]);
    EXPECT_EQ(title["border"]["left"], 1);  // thin
    EXPECT_EQ(title["hor_align"], 2);       // centred
    EXPECT_TRUE(XfOf(book, sheet, 0, 0)["font"]["bold"]);
    EXPECT_EQ(XfOf(book, sheet, 0, 0)["border"]["bottom"], 0);  // a title stands free
    EXPECT_FALSE(XfOf(book, sheet, 3, 0)["font"]["bold"]);
    EXPECT_EQ(XfOf(book, sheet, 3, 0)["border"]["bottom"], 1);
    EXPECT_EQ(XfOf(book, sheet, 3, 1)["hor_align"], 3);  // right
    // Widths follow the page's pixel widths 90, 70, 60.
    const int w0 = sheet["columns"]["0"]["width"], w1 = sheet["columns"]["1"]["width"],
              w2 = sheet["columns"]["2"]["width"];
    EXPECT_GT(w0, w1);
    EXPECT_GT(w1, w2);
    EXPECT_NEAR(double(w0) / w2, 90.0 / 60, 0.1);
}

TEST_F(LVXExporterTest, ExcelMultiWritesASheetPerPage)
{
    const auto pages = MakePages(3);
    const QString path = Path(QStringLiteral("multi.xls"));
    EXPECT_EQ(Export(pages, "provider=excelwriter; path=" + path + "; option=multi; type=new"), 3);
    const json book = ReadXlsBack(path.toStdString());
    ASSERT_EQ(SheetNames(book), (std::vector<std::string>{"第1页", "第2页", "第3页"}));
    for (int i = 0; i < 3; ++i) {
        const json& sheet = book["sheets"][i];
        EXPECT_EQ(CountText(sheet, "挖方"), 1) << i;
        // Only the first page has the report title above its column titles, so its data starts one
        // row lower than on the others. The totals appear on the last page's sheet alone.
        const int first = i == 0 ? 3 : 2;  // below the title on the first page
        EXPECT_EQ(At(sheet, first, 0), "FG" + std::to_string(i * 3 + 1)) << i;
        EXPECT_EQ(CountText(sheet, "合计"), i == 2 ? 1 : 0);
    }
    // A new export replaces the file.
    EXPECT_EQ(Export(MakePages(1), "provider=excelwriter; path=" + path + "; option=multi"), 1);
    EXPECT_EQ(SheetNames(ReadXlsBack(path.toStdString())), std::vector<std::string>{"第1页"});
}

TEST_F(LVXExporterTest, ExcelAppendKeepsTheWorkbooksSheets)
{
    const QString path = Path(QStringLiteral("existing.xls"));
    {
        TXlsWorkbook existing;
        // This sheet's name collides with the report's first sheet, so the appended sheet becomes
        // "第1页 (2)" and the user's sheets keep their names and places.
        existing.AddSheet("第1页").WriteText(0, 0, "旧数据");
        existing.AddSheet("其他").WriteNumber(2, 1, 42);
        existing.Save(path.toStdString(), TXlsFileFormat::Excel97);
    }
    const auto pages = MakePages(2);
    EXPECT_EQ(Export(pages, "provider=excelwriter; path=" + path + "; option=multi; type=append"),
              2);
    const json book = ReadXlsBack(path.toStdString());
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"第1页", "其他", "第1页 (2)", "第2页"}));
    EXPECT_EQ(At(book["sheets"][0], 0, 0), "旧数据");
    EXPECT_EQ(At(book["sheets"][1], 2, 1), "#42");
    EXPECT_EQ(At(book["sheets"][2], 0, 0), "土方工程量计算书");

    // A workbook that is not there yet is made.
    const QString fresh = Path(QStringLiteral("fresh.xls"));
    // Append to a path that does not exist must still produce a workbook holding the report sheet.
    Export(pages, "provider=excelwriter; path=" + fresh + "; option=single; type=append");
    EXPECT_EQ(SheetNames(ReadXlsBack(fresh.toStdString())), std::vector<std::string>{"报表"});

    // A file that is no workbook stays as it was.
    const QString text = Path(QStringLiteral("notes.xls"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, not a workbook");
    file.close();
    // A file that cannot be read as a workbook gives an error naming the path, and the file keeps
    // its bytes.
    const std::string error =
        ExportError(pages, "provider=excelwriter; path=" + text + "; option=multi; type=append");
    EXPECT_NE(error.find("无法读取已有的 Excel 文件 " + text.toStdString() + "："),
              std::string::npos)
        << error;
    QFile again(text);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("plain text, not a workbook"));
}

TEST_F(LVXExporterTest, ExcelOpenWritesATemporaryWorkbookAndOpensIt)
{
    QStringList opened;
    bool answer = true;
    // The hook stands in for opening the file. It records each path and reports success or failure
    // according to answer.
    SetLVXFileOpener([&](const QString& path) {
        opened << path;
        return answer;
    });
    const auto pages = MakePages(2);
    // type=open needs no path: the workbook goes into a fresh temporary folder whose name starts
    // with the checked prefix.
    EXPECT_EQ(Export(pages, QStringLiteral("provider=excelwriter; option=single; type=open")), 2);
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo file(opened[0]);
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.suffix(), QStringLiteral("xls"));
    EXPECT_TRUE(file.dir().dirName().startsWith(QStringLiteral("terrava-report-")));
    EXPECT_EQ(SheetNames(ReadXlsBack(opened[0].toStdString())), std::vector<std::string>{"报表"});

    // When opening fails, the export still writes a file and hands it to the opener, and then
    // raises an error. Each export gets its own folder, and the test removes both because they lie
    // outside Folder.
    answer = false;
    const std::string error =
        ExportError(pages, QStringLiteral("provider=excelwriter; option=single; type=open"));
    EXPECT_EQ(error.rfind("无法打开文件 ", 0), 0u) << error;
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);  // each export its own folder
    for (const QString& path : opened) QDir(QFileInfo(path).path()).removeRecursively();
}

TEST_F(LVXExporterTest, BadDescriptionsAreRefusedWithTheirReason)
{
    const auto pages = MakePages(2);
    const QString dir = Path(QStringLiteral("out"));
    struct TCase {
        QString Description;
        std::string Error;
    };
    // Each description is wrong in one way, and its message must name that reason. The cases are:
    // unknown provider, no provider, a part without '=', no path for new or append, unknown option
    // or type, no image folder, unknown image format, and a dpi that is not a number or is too
    // high.
    const TCase cases[] = {
        {"provider=wordwriter; path=" + dir, "不支持的导出方式：wordwriter"},
        {"path=" + dir, "没有指定导出方式"},
        {"provider", "不是 名称=值 的形式"},
        {"provider=excelwriter; option=multi; type=new", "需要指定文件路径"},
        {"provider=excelwriter; option=multi; type=append", "需要指定文件路径"},
        {"provider=excelwriter; path=" + dir + ".xls; option=both",
         "不支持的 Excel 导出选项：both"},
        {"provider=excelwriter; path=" + dir + ".xls; type=mail", "不支持的 Excel 导出类型：mail"},
        {"provider=imagewriter; type=png", "导出图片需要指定文件夹"},
        {"provider=imagewriter; path=" + dir + "; type=gif", "不支持的图片格式：gif"},
        {"provider=imagewriter; path=" + dir + "; dpi=abc", "图片分辨率 abc 无效"},
        {"provider=imagewriter; path=" + dir + "; dpi=5000", "图片分辨率 5000 无效"},
        {"provider=pdfwriter", "导出 PDF 需要指定文件路径"},
    };
    for (const TCase& c : cases) {
        const std::string error = ExportError(pages, c.Description);
        EXPECT_NE(error.find(c.Error), std::string::npos)
            << c.Description.toStdString() << " → " << error;
    }
    // None of them wrote anything.
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(LVXExporterTest, UnwritableTargetsNameThePathAndTheSystemsReason)
{
    // A plain file named "file" makes every path below it unreachable, because a parent of those
    // paths is not a folder.
    QFile blocker(Path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString below = Path(QStringLiteral("file/x"));
    const auto pages = MakePages(2);
    struct TCase {
        QString Description;
        QString Error;
    };
    const TCase cases[] = {
        {"provider=excelwriter; option=multi; type=new; path=" + below + ".xls",
         "无法写入 Excel 文件 " + below + ".xls："},
        {"provider=pdfwriter; path=" + below + ".pdf", "无法写入 PDF 文件 " + below + ".pdf："},
        {"provider=imagewriter; path=" + Path(QStringLiteral("file")),
         Path(QStringLiteral("file")) + " 不是文件夹"},
        {"provider=imagewriter; path=" + below, "无法创建文件夹 " + below},
    };
    for (const TCase& c : cases) {
        const QString error = QString::fromStdString(ExportError(pages, c.Description));
        EXPECT_TRUE(error.startsWith(c.Error)) << error.toStdString();
        // A reason follows the colon.
        if (c.Error.endsWith(QStringLiteral("："))) {
            EXPECT_GT(error.size(), c.Error.size() + 2) << error.toStdString();
        }
    }
}

TEST_F(LVXExporterTest, AFailedExportLeavesTheEarlierFileAsItWas)
{
    // More columns than an Excel 97 sheet holds: refused before the file is touched.
    const QString path = Path(QStringLiteral("kept.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier export");
    file.close();
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    auto page = lvxtest::MakePage(0, 1, A4Portrait, 3);
    // A row of 300 number cells goes past the 256 columns an Excel 97 sheet holds. The error must
    // be exactly this text, the earlier file must keep its bytes, and no stray file may appear.
    page->Cells.push_back(std::vector<TLVXResultCell>(300, lvxtest::Number("1")));
    pages->AddPage(std::move(page));
    const std::string error =
        ExportError(pages, "provider=excelwriter; option=single; type=new; path=" + path);
    EXPECT_EQ(error, "报表第 1 页有 300 列，超过了 Excel 97 工作表的 256 列") << error;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier export"));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.xls")});
}

TEST_F(LVXExporterTest, NothingToExportIsAnError)
{
    TLVXPtr<TLVXExporter> exporter(new TLVXExporter);
    const QString path = Path(QStringLiteral("x.pdf"));
    // A missing container and an empty page set give the same error, and no PDF is created.
    for (bool container : {false, true}) {
        TLVXPtr<TLVXPageSet> empty(new TLVXPageSet);
        exporter->SetPageContainer(container ? empty.Get() : nullptr);
        try {
            exporter->Export("provider=pdfwriter; path=" + path.toStdString());
            ADD_FAILURE() << "no error";
        } catch (const ELVXEngine& error) {
            EXPECT_NE(std::string(error.what()).find("没有可导出的内容"), std::string::npos);
        }
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LVXExporterTest, AnEmptyDescriptionAsksTheUser)
{
    const auto pages = MakePages(3);
    // Cancelled: nothing written.
    int shown = 0;
    // The runner replaces showing the dialog. A Rejected result cancels, the export returns 0, and
    // nothing is written.
    SetLVXExportDialogRunner([&](TLVXExportDialog&) {
        ++shown;
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(Export(pages, QString()), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());

    struct TCase {
        TLVXExportDialog::TFormat Format;
        QString Target;
        QString Written;  // a file, or a folder's first image
    };
    const TCase cases[] = {
        {TLVXExportDialog::TFormat::Pdf, Path("a"), Path("a.pdf")},
        {TLVXExportDialog::TFormat::Excel, Path("b"), Path("b.xls")},
        {TLVXExportDialog::TFormat::Png, Path("c"), Path("c/page-001.png")},
    };
    for (const TCase& c : cases) {
        // OK stays disabled until a target is set. A target containing a semicolon is accepted
        // because the dialog quotes it in the description it builds.
        SetLVXExportDialogRunner([&](TLVXExportDialog& dialog) {
            auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_FALSE(ok->isEnabled());  // no target yet
            dialog.SetFormat(c.Format);
            dialog.SetTarget(c.Target + ";x");
            EXPECT_TRUE(ok->isEnabled());  // a semicolon is quoted in the description
            dialog.SetTarget(c.Target);
            EXPECT_TRUE(ok->isEnabled());
            return int(QDialog::Accepted);
        });
        // A description of only spaces also goes to the dialog. The written names show the dialog
        // adding .pdf or .xls to the target, and treating it as a folder for PNG pages.
        EXPECT_EQ(Export(pages, QStringLiteral("  ")), 3) << c.Written.toStdString();
        EXPECT_TRUE(QFile::exists(c.Written)) << c.Written.toStdString();
    }
    // The Excel export from the dialog writes one sheet per page.
    EXPECT_EQ(SheetNames(ReadXlsBack(Path("b.xls").toStdString())),
              (std::vector<std::string>{"第1页", "第2页", "第3页"}));
}

}  // namespace
