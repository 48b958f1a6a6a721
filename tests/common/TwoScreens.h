// Cases that need two screens.  Qt takes its screens when it starts, so
// such a case runs in a process of its own: the first call starts this
// program again for the case alone, with two screens of the offscreen
// platform, and reports how it ended.
//
//   TEST(Suite, Case)
//   {
//       if (!tectest::InAProcessWithTwoScreens("Suite.Case")) return;
//       // screen A at 0,0 800x600 (primary), screen B at 800,0 1024x768
//   }
//
// With SecondScreen::LeftAbove, B stands left of and above A at negative
// coordinates and is taller: B at -1024,-300 1024x900.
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

// Where the second screen B stands beside the primary A.
enum class SecondScreen { Right, LeftAbove };

namespace two_screens {

inline std::string WriteScreenFile(SecondScreen where)
{
    const bool right = where == SecondScreen::Right;
    const std::string file =
        (std::filesystem::temp_directory_path() / (right ? "two_screens.json" : "two_screens_left_above.json")).string();
    std::ofstream(file)
        << R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, "screens": [)"
        << R"({"name":"A","x":0,"y":0,"width":800,"height":600,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
        << (right ? R"({"name":"B","x":800,"y":0,"width":1024,"height":768,)"
                  : R"({"name":"B","x":-1024,"y":-300,"width":1024,"height":900,)")
        << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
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
inline bool InAProcessWithTwoScreens(const std::string& testName, SecondScreen where = SecondScreen::Right)
{
    if (const char* file = std::getenv("TEC_TWO_SCREENS")) {
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + std::string(file)).c_str(), 1);
        return true;
    }
    EXPECT_TRUE(two_screens::RunCaseAlone(testName, two_screens::WriteScreenFile(where)))
        << testName << " failed in its own process";
    return false;
}

} // namespace tectest
