#include "report/qlrXML.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace qlr {

namespace {

constexpr int kBufferSize = 4096;
constexpr std::string_view kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
constexpr std::string_view kMarker = "ld=\"0\"";

char UpChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Single-byte text (the Windows ANSI page) to UTF-8; ASCII passes as is.
std::string FromSingleByte(std::string_view s)
{
    return IsAscii(s) ? std::string(s) : rtl::CodePageToUTF8(s, rtl::AnsiCodePage());
}

std::string ToSingleByte(std::string_view s)
{
    return IsAscii(s) ? std::string(s) : rtl::UTF8ToCodePage(s, rtl::AnsiCodePage());
}

// Position of `ld="0"` (case ignored) as the first attribute or after a
// blank, or npos.
std::size_t FindMarker(const std::string& text)
{
    for (std::size_t i = 0; i + kMarker.size() <= text.size(); ++i) {
        if (i > 0 && text[i - 1] != ' ') continue;
        bool same = true;
        for (std::size_t k = 0; k < kMarker.size() && same; ++k)
            same = UpChar(text[i + k]) == UpChar(kMarker[k]);
        if (same) return i;
    }
    return std::string::npos;
}

} // namespace

// ---------------------------------------------------------------- item

TqlrXMLItem::~TqlrXMLItem()
{
    Clear();
    if (FParent) FParent->RemoveChild(this);
}

void TqlrXMLItem::RemoveChild(TqlrXMLItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
}

TqlrXMLItem* TqlrXMLItem::Add()
{
    auto* item = new TqlrXMLItem;
    item->FParent = this;
    FItems.push_back(item);
    return item;
}

void TqlrXMLItem::AddItem(TqlrXMLItem* item)
{
    FItems.push_back(item);
    if (item->FParent) item->FParent->RemoveChild(item);
    item->FParent = this;
}

void TqlrXMLItem::InsertItem(int index, TqlrXMLItem* item)
{
    AddItem(item);
    int from = IndexOf(item);
    index = std::clamp(index, 0, Count() - 1);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + index, item);
}

void TqlrXMLItem::Clear()
{
    // Every descendant is taken out of the tree first, so that deleting
    // one finds no children and no parent: the depth costs no stack.
    std::vector<TqlrXMLItem*> items;
    items.swap(FItems);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TqlrXMLItem* item = items[i];
        item->FParent = nullptr;
        items.insert(items.end(), item->FItems.begin(), item->FItems.end());
        item->FItems.clear();
    }
    for (TqlrXMLItem* item : items) delete item;
    if (FUnloadable) FLoaded = false;
}

int TqlrXMLItem::Find(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (rtl::SameText(FItems[i]->FName, name)) return i;
    return -1;
}

TqlrXMLItem* TqlrXMLItem::FindItem(std::string_view name)
{
    int i = Find(name);
    if (i >= 0) return FItems[i];
    TqlrXMLItem* item = Add();
    item->FName = std::string(name);
    return item;
}

int TqlrXMLItem::IndexOf(const TqlrXMLItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TqlrXMLItem* TqlrXMLItem::Root()
{
    TqlrXMLItem* item = this;
    while (item->FParent) item = item->FParent;
    return item;
}

TqlrXMLItem* TqlrXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return FItems[index];
}

void TqlrXMLItem::SetOffset(int64_t offset)
{
    FHiOffset = static_cast<uint8_t>((offset >> 32) & 0xFF);
    FLoOffset = static_cast<uint32_t>(offset & 0xFFFFFFFF);
}

// Searches " " + Text for " NAME=\"" ignoring ASCII case: the leading blank
// makes the first pair findable and excludes longer names ending in name.
std::size_t TqlrXMLItem::FindProp(std::string_view name) const
{
    const std::size_t need = name.size() + 2;
    if (name.empty() && FText.empty()) return std::string::npos;
    for (std::size_t i = 0; i + need <= FText.size(); ++i) {
        if (i > 0 && FText[i - 1] != ' ') continue;
        std::size_t k = 0;
        while (k < name.size() && UpChar(FText[i + k]) == UpChar(name[k])) ++k;
        if (k == name.size() && FText[i + k] == '=' && FText[i + k + 1] == '"') return i;
    }
    return std::string::npos;
}

