/*
 * Implements the file and folder routines over POSIX calls and std::filesystem. Existence tests go
 * through stat, and path pieces are cut at the last "/". A search reads a whole folder at
 * FindFirst, keeps the names MatchesMask accepts, sorts them and hands them out one at a time from
 * a FindState shared through TSearchRec::FindHandle; FindClose drops it. Reads of regular files go
 * through OpenRegularFile, held by the TRegularFile guard, and atomic writes go through
 * TAtomicFileStream.
 */
#include "platform/rtl/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace fs = std::filesystem;

namespace rtl {

// stat follows symbolic links, so a link to a file counts as a file; an empty name is refused
// before any call.
bool FileExists(const std::string& fileName)
{
    struct stat st{};
    return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir)
{
    struct stat st{};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir)
{
    if (dir.empty()) return false;
    std::error_code ec;
    // The error code is ignored because the result is judged by DirectoryExists afterwards, which
    // is also true for a folder that was already there.
    fs::create_directories(fs::path(ExcludeTrailingPathDelimiter(dir)), ec);
    return DirectoryExists(dir);
}

bool CreateDir(const std::string& dir) { return ::mkdir(dir.c_str(), 0777) == 0; }
bool RemoveDir(const std::string& dir) { return ::rmdir(dir.c_str()) == 0; }
bool DeleteFile(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }
bool RenameFile(const std::string& oldName, const std::string& newName)
{
    // Like the original, renaming onto an existing file fails.
    if (FileExists(newName) || DirectoryExists(newName)) return false;
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    // An existing folder of that name also blocks the copy.
    if (failIfExists && (FileExists(to) || DirectoryExists(to))) return false;
    // Through a temporary beside the target: a copy that fails part-way
    // leaves the earlier file whole and nothing beside it.
    try {
        TFileStream source(from, fmOpenRead | fmShareDenyWrite, TFileKinds::RegularOnly);
        WriteFileAtomic(to, [&source](TStream& out) { out.CopyFrom(source, 0); });
        return true;
    } catch (const Exception&) {
        return false;
    }
}

int64_t FileSize(const std::string& fileName)
{
    struct stat st{};
    // -1 for any stat failure, not only a missing file.
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Whole seconds in the local zone, without milliseconds; in a zone at UTC, t = 0 gives 1970-01-01
// 00:00, day 25569.
static TDateTime LocalFromUnix(time_t t)
{
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    return EncodeDate(tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday) +
           EncodeTime(tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec, 0);
}

TDateTime FileDateTime(const std::string& fileName)
{
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) return 0;
    return LocalFromUnix(st.st_mtime);
}

std::string ExtractFilePath(std::string_view fileName)
{
    // "a/b/c.txt" gives "a/b/"; a name without "/" gives "".
    auto p = fileName.rfind(PathDelim);
    return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view fileName)
{
    auto p = fileName.rfind(PathDelim);
    if (p == std::string_view::npos) return {};
    // "/x" gives "/" rather than "", so the root stays a folder.
    if (p == 0) return "/";
    return std::string(fileName.substr(0, p));
}

std::string ExtractFileName(std::string_view fileName)
{
    auto p = fileName.rfind(PathDelim);
    return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName)
{
    auto slash = fileName.rfind(PathDelim);
    auto dot = fileName.rfind('.');
    // A dot before the last "/" belongs to a folder: "a.d/file" gives "", while ".bashrc" gives
    // ".bashrc" and "file." gives ".".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext)
{
    std::string cur = ExtractFileExt(fileName);
    // "a/b.txt" with ".map" gives "a/b.map"; with no extension the new one is appended.
    return std::string(fileName.substr(0, fileName.size() - cur.size())) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    // An empty path becomes "/".
    if (r.empty() || r.back() != PathDelim) r += PathDelim;
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    while (r.size() > 1 && r.back() == PathDelim) r.pop_back();
    return r;
}

std::string ExpandFileName(std::string_view fileName)
{
    fs::path p(fileName);
    if (p.is_relative()) p = fs::current_path() / p;
    // Normalising is textual only: "x/../y" becomes "<cwd>/y" without resolving links.
    return p.lexically_normal().string();
}

std::string GetCurrentDir()
{
    std::error_code ec;
    return fs::current_path(ec).string();
}

std::string ExecutableDir()
{
    char buf[PATH_MAX];
    // readlink does not add a terminator, so one byte is kept free for buf[n] = 0.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return IncludeTrailingPathDelimiter(GetCurrentDir());
    buf[n] = 0;
    return ExtractFilePath(std::string(buf));
}

std::string ExecutableFileName()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return std::string(buf);
}

std::string TempDir()
{
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp".
    return IncludeTrailingPathDelimiter(t && *t ? t : "/tmp");
}

std::string CreateTempFile(std::string_view folder, std::string_view prefix)
{
    std::string dir = folder.empty() ? TempDir() : IncludeTrailingPathDelimiter(folder);
    std::string tmpl = dir + std::string(prefix) + "XXXXXX";
    // mkstemp overwrites the six X characters in place, so it needs a writable, terminated copy of
    // the template.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + tmpl + "\". " + std::strerror(errno));
    ::close(fd);
    return std::string(name.data());
}

bool MatchesMask(std::string_view name, std::string_view mask)
{
    // Iterative wildcard match with back-tracking to the last "*".
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    // Folds only ASCII a to z; other bytes must match exactly.
    auto eq = [](char a, char b) {
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        return a == b;
    };
    while (n < name.size()) {
        // Example, "ab.map" against "*.MAP": the "*" records starM 0, each failed try moves starN
        // on by one, and from starN 2 the rest matches with case ignored.
        if (m < mask.size() && (mask[m] == '?' || eq(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // "*.*" matches names without a dot too, as on the original platform.
    if (m < mask.size() && mask.substr(m) == ".*") return true;
    // Stars left at the mask's end were skipped above, so "abc" also matches "abc**".
    return m == mask.size();
}

namespace {
// dir keeps its trailing "/" (or is empty), so dir + name is a usable path; next indexes the
// sorted names still to hand out, and attr is the caller's filter.
struct FindState {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
    int attr = 0;
};

// Entries that vanished since listing fail stat and are skipped. Folders and dot-named files are
// skipped unless faDirectory or faHidden was asked for. "." and ".." are never marked hidden.
bool FillRec(FindState& st, TSearchRec& rec)
{
    while (st.next < st.names.size()) {
        const std::string& name = st.names[st.next++];
        std::string full = st.dir + name;
        struct stat s{};
        if (::stat(full.c_str(), &s) != 0) continue;
        int a = 0;
        if (S_ISDIR(s.st_mode)) a |= faDirectory;
        if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= faHidden;
        // Read-only means the running process cannot write the entry.
        if (::access(full.c_str(), W_OK) != 0) a |= faReadOnly;
        if (!S_ISDIR(s.st_mode)) a |= faArchive;
        // The filter only excludes: a returned entry may carry attributes the caller did not ask
        // for, such as faReadOnly.
        if ((a & faDirectory) && !(st.attr & faDirectory)) continue;
        if ((a & faHidden) && !(st.attr & faHidden)) continue;
        rec.Name = name;
        rec.Size = static_cast<int64_t>(s.st_size);
        rec.Attr = a;
        rec.Time = LocalFromUnix(s.st_mtime);
        return true;
    }
    return false;
}
} // namespace

int FindFirst(const std::string& path, int attr, TSearchRec& rec)
{
    // FindHandle is a shared_ptr<void>, so copies of the record share the position; FindNext casts
    // it back.
    auto st = std::make_shared<FindState>();
    st->dir = ExtractFilePath(path);
    std::string mask = ExtractFileName(path);
    st->attr = attr;
    // A bare mask with no folder searches the current folder; an unreadable folder gives ENOENT
    // whatever the cause.
    DIR* d = ::opendir(st->dir.empty() ? "." : st->dir.c_str());
    if (!d) return ENOENT;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (MatchesMask(name, mask)) st->names.push_back(name);
    }
    ::closedir(d);
    // Byte order, so "B" comes before "a".
    std::sort(st->names.begin(), st->names.end());
    rec.FindHandle = st;
    // The handle is set even when nothing matched, so FindClose still applies.
    return FillRec(*st, rec) ? 0 : ENOENT;
}

int FindNext(TSearchRec& rec)
{
    // Without a prior FindFirst the handle is empty and the result is ENOENT.
    auto st = std::static_pointer_cast<FindState>(rec.FindHandle);
    if (!st) return ENOENT;
    return FillRec(*st, rec) ? 0 : ENOENT;
}

void FindClose(TSearchRec& rec) { rec.FindHandle.reset(); }

std::vector<std::string> ListFiles(const std::string& dir, std::string_view mask, bool withDirs)
{
    std::vector<std::string> out;
    TSearchRec rec;
    // Hidden files are included; folders only when withDirs.
    int attr = faAnyFile & ~(withDirs ? 0 : faDirectory);
    std::string base = IncludeTrailingPathDelimiter(dir);
    if (FindFirst(base + std::string(mask), attr, rec) == 0) {
        do {
            // continue in a do-while goes to the condition, so FindNext still runs.
            if (rec.Name == "." || rec.Name == "..") continue;
            if ((rec.Attr & faDirectory) && !withDirs) continue;
            out.push_back(rec.Name);
        } while (FindNext(rec) == 0);
    }
    FindClose(rec);
    return out;
}

std::string ReadFileBytes(const std::string& fileName)
{
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::string data;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved because close may change it before the message is built.
            int err = errno;
            ::close(fd);
            throw EReadError("Cannot read file \"" + fileName + "\". " + std::strerror(err));
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

namespace {

[[noreturn]] void RefuseFile(const std::string& fileName, bool creating, const std::string& reason)
{
    // The message reads "Cannot open file "<name>". <reason>" or the same with "create".
    const std::string message = (creating ? "Cannot create file \"" : "Cannot open file \"") + fileName + "\". " + reason;
    if (creating) throw EFCreateError(message);
    throw EFOpenError(message);
}

bool NamesOtherThanARegularFile(const std::string& fileName)
{
    struct stat st{};
    // A missing name gives false, so a file that O_CREAT will make passes.
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

void RefuseNonRegularFile(const std::string& fileName, bool creating)
{
    if (NamesOtherThanARegularFile(fileName)) RefuseFile(fileName, creating, "Not a regular file");
}

int OpenRegularFile(const std::string& fileName, int flags, bool creating)
{
    // Looked at first, so that no device is opened at all; the open does
    // not wait, for a pipe put there in between.
    RefuseNonRegularFile(fileName, creating);
    // O_NONBLOCK keeps a pipe with no writer from blocking the open; O_NOCTTY stops a terminal
    // becoming the controlling one.
    const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        // A pipe opened for writing with no reader.
        if (err == ENXIO && NamesOtherThanARegularFile(fileName)) RefuseFile(fileName, creating, "Not a regular file");
        RefuseFile(fileName, creating, std::strerror(err));
    }
    struct stat st{};
    // fstat checks what was actually opened, so something swapped in after the first stat is still
    // refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        RefuseFile(fileName, creating, "Not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// A descriptor of a regular file opened for reading, closed on leaving.
struct TRegularFile {
    int Fd = -1;
    // When OpenRegularFile raises, no object exists and no close runs.
    explicit TRegularFile(const std::string& fileName) : Fd(OpenRegularFile(fileName, O_RDONLY, false)) {}
    ~TRegularFile() { ::close(Fd); }
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;
};

} // namespace

std::string ReadRegularFile(const std::string& fileName, std::size_t maxBytes)
{
    TRegularFile file(fileName);
    std::string data;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(file.Fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is read while building the message, before unwinding closes the descriptor.
            throw EReadError("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
        }
        if (n == 0) break;
        // data.size() never exceeds maxBytes, so the subtraction cannot wrap. With maxBytes
        // 100000, data 65536 and a read of 65536, 65536 > 34464 raises. A file of exactly maxBytes
        // passes; with maxBytes 0 only an empty file passes.
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) throw EOutOfMemory("Out of memory");
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

void WriteFileAtomic(const std::string& fileName, std::string_view bytes, TFileKinds kinds)
{
    TAtomicFileStream out(fileName, kinds);
    const auto size = static_cast<int64_t>(bytes.size());
    // Empty bytes skip the write and still commit an empty file.
    if (size > 0 && out.Write(bytes.data(), size) != size)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    // Commit runs only after every byte was written; a raise above skips it.
    out.Commit();
}

} // namespace rtl
