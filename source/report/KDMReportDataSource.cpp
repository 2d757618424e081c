/*
 * Builds the report engine's view of a project model. FillReportDataStore makes one
 * TLVXKDMDataSource per table. Its constructor adds a plain schema per field, then the enumeration
 * and expression schemas, then one record wrapper per view record. Values are read later through
 * the schemas, which fetch the data-engine field at their position and turn its errors into
 * ELVXEngine.
 */
#include "KDMReportDataSource.h"

#include "KDMEngineUtils.h"
#include "KDMGridSettings.h"
#include "ProjectFileLoader.h"
#include "ProjectSchema.h"

namespace {

// Data-engine errors reach the report engine as its own, which it knows to show.
template <class TRead>
auto Translated(TRead read) -> decltype(read())
{
    // Only EKDMException is converted, and its message text is kept; any other exception passes
    // through unchanged.
    try {
        return read();
    } catch (const EKDMException& error) {
        throw ELVXEngine(error.what());
    }
}

bool HasProperty(const TKDMFieldInfo& info, const char* name, const char* value)
{
    // Both the key and the value are compared with the same rule used for field names.
    for (const auto& [key, text] : info.Properties) {
        if (KDMSameFieldName(key, name) && KDMSameFieldName(text, value)) {
            return true;
        }
    }
    return false;
}

TLVXFieldDescription Describe(const TKDMFieldInfo& info, int kind, const std::string& refTable)
{
    TLVXFieldDescription description;
    description.Name = info.Name;
    description.Caption = info.Caption;
    description.DataType = TLVXKDMFieldSchema::ReportDataType(info);
    description.Position = info.Position;
    description.Kind = kind;
    description.RefTableName = refTable;
    description.ExtProperties = info.Properties;
    // The data engine keeps no width or scale of its own.
    description.Size = 0;
    description.Precision = 0;
    return description;
}

constexpr const char* ChildPrefix = "Child";

// The table a field refers to by the naming rule of TLVXKDMDataSource, empty for none.
std::string ReferencedTable(IKDMTable& table, const TKDMFieldInfo& info)
{
    const std::string& name = table.Name();
    const std::size_t prefix = std::char_traits<char>::length(ChildPrefix);
    // For example, field PID in table ChildBlock looks up table Block; a table named just Child
    // (no longer than the prefix) or a field of a non-data kind gives no table.
    if (info.Kind != fkData || !KDMSameFieldName(info.Name, "PID") || name.size() <= prefix ||
        !KDMSameFieldName(name.substr(0, prefix), ChildPrefix)) {
        return {};
    }
    auto parent = table.Database()->FindTable(name.substr(prefix));
    // The parent's name comes back as the database spells it, not as it was cut from the child's
    // name.
    return parent ? parent->Name() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------

TLVXKDMFieldSchema::TLVXKDMFieldSchema(const TKDMFieldInfo& info, int kind,
                                       const std::string& refTable)
    : TLVXKDMFieldSchema(Describe(info, kind, refTable), info)
{
}

// Subclasses pass a finished description here, so they can change the name, caption and type while
// keeping the field info used to read values.
TLVXKDMFieldSchema::TLVXKDMFieldSchema(TLVXFieldDescription description, const TKDMFieldInfo& info)
    : TLVXFieldSchema(std::move(description)), Info(info)
{
}

int TLVXKDMFieldSchema::ReportDataType(const TKDMFieldInfo& info)
{
    // Nested tables report as large integers whatever their data type; any data type not listed
    // below falls back to string.
    if (info.Kind == fkNestedTable) {
        return ldtLargeInt;
    }
    switch (info.DataType) {
        case dtString:
            return ldtString;
        case dtInteger:
            return ldtInteger;
        case dtFloat:
            return ldtFloat;
        case dtBoolean:
            return ldtBoolean;
    }
    return ldtString;
}

TKDMPtr<IKDMField> TLVXKDMFieldSchema::SourceField(ILVXRecord* record) const
{
    // Only records built by TLVXKDMDataSource carry a data-engine record; any other record raises
    // ELVXEngine naming the field.
    auto* own = dynamic_cast<TLVXKDMRecord*>(record);
    if (!own) {
        throw ELVXEngine("字段 " + Name() + " 只能读取工程数据源的记录");
    }
    // The field is fetched on each read by the schema's position, and errors from this lookup
    // reach the report as ELVXEngine, just like errors from the read that follows.
    return Translated([&] { return own->Record()->FieldAt(Position()); });
}

std::string TLVXKDMFieldSchema::AsString(ILVXRecord* record) const
{
    auto field = SourceField(record);
    return Translated([&] { return field->AsString(); });
}

double TLVXKDMFieldSchema::AsFloat(ILVXRecord* record) const
{
    auto field = SourceField(record);
    return Translated([&] { return field->AsFloat(); });
}

std::int64_t TLVXKDMFieldSchema::AsInteger(ILVXRecord* record) const
{
    auto field = SourceField(record);
    return Translated([&] { return field->AsInteger(); });
}

bool TLVXKDMFieldSchema::AsBoolean(ILVXRecord* record) const
{
    auto field = SourceField(record);
    return Translated([&] { return field->AsBoolean(); });
}

TLVXVariant TLVXKDMFieldSchema::AsVariant(ILVXRecord* record) const
{
    auto field = SourceField(record);
    // A nested table yields null without reading the value, although SourceField has already
    // checked the record's kind.
    if (Info.Kind == fkNestedTable) {
        return {};
    }
    return Translated([&]() -> TLVXVariant {
        // Null is tested first, so an empty field never reaches a typed read; strings and any
        // unlisted type are read as text.
        if (field->IsNull()) {
            return {};
        }
        switch (Info.DataType) {
            case dtInteger:
                return field->AsInteger();
            case dtFloat:
                return field->AsFloat();
            case dtBoolean:
                return field->AsBoolean();
            case dtString:
                break;
        }
        return field->AsString();
    });
}

// ---------------------------------------------------------------------------

TLVXKDMExtFieldSchema::TLVXKDMExtFieldSchema(const TKDMFieldInfo& info,
                                             const std::string& nameSuffix,
                                             const std::string& captionSuffix)
    : TLVXKDMFieldSchema(
          [&] {
              // Extension schemas are always text and never keys, so they take lfkOther with no
              // referenced table, whatever the base field is.
              TLVXFieldDescription description = Describe(info, lfkOther, {});
              description.Name += nameSuffix;
              description.Caption += captionSuffix;
              description.DataType = ldtString;
              return description;
          }(),
          info)
{
}

TLVXKDMEnumFieldSchema::TLVXKDMEnumFieldSchema(const TKDMFieldInfo& info)
    : TLVXKDMExtFieldSchema(info, "_EnumString", "_枚举值")
{
}

TLVXKDMExprFieldSchema::TLVXKDMExprFieldSchema(const TKDMFieldInfo& info)
    : TLVXKDMExtFieldSchema(info, "_Expr", "计算公式")
{
}

std::string TLVXKDMExprFieldSchema::AsString(ILVXRecord* /*record*/) const
{
    // The formula comes from the field info kept at construction and the record is not read, so
    // every record gives the same text.
    return SourceInfo().Formula;
}

TLVXVariant TLVXKDMExprFieldSchema::AsVariant(ILVXRecord* /*record*/) const
{
    return SourceInfo().Formula;
}

void TLVXKDMExprFieldSchema::FailNumeric(const char* asWhat) const
{
    throw ELVXEngine("字段 " + Name() + " 是计算公式的文字，不能读作" + asWhat);
}

double TLVXKDMExprFieldSchema::AsFloat(ILVXRecord* /*record*/) const
{
    // FailNumeric is noreturn, so these bodies need no return statement.
    FailNumeric("小数");
}

std::int64_t TLVXKDMExprFieldSchema::AsInteger(ILVXRecord* /*record*/) const
{
    FailNumeric("整数");
}

bool TLVXKDMExprFieldSchema::AsBoolean(ILVXRecord* /*record*/) const
{
    FailNumeric("布尔值");
}

// ---------------------------------------------------------------------------

TLVXKDMDataSource::TLVXKDMDataSource(IKDMView* view)
    : TLVXDataSource(view->Table()->Name(), view->Table()->Caption()), Model(view->Table()->Model())
{
    // Every plain schema is added before any extension schema, so table field i is source schema
    // i; the extension schemas follow in field order.
    auto table = view->Table();
    const int count = table->FieldCount();
    for (int i = 0; i < count; ++i) {
        const TKDMFieldInfo& info = table->FieldInfo(i);
        int kind = lfkOther;
        const std::string refTable = ReferencedTable(*table, info);
        // For example, a data field ID with AutoInc True becomes the primary key; PID in
        // ChildBlock, when Block exists, becomes a foreign key to Block; every other field is
        // lfkOther.
        if (info.Kind == fkData && KDMSameFieldName(info.Name, "ID") &&
            HasProperty(info, "AutoInc", "True")) {
            kind = lfkPrimaryKey;
        } else if (!refTable.empty()) {
            kind = lfkForeignKey;
        }
        AddField(new TLVXKDMFieldSchema(info, kind, refTable));
    }
    for (int i = 0; i < count; ++i) {
        const TKDMFieldInfo& info = table->FieldInfo(i);
        if (info.Kind == fkEnum) {
            AddField(new TLVXKDMEnumFieldSchema(info));
        } else if (info.Kind == fkExpr) {
            AddField(new TLVXKDMExprFieldSchema(info));
        }
    }
    // Records are wrapped once, here; records that reach the view later are not seen by this
    // source.
    const int records = view->RecordCount();
    for (int i = 0; i < records; ++i) {
        AddRecord(new TLVXKDMRecord(view->RecordAt(i)));
    }
}

void FillReportDataStore(ILVXDataStore* store, IKDMModel* model)
{
    // Only the first database is used; a model with none raises ELVXEngine before any source is
    // added.
    if (model->DatabaseCount() == 0) {
        throw ELVXEngine("工程中没有可供报表使用的数据库");
    }
    auto database = model->DatabaseAt(0);
    const int tables = database->TableCount();
    for (int i = 0; i < tables; ++i) {
        auto table = database->TableAt(i);
        // A survey may hold a million points, a boundary thousands of vertices: no report
        // reads them, and a source holds an object per record.
        if (table->Name() == SurveyPointTableName || table->Name() == BoundaryVertexTableName)
            continue;
        // Each remaining table becomes a source under the table's own name, added with empty
        // strings for the store's other arguments.
        TLVXPtr<ILVXDataSource> source = new TLVXKDMDataSource(table->DefaultView().Get());
        store->AddDataSource(source.Get(), "", "", "", "");
    }
}

TKDMPtr<IKDMModel> LoadReportModel(const std::string& workingCopy, bool readOnly)
{
    // The working copy the project window wrote: read as any project file, with the
    // program's schema, so the report computes as the window does.
    return LoadProjectFile(workingCopy, readOnly).Model;
}
