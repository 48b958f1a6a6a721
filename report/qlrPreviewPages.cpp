// The prepared pages: the store the engine fills, the dictionary, the
// outline and the rebuilding of pages from their differences.
#include "report/qlrPreviewPages.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrDMPClass.h"
#include "report/qlrEngine.h"
#include "report/qlrXMLSerializer.h"

namespace qlr {

namespace {

// Looks a part up without creating it: FindItem, as ClearStore uses it, adds a missing part. Code
// that must not make a "cutted" part comes through here, and gets nullptr when there is none.
TqlrXMLItem* ChildNamed(TqlrXMLItem* parent, std::string_view name)
{
    int i = parent->Find(name);
    return i < 0 ? nullptr : parent->Items(i);
}

// A missing property and an unparsable one both give def. For example, a band item with no "l"
// takes the band's own Left in GetLastY.
long double PropFloat(const TqlrXMLItem* item, std::string_view name, long double def)
{
    if (!item->PropExists(name)) return def;
    return rtl::StrToFloatDef(item->Prop(name), def);
}

// As PropFloat, for integers: an absent or unparsable value gives def.
int PropInt(const TqlrXMLItem* item, std::string_view name, int def)
{
    return item->PropExists(name) ? rtl::StrToIntDef(item->Prop(name), def) : def;
}

// Strips only leading spaces. An empty or all-space text becomes empty, so an object with no
// difference stores no text.
std::string Trimmed(std::string s)
{
    std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The depth of an item in its document, the root at 1, as the reader and the
// writer count it.
int DocumentDepth(const TqlrXMLItem* item)
{
    // Each step up adds one, so the root, which has no parent, counts 1 and its child counts 2.
    int depth = 0;
    for (; item; item = item->Parent()) ++depth;
    return depth;
}

// An element and all under it, as a writer counts them; without recursion.
int64_t CountElements(const TqlrXMLItem* item)
{
    // Uses an explicit stack, so a deep document cannot exhaust the call stack; the order of
    // visits does not matter for a count. For example, a page holding 2 bands of 3 views each
    // gives 1 + 2 + 6 = 9.
    std::vector<const TqlrXMLItem*> pending{item};
    int64_t count = 0;
    while (!pending.empty()) {
        const TqlrXMLItem* it = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < it->Count(); ++i) pending.push_back(it->Items(i));
    }
    return count;
}

// The parts of the document whose elements a run counts as it goes.
bool CountedPart(const std::string& name)
{
    // These parts are counted through their own counters (pages, source pages, outline,
    // dictionary, pictures, anchors, logical numbers, cut objects). Every other child of the root
    // goes into FOtherElements in CountElementsForRun. Names match without regard to case.
    for (const char* part : {"previewpages", "sourcepages", "dictionary", "report", "picturecache", "outline",
                             "anchors", "logicalpagenumbers", "cutted"})
        if (rtl::SameText(name, part)) return true;
    return false;
}

// True only with an engine that runs two passes and is in its last one. The logical page numbers
// recorded in the first pass then stand unchanged.
bool InFinalPassOfTwo(TqlrCustomEngine* engine)
{
    return engine && engine->DoublePass() && engine->FinalPass;
}

} // namespace

// ---------------------------------------------------------------- dictionary

bool TqlrDictionary::LessNoCase::operator()(const std::string& a, const std::string& b) const
{
    // Makes the map of names case-insensitive, so "M1" and "m1" are one entry.
    return rtl::CompareText(a, b) < 0;
}

// Remove first, so that re-adding a name gives back its old slot's unresolved count. The new entry
// always takes a fresh slot at the end, and a null obj counts as unresolved.
void TqlrDictionary::Add(const std::string& name, const std::string& sourceName, TqlrComponent* obj)
{
    Remove(name);
    FSourceNames.emplace_back(sourceName, obj);
    FNames[name] = static_cast<int>(FSourceNames.size()) - 1;
    if (!obj) ++FUnresolved;
}

// The entry's slot of FSourceNames stays, unnamed: the other names keep
// their indexes.
void TqlrDictionary::Remove(const std::string& name)
{
    const auto it = FNames.find(name);
    if (it == FNames.end()) return;
    // FUnresolved drops only when the removed entry had no object. This keeps it equal to the
    // number of named entries whose object is null, which UnresolvedNames relies on.
    if (!FSourceNames[static_cast<std::size_t>(it->second)].second) --FUnresolved;
    FNames.erase(it);
}

std::vector<std::string> TqlrDictionary::UnresolvedNames() const
{
    std::vector<std::string> names;
    // With no unresolved entry the walk is skipped. Otherwise names come back in the map's
    // case-insensitive order.
    if (FUnresolved == 0) return names;
    for (const auto& [name, index] : FNames)
        if (!FSourceNames[static_cast<std::size_t>(index)].second) names.push_back(name);
    return names;
}

std::string TqlrDictionary::AddUnique(const std::string& base, const std::string& sourceName, TqlrComponent* obj)
{
    std::string name = CreateUniqueName(base);
    Add(name, sourceName, obj);
    return name;
}

std::string TqlrDictionary::AliasBase(const TqlrComponent* obj)
{
    // A band always gets "b"; any other object gets the first letter of its base name in lower
    // case, so names run b1, b2 and, for a base name starting with "M", m1, m2.
    return dynamic_cast<const TqlrBand*>(obj) ? std::string("b") : rtl::LowerCase(obj->BaseName().substr(0, 1));
}

// Example: with m1 and m2 taken, the counter for "m" goes from 1 to 3 and "m3" is returned; the
// next call starts at 3 and, once Add has taken m3, moves to 4. The counter changes even in this
// const method, so it survives between calls.
std::string TqlrDictionary::CreateUniqueName(const std::string& base) const
{
    // Names go only all at once (Clear), so every number below the last one
    // found free is taken: the search goes on from there, and a page of n
    // objects names them in n steps, not n * n.
    int& i = FNextNumber.try_emplace(base, 1).first->second;
    while (FNames.find(base + std::to_string(i)) != FNames.end()) ++i;
    return base + std::to_string(i);
}

TqlrComponent* TqlrDictionary::GetObject(const std::string& name) const
{
    // Null both for an unknown name and for a name whose entry has no object; Unresolved tells the
    // two apart.
    auto it = FNames.find(name);
    return it == FNames.end() ? nullptr : FSourceNames[static_cast<std::size_t>(it->second)].second;
}

bool TqlrDictionary::Unresolved(const std::string& name) const
{
    auto it = FNames.find(name);
    // True only for a known name without an object; an unknown name gives false.
    return it != FNames.end() && FSourceNames[static_cast<std::size_t>(it->second)].second == nullptr;
}

std::string TqlrDictionary::NoObjectMessage(const std::string& name, const std::string& sourceName)
{
    return "the dictionary entry \"" + name + "\" names \"" + sourceName + "\", which is no object of the source pages";
}

std::string TqlrDictionary::NoObjectError(const std::string& name, const std::string& sourceName)
{
    // The same text as NoObjectMessage, under the prefix a broken file's errors carry; RebuildPage
    // throws it.
    return "Invalid file format: " + NoObjectMessage(name, sourceName);
}

std::string TqlrDictionary::GetSourceName(const std::string& name) const
{
    auto it = FNames.find(name);
    // An unknown name gives an empty source name.
    return it == FNames.end() ? std::string() : FSourceNames[static_cast<std::size_t>(it->second)].first;
}

void TqlrDictionary::Clear()
{
    FNames.clear();
    FSourceNames.clear();
    // The numbering counters go with the names: CreateUniqueName's shortcut holds only because
    // names are dropped all together.
    FNextNumber.clear();
    FUnresolved = 0;
}

std::vector<std::pair<std::string, std::string>> TqlrDictionary::Entries() const
{
    std::vector<std::pair<std::string, std::string>> result;
    result.reserve(FNames.size());
    // Only live names are walked, so slots left by Remove give no entry.
    for (const auto& [name, index] : FNames)
        result.emplace_back(name, FSourceNames[static_cast<std::size_t>(index)].first);
    return result;
}

// ---------------------------------------------------------------- outline

RTL_PUBLISHED(TqlrOutline) {}

TqlrOutline::TqlrOutline(TqlrPreviewPages* pages) : TqlrCustomOutline(pages), FPages(pages) {}

TqlrXMLItem* TqlrOutline::Root() const
{
    // Through FindItem, so asking for the outline root makes the part when it is missing.
    return FPages->Root()->FindItem("outline");
}

int TqlrOutline::GetCount()
{
    // The children of the current node; 0 before any node is current.
    return CurItem ? CurItem->Count() : 0;
}

// A node deeper than the reader and the writer take is refused where it would
// be made: an outline built so can be saved, read back and walked.  While an
// operation runs only the engine's own run adds nodes.
void TqlrOutline::AddItem(const std::string& text, int top)
{
    // A refused call adds nothing and keeps the current node. The depth is measured below the
    // outline part, not from the document's root.
    if (FPages->RefusedUnlessRunOwn()) return;
    if (!CurItem) CurItem = Root();
    if (DocumentDepth(CurItem) - DocumentDepth(Root()) >= kOutlineMaxDepth)
        throw TqlrInvalidXMLException(kXMLTooDeepMessage, 0);
    TqlrXMLItem* item = CurItem->Add();
    item->SetName("item");
    item->SetProp("text", text);
    // The page is CurPage as it stands, so it is 0-based.
    item->SetProp("page", std::to_string(FPages->CurPage));
    item->SetProp("top", std::to_string(top));
    // The new node becomes current, so the next AddItem nests under it until LevelUp or LevelRoot.
    CurItem = item;
    // Kept so that ElementsToWrite needs no walk of the outline.
    ++FPages->FOutlineElements;
}

void TqlrOutline::LevelDown(int index)
{
    // An index out of range leaves the current node as it was.
    if (CurItem && index >= 0 && index < CurItem->Count()) CurItem = CurItem->Items(index);
}

void TqlrOutline::LevelRoot()
{
    CurItem = Root();
}

void TqlrOutline::LevelUp()
{
    // Never climbs above the outline part itself.
    if (CurItem && CurItem != Root() && CurItem->Parent()) CurItem = CurItem->Parent();
}

void TqlrOutline::GetItem(int index, std::string& text, int& page, int& top)
{
    // For an index out of range the outputs keep the caller's values.
    if (!CurItem || index < 0 || index >= CurItem->Count()) return;
    TqlrXMLItem* item = CurItem->Items(index);
    text = item->Prop("text");
    // A missing or unparsable page or top leaves the value the caller passed in.
    if (item->PropExists("page")) page = PropInt(item, "page", page);
    if (item->PropExists("top")) top = PropInt(item, "top", top);
}

void TqlrOutline::ShiftItems(TqlrXMLItem* from, int newTop)
{
    if (FPages->RefusedUnlessRunOwn()) return;
    // Nothing moves when from is the last child of its parent.
    if (!from || !from->Parent()) return;
    TqlrXMLItem* parent = from->Parent();
    int i = parent->IndexOf(from);
    if (i < 0 || i + 1 >= parent->Count()) return;
    // The shift is taken from the first sibling after from. For example, if that sibling's top is
    // 900 and newTop is 20, the shift is -880, and every later node gets page + 1 and top - 880.
    const int shift = newTop - PropInt(parent->Items(i + 1), "top", 0);
    // Every node recorded after from moves to the next page.  The outline's
    // document may be built deep by hand: the walk keeps its nodes on the heap.
    std::vector<TqlrXMLItem*> pending;
    // Only the siblings after from and everything under them move; from itself and the nodes
    // outside its parent stay.
    for (int k = i + 1; k < parent->Count(); ++k) pending.push_back(parent->Items(k));
    while (!pending.empty()) {
        TqlrXMLItem* item = pending.back();
        pending.pop_back();
        item->SetProp("page", std::to_string(PropInt(item, "page", 0) + 1));
        item->SetProp("top", std::to_string(PropInt(item, "top", 0) + shift));
        for (int k = 0; k < item->Count(); ++k) pending.push_back(item->Items(k));
    }
}

TqlrXMLItem* TqlrOutline::GetCurPosition()
{
    // The last child of the current node, nullptr when it has none: the mark ShiftItems later
    // takes as from.
    return CurItem && CurItem->Count() > 0 ? CurItem->Items(CurItem->Count() - 1) : nullptr;
}

// ---------------------------------------------------------------- life

class TqlrPreviewPages::TCacheWatch : public rtl::TComponent {
public:
    // Cached pages register this watch (AddToCache), so it hears when one of them is freed from
    // outside the cache.
    explicit TCacheWatch(TqlrPreviewPages* pages) : rtl::TComponent(nullptr), FPages(pages) {}

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override
    {
        rtl::TComponent::Notification(component, operation);
        // Only removals matter. The freed page leaves the holds, the cache and the retired list
        // without being deleted a second time.
        if (operation == rtl::TOperation::opRemove) FPages->ForgetFreedPage(component);
    }

private:
    TqlrPreviewPages* FPages;
};

void TqlrPreviewPages::TCachedPageDelete::operator()(TqlrReportPage* page) const
{
    // The watch is taken off before the delete, so a deletion the cache does itself does not come
    // back into ForgetFreedPage while the entry is being erased.
    if (Watch) page->RemoveFreeNotification(Watch);
    delete page;
}

void TqlrPreviewPages::ForgetFreedPage(const rtl::TComponent* page)
{
    // Only the component's own part is left here: addresses are compared.
    const auto cached = [page](const auto& entry) { return static_cast<rtl::TComponent*>(entry.second.get()) == page; };
    const auto retired = [page](const auto& entry) { return static_cast<rtl::TComponent*>(entry.get()) == page; };
    std::erase_if(FHeldPages, [page](const TqlrReportPage* held) {
        return static_cast<const rtl::TComponent*>(held) == page;
    });
    if (const auto it = std::find_if(FPageCache.begin(), FPageCache.end(), cached); it != FPageCache.end()) {
        // release, not reset: the page is already being destroyed, and letting the pointer delete
        // it would free it twice.
        it->second.release();
        FPageCache.erase(it);
    }
    if (const auto it = std::find_if(FRetiredPages.begin(), FRetiredPages.end(), retired);
        it != FRetiredPages.end()) {
        it->release();
        FRetiredPages.erase(it);
    }
}

TqlrPreviewPages::TqlrPreviewPages(TqlrReport* report)
    : TqlrCustomPreviewPages(report), FCacheWatch(std::make_unique<TCacheWatch>(this))
{
    // The outline is made before ClearStore, which sets its current node.
    SetOutline(std::make_unique<TqlrOutline>(this));
    Root()->SetName("preparedreport");
    // Its own empty document: nothing a run of the report uses (Clear is
    // refused while the report runs).
    ClearStore();
}

TqlrPreviewPages::~TqlrPreviewPages()
{
    // Cached and retired pages go first, while FCacheWatch still exists, because each one's
    // deleter takes its free notification off that watch.
    FPageCache.clear();
    FRetiredPages.clear();
    FSourcePages.clear();
}

void TqlrPreviewPages::ClearPageCache()
{
    // A print or an export holds the page it outputs through its call-outs.
    if (Report() && Report()->ChangeRefused("cleared", "its page cache")) return;
    // Held pages stay; only pages nobody holds are deleted.
    DropPageCache();
}

template <typename Pred>
void TqlrPreviewPages::DropCached(Pred drop)
{
    for (auto it = FPageCache.begin(); it != FPageCache.end();) {
        if (!drop(it->first)) {
            ++it;
            continue;
        }
        // A held page leaves the cache but stays alive in FRetiredPages until its last hold ends;
        // an unheld one is deleted by the erase.
        if (Held(it->second.get())) FRetiredPages.push_back(std::move(it->second));
        it = FPageCache.erase(it);
    }
}

void TqlrPreviewPages::DropPageCache()
{
    // Unlike DropCached, held pages stay in the cache itself; only unheld ones are deleted.
    std::erase_if(FPageCache, [this](const auto& cached) { return !Held(cached.second.get()); });
}

void TqlrPreviewPages::StoreChanged()
{
    // Every index may now name different content, so all entries leave the cache; held pages
    // retire instead of being deleted.
    DropCached([](int) { return true; });
}

void TqlrPreviewPages::DropCachedPage(int index)
{
    DropCached([index](int cached) { return cached == index; });
}

bool TqlrPreviewPages::Held(const TqlrReportPage* page) const
{
    // A page held twice appears twice in FHeldPages, so it stays held until both holds end.
    return std::find(FHeldPages.begin(), FHeldPages.end(), page) != FHeldPages.end();
}

TqlrPreviewPages::THeldPage::THeldPage(TqlrPreviewPages* pages, int index)
    : FPages(pages), FPage(pages->GetPage(index))
{
    // An index out of range gives no page, and nothing is held.
    if (!FPage) return;
    FPages->FHeldPages.push_back(FPage);
    // The watch lets the destructor and Page see whether the page was freed elsewhere meanwhile.
    FWatch = std::make_unique<rtl::TFreeWatch>(FPage);
}

TqlrPreviewPages::THeldPage::~THeldPage()
{
    // A page freed meanwhile left the holds with the cache (and the pages
    // themselves freed took their pages with them).
    if (!FPage || FWatch->Freed()) return;
    auto& held = FPages->FHeldPages;
    // Only one occurrence is erased: other holds of the same page remain.
    if (const auto it = std::find(held.begin(), held.end(), FPage); it != held.end()) held.erase(it);
    // A retired page goes with its last hold.
    if (FPages->Held(FPage)) return;
    auto& retired = FPages->FRetiredPages;
    std::erase_if(retired, [this](const auto& page) { return page.get() == FPage; });
}

TqlrReportPage* TqlrPreviewPages::THeldPage::Page() const
{
    // Null once the page has gone, so a holder never sees a freed page.
    return FWatch && !FWatch->Gone() ? FPage : nullptr;
}

bool TqlrPreviewPages::THeldPage::Retired() const
{
    if (!Page()) return false;
    const auto& retired = FPages->FRetiredPages;
    // True while the page is held but no longer in the cache; its index may already name another
    // page.
    return std::any_of(retired.begin(), retired.end(), [this](const auto& page) { return page.get() == FPage; });
}

bool TqlrPreviewPages::RefusedWhileRunning(const char* what) const
{
    TqlrReport* report = Report();
    // With no report, or with no operation running, nothing is refused.
    if (!report || !report->RunningOperation()) return false;
    report->TellRefusal(std::string("The report is being ") + report->RunningOperation() +
                        ": its prepared pages cannot be " + what + " until that ends.");
    // Callers return at once on true, changing nothing.
    return true;
}

bool TqlrPreviewPages::RefusedUnlessRunOwn(const char* what) const
{
    // Calls made by the engine's own run always pass; any other caller is refused only while an
    // operation runs.
    return !RunOwnCall() && RefusedWhileRunning(what);
}

void TqlrPreviewPages::Clear()
{
    // Refused while any operation runs, even the report's own run; ClearForRun is the form the run
    // uses.
    if (RefusedWhileRunning("cleared")) return;
    ClearStore();
}

void TqlrPreviewPages::ClearForRun()
{
    if (RefusedUnlessRunOwn("cleared")) return;
    ClearStore();
}

void TqlrPreviewPages::ClearStore()
{
    // Held pages retire before the document they were built from is cleared.
    StoreChanged();
    FLastPageNames = TPageNames{};
    FSourcePages.clear();
    FSourceText.clear();
    FXMLDoc.Clear();
    Root()->SetName("preparedreport");
    // The parts stand in this order in every file written.
    for (const char* part : {"previewpages", "sourcepages", "dictionary", "report", "picturecache", "outline",
                             "anchors", "logicalpagenumbers"})
        Root()->FindItem(part);
    FPagesItem = Root()->FindItem("previewpages");
    FPagesFromFile = 0;
    FDictionary.Clear();
    FPictureCache.Clear();
    Outline()->CurItem = Root()->FindItem("outline");
    CurPage = -1;
    XMLSize = 0;
    LogicalPageN = 0;
    FirstPageIndex = -1;
    FirstObjectIndex = 0;
    FirstOutlineIndex = 0;
    FPageElements.clear();
    FPageElementsSum = 0;
    // Zero pages are counted exactly, so no recount is needed.
    FPageElementsKnown = true;
    FEntryUseKnown = false;
    FPagesSeenRead = 0;
}

void TqlrPreviewPages::Initialize()
{
    if (RefusedUnlessRunOwn()) return;
    if (TqlrReport* r = Report()) {
        // Passed on before the run adds any picture: the cache takes these settings only before
        // its first one.
        FPictureCache.SetUseFileCache(r->PreviewOptions()->PictureCacheInFile);
        FPictureCache.SetTempDir(r->EngineOptions()->TempDir);
        FXMLDoc.SetTempDir(r->EngineOptions()->TempDir);
        r->InternalOnProgressStart(TqlrProgressType::ptRunning);
    }
    // Counts are brought up to date before the run adds pages, so CheckPageRoom compares against a
    // true total.
    CountElementsForRun();
}

void TqlrPreviewPages::Finish()
{
    if (RefusedUnlessRunOwn()) return;
    DropPageCache();
    // The source pages stop pointing at the report's templates once the run is over.
    for (auto& page : FSourcePages) page->SetOriginalComponent(nullptr);
    if (TqlrReport* r = Report()) r->InternalOnProgressStop(TqlrProgressType::ptRunning);
    // Pages checked when the run left them are counted again; swapped-out pages are skipped by
    // CheckPageRoom.
    for (int i = 0; i < GetCount(); ++i) CheckPageRoom(i);
}

// A page the run made holds no more objects than a prepared report may: a
// larger one could be neither saved nor read back.  Pages swapped out were
// checked when the run left them.
// The report as a whole holds no more elements than its file may, counted
// as the page is checked: a run that passes the limit stops at the page
// that brought it there.
void TqlrPreviewPages::CheckPageRoom(int index)
{
    // AddPage calls this for the page it leaves: before the first page CurPage is -1 and nothing
    // is checked.
    if (index < 0 || index >= GetCount()) return;
    TqlrXMLItem* item = FPagesItem->Items(index);
    if (item->Unread()) return;
    const int64_t elements = CountElements(item);
    // Recorded before the checks, so ElementsToWrite already includes this page's new count.
    SetPageElements(index, elements);
    const std::string page = std::to_string(index + 1);
    if (elements > kMaxComponents)
        throw rtl::Exception("The prepared page " + page + " holds more than " + std::to_string(kMaxComponents) +
                             " objects: a prepared report cannot hold it");
    if (ElementsToWrite() > kXMLMaxItems)
        throw rtl::Exception("The prepared pages up to page " + page + " hold more than " +
                             std::to_string(kXMLMaxItems) + " elements: a prepared report cannot hold them");
}

void TqlrPreviewPages::SetPageElements(int index, int64_t elements)
{
    const auto at = static_cast<std::size_t>(index);
    // Pages counted out of order pad the list with zeros, which leave the sum unchanged.
    if (at >= FPageElements.size()) FPageElements.resize(at + 1, 0);
    // The sum moves by the difference. For example, recounting page 3 from 40 to 55 adds 15.
    FPageElementsSum += elements - FPageElements[at];
    FPageElements[at] = elements;
}

void TqlrPreviewPages::ForgetPagesFrom(int index)
{
    // Drops the counts of page index and every page after it, taking them off the sum.
    while (static_cast<int>(FPageElements.size()) > index) {
        FPageElementsSum -= FPageElements.back();
        FPageElements.pop_back();
    }
}

// The root and its parts; the pages; the source pages, dictionary, report
// and pictures as WritePreparedParts will write them (a run always has its
// report); the outline, anchors and logical page numbers as they stand.
int64_t TqlrPreviewPages::ElementsToWrite()
{
    // 1 is the root, one element is added per part, and then come the pages' own counts and the
    // counters kept for the source pages, outline and other parts.
    int64_t n = 1 + Root()->Count() + FPageElementsSum + FSourceElements + FOutlineElements + FOtherElements;
    // One element per dictionary entry and per cached picture, plus 1 for the report element.
    n += FDictionary.Count() + 1 + FPictureCache.Count();
    n += Root()->FindItem("anchors")->Count() + Root()->FindItem("logicalpagenumbers")->Count();
    // Minus 1, because the "cutted" element itself is already counted among the root's children.
    if (TqlrXMLItem* cut = ChildNamed(Root(), "cutted")) n += CountElements(cut) - 1;
    return n;
}

// After a load or an edit every page is counted again (a page swapped out
// is read in for it and let go again, as a save does).
void TqlrPreviewPages::CountElementsForRun()
{
    // Pages are walked only when the counts went stale; otherwise the stored counts stand.
    if (!FPageElementsKnown) {
        FPageElements.clear();
        FPageElementsSum = 0;
        for (int i = 0; i < GetCount(); ++i) {
            TqlrXMLItem* page = FPagesItem->Items(i);
            const bool swapped = page->Unread();
            if (swapped) FXMLDoc.LoadItem(page);
            SetPageElements(i, CountElements(page));
            // Cleared again after counting, so a page that was swapped out does not stay in
            // memory.
            if (swapped) page->Clear();   // its text is still where it was read from
        }
        FPageElementsKnown = true;
    }
    FSourceElements = 0;
    // One element per source page, plus one per object on it.
    for (auto& page : FSourcePages) FSourceElements += 1 + static_cast<int64_t>(page->AllObjects().size());
    // The outline element itself is among the root's children, hence minus 1.
    FOutlineElements = CountElements(Root()->FindItem("outline")) - 1;
    FOtherElements = 0;
    for (int i = 0; i < Root()->Count(); ++i)
        if (!CountedPart(Root()->Items(i)->Name())) FOtherElements += CountElements(Root()->Items(i)) - 1;
}

// ---------------------------------------------------------------- pages and objects

int TqlrPreviewPages::GetCount()
{
    // 0 before the store has its pages part.
    return FPagesItem ? FPagesItem->Count() : 0;
}

TqlrXMLItem* TqlrPreviewPages::CurPageItem()
{
    // Null before the first page (CurPage is -1) and after the last.
    if (CurPage < 0 || CurPage >= GetCount()) return nullptr;
    return FPagesItem->Items(CurPage);
}

int TqlrPreviewPages::GetCurPosition()
{
    TqlrXMLItem* page = CurPageItem();
    return page ? page->Count() : 0;
}

int TqlrPreviewPages::SourcePageIndexOf(TqlrReportPage* templatePage) const
{
    // The first source page copied from this template; -1 when it was never registered.
    for (std::size_t i = 0; i < FSourcePages.size(); ++i)
        if (FSourcePages[i]->OriginalComponent() == templatePage) return static_cast<int>(i);
    return -1;
}

int TqlrPreviewPages::SourcePageIndexOf(TqlrXMLItem* pageItem) const
{
    const std::string& name = pageItem->Name();
    // Takes names of the form "page<n>", matched without regard to case. A bare "page", a
    // component class name or "page-1" give -1. For example, "page2" gives 2 only when at least
    // three source pages exist.
    if (name.size() < 5 || rtl::CompareText(name.substr(0, 4), "page") != 0) return -1;
    int n = rtl::StrToIntDef(name.substr(4, 5), -1);
    return n >= 0 && n < static_cast<int>(FSourcePages.size()) ? n : -1;
}

void TqlrPreviewPages::AddPage(TqlrReportPage* page)
{
    if (RefusedUnlessRunOwn()) return;
    // The page being left is checked before the next one starts.
    CheckPageRoom(CurPage);
    TqlrReport* report = Report();
    if (report && report->EngineOptions()->UseFileCache &&
        XMLSize > static_cast<int64_t>(report->EngineOptions()->MaxMemSize) * 1048576) {
        // The last page stays in memory; the walk back ends at the first
        // page already swapped out.
        for (int i = GetCount() - 2; i >= 0; --i) {
            TqlrXMLItem* item = FPagesItem->Items(i);
            if (item->Unread()) break;
            FXMLDoc.UnloadItem(item);
            PageUnloaded(i);
        }
        XMLSize = 0;
    }

    ++CurPage;
    // In a later pass, an existing page is written over in place and no new item is added.
    if (CurPage < GetCount() && AddPageAction != TqlrAddPageAction::apAdd) return;

    TqlrXMLItem* item = FPagesItem->Add();
    // The name carries the source page's index, which RebuildPage reads back through
    // SourcePageIndexOf.
    item->SetName("page" + std::to_string(SourcePageIndexOf(page)));
    // The first two pages added are never unloadable; every later page may be swapped out.
    if (FPagesItem->Count() > 2) item->SetUnloadable(true);
    if (report) report->InternalOnProgress(TqlrProgressType::ptRunning, CurPage + 1);
    // After a new page, the following pages are written over until the engine sets another action.
    AddPageAction = TqlrAddPageAction::apWriteOver;
    CurPage = GetCount() - 1;
    IncLogicalPageNumber();
}

// A changed picture goes to the picture cache first: the view's text holds
// the index the cache gives it.  The view's own OnAddPicture is told after
// the walk (TellPicturesFiled).
std::string TqlrPreviewPages::DiffFilingPicture(TqlrComponent* c, TqlrComponent* source)
{
    // The picture is filed before Diff, so the difference stores the image index the cache has
    // just given it.
    if (auto* picture = dynamic_cast<TqlrPictureView*>(c); picture && picture->PictureChanged()) {
        AddPicture(picture);
        // A handler is recorded through a free watch, because it is called later, when the view
        // may be gone.
        if (picture->OnAddPicture) FPicturesFiled.push_back(std::make_unique<rtl::TFreeWatch>(picture));
    }
    return c->Diff(source);
}

// The handlers of the pictures just filed, once nothing walks the objects:
// one may delete its view, another view or the band.  A view gone is not
// told; a band or data set gone stops the run, naming it.
void TqlrPreviewPages::TellPicturesFiled()
{
    if (FPicturesFiled.empty()) return;
    // The list is moved out first, so handlers that file more pictures start a fresh list, and
    // this walk is not disturbed.
    std::vector<std::unique_ptr<rtl::TFreeWatch>> filed = std::move(FPicturesFiled);
    FPicturesFiled.clear();
    for (const auto& watch : filed)
        if (auto* picture = static_cast<TqlrPictureView*>(watch->Watched()); picture && !watch->Gone())
            if (const auto handler = picture->OnAddPicture) handler(picture);
    // Stops the run if a handler deleted a band or data set the engine still uses.
    if (auto* engine = dynamic_cast<TqlrEngine*>(Engine())) engine->StopIfDeleted();
}

void TqlrPreviewPages::DoAdd(TqlrComponent* c, TqlrXMLItem* parentItem)
{
    // A hidden object, or one not shown in preview, is skipped together with all its children.
    if (!c->Visible() || !c->qlComponentStyle().Contains(TqlrComponentStyleItem::csPreviewVisible)) return;
    TqlrXMLItem* item = parentItem->Add();
    std::string text;
    if (TqlrComponent* source = c->OriginalComponent()) {
        item->SetName(source->AliasName());
        TqlrCustomEngine* engine = Engine();
        // A pass that is not final stores only the base difference; the final pass stores full
        // differences and files pictures.
        if (engine && !engine->FinalPass)
            text = c->BaseDiff(source);
        else if (c->qlComponentStyle().Contains(TqlrComponentStyleItem::csDefaultDiff))
            text = c->AllDiff(source);
        else
            text = DiffFilingPicture(c, source);
    } else {
        // An object without a source is stored under its class name with its difference from
        // nothing; RebuildPage reads it so.
        item->SetName(c->ClassName());
        text = c->AllDiff(nullptr);
    }
    item->SetText(Trimmed(std::move(text)));
    // A rough memory figure: name, text, the item's own size and 16 bytes. AddPage compares the
    // sum against MaxMemSize.
    XMLSize += static_cast<int64_t>(item->Name().size() + item->Text().size() + sizeof(TqlrXMLItem) + 16);
    for (TqlrComponent* child : c->Objects()) DoAdd(child, item);
}

void TqlrPreviewPages::AddObject(TqlrComponent* obj)
{
    if (RefusedUnlessRunOwn()) return;
    TqlrXMLItem* page = CurPageItem();
    if (!page || !obj) return;
    {
        // A raise in the walk leaves no handler to tell.
        auto forget = rtl::OnScopeExit([this] { FPicturesFiled.clear(); });
        // The guard clears the handlers if DoAdd throws; Dismiss keeps them on success.
        DoAdd(obj, page);
        forget.Dismiss();
    }
    TellPicturesFiled();
}

void TqlrPreviewPages::RegisterSource(TqlrComponent* copy, int sourcePageIndex, const std::string& nameOnPage)
{
    // The source name is "Page<n>.<name on page>", for example "Page0.Memo1" or "Page0.#3". The
    // alias is the dictionary's new unique name.
    std::string alias = FDictionary.AddUnique(TqlrDictionary::AliasBase(copy),
                                              "Page" + std::to_string(sourcePageIndex) + "." + nameOnPage, copy);
    copy->SetAliasName(alias);
    // The template gets the same alias, so objects the engine makes from it are stored under that
    // alias.
    if (TqlrComponent* templ = copy->OriginalComponent()) templ->SetAliasName(alias);
    if (auto* view = dynamic_cast<TqlrView*>(copy)) {
        // Rebuilt objects take their data from the stored text, never from
        // a data set.
        view->SetDataSet(nullptr);
        view->SetDataField("");
    }
    if (copy->qlComponentStyle().Contains(TqlrComponentStyleItem::csDefaultDiff)) {
        // For these objects only the class name is kept; their rebuild reads everything from the
        // stored difference.
        FSourceText[copy] = copy->ClassName();
    } else {
        TqlrXMLSerializer serializer(nullptr);
        FSourceText[copy] = serializer.WriteComponentStr(copy);
    }
}

std::string TqlrPreviewPages::SourceText(TqlrComponent* source) const
{
    auto it = FSourceText.find(source);
    // A source with no stored text falls back to its class name.
    return it == FSourceText.end() ? source->ClassName() : it->second;
}

namespace {

// A copy of c (properties only) as a new child of parent.
TqlrComponent* CopyComponent(TqlrComponent* c, TqlrComponent* parent)
{
    // Created with parent as owner, so the copy belongs to the copy of its parent.
    auto* copy = dynamic_cast<TqlrComponent*>(c->ClassType()->Create(parent));
    if (!copy) return nullptr;
    if (auto* picture = dynamic_cast<TqlrPictureView*>(c)) {
        // The picture travels through the picture cache, not the source.
        rtl::TRestoreOnExit<bool> notStored(picture->IsPictureStored, false);
        copy->Assign(c);
    } else {
        copy->Assign(c);
    }
    // The name is set again when Assign left it different.
    if (copy->Name() != c->Name()) copy->SetName(c->Name());
    copy->SetOriginalComponent(c);
    // The links run both ways: the copy knows its template, and the template knows its copy until
    // Finish clears them.
    c->SetOriginalComponent(copy);
    return copy;
}

} // namespace

void TqlrPreviewPages::AddSourcePage(TqlrReportPage* page)
{
    if (RefusedUnlessRunOwn()) return;
    if (!page) return;
    auto* created = dynamic_cast<TqlrReportPage*>(page->ClassType()->Create(nullptr));
    if (!created) return;
    // Owned from here on, so a throw in the walk below frees the copy.
    std::unique_ptr<TqlrReportPage> copy(created);
    copy->Assign(page);
    copy->SetName(page->Name());
    copy->SetOriginalComponent(page);
    const int index = static_cast<int>(FSourcePages.size());
    TqlrReportPage* copyPage = copy.get();
    FSourcePages.push_back(std::move(copy));

    std::vector<TqlrComponent*> copies;
    std::function<void(TqlrComponent*, TqlrComponent*)> walk = [&](TqlrComponent* from, TqlrComponent* to) {
        // The children are walked from a copy of the list; hidden objects are left out with
        // everything under them.
        for (TqlrComponent* child : std::vector<TqlrComponent*>(from->Objects())) {
            if (!child->qlComponentStyle().Contains(TqlrComponentStyleItem::csPreviewVisible)) continue;
            TqlrComponent* c2 = CopyComponent(child, to);
            if (!c2) continue;
            copies.push_back(c2);
            walk(child, c2);
        }
    };
    walk(page, copyPage);
    // Names are chosen over all copies at once, so later duplicates get "#<k>".
    const std::vector<std::string> names = NamesOnSourcePage(copies);
    for (std::size_t i = 0; i < copies.size(); ++i) RegisterSource(copies[i], index, names[i]);
    // Kept current here so that CheckPageRoom's total includes the new source page.
    FSourceElements += 1 + static_cast<int64_t>(copyPage->AllObjects().size());
}

// The dictionary finds a source object by its page and its name there: the
// object's own name, or "#<k>" (its place in the page's objects) for an
// object of no name or of the name of one before it, so that every entry
// stands for its own object and the object keeps the name it has.  The
// copies come in the page's order (AllObjects).
std::vector<std::string> TqlrPreviewPages::NamesOnSourcePage(const std::vector<TqlrComponent*>& copies)
{
    std::vector<std::string> names;
    names.reserve(copies.size());
    std::unordered_set<std::string> seen;
    for (TqlrComponent* c : copies) {
        // Names are compared in upper case. For example, copies named "Memo1", "", "memo1" and
        // "Band1" give "Memo1", "#1", "#2", "Band1".
        const bool own = !c->Name().empty() && seen.insert(rtl::UpperCase(c->Name())).second;
        names.push_back(own ? c->Name() : "#" + std::to_string(names.size()));
    }
    return names;
}

void TqlrPreviewPages::AddToSourcePage(TqlrComponent* obj)
{
    if (RefusedUnlessRunOwn()) return;
    if (!obj || FSourcePages.empty()) return;
    // Objects added during a run go to the last source page added.
    TqlrReportPage* page = FSourcePages.back().get();
    auto* copy = dynamic_cast<TqlrComponent*>(obj->ClassType()->Create(page));
    if (!copy) return;
    copy->Assign(obj);
    // A fresh name on that page, so the dictionary's source name points at this copy alone.
    copy->SetName(FreeSourceName(page, copy->BaseName()));
    copy->SetOriginalComponent(obj);
    obj->SetOriginalComponent(copy);
    RegisterSource(copy, static_cast<int>(FSourcePages.size()) - 1, copy->Name());
    FSourceElements += 1 + static_cast<int64_t>(copy->AllObjects().size());
}

// Objects leave a source page only with all the pages (Clear), so every
// number below the last one handed out stays taken.
std::string TqlrPreviewPages::FreeSourceName(TqlrReportPage* page, const std::string& base)
{
    TPageNames& names = FLastPageNames;
    // The set of taken names is rebuilt only when another page is asked for; on the same page it
    // is kept and grown.
    if (names.Page != page) {
        names = TPageNames{};
        names.Page = page;
        for (TqlrComponent* c : page->AllObjects()) names.Taken.insert(rtl::UpperCase(c->Name()));
    }
    const std::string key = rtl::UpperCase(base);
    int& n = names.NextNumber.try_emplace(key, 1).first->second;
    while (names.Taken.count(key + std::to_string(n))) ++n;
    // Marked taken at once, so the next call on this page cannot hand it out again.
    names.Taken.insert(key + std::to_string(n));
    return base + std::to_string(n);
}

void TqlrPreviewPages::AddPicture(TqlrPictureView* picture)
{
    if (RefusedUnlessRunOwn()) return;
    // Refused outside the run while an operation runs; otherwise the cache gives the view its
    // index.
    FPictureCache.AddPicture(picture);
}

bool TqlrPreviewPages::BandExists(TqlrBand* band)
{
    TqlrXMLItem* page = CurPageItem();
    if (!page || !band) return false;
    // Only the top-level items of the current page are looked at.
    for (int i = 0; i < page->Count(); ++i) {
        TqlrComponent* source = FDictionary.GetObject(page->Items(i)->Name());
        if (!source) continue;
        TqlrComponent* templ = source->OriginalComponent();
        if (templ == band) return true;
        // Any page footer on the page counts for any page footer band, and likewise any column
        // footer.
        if (dynamic_cast<TqlrPageFooter*>(band) && dynamic_cast<TqlrPageFooter*>(source)) return true;
        if (dynamic_cast<TqlrColumnFooter*>(band) && dynamic_cast<TqlrColumnFooter*>(source)) return true;
    }
    return false;
}

long double TqlrPreviewPages::GetLastY(long double columnPosition)
{
    TqlrXMLItem* page = CurPageItem();
    long double result = 0;
    if (!page) return 0;
    for (int i = 0; i < page->Count(); ++i) {
        TqlrXMLItem* item = page->Items(i);
        TqlrComponent* source = FDictionary.GetObject(item->Name());
        auto* band = dynamic_cast<TqlrBand*>(source);
        // Page footers and overlays are not counted, nor are items that are not bands.
        if (!band || dynamic_cast<TqlrPageFooter*>(band) || dynamic_cast<TqlrOverlay*>(band)) continue;
        const long double left = PropFloat(item, "l", band->Left());
        // With columnPosition 0 every band counts; otherwise only bands whose left edge is within
        // 0.001 of it count, and a page header or report title counts in every column.
        if (columnPosition != 0 && !dynamic_cast<TqlrPageHeader*>(band) && !dynamic_cast<TqlrReportTitle*>(band) &&
            std::fabs(left - columnPosition) >= 0.001L)
            continue;
        // Stored values override the source's. For example, t=100 and h=20 give a bottom of 120.
        const long double bottom = PropFloat(item, "t", band->Top()) + PropFloat(item, "h", band->Height());
        result = std::max(result, bottom);
    }
    return result;
}

void TqlrPreviewPages::CutObjects(int position)
{
    if (RefusedUnlessRunOwn()) return;
    TqlrXMLItem* page = CurPageItem();
    if (!page) return;
    TqlrXMLItem* cutted = Root()->FindItem("cutted");
    while (position >= 0 && page->Count() > position) cutted->AddItem(page->Items(position));
}

void TqlrPreviewPages::PasteObjects(long double x, long double y)
{
    if (RefusedUnlessRunOwn()) return;
    // Looked up without creating, so pasting with nothing cut adds no part.
    TqlrXMLItem* cutted = ChildNamed(Root(), "cutted");
    if (!cutted) return;
    TqlrXMLItem* page = CurPageItem();
    if (cutted->Count() > 0 && page) {
        TqlrXMLItem* first = cutted->Items(0);
        // The offset is taken from the first cut item. For example, l=10, t=500 pasted at (10, 20)
        // moves every item by dx 0 and dy -480.
        const long double dx = x - PropFloat(first, "l", 0);
        const long double dy = y - PropFloat(first, "t", 0);
        while (cutted->Count() > 0) {
            TqlrXMLItem* item = cutted->Items(0);
            item->SetProp("l", qlrFloatToStr(PropFloat(item, "l", 0) + dx));
            item->SetProp("t", qlrFloatToStr(PropFloat(item, "t", 0) + dy));
            // AddItem moves the item, so the loop ends when "cutted" is empty.
            page->AddItem(item);
        }
    }
    // The part is deleted even when there is no current page, and so are any cut items still in
    // it.
    delete cutted;
}

void TqlrPreviewPages::UpdatePageDimensions(TqlrReportPage* page, long double width, long double height)
{
    if (RefusedUnlessRunOwn()) return;
    if (FSourcePages.empty()) return;
    int i = SourcePageIndexOf(page);
    // A template that was never registered updates the last source page.
    TqlrReportPage* source = FSourcePages[static_cast<std::size_t>(i < 0 ? FSourcePages.size() - 1 : i)].get();
    source->SetSizeAndDimensions(256, width / fr01cm, height / fr01cm);
    // The page's own text is read back whenever the page is rebuilt.
    TqlrXMLItem tmp;
    // The stored text gets the new paper values, because rebuilt pages read their size from it.
    tmp.SetText(FSourceText[source]);
    tmp.SetProp("PaperSize", "256");
    tmp.SetProp("PaperWidth", qlrFloatToStr(source->PaperWidth()));
    tmp.SetProp("PaperHeight", qlrFloatToStr(source->PaperHeight()));
    FSourceText[source] = tmp.Text();
    // Cached pages were built with the old size.
    DropPageCache();
}

// ---------------------------------------------------------------- passes

void TqlrPreviewPages::BeginPass()
{
    if (RefusedUnlessRunOwn()) return;
    // -1 when the pass starts on an empty store; ClearFirstPassPages then clears whole parts.
    FirstPageIndex = GetCount() - 1;
    if (FirstPageIndex >= 0) {
        // The pass's objects start after those already on its first page.
        FirstObjectIndex = FPagesItem->Items(FirstPageIndex)->Count();
        FirstOutlineIndex = Root()->FindItem("outline")->Count();
    }
    ResetLogicalPageNumber();
}

void TqlrPreviewPages::ClearFirstPassPages()
{
    if (RefusedUnlessRunOwn("cleared")) return;
    if (FirstPageIndex == -1) {
        // Anchors and logical page numbers are kept, because the next pass reads them.
        for (int i = 0; i < Root()->Count(); ++i) {
            TqlrXMLItem* part = Root()->Items(i);
            if (rtl::CompareText(part->Name(), "anchors") != 0 &&
                rtl::CompareText(part->Name(), "logicalpagenumbers") != 0)
                part->Clear();
        }
        FPageElements.clear();
        FPageElementsSum = 0;
        FOutlineElements = 0;
        FOtherElements = 0;
    } else {
        TqlrXMLItem* page = FPagesItem->Items(FirstPageIndex);
        // Loaded first, because the page may be swapped out and its objects must be present to be
        // trimmed.
        FXMLDoc.LoadItem(page);
        while (page->Count() > FirstObjectIndex) delete page->Items(page->Count() - 1);
        while (FPagesItem->Count() > FirstPageIndex + 1) delete FPagesItem->Items(FPagesItem->Count() - 1);
        TqlrXMLItem* outline = Root()->FindItem("outline");
        while (outline->Count() > FirstOutlineIndex) {
            // Counted before each delete, so the outline's counter stays equal to what is left.
            FOutlineElements -= CountElements(outline->Items(outline->Count() - 1));
            delete outline->Items(outline->Count() - 1);
        }
        ForgetPagesFrom(FirstPageIndex + 1);
        // The first page is counted again after trimming; the counts of later pages were dropped
        // just above.
        SetPageElements(FirstPageIndex, CountElements(page));
    }
    Outline()->CurItem = Root()->FindItem("outline");
    DropPageCache();
    ResetLogicalPageNumber();
    // CurPage goes back to where the pass started, so the next pass's AddPage writes over the
    // pages that follow.
    CurPage = FirstPageIndex;
    XMLSize = 0;
}

// ---------------------------------------------------------------- logical page numbers

TqlrXMLItem* TqlrPreviewPages::LogicalEntry(int pageIndex)
{
    TqlrXMLItem* numbers = Root()->FindItem("logicalpagenumbers");
    // One entry per page, in the order the pages were added; null outside that range.
    return pageIndex >= 0 && pageIndex < numbers->Count() ? numbers->Items(pageIndex) : nullptr;
}

void TqlrPreviewPages::IncLogicalPageNumber()
{
    if (RefusedUnlessRunOwn()) return;
    // Refused calls and the last pass of two add nothing, so the first pass's numbering stands.
    if (InFinalPassOfTwo(Engine())) return;
    ++LogicalPageN;
    TqlrXMLItem* entry = Root()->FindItem("logicalpagenumbers")->Add();
    entry->SetName("page");
    entry->SetProp("n", std::to_string(LogicalPageN));
}

void TqlrPreviewPages::ResetLogicalPageNumber()
{
    if (RefusedUnlessRunOwn()) return;
    if (InFinalPassOfTwo(Engine())) return;
    // Walks back from the current page to the start of the pass, writing the group's total into
    // each entry. It stops at the entry numbered 1. For example, entries n=1, 2, 3 all get t=3.
    for (int i = CurPage; i > FirstPageIndex; --i) {
        TqlrXMLItem* entry = LogicalEntry(i);
        if (!entry) continue;
        entry->SetProp("t", std::to_string(LogicalPageN));
        if (entry->Prop("n") == "1") break;
    }
    // The next group starts numbering from 1.
    LogicalPageN = 0;
}

int TqlrPreviewPages::GetLogicalPageNo()
{
    if (TqlrXMLItem* entry = LogicalEntry(CurPage)) return PropInt(entry, "n", 0);
    // Without an entry, the number counts from FirstPage: CurPage - FirstPage + 1.
    return CurPage - FirstPage + 1;
}

int TqlrPreviewPages::GetLogicalTotalPages()
{
    if (TqlrXMLItem* entry = LogicalEntry(CurPage)) return PropInt(entry, "t", 0);
    // Without an entry, the engine's total less FirstPage; 0 less FirstPage when there is no
    // engine.
    return (Engine() ? Engine()->TotalPages : 0) - FirstPage;
}

// ---------------------------------------------------------------- anchors

void TqlrPreviewPages::AddAnchor(const std::string& text)
{
    if (RefusedUnlessRunOwn()) return;
    TqlrXMLItem* item = Root()->FindItem("anchors")->Add();
    item->SetName("item");
    item->SetProp("text", text);
    // The page is stored 0-based; GetAnchorPage adds 1.
    item->SetProp("page", std::to_string(CurPage));
    const long double y = Engine() ? Engine()->CurY : 0;
    // The engine's vertical position, rounded to a whole number; 0 without an engine.
    item->SetProp("top", std::to_string(static_cast<long long>(std::llround(static_cast<double>(y)))));
}

TqlrXMLItem* TqlrPreviewPages::FindAnchor(const std::string& text)
{
    TqlrXMLItem* anchors = Root()->FindItem("anchors");
    // Searched from the last anchor, without regard to case, so the latest anchor of a text wins.
    for (int i = anchors->Count() - 1; i >= 0; --i)
        if (rtl::CompareText(anchors->Items(i)->Prop("text"), text) == 0) return anchors->Items(i);
    return nullptr;
}

int TqlrPreviewPages::GetAnchorPage(const std::string& text)
{
    TqlrXMLItem* anchor = FindAnchor(text);
    // 1-based; an unknown anchor gives page 1.
    return anchor ? PropInt(anchor, "page", 0) + 1 : 1;
}

int TqlrPreviewPages::GetAnchorCurPosition()
{
    // The index of the last anchor, -1 when there is none: the mark ShiftAnchors takes as from.
    return Root()->FindItem("anchors")->Count() - 1;
}

void TqlrPreviewPages::ShiftAnchors(int from, int newTop)
{
    if (RefusedUnlessRunOwn()) return;
    TqlrXMLItem* anchors = Root()->FindItem("anchors");
    // Nothing moves when no anchor follows from.
    if (from + 1 < 0 || from + 1 >= anchors->Count()) return;
    const int t0 = PropInt(anchors->Items(from + 1), "top", 0);
    for (int i = from + 1; i < anchors->Count(); ++i) {
        TqlrXMLItem* a = anchors->Items(i);
        a->SetProp("page", std::to_string(PropInt(a, "page", 0) + 1));
        // As in ShiftItems: for example, with the first moved anchor at top 900 and newTop 20, an
        // anchor at 950 goes to 70 on the next page.
        a->SetProp("top", std::to_string(newTop + PropInt(a, "top", 0) - t0));
    }
}

// ---------------------------------------------------------------- rebuilding

TqlrReportPage* TqlrPreviewPages::RebuildPage(TqlrXMLItem* pageItem, bool fromFile)
{
    // A page read from a file and deferred by partial loading is refused as
    // a whole load refuses it, never rebuilt cut short.
    if (fromFile && TooManyComponents(pageItem)) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOldFormat(FXMLDoc.OldVersion());
    const std::string& name = pageItem->Name();
    // Pages stored as whole components carry a page class name and are read directly, not as
    // differences.
    if (rtl::CompareText(name, "TqlrReportPage") == 0 || rtl::CompareText(name, "TqlrDMPPage") == 0) {
        std::unique_ptr<TqlrReportPage> page(rtl::CompareText(name, "TqlrDMPPage") == 0
                                                 ? new TqlrDMPPage(nullptr)
                                                 : new TqlrReportPage(nullptr));
        serializer.ReadRootComponent(page.get(), pageItem);
        page->AlignChildren();
        return page.release();
    }

    // A page of the engine: a copy of its source page with each object read
    // from its source's text followed by its difference.  A page whose
    // template was never registered has no source page; it keeps the
    // default paper and only its objects.
    const int n = SourcePageIndexOf(pageItem);
    std::unique_ptr<TqlrReportPage> page;
    if (n >= 0) {
        TqlrReportPage* source = FSourcePages[static_cast<std::size_t>(n)].get();
        page.reset(dynamic_cast<TqlrReportPage*>(source->ClassType()->Create(nullptr)));
        page->Assign(source);
        page->SetName(source->Name());
    } else {
        page = std::make_unique<TqlrReportPage>(nullptr);
    }
    std::function<void(TqlrXMLItem*, TqlrComponent*, int)> read = [&](TqlrXMLItem* item, TqlrComponent* parent,
                                                                       int depth) {
        // Objects nested deeper than a document may be are not rebuilt.
        if (depth >= kXMLMaxDepth) return;
        // Each stored item is matched to its source through the dictionary name it was stored
        // under.
        for (int i = 0; i < item->Count(); ++i) {
            TqlrXMLItem* child = item->Items(i);
            TqlrComponent* source = FDictionary.GetObject(child->Name());
            // A name the dictionary lists without an object makes the file invalid, and the
            // rebuild stops.
            if (!source && FDictionary.Unresolved(child->Name()))
                throw TqlrInvalidXMLException(
                    TqlrDictionary::NoObjectError(child->Name(), FDictionary.GetSourceName(child->Name())));
            TqlrComponent* obj;
            if (source) {
                // The source's text comes first and the difference after it, so the difference's
                // values override the source's.
                obj = serializer.ReadComponentStr(parent, SourceText(source) + " " + child->Text(), true);
                if (obj && obj->Name() != source->Name()) obj->SetName(source->Name());
                if (auto* picture = dynamic_cast<TqlrPictureView*>(obj))
                    if (picture->Picture()->Graphic() == nullptr) FPictureCache.GetPicture(picture);
            } else {
                obj = serializer.ReadComponentStr(parent, child->Name() + " " + child->Text(), true);
            }
            if (!obj) continue;
            // The object is reparented when reading did not place it under parent.
            if (obj->Parent() != parent) obj->SetParent(parent);
            read(child, obj, depth + 1);
        }
    };
    read(pageItem, page.get(), 1);
    page->AlignChildren();
    return page.release();
}

void TqlrPreviewPages::AddToCache(int index, TqlrReportPage* page)
{
    // The watch hears if the page is freed outside the cache.
    page->FreeNotification(FCacheWatch.get());
    // The newest page goes to the front; the oldest sit at the back.
    FPageCache.insert(FPageCache.begin(),
                      {index, std::unique_ptr<TqlrReportPage, TCachedPageDelete>(page, {FCacheWatch.get()})});
    TqlrReport* report = Report();
    // Without a report, at most 50 pages are cached.
    const int limit = report ? report->PreviewOptions()->PagesInCache : 50;
    if (static_cast<int>(FPageCache.size()) > limit) DropOldestPage();
}

void TqlrPreviewPages::DropOldestPage()
{
    // The first entry is the page just added.
    for (std::size_t i = FPageCache.size() - 1; i > 0; --i) {
        if (Held(FPageCache[i].second.get())) continue;
        const int dropped = FPageCache[i].first;
        FPageCache.erase(FPageCache.begin() + static_cast<std::ptrdiff_t>(i));
        TqlrReport* report = Report();
        if (report && report->EngineOptions()->UseFileCache && dropped >= 0 && dropped < GetCount()) {
            TqlrXMLItem* item = FPagesItem->Items(dropped);
            // With the file cache, a dropped page's XML is also written out, but only when the
            // page may be unloaded.
            if (item->Unloadable()) {
                FXMLDoc.UnloadItem(item);
                PageUnloaded(dropped);
            }
        }
        return;
    }
}

TqlrReportPage* TqlrPreviewPages::GetPage(int index)
{
    if (GetCount() == 0 || index < 0 || index >= GetCount()) return nullptr;
    // While the engine runs, the cache is bypassed, because the pages are still changing; each
    // call rebuilds the page.
    const bool running = Engine() && Engine()->Running;
    if (!running) {
        for (std::size_t i = 0; i < FPageCache.size(); ++i)
            if (FPageCache[i].first == index) {
                // A hit moves to the front, so DropOldestPage keeps the pages used most recently.
                if (i != 0) std::swap(FPageCache[0], FPageCache[i]);
                return FPageCache[0].second.get();
            }
    }
    TqlrXMLItem* item = FPagesItem->Items(index);
    FXMLDoc.LoadItem(item);
    // Pages below FPagesFromFile came from a file and are checked as a whole load checks them.
    TqlrReportPage* page = RebuildPage(item, index < FPagesFromFile);
    AddToCache(index, page);
    LeaveOutUnusedEntries(false);
    return page;
}

gui::TPoint TqlrPreviewPages::GetPageSize(int index)
{
    if (index < 0 || index >= GetCount()) return {0, 0};
    TqlrReportPage* page = nullptr;
    const int n = SourcePageIndexOf(FPagesItem->Items(index));
    // A page with a source page takes its paper from it without a rebuild; other pages are rebuilt
    // through GetPage.
    page = n >= 0 ? FSourcePages[static_cast<std::size_t>(n)].get() : GetPage(index);
    if (!page) return {0, 0};
    return {static_cast<int>(std::lround(static_cast<double>(page->PaperWidth() * fr01cm))),
            static_cast<int>(std::lround(static_cast<double>(page->PaperHeight() * fr01cm)))};
}

} // namespace qlr