std::string TqlrXMLItem::Prop(std::string_view name) const
{
    std::size_t p = FindProp(name);
    if (p == std::string::npos) return {};
    std::size_t start = p + name.size() + 2;
    std::size_t end = FText.find('"', start);
    if (end == std::string::npos) end = FText.size();
    return XMLToStr(std::string_view(FText).substr(start, end - start));
}

bool TqlrXMLItem::PropExists(std::string_view name) const
{
    return FindProp(name) != std::string::npos;
}

void TqlrXMLItem::SetProp(std::string_view name, std::string_view value)
{
    std::string pair = std::string(name) + "=\"" + StrToXML(value) + "\"";
    std::size_t p = FindProp(name);
    if (p != std::string::npos) {
        std::size_t end = FText.find('"', p + name.size() + 2);
        end = end == std::string::npos ? FText.size() : end + 1;
        FText.replace(p, end - p, pair);
        return;
    }
    if (!FText.empty() && FText.back() != ' ') FText += ' ';
    FText += pair;
}

void TqlrXMLItem::DeleteProp(std::string_view name)
{
    std::size_t p = FindProp(name);
    if (p == std::string::npos) return;
    std::size_t end = FText.find('"', p + name.size() + 2);
    end = end == std::string::npos ? FText.size() : end + 1;
    // The closing quote and the separating character after it.
    FText.erase(p, std::min(end + 1, FText.size()) - p);
}

// ---------------------------------------------------------------- reader

TqlrXMLReader::TqlrXMLReader(rtl::TStream& stream)
    : FBytes(stream, kBufferSize), FLine(stream.Position() == 0 ? 1 : 0)
{
}

TqlrXMLReader::~TqlrXMLReader() = default;

void TqlrXMLReader::RaiseException() { throw TqlrInvalidXMLException("Invalid file format", FLine); }

void TqlrXMLReader::RaiseLimit(const std::string& message) { throw TqlrInvalidXMLException(message, FLine); }

std::string XMLTagTooLargeMessage(const std::string& what)
{
    // The element and the object's name, cut short: the name may be what
    // made the tag too large, and the message is shown in a dialog.
    constexpr std::size_t kShown = 80;
    std::string shown = what;
    if (shown.size() > kShown) {
        std::size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        shown = shown.substr(0, cut) + "...";
    }
    return "Invalid file format: a tag of more than " + std::to_string(kXMLMaxTagSize >> 20) + " MB" +
           (shown.empty() ? std::string() : " (" + shown + ")");
}

void TqlrXMLReader::ReadTag(std::string& name, std::string& text)
{
    std::string& tag = FTag;
    tag.clear();
    name.clear();
    text.clear();
    char c;
    for (;;) {
        // Outside a tag: skip to "<" (marks, content and line breaks alike).
        bool found = false;
        while (NextByte(c))
            if (c == '<') {
                found = true;
                break;
            }
        if (!found) return;
        bool comment = false;
        bool closed = false;
        while (NextByte(c)) {
            if (c == '>') {
                closed = true;
                break;
            }
            if (c == '<') RaiseException();
            if (tag.size() >= kXMLMaxTagSize) RaiseLimit(XMLTagTooLargeMessage());
            tag += c;
            if (tag.size() == 3 && tag == "!--") {
                comment = true;
                break;
            }
        }
        if (comment) {
            // Ends at two hyphens directly followed by ">"; any other byte
            // after the second hyphen, a third hyphen too, restarts.
            int hyphens = 0;
            bool ended = false;
            std::size_t length = 0;
            while (NextByte(c)) {
                if (++length > kXMLMaxTagSize) RaiseLimit(XMLTagTooLargeMessage());
                if (c == '-') {
                    hyphens = hyphens == 2 ? 0 : hyphens + 1;
                } else if (c == '>' && hyphens == 2) {
                    ended = true;
                    break;
                } else {
                    hyphens = 0;
                }
            }
            tag.clear();
            if (!ended) return;
            continue;
        }
        if (!closed) RaiseException();
        break;
    }
    if (!tag.empty() && tag.back() == ' ') tag.pop_back();
    std::size_t blank = tag.find(' ');
    std::string_view raw(tag);
    std::string_view rawName = raw.substr(0, blank);
    name = FromSingleByte(rawName);
    if (blank != std::string::npos) {
        std::string_view rawText = raw.substr(blank + 1);
        text = FOldFormat ? FromSingleByte(rawText) : std::string(rawText);
    }
}

