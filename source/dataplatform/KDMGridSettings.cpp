/*
 * Turns a settings text into TKDMGridSettings. LoadFromFile reads a size-bounded regular file and
 * hands its bytes to Parse, which runs a one-shot TKDMGridSettingsReader. Read walks the top
 * level, ReadGrid takes the root's attributes, and ReadContent dispatches each child through
 * ReadChild. Title spans are kept as field names until Finish, once every column is known, turns
 * them into column indexes, checks them and has BuildTitleCells lay out the cell table. Every
 * refusal throws through TKDMGridSettings::Fail, naming the source and a line.
 */
#include "KDMGridSettings.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <initializer_list>

#include "BoundedFile.h"

namespace {

// A settings file is a few kilobytes; anything far beyond is not one.
constexpr std::uint64_t MaxFileSize = 1 << 20;
// Inclusive upper limits for attribute values; Integer refuses a value beyond them rather than
// clamping it.
constexpr int MaxTitleRows = 4;
constexpr int MaxWidth = 2000;
constexpr int MaxRowHeight = 200;
constexpr int MaxTextLength = 200;
// Written in lower case but always compared through SameName, so "Project." and "PROJECT." match
// alike.
const std::string ProjectPrefix = "project.";

bool SameName(const std::string& a, const std::string& b)
{
    return KDMSameFieldName(a, b);
}

bool StartsWithProject(const std::string& name)
{
    // Strictly longer than the prefix, so "project." alone is no project reference.
    return name.size() > ProjectPrefix.size() &&
           SameName(name.substr(0, ProjectPrefix.size()), ProjectPrefix);
}

bool IsIdentifier(const std::string& name)
{
    // An empty name or one that starts with a digit is refused; after that only letters, digits
    // and '_' may follow, so a dot or a space anywhere fails.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// "Name" or "Project.Name".
bool IsFieldReference(const std::string& name)
{
    // Only one prefix is stripped: "Project.Project.X" leaves "Project.X", whose dot then fails
    // IsIdentifier.
    return IsIdentifier(StartsWithProject(name) ? name.substr(ProjectPrefix.size()) : name);
}

}  // namespace

bool KDMSameFieldName(const std::string& a, const std::string& b)
{
    // The four-iterator std::equal compares lengths first, so names of different lengths never
    // match; case is folded byte by byte.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool TKDMGridColumn::FromProject() const
{
    return StartsWithProject(FieldName);
}

std::string TKDMGridColumn::BareFieldName() const
{
    // "Project.Depth" gives "Depth"; a name without the prefix comes back unchanged.
    return FromProject() ? FieldName.substr(ProjectPrefix.size()) : FieldName;
}

// Reads one settings text into a TKDMGridSettings, element by element.
class TKDMGridSettingsReader {
public:
    // Source is set first so that any Fail, even one raised by the first token, names the text.
    TKDMGridSettingsReader(const QByteArray& xml, const QString& sourceName) : Xml(xml)
    {
        Result.Source = sourceName;
    }

    TKDMGridSettings Read()
    {
        // Fail never returns, so the DTD, entity and processing-instruction cases need no break;
        // comments and the XML declaration fall to the default and pass.
        bool rootSeen = false;
        while (!Xml.atEnd()) {
            switch (Xml.readNext()) {
                case QXmlStreamReader::StartElement:
                    if (rootSeen)
                        Fail(QStringLiteral("只能有一个根元素"));
                    rootSeen = true;
                    ReadGrid();
                    break;
                case QXmlStreamReader::DTD:
                case QXmlStreamReader::EntityReference:
                    Fail(QStringLiteral("不允许文档类型定义和实体"));
                case QXmlStreamReader::ProcessingInstruction:
                    Fail(QStringLiteral("不允许处理指令"));
                case QXmlStreamReader::Characters:
                    if (!Xml.isWhitespace())
                        Fail(QStringLiteral("元素以外不能有文字"));
                    break;
                default:
                    break;
            }
        }
        // Checked before rootSeen, so a malformed text reports its parse error rather than saying
        // that it holds no settings.
        CheckXml();
        if (!rootSeen)
            Fail(QStringLiteral("文件中没有设置"));
        Finish();
        return std::move(Result);
    }

private:
    // A span as written: field names rather than column indexes, and its own line, because Finish
    // resolves it after the reader has reached the end.
    struct TPendingSpan {
        int Row;
        std::string From, To;
        QString Caption;
        int Line;
    };

    // Uses the reader's current line, so it must be called while the offending element is still
    // current.
    [[noreturn]] void Fail(const QString& what) const
    {
        Result.Fail(static_cast<int>(Xml.lineNumber()), what);
    }

    void CheckXml() const
    {
        if (Xml.hasError())
            Fail(QStringLiteral("XML 格式错误（%1）").arg(Xml.errorString()));
    }

    QString Name() const { return Xml.name().toString(); }

    // Every attribute of the current element must be one of the allowed.
    void CheckAttributes(std::initializer_list<const char*> allowed) const
    {
        // An attribute with a namespace prefix is refused even when its local name is allowed.
        for (const auto& attribute : Xml.attributes()) {
            bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* name) {
                return attribute.name() == QLatin1String(name);
            });
            if (!known || !attribute.prefix().isEmpty()) {
                Fail(QStringLiteral("元素 <%1> 不能有属性 %2")
                         .arg(Name(), attribute.qualifiedName().toString()));
            }
        }
    }

