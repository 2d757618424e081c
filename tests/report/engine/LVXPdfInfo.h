// What poppler's pdfinfo finds in a PDF: one size in points per page.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace lvxtest {

// The page sizes, or nothing when pdfinfo cannot read the file.
inline std::vector<QSizeF> PdfPageSizes(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("100000"), path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return {};
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(
        QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
        QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(QString::fromUtf8(info.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto match = matches.next();
        sizes.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// The document title pdfinfo reads, or empty.
inline QString PdfTitle(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return {};
    static const QRegularExpression line(QStringLiteral(R"(^Title:\s+(.*)$)"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).trimmed();
}

// Whether a size in points is the page size in mm, turned the same way.
inline bool SamePaper(const QSizeF& points, const QSizeF& mm)
{
    const double mmPerPoint = 25.4 / 72;
    return std::abs(points.width() * mmPerPoint - mm.width()) < 1 &&
           std::abs(points.height() * mmPerPoint - mm.height()) < 1;
}

// The text pdftotext extracts without its blanks (it spaces CJK text its own way), pages
// separated by form feeds.
inline QString PdfText(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput()).remove(QLatin1Char(' '));
}

// The text pdftotext extracts keeping the layout, one string per line.
inline QStringList PdfLayoutLines(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
}

}  // namespace lvxtest
