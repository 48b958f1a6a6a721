// The messages between a test case's launcher (tec_case_client) and the
// case server inside a test executable (CaseServer.cpp).
//
// Starting a test executable costs about 0.15 s of CPU time before main:
// the dynamic loader maps and relocates the Qt libraries and the binary.
// CTest starts one process per test case, thousands in all, so the launcher
// asks a server that has done that work once to fork a child for the case
// instead.  The child is a fresh process as far as the case can tell: its
// own standard streams (the launcher's, passed over the socket), working
// folder, environment and arguments, and the launcher exits with the
// child's status (a signal included).
//
// A request is one header with the launcher's standard streams attached
// (SCM_RIGHTS) and what else a process inherits (ProcessAttributes), then
// `size` bytes: the working folder, the header's count of arguments and the
// environment, each text ended by a zero byte (an argument may be empty:
// the count, not a text, ends the list).  The reply is the process id of
// the case's group (4 bytes) once the case is started, then the case's wait
// status (4 bytes) once it has ended.
//
// Each case is a member of a process group of its own, whose leader is
// another child of the server (see GroupLeader in CaseServer.cpp): the case
// does not lead a group, as a test run directly by CTest does not, and
// whatever it started can be stopped with it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace tectest::cases {

inline constexpr std::uint32_t kMagic = 0x54454333; // "TEC3"
// A request larger than this is refused (an environment is a few kB).
inline constexpr std::uint32_t kMaxRequest = 4u << 20;

// What a process inherits from its parent besides its streams, folder,
// environment and arguments, and a forked case can take from its launcher.
// (What it could not take back from a server started with other values —
// niceness, resource limits, scheduling, namespaces — names a server of
// its own instead: see the launcher's socket name.)
struct ProcessAttributes {
    std::uint32_t fileMask;       // umask
    std::uint64_t ignoredSignals; // bit s - 1: signal s is ignored
    std::uint64_t blockedSignals; // bit s - 1: signal s is blocked
    std::uint32_t closedStreams;  // bit i: the launcher's stream i was closed
    std::uint8_t cpus[128];       // the affinity, as a cpu_set_t
};

struct RequestHeader {
    std::uint32_t magic;
    std::uint32_t size;
    std::uint32_t arguments;
    ProcessAttributes attributes;
};

// The argument that turns a test executable into a case server.
inline constexpr char kServeArgument[] = "--tec-case-server=";
// The write end of a pipe the launcher that starts a server hands it as
// this descriptor: the server writes one byte once it listens, and the
// pipe's end (the server ended, or never started) tells the launcher that
// none will.
inline constexpr int kReadyStream = 3;

// Reads exactly `size` bytes; false at the end of the stream or on an error.
inline bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace tectest::cases