    bool Has(const char* name) const { return Xml.attributes().hasAttribute(QLatin1String(name)); }

    // The fallback applies only when the attribute is absent; a present but empty attribute gives
    // an empty string. The length limit counts UTF-16 code units.
    QString Text(const char* name, const QString& fallback = {}) const
    {
        if (!Has(name))
            return fallback;
        QString text = Xml.attributes().value(QLatin1String(name)).toString();
        if (text.size() > MaxTextLength)
            Fail(QStringLiteral("属性 %1 的值过长").arg(QLatin1String(name)));
        return text;
    }

    QString Required(const char* name) const
    {
        if (!Has(name))
            Fail(QStringLiteral("元素 <%1> 缺少属性 %2").arg(Name(), QLatin1String(name)));
        return Text(name);
    }

    [[noreturn]] void BadValue(const char* name, const QString& text) const
    {
        Fail(QStringLiteral("属性 %1 的值 \"%2\" 无效").arg(QLatin1String(name), text));
    }

    // The text is trimmed before conversion, so " 3 " is accepted, while the message shows it
    // untrimmed; both bounds are inclusive, so titleRows="5" fails against MaxTitleRows 4.
    int Integer(const char* name, int low, int high, int fallback) const
    {
        if (!Has(name))
            return fallback;
        QString text = Text(name);
        bool ok = false;
        int value = text.trimmed().toInt(&ok);
        if (!ok || value < low || value > high)
            BadValue(name, text);
        return value;
    }

    // Only the exact lower-case words count: "True" or "1" is refused.
    bool Boolean(const char* name, bool fallback) const
    {
        if (!Has(name))
            return fallback;
        QString text = Text(name);
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        BadValue(name, text);
    }

    // An optional field may be empty and is then returned unchecked; a required one must name a
    // field, and an empty value fails because IsIdentifier refuses it.
    std::string Field(const char* name, bool required) const
    {
        QString text = required ? Required(name) : Text(name);
        std::string field = text.toStdString();
        if ((required || !field.empty()) && !IsFieldReference(field))
            BadValue(name, text);
        return field;
    }

    TKDMAlignment Alignment() const
    {
        // An absent align means General; any other spelling, including "Left", is refused.
        QString text = Text("align", QStringLiteral("general"));
        if (text == QLatin1String("general"))
            return TKDMAlignment::General;
        if (text == QLatin1String("left"))
            return TKDMAlignment::Left;
        if (text == QLatin1String("right"))
            return TKDMAlignment::Right;
        if (text == QLatin1String("center"))
            return TKDMAlignment::Center;
        BadValue("align", text);
    }

