/*
 * Answers an expression's reads during a build. Sources and their field schemas are looked up in
 * the store once and cached by lower-case name. EnterRow and LeaveRow keep a stack of the rows
 * being walked, and a field read goes to the innermost row of its source, else to the source's
 * first record. Read turns a stored variant into a typed value and maps enumeration indexes to
 * their item text. FindRecord builds a value-to-record index for each field on first use.
 */
#include "LVXDataContext.h"

#include <QDate>

#include <cmath>

#include "LVXResultMatrix.h"

namespace {

// Lookups ignore case by folding names to lower case: "Qty" and "qty" share one cache entry.
QString Key(const QString& name)
{
    return name.toLower();
}

[[noreturn]] void Fail(const QString& message)
{
    throw ELVXEngine(message.toStdString());
}

}  // namespace

TLVXDataContext::TLVXDataContext(ILVXDataStore* store, ILVXParameters* parameters)
    : Store(store), Parameters(parameters)
{
}

TLVXDataContext::~TLVXDataContext() = default;

// A name the store does not know is not cached, so each later lookup asks the store again.
TLVXDataContext::TSource* TLVXDataContext::TryFindSource(const QString& name)
{
    const QString key = Key(name);
    if (auto found = Sources.find(key); found != Sources.end())
        return found->get();
    if (!Store)
        return nullptr;
    TLVXPtr<ILVXDataSource> source = Store->DataSourceByName(name.toStdString());
    if (!source)
        return nullptr;
    // Each source lives on the heap, so the pointers returned here and kept in Rows stay valid
    // when the hash rehashes.
    auto entry = std::make_shared<TSource>();
    entry->Name = name;
    entry->Source = source;
    Sources.insert(key, entry);
    return entry.get();
}

TLVXDataContext::TSource& TLVXDataContext::FindSource(const QString& name)
{
    TSource* source = TryFindSource(name);
    if (!source)
        Fail(QStringLiteral("找不到数据源 %1").arg(name));
    return *source;
}

TLVXDataContext::TField* TLVXDataContext::FindField(TSource& source, const QString& name)
{
    const QString key = Key(name);
    if (auto found = source.Fields.find(key); found != source.Fields.end())
        return found->get();
    // A field the source does not have returns null and is not cached.
    TLVXPtr<ILVXFieldSchema> schema = source.Source->FieldByName(name.toStdString());
    if (!schema)
        return nullptr;
    auto field = std::make_shared<TField>();
    field->Schema = schema;
    field->Type = schema->DataType();
    // A property named Items, in any case, is split at semicolons into the item list: "a;b;c"
    // gives items 0 to 2. If several such properties exist, the last one wins.
    for (const auto& [property, value] : schema->ExtProperties())
        if (QString::fromStdString(property).compare(QLatin1String("Items"), Qt::CaseInsensitive) ==
            0)
            field->Items = QString::fromStdString(value).split(QLatin1Char(';'));
    source.Fields.insert(key, field);
    return field.get();
}

bool TLVXDataContext::HasSource(const QString& source)
{
    return TryFindSource(source) != nullptr;
}

bool TLVXDataContext::HasField(const QString& source, const QString& field)
{
    TSource* entry = TryFindSource(source);
    return entry && FindField(*entry, field);
}

TLVXValue TLVXDataContext::Read(TField& field, ILVXRecord* record)
{
    // A null variant reads as null whatever the field's type.
    const TLVXVariant value = field.Schema->AsVariant(record);
    if (std::holds_alternative<std::monostate>(value))
        return TLVXValue::Null();
    // Turns any kind of variant into a number. A bool gives 1 or 0, and text is trimmed and
    // parsed; text that does not parse gives 0.
    const auto number = [&]() -> double {
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&value))
            return *d;
        if (const auto* b = std::get_if<bool>(&value))
            return *b ? 1 : 0;
        return QString::fromStdString(std::get<std::string>(value)).trimmed().toDouble();
    };
    // Boolean fields use a bool variant directly and otherwise ask the schema. The numeric types
    // go through number(), and every other type reads as text.
    switch (field.Type) {
        case ldtBoolean:
            if (const auto* b = std::get_if<bool>(&value))
                return TLVXValue::FromBool(*b);
            return TLVXValue::FromBool(field.Schema->AsBoolean(record));
        case ldtLargeInt:
        case ldtInteger:
        case ldtFloat: {
            const double n = number();
            // On an enumeration field the number is rounded to an item index. For example, 1.6
            // with items a;b;c gives index 2, which is "c". An index outside the list shows the
            // number as text, and the value keeps n.
            if (!field.Items.isEmpty()) {
                const double index = std::round(n);
                const bool inRange = index >= 0 && index < field.Items.size();
                return TLVXValue::FromEnum(
                    n, inRange ? field.Items[static_cast<qsizetype>(index)] : LVXFormatNumber(n));
            }
            return TLVXValue::FromNumber(n);
        }
        default:
            break;
    }
    if (const auto* s = std::get_if<std::string>(&value))
        return TLVXValue::FromText(QString::fromStdString(*s));
    return TLVXValue::FromText(QString::fromStdString(field.Schema->AsString(record)));
}

