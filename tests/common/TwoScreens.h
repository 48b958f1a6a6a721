// Cases that need two screens.  Qt takes its screens when it starts, so
// such a case runs in a process of its own: the first call starts this
// program again for the case alone, with two screens of the offscreen
// platform, and reports how it ended.
//
//   TEST(Suite, Case)
//   {
//       if (!tectest::InAProcessWithTwoScreens("Suite.Case")) return;
//       // screen A at 0,0 800x600, screen B at 800,0 1024x768
//   }
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tectest {

namespace two_screens {

inline std::string WriteScreenFile()
{
    const std::string file = (std::filesystem::temp_directory_path() / "two_screens.json").string();
    std::ofstream(file)
        << R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, "screens": [)"
        << R"({"name":"A","x":0,"y":0,"width":800,"height":600,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
        << R"({"name":"B","x":800,"y":0,"width":1024,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    return file;
}

// This program run with the case alone and TEC_TWO_SCREENS naming the
// screen file; true when it ended passing.
inline bool RunCaseAlone(const std::string& testName, const std::string& screenFile)
{
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return false;
    self.resize(static_cast<std::size_t>(n));
    std::string filter = "--gtest_filter=" + testName;
    std::string marker = "TEC_TWO_SCREENS=" + screenFile;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(marker.data());
    env.push_back(nullptr);
    char* argv[] = {self.data(), filter.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execve(argv[0], argv, env.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace two_screens

// True in the case's own process, once the two screens are set up (before
// any window); false in the first one, after the case ran in the other and
// a failure there was reported here.
inline bool InAProcessWithTwoScreens(const std::string& testName)
{
    if (const char* file = std::getenv("TEC_TWO_SCREENS")) {
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + std::string(file)).c_str(), 1);
        return true;
    }
    EXPECT_TRUE(two_screens::RunCaseAlone(testName, two_screens::WriteScreenFile()))
        << testName << " failed in its own process";
    return false;
}

} // namespace tectest
