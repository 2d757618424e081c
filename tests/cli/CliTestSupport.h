// Runs terrava-cli command lines in this process, in a folder of the test's own.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "GridTestSupport.h"

struct TCliResult {
    int Status = -1;
    std::string Out, Err;
};

class TCliFixture {
public:
    TTempFolder Folder;

    std::string File(const std::string& name) const { return Folder.File(name); }

    // Words; "@name" stands for the path of a file in the test's folder.
    TCliResult Cli(std::initializer_list<std::string> words) const
    {
        std::vector<std::string> args;
        for (const std::string& word : words)
            args.push_back(word.size() > 1 && word[0] == '@' ? File(word.substr(1)) : word);
        std::ostringstream out, err;
        TCliResult result;
        result.Status = RunCli(args, out, err);
        result.Out = out.str();
        result.Err = err.str();
        return result;
    }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(File(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return ReadBytes(File(name)); }
    TTestGrid Load(const std::string& name) const { return TTestGrid::Load(File(name)); }
};
