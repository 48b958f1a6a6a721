// The prepared pages of a report: the finished result of a run, kept as one
// XML document (root "preparedreport") in which every printed object is
// only the difference between it and a copy of its template object (its
// source object).  Source objects are stored once per template page, under
// short dictionary names (aliases such as "m12"); pages are rebuilt into
// objects on demand and kept in a small cache; pages from the third on may
// be swapped to a temporary file during long runs.  The same document,
// written to a stream, is the prepared-report file.  The engine fills the
// store (AddSourcePage, AddPage, AddObject ...); the preview, printing and
// export read it (GetPage, DrawPage, Print, Export, ObjectOver).
//
// The rule a caller must know: a page returned by GetPage belongs to the
// page cache and lives only until the next edit, print, export, Clear or
// until the cache drops it -- never keep it across such calls.  A print or
// an export holds the page it outputs (THeldPage) through its call-outs.
//
// Example: a run by hand.
//   qlr::TqlrPreviewPages pages(&report);
//   pages.Initialize();
//   pages.AddSourcePage(page1);            // page1: a template page
//   pages.AddPage(page1);                   // prepared page 0
//   memo1->SetText("Total: 10");
//   pages.AddObject(memo1);                 // stored as <m1 .../>
//   pages.Finish();
//   pages.GetPage(0)->Objects()[0];         // a memo reading "Total: 10"
//
// Units: qlrPreviewPages.cpp (store, dictionary, outline, rebuilding),
// qlrPreviewPagesFile.cpp (editing, loading and saving),
// qlrPreviewPagesDraw.cpp (DrawPage, ObjectOver), qlrPreviewPagesPrint.cpp
// (Print, Export).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/qlrClass.h"
#include "report/qlrPictureCache.h"
#include "report/qlrXML.h"

namespace rtl {
class TFreeWatch;
}

namespace gui {
enum class TMouseButton;
}

namespace qlr {

class TqlrPreviewPages;

// Short names of source objects: alias -> source name ("Page0.Memo1") and
// the source object.  Aliases are compared ignoring case.
class TqlrDictionary {
public:
    void Add(const std::string& name, const std::string& sourceName, TqlrComponent* obj);
    // Add under CreateUniqueName(base); returns that name.
    std::string AddUnique(const std::string& base, const std::string& sourceName, TqlrComponent* obj);
    // base + the lowest free number (the names of one base run from 1).
    std::string CreateUniqueName(const std::string& base) const;
    // The base of an object's aliases: "b" for a band, else the first
    // letter of its class's base name, lower-cased.
    static std::string AliasBase(const TqlrComponent* obj);
    // nullptr / empty when the alias is unknown.  An entry of a file
    // naming no object of the source pages is kept with nullptr by a
    // partial load (Unresolved) while a page not read yet may use it.
    TqlrComponent* GetObject(const std::string& name) const;
    bool Unresolved(const std::string& name) const;
    // What is wrong with an entry naming no object, and the error that
    // refuses a file (or the page) using it.
    static std::string NoObjectMessage(const std::string& name, const std::string& sourceName);
    static std::string NoObjectError(const std::string& name, const std::string& sourceName);
    std::string GetSourceName(const std::string& name) const;
    // The unresolved entries' names, in alias order.
    std::vector<std::string> UnresolvedNames() const;
    bool HasUnresolved() const { return FUnresolved > 0; }
    void Remove(const std::string& name);
    void Clear();
    int Count() const { return static_cast<int>(FNames.size()); }
    // Aliases in alias order, each with its source name.
    std::vector<std::pair<std::string, std::string>> Entries() const;

private:
    struct LessNoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, int, LessNoCase> FNames;
    std::vector<std::pair<std::string, TqlrComponent*>> FSourceNames;
    int FUnresolved = 0;
    // Per base, the number CreateUniqueName tries first.
    mutable std::map<std::string, int, LessNoCase> FNextNumber;
};

// The outline: nested "item" elements (text, page, top) under the
// document's "outline" element.  Its nodes nest at most kOutlineMaxDepth
// levels, the document's root and "outline" element being above them: AddItem
// refuses a deeper node with the reader's error (kXMLTooDeepMessage), so
// every outline built can be saved and read back.
constexpr int kOutlineMaxDepth = kXMLMaxDepth - 2;
class TqlrOutline : public TqlrCustomOutline {
    RTL_CLASS(TqlrOutline, TqlrCustomOutline)
public:
    explicit TqlrOutline(TqlrPreviewPages* pages);
    TqlrXMLItem* Root() const;
    int GetCount() override;
    void AddItem(const std::string& text, int top) override;
    void LevelDown(int index) override;
    void LevelRoot() override;
    void LevelUp() override;
    void GetItem(int index, std::string& text, int& page, int& top) override;
    void ShiftItems(TqlrXMLItem* from, int newTop) override;
    TqlrXMLItem* GetCurPosition() override;

private:
    TqlrPreviewPages* FPages;
};

class TqlrPreviewPages : public TqlrCustomPreviewPages {
public:
    explicit TqlrPreviewPages(TqlrReport* report);
    ~TqlrPreviewPages() override;
    TqlrPreviewPages(const TqlrPreviewPages&) = delete;
    TqlrPreviewPages& operator=(const TqlrPreviewPages&) = delete;

