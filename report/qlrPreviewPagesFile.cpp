// Editing, loading and saving prepared pages (the prepared-report file,
// root "preparedreport").
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "report/qlrDMPClass.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrRes.h"
#include "report/qlrXMLSerializer.h"

namespace qlr {

// ---------------------------------------------------------------- editing

// A page held whole, not as differences to a source page, carries of each
// object what one without a source carries on an engine's page: its
// serialized values and an own font its class does not publish.
void TqlrPreviewPages::AddUnpublishedFonts(TqlrComponent* c, TqlrXMLItem* item)
{
    item->SetText(item->Text() + c->UnpublishedFontAttrs());
    const std::vector<TqlrComponent*>& children = c->Objects();
    for (int i = 0; i < item->Count() && i < static_cast<int>(children.size()); ++i)
        AddUnpublishedFonts(children[static_cast<std::size_t>(i)], item->Items(i));
}

// A page of more objects than a prepared report may hold raises the
// reader's error, and the stored page stays as it was.  The page written
// is held whole in memory: a read page, never swapped out nor read back.
void TqlrPreviewPages::WritePage(TqlrReportPage* page, TqlrXMLItem* item)
{
    TqlrXMLItem fresh;
    TqlrXMLSerializer serializer(nullptr);
    serializer.WriteRootComponent(page, true, &fresh);
    if (TooManyComponents(&fresh)) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
    AddUnpublishedFonts(page, &fresh);
    item->SetUnloadable(false);
    item->Clear();
    item->SetName(fresh.Name());
    item->SetText(fresh.Text());
    item->SetValue(fresh.Value());
    while (fresh.Count() > 0) item->AddItem(fresh.Items(0));
    item->SetLoaded(true);
}

void TqlrPreviewPages::AddEmptyPage(int index)
{
    if (RefusedWhileRunning("changed")) return;
    if (GetCount() == 0 || index < 0 || index >= GetCount()) return;
    auto* item = new TqlrXMLItem;
    item->SetName(FPagesItem->Items(index)->Name());
    FPagesItem->InsertItem(index, item);
    if (index < FPagesFromFile) ++FPagesFromFile;
    PagesEdited();
    StoreChanged();
}

void TqlrPreviewPages::DeletePage(int index)
{
    if (RefusedWhileRunning("changed")) return;
    if (GetCount() < 2 || index < 0 || index >= GetCount()) return;
    delete FPagesItem->Items(index);
    if (index < FPagesFromFile) --FPagesFromFile;
    PagesEdited();
    StoreChanged();
}

void TqlrPreviewPages::ModifyPage(int index, TqlrReportPage* page)
{
    if (RefusedWhileRunning("changed")) return;
    if (index < 0 || index >= GetCount() || !page) return;
    TqlrXMLItem* item = FPagesItem->Items(index);
    FXMLDoc.LoadItem(item);
    // The page may be the cached one: write it before the cache goes.
    WritePage(page, item);
    StoreChanged();
    PagesEdited();
}

// The target changes only once every page of the other report is written:
// a page that cannot be rebuilt, or an outline nested deeper than a document
// may be, leaves the pages, anchors and outline as they were.  The report's
// own pages are appended to themselves alike: everything is copied before
// anything is appended.
void TqlrPreviewPages::AddFrom(TqlrReport* report)
{
    if (RefusedWhileRunning("added to")) return;
    auto* other = report ? dynamic_cast<TqlrPreviewPages*>(report->PreviewPages()) : nullptr;
    if (!other) return;
    RefuseDeepOutlineOf(other);
    std::vector<std::unique_ptr<TqlrXMLItem>> written = WriteAllPagesOf(other);
    const int k = GetCount();
    for (auto& item : written) FPagesItem->AddItem(item.release());
    AppendAnchorsOf(other, k);
    AppendOutlineOf(other, k);
    StoreChanged();
    PagesEdited();
}

// An outline can be built deeper than the writer takes only by hand, in its
// document; its walk keeps the nodes on the heap.
void TqlrPreviewPages::RefuseDeepOutlineOf(TqlrPreviewPages* other)
{
    TqlrXMLItem* outline = other->Root()->FindItem("outline");
    int outlineDepth = 0;
    for (const TqlrXMLItem* p = outline; p; p = p->Parent()) ++outlineDepth;
    std::vector<std::pair<const TqlrXMLItem*, int>> pending{{outline, outlineDepth}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        if (depth > kXMLMaxDepth) throw TqlrInvalidXMLException(kXMLTooDeepMessage, 0);
        for (int i = 0; i < item->Count(); ++i) pending.emplace_back(item->Items(i), depth + 1);
    }
}

std::vector<std::unique_ptr<TqlrXMLItem>> TqlrPreviewPages::WriteAllPagesOf(TqlrPreviewPages* other)
{
    std::vector<std::unique_ptr<TqlrXMLItem>> written;
    for (int i = 0; i < other->GetCount(); ++i) {
        TqlrReportPage* page = other->GetPage(i);
        if (!page) continue;
        auto item = std::make_unique<TqlrXMLItem>();
        WritePage(page, item.get());
        written.push_back(std::move(item));
    }
    return written;
}

// The counts are taken first: other may be this report.
void TqlrPreviewPages::AppendAnchorsOf(TqlrPreviewPages* other, int firstPage)
{
    TqlrXMLItem* anchors = other->Root()->FindItem("anchors");
    TqlrXMLItem* mine = Root()->FindItem("anchors");
    const int count = anchors->Count();
    for (int i = 0; i < count; ++i) {
        TqlrXMLItem* a = mine->Add();
        a->SetName("item");
        a->SetText(anchors->Items(i)->Text());
        a->SetProp("page", std::to_string(rtl::StrToIntDef(a->Prop("page"), 0) + firstPage));
    }
}

// Each node is copied with its text and top, its page moved by firstPage.
// The walk keeps its nodes on the heap; it visits only the nodes there were
// before it (other may be this report).
void TqlrPreviewPages::AppendOutlineOf(TqlrPreviewPages* other, int firstPage)
{
    TqlrXMLItem* from = other->Root()->FindItem("outline");
    TqlrXMLItem* to = Root()->FindItem("outline");
    std::vector<std::pair<TqlrXMLItem*, TqlrXMLItem*>> pending;
    const int topNodes = from->Count();
    for (int i = 0; i < topNodes; ++i) pending.emplace_back(from->Items(i), to->Add());
    while (!pending.empty()) {
        const auto [node, copy] = pending.back();
        pending.pop_back();
        copy->SetName("item");
        copy->SetProp("text", node->Prop("text"));
        copy->SetProp("page", std::to_string(firstPage + rtl::StrToIntDef(node->Prop("page"), 0)));
        copy->SetProp("top", std::to_string(rtl::StrToIntDef(node->Prop("top"), 0)));
        ++FOutlineElements;
        for (int i = 0; i < node->Count(); ++i) pending.emplace_back(node->Items(i), copy->Add());
    }
}

// ---------------------------------------------------------------- saving

void TqlrPreviewPages::WritePreparedParts()
{
    if (TqlrReport* r = Report()) {
        TqlrXMLItem* part = Root()->FindItem("report");
        part->Clear();
        TqlrXMLItem* item = part->Add();
        item->SetName(r->ClassName());
        item->SetProp("DotMatrixReport", ValueToXML(rtl::Variant(r->DotMatrixReport())));
        item->SetProp("PreviewOptions.OutlineVisible", ValueToXML(rtl::Variant(r->PreviewOptions()->OutlineVisible)));
        item->SetProp("PreviewOptions.OutlineWidth", std::to_string(r->PreviewOptions()->OutlineWidth));
        item->SetProp("ReportOptions.Name", r->ReportOptions()->Name);
    }

    TqlrXMLItem* sources = Root()->FindItem("sourcepages");
    sources->Clear();
    TqlrXMLSerializer serializer(nullptr);
    for (auto& page : FSourcePages) serializer.WriteRootComponent(page.get(), true, sources->Add());

    // The save reads every page: an entry none of them uses goes.
    LeaveOutUnusedEntries(true);
    TqlrXMLItem* dictionary = Root()->FindItem("dictionary");
    dictionary->Clear();
    for (const auto& [alias, sourceName] : FDictionary.Entries()) {
        TqlrXMLItem* item = dictionary->Add();
        item->SetName(alias);
        item->SetProp("name", sourceName);
    }

    TqlrXMLItem* pictures = Root()->FindItem("picturecache");
    pictures->Clear();
    pictures->SetText("");
    FPictureCache.SaveToXML(pictures);
}

// Refuses, before writing, a page the reader would refuse: prepared pages
// and the source pages as WritePreparedParts put them into the document
// (pages swapped out to the cache file are read in to be counted, and let
// go again).
void TqlrPreviewPages::CheckPageSizes()
{
    for (const char* part : {"previewpages", "sourcepages"}) {
        const int at = Root()->Find(part);
        if (at < 0) continue;
        const TqlrXMLItem* pages = Root()->Items(at);
        for (int i = 0; i < pages->Count(); ++i) {
            TqlrXMLItem* page = pages->Items(i);
            const bool swapped = page->Unread();
            if (swapped) FXMLDoc.LoadItem(page);
            const bool tooMany = TooManyComponents(page);
            if (swapped) page->Clear();   // its text is still where it was read from
            if (tooMany) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
        }
    }
}

// The report's compressor, when one is registered (and, for saving, the
// report asks for compressed files).
std::unique_ptr<TqlrCustomCompressor> TqlrPreviewPages::Compressor(bool saving) const
{
    TqlrReport* report = Report();
    if (!report || !CompressorClass() || (saving && !report->ReportOptions()->Compressed)) return nullptr;
    return CompressorClass()(report);
}

void TqlrPreviewPages::SaveToStream(rtl::TStream& stream)
{
    std::unique_ptr<TqlrCustomCompressor> compressor = Compressor(true);
    if (!compressor) {
        WritePlain(stream);
        return;
    }
    rtl::TMemoryStream plain;
    WritePlain(plain);
    plain.SetPosition(0);
    compressor->Compress(plain, stream);
}

void TqlrPreviewPages::WritePlain(rtl::TStream& stream)
{
    FTempStream = &stream;
    auto noStream = rtl::OnScopeExit([this] { FTempStream = nullptr; });
    WritePreparedParts();
    CheckPageSizes();
    FXMLDoc.SetAutoIndent(false);
    FXMLDoc.SaveToStream(stream);
}

void TqlrPreviewPages::SaveToFile(const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

// ---------------------------------------------------------------- loading

namespace {

// The objects of the source pages by page and name.  An entry's source
// name is "Page<n>.<name>": the object's name, or "#<k>" for the k-th
// object of the page (one of no name, or of a name held before it).  A file
// written before the places were written has one name for several objects
// (the empty name).  The writer numbers the aliases of each base apart
// (l1 a line, m1 and m2 memos, s1 a shape), so the k-th entry of a name
// and a base, in the order of their numbers, stands for the k-th object of
// that name and that base.
class TSourceIndex {
public:
    void AddPage(TqlrReportPage* page)
    {
        TPage& added = FPages.emplace_back();
        added.Objects = page->AllObjects();
        for (TqlrComponent* c : added.Objects) {
            const std::string name = rtl::UpperCase(c->Name());
            added.Named[name].Objects.push_back(c);
            added.NamedOfBase[OfBase(TqlrDictionary::AliasBase(c), name)].Objects.push_back(c);
        }
    }

    // The object an entry's source name stands for, the entry's alias of
    // the base aliasBase; nullptr when none.
    TqlrComponent* Take(const std::string& sourceName, const std::string& aliasBase)
    {
        const std::size_t dot = sourceName.find('.');
        if (dot == std::string::npos || dot <= 4) return nullptr;
        const int n = CanonicalNumber(sourceName.substr(4, dot - 4));
        if (n < 0 || n >= static_cast<int>(FPages.size())) return nullptr;
        TPage& page = FPages[static_cast<std::size_t>(n)];
        const std::string name = sourceName.substr(dot + 1);
        if (!name.empty() && name[0] == '#') {
            const int k = CanonicalNumber(name.substr(1));
            return k >= 0 && k < static_cast<int>(page.Objects.size()) ? page.Objects[static_cast<std::size_t>(k)]
                                                                       : nullptr;
        }
        const std::string upper = rtl::UpperCase(name);
        if (const auto ofBase = page.NamedOfBase.find(OfBase(aliasBase, upper)); ofBase != page.NamedOfBase.end())
            return ofBase->second.Next();
        // An alias of no base the name's objects have: any object of the name.
        const auto found = page.Named.find(upper);
        return found == page.Named.end() ? nullptr : found->second.Next();
    }

private:
    static std::string OfBase(const std::string& base, const std::string& upperName)
    {
        return base + '\0' + upperName;
    }

    // The number digits give as the writer writes it (no sign, no leading
    // zero, at most 9 digits), or -1: one object has one entry name.
    static int CanonicalNumber(const std::string& digits)
    {
        if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
        for (char ch : digits)
            if (ch < '0' || ch > '9') return -1;
        return std::stoi(digits);
    }

    struct TNamed {
        std::vector<TqlrComponent*> Objects;
        std::size_t Taken = 0;
        // More entries than objects: the later ones stand for the last.
        TqlrComponent* Next() { return Objects[std::min(Taken++, Objects.size() - 1)]; }
    };
    struct TPage {
        std::vector<TqlrComponent*> Objects;
        std::unordered_map<std::string, TNamed> Named;        // by upper-cased name
        std::unordered_map<std::string, TNamed> NamedOfBase;  // by OfBase(alias base, upper-cased name)
    };
    std::vector<TPage> FPages;
};

// The names the objects of the pages read give (the dictionary's entries
// they use); whether every page was read to tell (a page partial loading
// left unread may use any).
// Adds the names of the objects under item (the aliases its page uses).
void AddNamesUsedBy(const TqlrXMLItem* item, std::unordered_set<std::string>& used)
{
    std::vector<const TqlrXMLItem*> pending{item};
    while (!pending.empty()) {
        const TqlrXMLItem* at = pending.back();
        pending.pop_back();
        for (int i = 0; i < at->Count(); ++i) {
            used.insert(at->Items(i)->Name());
            pending.push_back(at->Items(i));
        }
    }
}

std::string LeftOutNote(const std::string& alias, const std::string& sourceName)
{
    return "Left out: " + TqlrDictionary::NoObjectMessage(alias, sourceName) + ", and no page uses it";
}

bool NamesUsedByPages(const TqlrXMLItem* pages, std::unordered_set<std::string>& used)
{
    bool allRead = true;
    std::vector<const TqlrXMLItem*> pending;
    for (int i = 0; i < pages->Count(); ++i) pending.push_back(pages->Items(i));
    while (!pending.empty()) {
        const TqlrXMLItem* item = pending.back();
        pending.pop_back();
        allRead = allRead && !item->Unread();
        for (int i = 0; i < item->Count(); ++i) {
            used.insert(item->Items(i)->Name());
            pending.push_back(item->Items(i));
        }
    }
    return allRead;
}

// An alias split into its base and number ("m10": "m", 10); the number is
// -1 when the alias ends in no digits (or too many).
std::pair<std::string, long long> AliasParts(const std::string& alias)
{
    std::size_t digits = alias.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(alias[digits - 1]))) --digits;
    const std::size_t count = alias.size() - digits;
    const long long number = count == 0 || count > 18 ? -1 : std::stoll(alias.substr(digits));
    return {rtl::LowerCase(alias.substr(0, digits)), number};
}

// The entries in the order the writer made them: it numbers the aliases of
// a base as it meets their objects (m1, m2, ..., m10) but writes them in
// alias text order (m1, m10, m2): an old file's entries of one name and
// base stand for the objects of that name and base in the order of their
// numbers.
std::vector<TqlrXMLItem*> InWritingOrder(TqlrXMLItem* items)
{
    std::vector<std::pair<std::pair<std::string, long long>, TqlrXMLItem*>> keyed;
    keyed.reserve(static_cast<std::size_t>(items->Count()));
    for (int i = 0; i < items->Count(); ++i) keyed.emplace_back(AliasParts(items->Items(i)->Name()), items->Items(i));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TqlrXMLItem*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed) ordered.push_back(entry.second);
    return ordered;
}

