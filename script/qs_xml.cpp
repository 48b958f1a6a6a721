#include "script/qs_xml.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace qs {

namespace {

const char* const kInvalidFormat = "Invalid file format";
// Elements nested deeper than this are refused as a format error, so a
// hostile file cannot exhaust the stack.
constexpr int kMaxIndent = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string EscapeAttribute(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '\n': r += "&#10;"; break;
        case '\r': r += "&#13;"; break;
        case '"': r += "&#34;"; break;
        case '<': r += "&#60;"; break;
        case '>': r += "&#62;"; break;
        case '&':
            // An ampersand that the reader would take for the start of a
            // reference is written as one, so every value reads back as
            // it was stored; any other ampersand stays as it is.
            if (s.substr(i + 1, 1) == "#" || s.substr(i + 1, 5) == "quot;") r += "&#38;";
            else r += '&';
            break;
        default: r += c;
        }
    }
    return r;
}

std::string UnescapeAttribute(std::string_view s)
{
    if (s.find('&') == std::string_view::npos) return std::string(s);
    std::string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '&') {
            // "&#" followed by at least two more characters: a numeric
            // reference up to the next ';'.  Only a ';' after at most
            // seven digits can close one, so the search looks no further
            // (a text of many "&#" stays linear).
            if (i + 3 < s.size() && s[i + 1] == '#') {
                size_t semi = s.substr(i + 2, 8).find(';');
                if (semi != std::string_view::npos) {
                    semi += i + 2;
                    std::string_view digits = s.substr(i + 2, semi - i - 2);
                    if (!digits.empty() && digits.size() <= 7 &&
                        std::all_of(digits.begin(), digits.end(), IsDigit)) {
                        rtl::AppendUTF8(r, static_cast<char32_t>(std::stoul(std::string(digits))));
                        i = semi + 1;
                        continue;
                    }
                }
            } else if (s.substr(i + 1, 5) == "quot;") {
                r += '"';
                i += 6;
                continue;
            }
        }
        r += c;
        ++i;
    }
    return r;
}

// --- TqsXMLItem ----------------------------------------------------------------

namespace {
std::atomic<int64_t> gLiveItems{0};
}

TqsXMLItem::TqsXMLItem()
{
    gLiveItems.fetch_add(1, std::memory_order_relaxed);
    Counted();
}

void TqsXMLItem::Counted() { FHeld.Set(kqsXMLItemBytes + FName.size() + FText.size()); }

TqsXMLItem::~TqsXMLItem()
{
    Clear();
    Detach();
    gLiveItems.fetch_sub(1, std::memory_order_relaxed);
}

int64_t TqsXMLItem::LiveCount() { return gLiveItems.load(std::memory_order_relaxed); }

void TqsXMLItem::Detach()
{
    if (!FParent) return;
    FParent->Unlink(this);
    FParent = nullptr;
}

namespace {
// A child this near an end of its list leaves by moving the few between
// it and that end: no hole, so reads by position stay direct.
constexpr size_t kNearEnd = 16;
}

void TqsXMLItem::Unlink(const TqsXMLItem* child)
{
    const size_t slot = child->FSlot;
    // An item given its parent by SetParent alone is in no list.
    if (slot >= FItems.size() || FItems[slot] != child) return;
    FItems[slot] = nullptr;
    if (FItems.size() - 1 - slot <= kNearEnd) {
        std::move(FItems.begin() + static_cast<std::ptrdiff_t>(slot) + 1, FItems.end(),
                  FItems.begin() + static_cast<std::ptrdiff_t>(slot));
        FItems.pop_back();
        Renumber(slot, FItems.size());
        for (; FItems.size() > FFirst && !FItems.back(); --FHoles) FItems.pop_back();
    } else if (slot - FFirst <= kNearEnd) {
        std::move_backward(FItems.begin() + static_cast<std::ptrdiff_t>(FFirst),
                           FItems.begin() + static_cast<std::ptrdiff_t>(slot),
                           FItems.begin() + static_cast<std::ptrdiff_t>(slot) + 1);
        FItems[FFirst] = nullptr;
        Renumber(FFirst + 1, slot + 1);
        for (++FFirst; !FItems[FFirst]; ++FFirst) --FHoles;
    } else {
        ++FHoles;
    }
    if (FItems.size() == FFirst) Release();
    else if (FFirst + FHoles > kNearEnd && 2 * (FFirst + FHoles) > FItems.size()) Pack();
}

