// Saves that fail part-way: every file the process writes is cut off at the
// k-th byte (the operating system's file size limit), and the check that the
// file saved before is still whole and nothing else is left in its folder.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace tectest {

// While alive, a write past byte k of any file fails (EFBIG) instead of
// raising the signal that would end the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// While alive, the process checks files as an unprivileged user (65534) would:
// a process running as root switches its effective user for the time.
// Acting() is false where it may not switch.
class TActingAsUnprivilegedUser {
public:
    TActingAsUnprivilegedUser()
    {
        if (::geteuid() != 0) {
            FActing = true;
            return;
        }
        FSwitched = FActing = ::seteuid(65534) == 0;
    }
    ~TActingAsUnprivilegedUser()
    {
        if (FSwitched && ::seteuid(0) != 0) std::terminate();
    }
    TActingAsUnprivilegedUser(const TActingAsUnprivilegedUser&) = delete;
    TActingAsUnprivilegedUser& operator=(const TActingAsUnprivilegedUser&) = delete;
    bool Acting() const { return FActing; }

private:
    bool FActing = false;
    bool FSwitched = false;
};

// A folder any user may write, removed with its content when let go.  The
// test run's own temporary folder may be closed to other users: this one is
// made in the system's.
class TSharedScratchDir {
public:
    TSharedScratchDir()
    {
        std::string pattern = "/tmp/tec-shared-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            FPath = pattern;
            ::chmod(pattern.c_str(), 0777);
        }
    }
    ~TSharedScratchDir()
    {
        std::error_code ignored;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
    }
    TSharedScratchDir(const TSharedScratchDir&) = delete;
    TSharedScratchDir& operator=(const TSharedScratchDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A save routine by name: it writes the file it is given, and may raise or
// end silently when the write fails.  Extension: the one the routine gives
// its files.  Earlier, when set, writes the file the save finds there (a
// routine that reads or adds to what is there needs a file of its kind);
// without it that file is a line of text.
struct TSaveRoutine {
    std::string Name;
    std::function<void(const std::string& fileName)> Save;
    std::string Extension = ".file";
    std::function<void(const std::string& fileName)> Earlier = nullptr;  // writes the earlier file; none: a text file
};

// Writes the file a routine finds before its save and gives its bytes.
inline std::string WriteEarlierFile(const TSaveRoutine& r, const std::filesystem::path& target)
{
    if (r.Earlier) {
        r.Earlier(target.string());
    } else {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << "the file saved before\r\n";
    }
    return ReadText(target);
}

inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// A file its owner made read-only, in a folder anyone may write, is kept
// whole by the routine run as an unprivileged user, and nothing is left beside
// it.  Where the process may not act as such a user, says so and checks nothing.
inline void ExpectReadOnlyFileKept(const TSaveRoutine& r)
{
    const TSharedScratchDir shared;
    const std::filesystem::path& dir = shared.Path();
    SCOPED_TRACE("a read-only file");
    const auto target = dir / ("kept" + r.Extension);
    const std::string earlier = WriteEarlierFile(r, target);
    ::chmod(target.c_str(), 0444);
    {
        TActingAsUnprivilegedUser user;
        if (!user.Acting() || ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            std::printf("[ note ] %s: read-only target not checked (cannot act as an unprivileged user here)\n",
                        r.Name.c_str());
        } else {
            try {
                r.Save(target.string());
            } catch (...) {
                // Raised or silent, as the routine does: the files tell.
            }
        }
    }
    EXPECT_EQ(ReadText(target), earlier);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{target.filename().string()});
}

