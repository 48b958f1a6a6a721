// ZipArchive: reading and writing zip containers with zlib.
#include "gridio/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>
#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/LargeText.h"

namespace gridio {

namespace {

[[noreturn]] void NotZip() { throw rtl::Exception("Not a zip archive"); }

uint32_t U16(const std::string& b, size_t at)
{
    if (at + 2 > b.size()) NotZip();
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

void Put16(std::string& b, uint32_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

uint32_t Crc(uint32_t crc, const char* data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// The entry's bytes must be those its checksum was taken of: damage that
// still unpacks (a changed digit in a stored run) is found here.
void CheckCrc(const std::string& bytes, uint32_t crc)
{
    if (Crc(0, bytes.data(), bytes.size()) != crc) NotZip();
}

// Unpacks an entry and checks it against its checksum.
std::string Inflate(const char* data, size_t size, size_t expected, uint32_t crc)
{
    // Deflate packs at most 1032 bytes into one; a size beyond that is a
    // damaged header, refused before the room for it is taken.
    if (expected > size * 1032 + 64) NotZip();
    std::string out;
    rtl::ReserveLargeText(out, expected);
    out.resize(expected);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) NotZip();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != expected) NotZip();
    CheckCrc(out, crc);
    return out;
}

} // namespace

struct TPackedPiece {
    std::string Data;
    uint32_t Crc = 0;
    size_t Size = 0;
};

namespace {

// Deflates one piece of an entry as raw deflate data: primed with the bytes
// just before it (at most the 32 KB a match can reach back), so that it packs
// as well as in one stream, and ended with a sync flush (byte-aligned, not the
// last block) or, for the entry's last piece, with its final block.  Pieces
// so packed and joined in order are one deflate stream.
TPackedPiece PackPiece(const std::string& bytes, const std::string& before, bool last)
{
    z_stream z{};
    // The fastest level: a large sheet packs three times as fast as at the
    // default level, for a file about a fifth larger.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw rtl::Exception("Cannot pack data");
    TPackedPiece piece;
    piece.Size = bytes.size();
    piece.Crc = Crc(0, bytes.data(), bytes.size());
    if (!before.empty() &&
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(before.data()), static_cast<uInt>(before.size())) != Z_OK) {
        deflateEnd(&z);
        throw rtl::Exception("Cannot pack data");
    }
    // Packed a buffer at a time into a piece about as large as it will be:
    // the bound deflate gives would be touched (and cleared) for nothing.
    piece.Data.reserve(bytes.size() / 4 + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char out[1 << 16];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        piece.Data.append(out, sizeof out - z.avail_out);
    } while (rc == Z_OK && (z.avail_out == 0 || z.avail_in > 0));
    deflateEnd(&z);
    if (rc != (last ? Z_STREAM_END : Z_OK) && !(rc == Z_BUF_ERROR && !last)) throw rtl::Exception("Cannot pack data");
    return piece;
}

// Pieces of this size are packed on threads of their own while the entry is
// still being produced: packing is most of the time a large sheet takes.
constexpr size_t kPackPiece = size_t{1} << 20;
constexpr size_t kDictionary = size_t{32} << 10;

} // namespace

struct TZipPacker::TState {
    std::string Pending;  // bytes not yet handed to a packing thread
    std::string Before;   // the last bytes before Pending
    std::deque<std::future<TPackedPiece>> Running;
    std::vector<std::string> Done;  // packed pieces in order, joined at the end
    size_t MaxRunning = std::max(2u, std::thread::hardware_concurrency());
};

TZipPacker::TZipPacker() : FState(std::make_unique<TState>()) {}

// Threads still packing (a failed entry) are waited for as their futures go.
TZipPacker::~TZipPacker() = default;

void TZipPacker::Collect(TPackedPiece piece)
{
    FPacked.Crc = static_cast<uint32_t>(crc32_combine(FPacked.Crc, piece.Crc, static_cast<z_off_t>(piece.Size)));
    FPacked.Size += static_cast<uint32_t>(piece.Size);
    FState->Done.push_back(std::move(piece.Data));
}

void TZipPacker::Launch(std::string bytes)
{
    TState& s = *FState;
    std::string before = std::move(s.Before);
    s.Before = bytes.substr(bytes.size() - std::min(bytes.size(), kDictionary));
    s.Running.push_back(std::async(std::launch::async, [bytes = std::move(bytes), before = std::move(before)] {
        return PackPiece(bytes, before, false);
    }));
    // At most a few pieces wait: the entry is never held whole.
    while (s.Running.size() > s.MaxRunning) {
        Collect(s.Running.front().get());
        s.Running.pop_front();
    }
}

void TZipPacker::Add(std::string_view bytes)
{
    TState& s = *FState;
    while (!bytes.empty()) {
        if (s.Pending.capacity() < kPackPiece) s.Pending.reserve(kPackPiece);
        const size_t take = std::min(bytes.size(), kPackPiece - s.Pending.size());
        s.Pending.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (s.Pending.size() == kPackPiece) Launch(std::exchange(s.Pending, std::string()));
    }
}

TZipPacked TZipPacker::Finish()
{
    TState& s = *FState;
    for (; !s.Running.empty(); s.Running.pop_front()) Collect(s.Running.front().get());
    Collect(PackPiece(s.Pending, s.Before, true));
    size_t size = 0;
    for (const std::string& d : s.Done) size += d.size();
    FPacked.Data.reserve(size);
    for (const std::string& d : s.Done) FPacked.Data += d;
    FState.reset();
    return std::move(FPacked);
}

std::string ReadWholeFile(const std::string& fileName)
{
    // A pipe with no writer would hold the open below for ever.
    rtl::RefuseNonRegularFile(fileName, false);
    std::ifstream f(fileName, std::ios::binary | std::ios::ate);
    if (!f) throw rtl::Exception("Cannot open file " + fileName);
    // One read of the whole size; a file that changes size meanwhile is
    // read to its actual end.
    const std::streamoff size = f.tellg();
    f.seekg(0);
    const size_t expected = size > 0 ? static_cast<size_t>(size) : 0;
    std::string bytes;
    rtl::ReserveLargeText(bytes, expected);  // tens of megabytes for a large sheet or document
    bytes.resize(expected);
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(f.gcount()));
    if (f) bytes.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return bytes;
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes)
{
    rtl::WriteFileAtomic(fileName, bytes);
}

