// The report object model: every object of a report template is a node of
// one tree (report, pages, bands, views, dialog components, data sets) with
// bounds in report units, a font that may follow the parent's, unique
// names, copying through the XML serializer and the attribute text ("Diff")
// that prepared pages store instead of whole objects.
//
// Report units are long double pixels at 96 per inch (3.77953 per mm).
// The rule a caller must know: a component created with a TqlrComponent
// owner is owned (freed, name-checked) by that owner's report and becomes
// the owner's last child; its parent frees it in Clear.
//
// Example:
//   auto report = std::make_unique<qlr::TqlrReport>(nullptr);
//   auto* page = new qlr::TqlrReportPage(report.get());
//   auto* memo = new qlr::TqlrMemoView(page);
//   memo->CreateUniqueName();                       // "Memo1"
//   memo->SetBounds(10, 10, 200, 20);
//   report->FindObject("memo1") == memo;            // case ignored
//
// Headers by role: qlrClassTree.h (the tree), qlrClassViews.h (frames,
// views, dialog components), qlrClassDataSets.h, qlrClassText.h (text
// layout, memos), qlrClassOptions.h (options, styles); this one, the report.
// Units: qlrClassTree.cpp (the tree), qlrClassViews.cpp (views, frames,
// highlights, formats, dialog components), qlrClassDataSets.cpp (data sets
// and the global list), qlrClassObjects.cpp (pages, bands, memo, picture,
// report root and the class registrations).
#pragma once

#include <map>
#include <new>
#include <set>

#include "report/qlrClassOptions.h"
#include "report/qlrVariables.h"
#include "platform/rtl/OwnerHold.h"
#include "platform/rtl/ScopeGuard.h"

namespace rtl {
class TCustomIniFile;
} // namespace rtl

namespace qlr {

// ------------------------------------------------------------ the report

// One entry of a report's data-set list: a data set, or only its name
// when the data set is gone.
class TqlrDataSetItem : public rtl::TCollectionItem {
    RTL_CLASS(TqlrDataSetItem, rtl::TCollectionItem)
public:
    explicit TqlrDataSetItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}
    TqlrDataSet* DataSet() const { return FDataSet; }
    // Also stores the data set's user name.
    void SetDataSet(TqlrDataSet* v);
    // The data set's current user name when one is set, else the stored one.
    std::string DataSetName() const;
    // Looks the data set up by name among the report's data sets (an empty
    // name clears it).
    void SetDataSetName(const std::string& v);
    void Assign(const rtl::TPersistent* source) override;

private:
    void ReportHearsOfFree() const;

    TqlrDataSet* FDataSet = nullptr;
    std::string FDataSetName;
};

class TqlrReportDataSets : public rtl::TCollection {
    RTL_CLASS(TqlrReportDataSets, rtl::TCollection)
public:
    explicit TqlrReportDataSets(TqlrReport* report = nullptr);
    TqlrReport* Report() const { return FReport; }
    // Refuses a data set whose user name another listed data set holds.
    TqlrDataSetItem* Add(TqlrDataSet* dataSet);
    // Raises when two items name different data sets by one user name (case
    // ignored): what the writers check before writing.
    void CheckNamesHeldOnce() const;
    TqlrDataSetItem* Item(int index) const { return static_cast<TqlrDataSetItem*>(Items(index)); }
    TqlrDataSetItem* Find(TqlrDataSet* dataSet) const;
    // By user name, case ignored.
    TqlrDataSetItem* Find(const std::string& name) const;
    void Delete(const std::string& name);
    // Deletes the items holding no data set (one freed while the report ran
    // comes back by name with the template read back after the run).
    void DeleteUnbound();
    // Binds the items naming a data set by name only to the data set of that
    // name: every read (a load, form data, a template put back) lists before
    // it makes the objects listed.
    void LinkByName();
    // Gives each data set the report and calls its Initialize / Finalize.
    void Initialize();
    void Finalize();
    // The data set of that user name an item of this list held since it
    // was last freed, or nullptr: a reload or a copy of the report's own
    // template names its listed data sets by name only.
    TqlrDataSet* HeldBefore(const std::string& name) const;
    void Remember(TqlrDataSet* dataSet);
    // The data set is being freed (the report hears of it).
    void Forget(const void* dataSet);

private:
    void RefuseNameOfAnother(const std::string& name, const TqlrDataSet* dataSet) const;

    TqlrReport* FReport;
    std::vector<TqlrDataSet*> FHeldBefore;
};

inline std::string DuplicateDataSetMessage(const std::string& name)
{
    return "Duplicate data set name \"" + name + "\"";
}

enum class TqlrProgressType { ptRunning, ptExporting, ptPrinting };

