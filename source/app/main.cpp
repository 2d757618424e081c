// Terrava: earthwork quantities of a building site by the square-grid method.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>
#include <iostream>

#include "EWCApplication.h"
#include "GLCommonAPI.h"
#include "GuardedApplication.h"
#include "ProgramVersion.h"

namespace {

constexpr const char* Usage =
    "用法: terrava [项目文件.ewcdb …]\n"
    "  --version  显示版本\n"
    "  --help     显示本说明\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is needed, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "terrava " << ProgramVersionText() << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << Usage;
            return 0;
        }
    }

    // The drawing uses the fixed-function pipeline, which a core profile lacks; the
    // format must be set before the application object exists.
    UseDrawingSurfaceFormat();

    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terrava"));
    QApplication::setApplicationDisplayName(QStringLiteral("Terrava"));
    QApplication::setApplicationVersion(QString::fromStdString(ProgramVersionText()));

    // Every text of the program is Chinese; Qt's own (file dialogs, edit menus) too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // What is left after Qt took its own options: the files a file manager passes.
    QStringList files;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1Char('-'))) {
            std::cerr << "terrava: 未知的选项 " << arguments[i].toStdString() << '\n' << Usage;
            return 2;
        }
        files << arguments[i];
    }

    TEWCApplication application;
    application.SetStartupFiles(files);
    return application.Run();
}
