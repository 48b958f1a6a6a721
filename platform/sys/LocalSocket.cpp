/*
 * Implements the Unix-domain stream sockets directly over POSIX calls. Connect and Listen build
 * the address through detail::MakeSocketAddress, and sends retry past EINTR with MSG_NOSIGNAL set.
 * File descriptors travel as one SCM_RIGHTS control message, and TakeHandles gives received ones
 * to the caller or closes them. WaitForInput builds one pollfd per watch in the same order, so
 * index i of each matches.
 */
#include "platform/sys/LocalSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/SocketFiles.h"

namespace sys {

namespace {

// The most files one receive takes; more that come with it are closed.
constexpr std::size_t kMaxReceivedHandles = 16;

// The files of a received message's control data, appended to handles
// (closed when there is no handles to take them).
void TakeHandles(msghdr& message, std::vector<int>* handles)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // Count from the payload length: three descriptors of 4-byte int give CMSG_LEN(12) -
        // CMSG_LEN(0) = 12 bytes, so count is 3.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int handle = -1;
            // Copied byte-wise rather than read through an int pointer, so the alignment of the
            // control data does not matter.
            std::memcpy(&handle, CMSG_DATA(c) + i * sizeof(int), sizeof handle);
            if (handles) handles->push_back(handle);
            else ::close(handle);
        }
    }
}

} // namespace

// --- TLocalSocket ------------------------------------------------------------------

TLocalSocket TLocalSocket::Connect(const std::string& path)
{
    sockaddr_un address;
    if (!detail::MakeSocketAddress(path, address)) return TLocalSocket();
    TLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A failed connect leaves a closed socket, so callers only test IsOpen.
    if (socket.IsOpen() && ::connect(socket.Handle(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        socket.Close();
    return socket;
}

bool TLocalSocket::SendAll(const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // send may take fewer bytes than asked, so the loop advances by what was put; EINTR
        // retries the same bytes, while 0 or any other error (EAGAIN on a non-blocking socket too)
        // ends with false.
        const ssize_t put = ::send(Handle(), at, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

long TLocalSocket::SendWithHandles(const void* data, std::size_t size, const std::vector<int>& handles)
{
    const std::size_t handleBytes = handles.size() * sizeof(int);
    std::vector<char> control(CMSG_SPACE(handleBytes));
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The buffer is always sized, but attached only when there are handles, so a plain send
    // carries no control message.
    if (!handles.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(handleBytes);
        std::memcpy(CMSG_DATA(c), handles.data(), handleBytes);
    }
    ssize_t sent;
    do {
        // Only EINTR is retried; a short send is returned as it is, and the rest must go in a
        // later send.
        sent = ::sendmsg(Handle(), &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

long TLocalSocket::Receive(void* data, std::size_t size, int& error, std::vector<int>* handles)
{
    // Aligned for cmsghdr so CMSG_FIRSTHDR may point into it; room for kMaxReceivedHandles
    // descriptors.
    alignas(cmsghdr) char control[CMSG_SPACE(kMaxReceivedHandles * sizeof(int))];
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT keeps this call from waiting even on a socket made by Connect; MSG_CMSG_CLOEXEC
    // marks received descriptors close-on-exec.
    const ssize_t got = ::recvmsg(Handle(), &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (got < 0) {
        error = errno;
        return -1;
    }
    error = 0;
    TakeHandles(message, handles);
    return got;
}

// --- TLocalListener ----------------------------------------------------------------

bool TLocalListener::Listen(const std::string& path, int backlog, int& error)
{
    sockaddr_un address;
    error = detail::MakeSocketAddress(path, address) ? 0 : ENAMETOOLONG;
    // The earlier handle is closed before the path error returns, so a failed Listen never leaves
    // an old socket listening.
    FHandle.Close();
    if (error != 0) return false;
    FHandle.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int handle = FHandle.Get();
    if (handle >= 0 && ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(handle, backlog) == 0)
        return true;
    // errno is taken before Close, from whichever of socket, bind or listen failed.
    error = errno;
    Close();
    return false;
}

TLocalSocket TLocalListener::Accept()
{
    if (!IsListening()) return TLocalSocket();
    // The listening socket does not wait, so with no connection pending accept4 gives -1 and the
    // result is a closed socket.
    return TLocalSocket(::accept4(FHandle.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

// --- waiting -----------------------------------------------------------------------

int WaitForInput(std::vector<TInputWatch>& watches, int timeoutMs)
{
    std::vector<pollfd> polled;
    polled.reserve(watches.size());
    for (const TInputWatch& w : watches) polled.push_back({w.Handle, POLLIN, 0});
    const int ready = detail::PollRetry(polled.data(), polled.size(), timeoutMs);
    // A timeout or failed poll (ready 0 or -1) leaves every watch not ready, whatever revents
    // holds.
    for (std::size_t i = 0; i < watches.size(); ++i) watches[i].Ready = ready > 0 && polled[i].revents != 0;
    return ready;
}

} // namespace sys
