// Starts the desktop's calculator: the first of the usual ones that is installed.
#pragma once

#include <QStringList>

// The calculators looked for, in order of preference.
QStringList CalculatorPrograms();

// False when none is installed or it could not be started; nobody is told.
bool LaunchCalculator();
