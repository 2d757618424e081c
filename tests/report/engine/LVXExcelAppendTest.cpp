// The report added to a user's own workbook: the user's sheets come back record for record
// (formulas, formats, fonts, borders, merged cells), read by xlrd, an independent reader;
// a workbook that cannot take the report without loss is refused and left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CompoundFile.h"
#include "CompoundFileReader.h"
#include "LVXExporter.h"
#include "LVXTestPages.h"
#include "XlsReadBack.h"
#include "XlsWorkbook.h"

namespace {

using nlohmann::json;
using TRecords = std::vector<std::pair<std::uint16_t, std::string>>;

constexpr std::uint16_t FormulaRecord = 0x0006;
constexpr std::uint16_t IndexRecord = 0x020B;

int Export(const TLVXPtr<TLVXPageSet>& pages, const QString& path, const char* option = "multi")
{
    TLVXPtr<TLVXExporter> exporter(new TLVXExporter);
    exporter->SetPageContainer(pages.Get());
    return exporter->Export(
        QStringLiteral("provider=excelwriter; path=%1; option=%2; type=append").arg(path, option)
            .toStdString());
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each sheet's records in the Workbook stream, by the positions its sheet list gives.
std::vector<TRecords> SheetRecords(const std::string& path)
{
    const std::string stream = ReadWorkbookStreamBack(path);
    std::vector<TRecords> sheets;
    for (const auto& [type, data] : BiffRecords(stream))
        if (type == 0x0085) {
            std::uint32_t position = 0;
            for (int i = 3; i >= 0; --i)
                position = position << 8 | static_cast<unsigned char>(data[i]);
            sheets.push_back(BiffRecords(stream, position));
        }
    return sheets;
}

// A cell with the look of its format spelled out, so two files can be compared.
json CellWithFormat(const json& book, const json& cell)
{
    return {cell[0], cell[1], cell[2], cell[3], book["xfs"][cell[4].get<int>()]};
}

// What a user sees of a sheet: everything xlrd reads but the XF numbers, which may move.
json Look(const json& book, const json& sheet)
{
    json look = sheet;
    look["cells"] = json::array();
    for (const json& cell : sheet["cells"]) look["cells"].push_back(CellWithFormat(book, cell));
    look.erase("record_types");
    look.erase("index_problems");
    return look;
}

class LVXExcelAppend : public testing::Test {
protected:
    QString Path(const QString& name) const { return Folder.filePath(name); }
    QTemporaryDir Folder;
};

TEST_F(LVXExcelAppend, TheUsersSheetsComeBackRecordForRecord)
{
    const QString path = Path(QStringLiteral("user.xls"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TERRAVA_TEST_DATA "/user-workbook/user.xls"), path));
    const json before = ReadXlsBack(path.toStdString());
    const std::vector<TRecords> recordsBefore = SheetRecords(path.toStdString());
    ASSERT_EQ(recordsBefore.size(), 2u);

    EXPECT_EQ(Export(lvxtest::MakePages(2), path), 2);

    const json after = ReadXlsBack(path.toStdString());
    std::vector<std::string> names;
    for (const json& sheet : after["sheets"]) names.push_back(sheet["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"预算", "第1页", "第1页 (2)", "第2页"}));
    EXPECT_EQ(after["warnings"], before["warnings"]);
    EXPECT_EQ(after["sst"]["problems"], before["sst"]["problems"]);

    // The user's sheets: the same records, byte for byte, formulas among them.
    const std::vector<TRecords> recordsAfter = SheetRecords(path.toStdString());
    ASSERT_EQ(recordsAfter.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recordsAfter[i], recordsBefore[i]);
        EXPECT_TRUE(std::any_of(recordsAfter[i].begin(), recordsAfter[i].end(),
                                [](const auto& r) { return r.first == FormulaRecord; }));
        // And as the reader sees them: values, fonts, number formats, borders, fills,
        // merged cells, widths, heights, the frozen row.
        EXPECT_EQ(Look(after, after["sheets"][i]), Look(before, before["sheets"][i]));
    }
    const json money = CellWithFormat(after, after["sheets"][0]["cells"][5])[4];
    EXPECT_EQ(money["format"], "#,##0.00");
    EXPECT_TRUE(money["font"]["italic"]);
    EXPECT_EQ(money["border"]["bottom"], 2);  // medium

    // The report's sheets with formats of their own, not the user's.
    const json& report = after["sheets"][2];
    EXPECT_EQ(report["cells"][0][3], "土方工程量计算书");
    EXPECT_TRUE(CellWithFormat(after, report["cells"][0])[4]["font"]["bold"]);
    for (const json& cell : report["cells"])
        if (cell[3] == 1.25) {
            const json format = CellWithFormat(after, cell)[4];
            EXPECT_EQ(format["format"], "0.00");
            EXPECT_EQ(format["font"]["name"], "宋体");
            EXPECT_EQ(format["border"]["left"], 1);
        }
    EXPECT_EQ(report["merged"], json::parse("[[0,0,0,2],[1,2,0,0],[1,1,1,2]]"));

    // A second report goes on after the first.
    EXPECT_EQ(Export(lvxtest::MakePages(1), path, "single"), 1);
    const std::vector<TRecords> again = SheetRecords(path.toStdString());
    ASSERT_EQ(again.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], recordsAfter[i]) << i;
}

// Our own writer's workbook has row block indexes whose stream offsets must move with the
// sheets; the reader checks each one.
TEST_F(LVXExcelAppend, RowIndexesAndStringTableStayValid)
{
    const QString path = Path(QStringLiteral("own.xls"));
    {
        TXlsWorkbook existing;
        TXlsSheet& sheet = existing.AddSheet("数据");
        for (int r = 0; r < 300; ++r) sheet.WriteText(r, 0, "行" + std::to_string(r));
        existing.Save(path.toStdString(), TXlsFileFormat::Excel97);
    }
    ASSERT_EQ(ReadXlsBack(path.toStdString())["sheets"][0]["index_problems"], json::array());
    const std::vector<TRecords> before = SheetRecords(path.toStdString());
    EXPECT_EQ(Export(lvxtest::MakePages(3), path), 3);
    const json after = ReadXlsBack(path.toStdString());
    EXPECT_EQ(after["sheets"][0]["index_problems"], json::array());
    EXPECT_EQ(after["sst"]["problems"], json::array());
    EXPECT_EQ(after["sheets"][0]["cells"][299][3], "行299");
    const std::vector<TRecords> records = SheetRecords(path.toStdString());
    ASSERT_EQ(records.size(), 4u);
    // Only the index's offsets differ.
    ASSERT_EQ(records[0].size(), before[0].size());
    for (std::size_t k = 0; k < before[0].size(); ++k) {
        if (before[0][k].first != IndexRecord) {
            EXPECT_EQ(records[0][k], before[0][k]) << k;
        }
    }
}

// The file's other streams, such as its document properties, are kept whole, short ones
// in the mini stream as the format asks.
TEST_F(LVXExcelAppend, OtherStreamsOfTheFileAreKept)
{
    const QString plain = Path(QStringLiteral("plain.xls"));
    {
        TXlsWorkbook existing;
        existing.AddSheet("表").WriteNumber(0, 0, 7);
        existing.Save(plain.toStdString(), TXlsFileFormat::Excel97);
    }
    const auto workbook = TCompoundFileReader(plain.toStdString()).ReadStream(u"Workbook");
    ASSERT_TRUE(workbook);
    std::vector<std::uint8_t> small(300), large(5000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(i + 1);
    const QString path = Path(QStringLiteral("properties.xls"));
    {
        TCompoundFileWriter file(path.toStdString());
        file.Write(*workbook);
        file.AddStream(u"\u0005SummaryInformation", small);
        file.AddStream(u"Large", large);
        file.Commit();
    }
    EXPECT_EQ(Export(lvxtest::MakePages(1), path), 1);
    const TCompoundFileReader reader(path.toStdString());
    EXPECT_EQ(reader.ReadStream(u"\u0005SummaryInformation"), small);
    EXPECT_EQ(reader.ReadStream(u"Large"), large);
    const json book = ReadXlsBack(path.toStdString());
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["cells"][0][3], 7.0);
}

// A workbook holding what cannot be carried over is refused, and not touched.
TEST_F(LVXExcelAppend, WhatCannotBeKeptIsRefusedBeforeWriting)
{
    const QString plain = Path(QStringLiteral("plain.xls"));
    {
        TXlsWorkbook existing;
        existing.AddSheet("表").WriteText(0, 0, "原有");
        existing.Save(plain.toStdString(), TXlsFileFormat::Excel97);
    }
    std::vector<std::uint8_t> stream =
        *TCompoundFileReader(plain.toStdString()).ReadStream(u"Workbook");

    // Macros: a storage in the file, written here as a stream first and then marked.
    const QString macros = Path(QStringLiteral("macros.xls"));
    {
        TCompoundFileWriter file(macros.toStdString());
        file.Write(stream);
        file.AddStream(u"_VBA_PROJECT_CUR", std::vector<std::uint8_t>(100, 1));
        file.Commit();
    }
    {
        QByteArray bytes = Bytes(macros);
        const QByteArray name = QByteArray::fromRawData(
            reinterpret_cast<const char*>(u"_VBA_PROJECT_CUR"), 2 * 16);
        const qsizetype at = bytes.indexOf(name);
        ASSERT_GT(at, 0);
        bytes[at + 66] = 1;  // a storage
        QFile file(macros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Encrypted: a FILEPASS record right after the globals' BOF.
    const QString encrypted = Path(QStringLiteral("encrypted.xls"));
    {
        const std::size_t bofEnd = 4 + (stream[2] | stream[3] << 8);
        const std::uint8_t filePass[] = {0x2F, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00};
        std::vector<std::uint8_t> locked(stream.begin(), stream.begin() + bofEnd);
        locked.insert(locked.end(), std::begin(filePass), std::end(filePass));
        locked.insert(locked.end(), stream.begin() + bofEnd, stream.end());
        TCompoundFileWriter file(encrypted.toStdString());
        file.Write(locked);
        file.Commit();
    }
    struct {
        QString Path;
        std::string Reason;
    } cases[] = {
        {macros, "工作簿中含有宏、嵌入对象或其他无法原样保留的内容（_VBA_PROJECT_CUR）"},
        {encrypted, "工作簿已加密"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        const QByteArray before = Bytes(c.Path);
        try {
            Export(lvxtest::MakePages(1), c.Path);
            ADD_FAILURE() << "appended";
        } catch (const ELVXEngine& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("没有追加到 Excel 文件 " + c.Path.toStdString() + "：", 0), 0u)
                << text;
            EXPECT_NE(text.find(c.Reason), std::string::npos) << text;
        }
        EXPECT_EQ(Bytes(c.Path), before);
    }
    // Nothing left beside them either.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), 3);
}

}  // namespace
