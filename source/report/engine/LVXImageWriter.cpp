/*
 * Exports a page set as one image file per page. The description's type, dpi and folder are parsed
 * and checked first. Each page is then rendered onto a white RGB32 image at that resolution and
 * saved into a temporary folder inside the target. Only after every page has been saved are the
 * files moved to their final names, after which page files of the same type left by an earlier,
 * longer export are removed. Any failure throws ELVXEngine through Fail, and files already staged
 * go with the temporary folder when it is destroyed.
 */
#include "LVXImageWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "LVXPageSet.h"
#include "LVXProviderDescription.h"

namespace {

// Resolution bounds: a dpi outside MinDpi to MaxDpi is refused rather than clamped, and 150 is
// used only when no dpi key is given.
constexpr int DefaultDpi = 150;
constexpr int MinDpi = 30;
constexpr int MaxDpi = 600;
// About 400 MB of pixels: beyond that a page is not worth the memory.
constexpr qint64 MaxPixels = 100'000'000;

// Marked noreturn so that callers such as ParseType can end on a call to it without a return
// statement after it.
[[noreturn]] void Fail(const QString& text)
{
    throw ELVXEngine(text.toStdString());
}

int ParseDpi(const TLVXProviderDescription& description)
{
    if (!description.Has("dpi"))
        return DefaultDpi;
    const QString text = QString::fromStdString(description.Value("dpi"));
    bool ok = false;
    // The whole text must parse as an integer, so values such as "150dpi" or "72.5" set ok to
    // false and are refused like an out-of-range number.
    const int dpi = text.toInt(&ok);
    if (!ok || dpi < MinDpi || dpi > MaxDpi)
        Fail(QStringLiteral("图片分辨率 %1 无效：应为 %2 到 %3 之间的整数")
                 .arg(text)
                 .arg(MinDpi)
                 .arg(MaxDpi));
    return dpi;
}

// The file suffix and Qt's writer name of the requested type.
QString ParseType(const TLVXProviderDescription& description)
{
    // The type is lower-cased first, so "PNG" and "Jpeg" are accepted. jpeg becomes jpg so that
    // the file suffix, the writer name and the later cleanup of earlier pages all use one
    // spelling.
    const QString type = QString::fromStdString(description.Value("type", "png")).toLower();
    if (type == QLatin1String("png") || type == QLatin1String("bmp"))
        return type;
    if (type == QLatin1String("jpg") || type == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    Fail(QStringLiteral("不支持的图片格式：%1").arg(type));
}

QString MakeFolder(const TLVXProviderDescription& description)
{
    const QString path = QString::fromStdString(description.Value("path"));
    if (path.isEmpty())
        Fail(QStringLiteral("导出图片需要指定文件夹（path）"));
    // A path that exists as a file is refused before mkpath, which would otherwise report success
    // for an existing folder only.
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        Fail(QStringLiteral("%1 不是文件夹").arg(QDir::toNativeSeparators(path)));
    if (!QDir().mkpath(path))
        Fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(path)));
    return path;
}

QImage PageImage(const TLVXPageSet& pages, int index, int dpi)
{
    // Example: at 150 dpi there are 150 / 25.4 ≈ 5.906 px per mm, so an A4 page of 210 × 297 mm
    // becomes 1240 × 1754 pixels after rounding.
    const double pixelsPerMm = dpi / 25.4;
    const QSizeF mm = pages.PageSize(index);
    const QSize size(std::max(1, static_cast<int>(std::lround(mm.width() * pixelsPerMm))),
                     std::max(1, static_cast<int>(std::lround(mm.height() * pixelsPerMm))));
    // The product is formed in 64 bits so that two large int sides cannot overflow before they are
    // compared with MaxPixels.
    if (static_cast<qint64>(size.width()) * size.height() > MaxPixels)
        Fail(QStringLiteral("第 %1 页在 %2 dpi 下的图片太大（%3×%4 像素），请降低分辨率")
                 .arg(index + 1)
                 .arg(dpi)
                 .arg(size.width())
                 .arg(size.height()));
    QImage image(size, QImage::Format_RGB32);
    // QImage is null when its buffer cannot be allocated; that case is reported rather than
    // painted into.
    if (image.isNull())
        Fail(QStringLiteral("内存不足，无法生成 %1×%2 像素的图片")
                 .arg(size.width())
                 .arg(size.height()));
    image.fill(Qt::white);
    // Stores the resolution in the file's metadata: 150 dpi is 150 / 0.0254 ≈ 5906 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    pages.PaintPage(index, painter, pixelsPerMm);
    return image;
}

