// The sample site's scenarios as command lines, replayed through the tool's commands in
// this process: for the tool's own tests, and for the tests that need the sample project.
#pragma once

#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "GridTestSupport.h"

// Each command a list of words.
using TSampleScenario = std::vector<std::vector<std::string>>;

// The scenarios of the folder's commands.txt: each begins with "new", "#" lines are comments.
inline std::vector<TSampleScenario> SampleScenarios(const std::string& folder)
{
    std::vector<TSampleScenario> scenarios;
    std::istringstream lines(ReadBytes(folder + "/commands.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> command{std::istream_iterator<std::string>(words), {}};
        if (command.empty() || command[0][0] == '#')
            continue;
        if (command[0] == "new")
            scenarios.emplace_back();
        scenarios.back().push_back(command);
    }
    return scenarios;
}

// Runs a scenario's commands but the summaries; FILE is the project, CSV names are the
// folder's files. The first failing command and its error output, empty when none failed.
inline std::string ReplaySampleScenario(const TSampleScenario& scenario, const std::string& folder,
                                        const std::string& project)
{
    for (auto command : scenario) {
        if (command[0] == "summary")
            continue;
        for (auto& word : command) {
            if (word == "FILE")
                word = project;
            else if (word.ends_with(".csv"))
                word = folder + "/" + word;
        }
        std::ostringstream out, err;
        if (RunCli(command, out, err) != 0)
            return command[0] + ": " + err.str();
    }
    return {};
}

// The project as the first scenario leaves it, written to project; the failure as above.
inline std::string WriteSampleProject(const std::string& folder, const std::string& project)
{
    return ReplaySampleScenario(SampleScenarios(folder).at(0), folder, project);
}

// The same project opened, as the window opens it; raises std::runtime_error with the
// failure when it cannot be written.
inline TTestGrid OpenSampleProject(const std::string& folder, const std::string& project)
{
    const std::string failure = WriteSampleProject(folder, project);
    if (!failure.empty())
        throw std::runtime_error(failure);
    return TTestGrid::Load(project);
}