void TqsXMLItem::Renumber(size_t from, size_t to) const
{
    for (size_t slot = from; slot < to; ++slot)
        if (TqsXMLItem* x = FItems[slot]) x->FSlot = slot;
}

void TqsXMLItem::Pack() const
{
    if (!FFirst && !FHoles) return;
    size_t kept = 0;
    for (size_t slot = FFirst; slot < FItems.size(); ++slot)
        if (TqsXMLItem* child = FItems[slot]) {
            child->FSlot = kept;
            FItems[kept++] = child;
        }
    FItems.resize(kept);
    FFirst = FHoles = 0;
}

void TqsXMLItem::Release()
{
    FItems.clear();
    FFirst = FHoles = 0;
}

void TqsXMLItem::Append(TqsXMLItem* item)
{
    item->FSlot = FItems.size();
    FItems.push_back(item);
    item->FParent = this;
}

TqsXMLItem* TqsXMLItem::Add()
{
    auto* item = new TqsXMLItem();
    AddItem(item);
    return item;
}

void TqsXMLItem::AddItem(TqsXMLItem* item)
{
    item->Detach();
    Append(item);
}

void TqsXMLItem::InsertItem(int index, TqsXMLItem* item)
{
    item->Detach();
    Pack();
    const size_t at = static_cast<size_t>(std::clamp(index, 0, Count()));
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), item);
    Renumber(at, FItems.size());
    item->FParent = this;
}

int TqsXMLItem::Find(std::string_view name) const
{
    Pack();
    for (size_t i = 0; i < FItems.size(); ++i)
        if (rtl::AnsiSameText(FItems[i]->FName, name)) return static_cast<int>(i);
    return -1;
}

TqsXMLItem* TqsXMLItem::FindItem(std::string_view name)
{
    int i = Find(name);
    if (i >= 0) return Items(i);
    TqsXMLItem* item = Add();
    item->FName = std::string(name);
    item->Counted();
    return item;
}

TqsXMLItem* TqsXMLItem::Root()
{
    TqsXMLItem* r = this;
    while (r->FParent) r = r->FParent;
    return r;
}

namespace {

// Texts from this long on are looked up through an index.
constexpr size_t kIndexedText = 1024;

// A name the index can hold: one the search could only find as a whole
// word before "=\"".
bool IndexableName(std::string_view name)
{
    return !name.empty() && name.find_first_of(" =\"") == std::string_view::npos;
}

} // namespace

size_t TqsXMLItem::ScannedStart(std::string_view name) const
{
    // Search " NAME=\"" in " " + text, both upper-cased (ASCII letters),
    // in time linear in their lengths whatever they hold (the C library's
    // two-way search).
    std::string hay = " " + rtl::UpperCase(FText);
    std::string needle = " " + rtl::UpperCase(name) + "=\"";
    if (needle.size() > hay.size()) return std::string::npos;
    const void* at = memmem(hay.data(), hay.size(), needle.data(), needle.size());
    if (!at) return std::string::npos;
    return static_cast<size_t>(static_cast<const char*>(at) - hay.data());   // the name's first character in FText
}

// Each "=\"" ends the word since the blank before it: the first start of
// each word is what the search finds for it.
size_t TqsXMLItem::IndexedStart(std::string_view name) const
{
    if (!FPropIndex) {
        FPropIndex = std::make_unique<std::unordered_map<std::string, size_t>>();
        for (size_t eq = FText.find("=\""); eq != std::string::npos; eq = FText.find("=\"", eq + 1)) {
            const size_t blank = FText.rfind(' ', eq);
            const size_t start = blank == std::string::npos ? 0 : blank + 1;
            FPropIndex->emplace(rtl::UpperCase(std::string_view(FText).substr(start, eq - start)), start);
        }
    }
    const auto it = FPropIndex->find(rtl::UpperCase(name));
    return it == FPropIndex->end() ? std::string::npos : it->second;
}

void TqsXMLItem::IndexAppended(std::string_view name, size_t start)
{
    if (FPropIndex && IndexableName(name)) FPropIndex->emplace(rtl::UpperCase(name), start);
    else FPropIndex.reset();
}

size_t TqsXMLItem::Locate(std::string_view name, size_t& end) const
{
    const size_t p = FText.size() >= kIndexedText && IndexableName(name) ? IndexedStart(name) : ScannedStart(name);
    if (p == std::string::npos) return std::string::npos;
    size_t valueStart = p + name.size() + 2;
    size_t close = FText.find('"', valueStart);
    end = close == std::string::npos ? FText.size() : close + 1;
    return p;
}