    // Up to the element's end: its child elements when it may have some, blanks and
    // comments; anything else is refused.
    void ReadContent(const QString& element, bool withChildren)
    {
        while (!Xml.atEnd()) {
            switch (Xml.readNext()) {
                case QXmlStreamReader::StartElement:
                    if (!withChildren)
                        Fail(QStringLiteral("元素 <%1> 中不能有其他内容").arg(element));
                    ReadChild();
                    break;
                case QXmlStreamReader::EndElement:
                    return;
                case QXmlStreamReader::Characters:
                    if (!Xml.isWhitespace())
                        Fail(QStringLiteral("元素 <%1> 中不能有文字").arg(element));
                    break;
                case QXmlStreamReader::Comment:
                    break;
                case QXmlStreamReader::EntityReference:
                    Fail(QStringLiteral("不允许文档类型定义和实体"));
                default:
                    // A parse error is reported as such before the generic refusal, which also
                    // covers processing instructions inside elements.
                    CheckXml();
                    Fail(QStringLiteral("元素 <%1> 中不能有其他内容").arg(element));
            }
        }
        // The loop only runs out inside an open element when the reader has stopped, which reports
        // its error here.
        CheckXml();
    }

    void ReadGrid()
    {
        if (Name() != QLatin1String("grid"))
            Fail(QStringLiteral("根元素应为 <grid>，而不是 <%1>").arg(Name()));
        // Kept for Finish, whose whole-file checks run after the reader has left this line.
        GridLine = static_cast<int>(Xml.lineNumber());
        CheckAttributes({"version", "titleRows", "fixedColumns", "levelColumn", "rowHeight"});
        // The version may be left out; when given, only "1" is accepted.
        if (Has("version") && Text("version") != QLatin1String("1"))
            BadValue("version", Text("version"));
        Result.TitleRows = Integer("titleRows", 1, MaxTitleRows, 1);
        // Held in the reader, because it can only be compared with the column count once every
        // column has been read.
        FixedColumns = Integer("fixedColumns", 0, 1000, 0);
        Result.LevelColumn = Boolean("levelColumn", false);
        Result.Height = Integer("rowHeight", 0, MaxRowHeight, 0);
        ReadContent(QStringLiteral("grid"), true);
    }

    void ReadChild()
    {
        QString name = Name();
        if (name == QLatin1String("font"))
            ReadFont();
        else if (name == QLatin1String("column"))
            ReadColumn();
        else if (name == QLatin1String("title"))
            ReadTitle();
        else if (name == QLatin1String("total"))
            ReadTotal();
        else
            Fail(QStringLiteral("未知的元素 <%1>").arg(name));
        // The children of <grid> hold nothing but blanks and comments.
        ReadContent(name, false);
    }

    void ReadFont()
    {
        CheckAttributes({"name", "size"});
        Result.Font = Text("name");
        if (Has("size")) {
            bool ok = false;
            // Fractional sizes are allowed; the negated test also refuses a NaN, which fails both
            // comparisons.
            double size = Text("size").trimmed().toDouble(&ok);
            if (!ok || !(size >= 1 && size <= 72))
                BadValue("size", Text("size"));
            Result.FontPoints = size;
        }
    }

    void ReadColumn()
    {
        CheckAttributes(
            {"field", "caption", "width", "readOnly", "align", "fallback", "sum", "decimals"});
        TKDMGridColumn column;
        column.Line = static_cast<int>(Xml.lineNumber());
        column.FieldName = Field("field", true);
        // Duplicates are found regardless of case: "Depth" and "DEPTH" clash, while
        // "Project.Depth" and "Depth" are different fields.
        for (const auto& other : Result.ColumnList) {
            if (SameName(other.FieldName, column.FieldName))
                Fail(QStringLiteral("字段 %1 的列重复")
                         .arg(QString::fromStdString(column.FieldName)));
        }
        // Without a caption attribute, "Project.Name" is captioned "Name"; a present but empty
        // caption stays empty.
        column.Caption = Text("caption", QString::fromStdString(column.BareFieldName()));
        column.Width = Integer("width", 0, MaxWidth, column.Width);
        column.ReadOnly = Boolean("readOnly", false);
        column.Alignment = Alignment();
        const QString fallback = Text("fallback");
        // Empty parts are skipped, so "A;;B;" gives A and B, but a part of only blanks trims to an
        // empty name and is refused.
        for (const QString& part : fallback.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            std::string name = part.trimmed().toStdString();
            if (!IsFieldReference(name))
                BadValue("fallback", fallback);
            column.Fallbacks.push_back(name);
        }
        column.Summed = Boolean("sum", false);
        column.Decimals = Integer("decimals", 0, 15, -1);
        // Checked after both attributes have been read, whatever their order in the element.
        if (column.Summed && column.FromProject())
            Fail(QStringLiteral("工程记录的字段不能合计"));
        Result.ColumnList.push_back(std::move(column));
    }

