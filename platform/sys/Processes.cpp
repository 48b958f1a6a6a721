#include "platform/sys/Processes.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

namespace {

// Waits for a child that exits at once.
void Reap(pid_t child, int& status)
{
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// What the started program's exec reported through the pipe: nothing (the
// pipe closed by a successful exec) or the errno of the failed exec.
bool ExecSucceeded(int readEnd)
{
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(readEnd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

} // namespace

bool TProcessLauncher::StartDetached(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return false;
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The exec's failure comes back through a pipe that a successful exec
    // closes (close-on-exec): a file the system cannot run is no start.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;

    // Fork twice so that the started program is adopted by init and never
    // becomes a zombie of ours.
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(program.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    Reap(child, status);
    const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool started = forked && ExecSucceeded(report[0]);
    ::close(report[0]);
    return started;
}

} // namespace sys
