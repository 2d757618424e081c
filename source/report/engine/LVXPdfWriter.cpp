/*
 * Exports the laid-out pages to the PDF file named by the description's path. LVXPaintPages paints
 * them onto a QPdfWriter that writes into a QSaveFile, and the target is replaced only when that
 * file is committed.
 */
#include "LVXPdfWriter.h"

#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

#include "LVXPageSet.h"
#include "LVXPrinter.h"
#include "LVXProviderDescription.h"

namespace {

// Fine enough for the plan's thin lines; text stays vector text at any resolution.
constexpr int PdfResolution = 600;

[[noreturn]] void FailWriting(const QString& path, const QString& reason)
{
    throw ELVXEngine(QStringLiteral("无法写入 PDF 文件 %1：%2")
                         .arg(QDir::toNativeSeparators(path), reason)
                         .toStdString());
}

}  // namespace

int LVXWritePdf(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                ILVXProgressHandler* progress)
{
    const QString path = QString::fromStdString(description.Value("path"));
    if (path.isEmpty())
        throw ELVXEngine("导出 PDF 需要指定文件路径（path）");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        FailWriting(path, file.errorString());
    int written = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("Terrava"));
        writer.setTitle(pages.Title().isEmpty() ? QStringLiteral("报表") : pages.Title());
        written = LVXPaintPages(pages, writer, 0, pages.PageCount() - 1, true, progress);
    }
    if (file.error() != QFileDevice::NoError)
        FailWriting(path, file.errorString());
    // commit puts the finished file in place of the target; a throw before this point leaves any
    // earlier file unchanged.
    if (!file.commit())
        FailWriting(path, file.errorString());
    return written;
}
