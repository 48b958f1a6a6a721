#include "script/qs_xml.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "script/qs_iexpression.h"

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
    // A value ending in " name=" would, with its closing quote, read as the
    // start of that attribute: its last "=" is written as a reference.
    if (!r.empty() && r.back() == '=') r.replace(r.size() - 1, 1, "&#61;");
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

void TqsXMLItem::Counted() const
{
    FHeld.Set(kqsXMLItemBytes + FName.size() + FText.size() + FEditBytes + FIndexBytes + FChildIndexBytes);
}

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

// The steps of the child lists on this thread (ListSteps).
thread_local int64_t tListSteps = 0;

// A priority for each new item: a mix of a counter, so that no order of
// adds, moves and frees a caller chooses can make the lists' trees deep.
uint32_t NextPriority()
{
    static std::atomic<uint64_t> counter{0};
    uint64_t z = counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

} // namespace

int64_t TqsXMLItem::ListSteps() { return tListSteps; }

void TqsXMLItem::Pull(TqsXMLItem* node)
{
    ++tListSteps;
    ListLink& link = node->FLink;
    link.size = 1 + SizeOf(link.left) + SizeOf(link.right);
    if (link.left) link.left->FLink.up = node;
    if (link.right) link.right->FLink.up = node;
}

// Split and Merge recurse along one path of the tree: its depth is a small
// multiple of log n for random priorities (about 60 for millions of
// children), never the length of the list.
void TqsXMLItem::Split(TqsXMLItem* at, uint32_t count, TqsXMLItem*& first, TqsXMLItem*& rest)
{
    if (!at) {
        first = rest = nullptr;
        return;
    }
    ListLink& link = at->FLink;
    if (SizeOf(link.left) < count) {
        Split(link.right, count - SizeOf(link.left) - 1, link.right, rest);
        first = at;
    } else {
        Split(link.left, count, first, link.left);
        rest = at;
    }
    Pull(at);
}

TqsXMLItem* TqsXMLItem::Merge(TqsXMLItem* first, TqsXMLItem* rest)
{
    if (!first) return rest;
    if (!rest) return first;
    if (first->FLink.priority > rest->FLink.priority) {
        first->FLink.right = Merge(first->FLink.right, rest);
        Pull(first);
        return first;
    }
    rest->FLink.left = Merge(first, rest->FLink.left);
    Pull(rest);
    return rest;
}

const TqsXMLItem* TqsXMLItem::FirstInOrder(const TqsXMLItem* node)
{
    while (node && node->FLink.left) node = node->FLink.left;
    return node;
}

const TqsXMLItem* TqsXMLItem::NextInOrder(const TqsXMLItem* node)
{
    if (node->FLink.right) return FirstInOrder(node->FLink.right);
    const TqsXMLItem* from = node;
    const TqsXMLItem* up = node->FLink.up;
    while (up && up->FLink.right == from) {
        from = up;
        up = up->FLink.up;
    }
    return up;
}

void TqsXMLItem::Link(size_t index, TqsXMLItem* item)
{
    item->FLink = ListLink{};
    item->FLink.priority = NextPriority();
    item->FLink.listed = true;
    TqsXMLItem *first, *rest;
    Split(FChildRoot, static_cast<uint32_t>(index), first, rest);
    FChildRoot = Merge(Merge(first, item), rest);
    FChildRoot->FLink.up = nullptr;
    item->FParent = this;
    ChildIndexAdd(item);
}

void TqsXMLItem::Unlink(TqsXMLItem* child)
{
    // An item given its parent by SetParent alone is in no list.
    if (!child->FLink.listed) return;
    ChildIndexRemove(child, child->FName);
    ListLink& link = child->FLink;
    TqsXMLItem* up = link.up;
    TqsXMLItem* joined = Merge(link.left, link.right);
    if (joined) joined->FLink.up = up;
    if (!up) FChildRoot = joined;
    else if (up->FLink.left == child) up->FLink.left = joined;
    else up->FLink.right = joined;
    for (; up; up = up->FLink.up) {
        ++tListSteps;
        --up->FLink.size;
    }
    link = ListLink{};
}