// For each routine: the whole file it writes (over its earlier file, when
// the routine has one) is measured, then for writes
// cut at byte 0, 1, 64 and half the file's size, the earlier file of the
// name must keep its bytes and be the only entry of its folder.
inline void ExpectSavesNeverDestroy(const std::vector<TSaveRoutine>& routines)
{
    for (const TSaveRoutine& r : routines) {
        SCOPED_TRACE(r.Name);
        const auto dir = ScratchDir("failing-save");
        const std::string full = (dir / ("full" + r.Extension)).string();
        try {
            if (r.Earlier) WriteEarlierFile(r, full);
            r.Save(full);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the whole save failed: " << e.what();
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(full)) << "the whole save wrote no file";
        const auto size = std::filesystem::file_size(full);
        ASSERT_GE(size, 2u) << "the routine must write at least two bytes";
        // The whole save goes, with what it wrote beside the file (pictures).
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
        for (const rlim_t k : {rlim_t{0}, rlim_t{1}, rlim_t{64}, static_cast<rlim_t>(size / 2)}) {
            if (k >= size) continue;
            SCOPED_TRACE("cut at byte " + std::to_string(k));
            const auto target = dir / ("saved" + r.Extension);
            const std::string earlier = WriteEarlierFile(r, target);
            {
                TFileSizeLimit limit(k);
                try {
                    r.Save(target.string());
                } catch (...) {
                    // Raised or silent, as the routine does: the files tell.
                }
            }
            EXPECT_EQ(ReadText(target), earlier);
            EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{target.filename().string()});
        }
        ExpectReadOnlyFileKept(r);
    }
}

// A writer that may change its source for the time of a save (reads a page
// back from a cache file, rewrites a setting, shows what is hidden), with
// the source it saves: State describes everything a user would see of it.
struct TSourceUnderSave {
    std::function<void(const std::string& fileName)> Save;
    std::function<std::string()> State;
    std::shared_ptr<void> Keep;   // the source itself, kept alive with the two
};

struct TSourceKeepingSave {
    std::string Name;
    std::function<TSourceUnderSave()> Make;
    std::string Extension = ".file";
    // Whether two saves of one source write the same bytes (not so for a
    // package stamped with the time of the save).
    bool SameBytesAgain = true;
};

// Where two texts first differ, for a message that stays short.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    auto around = [i](const std::string& t) { return i < t.size() ? t.substr(i, 60) : std::string("(end)"); };
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(i) + ": \"" + around(a) + "\" / \"" + around(b) + "\"";
}

// For each writer: a save cut at several bytes leaves its source as it was,
// and the next save with room writes the same bytes as a save that never
// failed.
inline void ExpectFailedSavesKeepTheSource(const std::vector<TSourceKeepingSave>& writers)
{
    for (const TSourceKeepingSave& w : writers) {
        SCOPED_TRACE(w.Name);
        const auto dir = ScratchDir("source-kept");
        const std::string full = (dir / ("full" + w.Extension)).string();
        std::string before;
        std::uintmax_t size = 0;
        {
            TSourceUnderSave source = w.Make();
            before = source.State();
            source.Save(full);
            const std::string after = source.State();
            EXPECT_TRUE(after == before) << "after a save that succeeded: " << FirstDifference(before, after);
            size = std::filesystem::file_size(full);
        }
        const std::string whole = ReadText(full);
        ASSERT_GE(size, 8u);
        for (const std::uintmax_t k : {std::uintmax_t{1}, size / 4, size / 2, size * 3 / 4, size - 1}) {
            SCOPED_TRACE("cut at byte " + std::to_string(k));
            TSourceUnderSave source = w.Make();
            const auto target = dir / ("cut" + w.Extension);
            bool failed = false;
            {
                TFileSizeLimit limit(static_cast<rlim_t>(k));
                try {
                    source.Save(target.string());
                } catch (...) {
                    failed = true;
                }
            }
            EXPECT_TRUE(failed) << "the cut save was taken as done";
            const std::string afterFailed = source.State();
            EXPECT_TRUE(afterFailed == before) << FirstDifference(before, afterFailed);
            source.Save(target.string());
            const std::string again = ReadText(target);
            if (w.SameBytesAgain) {
                EXPECT_TRUE(again == whole) << "the save after the failed one: " << FirstDifference(whole, again);
            }
            std::filesystem::remove(target);
        }
    }
}

} // namespace tectest
