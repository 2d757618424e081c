/*
 * Opens project files against a schema history. CheckProjectFileSchema reads only the file's
 * schema and takes its version from the schema-version property. It refuses a version newer than
 * the history knows, then compares the file's tables field by field with that version's tables and
 * collects a note for each differing formula. LoadProjectFile runs that check first, builds a
 * fresh model from the latest tables, reads the file's records into it and stamps it with the
 * latest version; for an older file it also runs the record upgrades and adds a note. Each refusal
 * is an EKDMEngine with kdmeFile naming the file, and the overloads without an engine go through
 * KDMEngine().
 */
#include "ProjectFileLoader.h"

#include "AsciiNames.h"
#include "KDMEngineUtils.h"
#include "ProjectSchema.h"

namespace {

// Table and field lookups in CompareSchema compare names through SameAsciiName, whereas PropertyOf
// compares property keys with plain ==.
bool SameName(const std::string& a, const std::string& b)
{
    return SameAsciiName(a, b);
}

// Declared noreturn, so a caller may dereference a lookup right after a failed check, as
// CompareSchema does with got and gotField.
[[noreturn]] void Refuse(const std::string& fileName, const std::string& why)
{
    throw EKDMEngine("工程文件 " + fileName + " 无效：" + why, kdmeFile);
}

// Returns the first property whose key equals name exactly; an absent property gives an empty
// string, which FileVersionOf reads as version 1.
std::string PropertyOf(const TKDMFileSchema& schema, const std::string& name)
{
    for (const auto& [key, value] : schema.Properties)
        if (key == name)
            return value;
    return {};
}

// Files from before versions were recorded have none: they are version 1.
int FileVersionOf(const std::string& fileName, const TKDMFileSchema& schema)
{
    const std::string text = PropertyOf(schema, ProjectSchemaVersionProperty);
    if (text.empty())
        return 1;
    // Only 1 to 9 decimal digits without a leading zero pass, so "0", "01", "-3" and "1.5" are
    // refused, and the 9-digit cap keeps std::stoi within int range; "5" gives 5. The refusal
    // quotes at most 32 characters of the text.
    bool digits = text.size() <= 9 && text[0] != '0';
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits)
        Refuse(fileName, "格式版本号 “" + text.substr(0, 32) + "” 不是正整数");
    return std::stoi(text);
}

// Linear search returning the first match, so of two items with the same name only the first is
// ever found.
template <class T>
const T* FindByName(const std::vector<T>& items, const std::string& name)
{
    for (const auto& item : items)
        if (SameName(item.Name, name))
            return &item;
    return nullptr;
}

// Indexed by a field's DataType and Kind to word the mismatch refusal in CompareSchema.
const char* const TypeNames[] = {"文本", "整数", "实数", "逻辑"};
const char* const KindNames[] = {"数据", "计算", "选项", "子表"};

// The file's tables must be the version's, field for field, of the same type and kind;
// computed fields whose formula differs are noted, the program's formula is used.
void CompareSchema(const std::string& fileName, const TKDMFileSchema& file,
                   const std::vector<TKDMTableInfo>& expected, int version,
                   std::vector<std::string>& notes)
{
    // The file must hold exactly one database, and it must be the project database.
    if (file.Databases.size() != 1 || !SameName(file.Databases[0].Name, ProjectDatabaseName))
        Refuse(fileName, std::string("应只有数据库 ") + ProjectDatabaseName);
    const auto& tables = file.Databases[0].Tables;
    // First pass refuses any table the version does not have; the loop below then refuses any
    // table of the version the file lacks.
    for (const auto& table : tables) {
        if (!FindByName(expected, table.Name))
            Refuse(fileName, "第 " + std::to_string(version) + " 版的工程没有表 " + table.Name);
    }
    for (const auto& want : expected) {
        const TKDMTableInfo* got = FindByName(tables, want.Name);
        if (!got)
            Refuse(fileName, "缺少表 " + want.Name);
        // The same two-way check per table at field level: no extra fields in the file, none
        // missing from it.
        for (const auto& field : got->Fields) {
            if (!FindByName(want.Fields, field.Name)) {
                Refuse(fileName, "第 " + std::to_string(version) + " 版的表 " + want.Name +
                                     " 没有字段 " + field.Name);
            }
        }
        for (const auto& wantField : want.Fields) {
            const std::string name = want.Name + "." + wantField.Name;
            const TKDMFieldInfo* gotField = FindByName(got->Fields, wantField.Name);
            if (!gotField)
                Refuse(fileName, "缺少字段 " + name);
            if (gotField->DataType != wantField.DataType || gotField->Kind != wantField.Kind) {
                Refuse(fileName, "字段 " + name + " 应为" + KindNames[wantField.Kind] + "字段（" +
                                     TypeNames[wantField.DataType] + "），文件中为" +
                                     KindNames[gotField->Kind] + "字段（" +
                                     TypeNames[gotField->DataType] + "）");
            }
            // Only computed fields compare formulas, and a difference is a note rather than a
            // refusal; captions and defaults are not compared at all.
            if (wantField.Kind == fkExpr && gotField->Formula != wantField.Formula) {
                notes.push_back("工程文件 " + fileName + " 中字段 " + name +
                                " 的公式与本程序的不同，已改用本程序的公式计算");
            }
        }
    }
}

}  // namespace