// An entry naming no object of the source pages would fail every page
// using it: a file whose pages read use it is refused, naming the entry.
// An entry no page uses is dropped, with a word in notes; one only pages
// partial loading left unread may use is kept unresolved, and fails the
// page using it when that page is rebuilt.
void ReadDictionary(TqlrXMLItem* root, TSourceIndex& sourceIndex, TqlrDictionary& dictionary,
                    std::vector<std::string>& notes)
{
    TqlrXMLItem* items = root->FindItem("dictionary");
    std::vector<std::pair<std::string, std::string>> unresolved;
    for (TqlrXMLItem* item : InWritingOrder(items)) {
        const std::string sourceName = item->Prop("name");
        if (TqlrComponent* obj = sourceIndex.Take(sourceName, AliasParts(item->Name()).first))
            dictionary.Add(item->Name(), sourceName, obj);
        else unresolved.emplace_back(item->Name(), sourceName);
    }
    if (unresolved.empty()) return;
    std::unordered_set<std::string> used;
    const bool allRead = NamesUsedByPages(root->FindItem("previewpages"), used);
    for (const auto& [alias, sourceName] : unresolved) {
        if (used.count(alias)) throw TqlrInvalidXMLException(TqlrDictionary::NoObjectError(alias, sourceName));
        if (!allRead) dictionary.Add(alias, sourceName, nullptr);
        else notes.push_back(LeftOutNote(alias, sourceName));
    }
}

} // namespace

