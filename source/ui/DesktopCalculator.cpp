/*
 * Searches the path for the listed calculators in order and starts the first one found, detached;
 * if that start fails, no other is tried.
 */
#include "DesktopCalculator.h"

#include <QProcess>
#include <QStandardPaths>

QStringList CalculatorPrograms()
{
    return {"gnome-calculator", "kcalc",         "mate-calc",        "galculator",
            "qalculate-qt",     "qalculate-gtk", "xfce4-calculator", "xcalc"};
}

bool LaunchCalculator()
{
    for (const QString& program : CalculatorPrograms()) {
        QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            return QProcess::startDetached(path, {});
    }
    return false;
}
