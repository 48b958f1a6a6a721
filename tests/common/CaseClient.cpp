// tec_case_client <test executable> [arguments...]
//
// Runs one test case as `<test executable> [arguments...]` would, through
// the executable's case server (CaseProtocol.h): the server is started on
// first use and forks the case, so the case skips the executable's start-up
// (the dynamic loader's work on the Qt libraries).  The case's output goes
// straight to this process's streams and this process ends with the case's
// status.  Whenever the server cannot be reached, or TEC_CASE_SERVER=0, the
// executable is run directly instead; the result is the same either way.
#include "CaseProtocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/LocalSocket.h"

extern char** environ;

namespace {

using namespace tectest::cases;

// How long a newly started server may take to listen (it loads the
// executable's libraries once) before the case runs directly instead.
constexpr int kStartMilliseconds = 120'000;

// The standard streams this process was started without.  Each is held
// open on /dev/null meanwhile, so that no socket of the launcher takes its
// number (and becomes the case's stream); the case gets it closed.
std::uint32_t gClosedStreams = 0;

void HoldClosedStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", O_RDWR) == fd) gClosedStreams |= 1u << fd;
    }
}

[[noreturn]] void RunDirectly(char** command)
{
    for (int fd = 0; fd < 3; ++fd)
        if (gClosedStreams & (1u << fd)) close(fd);
    execv(command[0], command);
    std::perror(command[0]);
    _exit(127);
}

// The environment, entry by entry as this process has it: a case forked by
// a server lives with what the server read as it started (the loader's,
// the allocator's, the sanitizers' and the test framework's variables, and
// any the executable's static initializers read), so launchers that differ
// in any entry need servers of their own.  CTest gives every case of a
// suite the same environment: they share one.
std::string Environment()
{
    // Each entry ends in a zero byte, which no entry holds: two
    // environments give one text only when they are the same.
    std::string joined;
    for (char** entry = environ; *entry; ++entry)
        joined.append(*entry).push_back('\0');
    return joined;
}

// What a process takes as it starts, or a forked case cannot take back
// from a server that has other values without privilege: niceness, I/O
// priority, resource limits (the stack limit also sets the threads' stack
// size as the process starts), scheduling policy, the execution domain
// (address randomization), the out-of-memory score, the no-new-privileges
// mark and the namespaces.  Launchers that differ in them get servers of
// their own.
std::string StartUpAttributes()
{
    std::string text;
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    text += "nice " + std::to_string(errno == 0 ? niceness : 0) + '\n';
    for (int r = 0; r < RLIM_NLIMITS; ++r) {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        getrlimit(static_cast<__rlimit_resource>(r), &limit);
        text += "limit " + std::to_string(r) + ' ' + std::to_string(limit.rlim_cur) + ' ' +
                std::to_string(limit.rlim_max) + '\n';
    }
    text += "policy " + std::to_string(sched_getscheduler(0)) + '\n';
    text += "io " + std::to_string(syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS */, 0)) + '\n';
    text += "personality " + std::to_string(personality(0xffffffff)) + '\n';
    std::ifstream score("/proc/self/oom_score_adj");
    text += "oom " + std::string(std::istreambuf_iterator<char>(score), {});
    // The user and group ids, supplementary groups, capability sets and the
    // no-new-privileges mark (a launcher that dropped its privileges must
    // not run in a privileged server).
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Uid:") || line.starts_with("Gid:") || line.starts_with("Groups:") ||
            line.starts_with("Cap") || line.starts_with("Seccomp:") || line.starts_with("NoNewPrivs:"))
            text += line + '\n';
    for (const char* space : {"net", "mnt", "pid", "user", "uts", "ipc", "cgroup"}) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/ns/") + space;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0) text += std::string(target) + '\n';
    }
    return text;
}