void TqlrXMLReader::ReadHeader()
{
    std::string name, text;
    ReadTag(name, text);
    if (name.compare(0, 4, "?xml") != 0) RaiseException();
    std::size_t v = text.find("version=");
    // A version, when given, is a quoted value.
    if (v != std::string::npos) {
        const std::size_t q = v + 8;
        if (q >= text.size() || (text[q] != '"' && text[q] != '\'') ||
            text.find(text[q], q + 1) == std::string::npos)
            RaiseException();
    }
    FOldFormat = v != std::string::npos && text.compare(v + 9, 3, "1.0") == 0 &&
                 text.find("standalone=") == std::string::npos;
}

void TqlrXMLReader::ReadRootItem(TqlrXMLItem* item, bool readChildren)
{
    FLastName.clear();
    FCutOff = false;
    // An item read back from the swap file already sits this deep.
    int depth = 1;
    for (const TqlrXMLItem* p = item->Parent(); p; p = p->Parent()) ++depth;
    if (!ReadItem(item, readChildren, depth)) FCutOff = FLastName.empty();
}

bool TqlrXMLReader::ReadItem(TqlrXMLItem* item, bool readChildren, int depth)
{
    int64_t start = FBytes.Position();
    ReadTag(item->FName, item->FText);
    FLastName = item->FName;
    const std::string& name = item->FName;
    if (name.empty() || name[0] == '/') return false;
    if (depth > kXMLMaxDepth) RaiseLimit(kXMLTooDeepMessage);
    if (++FItems > kXMLMaxItems) RaiseLimit(kXMLTooManyItemsMessage);
    if (name.back() == '/') {
        item->FName.pop_back();
        return true;
    }
    if (!item->FText.empty() && item->FText.back() == '/') {
        item->FText.pop_back();
        return true;
    }
    for (;;) {
        // In the tree before it is read, so that damage further on leaves
        // what was read of it in place.
        auto* child = new TqlrXMLItem;
        child->FParent = item;
        item->FItems.push_back(child);
        if (!ReadItem(child, readChildren, depth + 1)) {
            item->FItems.pop_back();
            child->FParent = nullptr;
            delete child;
            break;
        }
    }
    if (FLastName.empty()) FCutOff = true;
    if (!FLastName.empty() &&
        !(FLastName.size() == name.size() + 1 && rtl::SameText(std::string_view(FLastName).substr(1), name)))
        RaiseException();
    std::size_t m = FindMarker(item->FText);
    if (m != std::string::npos) {
        if (m == 0)
            item->FText.erase(0, std::min(kMarker.size() + 1, item->FText.size()));
        else
            item->FText.erase(m - 1, kMarker.size() + 1);
        if (!readChildren) {
            item->Clear();
            item->SetOffset(start);
            item->FUnloadable = true;
            item->FLoaded = false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- writer

TqlrXMLWriter::TqlrXMLWriter(rtl::TStream& stream) : FStream(stream)
{
    FOutPosition = stream.Position();
}

void TqlrXMLWriter::Flush()
{
    if (FBuffer.empty()) return;
    FStream.SetPosition(FOutPosition);
    FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FOutPosition += static_cast<int64_t>(FBuffer.size());
    FBuffer.clear();
}

void TqlrXMLWriter::WriteLn(std::string_view s)
{
    FBuffer += s;
    if (FAutoIndent) FBuffer += "\r\n";
    if (FBuffer.size() > static_cast<std::size_t>(kBufferSize)) Flush();
}

void TqlrXMLWriter::WriteHeader() { WriteLn(kHeader); }

void TqlrXMLWriter::WriteRootItem(TqlrXMLItem* rootItem)
{
    int depth = 1;
    for (const TqlrXMLItem* p = rootItem->Parent(); p; p = p->Parent()) ++depth;
    FItems = 0;
    WriteItem(rootItem, 0, depth);
    Flush();
}

namespace {

// Whether the reader takes an element name back as written: an ASCII letter
// or "_" first, then letters, digits, "_", "-", "." or ":".  A blank, "/",
// "<", ">" or a quote would end or break the tag, and a byte beyond ASCII is
// not in the single-byte names the reader decodes.
bool IsXMLElementName(std::string_view name)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto nameChar = [&letter](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    };
    return !name.empty() && letter(name.front()) && std::all_of(name.begin() + 1, name.end(), nameChar);
}

} // namespace

void TqlrXMLWriter::WriteItem(TqlrXMLItem* item, int level, int depth)
{
    // A tree built in memory deeper or larger than any reader takes, or
    // with an element name the reader cannot read back, is not written.
    if (depth > kXMLMaxDepth) throw TqlrInvalidXMLException(kXMLTooDeepMessage, 0);
    if (++FItems > kXMLMaxItems) throw TqlrInvalidXMLException(kXMLTooManyItemsMessage, 0);
    if (!IsXMLElementName(item->Name()))
        throw TqlrInvalidXMLException("Not an XML element name: \"" + item->Name() + "\"", 0);
    // An item swapped out to the cache file is read back for the write and
    // given up again after it, however the write ends (a full disk, a limit
    // reached further on): left loaded but marked not loaded, its next
    // loading would add its children a second time.
    const bool readBack = item->Unread() && FTempStream;
    const std::string swappedText = readBack ? item->Text() : std::string();
    auto giveBack = rtl::OnScopeExit([item, readBack, &swappedText] {
        if (!readBack) return;
        item->Clear();
        item->SetText(swappedText);
    });
    if (readBack) {
        TqlrXMLReader reader(*FTempStream);
        reader.SetOldFormat(FOldFormat);
        reader.SetPosition(item->Offset());
        reader.ReadRootItem(item, true);
        item->SetText(swappedText);
    }
    std::string line;
    if (FAutoIndent) line.assign(static_cast<std::size_t>(level), ' ');
    line += '<';
    line += ToSingleByte(item->Name());
    if (!item->Text().empty()) {
        if (item->Text()[0] != ' ') line += ' ';
        line += item->Text();
    }
    if (item->Unloadable()) line += " ld=\"0\"";
    // The tag as the reader counts it: what stands between "<" and ">",
    // the "/" of an empty element included.
    const std::size_t tagSize = line.size() - line.find('<') - 1 + (item->Count() == 0 && item->Value().empty());
    if (tagSize > kXMLMaxTagSize) {
        // Which object: its element and name.
        const std::string name = item->Prop("Name");
        throw TqlrInvalidXMLException(XMLTagTooLargeMessage(item->Name() + (name.empty() ? "" : " \"" + name + "\"")), 0);
    }
    if (item->Count() > 0) {
        line += '>';
        WriteLn(line);
        for (int i = 0; i < item->Count(); ++i) WriteItem(item->Items(i), level + 2, depth + 1);
        line.clear();
        if (FAutoIndent) line.assign(static_cast<std::size_t>(level), ' ');
        line += "</";
        line += ToSingleByte(item->Name());
        line += '>';
        WriteLn(line);
    } else if (!item->Value().empty()) {
        line += '>';
        line += item->Value();
        line += "</";
        line += ToSingleByte(item->Name());
        line += '>';
        WriteLn(line);
    } else {
        line += "/>";
        WriteLn(line);
    }
}

// ---------------------------------------------------------------- document

TqlrXMLDocument::TqlrXMLDocument() : FRoot(std::make_unique<TqlrXMLItem>()) {}

TqlrXMLDocument::~TqlrXMLDocument()
{
    FRoot.reset();
    DeleteTempFile();
}

void TqlrXMLDocument::Clear()
{
    FRoot->Clear();
    DeleteTempFile();
}

void TqlrXMLDocument::Read(rtl::TStream& stream, bool readChildren)
{
    TqlrXMLItem fresh;
    TqlrXMLReader reader(stream);
    reader.ReadHeader();
    reader.ReadRootItem(&fresh, readChildren);
    // Only now is what the document held given up.  The root stays the
    // same object: owners keep pointers to it.
    DeleteTempFile();
    FRoot->Clear();
    FRoot->FName = std::move(fresh.FName);
    FRoot->FText = std::move(fresh.FText);
    FRoot->FItems = std::move(fresh.FItems);
    fresh.FItems.clear();
    for (TqlrXMLItem* child : FRoot->FItems) child->FParent = FRoot.get();
    FRoot->FUnloadable = fresh.FUnloadable;
    FRoot->FLoaded = fresh.FLoaded;
    FRoot->SetOffset(fresh.Offset());
    FOldVersion = reader.OldFormat();
    FCutOff = reader.CutOff();
}

void TqlrXMLDocument::LoadFromStream(rtl::TStream& stream) { Read(stream, true); }

void TqlrXMLDocument::LoadFromStream(std::unique_ptr<rtl::TStream> stream)
{
    Read(*stream, false);
    FTempStream = std::move(stream);
}

void TqlrXMLDocument::Swap(TqlrXMLDocument& other) noexcept
{
    std::swap(FRoot, other.FRoot);
    std::swap(FTempFile, other.FTempFile);
    std::swap(FTempStream, other.FTempStream);
    std::swap(FTempFileCreated, other.FTempFileCreated);
    std::swap(FOldVersion, other.FOldVersion);
    std::swap(FCutOff, other.FCutOff);
}

void TqlrXMLDocument::SaveToStream(rtl::TStream& stream)
{
    TqlrXMLWriter writer(stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.SetTempStream(FTempStream.get());
    // A remembered stream keeps the format it was read in; the swap file is
    // always written by us.
    writer.SetOldFormat(FOldVersion && !FTempFileCreated);
    writer.WriteHeader();
    writer.WriteRootItem(FRoot.get());
}

void TqlrXMLDocument::LoadFromFile(const std::string& fileName)
{
    LoadFromStream(std::make_unique<rtl::TFileStream>(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite,
                                                    rtl::TFileKinds::RegularOnly));
}

void TqlrXMLDocument::SaveToFile(const std::string& fileName)
{
    // Written beside the file and renamed over it in one step: there is no
    // moment without it, and a failed save leaves it as it was.  Items not
    // yet read come from the stream loaded before, so it is let go only
    // once the new file is in place.
    {
        rtl::TAtomicFileStream out(fileName);
        SaveToStream(out);
        out.Commit();
    }
    DeleteTempFile();
    LoadFromFile(fileName);
}

void TqlrXMLDocument::LoadItem(TqlrXMLItem* item)
{
    if (!FTempStream || !item->Unread()) return;
    // The item is read whole into no children: anything a failed reading
    // left behind would otherwise be shown twice.
    const std::string text = item->Text();
    const auto restoreText = rtl::OnScopeExit([item, &text] { item->SetText(text); });
    item->Clear();
    bool loaded = false;
    const auto dropPartial = rtl::OnScopeExit([item, &loaded] {
        if (!loaded) item->Clear();
    });
    {
        TqlrXMLReader reader(*FTempStream);
        reader.SetOldFormat(FOldVersion && !FTempFileCreated);
        reader.SetPosition(item->Offset());
        reader.ReadRootItem(item, true);
    }
    loaded = true;
    item->SetLoaded(true);
}

void TqlrXMLDocument::UnloadItem(TqlrXMLItem* item)
{
    if (!item->Loaded() || !item->Unloadable()) return;
    if (!FTempFileCreated) CreateTempFile();
    rtl::TMemoryStream text;
    {
        TqlrXMLWriter writer(text);
        writer.SetTempStream(FTempStream.get());
        writer.WriteRootItem(item);
    }
    // A page shown and let go unchanged keeps its place in the swap file:
    // the file grows only by what changed.
    if (!SwapFileHolds(item->Offset(), text)) {
        const int64_t offset = FTempStream->Size();
        FTempStream->SetPosition(offset);
        FTempStream->WriteBuffer(text.Memory(), text.Size());
        item->SetOffset(offset);
    }
    item->Clear();
}

bool TqlrXMLDocument::SwapFileHolds(int64_t offset, rtl::TMemoryStream& text) const
{
    if (offset < 0 || offset + text.Size() > FTempStream->Size()) return false;
    std::string there(static_cast<std::size_t>(text.Size()), '\0');
    FTempStream->SetPosition(offset);
    FTempStream->ReadBuffer(there.data(), text.Size());
    return std::memcmp(there.data(), text.Memory(), there.size()) == 0;
}

void TqlrXMLDocument::CreateTempFile()
{
    if (FTempFileCreated) return;
    std::string dir = !FTempDir.empty() && rtl::DirectoryExists(FTempDir) ? FTempDir : rtl::TempDir();
    FTempFile = rtl::CreateTempFile(rtl::IncludeTrailingPathDelimiter(dir), "ql");
    auto swap = std::make_unique<rtl::TFileStream>(FTempFile, rtl::fmOpenReadWrite);
    // Items deferred by partial loading keep their offsets in the stream
    // they were read from; the swap file starts as a copy of it, so those
    // offsets stay good after the stream is released.
    if (FTempStream) {
        if (FOldVersion) {
            // The copy would be read as UTF-8: bring the deferred items in
            // first, while their format is still known.
            std::vector<TqlrXMLItem*> stack{FRoot.get()};
            while (!stack.empty()) {
                TqlrXMLItem* it = stack.back();
                stack.pop_back();
                LoadItem(it);
                for (int i = 0; i < it->Count(); ++i) stack.push_back(it->Items(i));
            }
        } else {
            FTempStream->SetPosition(0);
            swap->CopyFrom(*FTempStream, 0);
        }
    }
    FTempStream = std::move(swap);
    FTempFileCreated = true;
}

void TqlrXMLDocument::DeleteTempFile()
{
    FTempStream.reset();
    if (FTempFileCreated) {
        rtl::DeleteFile(FTempFile);
        FTempFile.clear();
        FTempFileCreated = false;
    }
}

// ---------------------------------------------------------------- texts

std::string StrToXML(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '&': out += "&#38;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        case '"': out += "&#34;"; break;
        case '<': out += "&#60;"; break;
        case '>': out += "&#62;"; break;
        default: out += c;
        }
    }
    // A value ending in " name=" would, with its closing quote, read as the
    // start of that attribute: its last "=" is written as a reference.
    if (!out.empty() && out.back() == '=') out.replace(out.size() - 1, 1, "&#61;");
    return out;
}

namespace {

bool StartsNamedReference(std::string_view s)
{
    return s.starts_with("&quot;") || s.starts_with("&amp;") || s.starts_with("&lt;") || s.starts_with("&gt;") ||
           s.starts_with("&apos;");
}

// A character reference is "&#", ASCII decimal digits and ";", naming a
// character other than NUL and a surrogate; its length in s, 0 when s
// starts with none.
std::size_t ScalarReference(std::string_view s, char32_t& code)
{
    if (!s.starts_with("&#")) return 0;
    std::size_t at = 2;
    uint32_t value = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
        value = value * 10 + static_cast<uint32_t>(s[at] - '0');
        if (value > 0x10FFFF) return 0;
    }
    if (at == 2 || at >= s.size() || s[at] != ';') return 0;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code = value;
    return at + 1;
}

bool StartsScalarReference(std::string_view s)
{
    char32_t code = 0;
    return ScalarReference(s, code) > 0;
}

} // namespace