    // ---- the store (engine side)
    int GetCount() override;
    TqlrReportPage* GetPage(int index) override;
    gui::TPoint GetPageSize(int index) override;
    // Clear, LoadFromStream, LoadFromFile, AddFrom, AddEmptyPage, DeletePage
    // and ModifyPage change the pages a running prepare, print or export
    // writes into or walks: called then (from a handler, a timer or a click
    // let through by the run's pump) they are refused and change nothing;
    // so are the run-side calls below (ClearForRun to UpdatePageDimensions),
    // unless the running prepare makes them itself (TRunOwnCall).
    // The refusal joins the report's Errors, where a silent caller finds it,
    // and goes to its error display (TqlrReport::TellRefusal); LoadFromFile
    // then returns false.
    void Clear() override;
    void ClearForRun() override;
    void Initialize() override;
    void AddObject(TqlrComponent* obj) override;
    void AddPage(TqlrReportPage* page) override;
    void AddSourcePage(TqlrReportPage* page) override;
    void AddToSourcePage(TqlrComponent* obj) override;
    void BeginPass() override;
    void ClearFirstPassPages() override;
    void CutObjects(int position) override;
    void Finish() override;
    void IncLogicalPageNumber() override;
    void ResetLogicalPageNumber() override;
    void PasteObjects(long double x, long double y) override;
    void ShiftAnchors(int from, int newTop) override;
    void AddPicture(TqlrPictureView* picture) override;
    bool BandExists(TqlrBand* band) override;
    int GetCurPosition() override;
    int GetAnchorCurPosition() override;
    long double GetLastY(long double columnPosition = 0) override;
    int GetLogicalPageNo() override;
    int GetLogicalTotalPages() override;
    void AddAnchor(const std::string& text);
    // The last anchor of that text (case ignored), nullptr when none.
    TqlrXMLItem* FindAnchor(const std::string& text);
    // Its page + 1; 1 for an unknown anchor.
    int GetAnchorPage(const std::string& text);
    // Width, Height: pixels.  The source page of the template page (the
    // last source page when none matches) gets a custom paper of that size.
    void UpdatePageDimensions(TqlrReportPage* page, long double width, long double height);

    // ---- editing, loading and saving (qlrPreviewPagesFile.cpp)
    void AddEmptyPage(int index) override;
    void DeletePage(int index) override;
    void ModifyPage(int index, TqlrReportPage* page) override;
    void AddFrom(TqlrReport* report) override;
    void LoadFromStream(rtl::TStream& stream, bool allowPartialLoading = false) override;
    void SaveToStream(rtl::TStream& stream) override;
    bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound = false) override;
    void SaveToFile(const std::string& fileName) override;

    // ---- output (qlrPreviewPagesDraw.cpp, qlrPreviewPagesPrint.cpp)
    void DrawPage(int index, gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                  long double offsetY) override;
    void ObjectOver(int index, int x, int y, gui::TMouseButton button,
                    const rtl::Set<gui::TShiftStateItem, 8>& shift, long double scale, int offsetX, int offsetY,
                    bool click, int& cursor, bool dbClick = false) override;
    bool Print() override;
    bool Export(TqlrCustomExportFilter* filter) override;