// What InheritFromTemplate does with objects of the report whose names the
// template already uses: ask (imDefault), delete them, or rename them.
enum class TqlrInheriteMode { imDefault, imDelete, imRename };

// The template compressor and encryptor hooks.  None is registered in this
// program, so templates are plain XML; a registered factory is asked for
// one object per load or save.
class TqlrCustomCompressor {
public:
    explicit TqlrCustomCompressor(TqlrReport* report) : Report(report) {}
    virtual ~TqlrCustomCompressor() = default;
    TqlrReport* Report;
    // True when source (read from its position) held a compressed template;
    // its plain bytes are then written into output.  False leaves output
    // empty and the position of source as it was.
    virtual bool Decompress(rtl::TStream& source, rtl::TStream& output) = 0;
    // Compresses the whole of plain into dest.
    virtual void Compress(rtl::TStream& plain, rtl::TStream& dest) = 0;
};

class TqlrCustomCrypter {
public:
    explicit TqlrCustomCrypter(TqlrReport* report) : Report(report) {}
    virtual ~TqlrCustomCrypter() = default;
    TqlrReport* Report;
    // As Decompress; key: the UTF-8 password known so far (may be empty:
    // the encryptor may then ask for one).
    virtual bool Decrypt(rtl::TStream& source, rtl::TStream& output, const std::string& key) = 0;
    virtual void Encrypt(rtl::TStream& plain, rtl::TStream& dest, const std::string& key) = 0;
};

using TqlrCompressorClass = std::function<std::unique_ptr<TqlrCustomCompressor>(TqlrReport*)>;
using TqlrCrypterClass = std::function<std::unique_ptr<TqlrCustomCrypter>(TqlrReport*)>;
// The process-wide class cells (empty: none); setting returns the previous.
const TqlrCompressorClass& CompressorClass();
TqlrCompressorClass SetCompressorClass(TqlrCompressorClass cls);
const TqlrCrypterClass& CrypterClass();
TqlrCrypterClass SetCrypterClass(TqlrCrypterClass cls);

// The root of a template.  It owns the variables, the data-set list, the
// script into which PrepareScript publishes every object, the expression
// cache, the options, the styles, the engine and the prepared pages; it
// evaluates expressions (Calc), prepares, prints and exports, and loads and
// saves its template (qlrReport*.cpp).
class TqlrCustomDesigner;

class TqlrReport : public TqlrComponent {
    RTL_CLASS(TqlrReport, TqlrComponent)
public:
    explicit TqlrReport(rtl::TComponent* owner);
    ~TqlrReport() override;
    // A report deleted while one of its operations holds it (a handler of
    // its run, its print job or its preview deletes it) is let go as by its
    // owner: the operation stops as cancelled, and its hold frees the report
    // when it ends.  Otherwise the report is destroyed at once.
    static void operator delete(TqlrReport* report, std::destroying_delete_t);

    rtl::TStringList* Errors() const { return FErrors.get(); }
    TqlrVariables* Variables() const { return FVariables.get(); }
    TqlrReportDataSets* DataSets() const { return FDataSets.get(); }
    // The enabled data sets FindDataSet searches when the global list is
    // not used.
    std::vector<TqlrDataSet*>& EnabledDataSets() { return FEnabledDataSets; }
    bool UseGlobalDataSetList() const { return FEngineOptions->UseGlobalDataSetList; }
    void SetUseGlobalDataSetList(bool v) { FEngineOptions->UseGlobalDataSetList = v; }
    TqlrXMLSerializer* CurrentSerializer() const { return FSerializer; }
    void SetCurrentSerializer(TqlrXMLSerializer* s) { FSerializer = s; }
    // Whether child objects go into form resources (component streaming).
    bool StoreInDFM() const { return FStoreInDFM; }
    void SetStoreInDFM(bool v) { FStoreInDFM = v; }

