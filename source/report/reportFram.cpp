/*
 * Supplies the report frame with its three inputs: metadata loaded from the shipped template file,
 * an empty parameter set from the engine, and a data store filled from the model read out of the
 * working copy.
 */
#include "reportFram.h"

#include <QAction>

#include "KDMEngineUtils.h"
#include "KDMReportDataSource.h"
#include "LVXEngineUtils.h"

namespace {

// Passing null selects the shared engine from LVXEngine().
TLVXPtr<ILVXEngine> EngineOrShared(TLVXPtr<ILVXEngine> engine)
{
    return engine ? engine : LVXEngine();
}

}  // namespace

TEWClvxReportFrame::TEWClvxReportFrame(const QString& workingCopy, QWidget* parent,
                                       TLVXPtr<ILVXEngine> engine)
    : TLVXReportFrame(TDerived{}, EngineOrShared(std::move(engine)), parent),
      FWorkingCopy(workingCopy)
{
    // The bars follow one another, so the others close up behind the hidden button.
    DesignItem->setVisible(false);
}

std::string TEWClvxReportFrame::TemplateFileName()
{
    return ProgramFile("report.xml");
}

TLVXPtr<ILVXMetaData> TEWClvxReportFrame::DoGetMetaData()
{
    TLVXPtr<ILVXMetaData> metaData = Engine()->CreateMetaData(true);
    metaData->LoadFromFile(TemplateFileName());
    return metaData;
}

TLVXPtr<ILVXParameters> TEWClvxReportFrame::DoGetParameters()
{
    return Engine()->CreateParameters();
}

TLVXPtr<ILVXDataStore> TEWClvxReportFrame::DoGetDataStore()
{
    TLVXPtr<ILVXDataStore> store = Engine()->CreateDataStore();
    // The model is read from FWorkingCopy on every call, so a SetWorkingCopy takes effect at the
    // next fetch.
    TKDMPtr<IKDMModel> model = LoadReportModel(FWorkingCopy.toStdString());
    FillReportDataStore(store.Get(), model.Get());
    return store;
}
