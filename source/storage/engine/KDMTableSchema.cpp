#include "KDMTableSchema.h"

#include "KDMConvert.h"

bool KDMSameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::uint32_t KDMNameHash(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

std::string KDMPropertyValue(const TKDMFieldInfo& info, std::string_view name)
{
    for (auto& [key, value] : info.Properties) {
        if (KDMSameName(key, name))
            return value;
    }
    return {};
}

namespace {

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    auto start = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!start(name[0]))
        return false;
    for (char c : name) {
        if (!start(c) && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<TKDMTableSchema> TKDMTableSchema::Make(const TKDMTableInfo& info)
{
    if (!ValidName(info.Name)) {
        throw EKDMException("表名 \"" + info.Name + "\" 不合法", kdmeSchema);
    }
    auto schema = std::make_shared<TKDMTableSchema>();
    schema->Info = info;
    for (std::size_t i = 0; i < info.Fields.size(); ++i) {
        auto& field = schema->Info.Fields[i];
        field.Position = static_cast<int>(i);
        if (!ValidName(field.Name)) {
            throw EKDMException("表 " + info.Name + " 的字段名 \"" + field.Name + "\" 不合法",
                                kdmeSchema);
        }
        // Files keep the order of records in a column of this name.
        if (KDMSameName(field.Name, "_seq")) {
            throw EKDMException("表 " + info.Name + " 的字段名 _seq 是保留的名称", kdmeSchema);
        }
        if (schema->FieldIndex(field.Name) >= 0) {
            throw EKDMException("表 " + info.Name + " 的字段 " + field.Name + " 重复", kdmeSchema);
        }
        if (field.DataType < dtString || field.DataType > dtBoolean || field.Kind < fkData ||
            field.Kind > fkNestedTable) {
            throw EKDMException("表 " + info.Name + " 的字段 " + field.Name + " 类型不合法",
                                kdmeSchema);
        }
        bool stored = field.Kind == fkData || field.Kind == fkEnum;
        schema->CellOf.push_back(stored ? schema->CellCount++ : -1);
        schema->NameHashes.push_back(KDMNameHash(field.Name));
        if (stored) {
            TKDMCell value;
            if (!field.DefaultValue.empty())
                value = KDMCellFromText(field, field.DefaultValue);
            schema->Defaults.push_back(std::move(value));
            if (field.DataType == dtInteger &&
                KDMSameName(KDMPropertyValue(field, "AutoInc"), "true")) {
                schema->AutoIdField = static_cast<int>(i);
            }
        }
    }
    return schema;
}

int TKDMTableSchema::FieldIndex(std::string_view name) const
{
    std::uint32_t h = KDMNameHash(name);
    for (std::size_t i = 0; i < NameHashes.size(); ++i) {
        if (NameHashes[i] == h && KDMSameName(Info.Fields[i].Name, name))
            return static_cast<int>(i);
    }
    return -1;
}