TqsXMLItem* TqsXMLItem::Items(int index) const
{
    auto count = static_cast<uint32_t>(index);
    const TqsXMLItem* node = FChildRoot;
    for (;;) {
        ++tListSteps;
        const uint32_t before = SizeOf(node->FLink.left);
        if (count == before) return const_cast<TqsXMLItem*>(node);
        if (count < before) {
            node = node->FLink.left;
        } else {
            count -= before + 1;
            node = node->FLink.right;
        }
    }
}

std::vector<TqsXMLItem*> TqsXMLItem::Children() const
{
    std::vector<TqsXMLItem*> out;
    out.reserve(SizeOf(FChildRoot));
    for (const TqsXMLItem* x = FirstInOrder(FChildRoot); x; x = NextInOrder(x)) out.push_back(const_cast<TqsXMLItem*>(x));
    return out;
}

TqsXMLItem* TqsXMLItem::FirstChild() const { return const_cast<TqsXMLItem*>(FirstInOrder(FChildRoot)); }

TqsXMLItem* TqsXMLItem::NextSibling() const
{
    return FParent && FLink.listed ? const_cast<TqsXMLItem*>(NextInOrder(this)) : nullptr;
}

void TqsXMLItem::AdoptList(TqsXMLItem& from)
{
    DropChildIndex();
    from.DropChildIndex();
    FChildRoot = from.FChildRoot;
    from.FChildRoot = nullptr;
    for (const TqsXMLItem* x = FirstInOrder(FChildRoot); x; x = NextInOrder(x)) const_cast<TqsXMLItem*>(x)->FParent = this;
}

void TqsXMLItem::Append(TqsXMLItem* item) { Link(SizeOf(FChildRoot), item); }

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
    Link(static_cast<size_t>(std::clamp(index, 0, Count())), item);
}

namespace {

// Child lists shorter than this are searched child by child.
constexpr int kIndexedChildren = 16;

// What one name of the children's look-up holds: its node, bucket and key;
// and each child in its name's set.
size_t ChildEntryBytes(size_t keySize) { return 80 + (keySize > 15 ? keySize + 1 : 0); }
constexpr size_t kChildNodeBytes = 48;

} // namespace

int TqsXMLItem::Find(std::string_view name) const
{
    if (Count() < kIndexedChildren) {
        int index = 0;
        for (const TqsXMLItem* x = FirstInOrder(FChildRoot); x; x = NextInOrder(x), ++index)
            if (rtl::AnsiSameText(x->FName, name)) return index;
        return -1;
    }
    if (!FChildIndex) BuildChildIndex();
    const auto it = FChildIndex->find(rtl::AnsiCaseKey(name));
    return it == FChildIndex->end() ? -1 : IndexOf(*it->second.begin());
}

// Refused ("Out of memory") before it is built when it would take the
// values past their budget.
void TqsXMLItem::BuildChildIndex() const
{
    size_t bytes = 0;
    for (const TqsXMLItem* x = FirstInOrder(FChildRoot); x; x = NextInOrder(x))
        bytes += ChildEntryBytes(4 * x->FName.size()) + kChildNodeBytes;
    qsCheckValueBudget(bytes);
    FChildIndex = std::make_unique<std::unordered_map<std::string, TChildName>>();
    FChildIndex->reserve(SizeOf(FChildRoot));
    FChildIndexBytes = 0;
    for (const TqsXMLItem* x = FirstInOrder(FChildRoot); x; x = NextInOrder(x)) {
        std::string key = rtl::AnsiCaseKey(x->FName);
        const size_t entry = ChildEntryBytes(key.size());
        auto [it, added] = FChildIndex->try_emplace(std::move(key));
        it->second.emplace_hint(it->second.end(), const_cast<TqsXMLItem*>(x));   // in list order
        FChildIndexBytes += kChildNodeBytes + (added ? entry : 0);
    }
    Counted();
}

// child is in the list: it joins its name's set at its position.
void TqsXMLItem::ChildIndexAdd(TqsXMLItem* child)
{
    if (!FChildIndex) return;
    std::string key = rtl::AnsiCaseKey(child->FName);
    const size_t entry = ChildEntryBytes(key.size());
    auto [it, added] = FChildIndex->try_emplace(std::move(key));
    it->second.insert(child);
    FChildIndexBytes += kChildNodeBytes + (added ? entry : 0);
    Counted();
}