namespace {

// One entry as the central directory lists it, with where its bytes lie.
struct TDirEntry {
    std::string Name;
    uint32_t Method, CSize, USize, Crc;
    size_t Local, Data;  // the local header, the packed bytes
};

// The central directory's entries, checked against the archive's bounds and
// limits before anything of them is copied or unpacked.
std::vector<TDirEntry> ReadDirectory(const std::string& b, size_t packedFrom)
{
    if (b.size() < 22) NotZip();
    size_t eocd = std::string::npos;
    for (size_t i = b.size() - 22 + 1; i-- > 0 && b.size() - i <= 22 + 65535;)
        if (U32(b, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos) NotZip();
    const uint32_t count = U16(b, eocd + 10);
    size_t at = U32(b, eocd + 16);
    std::vector<TDirEntry> dir;
    size_t unpacked = 0;  // the bytes unpacked while loading
    for (uint32_t i = 0; i < count; ++i) {
        if (U32(b, at) != 0x02014b50) NotZip();
        TDirEntry e;
        e.Method = U16(b, at + 10);
        e.Crc = U32(b, at + 16);
        e.CSize = U32(b, at + 20);
        e.USize = U32(b, at + 24);
        const uint32_t nlen = U16(b, at + 28), xlen = U16(b, at + 30), clen = U16(b, at + 32);
        e.Local = U32(b, at + 42);
        if (at + 46 + nlen > b.size()) NotZip();
        e.Name = b.substr(at + 46, nlen);
        at += 46 + nlen + xlen + clen;
        if (U32(b, e.Local) != 0x04034b50) NotZip();
        e.Data = e.Local + 30 + U16(b, e.Local + 26) + U16(b, e.Local + 28);
        if (e.Data + e.CSize > b.size()) NotZip();
        if (e.Method != 0 && e.Method != 8) NotZip();
        // Deflate packs at most 1032 bytes into one.
        if (e.Method == 8 && e.USize > static_cast<size_t>(e.CSize) * 1032 + 64) NotZip();
        if (e.Method == 0 || e.USize <= packedFrom) unpacked += e.Method == 0 ? e.CSize : e.USize;
        if (unpacked > TZipArchive::kMaxUnpackedAtLoad) NotZip();
        dir.push_back(std::move(e));
    }
    // A directory that lists the same bytes twice lies: each listing would
    // unpack them again (a few kilobytes listing terabytes).
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(dir.size());
    for (const TDirEntry& e : dir) spans.emplace_back(e.Local, e.Data + e.CSize);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) NotZip();
    return dir;
}

} // namespace