void TqlrPreviewPages::LeaveOutUnusedEntries(bool readUnread)
{
    if (FEntryUseKnown || !FDictionary.HasUnresolved()) return;
    if (!readUnread)
        for (; FPagesSeenRead < FPagesItem->Count(); ++FPagesSeenRead)
            if (FPagesItem->Items(FPagesSeenRead)->Unread()) return;
    std::unordered_set<std::string> used;
    for (int i = 0; i < FPagesItem->Count(); ++i) {
        TqlrXMLItem* page = FPagesItem->Items(i);
        const bool unread = page->Unread();
        if (unread) FXMLDoc.LoadItem(page);
        AddNamesUsedBy(page, used);
        if (unread) page->Clear();   // its text is still where it was read from
    }
    TqlrReport* report = Report();
    for (const std::string& alias : FDictionary.UnresolvedNames()) {
        if (used.count(alias)) continue;
        if (report) report->Errors()->Add(LeftOutNote(alias, FDictionary.GetSourceName(alias)));
        FDictionary.Remove(alias);
    }
    FEntryUseKnown = true;
}

void TqlrPreviewPages::ReadPreparedParts(TqlrXMLDocument& doc,
                                         std::vector<std::unique_ptr<TqlrReportPage>>& sourcePages,
                                         std::map<TqlrComponent*, std::string>& sourceText,
                                         TqlrDictionary& dictionary, TqlrPictureCache& pictures,
                                         std::vector<std::string>& notes)
{
    TqlrXMLItem* root = doc.Root();
    TqlrXMLItem* sources = root->FindItem("sourcepages");
    TSourceIndex sourceIndex;
    for (int i = 0; i < sources->Count(); ++i) {
        TqlrXMLItem* item = sources->Items(i);
        std::unique_ptr<TqlrReportPage> page(rtl::SameText(item->Name(), "TqlrDMPPage")
                                                 ? new TqlrDMPPage(nullptr)
                                                 : new TqlrReportPage(nullptr));
        TqlrXMLSerializer serializer(nullptr);
        serializer.SetOwner(page.get());
        serializer.ReadRootComponent(page.get(), item);
        TqlrXMLSerializer writer(nullptr);
        for (TqlrComponent* c : std::vector<TqlrComponent*>(page->AllObjects())) sourceText[c] = writer.WriteComponentStr(c);
        sourceIndex.AddPage(page.get());
        sourcePages.push_back(std::move(page));
    }

    ReadDictionary(root, sourceIndex, dictionary, notes);

    pictures.LoadFromXML(root->FindItem("picturecache"));
    // The source pages hold the text now.
    sources->Clear();
}

