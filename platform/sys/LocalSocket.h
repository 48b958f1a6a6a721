// Byte-stream sockets between processes of one computer: Unix domain
// sockets of type SOCK_STREAM, named by a file path, that can carry open
// files (their descriptors) along with their bytes.  A socket or listener
// owns its handle and closes it when it goes; the socket file stays where it
// was made (its owner removes it).  Error codes are the C library's errno
// values; no call raises SIGPIPE.  Every handle made here is closed on exec.
//
//     sys::TLocalListener server;
//     int error = 0;
//     server.Listen("/tmp/x/server", 128, error);          // accepts without waiting
//     sys::TLocalSocket client = sys::TLocalSocket::Connect("/tmp/x/server");
//     client.SendAll("hi", 2);
//     sys::TLocalSocket peer = server.Accept();            // closed: none is waiting
//     char got[2];
//     long n = peer.Receive(got, sizeof got, error);       // 2, or -1 with EAGAIN
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sys/SocketFiles.h"

namespace sys {

class TLocalSocket {
public:
    TLocalSocket() = default;
    // Takes over an open socket's handle.
    explicit TLocalSocket(int handle) : FHandle(handle) {}

    // A socket whose sends and receives wait, connected to the listener at
    // path; closed when the path is too long for a socket or nobody
    // listens there.
    static TLocalSocket Connect(const std::string& path);
    bool IsOpen() const { return FHandle.Get() >= 0; }
    // The system's number of the open socket, -1 when closed.
    int Handle() const { return FHandle.Get(); }
    void Close() { FHandle.Close(); }

    // Sends all of data (on a socket that does not wait, what fits now):
    // false when the peer has gone or the send failed.
    bool SendAll(const void* data, std::size_t size);
    // Sends data with the open files of handles attached, in one call: the
    // count of bytes sent (the files go with the first of them), -1 on an
    // error.
    long SendWithHandles(const void* data, std::size_t size, const std::vector<int>& handles);
    // Takes up to size bytes of what has arrived, without waiting: their
    // count, 0 when the peer has closed its end, -1 with error set (EAGAIN
    // or EINTR: nothing yet).  Files that came with them are appended to
    // handles, which then owns them; without handles such files are closed.
    long Receive(void* data, std::size_t size, int& error, std::vector<int>* handles = nullptr);

private:
    detail::TOwnedHandle FHandle;
};

// The listening side: a socket bound to a path, from which connected
// sockets are taken without waiting.
class TLocalListener {
public:
    // The socket closes when the listener goes; its file stays.
    // Listens at path, which must not exist yet (EADDRINUSE); false and
    // error set on failure (ENAMETOOLONG for a path too long for a socket).
    bool Listen(const std::string& path, int backlog, int& error);
    bool IsListening() const { return FHandle.Get() >= 0; }
    int Handle() const { return FHandle.Get(); }
    // The next connection waiting, as a socket that does not wait; a closed
    // socket when none is waiting.
    TLocalSocket Accept();
    void Close() { FHandle.Close(); }

private:
    detail::TOwnedHandle FHandle;
};

// A handle to wait on, and whether it became ready.
struct TInputWatch {
    int Handle = -1;
    bool Ready = false;  // input, the peer's end or an error waits on it
};

// Waits until one of the watched handles is ready, for up to timeoutMs
// (negative: without limit; a signal does not end the wait early).  Sets
// each watch's Ready and answers how many are ready, 0 when the time ran
// out, -1 with errno set on a failed wait.
int WaitForInput(std::vector<TInputWatch>& watches, int timeoutMs);

} // namespace sys