TLVXValue TLVXDataContext::FieldValue(const QString& source, const QString& field)
{
    // A bare field name reads the innermost row being walked, whatever its source. Outside any row
    // it is an error.
    if (source.isEmpty()) {
        if (Rows.empty())
            Fail(QStringLiteral("字段 %1 不在表格行中，请写成“数据源.%1”").arg(field));
        TRow& row = Rows.back();
        TField* schema = FindField(*row.Source, field);
        if (!schema)
            Fail(QStringLiteral("数据源 %1 中没有字段 %2").arg(row.Source->Name, field));
        return Read(*schema, row.Record.Get());
    }
    TSource& entry = FindSource(source);
    TField* schema = FindField(entry, field);
    if (!schema)
        Fail(QStringLiteral("数据源 %1 中没有字段 %2").arg(source, field));
    // The row being walked of that source, else its first record.
    for (auto row = Rows.rbegin(); row != Rows.rend(); ++row)
        if (row->Source == &entry)
            return Read(*schema, row->Record.Get());
    // With no row of that source open and no records, the value is null rather than an error.
    if (entry.Source->RecordCount() <= 0)
        return TLVXValue::Null();
    TLVXPtr<ILVXRecord> first = entry.Source->RecordAt(0);
    if (!first)
        return TLVXValue::Null();
    return Read(*schema, first.Get());
}

int TLVXDataContext::RecordCount(const QString& source)
{
    // A negative count from the source is reported as 0.
    return std::max(0, FindSource(source).Source->RecordCount());
}

// The index is zero-based, but the error message shows it one-based. Each EnterRow needs a
// matching LeaveRow, so that reads return to the outer row.
void TLVXDataContext::EnterRow(const QString& source, int index)
{
    TSource& entry = FindSource(source);
    TLVXPtr<ILVXRecord> record = entry.Source->RecordAt(index);
    if (!record)
        Fail(QStringLiteral("数据源 %1 没有第 %2 条记录").arg(source).arg(index + 1));
    Rows.push_back({&entry, index, record});
}

void TLVXDataContext::LeaveRow()
{
    // Leaving when no row is open does nothing.
    if (!Rows.empty())
        Rows.pop_back();
}

TLVXValue TLVXDataContext::Parameter(const QString& name)
{
    // With no parameters set, every parameter reads as empty text.
    if (!Parameters)
        return TLVXValue::FromText(QString());
    return TLVXValue::FromText(QString::fromStdString(Parameters->Value(name.toStdString())));
}

TLVXValue TLVXDataContext::Variable(const QString& name)
{
    // "today" works anywhere. Any other name needs page-text mode, and there "page" gives the Page
    // placeholder while every other name gives the Pages one.
    if (name == QLatin1String("today"))
        return TLVXValue::FromText(QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")));
    if (!PageTextMode)
        Fail(QStringLiteral("%1 只能用在页眉和页脚中")
                 .arg(name == QLatin1String("page") ? QStringLiteral("Page")
                                                    : QStringLiteral("Pages")));
    return TLVXValue::FromText(name == QLatin1String("page") ? LVXPagePlaceholder
                                                             : LVXPagesPlaceholder);
}

// Returns the first record whose field equals value. It returns -1 when no record matches, and -2
// when the field is not numeric or is an enumeration.
int TLVXDataContext::FindRecord(const QString& source, const QString& field, double value)
{
    TSource& entry = FindSource(source);
    TField* schema = FindField(entry, field);
    if (!schema)
        Fail(QStringLiteral("数据源 %1 中没有字段 %2").arg(source, field));
    const bool numeric =
        schema->Type == ldtInteger || schema->Type == ldtLargeInt || schema->Type == ldtFloat;
    if (!numeric || !schema->Items.isEmpty())
        return -2;
    // operator[] inserts an empty pointer on the first call for a field, and that empty pointer
    // starts the one-time scan of every record below.
    auto& index = entry.Indexes[Key(field)];
    if (!index) {
        index = std::make_shared<QHash<double, int>>();
        const int count = std::max(0, entry.Source->RecordCount());
        for (int i = 0; i < count; ++i) {
            TLVXPtr<ILVXRecord> record = entry.Source->RecordAt(i);
            if (!record)
                continue;
            const TLVXValue key = Read(*schema, record.Get());
            // Only the first record of each value is kept, and nulls are skipped. For example,
            // values 5, 7, 5 in records 0 to 2 map 5 to 0 and 7 to 1.
            if (!key.IsNull() && !index->contains(key.Number))
                index->insert(key.Number == 0 ? 0.0 : key.Number, i);
        }
    }
    // -0 and 0 are one key.
    return index->value(value == 0 ? 0.0 : value, -1);
}