void SaveImage(const QImage& image, const QString& path, const QString& type)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed encode
    // leaves no partial image under that name.
    QSaveFile file(path);
    const auto failed = [&](const QString& reason) {
        Fail(QStringLiteral("无法写入图片 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        failed(file.errorString());
    // A failed save with no file error means the encoder itself failed, so a generic encoding
    // message is given instead of an empty error string.
    if (!image.save(&file, type.toLatin1().constData()))
        failed(file.error() != QFileDevice::NoError ? file.errorString()
                                                    : QStringLiteral("图片编码失败"));
    if (!file.commit())
        failed(file.errorString());
}

// Pages of an earlier, longer export into the same folder would read as part of this
// report: the files named as this writer names its pages and not written now go. Nothing
// else in the folder is touched.
void RemoveEarlierPages(const QDir& folder, const QString& type, const QStringList& written)
{
    // The regex requires at least three digits and captures the suffix. The name filter alone
    // would also match names such as page-old.png, and the captured suffix must equal type
    // exactly.
    static const QRegularExpression own(QStringLiteral("^page-[0-9]{3,}\\.([a-z]+)$"));
    const QStringList names =
        folder.entryList({QStringLiteral("page-*.") + type}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = own.match(name);
        if (!match.hasMatch() || match.captured(1) != type || written.contains(name))
            continue;
        if (!QFile::remove(folder.filePath(name)))
            Fail(QStringLiteral("无法删除上次导出留下的图片 %1")
                     .arg(QDir::toNativeSeparators(folder.filePath(name))));
    }
}

}  // namespace

int LVXWriteImages(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                   ILVXProgressHandler* progress)
{
    const QString type = ParseType(description);
    const int dpi = ParseDpi(description);
    const QDir folder(MakeFolder(description));
    // Staging inside the target folder keeps the later renames within one file system. The leading
    // dot hides the folder on Unix-like systems.
    QTemporaryDir staging(folder.filePath(QStringLiteral(".pages-XXXXXX")));
    if (!staging.isValid())
        Fail(QStringLiteral("无法在 %1 中创建临时文件夹：%2")
                 .arg(QDir::toNativeSeparators(folder.path()), staging.errorString()));
    const QDir aside(staging.path());
    const int count = pages.PageCount();
    // Example: 42 pages give 3 digits (page-001 to page-042), and 1200 pages give 4 (page-0001).
    const int digits = std::max(3, static_cast<int>(QString::number(count).size()));
    QStringList written;
    for (int i = 0; i < count; ++i) {
        const QString name =
            QStringLiteral("page-%1.%2").arg(i + 1, digits, 10, QLatin1Char('0')).arg(type);
        SaveImage(PageImage(pages, i, dpi), aside.filePath(name), type);
        written.push_back(name);
        if (progress)
            progress->Advance(LVXPagesWrittenStep, i + 1, count);
    }
    for (const QString& name : written) {
        const QString target = folder.filePath(name);
        // An existing file is removed first because QFile::rename does not overwrite its target.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            Fail(QStringLiteral("无法替换图片 %1").arg(QDir::toNativeSeparators(target)));
        if (!QFile::rename(aside.filePath(name), target))
            Fail(QStringLiteral("无法写入图片 %1").arg(QDir::toNativeSeparators(target)));
    }
    // This runs only after every rename has succeeded, and written by then holds all of this
    // export's names, so none of them is removed.
    RemoveEarlierPages(folder, type, written);
    return count;
}
