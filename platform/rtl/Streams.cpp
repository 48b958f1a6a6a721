#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace rtl {

// --- TStream --------------------------------------------------------------

int64_t TStream::Size()
{
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count > 0 && ReadUpTo(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    const auto* at = static_cast<const char*>(buffer);
    while (count > 0) {
        const int64_t n = Write(at, count);
        if (n <= 0) throw EWriteError(WriteErrorMessage());
        at += n;
        count -= n;
    }
}

// Read may move fewer bytes than asked (a pipe, a socket): it is asked
// again for the rest until the count is read or it gives nothing.
int64_t TStream::ReadUpTo(void* buffer, int64_t count)
{
    auto* at = static_cast<char*>(buffer);
    int64_t got = 0;
    while (got < count) {
        const int64_t n = Read(at + got, count - got);
        if (n < 0) throw EReadError("Stream read error");
        if (n == 0) break;
        got += n;
    }
    return got;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    int64_t done = 0;
    char buf[65536];
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += n;
    }
    return done;
}

std::string TStream::ReadAll()
{
    std::string out;
    char buf[65536];
    while (true) {
        int64_t n = Read(buf, sizeof buf);
        if (n < 0) throw EReadError("Stream read error");
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// --- THandleStream / TFileStream -----------------------------------------

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            FWriteError = errno;
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

std::string THandleStream::FileWriteErrorMessage(const std::string& fileName) const
{
    const std::string message = "Cannot write file \"" + fileName + "\".";
    return FWriteError ? message + " " + std::strerror(FWriteError) : message;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(offset), whence));
}

void THandleStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(std::string("Stream size cannot be changed. ") + std::strerror(errno));
    if (Position() > newSize) SetPosition(newSize);
}

TFileStream::TFileStream(const std::string& fileName, uint32_t mode, TFileKinds kinds)
    : THandleStream(-1), FFileName(fileName)
{
    const bool creating = (mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (creating) flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 3) == fmOpenWrite) flags |= O_WRONLY;
    else if ((mode & 3) == fmOpenReadWrite) flags |= O_RDWR;
    else flags |= O_RDONLY;
    if (kinds == TFileKinds::RegularOnly) {
        FHandle = OpenRegularFile(fileName, flags, creating);
        return;
    }
    if (creating) {
        FHandle = ::open(fileName.c_str(), flags, 0666);
        if (FHandle < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
        return;
    }
    FHandle = ::open(fileName.c_str(), flags);
    if (FHandle < 0)
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    struct stat st{};
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0) ::close(FHandle);
}

// --- TAtomicFileStream ---------------------------------------------------

