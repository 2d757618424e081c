#include "ExportCommand.h"

#include <QApplication>
#include <QFileInfo>
#include <filesystem>
#include <memory>

#include "CliCommands.h"
#include "CliError.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMDBGridUtils.h"
#include "KDMEngineUtils.h"
#include "KDMGridSettings.h"
#include "KDMSquareStates.h"
#include "OffscreenApplication.h"
#include "SquareGrid.h"

namespace {

int CommandExport(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() != 2)
        throw ECliUsage("export needs the project file and the workbook to write");
    const std::string& file = args[0];
    const QString target = QString::fromStdString(args[1]);
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix != "xls" && suffix != "xlsx")
        throw ECliUsage("export writes .xls or .xlsx files, not \"" + args[1] + "\"");
    if (!std::filesystem::is_regular_file(file))
        throw std::runtime_error("no project file " + file);

    // Read only, as summary reads it.
    auto model = KDMEngine()->CreateModel(true, 0);
    KDMEngine()->CreateReader()->LoadFromFile(file, model.Get(), true);
    auto grid = TSquareGrid::Create(model);

    std::unique_ptr<QApplication> application = OffscreenApplication();
    TKDMDBDataSource source(grid->SquareTable(), grid->ChildSquareTable(), grid->ProjectTable(),
                            nullptr);
    MarkUncomputedSquares(source);
    TKDMDBGrid table;
    table.LoadSettings(QString::fromStdString(ProgramFile(GridSettingsFileName)));
    table.SetDataSource(&source);
    const int sheets =
        TKDMDBGridToExcel::ExportContentToFile(table.Content(), target, true, true, false);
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