    void ReadTitle()
    {
        CheckAttributes({"row", "from", "to", "caption"});
        TPendingSpan span;
        span.Line = static_cast<int>(Xml.lineNumber());
        // The lowest title row holds the column captions; spans sit above it.
        if (Result.TitleRows < 2)
            Fail(QStringLiteral("只有一行标题时不能合并标题"));
        // Called only for its presence check: the row must be given even though Integer has a
        // fallback.
        Required("row");
        // The file counts rows from 1 and the result from 0, and the caption row is excluded: with
        // titleRows="3", row may be 1 or 2 and is stored as 0 or 1. TitleRows is already final
        // here because ReadGrid reads the root's attributes before any child.
        span.Row = Integer("row", 1, Result.TitleRows - 1, 1) - 1;
        span.From = Field("from", true);
        span.To = Field("to", true);
        span.Caption = Required("caption");
        PendingSpans.push_back(std::move(span));
    }

    void ReadTotal()
    {
        if (Result.TotalRow)
            Fail(QStringLiteral("只能有一个合计行"));
        CheckAttributes({"caption", "filter"});
        Result.TotalRow = true;
        Result.TotalAt = static_cast<int>(Xml.lineNumber());
        Result.TotalText = Text("caption", QStringLiteral("合计"));
        // An optional flag of the row's own record; a project field is refused.
        Result.Filter = Field("filter", false);
        if (StartsWithProject(Result.Filter))
            BadValue("filter", QString::fromStdString(Result.Filter));
    }

    // Fails with the span's own line, since at this point the reader stands at the end of the
    // text.
    int ColumnOf(const std::string& field, int line) const
    {
        for (int i = 0; i < Result.ColumnCount(); ++i) {
            if (SameName(Result.ColumnList[i].FieldName, field))
                return i;
        }
        Result.Fail(
            line,
            QStringLiteral("合并标题引用的字段 %1 没有列").arg(QString::fromStdString(field)));
    }

    void Finish()
    {
        if (Result.ColumnList.empty())
            Result.Fail(GridLine, QStringLiteral("没有定义任何列"));
        // Equal counts pass, so every column may be fixed.
        if (FixedColumns > Result.ColumnCount())
            Result.Fail(GridLine, QStringLiteral("固定列数 %1 超过列数 %2")
                                      .arg(FixedColumns)
                                      .arg(Result.ColumnCount()));
        Result.FixedColumns = FixedColumns;
        for (const TPendingSpan& pending : PendingSpans) {
            TKDMTitleSpan span{pending.Row, ColumnOf(pending.From, pending.Line),
                               ColumnOf(pending.To, pending.Line), pending.Caption};
            // From and to may name the same column, which gives a one-column span.
            if (span.FirstColumn > span.LastColumn)
                Result.Fail(pending.Line, QStringLiteral("合并标题的起始列在结束列之后"));
            // Inclusive ranges on the same row overlap when each starts no later than the other
            // ends: spans 0–3 and 3–5 clash at column 3, while 0–3 and 4–5 do not; spans on
            // different rows never clash.
            for (const TKDMTitleSpan& other : Result.Spans) {
                if (other.Row == span.Row && other.FirstColumn <= span.LastColumn &&
                    span.FirstColumn <= other.LastColumn) {
                    Result.Fail(pending.Line, QStringLiteral("合并标题与另一合并标题重叠"));
                }
            }
            Result.Spans.push_back(span);
        }
        // Last, because the cells need the final columns, title row count and spans.
        Result.BuildTitleCells();
    }

    QXmlStreamReader Xml;
    TKDMGridSettings Result;
    std::vector<TPendingSpan> PendingSpans;
    int FixedColumns = 0;
    int GridLine = 0;
};