TProjectFileLoad CheckProjectFileSchema(const std::string& fileName,
                                        const TProjectSchemaHistory& history)
{
    return CheckProjectFileSchema(*KDMEngine(), fileName, history);
}

TProjectFileLoad LoadProjectFile(const std::string& fileName, bool readOnly,
                                 const TProjectSchemaHistory& history)
{
    return LoadProjectFile(*KDMEngine(), fileName, readOnly, history);
}

// The version check comes before CompareSchema so TablesOf is never asked for a version above
// LatestVersion, where it would throw out_of_range; FileVersionOf never returns below 1.
TProjectFileLoad CheckProjectFileSchema(IKDMEngine& engine, const std::string& fileName,
                                        const TProjectSchemaHistory& history)
{
    TKDMFileSchema schema = engine.CreateReader()->ReadSchema(fileName);
    TProjectFileLoad load;
    load.FileVersion = FileVersionOf(fileName, schema);
    if (load.FileVersion > history.LatestVersion()) {
        throw EKDMEngine("工程文件 " + fileName + " 由更新版本的程序创建（格式版本 " +
                             std::to_string(load.FileVersion) + "，本程序只能打开到版本 " +
                             std::to_string(history.LatestVersion()) + "），请用新版程序打开",
                         kdmeFile);
    }
    CompareSchema(fileName, schema, history.TablesOf(load.FileVersion), load.FileVersion,
                  load.Notes);
    return load;
}

TProjectFileLoad LoadProjectFile(IKDMEngine& engine, const std::string& fileName, bool readOnly,
                                 const TProjectSchemaHistory& history)
{
    // A failed check throws before any model is created.
    TProjectFileLoad load = CheckProjectFileSchema(engine, fileName, history);
    const bool upgradeRecords = history.UpgradesRecords(load.FileVersion);
    // The model always has the latest tables; records of an older file are read into it, and the
    // fields its version lacks keep their defaults.
    load.Model = engine.CreateModel(true, 0);
    history.Define(*load.Model);
    // Read-only holds only when no Upgrade step will write to the records: a version-4 file under
    // the program's history needs step 5's Upgrade, so it is read writable even when readOnly is
    // true.
    engine.CreateReader()->LoadFromFile(fileName, load.Model.Get(),
                                              readOnly && !upgradeRecords);
    // The file's own version came with its properties; the model is the latest now, and
    // is saved as such.
    load.Model->SetProperty(ProjectSchemaVersionProperty,
                            std::to_string(history.LatestVersion()));
    // A file already at the latest version gets no upgrade and no note of its own; notes from the
    // schema check are kept either way.
    if (load.FileVersion < history.LatestVersion()) {
        if (upgradeRecords)
            history.UpgradeRecords(*load.Model, load.FileVersion);
        load.Notes.push_back("工程文件 " + fileName + " 是格式版本 " +
                             std::to_string(load.FileVersion) + "，已升级为版本 " +
                             std::to_string(history.LatestVersion()) +
                             "；保存后，较早版本的程序将不能打开它");
    }
    return load;
}