// child is still in the list (its position still orders it), named name
// or renamed from it: it leaves that name's set, and the name goes with
// its last child.
void TqsXMLItem::ChildIndexRemove(const TqsXMLItem* child, std::string_view name)
{
    if (!FChildIndex) return;
    const auto it = FChildIndex->find(rtl::AnsiCaseKey(name));
    if (it == FChildIndex->end() || it->second.erase(const_cast<TqsXMLItem*>(child)) == 0) return DropChildIndex();
    FChildIndexBytes -= kChildNodeBytes;
    if (it->second.empty()) {
        FChildIndexBytes -= ChildEntryBytes(it->first.size());
        FChildIndex->erase(it);
    }
    Counted();
}

void TqsXMLItem::DropChildIndex()
{
    if (!FChildIndex) return;
    FChildIndex.reset();
    FChildIndexBytes = 0;
    Counted();
}

void TqsXMLItem::Renamed(const std::string& old)
{
    if (!FParent || !FLink.listed) return;
    FParent->ChildIndexRemove(this, old);
    FParent->ChildIndexAdd(this);
}

TqsXMLItem* TqsXMLItem::FindItem(std::string_view name)
{
    int i = Find(name);
    if (i >= 0) return Items(i);
    // Named before it is appended, so that the look-up takes it.
    auto* item = new TqsXMLItem();
    item->FName = std::string(name);
    item->Counted();
    AddItem(item);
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

TqsXMLItem::TFound TqsXMLItem::Scanned(std::string_view name) const
{
    // Search " NAME=\"" in " " + text, both upper-cased (ASCII letters),
    // in time linear in their lengths whatever they hold (the C library's
    // two-way search).
    std::string hay = " " + rtl::UpperCase(Text());
    std::string needle = " " + rtl::UpperCase(name) + "=\"";
    if (needle.size() > hay.size()) return {};
    const void* at = memmem(hay.data(), hay.size(), needle.data(), needle.size());
    if (!at) return {};
    const auto start = static_cast<size_t>(static_cast<const char*>(at) - hay.data());   // the name's first character in FText
    return {std::string_view(FText).substr(start), nullptr, start};
}

namespace {

// Calls visit(start, length, inValue) for each word that "=\"" ends, the
// word beginning after the last blank before it; inValue when its quote
// closes the value of the word before (that value ends in " word="): one
// pass over the text.  True when the last value has no closing quote.
template <typename Visit>
bool ForEachAttributeWord(std::string_view text, Visit visit)
{
    size_t start = 0, lastQuote = std::string_view::npos, valueStart = std::string_view::npos;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == ' ') start = at + 1;
        else if (text[at] == '"') lastQuote = at;
        else if (text[at] == '=' && text[at + 1] == '"') {
            const bool inValue = valueStart != std::string_view::npos &&
                                 (lastQuote == std::string_view::npos || lastQuote < valueStart);
            visit(start, at - start, inValue);
            valueStart = at + 2;
        }
    }
    if (!text.empty() && text.back() == '"') lastQuote = text.size() - 1;
    return valueStart != std::string_view::npos && (lastQuote == std::string_view::npos || lastQuote < valueStart);
}

// What one name of the index holds: its node with the name, ordinal, hash
// and link, its bucket, its span, the allocator's share, and a long name's
// buffer.
size_t IndexEntryBytes(size_t nameSize) { return 128 + (nameSize > 15 ? nameSize + 1 : 0); }

// The value of an attribute's text from its name on: up to the next quote.
std::string_view ValueOf(std::string_view from, size_t nameSize)
{
    std::string_view value = from.substr(std::min(from.size(), nameSize + 2));
    return value.substr(0, value.find('"'));
}

} // namespace

// Each "=\"" ends the word since the blank before it: the first start of
// each word is what the search finds for it.  The index counts with the
// item's bytes, and is refused ("Out of memory") before it is built when
// it would take the values past their budget.
void TqsXMLItem::BuildIndex() const
{
    size_t bytes = 0, words = 0;
    ForEachAttributeWord(FText, [&](size_t, size_t length, bool) {
        bytes += IndexEntryBytes(length);
        ++words;
    });
    qsCheckValueBudget(bytes);
    FPropIndex = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    FPropIndex->reserve(words);
    FSpans.clear();
    FTangled = false;
    FOpenValue = ForEachAttributeWord(FText, [&](size_t start, size_t length, bool inValue) {
        const std::string_view word = std::string_view(FText).substr(start, length);
        if (inValue && IndexableName(word)) FTangled = true;
        if (FPropIndex->emplace(rtl::UpperCase(word), static_cast<uint32_t>(FSpans.size())).second)
            FSpans.push_back(TPropSpan{start, 0, {}});
    });
    FIndexBytes = bytes;
    Counted();
}

