/*
 * Runs the export in three steps: the save dialog, then the write, then a message. The wait cursor
 * covers only the writing, and the message reports the sheet count that the writer returns.
 */
#include "KDMDBGridUtils.h"

#include <QApplication>
#include <QCursor>

#include "KDMDBGrid.h"

bool ExportGridToExcel(const TKDMDBGrid& grid, bool includeTitle, bool includeTotal,
                       bool includeFixedCol, QWidget* parent, const TKDMExportPrompts& prompts)
{
    const QString title = QStringLiteral("导出到Excel文件");
    const QString filter = QStringLiteral("Excel文件|*.xls|Excel 2007 文件|*.xlsx|所有文件|*.*");
    std::optional<QString> fileName =
        prompts.ChooseSaveFile(parent, title, filter, QStringLiteral("xls"));
    // Cancelling the dialog writes nothing and shows no message.
    if (!fileName)
        return false;

    int sheets = 0;
    {
        // The guard restores the cursor when the block ends, even if the writer throws, and always
        // before the message box appears.
        struct TWaitCursor {
            TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
        } wait;
        sheets = TKDMDBGridToExcel::ExportContentToFile(grid.Content(), *fileName, includeTitle,
                                                         includeTotal, includeFixedCol);
    }
    prompts.ShowInformation(parent, TKDMDBGridToExcel::DoneMessage(sheets));
    return true;
}
