// The band engine: lays a report template out into prepared pages.
//
// Run walks the report pages, repeats them for the records of the report's
// and the page's data sets, runs the master data bands with their details,
// groups, headers and footers, stretches and splits bands, starts new
// columns and pages and reprints headers there, keeps marked blocks
// together by cutting and pasting what was already output, and hands every
// placed band to the prepared pages.  The rule a caller must know: the
// report owns the engine and calls Run from PrepareReport; ShowBand,
// NewPage, NewColumn and EndPage are for report code while a run is on.
//
// Example:
//   report.SetEngine(std::make_unique<qlr::TqlrEngine>(&report));
//   report.SetPreviewPages(std::make_unique<MyPages>(&report));
//   report.PrepareReport();        // runs TqlrEngine::Run
//
// Units: qlrEngineRun.cpp (run, pages, columns, header list, keeping
// together, outline), qlrEngineData.cpp (band structure, data bands,
// groups, drill-down), qlrEngineOutput.cpp (one band: prepare, stretch,
// shift, split, subreports).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/qlrAggregate.h"
#include "report/qlrExpressionCache.h"

namespace qlr {

class TqlrBand;
class TqlrDataBand;
class TqlrDataSet;
class TqlrNullBand;
class TqlrReportComponent;
class TqlrReportPage;
class TqlrGroupHeader;
class TqlrSubreport;
class TqlrXMLItem;
class TqlrDeletionWatch;

// An object's rectangle in page coordinates, for the shift relations.
struct TqlrShiftBox {
    long double L = 0, T = 0, R = 0, B = 0;
};
// The shift relations of boxes sorted by top (formatted "%9.2f") behind the
// band's guard at index 0: for each box, in order, the later boxes directly
// below it (no box between them in that order lies in the gap and across
// the strip they share).
std::vector<std::vector<int>> ShiftRelations(const std::vector<TqlrShiftBox>& boxes);

// The same relations between runs of boxes: the guard alone, then boxes
// next to each other in the order on one rectangle of some height
// (variants stacked), which have the same boxes directly below them and
// none below another.  First holds each run's first box, in order; Below,
// for each run, the runs directly below it.
struct TqlrShiftRuns {
    std::vector<int> First;
    std::vector<std::vector<int>> Below;
};
TqlrShiftRuns ShiftRunRelations(const std::vector<TqlrShiftBox>& boxes);

struct TqlrHeaderListItem {
    TqlrBand* Band = nullptr;
    long double Left = 0;
    bool IsInKeepList = false;
};

// Bands reprinted at the top of every new page and column.
class TqlrHeaderList {
public:
    void AddItem(TqlrBand* band, long double left, bool inKeepList);
    // Removes the first item of that band.
    void RemoveItem(TqlrBand* band);
    void Clear() { FList.clear(); }
    int Count() const { return static_cast<int>(FList.size()); }
    TqlrHeaderListItem& Items(int i) { return FList[static_cast<std::size_t>(i)]; }

private:
    std::vector<TqlrHeaderListItem> FList;
};

class TqlrEngine : public TqlrCustomEngine {
    RTL_CLASS(TqlrEngine, TqlrCustomEngine)
public:
    // A caller's handler (an object's, a data set's, a picture view's
    // OnAddPicture) may delete a band or a data set the run walks: the run
    // fails then, naming it, and touches it no more.  StopIfDeleted raises
    // once one was deleted; RunObjectDeleted tells a step on the way out
    // whether its band went.
    void StopIfDeleted() const;
    bool RunObjectDeleted(const void* object) const;
    explicit TqlrEngine(TqlrReport* report);
    ~TqlrEngine() override;

    long double CalcPageHeight() override;
    void EndPage() override;
    void NewColumn() override;
    void NewPage() override;
    void ShowBand(TqlrBand* band) override;
    void ShowBand(const rtl::TClassInfo& bandClass) override;
    long double HeaderHeight() override;
    long double FooterHeight() override;
    long double FreeSpace() override;
    rtl::Variant GetAggregateValue(const std::string& name, const std::string& expression, rtl::TObject* band,
                                   int flags) override;
    bool Run() override;

    // Prepares the band structure of every page and checks data-set use;
    // false (errors in the report's list) stops the run.  Run calls them
    // itself; called while the report runs an operation they are refused
    // (TqlrReport::TTemplateChange): Initialize then answers false.
    bool Initialize();
    void Finalize();
    void RemoveFromHeaderList(TqlrBand* band);
    void RemoveFromVHeaderList(TqlrBand* band);

