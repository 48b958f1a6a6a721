// Saves that fail part-way: every file the process writes is cut off at the
// k-th byte (the operating system's file size limit), and the check that the
// file saved before is still whole and nothing else is left in its folder.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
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

// A save routine by name: it writes the file it is given, and may raise or
// end silently when the write fails.  Extension: the one the routine gives
// its files.
struct TSaveRoutine {
    std::string Name;
    std::function<void(const std::string& fileName)> Save;
    std::string Extension = ".file";
};

inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// For each routine: the whole file it writes is measured, then for writes
// cut at byte 0, 1, 64 and half the file's size, the earlier file of the
// name must keep its bytes and be the only entry of its folder.
inline void ExpectSavesNeverDestroy(const std::vector<TSaveRoutine>& routines)
{
    const std::string earlier = "the file saved before\r\n";
    for (const TSaveRoutine& r : routines) {
        SCOPED_TRACE(r.Name);
        const auto dir = ScratchDir("failing-save");
        const std::string full = (dir / ("full" + r.Extension)).string();
        try {
            r.Save(full);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the whole save failed: " << e.what();
            continue;
        }
        const auto size = std::filesystem::file_size(full);
        ASSERT_GE(size, 2u) << "the routine must write at least two bytes";
        std::filesystem::remove(full);
        for (const rlim_t k : {rlim_t{0}, rlim_t{1}, rlim_t{64}, static_cast<rlim_t>(size / 2)}) {
            if (k >= size) continue;
            SCOPED_TRACE("cut at byte " + std::to_string(k));
            const auto target = dir / ("saved" + r.Extension);
            {
                std::ofstream out(target, std::ios::binary | std::ios::trunc);
                out << earlier;
            }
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
    }
}

} // namespace tectest
