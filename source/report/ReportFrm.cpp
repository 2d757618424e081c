#include "ReportFrm.h"

#include <QVBoxLayout>

#include "reportFram.h"

TReportForm::TReportForm(const QString& workingCopy, QWidget* parent, TLVXPtr<ILVXEngine> engine)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Where Tahoma is not installed the nearest font stands in.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    ReportFrame = new TEWClvxReportFrame(workingCopy, this, std::move(engine));
    ReportFrame->setObjectName("lvxReportFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ReportFrame);
    resize(754, 524);
}
