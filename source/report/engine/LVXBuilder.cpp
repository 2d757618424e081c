/*
 * Runs the two build stages: BuildResult fills the set template with the data store and parameters
 * to make a result matrix, and Paginate lays a result out into the page container. The progress
 * handler is optional.
 */
#include "LVXBuilder.h"

#include "LVXMetaData.h"
#include "LVXPageSet.h"
#include "LVXPaginator.h"
#include "LVXResultBuilder.h"

namespace {

// Returns the template itself when it is the engine's own type. Otherwise it parses the saved text
// into a new copy, which the caller's pointer keeps alive.
TLVXMetaData* OwnMetaData(ILVXMetaData* metaData, TLVXPtr<TLVXMetaData>& copy)
{
    if (auto* own = dynamic_cast<TLVXMetaData*>(metaData))
        return own;
    // A template from elsewhere is read through its text.
    copy = new TLVXMetaData;
    copy->LoadFromText(metaData->SaveToText());
    return copy.Get();
}

}  // namespace

TLVXPtr<ILVXResultMatrix> TLVXBuilder::BuildResult()
{
    if (!MetaData)
        throw ELVXEngine("没有报表模板");
    if (!Store)
        throw ELVXEngine("没有报表数据");
    TLVXPtr<TLVXMetaData> copy;
    // The reference may point into copy, so copy must outlive the build below.
    const TLVXTemplate& model = OwnMetaData(MetaData.Get(), copy)->Template();
    try {
        if (Progress)
            Progress->Progress("正在生成报表数据", false);
        return LVXBuildResult(model, Store.Get(), Parameters.Get(), Progress);
    } catch (...) {
        if (Progress)
            Progress->Progress("报表生成失败", true);
        throw;
    }
}

bool TLVXBuilder::Paginate(ILVXResultMatrix* result)
{
    if (!result)
        throw ELVXEngine("没有可以分页的报表数据");
    // Only the engine's own page set can be filled.
    auto* pages = dynamic_cast<TLVXPageSet*>(Pages.Get());
    if (!pages)
        throw ELVXEngine("没有页面容器");
    if (Progress)
        Progress->Progress("正在分页", false);
    // Pages from an earlier run are dropped, so a repeated call does not append to them.
    pages->Clear();
    LVXPaginate(*result, *pages, Progress);
    if (Progress)
        Progress->Progress("分页完成", true);
    return true;
}
