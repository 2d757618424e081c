#include <iostream>

#include "CliCommands.h"
#include "KDMEngineUtils.h"
#ifdef TERRAVA_CLI_EXPORT
#include "ExportCommand.h"
#endif

int main(int argc, char** argv)
{
#ifdef TERRAVA_CLI_EXPORT
    RegisterExportCommand();
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = RunCli(args, std::cout, std::cerr);
    std::cout.flush();
    ReleaseKDMEngine();
    return status;
}
