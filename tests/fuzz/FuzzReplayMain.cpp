// The replay driver: runs a fuzz target's inputs through its entry in the
// ordinary build, so the test suite replays every kept corpus and the
// target's structure-aware seeds without a fuzzing compiler.
//
//   <target> [--timeout S] [--memory-mb M] [--no-seeds] [--write-seeds DIR] INPUT...
//   <folder>_fuzz_replay <target> [options] INPUT...
//
// The fuzz targets of one test folder share a replay executable; <target> is
// a link to it named after the target, or the first argument names it.
// An INPUT is a file, a folder (its files, in name order) or a .tar.gz of a
// corpus.  Each input runs under a hang guard (--timeout, default 120 s,
// stretched on a sanitized build); outside the sanitizers the process's
// address space is limited (--memory-mb, default 4096), so an exhaustion ends
// in std::bad_alloc.  A crash, a hang or an exception that leaves the entry
// names the input and fails the run.  --write-seeds writes the target's own
// seeds into DIR for a campaign and runs nothing.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "FuzzReplay.h"
#include "common/HangGuard.h"

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The input being run, for the messages of the crash handler and the guard.
char g_current[512] = "(none)";

void WriteCurrent()
{
    const char prefix[] = "\nfuzz replay: failed while running input ";
    ssize_t r = write(2, prefix, sizeof prefix - 1);
    r = write(2, g_current, strlen(g_current));
    r = write(2, "\n", 1);
    (void)r;
}

void OnCrash(int sig)
{
    WriteCurrent();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ends the process when one input costs more CPU time than its limit.  The
// watcher looks every tenth of a second: a condition variable cannot wait on
// the CPU clock, and a limit of seconds needs no finer step.
class HangGuard {
public:
    explicit HangGuard(double seconds) : seconds_(seconds), thread_([this] { Watch(); }) {}
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Arm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = tectest::CpuClock::now() +
                    std::chrono::duration_cast<tectest::CpuClock::duration>(std::chrono::duration<double>(seconds_));
        armed_ = true;
        wake_.notify_all();
    }
    void Disarm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (!armed_) {
                wake_.wait(lock);
                continue;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            if (armed_ && !stop_ && tectest::CpuClock::now() >= deadline_) {
                std::fprintf(stderr, "\nfuzz replay: input ran over %.0f s of CPU time (a hang)", seconds_);
                WriteCurrent();
                std::_Exit(3);
            }
        }
    }
    double seconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    tectest::CpuClock::time_point deadline_{};
    bool armed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

struct Options {
    double timeout = 120;
    long memoryMb = 4096;
    bool seeds = true;
    std::string writeSeeds;
    std::vector<std::string> inputs;
};

struct Totals {
    long count = 0;
    long seeds = 0;
    double slowest = 0;
    std::string slowestName;
};

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One read into a string of the file's size: a stream copy would grow and
// copy a seed of hundreds of MB several times.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::string bytes(ec ? 0 : static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The whole of a gzip file, unpacked.
std::string ReadGzip(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::string out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    const bool failed = n < 0;
    gzclose(f);
    if (failed) throw std::runtime_error("damaged archive " + path);
    return out;
}

// Calls `each(name, bytes)` for every regular file of a tar archive.
template <typename Each>
void ForEachTarMember(const std::string& tar, const std::string& archive, Each each)
{
    std::size_t at = 0;
    while (at + 512 <= tar.size()) {
        const char* h = tar.data() + at;
        if (h[0] == '\0') break;
        const std::string name(h, strnlen(h, 100));
        const std::size_t size = std::strtoull(std::string(h + 124, 12).c_str(), nullptr, 8);
        const char type = h[156];
        at += 512;
        if (at + size > tar.size()) throw std::runtime_error("damaged archive " + archive);
        if (type == '0' || type == '\0') each(archive + ":" + name, tar.substr(at, size));
        at += (size + 511) / 512 * 512;
    }
}

class Replay {
public:
    Replay(const tecfuzz::ReplayEntries& target, const Options& o)
        : target_(target), guard_(tectest::HangGuardSeconds(o.timeout))
    {
    }

