#include "CaseServer.h"

#include "CaseProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tectest {
namespace {

using namespace cases;

// A server without a case for this long ends (a CTest run keeps it busy).
constexpr int kIdleMilliseconds = 30'000;
// A launcher sends its request as soon as it connects; a peer silent for
// this long is dropped (its launcher, if any, then runs the case itself),
// so that it cannot hold up every other case of the suite.
constexpr int kRequestSeconds = 30;

// Writes to a launcher that may have gone: never raises SIGPIPE.
void SendInt(int fd, std::int32_t value)
{
    (void)send(fd, &value, sizeof value, MSG_NOSIGNAL);
}

struct Request {
    int streams[3] = {-1, -1, -1};
    ProcessAttributes attributes{};
    std::string folder;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;

    void CloseStreams()
    {
        for (int& fd : streams) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
};

// The header and the launcher's three streams, which travel together.
bool ReceiveHeader(int conn, RequestHeader& header, Request& request)
{
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
    iovec part{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = recvmsg(conn, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (got < 0 && errno == EINTR);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = std::min<std::size_t>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int), 3);
        std::memcpy(request.streams, CMSG_DATA(c), count * sizeof(int));
    }
    return got == static_cast<ssize_t>(sizeof header) && header.magic == kMagic &&
           header.size <= kMaxRequest &&
           std::none_of(std::begin(request.streams), std::end(request.streams), [](int fd) { return fd < 0; });
}

// The body: folder, the header's count of arguments, then the environment.
bool ParseBody(std::string_view body, std::uint32_t arguments, Request& request)
{
    std::vector<std::string> texts;
    while (!body.empty()) {
        const std::size_t end = body.find('\0');
        if (end == std::string_view::npos) return false;
        texts.emplace_back(body.substr(0, end));
        body.remove_prefix(end + 1);
    }
    if (arguments == 0 || texts.size() < 1 + std::size_t{arguments}) return false;
    const auto firstEntry = texts.begin() + 1 + arguments;
    request.folder = texts.front();
    request.arguments.assign(texts.begin() + 1, firstEntry);
    request.environment.assign(firstEntry, texts.end());
    return true;
}

bool ReceiveRequest(int conn, Request& request)
{
    RequestHeader header{};
    std::string body;
    const timeval patience{kRequestSeconds, 0};
    setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const bool whole = ReceiveHeader(conn, header, request) &&
                       (body.resize(header.size), ReadAll(conn, body.data(), body.size())) &&
                       ParseBody(body, header.arguments, request);
    if (!whole) request.CloseStreams();
    request.attributes = header.attributes;
    return whole;
}

// The signals the launcher ignores are ignored, those the server ignores
// (its own launcher's) are not; handlers the executable installed as it
// started (a sanitizer's) stay, as they would in a process started afresh.
void TakeSignals(const ProcessAttributes& a)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s = 1; s <= 64; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        const bool ignored = (a.ignoredSignals >> (s - 1)) & 1;
        struct sigaction now{};
        if (sigaction(s, nullptr, &now) != 0) continue;
        if (ignored || now.sa_handler == SIG_IGN) {
            struct sigaction wanted{};
            wanted.sa_handler = ignored ? SIG_IGN : SIG_DFL;
            sigemptyset(&wanted.sa_mask);
            sigaction(s, &wanted, nullptr);
        }
        if ((a.blockedSignals >> (s - 1)) & 1) sigaddset(&blocked, s);
    }
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

// The launcher's file mask, niceness, processors and resource limits.  A
// limit the server may not raise again (a hard limit lowered by its own
// launcher) is taken as far as it can be.
void TakeAttributes(const ProcessAttributes& a)
{
    umask(static_cast<mode_t>(a.fileMask));
    setpriority(PRIO_PROCESS, 0, a.niceness);
    cpu_set_t cpus;
    std::memcpy(&cpus, a.cpus, sizeof cpus);
    if (CPU_COUNT(&cpus) > 0) sched_setaffinity(0, sizeof cpus, &cpus);
    for (int r = 0; r < RLIM_NLIMITS; ++r) {
        const auto resource = static_cast<__rlimit_resource>(r);
        rlimit wanted{a.limits[r].soft, a.limits[r].hard};
        if (setrlimit(resource, &wanted) == 0) continue;
        rlimit now{};
        if (getrlimit(resource, &now) != 0) continue;
        wanted.rlim_max = std::min(wanted.rlim_max, now.rlim_max);
        wanted.rlim_cur = std::min(wanted.rlim_cur, wanted.rlim_max);
        setrlimit(resource, &wanted);
    }
}

