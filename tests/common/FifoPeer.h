// A named pipe for tests of code that must refuse one.  A call that opens
// it and waits for a peer would hold the test idle for good, so after a
// wait a peer opens the other end and reads whatever is written, until the
// pipe is removed: such a call then returns, and the test sees what it did
// with the pipe (Released() tells that the peer had to step in) instead of
// hanging.  The wait is only a hang guard: a call that refuses the pipe
// never needs the peer, however slow the machine.
//
//   tectest::TFifoPeer fifo(dir + "/pipe");
//   EXPECT_THROW(OpenSomehow(fifo.Path()), rtl::EFOpenError);
//   EXPECT_FALSE(fifo.Released());
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "HangGuard.h"

namespace tectest {

class TFifoPeer {
public:
    explicit TFifoPeer(std::string path, double seconds = 5)
        : FPath(std::move(path)), FMade(::mkfifo(FPath.c_str(), 0600) == 0),
          FThread([this, wait = std::chrono::duration<double>(HangGuardSeconds(seconds))] { Serve(wait); })
    {
    }
    TFifoPeer(const TFifoPeer&) = delete;
    TFifoPeer& operator=(const TFifoPeer&) = delete;
    ~TFifoPeer()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
        ::unlink(FPath.c_str());
    }

    const std::string& Path() const { return FPath; }
    bool Made() const { return FMade; }
    bool Released() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FReleased;
    }

private:
    void Serve(std::chrono::duration<double> wait)
    {
        std::unique_lock<std::mutex> lock(FLock);
        if (FWake.wait_for(lock, wait, [this] { return FDone; })) return;
        FReleased = true;
        const int fd = ::open(FPath.c_str(), O_RDWR | O_NONBLOCK);
        char buf[4096];
        while (!FWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return FDone; }))
            while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
            }
        if (fd >= 0) ::close(fd);
    }

    std::string FPath;
    bool FMade;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    bool FReleased = false;
    std::thread FThread;
};

} // namespace tectest
