// Streams: a byte stream with position and size, over files, memory and
// strings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/HeldBytes.h"

namespace rtl {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Read and Write move up to count bytes and return how many moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    // Move exactly count bytes or raise EReadError "Stream read error" /
    // EWriteError (WriteErrorMessage: "Stream write error", a file's names
    // the file and the cause).
    // Both ask again for the rest while the stream moves fewer bytes than
    // asked (a pipe, a socket); WriteBuffer fails once a write takes none.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Reads up to count bytes, asking again until the count is read or the
    // stream gives nothing (its end), and returns how many were read.  A
    // failed read (-1) is no end: it raises EReadError "Stream read error".
    int64_t ReadUpTo(void* buffer, int64_t count);
    void WriteString(std::string_view s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
    // Copies count bytes from source (count 0: all of source from its start).
    int64_t CopyFrom(TStream& source, int64_t count);
    // The remaining bytes from the current position.
    std::string ReadAll();

protected:
    // What a failed WriteBuffer says.
    virtual std::string WriteErrorMessage() const { return "Stream write error"; }
};

// File access modes.  fmCreate creates or truncates; the fmShare* flags are
// accepted for the callers' sake and have no effect on this platform.
enum : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int Handle() const { return FHandle; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

protected:
    // "Cannot write file "<name>". <cause>": the cause is the last failed
    // write's error (disk full, file too large).
    std::string FileWriteErrorMessage(const std::string& fileName) const;

    int FHandle;
    int FWriteError = 0;  // errno of the last write that failed
};

// Which files an open by name takes.  RegularOnly refuses a device, a
// pipe, a socket or a folder with the reason "Not a regular file", at once:
// the open does not wait, so a pipe with no peer cannot hold the caller up
// (nor a read or write after it).  For names a caller does not control.
enum class TFileKinds { Any, RegularOnly };

// A file opened by name; failure raises EFOpenError
// "Cannot open file "<name>". <reason>" or EFCreateError
// "Cannot create file "<name>". <reason>".
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint32_t mode, TFileKinds kinds = TFileKinds::Any);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

protected:
    std::string WriteErrorMessage() const override { return FileWriteErrorMessage(FFileName); }

private:
    std::string FFileName;
};

// A file written under a temporary name beside its target and renamed over
// it by Commit, so the earlier file stays whole until the new one is complete
// on disk.  Destroyed without Commit (an exception while writing), it removes
// the temporary and leaves the target as it was.  A target that exists and is
// not a regular file (a device, a pipe, a socket) cannot be replaced by a
// rename: it is opened and written directly (with TFileKinds::RegularOnly
// it is refused, and nothing is written).  A symbolic link is followed:
// the file it names is replaced and the link stays.  Failure to create raises
// EFCreateError "Cannot create file "<name>". <reason>", as TFileStream does.
//   rtl::TAtomicFileStream out(fileName);
//   SaveToStream(out);
//   out.Commit();
class TAtomicFileStream : public THandleStream {
public:
    explicit TAtomicFileStream(const std::string& fileName, TFileKinds kinds = TFileKinds::Any);
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;
    const std::string& FileName() const { return FFileName; }
    // Flushes the bytes to disk, gives the file the permissions of the one it
    // replaces and renames it over the target.  Failure raises EFCreateError
    // naming the target, with the temporary removed.
    void Commit();

protected:
    std::string WriteErrorMessage() const override { return FileWriteErrorMessage(FFileName); }

private:
    [[noreturn]] void Fail(int err);
    void Discard();

    std::string FFileName;
    std::string FTarget;     // the file replaced: FFileName, or the file a link names
    std::string FTempName;   // empty when writing the target directly
    bool FDone = false;
};

// Writes a whole file through a TAtomicFileStream: write fills the stream,
// and the file replaces the target only when write returns normally.
void WriteFileAtomic(const std::string& fileName, const std::function<void(TStream&)>& write,
                     TFileKinds kinds = TFileKinds::Any);

// A stream over bytes held in memory: a vector (TMemoryStream) or a string
// (TStringStream).  Seeking past the end is allowed; writing there fills the
// gap with zeros.
template <typename Container>
class TBufferStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;

protected:
    TBufferStream() = default;
    explicit TBufferStream(Container data) : FData(std::move(data)) { Counted(); }
    Container FData;
    int64_t FPosition = 0;
    // The buffer counts in the bytes values hold (VariantHeldBytes).
    THeldShare FHeld;
    void Counted() { FHeld.Set(FData.capacity()); }
};

extern template class TBufferStream<std::vector<uint8_t>>;
extern template class TBufferStream<std::string>;

class TMemoryStream : public TBufferStream<std::vector<uint8_t>> {
public:
    void Clear();
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    std::string_view View() const
    {
        return {reinterpret_cast<const char*>(FData.data()), FData.size()};
    }
};

// A stream over a byte string.
class TStringStream : public TBufferStream<std::string> {
public:
    explicit TStringStream(std::string data = {}) : TBufferStream(std::move(data)) {}
    const std::string& DataString() const { return FData; }
    // Reads count bytes (or up to the end) as a string.
    std::string ReadString(int64_t count);
};

// Collects what a writer gives up to a limit, so that output a reader
// would refuse is refused before any of it reaches a file or a stream: a
// write past the limit calls refuse, which raises.
class TLimitedStringStream : public TStringStream {
public:
    TLimitedStringStream(int64_t limit, std::function<void()> refuse)
        : FLimit(limit), FRefuse(std::move(refuse)) {}
    int64_t Write(const void* buffer, int64_t count) override;

private:
    int64_t FLimit;
    std::function<void()> FRefuse;
};

// Reads a stream byte by byte through a buffer of its own, keeping the
// position of the next byte it has not handed out.  On destruction the
// stream is put back at that position, so whatever was buffered but not
// read stays unread for the stream's next reader.
//   rtl::TByteReader bytes(stream);
//   char c;
//   while (bytes.Next(c)) ...
class TByteReader {
public:
    explicit TByteReader(TStream& stream, int bufferSize = 4096);
    ~TByteReader();
    TByteReader(const TByteReader&) = delete;
    TByteReader& operator=(const TByteReader&) = delete;

    // The next byte; false at the end of the stream.
    bool Next(char& c)
    {
        if (FBufPos >= FBufEnd && !Fill()) return false;
        c = FBuffer[static_cast<std::size_t>(FBufPos++)];
        ++FPosition;
        return true;
    }
    int64_t Position() const { return FPosition; }
    // Moves to a position of the stream; the buffer starts again there.
    void SetPosition(int64_t position);

private:
    bool Fill();

    TStream& FStream;
    std::vector<char> FBuffer;
    int FBufPos = 0;
    int FBufEnd = 0;
    int64_t FPosition;
    int64_t FSize;
};

} // namespace rtl
