/*
 * Implements export. It loads the project read only, builds a square grid from it, and lays its
 * table out as the grid settings file beside the program describes. It then writes the table
 * through the same workbook exporter the program uses. It prints the row count and, when the table
 * spans more than one sheet, the sheet count.
 */
#include "ExportCommand.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <filesystem>
#include <memory>

#include "CliCommands.h"
#include "CliError.h"
#include "KDMDBDataSource.h"
#include "KDMDBGridToExcel.h"
#include "KDMDataSourceContent.h"
#include "KDMEngineUtils.h"
#include "KDMGridLook.h"
#include "KDMGridSettings.h"
#include "KDMSquareStates.h"
#include "OffscreenApplication.h"
#include "ProjectFileLoader.h"
#include "SquareGrid.h"

namespace {

int CommandExport(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() != 2)
        throw ECliUsage("export needs the project file and the workbook to write");
    const std::string& file = args[0];
    const QString target = QString::fromStdString(args[1]);
    const QString suffix = QFileInfo(target).suffix().toLower();
    // The suffix is compared lowercased, so OUT.XLSX is accepted too.
    if (suffix != "xls" && suffix != "xlsx")
        throw ECliUsage("export writes .xls or .xlsx files, not \"" + args[1] + "\"");
    // A missing project is a runtime error rather than a usage error, so no usage hint accompanies
    // it.
    if (!std::filesystem::is_regular_file(file))
        throw std::runtime_error("no project file " + file);

    // Read only, as summary reads it.
    TProjectFileLoad load = LoadProjectFile(file, true);
    WarnCli(load.Notes);
    auto grid = TSquareGrid::Create(load.Model);

    // The table as the window lays it out when it opens, without the window: the settings
    // give the columns, the font's metrics (which want an application of Qt Gui) the rows.
    std::unique_ptr<QGuiApplication> application = OffscreenApplication<QGuiApplication>();
    TKDMDBDataSource source(grid->SquareTable(), grid->ChildSquareTable(), grid->ProjectTable());
    // The source is marked before the settings and the layout objects are built on it.
    MarkUncomputedSquares(source);
    source.ApplySettings(
        TKDMGridSettings::LoadFromFile(QString::fromStdString(ProgramFile(GridSettingsFileName))));
    const TKDMSettingsLook look(source.Settings());
    const TKDMDataSourceContent table(source.Settings(), look, &source);
    const int sheets = TKDMDBGridToExcel::ExportContentToFile(table, target, true, true, false);
    out << "wrote " << source.FlatRowCount() << " rows to " << args[1];
    if (sheets > 1)
        out << " on " << sheets << " sheets, each with the title rows";
    out << "\n";
    return 0;
}

}  // namespace

void RegisterExportCommand()
{
    AddCliCommand("export",
                  "  terrava-cli export FILE OUT.xls|OUT.xlsx\n"
                  "      the table of squares as the program exports it\n",
                  CommandExport);
}