bool TqsXMLItem::PropExists(std::string_view name) const
{
    size_t end;
    return Locate(name, end) != std::string::npos;
}

std::string TqsXMLItem::Prop(std::string_view name) const
{
    size_t end;
    size_t p = Locate(name, end);
    if (p == std::string::npos) return {};
    size_t valueStart = p + name.size() + 2;
    size_t close = FText.find('"', valueStart);
    if (close == std::string::npos) close = FText.size();
    return UnescapeAttribute(std::string_view(FText).substr(valueStart, close - valueStart));
}

void TqsXMLItem::SetProp(std::string_view name, std::string_view value)
{
    size_t end;
    size_t p = Locate(name, end);
    const bool appended = p == std::string::npos;
    std::string ins = std::string(name) + "=\"" + EscapeAttribute(value) + "\"";
    if (appended) p = FText.size();
    else FText.erase(p, end - p);
    const size_t blank = p > 0 && FText[p - 1] != ' ' ? 1 : 0;
    if (blank) ins.insert(ins.begin(), ' ');
    FText.insert(p, ins);
    if (appended) IndexAppended(name, p + blank);
    else FPropIndex.reset();
    Counted();
}

int TqsXMLItem::IndexOf(const TqsXMLItem* item) const
{
    if (!item || item->FParent != this) return -1;
    Pack();
    return FItems[item->FSlot] == item ? static_cast<int>(item->FSlot) : -1;
}

void TqsXMLItem::Assign(const TqsXMLItem* item)
{
    if (!item) {
        Clear();
        return;
    }
    // The copy is built aside first (item may be this item or lie below
    // it), with a work list of (source, copy) pairs so that a tree of any
    // depth is copied without recursion.
    TqsXMLItem copy;
    std::vector<std::pair<const TqsXMLItem*, TqsXMLItem*>> pending{{item, &copy}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        to->FName = from->FName;
        to->FText = from->FText;
        to->Counted();
        to->FData = from->FData;
        for (const TqsXMLItem* child : from->Children()) pending.emplace_back(child, to->Add());
    }
    Clear();
    FName = std::move(copy.FName);
    FText = std::move(copy.FText);
    FPropIndex.reset();
    Counted();
    FData = copy.FData;
    FItems = std::move(copy.FItems);
    copy.Release();
    for (TqsXMLItem* child : FItems) child->FParent = this;
}

void TqsXMLItem::Clear()
{
    // A work list of the items still to free: each is emptied of its
    // children before it is deleted, so a tree of any depth is freed
    // without recursion.
    std::vector<TqsXMLItem*> pending;
    pending.swap(FItems);
    Release();
    while (!pending.empty()) {
        TqsXMLItem* item = pending.back();
        pending.pop_back();
        if (!item) continue;   // a hole of the list
        pending.insert(pending.end(), item->FItems.begin(), item->FItems.end());
        item->Release();
        item->FParent = nullptr;
        delete item;
    }
}

void TqsXMLItem::SetParent(TqsXMLItem* p)
{
    Detach();
    FParent = p;
}

// --- reader ------------------------------------------------------------------------

TqsXMLReader::TqsXMLReader(rtl::TStream& stream) : FBytes(stream) {}

TqsXMLReader::~TqsXMLReader() = default;

void TqsXMLReader::RaiseException() { throw EqsXMLError(kInvalidFormat); }

void TqsXMLReader::ReadTag(std::string& name, std::string& text)
{
    name.clear();
    text.clear();
    std::string tag;
    char c;
    for (;;) {
        // Skip text up to the next '<'.
        do {
            if (!ReadByte(c)) return;
        } while (c != '<');
        tag.clear();
        bool closed = false;
        while (ReadByte(c)) {
            if (c == '<') RaiseException();
            if (c == '>') {
                closed = true;
                break;
            }
            tag += c;
            if (tag.size() == 3 && tag == "!--") break;
        }
        if (tag == "!--" && !closed) {
            // A comment: skip to "-->".
            int dashes = 0;
            for (;;) {
                if (!ReadByte(c)) return;
                if (c == '-') {
                    ++dashes;
                } else if (c == '>' && dashes >= 2) {
                    break;
                } else {
                    dashes = 0;
                }
            }
            continue;
        }
        if (!closed) RaiseException();
        break;
    }
    if (!tag.empty() && tag.back() == ' ') tag.pop_back();
    size_t blank = tag.find(' ');
    if (blank == std::string::npos) {
        name = tag;
    } else {
        name = tag.substr(0, blank);
        text = tag.substr(blank + 1);
    }
}