    // ---- contents
    // Frees pages and objects, empties data sets, variables and styles,
    // resets the tag, the options a template brings (every print and report
    // option; the engine and preview options that are not the host's, see
    // LoadFromStream) and the script text.  Refused while the report
    // runs, as every change that replaces the template (TTemplateChange).
    void Clear() override;
    // A line on the parent chain's read (a parent missing, refused, leading
    // back, nested too deep, or its read raising): kept when the load is
    // refused for it.
    void AddChainError(const std::string& line);
    // Form data replaces the template as a template file does; a read that
    // fails gives the template in hand back whole.
    void BeginReadAsRoot() override;
    void EndReadAsRoot(bool failed) override;
    // Form data read: its list bound, as a template read binds it.
    void Loaded() override;
    std::string GetDescription() const override;
    int GetPagesCount() const { return static_cast<int>(Objects().size()); }
    TqlrPage* GetPages(int index) const;
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string&) { FVersion = "4.9"; }
    const std::string& ScriptLanguage() const { return FScriptLanguage; }
    void SetScriptLanguage(const std::string& v) { FScriptLanguage = v; }
    rtl::TStringList* ScriptText() const { return FScriptText.get(); }
    void SetScriptText(rtl::TStringList* v) { FScriptText->Assign(v); }
    const std::string& IniFile() const { return FIniFile; }
    void SetIniFile(const std::string& v) { FIniFile = v; }
    // A new settings store for IniFile: kept with the user's registry
    // settings when it begins with "\Software\", otherwise the ini file of
    // that name.
    std::unique_ptr<rtl::TCustomIniFile> GetIniFile() const;
    // The current folder at design time, otherwise the program's folder;
    // with a trailing path delimiter.
    std::string GetApplicationFolder() const;
    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool v) { FShowProgress = v; }
    bool OldStyleProgress() const { return FOldStyleProgress; }
    void SetOldStyleProgress(bool v) { FOldStyleProgress = v; }
    bool DotMatrixReport() const { return FDotMatrixReport; }
    void SetDotMatrixReport(bool v) { FDotMatrixReport = v; }
    const std::string& FileName() const { return FFileName; }
    rtl::TStringList* SysVariables() const { return FSysVariables.get(); }
    bool Terminated() const { return FTerminated; }
    // True also stops the report script.
    void SetTerminated(bool v);
    bool Reloading() const { return FReloading; }
    // Whether the template is being written as a copy the report reads back
    // within the program: values no file holds are left out of it then,
    // and put back once it is read (see TKeptInheritance).
    bool WritesInProcessCopy() const { return FWritingInProcessCopy; }
    bool ExprCaseSensitive() const { return FExpressionCache->CaseSensitive(); }
    void SetExprCaseSensitive(bool v) { FExpressionCache->SetCaseSensitive(v); }
    std::string OnRunDialogs, OnStartReport, OnStopReport, OnReportPrint;

    // ---- data sets
    TqlrDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TqlrDataSet* v);
    std::string DataSetName() const;
    void SetDataSetName(const std::string& v);
    // "" for nil, the user name of a listed data set, else the
    // "(dataset is not included ...)" text.
    std::string GetAlias(TqlrDataSet* dataSet) const;
    TqlrDataSet* GetDataset(const std::string& alias) const;
    // Splits Alias."Field"; both empty without such a pair.
    void GetDatasetAndField(const std::string& complexName, TqlrDataSet*& dataSet, std::string& field) const;
    void GetDataSetList(rtl::TStringList& list, bool onlyDB = false) const;
    void GetActiveDataSetList(rtl::TStringList& list) const;
    // Ensures a data page (named "Data") in the first position.
    void CheckDataPage();

    // ---- evaluation (qlrReportCalc.cpp)
    // Evaluates an expression: a plain name by LookupValue, anything else
    // through the expression cache.  Raises (after recording the error)
    // when it fails.  script: nullptr for the report's script; fromScript
    // when a running script asks (errors then carry the script prefix).
    rtl::Variant Calc(const std::string& expr, qs::TqsScript* script = nullptr, bool fromScript = false);
    // Test hook: when set, Calc asks it instead of evaluating.
    std::function<rtl::Variant(const std::string&)> OnCalc;
    bool LookupValue(const std::string& name, rtl::Variant& value);
    bool PrepareScript();
    // A script function answered by OnUserFunction; survives PrepareScript.
    void AddFunction(const std::string& funcName, const std::string& category = {},
                     const std::string& description = {});
    qs::TqsScript* Script() const { return FScript.get(); }
    TqlrExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }
    // The view being printed ("Self" of expressions); its name prefixes
    // expression errors.  CurValue: the "Value" of the last memo.
    TqlrComponent* CurObject = nullptr;
    rtl::Variant CurValue;
    std::string CurObjectName() const;

    // ---- running (qlrReportRun.cpp)
    // True only for a complete run without errors (a cancelled run gives
    // False, without a message).
    bool PrepareReport(bool clearLastReport = true);
    bool Print();
    // False for an export that failed or was stopped (Terminated) and for a
    // page list naming no page: a file exported before under the name stays.
    bool Export(TqlrCustomExportFilter* filter);
    // One operation at a time.  Preparing, printing and exporting walk the
    // prepared pages and let window messages through; one of them started
    // while another runs (from a handler, a timer, a click) is refused: its
    // error goes to the error display (by NewSilentMode), it answers False
    // and changes nothing.  ShowReport does nothing meanwhile.
    using TOperationRun = rtl::TSingleRun<const char*>;
    // what: the operation as in "it cannot be <what>" ("prepared", "printed",
    // "exported").
    TOperationRun StartOperation(const char* what) { return TOperationRun(FRunningOperation, what); }
    // An operation that lets window messages through: held through its
    // owner's release (OwnerHold.h) and marked running.  The hold is the
    // outer one, so that the mark is cleared before a report its owner let
    // go meanwhile is freed.
    class THeldOperation {
    public:
        THeldOperation(TqlrReport* report, const char* what) : FHold(report), FRun(report->StartOperation(what)) {}
        const TOperationRun& Run() const { return FRun; }

    private:
        rtl::TOwnerHold FHold;
        TOperationRun FRun;
    };
    // A load, a parent's read, an inheritance or a form-data read calls out
    // (OnLoadTemplate, OnSetConnection, the password and duplicates
    // questions, the error display): a handler there may delete the report
    // or release its owner.  Held for the call, the report is let go
    // instead (LetGoByOwner); no handler is called for it after that, each
    // step stops quietly, and the outermost hold frees it as its call ends.
    using TLoadHold = rtl::TOwnerHold;
    // True, after telling the refusal (TellRefusal), when run was refused.
    bool Refused(const TOperationRun& run, const char* what);
    // A change that replaces or empties the template (a load, Clear, a
    // parent set or inherited) or an object an operation works with (the
    // engine, the prepared pages, their links, the page cache, the preview).
    // While the report is prepared, printed or exported it is refused: the
    // operation walks those objects.  The refusal is told (TellRefusal) and
    // the call changes nothing.  The operation's own
    // reload and the steps of a change let through pass.
    //
    //   const TTemplateChange change(this, "loaded");
    //   if (change.Refused()) return;
    //   const TTemplateChange swap(this, "replaced", "its engine");
    class TTemplateChange {
    public:
        // part: what is changed, as the message names it.
        TTemplateChange(TqlrReport* report, const char* what, const char* part = "its template");
        bool Refused() const { return FRefused; }

    private:
        bool FRefused;
        rtl::TRestoreOnExit<bool> FChanging;
    };
    // The guard for a change that calls out (a control's Init, a window's
    // message loop, a progress handler): asked first and let go at once, so
    // that an operation started meanwhile still refuses changes.
    bool ChangeRefused(const char* what, const char* part) { return TTemplateChange(this, what, part).Refused(); }
    // The operation running ("prepared", "printed", "exported"), or nullptr.
    const char* RunningOperation() const { return FRunningOperation; }
    // True while PrepareReport runs.
    bool Preparing() const;
    // True, after telling the refusal (TellRefusal), while an operation
    // runs: "The report is being <operation>: it cannot be <what> until
    // that ends."
    bool RefusedWhileRunning(const char* what);
    // Lets the program handle its pending window messages in a run, a print
    // or an export (not with EnableThreadSafe).  Each of those operations
    // holds the report through its owner (rtl::TOwnerHold): a handler there
    // may release the window owning the report, which is then let go, not
    // freed; the operation is terminated and frees it when it ends.
    void ServeMessages();
    // True once the owner let the report go, or a handler deleted it, during
    // one of its operations or loads.
    bool LetGoByOwner() const;
    TqlrCustomEngine* Engine() const { return FEngine.get(); }
    TqlrCustomPreviewPages* PreviewPages() const { return FPreviewPages.get(); }
    // Installs the engine / prepared pages (the report owns them).  Refused
    // while the report runs an operation (TTemplateChange).
    void SetEngine(std::unique_ptr<TqlrCustomEngine> engine);
    void SetPreviewPages(std::unique_ptr<TqlrCustomPreviewPages> pages);
    void DoBeforePrint(TqlrReportComponent* obj);
    void DoAfterPrint(TqlrReportComponent* obj);
    void DoNotifyEvent(TqlrComponent*, const std::string&) {}
    void DoParamEvent(TqlrComponent*, const std::string&) {}
    // Shows the errors through the report error display by NewSilentMode.
    void ShowErrors();
    // A call refused (an operation is running, a request that cannot be
    // met): the message joins Errors, where a silent caller finds it, and
    // goes to the error display by NewSilentMode.  It tells that call's
    // failure, not the running operation's: a run does not fail by it, nor
    // shows it again.
    void TellRefusal(const std::string& message);
    // Whether Errors holds more than the refusals told since the run began:
    // what fails a run.
    bool ErrorsBeyondRefusals() const;

    // ---- templates (qlrReportTemplate.cpp)
    void LoadFromStream(rtl::TStream& stream) override;
    void SaveToStream(rtl::TStream& stream, bool saveChildren = true, bool saveDefaultValues = false,
                      bool streaming = false) override;
    // False (report empty) for a missing file unless exceptionIfNotFound;
    // False, changing nothing, while the report runs (TTemplateChange).
    bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound = false);
    // Raises, writing nothing, while the report was read without its whole
    // parent chain (ParentObjectsUnread).
    void SaveToFile(const std::string& fileName);

    // ---- inheritance (qlrReportInherit.cpp)
    // The template this one inherits from.  Setting a name loads it into
    // the report (OnLoadTemplate, or the file relative to this report's
    // file, then to the application folder), keeps a copy as the ancestor
    // and marks every object inherited; saving then writes only what
    // differs from the ancestor.  Empty forgets the ancestor (and makes
    // the report's objects its own).  A parent that cannot be loaded
    // (missing, no template, cut off, circular, nested too deep, refused
    // for its password, or its read raising within a load) leaves the
    // report's objects its own, with the reason in Errors; the name is
    // kept, so a save still names the parent.  A parent loaded
    // from a file found beside the report's file (or the working folder) is
    // kept by its absolute path, resolved when it is set.
    const std::string& ParentReport() const { return FParentReport; }
    void SetParentReport(const std::string& value);
    TqlrReport* ParentReportObject() const { return FParentReportObject.get(); }
    // The last read of the report (its template text or its form data) met
    // a parent, or an ancestor further up, that could not be loaded, and
    // the report's own changes of the ancestors' objects were left unread
    // with them.  Every writer of the report (a file by any name, a stream,
    // form data) refuses it, naming the file that could not be loaded:
    // written, the report would lose those changes for good.  Breaking the
    // inheritance or inheriting anew makes what it holds its own.
    bool ParentObjectsUnread() const { return FParentObjectsUnread; }
    // Whether an inherited object a read does not find is only unread: the
    // parent is named but not loaded, or an ancestor of it was not.
    bool ParentChainUnread() const { return (!FParentReport.empty() && !FParentReportObject) || FParentObjectsUnread; }
    void NoteParentObjectsUnread() { FParentObjectsUnread = true; }
    void CheckWritable() const override;
    // The open designer (none in this program; not owned) and the flag a
    // designer sets when it changes the report.
    TqlrCustomDesigner* Designer() const { return FDesigner; }
    void SetDesigner(TqlrCustomDesigner* designer) { FDesigner = designer; }
    bool Modified = false;
    std::function<void(TqlrReport*, const std::string&)> OnLoadTemplate;
    // Makes the report inherit from templName keeping its own objects;
    // False, the report as it was, for the report's own file, a template
    // that cannot be loaded (the reason in Errors) or when the user cancels.
    bool InheritFromTemplate(const std::string& templName,
                             TqlrInheriteMode inheriteMode = TqlrInheriteMode::imDefault);
    // ParentReport as a file in folder names it: an absolute path relative
    // to the folder ("../" where needed); any other name as it is.
    std::string ParentRelativeTo(const std::string& folder) const;
    // The folder a template file really lies in, with a trailing delimiter:
    // links to the file and to its folders followed (a save writes a link's
    // target), "" for "".  Relative parent names are written and read
    // against it.
    static std::string TemplateFolder(const std::string& fileName);

    // ---- events (host callbacks)
    std::function<void(TqlrReportComponent*)> OnBeforePrint, OnAfterPrint;
    std::function<void(TqlrReport*)> OnBeginDoc, OnEndDoc;
    std::function<void(const std::string&, rtl::Variant&)> OnGetValue;
    std::function<void(TqlrReport*, const std::string&, rtl::Variant&)> OnNewGetValue;
    // A stored connection string for ReportOptions.ConnectionName.
    std::function<void(const std::string&)> OnSetConnection;
    std::function<rtl::Variant(const std::string&, const std::vector<rtl::Variant>&)> OnUserFunction;
    std::function<void(TqlrReport*, TqlrProgressType, int)> OnProgressStart, OnProgress, OnProgressStop;
    // Builds a page's content itself (through the engine's ShowBand,
    // NewPage...) in place of the page's data bands.
    std::function<void(TqlrReportPage*)> OnManualBuild;

    // ---- output: preview link, progress and the events of printing,
    // export and preview clicks (qlrReportOutput.cpp)
    TqlrCustomPreview* Preview() const { return FPreview; }
    // Unlinks the old control and links v to the report and its pages.
    // Refused while the report runs an operation, which tells the control
    // of its progress (TTemplateChange).
    void SetPreview(TqlrCustomPreview* v);
    // A control being freed unlinks itself, also while the report runs.
    void PreviewGone(TqlrCustomPreview* preview);
    // Prepares and shows: with OldStyleProgress first prepared, then shown;
    // otherwise shown at once and prepared on a 50 ms timer.
    void ShowReport(bool clearLastReport = true);
    // Shows the prepared pages in the host's preview control or in a new
    // preview window.  Refused while the report runs an operation: the
    // window shown before would be closed under it (TTemplateChange).
    void ShowPreparedReport();
    IqlrPreviewWindow* PreviewForm() const { return FPreviewForm.get(); }
    std::function<void(TqlrReport*)> OnPreview;
    // The preview window closes (the window is the sender).
    std::function<void(rtl::TObject*)> OnClosePreview;
    void InternalOnProgressStart(TqlrProgressType type);
    void InternalOnProgress(TqlrProgressType type, int progress);
    void InternalOnProgressStop(TqlrProgressType type);
    // The preview window's status text (IsHint: the hint panel).
    void SetProgressMessage(const std::string& value, bool isHint = false);
    // Host hook for SetProgressMessage (the preview window's status bar).
    std::function<void(const std::string&, bool)> OnProgressMessage;
    // Makes PrintOptions.Printer the current printer when it is installed.
    void SelectPrinter();
    // OnDblClickObject for a double click, else OnClickObject.
    void DoPreviewClick(TqlrView* view, gui::TMouseButton button, const rtl::Set<gui::TShiftStateItem, 8>& shift,
                        bool& modified, bool dblClick);
    // Keys of the drill-down groups the user has toggled.
    rtl::TStringList* DrillState() const { return FDrillState.get(); }
    std::function<void(TqlrReport*)> OnPrintReport, OnAfterPrintReport;
    std::function<void(TqlrReportPage*, int)> OnPrintPage;
    std::function<void(TqlrView*)> OnMouseOverObject;
    std::function<void(TqlrView*, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&, bool&)>
        OnClickObject, OnDblClickObject;

    // The report's own text layout.
    TqlrDrawText& DrawText() { return FDrawText; }
    TqlrStyles* Styles() const { return FStyles.get(); }
    // Copies the styles and applies them.
    void SetStyles(TqlrStyles* styles);
    TqlrEngineOptions* EngineOptions() const { return FEngineOptions.get(); }
    TqlrPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
    TqlrPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
    TqlrReportOptions* ReportOptions() const { return FReportOptions.get(); }

    void DefineProperties(rtl::TFiler& filer) override;

    // Whether an object the report does not own has joined its tree (one
    // created with a form as owner and parented later).  Until then every
    // object of the tree is owned by the report, and a name finds its
    // object through the report's own name index.
    bool HasForeignObjects() const { return FHasForeignObjects; }
    void NoteForeignObject() { FHasForeignObjects = true; }
    // The smallest n >= 1 for which base + n names no object of the tree.
    // Per base the report keeps the number below which every name is taken
    // and the numbers freed below it since, so a name costs O(1) amortized.
    int FreeNameNumber(const std::string& base);
    // The name leaves the tree (a rename or the object leaving): its number
    // may be given again.
    void NoteNameFreed(const std::string& name);
    void NoteNamesFreedUnder(const TqlrComponent* object);

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    bool CheckTemplateText(rtl::TStream& stream, bool refuseDamage, bool* inheritedItems = nullptr);
    bool ObjectsPastTheLimit();
    std::size_t ObjectsAReadBuilds();
    static bool IsTemplateRoot(const std::string& name);
    // Loads the parent template value names into the report and keeps its
    // copy as the ancestor; false, with the reason in the errors and the
    // report as it was, for a parent missing, refused, cut off, circular or
    // nested too deep.
    bool LoadParentReport(const std::string& value);
    bool ReadParentTemplate(const std::string& value);
    // Replaces the errors a refused parent's read left by one line naming
    // the parent value and those errors as its reason.
    void NoteParentNotLoaded(const std::string& value);
    bool ReadParentTemplateWhole(const std::string& value);
    // Why a read of the report's own template that went through is refused
    // all the same ("" when it stands): objects past the limit, or a parent
    // read without its own chain.
    std::string ReadRefusal();
    // The errors of a refused load: only the chain's lines and the refusal,
    // not what the discarded read said of the objects it read.
    void KeepRefusalErrors(const std::string& refusal);
    bool LeadsBackToOwnFile(const std::string& value) const;
    std::string ParentFileRead(const std::string& value) const;
    // The report's inheritance, kept while its template is read anew: the
    // parent's name, its ancestor copy (taken out of the report), the
    // objects marked inherited and what its opening left unread; with it
    // the variables' values as held (the copy read anew gives them as
    // texts).
    struct TKeptInheritance {
        TqlrKeptValues Values;
        std::string ParentReport;
        std::unique_ptr<TqlrReport> Ancestor;
        std::vector<std::string> AncestorObjects;
        bool ObjectsUnread = false;
        std::string MissingParent;
        std::vector<std::string> AncestorFiles;
    };
    TKeptInheritance TakeInheritance();
    void PutBackInheritance(TKeptInheritance& kept);
    // The template in hand, kept before a read that calls out to a caller's
    // handler (a parent's OnLoadTemplate, OnSetConnection) and put back
    // whole when the read fails part-way: objects, pages, variables, data
    // sets, options and its inheritance.
    // The report's own objects, taken out of its tree whole by the first
    // clear after they were kept, so that a refused read puts back the very
    // objects a caller holds (their handlers and state with them); freed
    // with the kept template when the read stands.
    class TKeptObjects {
    public:
        explicit TKeptObjects(TqlrReport* report);
        ~TKeptObjects();
        TKeptObjects(const TKeptObjects&) = delete;
        TKeptObjects& operator=(const TKeptObjects&) = delete;
        // Takes the report's objects aside (once); false when taken before.
        bool TakeAside();
        // Frees what the report holds now and puts the kept objects back.
        void PutBack();

    private:
        struct TListed {
            std::vector<std::pair<TqlrDataSet*, std::string>> Items;
            std::pair<TqlrDataSet*, std::string> Main;
        };
        TListed ListedDataSets() const;
        void RelinkDataSets(const TListed& listed);
        void MarkDataSets(bool aside);

        TqlrReport* FReport;
        bool FTaken = false;
        std::vector<TqlrComponent*> FObjects;       // in the tree's order
        std::vector<TqlrComponent*> FOwnedByReport; // given back to its ownership
    };
    struct TKeptTemplate {
        std::string Text;   // the template as streamed, without the parent's name
        TKeptInheritance Inheritance;
        std::unique_ptr<TKeptObjects> Objects;
    };
    TKeptTemplate KeepTemplate();
    // Reads the kept template back without calling out to any handler.
    void PutBackTemplate(TKeptTemplate& kept);
    // The template in hand while form data is read over it.
    std::unique_ptr<TKeptTemplate> FKeptBeforeFormRead;
    // The kept objects the next clear takes aside, if any.
    TKeptObjects* FObjectsAside = nullptr;
    bool FHeldForFormRead = false;
    // The template written whole (every object by its class, default values
    // included) without the parent's name: reading it back reads no parent.
    void WriteWhole(rtl::TStream& stream);
    // The template a run (PrepareReport) reads back when it ends, so that
    // what the run changed is undone: kept whole in a stream (a temporary
    // file with the file cache), its inheritance in memory, so that the
    // parent is not read again.  A save that fails is an error of the run
    // and leaves no stream or file behind.
    void SetTemplateAside(std::unique_ptr<rtl::TStream>& saved, std::string& tempFile);
    // A prepare's start: the last report's pages cleared when asked, the
    // errors emptied, one error for each data set item without its data set.
    void BeginPrepare(bool clearLastReport);
    // The run proper, from OnBeginDoc to OnEndDoc: true when it completed;
    // what raised joins Errors.
    bool RunEngine();
    void ReadTemplateAside(rtl::TStream& saved, TKeptInheritance& inheritance);
    // A parent not loaded within a load: the objects stay the report's own,
    // the name stays so that a save still names the parent.
    void KeepParentUnloaded(const std::string& value);
    // What the report holds is its own from now on: nothing is left unread.
    void ForgetUnreadParent();
    // Raises while the report's parent objects are unread.
    void RefuseWritingUnread() const;
    // The template written to another report (in memory, by the report's
    // own steps), whatever it left unread.
    static void CopyTemplate(TqlrReport& from, TqlrReport& to);
    bool FHasForeignObjects = false;
    void ForgetLeftForeignObjects();
    // The numbers free below next for names base + n, keyed by base in lower case.
    struct TNameNumbers {
        int next = 1;
        std::set<int> freed;
    };
    std::map<std::string, TNameNumbers> FNameNumbers;
    rtl::Variant DoGet(const std::string& name);
    rtl::Variant DoAggregate(const std::string& func, qs::TqsMethodHelper* caller);

    std::string FVersion = "4.9";
    // The last load found the text damaged, or was stopped by a raise, and
    // kept the template in hand.
    bool FLoadRefused = false;
    // A parent template is being read: a damaged text is refused even into
    // an empty report.
    bool FLoadingParent = false;
    // See ParentObjectsUnread; FMissingParent: the file of the chain that
    // could not be loaded, as the refusal names it; FMissingParentIsFile:
    // looked up as a file (a refused read names it by its full name), not
    // given to OnLoadTemplate.
    bool FParentObjectsUnread = false;
    std::string FMissingParent;
    bool FMissingParentIsFile = false;
    // The lines AddChainError gave since the load of the report began.
    std::set<std::string> FChainErrors;
    // The files of the parent chain as read, the parent's first, each by
    // its full name, links followed: a save into one of them would write
    // a chain its reader refuses as circular.
    std::vector<std::string> FAncestorFiles;
    // Set by each template read whole into the report, with the file it
    // was read from ("" for another stream): a parent read through
    // OnLoadTemplate is known by them.
    bool FTemplateRead = false;
    std::string FReadFile;
    bool ReadThroughHandler(const std::string& value);
    // Raises when saving into fileName would make the parent chain lead
    // back to it.
    void RefuseSavingACycle(const std::string& fileName) const;
    TqlrDataSet* FDataSet = nullptr;
    std::string FDataSetName;
    std::unique_ptr<TqlrReportDataSets> FDataSets;
    std::unique_ptr<rtl::TStringList> FErrors;
    // The refusals told since the run began (TellRefusal).
    std::vector<std::string> FRefusals;
    std::unique_ptr<TqlrVariables> FVariables;
    std::unique_ptr<qs::TqsScript> FScript;
    std::vector<TqlrDataSet*> FEnabledDataSets;
    bool FStoreInDFM = true, FShowProgress = true, FOldStyleProgress = false, FDotMatrixReport = false;
    bool FTerminated = false, FReloading = false;
    bool FWritingInProcessCopy = false;
    // A change of the template let through while an operation runs (see
    // TTemplateChange): its own steps are not refused.
    bool FChangingTemplate = false;
    const char* FRunningOperation = nullptr;
    std::string FIniFile = "\\Software\\Quillory";
    std::string FFileName;
    std::string FScriptLanguage = "PascalScript";
    std::unique_ptr<rtl::TStringList> FScriptText;
    std::unique_ptr<rtl::TStringList> FSysVariables;
    TqlrXMLSerializer* FSerializer = nullptr;
    TqlrDrawText FDrawText;
    std::unique_ptr<TqlrStyles> FStyles;
    std::unique_ptr<TqlrEngineOptions> FEngineOptions;
    std::unique_ptr<TqlrPreviewOptions> FPreviewOptions;
    std::unique_ptr<TqlrPrintOptions> FPrintOptions;
    std::unique_ptr<TqlrReportOptions> FReportOptions;
    std::unique_ptr<TqlrExpressionCache> FExpressionCache;
    std::unique_ptr<TqlrCustomEngine> FEngine;
    std::unique_ptr<TqlrCustomPreviewPages> FPreviewPages;
    qs::TqsCustomVariable* FLocalValue = nullptr;
    qs::TqsCustomVariable* FSelfValue = nullptr;
    // Output (qlrReportOutput.cpp).
    TqlrCustomPreview* FPreview = nullptr;
    std::unique_ptr<IqlrProgressWindow> FProgress;
    std::unique_ptr<IqlrPreviewWindow> FPreviewForm;
    std::unique_ptr<gui::TTimer> FTimer;
    void ClosePreviewForm();
    void LinkPreview(TqlrCustomPreview* v);
    std::unique_ptr<rtl::TStringList> FDrillState = std::make_unique<rtl::TStringList>();
    std::string FParentReport;
    std::unique_ptr<TqlrReport> FParentReportObject;
    TqlrCustomDesigner* FDesigner = nullptr;
    void SaveTemplate(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool streaming);
};