namespace {

bool IsSpecialFile(const std::string& fileName)
{
    struct stat st{};
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A link to a file without a name of its own (an open descriptor under
// /proc, a deleted file) leads to no folder a replacement could be made in.
bool IsLinkToUnnamedFile(const std::string& fileName)
{
    struct stat st{};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    if (::stat(fileName.c_str(), &st) != 0) return false;  // a dangling link
    char* resolved = ::realpath(fileName.c_str(), nullptr);
    if (!resolved) return true;
    std::free(resolved);
    return false;
}

// The permissions a replacing file gets: those of the file it replaces, or
// the usual mode of a new file under the user's umask.
mode_t ModeFor(const std::string& fileName)
{
    struct stat st{};
    if (::stat(fileName.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A symbolic link is followed: the file it names is replaced, and the
// link stays.
std::string LinkTarget(const std::string& fileName)
{
    struct stat st{};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return fileName;
    char* resolved = ::realpath(fileName.c_str(), nullptr);
    if (!resolved) return fileName;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string DirectoryOf(const std::string& fileName)
{
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string NameOf(const std::string& fileName)
{
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The rename would replace a file its owner made read-only, as long as the
// folder may be written: an existing target must be writable by this
// process, else the save raises the file-creation error before it writes.
void RefuseUnwritableTarget(const std::string& target, const std::string& fileName)
{
    if (::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) != 0) return;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& fileName, TFileKinds kinds)
    : THandleStream(-1), FFileName(fileName), FTarget(LinkTarget(fileName))
{
    // Devices, pipes and files reached only through a descriptor are
    // written in place: a rename cannot replace them.
    if (IsSpecialFile(fileName) || IsLinkToUnnamedFile(fileName)) {
        if (kinds == TFileKinds::RegularOnly) {
            FHandle = OpenRegularFile(fileName, O_WRONLY | O_TRUNC, true);
            return;
        }
        FHandle = ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (FHandle < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
        return;
    }
    RefuseUnwritableTarget(FTarget, fileName);
    // The temporary's name is the target's, cut so that with its dot and
    // suffix it stays within the 255 bytes a file name may have: a target
    // named up to that limit can be saved too.
    constexpr std::size_t nameLimit = 255, added = 8;
    std::string pattern = DirectoryOf(FTarget) + "." + NameOf(FTarget).substr(0, nameLimit - added) + ".XXXXXX";
    FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FHandle < 0)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    FTempName = pattern;
}

TAtomicFileStream::~TAtomicFileStream()
{
    if (!FDone) Discard();
}

void TAtomicFileStream::Discard()
{
    FDone = true;
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
}

void TAtomicFileStream::Fail(int err)
{
    Discard();
    throw EFCreateError("Cannot create file \"" + FFileName + "\". " + std::strerror(err));
}

void TAtomicFileStream::Commit()
{
    if (FDone) return;
    if (FTempName.empty()) {
        const int closed = ::close(FHandle);
        FHandle = -1;
        if (closed != 0) Fail(errno);
        FDone = true;
        return;
    }
    if (::fsync(FHandle) != 0) Fail(errno);
    ::fchmod(FHandle, ModeFor(FTarget));
    const int closed = ::close(FHandle);
    FHandle = -1;
    if (closed != 0) Fail(errno);
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0) Fail(errno);
    FDone = true;
}

void WriteFileAtomic(const std::string& fileName, const std::function<void(TStream&)>& write, TFileKinds kinds)
{
    TAtomicFileStream out(fileName, kinds);
    write(out);
    out.Commit();
}

// --- memory streams -------------------------------------------------------

template <typename Container>
int64_t TBufferStream<Container>::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FPosition >= Size()) return 0;
    int64_t n = std::min<int64_t>(count, Size() - FPosition);
    // The buffer may be the stream's own memory (a stream loaded from itself).
    std::memmove(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

template <typename Container>
int64_t TBufferStream<Container>::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    if (FPosition + count > Size()) {
        // The bytes may lie in the stream's own memory (a stream saved into
        // itself): growing moves that memory, so they are copied first.
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        const auto* begin = reinterpret_cast<const uint8_t*>(FData.data());
        if (bytes >= begin && bytes < begin + FData.size()) {
            std::vector<uint8_t> copy(bytes, bytes + count);
            FData.resize(static_cast<std::size_t>(FPosition + count));
            std::memcpy(FData.data() + FPosition, copy.data(), static_cast<std::size_t>(count));
            FPosition += count;
            Counted();
            return count;
        }
        FData.resize(static_cast<std::size_t>(FPosition + count));
        Counted();
    }
    std::memmove(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

template <typename Container>
int64_t TBufferStream<Container>::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : Size();
    int64_t p = base + offset;
    if (p < 0) return -1;
    FPosition = p;
    return FPosition;
}

template <typename Container>
void TBufferStream<Container>::SetSize(int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    FData.resize(static_cast<std::size_t>(newSize));
    Counted();
    if (FPosition > newSize) FPosition = newSize;
}

template class TBufferStream<std::vector<uint8_t>>;
template class TBufferStream<std::string>;

void TMemoryStream::Clear()
{
    std::vector<uint8_t>().swap(FData);
    Counted();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    // Read beside the data held, which stays as it was when the read fails.
    stream.SetPosition(0);
    int64_t n = stream.Size();
    std::vector<uint8_t> read(static_cast<std::size_t>(n));
    stream.ReadBuffer(read.data(), n);
    FData.swap(read);
    Counted();
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    WriteFileAtomic(fileName, [this](TStream& out) { SaveToStream(out); });
}

// --- TStringStream --------------------------------------------------------

std::string TStringStream::ReadString(int64_t count)
{
    if (count < 0 || FPosition >= Size()) return {};
    int64_t n = std::min<int64_t>(count, Size() - FPosition);
    std::string r = FData.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
    FPosition += n;
    return r;
}

int64_t TLimitedStringStream::Write(const void* buffer, int64_t count)
{
    if (count > 0 && count > FLimit - FPosition) {
        FRefuse();
        throw EWriteError("Stream write error");   // when refuse did not raise
    }
    return TStringStream::Write(buffer, count);
}

// --- TByteReader -----------------------------------------------------------

TByteReader::TByteReader(TStream& stream, int bufferSize)
    : FStream(stream), FBuffer(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 4096)),
      FPosition(stream.Position()), FSize(stream.Size())
{
}

TByteReader::~TByteReader()
{
    try {
        FStream.SetPosition(FPosition);
    } catch (...) {
    }
}

void TByteReader::SetPosition(int64_t position)
{
    FStream.SetPosition(position);
    FPosition = position;
    FBufPos = FBufEnd = 0;
}

bool TByteReader::Fill()
{
    if (FPosition >= FSize) return false;
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(FBuffer.size()), FSize - FPosition);
    const int64_t got = FStream.Read(FBuffer.data(), want);
    // A failed read is no end of the data: what was read so far is no
    // whole document.
    if (got < 0) throw EReadError("Stream read error");
    if (got == 0) return false;
    FBufPos = 0;
    FBufEnd = static_cast<int>(got);
    return true;
}

} // namespace rtl
