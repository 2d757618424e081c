/*
 * Holds one report's engine objects, created once from the engine, and wires each new builder or
 * exporter to all four of them, so builds and exports read the same template, data and parameters
 * and share one page container.
 */
#include "LVXReportObjects.h"

#include <utility>

TLVXReportObjects::TLVXReportObjects(TLVXPtr<ILVXEngine> engine)
    : Engine(std::move(engine)),
      MetaData(Engine->CreateMetaData(true)),
      Parameters(Engine->CreateParameters()),
      Store(Engine->CreateDataStore()),
      Pages(Engine->CreatePageContainer())
{
}

TLVXPtr<ILVXBuilder> TLVXReportObjects::NewBuilder(ILVXProgressHandler* progress) const
{
    auto builder = Engine->CreateBuilder();
    builder->SetProgressHandler(progress);
    builder->SetMetaData(MetaData.Get());
    builder->SetDataStore(Store.Get());
    builder->SetParameters(Parameters.Get());
    builder->SetPageContainer(Pages.Get());
    return builder;
}

TLVXPtr<ILVXExporter> TLVXReportObjects::NewExporter(ILVXProgressHandler* progress) const
{
    auto exporter = Engine->CreateExporter();
    exporter->SetProgressHandler(progress);
    exporter->SetMetaData(MetaData.Get());
    exporter->SetDataStore(Store.Get());
    exporter->SetParameters(Parameters.Get());
    exporter->SetPageContainer(Pages.Get());
    return exporter;
}

bool TLVXReportObjects::Build(ILVXProgressHandler* progress) const
{
    auto builder = NewBuilder(progress);
    auto result = builder->BuildResult();
    // A null result short-circuits before Paginate is called, and a layout that succeeds but
    // leaves zero pages also counts as failure.
    return result && builder->Paginate(result.Get()) && Pages->PageCount() > 0;
}
