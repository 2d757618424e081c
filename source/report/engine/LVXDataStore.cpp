/*
 * Keeps the report's data sources in the order they were added, each under an alias, and finds
 * them by alias or by the source's own name, ignoring case. The master and detail names are stored
 * as given and are not used for lookup here.
 */
#include "LVXDataStore.h"

#include <QString>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    // Goes through QString, so case is folded for non-ASCII names too.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TLVXDataStore::AddDataSource(ILVXDataSource* source, const std::string& alias,
                                  const std::string& masterSource, const std::string& masterField,
                                  const std::string& detailField)
{
    if (!source)
        throw ELVXEngine("不能添加空的数据源");
    TEntry entry;
    entry.Source = source;
    // An empty alias falls back to the source's name.
    entry.Alias = alias.empty() ? source->Name() : alias;
    entry.MasterSource = masterSource;
    entry.MasterField = masterField;
    entry.DetailField = detailField;
    // Duplicate aliases are not rejected; a lookup returns the first one added.
    Sources.push_back(std::move(entry));
}

int TLVXDataStore::DataSourceCount() const
{
    return static_cast<int>(Sources.size());
}

TLVXPtr<ILVXDataSource> TLVXDataStore::DataSourceAt(int index)
{
    // An index outside 0 to count-1 gives null.
    if (index < 0 || index >= DataSourceCount())
        return nullptr;
    return Sources[index].Source;
}

TLVXPtr<ILVXDataSource> TLVXDataStore::DataSourceByName(const std::string& name)
{
    // Every alias is tried before any name. If A has alias "x" and B is named "x", then "x" finds
    // A.
    for (const TEntry& entry : Sources)
        if (SameName(entry.Alias, name))
            return entry.Source;
    for (const TEntry& entry : Sources)
        if (SameName(entry.Source->Name(), name))
            return entry.Source;
    return nullptr;
}
