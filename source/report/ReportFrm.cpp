/*
 * Builds the report window and opens it. The constructor wraps one report frame that fills the
 * whole window. Open creates the window, has the frame load its report, and only then shows it
 * maximised, so a load that fails leaves no window behind.
 */
#include "ReportFrm.h"

#include <QVBoxLayout>

#include <memory>

#include "LVXFramePrompts.h"
#include "reportFram.h"

TReportForm::TReportForm(const QString& workingCopy, QWidget* parent, TLVXPtr<ILVXEngine> engine)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Where Tahoma is not installed the nearest font stands in.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Parented to the window, so the frame is destroyed with it.
    ReportFrame = new TEWClvxReportFrame(workingCopy, this, std::move(engine));
    ReportFrame->setObjectName("lvxReportFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ReportFrame);
    resize(754, 524);
}

TReportForm* TReportForm::Open(const QString& workingCopy, QWidget* parent,
                               TLVXPtr<ILVXEngine> engine)
{
    // The unique_ptr deletes the window when loading returns false or throws a std::exception.
    // Ownership passes to Qt, through WA_DeleteOnClose, only after a successful load.
    std::unique_ptr<TReportForm> form(new TReportForm(workingCopy, parent, std::move(engine)));
    bool loaded = false;
    try {
        loaded = form->ReportFrame->LoadReport();
    } catch (const std::exception& error) {
        LVXFramePrompts().ShowWarning(parent, QString::fromStdString(error.what()));
    }
    if (!loaded)
        return nullptr;
    TReportForm* shown = form.release();
    shown->showMaximized();
    return shown;
}