void TZipArchive::LoadFromBytes(const std::string& b, size_t packedFrom)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::pair<std::string, std::shared_ptr<const TZipPacked>>> packed;
    for (TDirEntry& e : ReadDirectory(b, packedFrom)) {
        if (e.Method == 0) {
            entries.emplace_back(std::move(e.Name), b.substr(e.Data, e.CSize));
            CheckCrc(entries.back().second, e.Crc);
        } else if (e.USize > packedFrom) {
            packed.emplace_back(e.Name, std::make_shared<const TZipPacked>(TZipPacked{b.substr(e.Data, e.CSize), e.Crc, e.USize}));
            entries.emplace_back(std::move(e.Name), std::string());
        } else {
            entries.emplace_back(std::move(e.Name), Inflate(b.data() + e.Data, e.CSize, e.USize, e.Crc));
        }
    }
    FEntries = std::move(entries);
    FPacked = std::move(packed);
}

void TZipArchive::LoadFromFile(const std::string& fileName) { LoadFromBytes(ReadWholeFile(fileName)); }

std::string TZipArchive::SaveToBytes() const
{
    std::string out, central;
    size_t packedSize = 0;
    for (const auto& p : FPacked) packedSize += p.second->Data.size() + 2 * p.first.size() + 128;
    out.reserve(packedSize);
    for (const auto& entry : FEntries) {
        const std::string& name = entry.first;
        const auto& data = entry.second;
        TZipPacked own;
        const TZipPacked* done = nullptr;
        for (const auto& p : FPacked)
            if (p.first == name) done = p.second.get();
        if (!done) {
            TZipPacker packer;
            packer.Add(data);
            own = packer.Finish();
            done = &own;
        }
        const uint32_t crc = done->Crc;
        const std::string& packed = done->Data;
        const uint32_t offset = static_cast<uint32_t>(out.size());
        auto common = [&](std::string& h) {
            Put16(h, 20);          // version needed
            Put16(h, 0x0800);      // UTF-8 names
            Put16(h, 8);           // deflated
            Put16(h, 0);           // time
            Put16(h, (2020 - 1980) << 9 | 1 << 5 | 1);  // date
            Put32(h, crc);
            Put32(h, static_cast<uint32_t>(packed.size()));
            Put32(h, done->Size);
            Put16(h, static_cast<uint32_t>(name.size()));
            Put16(h, 0);  // extra
        };
        Put32(out, 0x04034b50);
        common(out);
        out += name;
        out += packed;
        Put32(central, 0x02014b50);
        Put16(central, 20);  // made by
        common(central);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central += name;
    }
    const uint32_t dirAt = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(FEntries.size()));
    Put16(out, static_cast<uint32_t>(FEntries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, dirAt);
    Put16(out, 0);
    return out;
}

void TZipArchive::SaveToFile(const std::string& fileName) const { WriteWholeFile(fileName, SaveToBytes()); }

void TZipArchive::SetPacked(const std::string& name, TZipPacked packed)
{
    Set(name, std::string());
    FPacked.emplace_back(name, std::make_shared<const TZipPacked>(std::move(packed)));
}

void TZipArchive::Remove(const std::string& name)
{
    const auto named = [&](const auto& e) { return e.first == name; };
    FPacked.erase(std::remove_if(FPacked.begin(), FPacked.end(), named), FPacked.end());
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), named), FEntries.end());
}

