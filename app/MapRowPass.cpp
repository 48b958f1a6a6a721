#include "app/MapRowPass.h"

#include <sched.h>

namespace app {

// The cores the process may run on (a process pinned to two cores of eight
// gets two threads: more would only wait for each other's rows), or every
// core when the mask cannot be read.
int DefaultMapThreads()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int n = CPU_COUNT(&mask);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

} // namespace app
