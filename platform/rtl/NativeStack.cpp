#include "platform/rtl/NativeStack.h"

#include <pthread.h>

#include <cstdint>

namespace rtl {

namespace {

constexpr std::size_t kUnknownLeft = 8u << 20;

struct TStackBounds {
    std::uintptr_t low = 0;  // above the guard pages; 0 when the system does not tell
    std::size_t size = 0;    // usable bytes
};

// The calling thread's stack (it grows down), learnt once per thread.
const TStackBounds& StackBounds()
{
    thread_local const TStackBounds bounds = [] {
        TStackBounds b;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
        void* addr = nullptr;
        std::size_t size = 0;
        std::size_t guard = 0;
        const bool ok = pthread_attr_getstack(&attr, &addr, &size) == 0;
        pthread_attr_getguardsize(&attr, &guard);
        pthread_attr_destroy(&attr);
        if (!ok || size <= guard) return b;
        b.low = reinterpret_cast<std::uintptr_t>(addr) + guard;
        b.size = size - guard;
        return b;
    }();
    return bounds;
}

} // namespace

std::size_t NativeStackLeft()
{
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t low = StackBounds().low;
    if (low == 0 || frame <= low) return low == 0 ? kUnknownLeft : 0;
    return frame - low;
}

std::size_t NativeStackSize()
{
    const TStackBounds& b = StackBounds();
    return b.low == 0 ? kUnknownLeft : b.size;
}

} // namespace rtl
