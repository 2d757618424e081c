// The statement of a 20 x 30 site written as PDF and read back with pdftotext, as a
// client would copy it: every square's row with its name and its volumes, once, and its
// name on the plan as well.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>

#include "FakeProject.h"
#include "LVXExporter.h"
#include "LVXPdfInfo.h"
#include "ReportTestUtils.h"

namespace {

QString Figure(double value)
{
    return QString::number(std::fabs(value), 'f', 3);
}

TEST(LVXReportPdfText, EverySquaresNameAndVolumesReadBackOnce)
{
    QFile file(TERRAVA_REPORT_TEMPLATE);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TFakeProject project = MakeFakeProject({20, 30, false, false});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(file.readAll().toStdString(), project.Store.Get(), nullptr, pages.Get());
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("site.pdf"));
    TLVXPtr<TLVXExporter> exporter(new TLVXExporter);
    exporter->SetPageContainer(pages.Get());
    ASSERT_EQ(exporter->Export("provider=pdfwriter; path=" + pdf.toStdString()),
              pages->PageCount());

    const QStringList lines = lvxtest::PdfLayoutLines(pdf);
    ASSERT_FALSE(lines.isEmpty()) << "pdftotext read nothing";
    const int nameField = project.Square->FieldIndex("Name");
    const int cutField = project.Square->FieldIndex("ExcavationVolume");
    const int fillField = project.Square->FieldIndex("FillingVolume");
    ASSERT_EQ(project.Square->RecordCount(), 600);
    for (int i = 0; i < project.Square->RecordCount(); ++i) {
        auto record = project.Square->RecordAt(i);
        const QString name =
            QString::fromStdString(record->AsString(project.Square->FieldAt(nameField).Get()));
        const QString cut = Figure(record->AsFloat(project.Square->FieldAt(cutField).Get()));
        const QString fill = Figure(record->AsFloat(project.Square->FieldAt(fillField).Get()));
        // The table's row: the name, the four corners' heights, then cut and fill.
        const QRegularExpression row(QStringLiteral(R"(^\s*%1\s+(\S+\s+){4}%2\s+%3(\s|$))")
                                         .arg(QRegularExpression::escape(name),
                                              QRegularExpression::escape(cut),
                                              QRegularExpression::escape(fill)));
        const QRegularExpression word(QStringLiteral(R"((^|\s)%1(\s|$))").arg(name));
        int rows = 0;
        int named = 0;
        for (const QString& line : lines) {
            rows += row.match(line).hasMatch();
            named += line.contains(word);
        }
        EXPECT_EQ(rows, 1) << name.toStdString() << " " << cut.toStdString() << " "
                           << fill.toStdString();
        // In the table and on its sheet of the plan.
        EXPECT_GE(named, 2) << name.toStdString();
    }
}

}  // namespace
