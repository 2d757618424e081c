/*
 * Paints ranges of laid-out pages onto paged devices and drives the print dialog.
 * LVXPrintWithDialog sets the printer's paper from the first page and runs the dialog through a
 * replaceable runner. It then turns the chosen range into zero-based indexes and hands them to
 * LVXPrintPages, which switches to full-page mode and lets PDF output follow each page's size.
 * LVXPaintPages sets each page's paper before its newPage, paints the page as the page set fits it
 * into the full paper rectangle, and reports progress per page. A failure to begin, to change page
 * or to end throws ELVXEngine.
 */
#include "LVXPrinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "LVXInterface.h"
#include "LVXPageSet.h"

namespace {

// A function-local static, built on first use and shared by every dialog. While it is empty, the
// modal exec is used instead.
TLVXPrintDialogRunner& DialogRunner()
{
    static TLVXPrintDialogRunner runner;
    return runner;
}

bool IsLandscape(const QSizeF& pageMm)
{
    // Square pages count as portrait.
    return pageMm.width() > pageMm.height();
}

// The layout of a page on a paper of its own size, without margins: the page carries
// its own.
QPageLayout OwnPaper(const QSizeF& pageMm)
{
    const bool landscape = IsLandscape(pageMm);
    // QPageSize takes portrait dimensions, so a landscape page is stored transposed and the
    // landscape orientation turns it back: 297×210 becomes a 210×297 size in landscape.
    const QPageSize size(landscape ? pageMm.transposed() : pageMm, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void FitPaper(QPagedPaintDevice& device, const QSizeF& pageMm, bool followPageSize)
{
    // With followPageSize the device gets the page's own paper. Otherwise only the orientation
    // changes, and only when it differs, so the paper and margins the user chose stay.
    if (followPageSize) {
        device.setPageLayout(OwnPaper(pageMm));
        return;
    }
    QPageLayout layout = device.pageLayout();
    const auto orientation = IsLandscape(pageMm) ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (layout.orientation() != orientation) {
        layout.setOrientation(orientation);
        device.setPageLayout(layout);
    }
}

void PaintOnePage(const TLVXPageSet& pages, int index, QPagedPaintDevice& device, QPainter& painter)
{
    // With full-page painting the origin is the paper's corner on printers and writers.
    const QRect paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
    // FitPage returns where the page lands within the paper in device pixels and fills pixelsPerMm
    // with the scale. An empty result leaves that paper blank.
    double pixelsPerMm = 0;
    const QRectF at = pages.FitPage(index, QRectF(QPointF(0, 0), paper.size()), &pixelsPerMm);
    if (at.isEmpty())
        return;
    painter.save();
    painter.translate(at.topLeft());
    pages.PaintPage(index, painter, pixelsPerMm);
    painter.restore();
}

}  // namespace

int LVXPaintPages(const TLVXPageSet& pages, QPagedPaintDevice& device, int first, int last,
                  bool followPageSize, ILVXProgressHandler* progress)
{
    // The range is clamped to the pages there are: a first of −1 becomes 0, and a last past the
    // end becomes the last page. An empty set or an inverted range paints nothing and never begins
    // the painter.
    first = std::max(first, 0);
    last = std::min(last, pages.PageCount() - 1);
    if (first > last)
        return 0;
    // The first page's paper is set before begin, since begin starts the first sheet; later papers
    // are set before each newPage.
    FitPaper(device, pages.PageSize(first), followPageSize);
    QPainter painter;
    if (!painter.begin(&device))
        throw ELVXEngine("无法开始打印：打印设备没有就绪或输出文件不能写入");
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            FitPaper(device, pages.PageSize(i), followPageSize);
            if (!device.newPage())
                throw ELVXEngine("打印第 " + std::to_string(i + 1) + " 页时无法换页");
        }
        PaintOnePage(pages, i, device, painter);
        // Progress counts are one-based within the range, so pages 3..5 report 1/3, 2/3 and 3/3.
        if (progress)
            progress->Advance(LVXPagesWrittenStep, i - first + 1, last - first + 1);
    }
    if (!painter.end())
        throw ELVXEngine("打印没有完成：打印设备报告了错误");
    return last - first + 1;
}

int LVXPrintPages(const TLVXPageSet& pages, QPrinter& printer, int first, int last)
{
    // Full-page mode puts the origin at the paper's corner, which matches the fullRectPixels
    // rectangle used by PaintOnePage.
    printer.setFullPage(true);
    const bool file = printer.outputFormat() == QPrinter::PdfFormat;
    return LVXPaintPages(pages, printer, first, last, file);
}

bool LVXPrintWithDialog(const TLVXPageSet& pages, int currentPage, QWidget* parent)
{
    const int count = pages.PageCount();
    if (count == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("报表"));
    // The dialog opens with the first page's own paper and orientation.
    printer.setPageLayout(OwnPaper(pages.PageSize(0)));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, count);
    // The dialog's range is pre-filled with every page.
    printer.setFromTo(1, count);
    const TLVXPrintDialogRunner& runner = DialogRunner();
    if ((runner ? runner(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;
    int first = 0;
    int last = count - 1;
    // The printer's page numbers are one-based and become zero-based indexes here. A reversed
    // range such as 5 to 3 prints page 5 only, because last takes the larger number. A fromPage of
    // 0 keeps all pages.
    switch (printer.printRange()) {
        case QPrinter::PageRange:
            if (printer.fromPage() > 0) {
                first = printer.fromPage() - 1;
                last = std::max(printer.toPage(), printer.fromPage()) - 1;
            }
            break;
        case QPrinter::CurrentPage:
            // The current page is clamped, so an index that has gone out of range still prints one
            // page.
            first = last = std::clamp(currentPage, 0, count - 1);
            break;
        case QPrinter::AllPages:
        // A selection prints every page, the same as all pages.
        case QPrinter::Selection:
            break;
    }
    LVXPrintPages(pages, printer, first, last);
    return true;
}

void SetLVXPrintDialogRunner(TLVXPrintDialogRunner runner)
{
    // This replaces the shared runner; an empty function makes LVXPrintWithDialog fall back to
    // exec.
    DialogRunner() = std::move(runner);
}