    // ---- state
    bool AllowPartialLoading = false;
    int CopyNo = 0;
    int FirstObjectIndex = 0, FirstPageIndex = -1, FirstOutlineIndex = 0;
    int LogicalPageN = 0;
    long double PrintScale = 1;
    int64_t XMLSize = 0;
    TqlrDictionary& Dictionary() { return FDictionary; }
    TqlrXMLDocument& XMLDoc() { return FXMLDoc; }
    TqlrPictureCache& PictureCache() { return FPictureCache; }
    TqlrXMLItem* PagesItem() const { return FPagesItem; }
    const std::vector<std::unique_ptr<TqlrReportPage>>& SourcePages() const { return FSourcePages; }
    // The complete text a source object is rebuilt from.
    std::string SourceText(TqlrComponent* source) const;
    // Pages rebuilt and cached, most recent first.
    int PageCacheCount() const { return static_cast<int>(FPageCache.size()); }
    // Frees every cached page; refused while the report runs an operation
    // (TqlrReport::TTemplateChange).
    void ClearPageCache();
    // The same, as a running operation frees the pages it is done with.
    // A held page (THeldPage) stays.
    void DropPageCache();
    // The page a print, an export or a click outputs, fetched by GetPage and
    // kept in the cache while the hold lives: whatever a call-out on the way
    // does to the cache (a handler that makes PagesInCache smaller and
    // fetches other pages, or drops the cache) frees it not, and DrawPage of
    // its index draws this same page.  A change of the stored pages (an
    // edit, a run, a load) retires it: the next GetPage of its index
    // rebuilds the stored page, and the held one lives on until its hold
    // ends.
    class THeldPage {
    public:
        THeldPage(TqlrPreviewPages* pages, int index);
        ~THeldPage();
        THeldPage(const THeldPage&) = delete;
        THeldPage& operator=(const THeldPage&) = delete;
        // nullptr for an index out of range, and once a call-out freed
        // the page (a caller's filter or handler deleting what it was handed).
        TqlrReportPage* Page() const;
        // True once the cache dropped the page: it no longer shows the
        // stored page of its index (the store may have changed).
        bool Retired() const;

