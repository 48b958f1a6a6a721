// Runs one of the project's source checks (a script of scripts/) over a
// source tree and keeps its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tectest {

struct TSourceCheckRun {
    int Status = -1;
    std::string Output;
};

inline TSourceCheckRun RunSourceCheck(const std::string& script, const std::string& root)
{
    const std::string command =
        "python3 '" + std::string(TEC_SOURCE_DIR) + "/scripts/" + script + "' '" + root + "' 2>&1";
    TSourceCheckRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.Output += buffer;
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace tectest
