#include "CaseServer.h"

#include "CaseProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/LocalSocket.h"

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
void SendInt(sys::TLocalSocket& conn, std::int32_t value)
{
    (void)conn.SendAll(&value, sizeof value);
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

// A connection whose request is still arriving.  Requests are read as
// their bytes come, beside every other connection, so that a peer that is
// slow or silent holds up nothing but itself.
struct Pending {
    sys::TLocalSocket conn;
    std::int64_t deadline = 0; // milliseconds on the monotonic clock
    RequestHeader header{};
    std::size_t headerGot = 0;
    std::string body;
    std::size_t bodyGot = 0;
    Request request;
};

std::int64_t NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

enum class ReadStep { More, Whole, Broken };

// Reads what has arrived of the header; the launcher's three streams come
// with its first bytes.
ReadStep ReadHeaderPart(Pending& p)
{
    int error = 0;
    std::vector<int> received;
    const long got = p.conn.Receive(reinterpret_cast<char*>(&p.header) + p.headerGot, sizeof p.header - p.headerGot,
                                    error, &received);
    if (got < 0) return error == EAGAIN || error == EINTR ? ReadStep::More : ReadStep::Broken;
    if (!received.empty()) {
        p.request.CloseStreams(); // only one set of streams is taken
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (i < 3) p.request.streams[i] = received[i];
            else close(received[i]); // more than a launcher sends
        }
    }
    if (got == 0) return ReadStep::Broken;
    p.headerGot += static_cast<std::size_t>(got);
    if (p.headerGot < sizeof p.header) return ReadStep::More;
    const bool sound = p.header.magic == kMagic && p.header.size <= kMaxRequest &&
                       std::none_of(std::begin(p.request.streams), std::end(p.request.streams),
                                    [](int fd) { return fd < 0; });
    if (!sound) return ReadStep::Broken;
    p.body.resize(p.header.size);
    return ReadStep::More;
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

// Reads what has arrived of the request; Whole once all of it is in.
ReadStep ReadRequestPart(Pending& p)
{
    if (p.headerGot < sizeof p.header) {
        const ReadStep step = ReadHeaderPart(p);
        if (step != ReadStep::More || p.headerGot < sizeof p.header) return step;
    }
    if (p.bodyGot < p.body.size()) {
        int error = 0;
        const long got = p.conn.Receive(p.body.data() + p.bodyGot, p.body.size() - p.bodyGot, error);
        if (got < 0) return error == EAGAIN || error == EINTR ? ReadStep::More : ReadStep::Broken;
        if (got == 0) return ReadStep::Broken;
        p.bodyGot += static_cast<std::size_t>(got);
        if (p.bodyGot < p.body.size()) return ReadStep::More;
    }
    if (!ParseBody(p.body, p.header.arguments, p.request)) return ReadStep::Broken;
    p.request.attributes = p.header.attributes;
    return ReadStep::Whole;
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

// The launcher's file mask and processors.  (Its niceness, limits and the
// like name a server of their own: a case cannot take them back from a
// server started with others.)
void TakeAttributes(const ProcessAttributes& a)
{
    umask(static_cast<mode_t>(a.fileMask));
    cpu_set_t cpus;
    std::memcpy(&cpus, a.cpus, sizeof cpus);
    if (CPU_COUNT(&cpus) > 0) sched_setaffinity(0, sizeof cpus, &cpus);
}

// Turns the forked child into the process the launcher would have started.
void BecomeTheCase(Request& request, int& argc, char**& argv)
{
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
    // The entries as they came, repeated names and entries without '='
    // included (putenv would merge or drop them); they live as long as the
    // process.
    static std::vector<std::string> entries;
    static std::vector<char*> environment;
    entries = std::move(request.environment);
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    environ = environment.data();

    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    arguments = std::move(request.arguments);
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();
}

// The leader of a case's process group: a process that does nothing else
// until the server kills it.  The case is a member of the group, not its
// leader, as a test run directly by CTest is (setsid() succeeds in it), and
// the server stops the whole group at the time limit.  The leader shares
// the server's memory (nothing is copied to start it) and runs on a small
// stack of its own with every signal blocked, so that a signal the case
// sends to its group (kill(0, ...)) leaves it in place.
struct GroupLeader {
    static constexpr std::size_t kStackBytes = 64 * 1024;

    pid_t pid = 0;
    void* stack = nullptr;

    // A started leader; pid 0 when none could be started.
    static GroupLeader Start()
    {
        GroupLeader leader;
        leader.stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (leader.stack == MAP_FAILED) return {};
        sigset_t all, kept;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, &kept);
        leader.pid = clone(Wait, static_cast<char*>(leader.stack) + kStackBytes, CLONE_VM | SIGCHLD, nullptr);
        sigprocmask(SIG_SETMASK, &kept, nullptr);
        if (leader.pid <= 0) {
            munmap(leader.stack, kStackBytes);
            return {};
        }
        setpgid(leader.pid, leader.pid);
        return leader;
    }

    // Once the leader has been reaped.
    void Free() const { munmap(stack, kStackBytes); }

private:
    // Only system calls: the leader shares the server's memory, its
    // thread-local data included.  It holds none of the server's files (a
    // launcher learns that its server died from its connection's end).
    static int Wait(void*)
    {
        syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0ul, 0ul, 0ul); // it ends with the server
        syscall(SYS_close_range, 0u, ~0u, 0u);
        for (;;)
            syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 0);
    }
};

