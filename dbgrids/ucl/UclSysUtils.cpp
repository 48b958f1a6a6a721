/*
 * Keeps a process-wide, singly linked list of named shared blocks, one node per distinct name with
 * a reference count, guarded by a lazily created critical section. AcquireSharedMemory either
 * raises the count of an existing node or opens or creates the block through the platform and
 * pushes a new node at the head. ReleaseSharedMemory finds the node by its address and drops a
 * count; at the last count it closes the block and unlinks the node. FinalizeUclSysUtils only
 * stops a new lock from being created. GUID text, zero-filling and module freeing are independent
 * helpers.
 */
#include "dbgrids/ucl/UclSysUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "dbgrids/ucl/UclSynch.h"
#include "dbgrids/ucl/UclSysInfo.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/NamedObjects.h"

namespace ucl {

namespace {

struct TMMFHandleListItem {
    TMMFHandleListItem* Next = nullptr;
    void* Memory = nullptr;
    sys::TSharedBlock Handle;
    std::string Name;
    // Counts acquisitions not yet released; a release that finds it below 2 removes the node.
    int References = 0;
};

TMMFHandleListItem* gHead = nullptr;
std::atomic<TUclIntfCriticalSection*> gListLock{nullptr};
std::atomic<bool> gFinalized{false};

[[noreturn]] void RaiseOSError(int err)
{
    throw rtl::EOSError("System Error.  Code: " + std::to_string(err) + ".\r\n" + sys::SystemErrorText(err));
}

// The view a desired access asks for; false for one without any right.
bool ShareAccessOf(uint32_t desiredAccess, sys::TShareAccess& access)
{
    // Write wins over copy and copy over read. kFileMapAllAccess includes the write bit and maps
    // read-write, while kFileMapCopy | kFileMapRead maps copy-on-write.
    if (desiredAccess & kFileMapWrite) access = sys::TShareAccess::ReadWrite;
    else if (desiredAccess & kFileMapCopy) access = sys::TShareAccess::CopyOnWrite;
    else if (desiredAccess & kFileMapRead) access = sys::TShareAccess::ReadOnly;
    else return false;
    return true;
}

} // namespace

std::shared_ptr<void> LockSharedMemoryList()
{
    // Racing first callers may each build a section; one compare_exchange succeeds, the losers
    // delete their own, and all then lock the winner.
    TUclIntfCriticalSection* lock = gListLock.load();
    if (!lock) {
        // After finalisation no lock is created, and the caller receives nullptr and holds
        // nothing.
        if (gFinalized) return nullptr;
        auto* fresh = new TUclIntfCriticalSection();
        TUclIntfCriticalSection* expected = nullptr;
        if (!gListLock.compare_exchange_strong(expected, fresh)) delete fresh;
        lock = gListLock.load();
    }
    return lock->Lock();
}

int AcquireSharedMemory(void*& p, const std::string& name, size_t size, uint32_t desiredAccess)
{
    p = nullptr;
    // The name rules apply only when the release classifies before 2000, which includes
    // wrlUnknown; in that case an empty name or one containing a backslash is refused.
    if (IsWindowsReleaseBefore2000(GetWindowsRelease()) && (name.empty() || name.find('\\') != std::string::npos))
        throw ESharedMemError("Invalid MMF name \"" + name + "\"");
    auto guard = LockSharedMemoryList();
    // A name that matches ignoring case reuses its node, ignoring size and desiredAccess.
    for (TMMFHandleListItem* it = gHead; it; it = it->Next)
        if (rtl::AnsiSameText(it->Name, name)) {
            ++it->References;
            p = it->Memory;
            return kErrorAlreadyExists;
        }
    sys::TShareAccess access{};
    // This runs after the list search, so an access with no rights still succeeds for a name
    // already in the list.
    if (!ShareAccessOf(desiredAccess, access)) RaiseOSError(EINVAL);
    auto item = std::make_unique<TMMFHandleListItem>();
    bool existed = false;
    // Creation is requested only when size > 0; existed reports a block that was already there,
    // possibly made by another process.
    int err = sys::OpenSharedBlock(name, size, size > 0, item->Handle, existed, access);
    if (err == ENOENT && size == 0) throw ESharedMemError("The MMF named \"" + name + "\" cannot be created empty");
    if (err) RaiseOSError(err);
    item->Memory = item->Handle.Memory;
    item->Name = name;
    item->References = 1;
    // The node joins the list only after the open succeeded; until release(), the unique_ptr frees
    // it if anything above throws.
    item->Next = gHead;
    p = item->Memory;
    gHead = item.release();
    return existed ? kErrorAlreadyExists : 0;
}

bool ReleaseSharedMemory(void*& p)
{
    if (!p) return true;
    auto guard = LockSharedMemoryList();
    // link points at the pointer that leads to the current node, so unlinking the head and
    // unlinking an inner node are the same assignment.
    TMMFHandleListItem** link = &gHead;
    for (TMMFHandleListItem* it = gHead; it; link = &it->Next, it = it->Next) {
        if (it->Memory != p) continue;
        if (it->References < 2) {
            sys::CloseSharedBlock(it->Handle);
            *link = it->Next;
            delete it;
        } else {
            --it->References;
        }
        p = nullptr;
        return true;
    }
    return false;
}

void FinalizeUclSysUtils()
{
    gFinalized = true;
    // The lock itself stays: a late release from another finalisation may
    // still take it.
}

std::string GuidToText(const TGUID& g)
{
    char buf[64];
    // Zero-padded upper-case hex in groups of 8, 4, 4, 2+2 and 6x2 digits; the 38 characters fit
    // the 64-byte buffer, and D1 = 0x1A gives 0000001A.
    std::snprintf(buf, sizeof buf, "{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}", g.D1, g.D2, g.D3, g.D4[0],
                  g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

void ZeroMemoryBlock(void* p, int64_t size)
{
    // A size of 0 or less does nothing.
    if (size > 0) std::memset(p, 0, static_cast<size_t>(size));
}

void FreeModuleHandle(sys::TModuleHandle& module)
{
    // The handle is reset to 0 in every case, so a second call does nothing.
    if (module != 0) sys::FreeModule(module);
    module = 0;
}

} // namespace ucl