std::string XMLToStr(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        std::string_view rest = s.substr(i);
        // A reference to no character stays as text, as an unknown entity
        // does: the readers refuse both (XMLReferencesValid).
        char32_t code = 0;
        if (const std::size_t length = ScalarReference(rest, code)) {
            rtl::AppendUTF8(out, code);
            i += length;
        } else if (rest.starts_with("&quot;")) {
            out += '"';
            i += 6;
        } else if (rest.starts_with("&amp;")) {
            out += '&';
            i += 5;
        } else if (rest.starts_with("&lt;")) {
            out += '<';
            i += 4;
        } else if (rest.starts_with("&gt;")) {
            out += '>';
            i += 4;
        } else if (rest.starts_with("&apos;")) {
            out += '\'';
            i += 6;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}


bool XMLReferencesValid(std::string_view s)
{
    for (std::size_t at = s.find('&'); at != std::string_view::npos; at = s.find('&', at + 1)) {
        const std::string_view rest = s.substr(at);
        if (!StartsNamedReference(rest) && !StartsScalarReference(rest)) return false;
    }
    return true;
}

void CheckListFileItem(const TqlrXMLItem& item, int index, const std::string& file)
{
    auto damaged = [&](const std::string& why) {
        throw TqlrInvalidXMLException("Damaged " + file + ": item " + std::to_string(index + 1) + " " + why);
    };
    if (!XMLReferencesValid(item.Text())) damaged(kBadReferenceInItem);
}

std::string ValueToXML(const rtl::Variant& value)
{
    switch (value.VarType()) {
    case rtl::varSmallint:
    case rtl::varInteger:
    case rtl::varByte:
        return rtl::IntToStr(value.AsInt64());
    case rtl::varSingle:
    case rtl::varDouble:
        return rtl::FloatToStr(value.AsDouble());
    case rtl::varCurrency:
        return rtl::FloatToStr(static_cast<long double>(value.AsCurrencyScaled()) / 10000.0L);
    case rtl::varDate:
        return rtl::DateToStr(value.AsDouble());
    case rtl::varOleStr:
    case rtl::varString:
    case rtl::varUString:
        return StrToXML(value.AsString());
    case rtl::varBoolean:
        return value.AsBoolean() ? "1" : "0";
    default:
        return {};
    }
}

} // namespace qlr
