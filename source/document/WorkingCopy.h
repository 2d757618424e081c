// The working copies of open projects: where they live, how they are named, and how the
// ones left behind by an abnormal end are found again.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The creation time as a working copy names it: "yymmddhhnnss" in local time.
std::string WorkingCopyStamp(std::time_t created);

// Where working copies are kept and searched for, with a trailing '/': the program's
// folder, or the per-user data folder when the program's folder is not writable (an
// installed copy), so that every user has copies of their own.
std::string WorkingCopyFolder();
std::string WorkingCopyFolder(const std::string& programFolder);

// The per-user data folder of the application ($XDG_DATA_HOME/Terrava, by default
// ~/.local/share/Terrava), with a trailing '/'; created when missing.
std::string UserDataFolder();

// Reserves a fresh working copy path in folder for a project created at that time:
// "tmp" + stamp + ".tmpdb", or with "_2", "_3" … before the extension when the name is
// already taken, so projects created in the same second never share one. The file is
// created empty to hold the name. Raises std::runtime_error when nothing can be created.
std::string ClaimWorkingCopy(const std::string& folder, std::time_t created);

// Every "*.tmpdb" file of the folder, oldest name first: by time stamp, then suffix.
std::vector<std::string> FindWorkingCopies(const std::string& folder);

// Removes a working copy and its journal; a failure is not reported (the copy is offered again later).
void DeleteWorkingCopy(const std::string& path);
