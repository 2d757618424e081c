/*
 * Entry point of terrava-cli. It registers every command, answers a lone --version itself, and
 * otherwise hands the arguments to RunCli. It then releases the report engine (Qt builds only) and
 * the KDM engine, and returns RunCli's status.
 */
#include <iostream>

#include "CadCommands.h"
#include "CliCommands.h"
#include "DesignCliCommand.h"
#include "KDMEngineUtils.h"
#include "ProgramVersion.h"
#include "SurveyCommands.h"
#ifdef TERRAVA_CLI_QT
#include "ExportCommand.h"
#include "LVXEngineUtils.h"
#include "ReportCommand.h"
#endif

int main(int argc, char** argv)
{
    RegisterSurveyCommands();
    RegisterCadCommands();
    RegisterDesignCommand();
#ifdef TERRAVA_CLI_QT
    RegisterExportCommand();
    RegisterReportCommand();
#endif
    // argv[0] is the program name, so it is dropped.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "terrava-cli " << ProgramVersionText() << '\n';
        return 0;
    }
    int status = RunCli(args, std::cout, std::cerr);
    std::cout.flush();
#ifdef TERRAVA_CLI_QT
    ReleaseLVXEngine();
#endif
    ReleaseKDMEngine();
    return status;
}
