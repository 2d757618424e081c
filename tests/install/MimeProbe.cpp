// Prints the type the desktop's file-type database gives each file named on the command
// line, by name and content as a file manager asks, one a line.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QMimeDatabase types;
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", qPrintable(types.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name()));
    }
    return 0;
}
