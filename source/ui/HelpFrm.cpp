/*
 * Shows the help guide from the application's resources in a non-modal, resizable text browser,
 * with a short notice when the guide cannot be read.
 */
#include "HelpFrm.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("HelpForm");
    setWindowTitle(QStringLiteral("帮助"));
    // A reference kept open while working: not modal, and it stays when minimised.
    setModal(false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("Browser");
    // Clicked links are not followed by the browser.
    Browser->setOpenLinks(false);
    QString text = GuideText();
    if (text.isEmpty())
        text = QStringLiteral("<p>程序中缺少使用说明。</p>");
    Browser->setHtml(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    resize(640, 720);
}

// Any failure to open the resource gives an empty string, which the constructor replaces with its
// notice; the file is read as UTF-8.
QString THelpForm::GuideText()
{
    QFile file(QStringLiteral(":/help/guide.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
