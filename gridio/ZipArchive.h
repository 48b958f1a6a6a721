// ZipArchive: the zip container of the office files the automation
// stand-ins read and write (deflated or stored entries, no encryption, no
// 64-bit extensions).
//
// The rule a caller must know: LoadFromBytes raises rtl::Exception "Not a
// zip archive" for anything else, before any entry is kept.  Its limits: an
// entry unpacks to at most 1032 times its packed size (what deflate can
// reach), the entries unpacked while loading hold at most
// kMaxUnpackedAtLoad bytes together, and no two entries share their bytes
// (a directory that lists one entry thousands of times).
//
//   gridio::TZipArchive zip;
//   zip.Set("[Content_Types].xml", types);
//   zip.SaveToFile("/tmp/a.xlsx");
#pragma once

#include <memory>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridio {

// An entry's bytes packed as they are produced, so that a large part is
// never held whole.
struct TZipPacked {
    std::string Data;  // deflated
    uint32_t Crc = 0;
    uint32_t Size = 0;  // unpacked
};

struct TPackedPiece;

// Packs an entry as its bytes arrive; a large entry is packed in pieces on
// threads of its own, with the same result whatever their timing.
class TZipPacker {
public:
    TZipPacker();
    ~TZipPacker();
    TZipPacker(const TZipPacker&) = delete;
    TZipPacker& operator=(const TZipPacker&) = delete;
    void Add(std::string_view bytes);
    // Ends the entry; the packer is spent.
    TZipPacked Finish();

private:
    struct TState;
    void Launch(std::string bytes);
    void Collect(TPackedPiece piece);
    std::unique_ptr<TState> FState;
    TZipPacked FPacked;
};

class TZipArchive {
public:
    static constexpr size_t kMaxUnpackedAtLoad = size_t{256} << 20;

    // Entries that unpack to more than packedFrom bytes stay packed until
    // they are read (their damage shows then).
    void LoadFromBytes(const std::string& bytes, size_t packedFrom = SIZE_MAX);
    void LoadFromFile(const std::string& fileName);
    std::string SaveToBytes() const;
    void SaveToFile(const std::string& fileName) const;

    bool Has(const std::string& name) const;
    // The entry's bytes; "" when absent.
    std::string Get(const std::string& name) const;
    // The entry's bytes without a copy; nullptr when absent.
    const std::string* Find(const std::string& name) const;
    // Replaces the entry or appends it.
    void Set(const std::string& name, std::string data);
    // The same with bytes packed already (unpacked again only when read).
    void SetPacked(const std::string& name, TZipPacked packed);
    // Removes the entry, if any.
    void Remove(const std::string& name);
    // The entry's bytes in pieces, a packed entry unpacked as it is read
    // (the source raises "Not a zip archive" for damaged data); each call
    // gives the next piece, an empty one at the end.  Empty for a missing
    // entry.  The archive must outlive the source.
    std::function<std::string_view()> Source(const std::string& name) const;
    // The entry's unpacked size; 0 when absent.
    size_t SizeOf(const std::string& name) const;
    // What LoadFromBytes(SaveToBytes(), packedFrom) would unpack while
    // loading: the bytes of the entries of at most packedFrom bytes, which
    // must stay within kMaxUnpackedAtLoad for the archive to load again.
    size_t UnpackedAtLoad(size_t packedFrom) const;
    const std::vector<std::pair<std::string, std::string>>& Entries() const;

private:
    void Unpack(size_t index) const;
    // Entries in file order; a packed one holds "" until it is read.
    mutable std::vector<std::pair<std::string, std::string>> FEntries;
    mutable std::vector<std::pair<std::string, std::shared_ptr<const TZipPacked>>> FPacked;
};

// The whole file's bytes; raises rtl::EFOpenError-style text "Cannot open
// file <name>" when it cannot be read.
std::string ReadWholeFile(const std::string& fileName);
void WriteWholeFile(const std::string& fileName, const std::string& bytes);

} // namespace gridio
