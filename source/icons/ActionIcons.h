// Icons of the system tool bar, drawn here so that the program looks the same with or
// without an icon theme installed.
#pragma once

#include <QIcon>

enum class TActionIcon {
    New,
    Open,
    Save,
    Close,
    Report,
    Calculator,
    Program,
    // Stepping through a list and confirming.
    First,
    Previous,
    Next,
    Last,
    Confirm
};

QIcon ActionIcon(TActionIcon icon);