// The socket of this build of the executable: a private folder of the user,
// and a name from the executable's path and identity and the launcher's
// start-up variables and attributes, so that a rebuilt executable, or one
// launched with other such values or by another name (a case reads its
// name as launched), gets a server of its own.
bool SocketPath(const char* executable, std::string& path)
{
    char real[PATH_MAX];
    struct stat file{};
    if (!realpath(executable, real) || stat(real, &file) != 0) return false;
    // TEC_CASE_FOLDER names another private folder (the launcher's tests
    // reach their own server's socket there).
    const char* chosen = std::getenv("TEC_CASE_FOLDER");
    const std::string folder =
        chosen && *chosen ? std::string(chosen) : "/tmp/tec-cases-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat made{};
    if (lstat(folder.c_str(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != getuid() ||
        (made.st_mode & 077) != 0)
        return false;
    const std::string identity = std::string(executable) + '\0' + real + '\0' + std::to_string(file.st_dev) + '\n' +
                                 std::to_string(file.st_ino) + '\n' + std::to_string(file.st_size) + '\n' +
                                 std::to_string(file.st_mtim.tv_sec) + '.' + std::to_string(file.st_mtim.tv_nsec) +
                                 '\n' + Environment() + StartUpAttributes();
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (const unsigned char c : identity)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(hash));
    path = folder + name;
    return true;
}

// Starts the server detached from this process (it outlives it), its
// streams on /dev/null and the write end of a pipe at kReadyStream; returns
// the pipe's read end (-1 when the server could not be started).
int SpawnServer(const char* executable, const std::string& path)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t first = fork();
    if (first == 0) {
        setsid();
        if (fork() != 0) _exit(0); // the server is no child of this launcher
        const int null = open("/dev/null", O_RDWR);
        for (int i = 0; i < 3; ++i)
            dup2(null, i);
        if (ready[1] == kReadyStream) fcntl(kReadyStream, F_SETFD, 0);
        else dup2(ready[1], kReadyStream);
        // Nothing of the launcher's caller (CTest's pipes) stays open in a
        // server that outlives it.
        close_range(kReadyStream + 1, ~0u, 0);
        const std::string argument = kServeArgument + path;
        execl(executable, executable, argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (first < 0) {
        close(ready[0]);
        return -1;
    }
    waitpid(first, nullptr, 0);
    return ready[0];
}

// True once the server says it listens; false when its end of the pipe
// closed first (it ended, or never started) or it took too long.
bool WaitUntilListening(int ready)
{
    std::vector<sys::TInputWatch> wait{{ready}};
    char listening = 0;
    return sys::WaitForInput(wait, kStartMilliseconds) > 0 && ReadAll(ready, &listening, 1);
}

// Takes the lock file beside the socket, which one launcher at a time holds
// to start the server.  The holder removes the file before it lets go: a
// launcher that waited on a removed file takes the new one instead.
int TakeStartLock(const std::string& lockPath)
{
    for (;;) {
        const int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock < 0) return -1;
        if (flock(lock, LOCK_EX) != 0) {
            close(lock);
            return -1;
        }
        struct stat held{}, named{};
        if (fstat(lock, &held) == 0 && stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return lock;
        close(lock);
    }
}

// Removes the lock files in the folder that no launcher holds (left by a
// launcher that was killed while it held one).
void RemoveStaleLocks(const std::string& folder)
{
    DIR* entries = opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = readdir(entries)) {
        if (!std::string_view(entry->d_name).ends_with(".lock")) continue;
        const std::string lockPath = folder + '/' + entry->d_name;
        const int lock = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) continue;
        struct stat held{}, named{};
        if (flock(lock, LOCK_EX | LOCK_NB) == 0 && fstat(lock, &held) == 0 && stat(lockPath.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            unlink(lockPath.c_str());
        close(lock);
    }
    closedir(entries);
}

// Connects to the server, starting it first when none listens.
sys::TLocalSocket ConnectOrStart(const char* executable, const std::string& path)
{
    sys::TLocalSocket conn = sys::TLocalSocket::Connect(path);
    if (conn.IsOpen()) return conn;
    const std::string lockPath = path + ".lock";
    const int lock = TakeStartLock(lockPath);
    if (lock < 0) return conn;
    conn = sys::TLocalSocket::Connect(path);
    if (!conn.IsOpen()) {
        unlink(path.c_str());
        RemoveStaleLocks(path.substr(0, path.rfind('/')));
        const int ready = SpawnServer(executable, path);
        if (ready >= 0 && WaitUntilListening(ready)) conn = sys::TLocalSocket::Connect(path);
        if (ready >= 0) close(ready);
    }
    unlink(lockPath.c_str());
    close(lock);
    return conn;
}

std::string RequestBody(char** command)
{
    std::string body;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return {};
    body.append(folder).push_back('\0');
    for (char** argument = command; *argument; ++argument)
        body.append(*argument).push_back('\0');
    for (char** entry = environ; *entry; ++entry)
        body.append(*entry).push_back('\0');
    return body;
}

std::uint64_t SignalBit(int signal)
{
    return std::uint64_t{1} << (signal - 1);
}

// This process's own inherited attributes, for the case to take on.
ProcessAttributes OwnAttributes()
{
    ProcessAttributes a{};
    a.fileMask = umask(0);
    umask(a.fileMask);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int s = 1; s <= 64; ++s) {
        struct sigaction now{};
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) a.ignoredSignals |= SignalBit(s);
        if (sigismember(&blocked, s) == 1) a.blockedSignals |= SignalBit(s);
    }
    a.closedStreams = gClosedStreams;
    cpu_set_t cpus;
    static_assert(sizeof cpus == sizeof a.cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) std::memcpy(a.cpus, &cpus, sizeof cpus);
    return a;
}

// The header with this process's standard streams attached, then the body.
bool SendRequest(sys::TLocalSocket& conn, char** command)
{
    const std::string body = RequestBody(command);
    if (body.empty() || body.size() > kMaxRequest) return false;
    std::uint32_t arguments = 0;
    while (command[arguments]) ++arguments;
    RequestHeader header{kMagic, static_cast<std::uint32_t>(body.size()), arguments, OwnAttributes()};
    return conn.SendWithHandles(&header, sizeof header, {0, 1, 2}) == static_cast<long>(sizeof header) &&
           conn.SendAll(body.data(), body.size());
}

// Ends this process as the case ended: its exit code, or its signal.
[[noreturn]] void EndAs(int status)
{
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        std::fflush(nullptr);
        const int signal = WTERMSIG(status);
        // The case wrote its own core, if any: this process's must not
        // replace it.  A signal this process blocks would only wait.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);
    }
    _exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tec_case_client <test executable> [arguments...]\n");
        return 2;
    }
    HoldClosedStreams();
    char** command = argv + 1;
    const char* choice = std::getenv("TEC_CASE_SERVER");
    std::string path;
    if ((choice && std::strcmp(choice, "0") == 0) || !SocketPath(command[0], path)) RunDirectly(command);

    sys::TLocalSocket conn = ConnectOrStart(command[0], path);
    std::int32_t group = 0;
    // Until the server says it started the case, running it directly is safe.
    if (!conn.IsOpen() || !SendRequest(conn, command) || !ReadAll(conn.Handle(), &group, sizeof group))
        RunDirectly(command);
    std::int32_t status = 0;
    if (!ReadAll(conn.Handle(), &status, sizeof status)) {
        // Nothing else would stop the case at the time limit, and it would
        // hold CTest's pipes open.
        if (group > 1) kill(-group, SIGKILL);
        std::fprintf(stderr, "tec_case_client: the case server of %s ended before the case (process group %d)\n",
                     command[0], group);
        return 1;
    }
    EndAs(status);
}
