// The report window: a top-level window around one quantity report frame. Each report
// command opens a new one; closing it destroys it.
#pragma once

#include <QWidget>

#include "LVXInterface.h"

class TEWClvxReportFrame;

class TReportForm : public QWidget {
    Q_OBJECT

public:
    // The report of the project whose working copy is given. Raises ELVXEngine when the
    // report engine cannot be loaded; no window remains then.
    explicit TReportForm(const QString& workingCopy, QWidget* parent = nullptr,
                         TLVXPtr<ILVXEngine> engine = nullptr);

    // Builds the report in a window that is shown, maximised, only once the report has
    // pages; otherwise the error is shown, the window goes and the result is null.
    static TReportForm* Open(const QString& workingCopy, QWidget* parent = nullptr,
                             TLVXPtr<ILVXEngine> engine = nullptr);

    TEWClvxReportFrame* Frame() const { return ReportFrame; }

private:
    TEWClvxReportFrame* ReportFrame;
};