// Tells the launcher that started this server that it listens, when one
// did (a pipe at kReadyStream).
void TellItListens()
{
    struct stat ready{};
    if (fstat(kReadyStream, &ready) != 0 || !S_ISFIFO(ready.st_mode)) return;
    const char listening = 1;
    (void)!write(kReadyStream, &listening, 1);
    close(kReadyStream);
}

// A case under way: the launcher's connection (-1 once it has gone), the
// child that runs it and its process group.
struct Running {
    sys::TLocalSocket conn;
    pid_t child;
    pid_t group;
};

class Server {
public:
    explicit Server(std::string path) : path_(std::move(path)) {}

    // True in the server when it ends, false in a child about to run a case.
    bool Serve(int& argc, char**& argv);

private:
    bool Listen();
    int PollTimeout() const;
    std::vector<sys::TInputWatch> Polled() const;
    void ReapChildren();
    void StopCasesWhoseLauncherWent(const std::vector<sys::TInputWatch>& polled);
    void AcceptRequests();
    bool ReadRequests(const std::vector<sys::TInputWatch>& polled, int& argc, char**& argv);
    void DropLateRequests();
    bool StartCase(Pending& pending, int& argc, char**& argv);
    void EndListening();

    std::string path_;
    sys::TLocalListener listener_;
    int signals_ = -1;
    ino_t socketNode_ = 0;
    std::vector<Running> running_;
    std::vector<GroupLeader> leaders_;
    // The leader of the next case's group, started while a case runs
    // rather than on the way to starting one (pid 0 when there is none).
    GroupLeader spare_;
    std::vector<Pending> pending_;
};

bool Server::Listen()
{
    int error = 0;
    struct stat made{};
    if (!listener_.Listen(path_, 128, error) || stat(path_.c_str(), &made) != 0) return false;
    socketNode_ = made.st_ino;

    // The server waits for its children: an ignored SIGCHLD inherited from
    // the launcher that started it would have the system reap them unseen.
    std::signal(SIGCHLD, SIG_DFL);
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnded, nullptr); // the case takes its launcher's mask
    signals_ = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals_ < 0) return false;
    TellItListens();
    return true;
}

// Until the next request's deadline; with nothing to do, until the idle
// limit; with cases under way, until one ends.
int Server::PollTimeout() const
{
    if (!pending_.empty()) {
        std::int64_t first = pending_.front().deadline;
        for (const Pending& p : pending_)
            first = std::min(first, p.deadline);
        return static_cast<int>(std::clamp<std::int64_t>(first - NowMilliseconds(), 0, kIdleMilliseconds));
    }
    return running_.empty() ? kIdleMilliseconds : -1;
}

// The listener, the children's signal, the running cases' launchers, then
// the requests still arriving, in this order.
std::vector<sys::TInputWatch> Server::Polled() const
{
    std::vector<sys::TInputWatch> polled{{listener_.Handle()}, {signals_}};
    for (const Running& r : running_)
        if (r.conn.IsOpen()) polled.push_back({r.conn.Handle()});
    for (const Pending& p : pending_)
        polled.push_back({p.conn.Handle()});
    return polled;
}

void Server::ReapChildren()
{
    signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) > 0) {
    }
    int status = 0;
    pid_t child;
    while ((child = waitpid(-1, &status, WNOHANG)) > 0) {
        const auto leader = std::find_if(leaders_.begin(), leaders_.end(),
                                         [child](const GroupLeader& l) { return l.pid == child; });
        if (leader != leaders_.end()) {
            leader->Free();
            leaders_.erase(leader);
            continue;
        }
        if (child == spare_.pid) { // killed before a case had it
            spare_.Free();
            spare_ = {};
            continue;
        }
        const auto it = std::find_if(running_.begin(), running_.end(),
                                     [child](const Running& r) { return r.child == child; });
        if (it == running_.end()) continue;
        if (it->conn.IsOpen()) SendInt(it->conn, status);
        // Only the leader: what the case started and left in its group
        // runs on, as it would after a direct run.
        if (it->group != it->child) kill(it->group, SIGKILL);
        running_.erase(it);
    }
}