TKDMGridSettings TKDMGridSettings::LoadFromFile(const QString& path)
{
    // A device reports size 0 and a FIFO blocks: only a regular file of bounded size.
    const TBoundedFile file = ReadBoundedFile(QFile::encodeName(path).toStdString(), MaxFileSize);
    // An oversized file gets its own message with the limit; every other failure is described by
    // BoundedFileReason.
    if (file.Status == TBoundedFile::TStatus::TooLarge) {
        throw EKDMException(QStringLiteral("网格设置文件 %1 过大（超过 %2）")
                                .arg(path, QString::fromStdString(ByteSizeText(MaxFileSize)))
                                .toStdString(),
                            kdmeFile);
    }
    if (!file.Ok()) {
        throw EKDMException(QStringLiteral("无法读取网格设置文件 %1：%2")
                                .arg(path, QString::fromStdString(
                                               BoundedFileReason(file, MaxFileSize)))
                                .toStdString(),
                            kdmeFile);
    }
    // The path becomes the source name, so parse errors name the file.
    return Parse(QByteArray(file.Bytes.data(), static_cast<qsizetype>(file.Bytes.size())), path);
}

TKDMGridSettings TKDMGridSettings::Parse(const QByteArray& xml, const QString& sourceName)
{
    return TKDMGridSettingsReader(xml, sourceName).Read();
}

// Nested-table fields get no column, and a field without a caption shows its name. Every other
// setting keeps its default: one title row and no spans, so each column gets a single caption
// cell.
TKDMGridSettings TKDMGridSettings::ForTable(IKDMTable& table)
{
    TKDMGridSettings settings;
    settings.Source = QString::fromStdString(table.Name());
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TKDMFieldInfo& info = table.FieldInfo(i);
        if (info.Kind == fkNestedTable)
            continue;
        TKDMGridColumn column;
        column.FieldName = info.Name;
        column.Caption = QString::fromStdString(info.Caption.empty() ? info.Name : info.Caption);
        settings.ColumnList.push_back(std::move(column));
    }
    settings.BuildTitleCells();
    return settings;
}

const TKDMTitleCell& TKDMGridSettings::TitleCell(int row, int column) const
{
    // Row-major: with five columns, row 1 over column 2 is entry 7.
    return TitleCells[static_cast<std::size_t>(row) * ColumnList.size() + column];
}

void TKDMGridSettings::Fail(int line, const QString& what) const
{
    throw EKDMException(QStringLiteral("网格设置文件 %1 第 %2 行：%3")
                            .arg(Source)
                            .arg(line)
                            .arg(what)
                            .toStdString(),
                        kdmeFile);
}

// Two passes. First each span writes its caption into its cells and marks them. Then each column's
// caption fills the rows from one below its lowest span down to the caption row. Example with
// three title rows and a span on row 0 over columns 0–3: column 0's caption covers rows 1–2 under
// one merge id, and a column without spans covers rows 0–2.
void TKDMGridSettings::BuildTitleCells()
{
    const int columns = ColumnCount();
    const int captionRow = TitleRows - 1;
    const auto at = [columns](int r, int c) { return static_cast<std::size_t>(r) * columns + c; };
    // Rebuilt from scratch, so calling it again after a change leaves no stale cells.
    TitleCells.assign(static_cast<std::size_t>(TitleRows) * columns, TKDMTitleCell{});
    std::vector<bool> spanned(TitleCells.size(), false);
    int nextId = 1;
    for (const TKDMTitleSpan& span : Spans) {
        // A one-column span is a single cell and so gets no merge id.
        int id = span.LastColumn > span.FirstColumn ? nextId++ : 0;
        for (int c = span.FirstColumn; c <= span.LastColumn; ++c) {
            TitleCells[at(span.Row, c)] = {span.Caption,     span.Row,        span.Row,
                                           span.FirstColumn, span.LastColumn, id};
            spanned[at(span.Row, c)] = true;
        }
    }
    for (int c = 0; c < columns; ++c) {
        // A caption reaches up to the lowest span above its column.
        int top = 0;
        for (const TKDMTitleSpan& span : Spans) {
            if (span.FirstColumn <= c && c <= span.LastColumn)
                top = std::max(top, span.Row + 1);
        }
        // A caption area of a single row gets 0; every larger area takes the next id after all the
        // span ids.
        int id = top < captionRow ? nextId++ : 0;
        for (int r = 0; r <= captionRow; ++r) {
            // Above the caption, a row no span covers stays a blank cell of its own.
            if (r >= top)
                TitleCells[at(r, c)] = {ColumnList[c].Caption, top, captionRow, c, c, id};
            else if (!spanned[at(r, c)])
                TitleCells[at(r, c)] = {QString(), r, r, c, c, 0};
        }
    }
}
