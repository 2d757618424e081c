/*
 * Implements the generic source and record. A record checks the schema for null, then hands each
 * value request to it. The source keeps schemas and records in insertion order and answers lookups
 * by index, by name or caption, and by key kind, scanning linearly.
 */
#include "LVXDataSource.h"

#include "KDMGridSettings.h"

namespace {

ILVXFieldSchema* Checked(ILVXFieldSchema* field)
{
    // A null schema raises ELVXEngine instead of being dereferenced.
    if (!field) {
        throw ELVXEngine("读取记录的值时未指定字段");
    }
    return field;
}

}  // namespace

std::string TLVXRecord::AsString(ILVXFieldSchema* field)
{
    return Checked(field)->AsString(this);
}

double TLVXRecord::AsFloat(ILVXFieldSchema* field)
{
    return Checked(field)->AsFloat(this);
}

std::int64_t TLVXRecord::AsInteger(ILVXFieldSchema* field)
{
    return Checked(field)->AsInteger(this);
}

bool TLVXRecord::AsBoolean(ILVXFieldSchema* field)
{
    return Checked(field)->AsBoolean(this);
}

TLVXVariant TLVXRecord::AsVariant(ILVXFieldSchema* field)
{
    return Checked(field)->AsVariant(this);
}

TLVXDataSource::TLVXDataSource(std::string name, std::string caption)
    : SourceName(std::move(name)), SourceCaption(std::move(caption))
{
}

TLVXPtr<ILVXRecord> TLVXDataSource::RecordAt(int index)
{
    // An out-of-range index, negative ones included, gives nullptr instead of throwing.
    if (index < 0 || index >= RecordCount()) {
        return nullptr;
    }
    return Records[static_cast<std::size_t>(index)];
}

TLVXPtr<ILVXFieldSchema> TLVXDataSource::FieldAt(int index)
{
    if (index < 0 || index >= FieldCount()) {
        return nullptr;
    }
    return Fields[static_cast<std::size_t>(index)];
}

TLVXPtr<ILVXFieldSchema> TLVXDataSource::FieldByName(const std::string& text)
{
    // All names are searched before any caption, so a name match wins even over an earlier schema
    // whose caption matches.
    for (const auto& field : Fields) {
        if (KDMSameFieldName(field->Name(), text)) {
            return field;
        }
    }
    for (const auto& field : Fields) {
        if (KDMSameFieldName(field->Caption(), text)) {
            return field;
        }
    }
    return nullptr;
}

TLVXPtr<ILVXFieldSchema> TLVXDataSource::PrimaryKeyField()
{
    for (const auto& field : Fields) {
        // The first primary key in insertion order wins; nullptr when there is none.
        if (field->Kind() == lfkPrimaryKey) {
            return field;
        }
    }
    return nullptr;
}

TLVXPtr<ILVXFieldSchema> TLVXDataSource::SelfReferenceField()
{
    for (const auto& field : Fields) {
        // Foreign keys to other tables are skipped; the referenced table is compared with the
        // source's current name, so SetName changes the answer.
        if (field->Kind() == lfkForeignKey && KDMSameFieldName(field->RefTableName(), SourceName)) {
            return field;
        }
    }
    return nullptr;
}

void TLVXDataSource::AddField(TLVXPtr<ILVXFieldSchema> field)
{
    // The check runs before the push, so the count never exceeds LVXMaxFieldCount and the 256th
    // schema raises.
    if (FieldCount() >= LVXMaxFieldCount) {
        throw ELVXEngine("数据源 " + SourceName + " 的字段超过 " +
                         std::to_string(LVXMaxFieldCount) + " 个，无法交给报表");
    }
    Fields.push_back(std::move(field));
}

void TLVXDataSource::AddRecord(TLVXPtr<ILVXRecord> record)
{
    Records.push_back(std::move(record));
}