TqsXMLItem::TFound TqsXMLItem::Indexed(std::string_view name) const
{
    if (!FPropIndex) BuildIndex();
    const auto it = FPropIndex->find(rtl::UpperCase(name));
    if (it == FPropIndex->end()) return {};
    TPropSpan& span = FSpans[it->second];
    if (!span.edit.empty()) return {span.edit, &span, span.start};
    return {std::string_view(FText).substr(span.start), &span, span.start};
}

TqsXMLItem::TFound TqsXMLItem::Locate(std::string_view name) const
{
    const bool indexed = (FPropIndex || FText.size() >= kIndexedText) && IndexableName(name);
    return indexed ? Indexed(name) : Scanned(name);
}

void TqsXMLItem::WriteEdits() const
{
    std::string text;
    text.reserve(TextSize());
    size_t copied = 0;
    std::ptrdiff_t moved = 0;
    for (TPropSpan& span : FSpans) {
        const size_t start = span.start;
        span.start = static_cast<size_t>(static_cast<std::ptrdiff_t>(start) + moved);
        if (span.edit.empty()) continue;
        text.append(FText, copied, start - copied);
        text += span.edit;
        moved += static_cast<std::ptrdiff_t>(span.edit.size()) - static_cast<std::ptrdiff_t>(span.end - start);
        copied = span.end;
        std::string().swap(span.edit);
    }
    text.append(FText, copied);
    FText = std::move(text);
    FEdits = 0;
    FEditBytes = 0;
    FEditGrowth = 0;
    Counted();
}

void TqsXMLItem::DropIndex()
{
    if (FEdits) WriteEdits();
    ForgetIndex();
}

void TqsXMLItem::ReplaceText(std::string text)
{
    ForgetIndex();
    FText = std::move(text);
}

void TqsXMLItem::ForgetIndex()
{
    FPropIndex.reset();
    FSpans.clear();
    FIndexBytes = FEdits = FEditBytes = 0;
    FEditGrowth = 0;
    FTangled = FOpenValue = false;
}

bool TqsXMLItem::PropExists(std::string_view name) const { return Locate(name).start != std::string::npos; }

std::string TqsXMLItem::Prop(std::string_view name) const
{
    const TFound found = Locate(name);
    if (found.start == std::string::npos) return {};
    return UnescapeAttribute(ValueOf(found.from, name.size()));
}

void TqsXMLItem::SetProp(std::string_view name, std::string_view value)
{
    const std::string escaped = EscapeAttribute(value);
    std::string ins = std::string(name) + "=\"" + escaped + "\"";
    const TFound found = Locate(name);
    if (found.start == std::string::npos) AppendProp(name, std::move(ins));
    else if (!found.span || !EditInPlace(*found.span, name, ins)) ReplaceProp(name, ins);
    Counted();
}

void TqsXMLItem::AppendProp(std::string_view name, std::string ins)
{
    const size_t p = FText.size();
    const size_t blank = p > 0 && FText[p - 1] != ' ' ? 1 : 0;
    if (blank) ins.insert(ins.begin(), ' ');
    FText += ins;
    if (!FPropIndex) return;
    if (!IndexableName(name)) return DropIndex();
    // A value left open before ends at the new name's quote, which hides
    // the new name in it.
    FTangled = FTangled || FOpenValue;
    FOpenValue = false;
    FPropIndex->emplace(rtl::UpperCase(name), static_cast<uint32_t>(FSpans.size()));
    FSpans.push_back(TPropSpan{p + blank, 0, {}});
    FIndexBytes += IndexEntryBytes(name.size());
}

