// One holder's share of the bytes that values and stores hold together
// (VariantHeldBytes): a string list's line, a memory stream's buffer, an
// item's text.  Set to what the holder holds now; given back when it goes.
// A copy holds nothing until it is set; a move hands the share over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

class THeldShare {
public:
    THeldShare() = default;
    THeldShare(const THeldShare&) {}
    THeldShare(THeldShare&& o) noexcept : FBytes(o.FBytes) { o.FBytes = 0; }
    THeldShare& operator=(const THeldShare&) { return *this; }
    THeldShare& operator=(THeldShare&& o) noexcept
    {
        if (this != &o) {
            Set(0);
            FBytes = o.FBytes;
            o.FBytes = 0;
        }
        return *this;
    }
    ~THeldShare() { Set(0); }
    std::size_t Bytes() const { return FBytes; }
    void Set(std::size_t bytes)
    {
        if (bytes != FBytes) Add(static_cast<int64_t>(bytes) - static_cast<int64_t>(FBytes));
        FBytes = bytes;
    }

private:
    static void Add(int64_t delta) noexcept;
    std::size_t FBytes = 0;
};

} // namespace rtl
