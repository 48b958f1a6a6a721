// A hang guard for a step that runs on the GUI thread: a watcher thread
// ends the test program, naming the step, when the step has cost more CPU
// time than its limit (a step stuck for days cannot fail by itself).  Never
// a speed check: the limit is a generous multiple of what the step needs,
// and the CPU clock does not run while a busy machine keeps the test
// waiting.  A step that hangs idle is ended by the test runner's limit.
//
//   tectest::THangWatch watch("Go to year -2000000000", 60);
//   Catalogue->GoToYearEdit(etSolarEclipse);
//   watch.Done();                      // or leave the scope
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "HangGuard.h"

namespace tectest {

class THangWatch {
public:
    THangWatch(std::string step, double seconds)
        : FStep(std::move(step)),
          FThread([this, limit = std::chrono::duration<double>(HangGuardSeconds(seconds))] {
              const auto start = CpuClock::now();
              std::unique_lock<std::mutex> lock(FLock);
              // Looks every tenth of a second: a condition variable cannot
              // wait on the CPU clock.
              while (!FWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return FDone; }))
                  if (CpuClock::now() - start >= limit) break;
              if (FDone) return;
              std::fprintf(stderr, "HANG: %s did not finish within %.0f s of CPU time\n", FStep.c_str(), limit.count());
              std::fflush(stderr);
              std::_Exit(3);
          })
    {
    }
    THangWatch(const THangWatch&) = delete;
    THangWatch& operator=(const THangWatch&) = delete;
    ~THangWatch() { Done(); }

    void Done()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
    }

private:
    std::string FStep;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

} // namespace tectest