// The attribute found starts the text or follows a blank: its text is
// replaced where it stands.
void TqsXMLItem::ReplaceProp(std::string_view name, const std::string& ins)
{
    if (FEdits) WriteEdits();
    const TFound found = Locate(name);
    const size_t close = FText.find('"', found.start + name.size() + 2);
    const size_t end = close == std::string::npos ? FText.size() : close + 1;
    FText.replace(found.start, end - found.start, ins);
    DropIndex();
}

// A value whose closing quote the text lacks, and every value of a text
// that hides a name, are changed in the text itself.
bool TqsXMLItem::EditInPlace(TPropSpan& span, std::string_view name, std::string& ins)
{
    if (FTangled) return false;
    if (span.edit.empty()) {
        const size_t close = FText.find('"', span.start + name.size() + 2);
        if (close == std::string::npos) return false;
        span.end = close + 1;
        ++FEdits;
        FEditGrowth -= static_cast<std::ptrdiff_t>(span.end - span.start);
    } else {
        FEditBytes -= span.edit.size();
        FEditGrowth -= static_cast<std::ptrdiff_t>(span.edit.size());
    }
    FEditBytes += ins.size();
    FEditGrowth += static_cast<std::ptrdiff_t>(ins.size());
    span.edit = std::move(ins);
    return true;
}

int TqsXMLItem::IndexOf(const TqsXMLItem* item) const
{
    if (!item || item->FParent != this || !item->FLink.listed) return -1;
    return static_cast<int>(ListIndex(item));
}

uint32_t TqsXMLItem::ListIndex(const TqsXMLItem* item)
{
    uint32_t index = SizeOf(item->FLink.left);
    for (const TqsXMLItem *from = item, *up = item->FLink.up; up; from = up, up = up->FLink.up) {
        ++tListSteps;
        if (up->FLink.right == from) index += SizeOf(up->FLink.left) + 1;
    }
    return index;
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
        to->FText = from->Text();
        to->Counted();
        to->FData = from->FData;
        for (const TqsXMLItem* child : from->Children()) pending.emplace_back(child, to->Add());
    }
    Clear();
    Renamed(std::exchange(FName, std::move(copy.FName)));
    ReplaceText(std::move(copy.FText));
    Counted();
    FData = copy.FData;
    AdoptList(copy);
}

// Frees the children's trees without a work list (it runs in destructors,
// where an allocation that fails would end the process): the nodes still
// to free form one binary tree through their list links.  A node with a
// node on its left is turned right (the left one moves up); a node with
// children of its own takes their tree on its left; a node with neither
// is freed and its right side taken next.  Each node is turned at most
// once for each node that passes it, so the whole is linear.
void TqsXMLItem::Clear()
{
    DropChildIndex();
    TqsXMLItem* pending = FChildRoot;
    FChildRoot = nullptr;
    while (pending) {
        ListLink& link = pending->FLink;
        if (TqsXMLItem* left = link.left) {
            link.left = left->FLink.right;
            left->FLink.right = pending;
            pending = left;
        } else if (pending->FChildRoot) {
            link.left = std::exchange(pending->FChildRoot, nullptr);
        } else {
            TqsXMLItem* next = link.right;
            link = ListLink{};
            pending->FParent = nullptr;
            delete pending;
            pending = next;
        }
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
        const std::vector<TqsXMLItem*> children = item->Children();
        pending.insert(pending.end(), children.rbegin(), children.rend());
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

// The bytes are decoded as string lists decode them (DecodeStreamText): a
// document and a string list read the same bytes as the same text.  The
// stream is left after the last byte read when the text is the bytes
// themselves (UTF-8, with or without its mark), at its end otherwise.
void TqsXMLDocument::Read(rtl::TStream& stream, TqsXMLItem& read) const
{
    read.Clear();
    const int64_t start = stream.Position();
    const std::string bytes = stream.ReadAll();
    rtl::TTextFileEncoding found;
    rtl::TStringStream text(rtl::DecodeStreamText(bytes, &found));
    const size_t skipped = found == rtl::TTextFileEncoding::tfeUTF8 ? 3 : text.DataString() == bytes ? 0 : std::string::npos;
    const auto leave = rtl::OnScopeExit([&] {
        if (skipped == std::string::npos) return;
        try {
            stream.SetPosition(start + static_cast<int64_t>(skipped) + text.Position());
        } catch (...) {
        }
    });
    TqsXMLReader reader(text);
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
    FRoot->AdoptList(read);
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
