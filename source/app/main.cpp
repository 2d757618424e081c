// Terrava: earthwork quantities of a building site by the square-grid method.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "EWCApplication.h"
#include "GLCommonAPI.h"
#include "GuardedApplication.h"

int main(int argc, char** argv)
{
    // The drawing uses the fixed-function pipeline, which a core profile lacks; the
    // format must be set before the application object exists.
    UseDrawingSurfaceFormat();

    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terrava"));
    QApplication::setApplicationDisplayName(QStringLiteral("Terrava"));
    QApplication::setApplicationVersion(QStringLiteral(TERRAVA_VERSION));

    // Every text of the program is Chinese; Qt's own (file dialogs, edit menus) too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TEWCApplication application;
    return application.Run();
}