// The name a reference to c is written under from root: the plain name
// (no owner, owned by root, or by the report's own owner), "Form.Name" for
// a form or data module, "Owner.Frame.Name" for a frame; empty otherwise.
std::string ComponentFullName(rtl::TComponent* c, rtl::TComponent* root);
// True when a stored reference to the data set finds it again: it lies in
// the report tree or has an owner its full name leads to. A data set
// without owner, or owned by a plain component, is found by its name only.
bool DataSetFoundByReference(TqlrDataSet* dataSet, TqlrReport* report);
// A component by such a name: plain names among owner's components (then
// the report's owner's), dotted ones among the global forms.  nullptr when a
// part is missing; any failure raises EClassNotFound "Missing <name>".
rtl::TComponent* FindComponentByPath(rtl::TComponent* owner, const std::string& name);
// Shows, re-raises or swallows an error by the report's silent mode.
void ReportErrorHandler(TqlrReport* report, const std::string& message);
// A collection in a form stream: while owner is written as a template, a
// list of one-string lists holding each item's attribute text; otherwise
// the stream's own collection form.  Reading accepts both.
void WriteCollectionXML(rtl::TCollection& collection, rtl::TWriter& writer, TqlrComponent* owner);
void ReadCollectionXML(rtl::TCollection& collection, rtl::TReader& reader, TqlrComponent* owner);

// The process's global variables (qlrGlobalVariables): read by the memo's
// [COPYNAME#] macro.
TqlrVariables& GlobalVariables();

// Registers the report classes for reading by class name (once).
void RegisterReportClasses();
// Registers the script binding modules of the class library and of the
// report classes (once, before the first report's script adds them).
void RegisterReportScriptModules();

} // namespace qlr

#include "report/qlrClassPages.h"