void TqsXMLReader::ReadHeader()
{
    std::string name, text;
    ReadTag(name, text);
    if (name.compare(0, 4, "?xml") != 0) RaiseException();
}

void TqsXMLReader::ReadItem(TqsXMLItem* item, int depth)
{
    std::string name, text;
    ReadTag(name, text);
    bool empty = SplitEmpty(name, text);
    item->SetName(name);
    item->SetText(text);
    if (empty || name.empty() || name[0] == '/') return;
    ReadContent(item, depth);
}

bool TqsXMLReader::SplitEmpty(std::string& name, std::string& text)
{
    bool empty = false;
    if (!name.empty() && name.back() == '/') {
        name.pop_back();
        empty = true;
    }
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
        empty = true;
    }
    return empty;
}

void TqsXMLReader::ReadContent(TqsXMLItem* item, int depth)
{
    // The innermost open item and its depth; its parents are the items
    // still open, so nesting needs no recursion.
    TqsXMLItem* open = item;
    if (depth > FMaxDepth) RaiseException();
    for (;;) {
        std::string name, text;
        ReadTag(name, text);
        if (name.empty()) return;  // the stream ended before the closing tag
        if (name[0] == '/') {
            if (!rtl::AnsiSameText(std::string_view(name).substr(1), open->Name())) RaiseException();
            if (open == item) return;
            open = open->Parent();
            --depth;
            continue;
        }
        bool empty = SplitEmpty(name, text);
        if (FMaxItems-- <= 0) throw rtl::EOutOfMemory("Out of memory");
        TqsXMLItem* child = open->Add();
        child->SetName(name);
        child->SetText(text);
        if (!empty) {
            if (++depth > FMaxDepth) RaiseException();
            open = child;
        }
    }
}

void TqsXMLReader::ReadRootItem(TqsXMLItem* item) { ReadItem(item, 0); }

// --- writer ------------------------------------------------------------------------

TqsXMLWriter::TqsXMLWriter(rtl::TStream& stream) : FStream(stream) {}

TqsXMLWriter::~TqsXMLWriter()
{
    try {
        Flush();
    } catch (...) {
    }
}

void TqsXMLWriter::Flush()
{
    if (FBuffer.empty()) return;
    FStream.WriteString(FBuffer);
    FBuffer.clear();
}

void TqsXMLWriter::WriteLn(std::string_view s, int level)
{
    // Indentation stops deepening at kMaxIndent levels: deeper trees would
    // otherwise write output growing with the square of their depth.
    if (FAutoIndent) FBuffer.append(static_cast<size_t>(std::min(level, kMaxIndent)) * 2, ' ');
    FBuffer += s;
    if (FAutoIndent) FBuffer += "\r\n";
    if (FBuffer.size() > 4096) Flush();
}

void TqsXMLWriter::WriteHeader() { WriteLn("<?xml version=\"1.0\"?>", 0); }

void TqsXMLWriter::WriteStart(TqsXMLItem* item, int level)
{
    std::string line = "<" + item->Name();
    // One blank between name and text, whatever the text begins with: the
    // reader takes exactly one.
    if (!item->Text().empty()) line += ' ' + item->Text();
    line += item->Count() > 0 ? ">" : "/>";
    WriteLn(line, level);
}