void TZipArchive::Unpack(size_t index) const
{
    auto& [name, data] = FEntries[index];
    for (auto it = FPacked.begin(); it != FPacked.end(); ++it)
        if (it->first == name) {
            data = Inflate(it->second->Data.data(), it->second->Data.size(), it->second->Size, it->second->Crc);
            FPacked.erase(it);
            return;
        }
}

std::function<std::string_view()> TZipArchive::Source(const std::string& name) const
{
    for (const auto& [entry, packed] : FPacked)
        if (entry == name) {
            // Unpacks a piece at a time into one buffer.
            struct TState {
                std::shared_ptr<const TZipPacked> Packed;
                z_stream Z{};
                std::string Buffer = std::string(1 << 18, '\0');
                size_t Total = 0;
                uint32_t Crc = 0;
                bool Done = false;
                ~TState() { inflateEnd(&Z); }
            };
            auto st = std::make_shared<TState>();
            st->Packed = packed;
            if (inflateInit2(&st->Z, -MAX_WBITS) != Z_OK) NotZip();
            st->Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed->Data.data()));
            st->Z.avail_in = static_cast<uInt>(packed->Data.size());
            return [st]() -> std::string_view {
                while (!st->Done) {
                    st->Z.next_out = reinterpret_cast<Bytef*>(st->Buffer.data());
                    st->Z.avail_out = static_cast<uInt>(st->Buffer.size());
                    const int rc = inflate(&st->Z, Z_NO_FLUSH);
                    const size_t got = st->Buffer.size() - st->Z.avail_out;
                    st->Total += got;
                    st->Crc = Crc(st->Crc, st->Buffer.data(), got);
                    if (rc == Z_STREAM_END) st->Done = true;
                    else if (rc != Z_OK || (got == 0 && st->Z.avail_in == 0)) NotZip();
                    if (st->Total > st->Packed->Size || (st->Done && st->Total != st->Packed->Size)) NotZip();
                    if (st->Done && st->Crc != st->Packed->Crc) NotZip();
                    if (got) return std::string_view(st->Buffer.data(), got);
                }
                return {};
            };
        }
    const std::string* data = Find(name);
    if (!data) return {};
    return [data, given = false]() mutable -> std::string_view {
        if (given) return {};
        given = true;
        return *data;
    };
}

size_t TZipArchive::SizeOf(const std::string& name) const
{
    for (const auto& [entry, packed] : FPacked)
        if (entry == name) return packed->Size;
    const std::string* data = Find(name);
    return data ? data->size() : 0;
}

size_t TZipArchive::UnpackedAtLoad(size_t packedFrom) const
{
    std::unordered_map<std::string_view, size_t> packedSizes;
    for (const auto& [name, packed] : FPacked) packedSizes[name] = packed->Size;
    size_t total = 0;
    for (const auto& [name, data] : FEntries) {
        const auto packed = packedSizes.find(name);
        const size_t size = packed != packedSizes.end() ? packed->second : data.size();
        if (size <= packedFrom) total += size;
    }
    return total;
}

const std::vector<std::pair<std::string, std::string>>& TZipArchive::Entries() const
{
    for (size_t i = 0; i < FEntries.size(); ++i) Unpack(i);
    return FEntries;
}

bool TZipArchive::Has(const std::string& name) const
{
    for (const auto& e : FEntries)
        if (e.first == name) return true;
    return false;
}

std::string TZipArchive::Get(const std::string& name) const
{
    const std::string* data = Find(name);
    return data ? *data : std::string();
}

const std::string* TZipArchive::Find(const std::string& name) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].first == name) {
            Unpack(i);
            return &FEntries[i].second;
        }
    return nullptr;
}

void TZipArchive::Set(const std::string& name, std::string data)
{
    for (auto it = FPacked.begin(); it != FPacked.end(); ++it)
        if (it->first == name) {
            FPacked.erase(it);
            break;
        }
    for (auto& e : FEntries)
        if (e.first == name) {
            e.second = std::move(data);
            return;
        }
    FEntries.emplace_back(name, std::move(data));
}

} // namespace gridio
