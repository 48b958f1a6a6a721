// Helpers of the sockets that live as files in the runtime folder.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

struct pollfd;
struct sockaddr_un;

namespace sys::detail {

// Fills a socket address for the path; false when the path is empty or too
// long for one.
bool MakeSocketAddress(const std::string& path, sockaddr_un& address);

// Closes a bound socket and removes its file; afterwards handle is -1 and
// path empty.
void CloseSocketFile(int& handle, std::string& path);

// An open handle, closed when its holder goes or closes it; a move hands
// it over and leaves -1 behind.
class TOwnedHandle {
public:
    TOwnedHandle() = default;
    explicit TOwnedHandle(int handle) : FHandle(handle) {}
    ~TOwnedHandle() { Close(); }
    TOwnedHandle(TOwnedHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}
    TOwnedHandle& operator=(TOwnedHandle&& other) noexcept
    {
        if (this != &other) Reset(std::exchange(other.FHandle, -1));
        return *this;
    }
    int Get() const { return FHandle; }
    // Closes the handle held and holds handle instead.
    void Reset(int handle);
    void Close() { Reset(-1); }

private:
    int FHandle = -1;
};

// A poll of count handles that a signal does not end: it goes on for what
// is left of timeoutMs (negative: without limit).
int PollRetry(pollfd* fds, std::size_t count, int timeoutMs);

} // namespace sys::detail