    private:
        TqlrPreviewPages* FPages;
        TqlrReportPage* FPage;
        std::unique_ptr<rtl::TFreeWatch> FWatch;
    };
    // True, after telling the refusal (TqlrReport::TellRefusal), while the
    // report runs an operation; what: the change refused ("cleared",
    // "loaded", ...).
    bool RefusedWhileRunning(const char* what) const;
    // The same for a run-side call, unless the running prepare makes it
    // (TRunOwnCall).
    bool RefusedUnlessRunOwn(const char* what = "changed") const;

private:
    friend class TqlrOutline;
    // Empties the store: no page, source page, outline or picture left.
    void ClearStore();
    TqlrXMLItem* Root() const { return FXMLDoc.Root(); }
    TqlrXMLItem* CurPageItem();
    // The source page index named by a page element ("page" + N), -1 for a
    // page stored whole.
    int SourcePageIndexOf(TqlrXMLItem* pageItem) const;
    int SourcePageIndexOf(TqlrReportPage* templatePage) const;
    void RegisterSource(TqlrComponent* copy, int sourcePageIndex, const std::string& nameOnPage);
    void DoAdd(TqlrComponent* c, TqlrXMLItem* parentItem);
    std::string DiffFilingPicture(TqlrComponent* c, TqlrComponent* source);
    void TellPicturesFiled();
    // The page's objects made from its stored text; a page read from a
    // file (fromFile) with more than kMaxComponents of them is refused with
    // the reader's message, a page the engine made is rebuilt whole.
    TqlrReportPage* RebuildPage(TqlrXMLItem* pageItem, bool fromFile);
    void AddToCache(int index, TqlrReportPage* page);
    // The oldest cached page goes (its text unloaded to the swap file when
    // the report uses one), but neither the newest nor a held one.
    void DropOldestPage();
    // Raises, naming the page, when the prepared page at index holds more
    // objects than a prepared report may, or when with it the prepared
    // report holds more elements than its file may (kXMLMaxItems).
    void CheckPageRoom(int index);
    // The elements SaveToStream will write, as its writer counts them: the
    // pages as last counted, the other parts as they stand.
    int64_t ElementsToWrite();
    void SetPageElements(int index, int64_t elements);
    // The pages from index on are gone.
    void ForgetPagesFrom(int index);
    // Counts, as a run starts, what the run does not count as it goes.
    void CountElementsForRun();
    bool Held(const TqlrReportPage* page) const;
    // A cached page freed by another: the cache and the holds let go of it.
    void ForgetFreedPage(const rtl::TComponent* page);
    // Fires the preview click on view and stores page back when the handler
    // reports it modified (ObjectOver).  False when the handler freed the
    // report (and these pages with it) or gave it other pages: nothing of
    // them may be touched after.
    bool ClickObject(int index, const THeldPage& page, TqlrView* view, gui::TMouseButton button,
                     const rtl::Set<gui::TShiftStateItem, 8>& shift, bool dbClick);
    // The button, the keys held and whether it was a double click.
    struct TViewClick {
        gui::TMouseButton Button;
        rtl::Set<gui::TShiftStateItem, 8> Shift;
        bool DbClick;
    };
    // The mouse over view (ObjectOver): its cursor and messages, then the
    // mouse-over handler or, when clicked, the link followed and the click.
    // False when the pages went with the report (stays() false) or the
    // click's handler gave it other pages: nothing of them may be touched.
    bool PointAtView(int index, const THeldPage& held, TqlrView* view, bool clicked, const TViewClick& how,
                     int& cursor, const std::function<bool()>& stays);
    // The cursor, the link's and the hint's messages of the view under the
    // mouse (ObjectOver); the messages' handler may free what it shows.
    void ShowOverView(TqlrView* view, int& cursor);
    // Follows view's link on a click (a page, an anchor, an address); the
    // preview's page change may free the report.
    void FollowLink(TqlrView* view, TqlrCustomPreview* preview);
    // A left click on a drill-down group: its state (the report's
    // DrillState) toggled and the preview refreshed; refused and told while
    // an operation runs.
    void ToggleDrillDown(const std::string& drillName);
    // One page of Export to the filter, the page back in place afterwards.
    // damaged: set, however it ends, when the filter freed any of the page's
    // objects (the cached page then no longer shows the stored one).
    void ExportPage(TqlrCustomExportFilter* filter, const rtl::TFreeWatch& alive, TqlrReportPage* page, int index,
                    int count, bool& damaged);
    // The filter's OnBeginExport; false, the error told, when it raised or
    // freed the filter.
    bool TellBeginExport(TqlrCustomExportFilter* filter, const rtl::TFreeWatch& alive);
    // Drops the cached page of index unless held: the next GetPage rebuilds
    // it from the stored page.
    void DropCachedPage(int index);
    // Whole serialization of a page into item (ModifyPage, AddFrom).
    void WritePage(TqlrReportPage* page, TqlrXMLItem* item);
    // AddFrom's steps: the other pages written whole (all or none: the
    // first page that cannot be rebuilt raises), then appended with the
    // other's anchors and outline moved by firstPage.
    // Raises the reader's error when other's outline is nested deeper than a
    // document may be.
    void RefuseDeepOutlineOf(TqlrPreviewPages* other);
    std::vector<std::unique_ptr<TqlrXMLItem>> WriteAllPagesOf(TqlrPreviewPages* other);
    void AppendAnchorsOf(TqlrPreviewPages* other, int firstPage);
    void AppendOutlineOf(TqlrPreviewPages* other, int firstPage);
    static void AddUnpublishedFonts(TqlrComponent* c, TqlrXMLItem* item);
    void CheckPageSizes();
    void WritePreparedParts();
    // Once every page is read (readUnread: reads the unread ones for the
    // look and lets them go again), the unresolved dictionary entries no
    // page uses are left out, with the note a whole load gives in Errors.
    void LeaveOutUnusedEntries(bool readUnread);
    // The report's compressor for saving (the report's Compressed option
    // on) or loading; none when no compressor is registered.
    std::unique_ptr<TqlrCustomCompressor> Compressor(bool saving) const;
    void WritePlain(rtl::TStream& stream);
    enum class TInputForm { Plain, Decompressed, Failed };
    TInputForm Decompress(rtl::TStream& stream, rtl::TStream& plain);
    void LoadPlain(rtl::TStream& stream, bool allowPartialLoading);
    // The source pages, dictionary and pictures of a loaded document, read
    // into the given holders (the current ones stay untouched).
    // What the read left out (a dictionary entry no page uses that names no
    // object) goes to notes, a line each.
    void ReadPreparedParts(TqlrXMLDocument& doc, std::vector<std::unique_ptr<TqlrReportPage>>& sourcePages,
                           std::map<TqlrComponent*, std::string>& sourceText, TqlrDictionary& dictionary,
                           TqlrPictureCache& pictures, std::vector<std::string>& notes);
    TqlrXMLItem* LogicalEntry(int pageIndex);
    // base + the lowest number no object of page is named by.
    std::string FreeSourceName(TqlrReportPage* page, const std::string& base);
    static std::vector<std::string> NamesOnSourcePage(const std::vector<TqlrComponent*>& copies);