// A registered compressor is asked whether the input is compressed (a file
// saved with the report's Compressed option, whatever the option says now)
// and gives its plain bytes.  Its failure is the report's error, shown as
// a run's errors are, and nothing is loaded.
TqlrPreviewPages::TInputForm TqlrPreviewPages::Decompress(rtl::TStream& stream, rtl::TStream& plain)
{
    try {
        std::unique_ptr<TqlrCustomCompressor> compressor = Compressor(false);
        if (!compressor || !compressor->Decompress(stream, plain)) return TInputForm::Plain;
        plain.SetPosition(0);
        return TInputForm::Decompressed;
    } catch (const std::exception&) {
        TqlrReport* report = Report();
        report->Errors()->Add(GetResources().Get("clDecompressError"));
        ReportErrorHandler(report, GetResources().Get("clErrors") + "\r\n" + report->Errors()->Text());
        return TInputForm::Failed;
    }
}

void TqlrPreviewPages::LoadFromStream(rtl::TStream& stream, bool allowPartialLoading)
{
    if (RefusedWhileRunning("loaded")) return;
    rtl::TMemoryStream plain;
    switch (Decompress(stream, plain)) {
    case TInputForm::Plain: LoadPlain(stream, allowPartialLoading); break;
    case TInputForm::Decompressed: LoadPlain(plain, allowPartialLoading); break;
    case TInputForm::Failed: break;
    }
}