namespace {

// Why the reader would not read the item back as it is, or nullptr.
const char* Unwritable(const TqsXMLItem* item, bool root)
{
    const std::string& name = item->Name();
    const std::string& text = item->Text();
    const bool parent = item->Count() > 0;
    if (name.empty()) {
        // Only a root without children is read back without a name.
        return !root || parent ? "its name is empty" : nullptr;
    }
    if (name.find_first_of(" <>") != std::string::npos) return "a name cannot hold a blank, \"<\" or \">\"";
    if (name[0] == '/' || name.compare(0, 3, "!--") == 0) return "a name cannot begin with \"/\" or \"!--\"";
    if ((parent || !text.empty()) && name.back() == '/')
        return "the name of an item with attributes or children cannot end in \"/\"";
    if (text.find_first_of("<>") != std::string::npos) return "an attribute text cannot hold \"<\" or \">\"";
    if (parent && !text.empty() && text.back() == '/')
        return "the attribute text of an item with children cannot end in \"/\"";
    if (parent && !text.empty() && text.back() == ' ')
        return "the attribute text of an item with children cannot end in a blank";
    return nullptr;
}

// The item for a message: its name, or its place below its parent.
std::string Described(const TqsXMLItem* item)
{
    if (!item->Name().empty()) return "\"" + item->Name() + "\"";
    const TqsXMLItem* parent = item->Parent();
    if (!parent) return "the root";
    return "number " + std::to_string(parent->IndexOf(item) + 1) + " of " +
           (parent->Name().empty() ? std::string("an item without a name") : "\"" + parent->Name() + "\"");
}

} // namespace

void TqsXMLWriter::CheckWritable(const TqsXMLItem* root)
{
    std::vector<const TqsXMLItem*> pending{root};
    while (!pending.empty()) {
        const TqsXMLItem* item = pending.back();
        pending.pop_back();
        if (const char* why = Unwritable(item, item == root))
            throw EqsXMLError("The XML item " + Described(item) + " cannot be written: " + why);
        pending.insert(pending.end(), item->Children().rbegin(), item->Children().rend());
    }
}

void TqsXMLWriter::WriteRootItem(TqsXMLItem* item)
{
    CheckWritable(item);
    // A work list of the open items with the index of the next child to
    // write: a tree of any depth is written without recursion.
    std::vector<std::pair<TqsXMLItem*, int>> open;
    WriteStart(item, 0);
    if (item->Count() > 0) open.emplace_back(item, 0);
    while (!open.empty()) {
        const int level = static_cast<int>(open.size());
        TqsXMLItem* parent = open.back().first;
        const int next = open.back().second++;
        if (next < parent->Count()) {
            TqsXMLItem* child = parent->Items(next);
            WriteStart(child, level);
            if (child->Count() > 0) open.emplace_back(child, 0);
        } else {
            WriteLn("</" + parent->Name() + ">", level - 1);
            open.pop_back();
        }
    }
    Flush();
}

// --- document ----------------------------------------------------------------------

TqsXMLDocument::TqsXMLDocument() : FRoot(new TqsXMLItem()) {}

TqsXMLDocument::~TqsXMLDocument() { delete FRoot; }

void TqsXMLDocument::Clear() { FRoot->Clear(); }

void TqsXMLDocument::Read(rtl::TStream& stream, TqsXMLItem& read) const
{
    read.Clear();
    TqsXMLReader reader(stream);
    reader.SetMaxDepth(FMaxDepth);
    reader.SetMaxItems(FMaxItems);
    reader.ReadHeader();
    reader.ReadRootItem(&read);
}

void TqsXMLDocument::LoadFromStream(rtl::TStream& stream)
{
    // The document is read into a tree of its own and takes its place only
    // when the whole of it was read, so a damaged stream leaves the root as
    // the caller had it.
    TqsXMLItem read;
    Read(stream, read);
    Take(read);
}

void TqsXMLDocument::Take(TqsXMLItem& read)
{
    FRoot->Clear();
    FRoot->SetName(read.Name());
    FRoot->SetText(read.Text());
    read.Pack();
    FRoot->FItems = std::move(read.FItems);
    read.Release();
    for (TqsXMLItem* child : FRoot->FItems) child->FParent = FRoot;
}

void TqsXMLDocument::SaveToStream(rtl::TStream& stream)
{
    TqsXMLWriter::CheckWritable(FRoot);   // before the header is written
    TqsXMLWriter writer(stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.WriteHeader();
    writer.WriteRootItem(FRoot);
}

void TqsXMLDocument::LoadFromFile(const std::string& fileName)
{
    // A device or a pipe could hold the reader up or never end.
    rtl::TFileStream f(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite, rtl::TFileKinds::RegularOnly);
    LoadFromStream(f);
}

void TqsXMLDocument::SaveToFile(const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); }, rtl::TFileKinds::RegularOnly);
}

void TqsXMLDocument::LoadFromString(std::string_view text)
{
    rtl::TStringStream s{std::string(text)};
    LoadFromStream(s);
}

std::string TqsXMLDocument::SaveToString()
{
    rtl::TStringStream s;
    SaveToStream(s);
    return s.DataString();
}

} // namespace qs
