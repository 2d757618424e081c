// The table window's menu command that exports its grid to Excel: the file dialog, the wait
// cursor and the message, around the writer of the grid's content.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "KDMDBGridToExcel.h"

class QWidget;
class TKDMDBGrid;

// The export's questions and messages, given by the window that starts it (and by tests).
struct TKDMExportPrompts {
    // The file chosen in a save dialog, or none when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& filter, const QString& defaultExt)>
        ChooseSaveFile;
    std::function<void(QWidget* parent, const QString& text)> ShowInformation;
};

// Asks for a file and writes the grid to it; true when a file was written. The file's
// extension picks the format: ".xlsx" Excel 2007, anything else Excel 97.
bool ExportGridToExcel(const TKDMDBGrid& grid, bool includeTitle, bool includeTotal,
                       bool includeFixedCol, QWidget* parent, const TKDMExportPrompts& prompts);