void TqlrPreviewPages::LoadPlain(rtl::TStream& stream, bool allowPartialLoading)
{
    // Everything is read aside first: damage, a file cut off, or a document
    // that is no prepared report leaves the pages shown now as they are.
    TqlrXMLDocument fresh;
    fresh.SetTempDir(FXMLDoc.TempDir());
    if (allowPartialLoading) {
        // The document keeps reading from its own copy of the stream; the
        // caller's stream is left just after the document, as a whole load
        // leaves it.
        const int64_t start = stream.Position();
        auto copy = std::make_unique<rtl::TMemoryStream>();
        copy->CopyFrom(stream, stream.Size() - start);
        copy->SetPosition(0);
        rtl::TMemoryStream* read = copy.get();
        fresh.LoadFromStream(std::move(copy));
        stream.SetPosition(start + read->Position());
    } else {
        fresh.LoadFromStream(stream);
    }
    if (!rtl::SameText(fresh.Root()->Name(), "preparedreport"))
        throw TqlrInvalidXMLException("Not a prepared report: the document is \"" + fresh.Root()->Name() + "\"");
    if (fresh.CutOff()) throw TqlrInvalidXMLException(kCutOffMessage);
    // No page may hold more objects than a template may; a page deferred by
    // partial loading is bounded when it is rebuilt.
    for (const char* part : {"previewpages", "sourcepages"}) {
        const int at = fresh.Root()->Find(part);
        if (at < 0) continue;
        const TqlrXMLItem* pages = fresh.Root()->Items(at);
        for (int i = 0; i < pages->Count(); ++i)
            if (TooManyComponents(pages->Items(i))) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
    }
    // The parts a file may lack are made empty, as a cleared set has them.
    for (const char* part : {"previewpages", "sourcepages", "dictionary", "report", "picturecache", "outline",
                             "anchors", "logicalpagenumbers"})
        fresh.Root()->FindItem(part);
    std::vector<std::unique_ptr<TqlrReportPage>> sourcePages;
    std::map<TqlrComponent*, std::string> sourceText;
    TqlrDictionary dictionary;
    TqlrPictureCache pictures;
    pictures.SetUseFileCache(FPictureCache.UseFileCache());
    pictures.SetTempDir(FPictureCache.TempDir());
    std::vector<std::string> notes;
    ReadPreparedParts(fresh, sourcePages, sourceText, dictionary, pictures, notes);

    Clear();
    FXMLDoc.Swap(fresh);
    FSourcePages = std::move(sourcePages);
    FSourceText = std::move(sourceText);
    FDictionary = std::move(dictionary);
    FPictureCache.SwapPictures(pictures);
    AllowPartialLoading = allowPartialLoading;
    FPagesItem = Root()->FindItem("previewpages");
    FPagesFromFile = FPagesItem->Count();
    PagesEdited();
    // Engine pages from the third on may swap again (a whole load drops
    // the marker).
    for (int i = 2; i < FPagesItem->Count(); ++i) {
        TqlrXMLItem* page = FPagesItem->Items(i);
        if (rtl::CompareText(page->Name().substr(0, 4), "page") == 0) page->SetUnloadable(true);
    }
    Outline()->CurItem = Root()->FindItem("outline");
    if (TqlrReport* report = Report())
        for (const std::string& note : notes) report->Errors()->Add(note);
    // The report's own settings come last: the pages are whole by now.
    // Only the four settings the file stores reach the live report: a
    // hostile file may neither add objects nor set any other property.
    TqlrXMLItem* report = Root()->FindItem("report");
    if (report->Count() > 0 && Report()) {
        const TqlrXMLItem* stored = report->Items(0);
        TqlrXMLItem settings;
        settings.SetName(Report()->ClassName());
        for (const char* name : {"DotMatrixReport", "PreviewOptions.OutlineVisible", "PreviewOptions.OutlineWidth",
                                 "ReportOptions.Name"})
            if (stored->PropExists(name)) settings.SetProp(name, stored->Prop(name));
        TqlrXMLSerializer serializer(nullptr);
        serializer.ReadRootComponent(Report(), &settings);
    }
}

bool TqlrPreviewPages::LoadFromFile(const std::string& fileName, bool exceptionIfNotFound)
{
    if (RefusedWhileRunning("loaded")) return false;
    const bool exists = rtl::FileExists(fileName);
    if (exists || exceptionIfNotFound) {
        rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite, rtl::TFileKinds::RegularOnly);
        try {
            LoadFromStream(stream, false);
        } catch (const TqlrInvalidXMLException& e) {
            // Which file could not be read, and what was wrong with it.
            const std::string where = e.Line() > 0 ? " (line " + std::to_string(e.Line()) + ")" : std::string();
            throw TqlrInvalidXMLException("Cannot load \"" + fileName + "\": " + e.Message() + where, e.Line());
        }
    }
    return exists;
}

} // namespace qlr