// A launcher sends nothing after its request: input or a hang-up means it
// ended (CTest's time limit), and its case ends with it.
void Server::StopCasesWhoseLauncherWent(const std::vector<sys::TInputWatch>& polled)
{
    for (const sys::TInputWatch& p : polled) {
        if (!p.Ready || p.Handle == listener_.Handle() || p.Handle == signals_) continue;
        for (Running& r : running_) {
            if (!r.conn.IsOpen() || r.conn.Handle() != p.Handle) continue;
            kill(-r.group, SIGKILL);
            kill(r.child, SIGKILL);
            r.conn.Close();
        }
    }
}

void Server::AcceptRequests()
{
    for (sys::TLocalSocket conn = listener_.Accept(); conn.IsOpen(); conn = listener_.Accept()) {
        Pending p;
        p.conn = std::move(conn);
        p.deadline = NowMilliseconds() + kRequestSeconds * 1000;
        pending_.push_back(std::move(p));
    }
}

// Reads what came on each request; starts each that is whole.  True in a
// child about to run its case.
bool Server::ReadRequests(const std::vector<sys::TInputWatch>& polled, int& argc, char**& argv)
{
    for (const sys::TInputWatch& fd : polled) {
        if (!fd.Ready) continue;
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const Pending& p) { return p.conn.Handle() == fd.Handle; });
        if (it == pending_.end()) continue;
        const ReadStep step = ReadRequestPart(*it);
        if (step == ReadStep::More) continue;
        Pending whole = std::move(*it);
        pending_.erase(it);
        if (step == ReadStep::Broken) {
            whole.request.CloseStreams();
            whole.conn.Close();
        } else if (StartCase(whole, argc, argv)) {
            return true;
        }
    }
    return false;
}

// A request not whole by its deadline is dropped: its launcher, if it is
// one, then runs the case itself.
void Server::DropLateRequests()
{
    const std::int64_t now = NowMilliseconds();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        it->request.CloseStreams();
        it = pending_.erase(it);
    }
}

bool Server::StartCase(Pending& pending, int& argc, char**& argv)
{
    const GroupLeader leader = spare_.pid > 0 ? std::exchange(spare_, {}) : GroupLeader::Start();
    const pid_t child = fork();
    if (child == 0) {
        listener_.Close();
        close(signals_);
        pending.conn.Close();
        for (Running& r : running_)
            r.conn.Close();
        for (Pending& p : pending_) {
            p.request.CloseStreams();
            p.conn.Close();
        }
        // Without a leader the case leads a group of its own.
        if (setpgid(0, leader.pid) != 0) setpgid(0, 0);
        BecomeTheCase(pending.request, argc, argv);
        return true;
    }
    pending.request.CloseStreams();
    if (leader.pid > 0) leaders_.push_back(leader);
    if (child < 0) {
        if (leader.pid > 0) kill(leader.pid, SIGKILL);
        pending.conn.Close(); // the launcher, told nothing, runs the case itself
        return false;
    }
    // Before the case may run, whichever of the two gets there first.
    pid_t group = leader.pid > 0 ? leader.pid : child;
    if (setpgid(child, group) != 0) {
        group = child;
        setpgid(child, child);
    }
    SendInt(pending.conn, group);
    running_.push_back({std::move(pending.conn), child, group});
    spare_ = GroupLeader::Start();
    return false;
}

// The socket goes first, so that a launcher arriving now starts a new
// server or runs its case itself rather than wait on this one.
void Server::EndListening()
{
    struct stat now{};
    if (stat(path_.c_str(), &now) == 0 && now.st_ino == socketNode_) unlink(path_.c_str());
    listener_.Close();
}

bool Server::Serve(int& argc, char**& argv)
{
    if (!Listen()) return true;
    for (;;) {
        std::vector<sys::TInputWatch> polled = Polled();
        const int ready = sys::WaitForInput(polled, PollTimeout());
        if (ready == 0 && pending_.empty()) break;
        if (ready < 0) break;
        ReapChildren();
        StopCasesWhoseLauncherWent(polled);
        if (ReadRequests(polled, argc, argv)) return false;
        DropLateRequests();
        if (polled[0].Ready) AcceptRequests();
    }
    EndListening();
    for (const GroupLeader& leader : leaders_)
        kill(leader.pid, SIGKILL);
    if (spare_.pid > 0) kill(spare_.pid, SIGKILL);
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