    void Run(const std::string& name, const std::string& bytes)
    {
        std::snprintf(g_current, sizeof g_current, "%s (%zu bytes)", name.c_str(), bytes.size());
        const auto start = Clock::now();
        guard_.Arm();
        try {
            target_.testOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "\nfuzz replay: an exception left the target: %s", e.what());
            WriteCurrent();
            std::exit(1);
        } catch (...) {
            std::fprintf(stderr, "\nfuzz replay: an exception left the target");
            WriteCurrent();
            std::exit(1);
        }
        guard_.Disarm();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ++totals_.count;
        if (seconds > totals_.slowest) {
            totals_.slowest = seconds;
            totals_.slowestName = name;
        }
    }

    void RunInput(const std::string& input)
    {
        if (EndsWith(input, ".tar.gz")) {
            ForEachTarMember(ReadGzip(input), input, [&](const std::string& n, const std::string& b) { Run(n, b); });
        } else if (fs::is_directory(input)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(input))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) Run(f.string(), ReadFile(f));
        } else if (fs::is_regular_file(input)) {
            Run(input, ReadFile(input));
        } else {
            throw std::runtime_error("no such input: " + input);
        }
    }

    void RunSeeds()
    {
        const long before = totals_.count;
        target_.seeds([&](const std::string& name, const std::string& bytes) { Run("seed " + name, bytes); });
        totals_.seeds = totals_.count - before;
    }

    const Totals& totals() const { return totals_; }

private:
    const tecfuzz::ReplayEntries& target_;
    HangGuard guard_;
    Totals totals_;
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--timeout") o.timeout = std::stod(value());
        else if (a == "--memory-mb") o.memoryMb = std::stol(value());
        else if (a == "--no-seeds") o.seeds = false;
        else if (a == "--write-seeds") o.writeSeeds = value();
        else if (!a.empty() && a[0] == '-') throw std::runtime_error("unknown option " + a);
        else o.inputs.push_back(a);
    }
    return o;
}

int WriteSeeds(const tecfuzz::ReplayEntries& target, const std::string& dir)
{
    fs::create_directories(dir);
    long count = 0;
    target.seeds([&](const std::string& name, const std::string& bytes) {
        std::ofstream out(fs::path(dir) / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write seed " + name);
        ++count;
    });
    std::printf("%ld seeds written to %s\n", count, dir.c_str());
    return 0;
}

void LimitMemory(long megabytes)
{
    if (tectest::kSanitizedBuild || megabytes <= 0) return;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(megabytes) << 20;
    setrlimit(RLIMIT_AS, &limit);
}

// A private temporary folder, home and runtime folder for whatever a reader
// writes, removed at the end; the caller's own settings stay untouched.
class PrivateRoot {
public:
    PrivateRoot()
    {
        std::string pattern = (fs::temp_directory_path() / "tec-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        root_ = pattern;
        for (const auto& [dir, variable] : {std::pair{"t", "TMPDIR"}, {"h", "HOME"}, {"r", "XDG_RUNTIME_DIR"}}) {
            fs::create_directories(root_ / dir);
            fs::permissions(root_ / dir, fs::perms::owner_all, fs::perm_options::replace);
            setenv(variable, (root_ / dir).c_str(), 1);
        }
    }
    ~PrivateRoot()
    {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

private:
    fs::path root_;
};

void CatchCrashes()
{
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, OnCrash);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrent);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    const auto* target = tectest::ChooseProgram(tecfuzz::kReplayTargets, tecfuzz::kReplayTargetCount, argc, argv);
    if (!target) return 2;
    try {
        const Options o = ParseOptions(argc, argv);
        if (!o.writeSeeds.empty()) return WriteSeeds(target->program, o.writeSeeds);
        LimitMemory(o.memoryMb);
        CatchCrashes();
        PrivateRoot root;
        Replay replay(target->program, o);
        const auto start = Clock::now();
        for (const auto& input : o.inputs) replay.RunInput(input);
        if (o.seeds) replay.RunSeeds();
        const Totals& t = replay.totals();
        std::printf("fuzz replay: %ld inputs (%ld of them the target's seeds) in %.1f s; slowest %.2f s: %s\n",
                    t.count, t.seeds, std::chrono::duration<double>(Clock::now() - start).count(), t.slowest,
                    t.slowestName.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz replay: %s\n", e.what());
        return 2;
    }
}
