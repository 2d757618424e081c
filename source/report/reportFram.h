// The quantity report's frame: the shipped template, no parameters, and a snapshot of the
// project read from its working copy. The design button is left out of the tool bar; the
// command stays in the context menu.
#pragma once

#include <QString>

#include "LVXReportFram.h"

class TEWClvxReportFrame : public TLVXReportFrame {
    Q_OBJECT

public:
    // The engine is the shared one (raising ELVXEngine when it cannot be loaded) unless
    // one is given.
    explicit TEWClvxReportFrame(const QString& workingCopy, QWidget* parent = nullptr,
                                TLVXPtr<ILVXEngine> engine = nullptr);

    const QString& WorkingCopy() const { return FWorkingCopy; }
    void SetWorkingCopy(const QString& workingCopy) { FWorkingCopy = workingCopy; }

    // The template file: "report.xml" in the program's folder.
    static std::string TemplateFileName();

protected:
    TLVXPtr<ILVXDataStore> DoGetDataStore() override;
    TLVXPtr<ILVXMetaData> DoGetMetaData() override;
    TLVXPtr<ILVXParameters> DoGetParameters() override;

private:
    QString FWorkingCopy;
};