    // The names on the last source page, kept so that AddToSourcePage finds
    // a free one without walking the page for every number it tries.
    struct TPageNames {
        const TqlrReportPage* Page = nullptr;
        std::set<std::string> Taken;            // upper case
        std::map<std::string, int> NextNumber;  // per upper-case base: the number tried first
    };
    TPageNames FLastPageNames;
    TqlrDictionary FDictionary;
    TqlrXMLDocument FXMLDoc;
    TqlrPictureCache FPictureCache;
    TqlrXMLItem* FPagesItem = nullptr;
    int FPagesFromFile = 0;   // the first this many pages were read from a file
    std::vector<std::unique_ptr<TqlrReportPage>> FSourcePages;
    std::map<TqlrComponent*, std::string> FSourceText;
    // Hears of a cached page freed by another than the store: a caller's
    // export filter or print handler deleting the page it was handed.
    class TCacheWatch;
    std::unique_ptr<TCacheWatch> FCacheWatch;
    // Frees a cached page the store drops, unheard by the watch.
    struct TCachedPageDelete {
        rtl::TComponent* Watch = nullptr;
        void operator()(TqlrReportPage* page) const;
    };
    std::vector<std::pair<int, std::unique_ptr<TqlrReportPage, TCachedPageDelete>>> FPageCache;
    // The cached pages an operation outputs (THeldPage), never dropped.
    std::vector<const TqlrReportPage*> FHeldPages;
    // Held pages the cache dropped, freed as their last hold ends.
    std::vector<std::unique_ptr<TqlrReportPage, TCachedPageDelete>> FRetiredPages;
    // Drops the cached entries for which drop is true: a held one retires.
    template <typename Pred> void DropCached(Pred drop);
    // The stored pages changed: every cached page goes, a held one retires.
    void StoreChanged();
    // After a load or an edit: the elements and the use of entries are counted again.
    void PagesEdited()
    {
        FPageElementsKnown = false;
        FEntryUseKnown = false;
        FPagesSeenRead = 0;
    }
    // A page item written out to the swap file is unread again.
    void PageUnloaded(int index) { FPagesSeenRead = std::min(FPagesSeenRead, index); }
    rtl::TStream* FTempStream = nullptr;
    // What a run keeps of the elements a save will write (ElementsToWrite).
    // Pictures filed by the band being added whose OnAddPicture is to be
    // told once its walk ends.
    std::vector<std::unique_ptr<rtl::TFreeWatch>> FPicturesFiled;
    std::vector<int64_t> FPageElements;   // per page, as last counted
    int64_t FPageElementsSum = 0;
    bool FPageElementsKnown = true;       // false after a load or an edit
    // Every unresolved dictionary entry left is used by a page: set by the
    // walk of LeaveOutUnusedEntries, cleared by a load or an edit, so that
    // reading pages does not walk them all again each time.
    bool FEntryUseKnown = false;
    // The leading pages LeaveOutUnusedEntries last saw read: reading pages
    // in order looks at each page once, not at every earlier page again.
    // Lowered by an unload (PageUnloaded), zero after a load or an edit.
    int FPagesSeenRead = 0;
    int64_t FSourceElements = 0;          // the source pages as written
    int64_t FOutlineElements = 0;         // under "outline"
    int64_t FOtherElements = 0;           // under parts of a loaded file left as they are
};

} // namespace qlr