    TqlrAggregateList* Aggregates() const { return FAggregates.get(); }
    // The master data bands of a page (with a data set) after Initialize.
    const std::vector<TqlrBand*>& PageSubBands(TqlrReportPage* page, bool vertical = false);
    // The data set a data band runs over: its own, else its virtual one
    // when RowCount is set, else nullptr.
    static TqlrDataSet* BandDataSet(TqlrBand* band);

private:
    // --- run and pages (qlrEngineRun.cpp)
    // Initialize and Finalize as the run's own steps.
    bool BeginRun();
    void EndRun();
    void RunReportPages();
    void RunAllPages();
    void RunPage(TqlrReportPage* page);
    void DoPageRun(TqlrReportPage* page);
    void PageStart();
    void AddPage();
    void PrintColumnFooter();
    void NextColumn();
    void AddPageOutline();
    void AddToHeaderList(TqlrBand* band);
    void StartKeep(TqlrBand* band, int position = -1);
    void EndKeep(TqlrBand* band);
    void AddBandOutline(TqlrBand* band);
    void OutlineUp(TqlrBand* band);
    void RebuildEndlessPage();
    void ServeMessages();
    bool Terminated() const;
    void WatchRunObjects();
    // The data set's moves and end test, each followed by that check.
    void First(TqlrDataSet* ds);
    void Next(TqlrDataSet* ds);
    bool AtEnd(TqlrDataSet* ds);
    TqlrCustomPreviewPages* Pages() const { return PreviewPages(); }
    TqlrCustomOutline* Outline() const;

    // --- band structure and data (qlrEngineData.cpp)
    void PrepareBandStructure(TqlrReportPage* page, bool vertical);
    bool HasData(const std::vector<TqlrBand*>& details, bool printIfEmpty, bool isPage);
    void RunDataBands(const std::vector<TqlrBand*>& bands);
    void ApplyColumns(TqlrDataBand* band, long double& rowTop, int rowStartPosition);
    void StartGroups(TqlrDataBand* band, std::size_t level, bool firstRow);
    void CheckGroups(TqlrDataBand* band, long double& rowTop, int rowStartPosition);
    void FinishGroups(TqlrDataBand* band, std::size_t level);
    void ApplyDrillDown(TqlrDataBand* band);

    // --- one band (qlrEngineOutput.cpp)
    void OutputBand(TqlrBand* band);
    void PrepareBand(TqlrBand* band);
    void FinishBand(TqlrBand* band);
    // Views' heights in PrepareShiftTree: as in the template, or grown to
    // their content in this pass (by their ShiftAmount).
    enum class TShiftHeights { Template, Grown };
    void PrepareShiftTree(TqlrBand* band, TShiftHeights heights = TShiftHeights::Template);
    void DoShift(TqlrBand* band);
    void SplitBand(TqlrBand* band);
    // Raises when a split leaves the object content no page can hold.
    void RefuseUnplaceablePart(TqlrReportComponent* obj);
    bool ResetSuppressValues(TqlrBand* band);
    void RunSubreports(TqlrBand* band);
    void RunPrintOnParent(TqlrBand* band, const std::vector<TqlrSubreport*>& subreports);
    void CollectBand(TqlrBand* band);
    // --- vertical bands (qlrEngineVertical.cpp)
    void MoveIntoVerticalBands(TqlrReportPage* page, const std::vector<TqlrBand*>& horizontal);
    void CollectVerticalCells(TqlrBand* holder);
    void RunVerticalBands(const std::vector<TqlrBand*>& bands);
    void ShowVBand(TqlrBand* band);
    void ShowVBandCells(TqlrBand* band, TqlrBand* holder);
    void OutputVerticalCells(TqlrBand* holder);
    long double ColumnX(int column) const;

    std::unique_ptr<TqlrAggregateList> FAggregates;
    std::unique_ptr<TqlrDeletionWatch> FRunWatch;
    bool FCallFromAddPage = false;
    bool FCallFromEndPage = false;
    TqlrBand* FCurBand = nullptr;
    TqlrBand* FLastBandOnPage = nullptr;
    bool FDontShowHeaders = false;
    TqlrHeaderList FHeaderList;
    bool FFirstReportPage = false;
    long double FFirstColumnY = 0;
    bool FIsFirstBand = false;
    bool FIsFirstPage = false;
    bool FIsLastPage = false;
    std::vector<std::pair<std::string, int>> FHBandNamesTree;
    TqlrBand* FKeepBand = nullptr;
    bool FKeepFooter = false;
    bool FKeeping = false;
    bool FKeepHeader = false;
    long double FKeepCurY = 0;
    long double FPrevFooterHeight = 0;
    TqlrXMLItem* FKeepOutline = nullptr;
    int FKeepPosition = 0;
    int FKeepAnchor = 0;
    bool FCallFromPHeader = false;
    TqlrNullBand* FOutputTo = nullptr;
    TqlrReportPage* FPage = nullptr;
    long double FPageCurX = 0;
    TqlrBand* FStartNewPageBand = nullptr;
    TqlrHeaderList FVHeaderList;
    // The horizontal band receiving the cells of the vertical bands, and
    // the object counts that split those cells into pages.
    TqlrBand* FVMasterBand = nullptr;
    std::vector<int> FVPageList;
    // Master bands of each page (horizontal and vertical), set by the
    // band structure.
    std::vector<std::pair<TqlrReportPage*, std::vector<TqlrBand*>>> FSubBands, FVSubBands;
    // A band's shift relations: the views they were built over (a caller's
    // handler may delete one of them, and the relations are then built
    // again), in runs by top (the band's own run first, empty), with the
    // runs directly below each.
    struct TShiftTree {
        std::vector<TqlrReportComponent*> Views;
        std::vector<std::vector<TqlrReportComponent*>> Runs;
        std::vector<std::vector<int>> Below;
    };
    // Bands whose shift relations are computed, once per run.
    std::map<TqlrBand*, TShiftTree> FShiftTrees;
};

} // namespace qlr
