/*
 * Shared pieces of the socket classes: building an address from a path, closing a bound socket and
 * removing its file, owning one descriptor, and a poll that carries on after signals.
 */
#include "platform/sys/SocketFiles.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sys::detail {

bool MakeSocketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The >= keeps the last byte of sun_path zero from the memset, so the copied path stays
    // terminated.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

void CloseSocketFile(int& handle, std::string& path)
{
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
        // The file is removed only when a handle was open; the path is cleared either way.
        if (!path.empty()) ::unlink(path.c_str());
    }
    path.clear();
}

void TOwnedHandle::Reset(int handle)
{
    if (FHandle >= 0) ::close(FHandle);
    FHandle = handle;
}

int PollRetry(pollfd* fds, std::size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The deadline lets a poll cut short by a signal resume with only the time left; 0 stays 0 and
    // a negative timeout passes on as no limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int left = timeoutMs;
        if (timeoutMs > 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = ms < 0 ? 0 : static_cast<int>(ms);
        }
        int n = ::poll(fds, static_cast<nfds_t>(count), left);
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace sys::detail
