/*
 * Wraps Unix message sockets and eventfd counters behind errno-style results. A server's Listen
 * binds a path, taking over a file whose server has gone, and Accept hands each connected
 * descriptor to a TSeqPacketSocket; a client's Connect reaches the same path. Every socket is
 * non-blocking and close-on-exec, so Send, Receive and Accept answer EAGAIN rather than block, and
 * Wait polls TWaitEvent handles together with the socket. The socket classes read an event's
 * descriptor directly as its friends.
 */
#include "platform/sys/SeqPacketSocket.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/sys/XdgFolders.h"
#include "platform/sys/SocketFiles.h"

namespace sys {

namespace {

// Non-blocking from the start: this is why Connect can fail with EAGAIN on a full queue instead of
// waiting inside connect.
int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Room for messages of a few megabytes where the system allows it; the
// system caps the value at its own limit.
void WidenBuffers(int fd)
{
    // Four megabytes asked for each direction; a refusal is ignored and the socket keeps its
    // default sizes.
    int size = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

} // namespace

// --- TWaitEvent ------------------------------------------------------------------

TWaitEvent::TWaitEvent()
{
    // The counter starts at zero; non-blocking so that Reset on a clear event returns at once
    // instead of blocking in read.
    FHandle = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FHandle < 0) throw rtl::Exception(std::string("Cannot create an event: ") + std::strerror(errno));
}

TWaitEvent::~TWaitEvent()
{
    if (FHandle >= 0) ::close(FHandle);
}

// Each write adds one: two Sets leave the counter at 2, and one Reset still clears it, which makes
// the event manual-reset however often it was set.
void TWaitEvent::Set()
{
    const uint64_t one = 1;
    // The counter only grows; a full counter is still signalled.
    while (::write(FHandle, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read takes the whole counter back to zero; on a clear event read fails with EAGAIN and the
// loop ends.
void TWaitEvent::Reset()
{
    uint64_t value = 0;
    while (::read(FHandle, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool TWaitEvent::IsSet() const
{
    return WaitFor(0);
}

// Polls for readability, which holds while the counter is above zero; nothing is read, so waiting
// never clears the event.
bool TWaitEvent::WaitFor(int timeoutMs) const
{
    pollfd p{FHandle, POLLIN, 0};
    return detail::PollRetry(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

// --- TSeqPacketSocket ------------------------------------------------------------

TSeqPacketSocket::~TSeqPacketSocket()
{
    Close();
}

// The moved-from object is left at -1, so its destructor's Close does nothing.
TSeqPacketSocket::TSeqPacketSocket(TSeqPacketSocket&& other) noexcept : FHandle(other.FHandle)
{
    other.FHandle = -1;
}

TSeqPacketSocket& TSeqPacketSocket::operator=(TSeqPacketSocket&& other) noexcept
{
    // The self-move check keeps Close from shutting the very handle being kept.
    if (this != &other) {
        Close();
        FHandle = other.FHandle;
        other.FHandle = -1;
    }
    return *this;
}

std::string TSeqPacketSocket::RuntimePath(const std::string& name)
{
    return TXdgFolders::Runtime() + name;
}

std::string TSeqPacketSocket::ComputerName()
{
    char name[256] = {};
    // Passing one byte less than the buffer keeps its last zero, so a truncated name still ends.
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

bool TSeqPacketSocket::Connect(const std::string& path, int waitMs, int& error)
{
    Close();
    error = 0;
    sockaddr_un address;
    if (!detail::MakeSocketAddress(path, address)) {
        error = ENAMETOOLONG;
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // A negative waitMs counts as zero: one attempt and no retry.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    for (;;) {
        // Each attempt takes a fresh socket and the failed one is closed; retries come every 5 ms,
        // so waitMs 20 gives about five attempts.
        int fd = NewSocket();
        if (fd < 0) {
            error = errno;
            return false;
        }
        WidenBuffers(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            FHandle = fd;
            return true;
        }
        // errno is saved before close, which may change it.
        error = errno;
        ::close(fd);
        // A full queue of waiting connections is the one state worth
        // waiting for; every other failure is final.
        if (error != EAGAIN && error != EINTR) return false;
        if (Clock::now() >= deadline) {
            error = EAGAIN;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TSeqPacketSocket::Close()
{
    if (FHandle >= 0) {
        ::shutdown(FHandle, SHUT_RDWR);
        ::close(FHandle);
        FHandle = -1;
    }
}

int TSeqPacketSocket::Send(const void* data, std::size_t count)
{
    if (FHandle < 0) return EBADF;
    for (;;) {
        ssize_t n = ::send(FHandle, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A message socket sends a message whole or not at all, so a short count is reported as
        // EMSGSIZE rather than resent in parts.
        if (n >= 0) return static_cast<std::size_t>(n) == count ? 0 : EMSGSIZE;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return EAGAIN;
        // A peer that closed with messages unread resets the connection:
        // for the sender it has gone all the same.
        if (errno == ECONNRESET) return EPIPE;
        return errno;
    }
}

std::size_t TSeqPacketSocket::MaxMessageSize(int handle)
{
    int size = 0;
    socklen_t length = sizeof size;
    // With a send buffer reported as 212992 bytes this answers 106496.
    if (handle < 0 || ::getsockopt(handle, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0) return 0;
    // A local message is refused beyond the send buffer, and one near that
    // size may never find room beside the system's bookkeeping of it (the
    // send then waits for ever): half the buffer goes through.
    return static_cast<std::size_t>(std::max(size, 0)) / 2;
}

int TSeqPacketSocket::Receive(std::string& message)
{
    if (FHandle < 0) return EBADF;
    for (;;) {
        // The size of the waiting message first, so that it is read whole.
        char probe = 0;
        // MSG_TRUNC makes the peek answer the full length of the waiting message although only one
        // byte is copied: a 3000-byte message answers 3000, and the buffer below is sized to take
        // it in one read.
        ssize_t size = ::recv(FHandle, &probe, 1, MSG_DONTWAIT | MSG_PEEK | MSG_TRUNC);
        if (size < 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) return EAGAIN;
            if (errno == ECONNRESET) return EPIPE;
            return errno;
        }
        if (size == 0) {
            // Either an empty message or the end of the peer; the peer's
            // end shows as a hang-up.
            pollfd p{FHandle, POLLIN | POLLRDHUP, 0};
            // A zero-timeout poll tells the two apart; without a hang-up the empty message is
            // taken below by a read of zero bytes.
            if (detail::PollRetry(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP))) {
                // Take what may still be queued before the end.
                ssize_t n = ::recv(FHandle, &probe, 1, MSG_DONTWAIT | MSG_PEEK | MSG_TRUNC);
                // A second peek catches a message that came in before the hang-up was seen;
                // nothing there means the peer's end is all that remains.
                if (n <= 0) return EPIPE;
                size = n;
            }
        }
        message.assign(static_cast<std::size_t>(size), '\0');
        ssize_t n = ::recv(FHandle, message.data(), message.size(), MSG_DONTWAIT);
        if (n < 0) {
            // An interrupted read starts over from the peek, so the size is taken afresh.
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) return EAGAIN;
            return errno;
        }
        message.resize(static_cast<std::size_t>(n));
        return 0;
    }
}

TSocketWait TSeqPacketSocket::Wait(const std::vector<const TWaitEvent*>& events, bool wantRead, bool wantWrite,
                                   int timeoutMs) const
{
    TSocketWait result;
    // Events come first and the socket last, so fds[i] answers events[i] and fds.back() is the
    // socket.
    std::vector<pollfd> fds;
    fds.reserve(events.size() + 1);
    for (const TWaitEvent* e : events) fds.push_back({e->FHandle, POLLIN, 0});
    // A closed socket, or one with nothing wanted, is left out and only the events are watched;
    // with neither, the poll only sleeps and ends as TimedOut.
    const bool haveSocket = FHandle >= 0 && (wantRead || wantWrite);
    if (haveSocket)
        fds.push_back({FHandle, static_cast<short>((wantRead ? POLLIN | POLLRDHUP : 0) | (wantWrite ? POLLOUT : 0)), 0});
    int n = detail::PollRetry(fds.data(), fds.size(), timeoutMs);
    if (n < 0) {
        result.Error = errno;
        return result;
    }
    if (n == 0) {
        result.TimedOut = true;
        return result;
    }
    // Only the lowest signalled index is reported; the others stay signalled for the next wait.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (fds[i].revents & POLLIN) {
            result.Event = static_cast<int>(i);
            break;
        }
    if (haveSocket) {
        const short r = fds.back().revents;
        // A peer that closed counts as readable so a reader wakes, and its Receive then answers
        // EPIPE.
        result.Readable = (r & (POLLIN | POLLRDHUP)) != 0;
        result.Writable = (r & POLLOUT) != 0;
        // POLLHUP and POLLERR come back even when not asked for, so HungUp can be set while the
        // socket was watched only for writing.
        result.HungUp = (r & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
    }
    return result;
}

// --- TSeqPacketListener ------------------------------------------------------------

TSeqPacketListener::~TSeqPacketListener()
{
    Close();
}

bool TSeqPacketListener::Listen(const std::string& path, int& error, int backlog)
{
    Close();
    error = 0;
    sockaddr_un address;
    if (!detail::MakeSocketAddress(path, address)) {
        error = ENAMETOOLONG;
        return false;
    }
    int fd = NewSocket();
    if (fd < 0) {
        error = errno;
        return false;
    }
    WidenBuffers(fd);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        // A socket file of a server that has gone answers no connection:
        // take its place.  A live server keeps its name.
        bool replaced = false;
        struct stat st{};
        // Only a socket file is probed; any other file at the path keeps the bind's EADDRINUSE. A
        // probe that connects, or finds the queue full (EAGAIN), means a live server.
        if (error == EADDRINUSE && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            int probe = NewSocket();
            const bool alive = probe >= 0 &&
                               (::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                                errno == EAGAIN);
            if (probe >= 0) ::close(probe);
            if (!alive && ::unlink(path.c_str()) == 0)
                replaced = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            // errno here comes from the failed unlink or the second bind.
            if (!replaced && !alive) error = errno;
        }
        if (!replaced) {
            ::close(fd);
            return false;
        }
        error = 0;
    }
    if (::listen(fd, backlog) != 0) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    // FPath is set only on success, so Close removes only a file this object bound.
    FHandle = fd;
    FPath = path;
    return true;
}

bool TSeqPacketListener::Accept(TSeqPacketSocket& client, int waitMs, const TWaitEvent* stop)
{
    if (FHandle < 0) return false;
    using Clock = std::chrono::steady_clock;
    // Unlike Connect, a negative waitMs means no limit here (left stays -1 below).
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    for (;;) {
        int fd = ::accept4(FHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            WidenBuffers(fd);
            client = TSeqPacketSocket();
            client.FHandle = fd;
            return true;
        }
        // ECONNABORTED is a client that left before being taken; the listener goes on waiting for
        // the next.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) return false;
        int left = -1;
        if (waitMs >= 0) {
            // The remaining time is measured afresh on each pass: with waitMs 100 and 60 ms gone,
            // the poll gets 40.
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (ms <= 0) return false;
            left = static_cast<int>(ms);
        }
        pollfd fds[2] = {{FHandle, POLLIN, 0}, {stop ? stop->FHandle : -1, POLLIN, 0}};
        // Without stop only the first entry is polled, so the -1 in the second is never looked at.
        int n = detail::PollRetry(fds, stop ? 2 : 1, left);
        if (n < 0) return false;
        // The stop event is not reset here, so it still stops a later Accept.
        if (stop && (fds[1].revents & POLLIN)) return false;
    }
}

void TSeqPacketListener::Close()
{
    detail::CloseSocketFile(FHandle, FPath);
}

} // namespace sys