// Turns the forked child into the process the launcher would have started.
void BecomeTheCase(Request& request, int& argc, char**& argv)
{
    setpgid(0, 0); // the server stops the case and whatever it started together
    for (int i = 0; i < 3; ++i)
        dup2(request.streams[i], i);
    request.CloseStreams();
    for (int i = 0; i < 3; ++i)
        if (request.attributes.closedStreams & (1u << i)) close(i);
    TakeAttributes(request.attributes);
    TakeSignals(request.attributes);
    if (chdir(request.folder.c_str()) != 0) {
        std::perror(request.folder.c_str());
        _exit(127);
    }
    clearenv();
    for (const std::string& entry : request.environment)
        putenv(strdup(entry.c_str())); // the environment keeps the text for the process's life

    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    arguments = std::move(request.arguments);
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();
}

// A case under way: the launcher's connection (-1 once it has gone) and
// the child that runs it.
struct Running {
    int conn;
    pid_t child;
};

class Server {
public:
    explicit Server(std::string path) : path_(std::move(path)) {}

    // True in the server when it ends, false in a child about to run a case.
    bool Serve(int& argc, char**& argv);

private:
    bool Listen();
    void ReapChildren();
    void StopCasesWhoseLauncherWent(const std::vector<pollfd>& polled);
    bool StartCase(int& argc, char**& argv);
    void EndListening();

    std::string path_;
    int listener_ = -1;
    int signals_ = -1;
    ino_t socketNode_ = 0;
    std::vector<Running> running_;
};

bool Server::Listen()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat made{};
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 128) != 0 || stat(path_.c_str(), &made) != 0)
        return false;
    socketNode_ = made.st_ino;

    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnded, nullptr); // the case takes its launcher's mask
    signals_ = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
    return signals_ >= 0;
}

void Server::ReapChildren()
{
    signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) > 0) {
    }
    int status = 0;
    pid_t child;
    while ((child = waitpid(-1, &status, WNOHANG)) > 0) {
        const auto it = std::find_if(running_.begin(), running_.end(),
                                     [child](const Running& r) { return r.child == child; });
        if (it == running_.end()) continue;
        if (it->conn >= 0) {
            SendInt(it->conn, status);
            close(it->conn);
        }
        running_.erase(it);
    }
}

// A launcher sends nothing after its request: input or a hang-up means it
// ended (CTest's time limit), and its case ends with it.
void Server::StopCasesWhoseLauncherWent(const std::vector<pollfd>& polled)
{
    for (const pollfd& p : polled) {
        if (p.revents == 0 || p.fd == listener_ || p.fd == signals_) continue;
        for (Running& r : running_) {
            if (r.conn != p.fd) continue;
            kill(-r.child, SIGKILL);
            kill(r.child, SIGKILL);
            close(r.conn);
            r.conn = -1;
        }
    }
}

bool Server::StartCase(int& argc, char**& argv)
{
    const int conn = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return false;
    Request request;
    if (!ReceiveRequest(conn, request)) {
        close(conn);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(listener_);
        close(signals_);
        close(conn);
        for (const Running& r : running_)
            if (r.conn >= 0) close(r.conn);
        BecomeTheCase(request, argc, argv);
        return true;
    }
    request.CloseStreams();
    if (child < 0) {
        close(conn); // the launcher, told nothing, runs the case itself
        return false;
    }
    SendInt(conn, child);
    running_.push_back({conn, child});
    return false;
}

// The socket goes first, so that a launcher arriving now starts a new
// server or runs its case itself rather than wait on this one.
void Server::EndListening()
{
    struct stat now{};
    if (stat(path_.c_str(), &now) == 0 && now.st_ino == socketNode_) unlink(path_.c_str());
    close(listener_);
}

bool Server::Serve(int& argc, char**& argv)
{
    if (!Listen()) return true;
    for (;;) {
        std::vector<pollfd> polled{{listener_, POLLIN, 0}, {signals_, POLLIN, 0}};
        for (const Running& r : running_)
            if (r.conn >= 0) polled.push_back({r.conn, POLLIN, 0});
        const int ready = poll(polled.data(), polled.size(), running_.empty() ? kIdleMilliseconds : -1);
        if (ready == 0) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ReapChildren();
        StopCasesWhoseLauncherWent(polled);
        if ((polled[0].revents & POLLIN) && StartCase(argc, argv)) return false;
    }
    EndListening();
    return true;
}

} // namespace

bool ServeCasesIfAsked(int& argc, char**& argv)
{
    if (argc != 2 || std::strncmp(argv[1], kServeArgument, sizeof kServeArgument - 1) != 0) return false;
    Server server(argv[1] + sizeof kServeArgument - 1);
    return server.Serve(argc, argv);
}

} // namespace tectest
