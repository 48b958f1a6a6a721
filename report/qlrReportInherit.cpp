// The report object: inheriting from another template (ParentReport) and
// turning a report into one that inherits (InheritFromTemplate).
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrOutputServices.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"

namespace qlr {

namespace {

bool IsAbsolutePath(const std::string& name)
{
    return (!name.empty() && name[0] == '/') || (name.size() > 1 && name[1] == ':') ||
           name.rfind("\\\\", 0) == 0;
}

// A name relative to a report's folder, in the form ParentPath looks for
// beside the report: one that ParentPath would take as given (one
// character long, or read as absolute: "a:b/x", "\\srv/x") gets a
// leading "./", which names the same file.
std::string BesideFileName(const std::string& relative)
{
    if (relative.size() <= 1 || IsAbsolutePath(relative)) return "./" + relative;
    return relative;
}

// name relative to folder (a real one: TemplateFolder) when it lies inside
// it, its folders resolved as the system resolves them, else unchanged.
std::string RelativeTo(const std::string& name, const std::string& folder)
{
    if (folder.empty() || !IsAbsolutePath(name)) return name;
    std::error_code ec;
    const std::filesystem::path folderOfName = std::filesystem::weakly_canonical(std::filesystem::path(name).parent_path(), ec);
    if (ec) return name;
    const std::string full = (folderOfName / std::filesystem::path(name).filename()).string();
    const std::string base = rtl::IncludeTrailingPathDelimiter(rtl::ExpandFileName(folder));
    if (full.size() > base.size() && full.compare(0, base.size(), base) == 0)
        return BesideFileName(full.substr(base.size()));
    return name;
}

// The templates being loaded as ancestors right now: a template that
// inherits from itself, directly or through others, is loaded once.
std::vector<std::string>& LoadingAncestors()
{
    static std::vector<std::string> chain;
    return chain;
}

// The file a ParentReport name stands for: a relative name is looked for
// beside the report's own file (where the file really lies), then beside
// the program.
std::string ParentPath(const std::string& reportFile, const std::string& value)
{
    if (value.size() <= 1 || IsAbsolutePath(value)) return value;
    const std::string besideFile = TqlrReport::TemplateFolder(reportFile) + value;
    return rtl::FileExists(besideFile) ? besideFile : ModuleFolder() + value;
}

// A file's name with its folders resolved as the system resolves them,
// links followed (".." out of a folder reached through a link leads beside
// the link's target), and its own last name as given: a parent named
// through a link to a file stays the link, which may be pointed elsewhere.
std::filesystem::path FolderResolved(const std::filesystem::path& name, std::error_code& ec)
{
    const std::filesystem::path folder = std::filesystem::absolute(name, ec).parent_path();
    if (ec) return {};
    return std::filesystem::weakly_canonical(folder, ec) / name.filename();
}

// A file's key in a parent chain: its full name, links followed, so that
// two names of one file are one key.
std::string ChainKey(const std::string& file)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    return ec ? rtl::ExpandFileName(file) : full.generic_string();
}

// The name a found parent is kept under: the file ParentPath found beside
// the report's own file (or, for a report without one, in the working
// folder) by its absolute path, taken now, so that a later change of the
// working folder or a save elsewhere still names the same file.  A name
// found beside the program, or absolute already, is kept as given.
std::string ResolvedParentName(const std::string& reportFile, const std::string& value)
{
    if (value.size() <= 1 || IsAbsolutePath(value)) return value;
    const std::string besideFile = TqlrReport::TemplateFolder(reportFile) + value;
    if (!rtl::FileExists(besideFile)) return value;
    std::error_code ec;
    const std::filesystem::path full = FolderResolved(besideFile, ec);
    return ec ? value : full.generic_string();
}


bool IsPage(const TqlrComponent* c) { return dynamic_cast<const TqlrPage*>(c) != nullptr; }

TqlrComponent* DataPageOf(TqlrReport& report)
{
    for (TqlrComponent* c : report.Objects())
        if (dynamic_cast<TqlrDataPage*>(c)) return c;
    return nullptr;
}

// The report's object of a name; none for no name: objects of no name are
// never one another's duplicates.
TqlrComponent* HeldByName(TqlrReport& report, const std::string& name)
{
    return name.empty() ? nullptr : report.FindObject(name);
}

// The template's page a page of the report's is shared with: the data page
// (a report holds one, whatever its name), else a page of its name and of
// its class.  A page of another kind (a dialog page, a dot-matrix page)
// holds what the other cannot show.
TqlrComponent* SharedPage(TqlrReport& report, const TqlrComponent* c)
{
    if (!IsPage(c)) return nullptr;
    if (dynamic_cast<const TqlrDataPage*>(c)) return DataPageOf(report);
    TqlrComponent* held = HeldByName(report, c->Name());
    return held && held->ClassType() == c->ClassType() ? held : nullptr;
}

// Whether the template's object holding an object's name clashes with it:
// a shared page does not, any other object of the name does (a page with a
// band, a report page with a dialog page too).
bool Clashes(TqlrReport& report, const TqlrComponent* c)
{
    return HeldByName(report, c->Name()) && !SharedPage(report, c);
}

// The data sets a report lists, in order.
std::vector<TqlrDataSet*> ListedDataSets(TqlrReport& report)
{
    std::vector<TqlrDataSet*> listed;
    for (int i = 0; i < report.DataSets()->Count(); ++i)
        if (TqlrDataSet* ds = report.DataSets()->Item(i)->DataSet()) listed.push_back(ds);
    return listed;
}

// The pages a report's subreports show: each is copied with its subreport.
std::set<const TqlrComponent*> SubreportPages(TqlrReport& report)
{
    std::set<const TqlrComponent*> pages;
    for (TqlrComponent* c : report.AllObjects())
        if (auto* sub = dynamic_cast<TqlrSubreport*>(c); sub && sub->Page()) pages.insert(sub->Page());
    return pages;
}

// Copies the objects of a copy of a report into the report, which holds
// its new template now, level by level.  Pages of one name and class, and
// the data pages, are shared.  An
// object whose name the template holds either goes (what it held goes
// under the template's object) or stays under a made name that neither the
// template nor the copy holds; the references the copy's objects make by
// the old names then follow, each looked up once.  A page and an object of
// another kind of one name (another page's kind too) always stay apart, the
// report's under a made name: what one holds cannot go under the other.
class TCopyInto {
public:
    TCopyInto(TqlrReport& report, TqlrReport& copy, TqlrXMLSerializer& reader, bool rename)
        : FReport(report), FCopy(copy), FReader(reader), FRename(rename), FSubreportPages(SubreportPages(copy))
    {
        FWriter.SetOwner(&copy);
        FWriter.SetSerializeDefaultValues(true);
        FPlaced[&copy] = &report;
    }

    void Run()
    {
        std::vector<TqlrComponent*> level(FCopy.Objects().begin(), FCopy.Objects().end());
        while (!level.empty()) {
            std::vector<TqlrComponent*> next;
            for (TqlrComponent* src : level) Place(src, next);
            level.swap(next);
        }
        FReader.RenameFixups(FRenamed);
    }

    // The copy's object -> the report's.
    const std::map<TqlrComponent*, TqlrComponent*>& Placed() const { return FPlaced; }

private:
    void Place(TqlrComponent* src, std::vector<TqlrComponent*>& next)
    {
        const auto parentIt = FPlaced.find(src->Parent());
        if (parentIt == FPlaced.end() || FSubreportPages.count(src)) return;
        TqlrComponent* shared = SharedPage(FReport, src);
        TqlrComponent* existing = shared ? nullptr : HeldByName(FReport, src->Name());
        if (existing && (IsPage(src) || IsPage(existing))) existing = nullptr;
        if (existing && !FRename) {
            // The template's object wins; what the report's held of its own
            // goes under it, as under a shared page.
            PlaceUnder(src, existing, next);
            return;
        }
        TqlrComponent* target = shared ? shared : NewObject(src, parentIt->second);
        if (!target) return;
        // A data page shared under another name keeps the template's name
        // (and values: it shows nothing of its own).
        if (!shared || rtl::SameText(shared->Name(), src->Name())) Fill(src, target);
        PlaceUnder(src, target, next);
    }

    // src's objects go under target, a subreport's page's under the page
    // target shows.
    void PlaceUnder(TqlrComponent* src, TqlrComponent* target, std::vector<TqlrComponent*>& next)
    {
        FPlaced[src] = target;
        for (TqlrComponent* child : src->Objects()) next.push_back(child);
        auto* sub = dynamic_cast<TqlrSubreport*>(src);
        auto* into = dynamic_cast<TqlrSubreport*>(target);
        if (!sub || !sub->Page() || !into) return;
        TqlrReportPage* page = FMade.count(into) ? NewSubreportPage(sub->Page(), into) : into->Page();
        if (page) PlaceUnder(sub->Page(), page, next);
    }

    // A subreport made anew gets a new page in the report, filled from its
    // old page.
    TqlrReportPage* NewSubreportPage(TqlrComponent* oldPage, TqlrSubreport* into)
    {
        auto* page = new TqlrReportPage(&FReport);
        Name(page, oldPage->Name());
        Fill(oldPage, page);
        into->SetPage(page);
        return page;
    }

    TqlrComponent* NewObject(TqlrComponent* src, TqlrComponent* parent)
    {
        const rtl::TClassInfo* cls = rtl::GetClass(src->ClassName());
        auto* target = cls ? dynamic_cast<TqlrComponent*>(cls->Create(parent)) : nullptr;
        if (!target) return nullptr;
        target->SetParent(parent);
        Name(target, src->Name());
        FMade.insert(target);
        return target;
    }

    // The copy's name when the report does not hold it, else a made one
    // that neither the report nor the copy holds.
    void Name(TqlrComponent* target, const std::string& old)
    {
        if (!HeldByName(FReport, old)) {
            target->SetName(old);
            return;
        }
        // Numbered here: the report's own numbering gives a name freed by
        // the last try back again.  Nothing frees a name while the copy is
        // placed, so each base's numbering goes on where it stopped.
        const std::string base = target->BaseName();
        int& n = FNextNumber[base];
        std::string made;
        while (made.empty())
            if (const std::string name = base + std::to_string(++n); !FReport.FindObject(name) && !FCopy.FindObject(name)) made = name;
        target->SetName(made);
        FRenamed[rtl::LowerCase(old)] = target->Name();
    }

    void Fill(TqlrComponent* src, TqlrComponent* target) { FReader.XMLToObj(FWriter.ObjToXML(src), target); }

    TqlrReport& FReport;
    TqlrReport& FCopy;
    TqlrXMLSerializer& FReader;
    TqlrXMLSerializer FWriter{nullptr};
    const bool FRename;
    const std::set<const TqlrComponent*> FSubreportPages;
    std::map<TqlrComponent*, TqlrComponent*> FPlaced;
    std::set<const TqlrComponent*> FMade;
    std::map<std::string, std::string> FRenamed;   // old name, lower case -> made name
    std::map<std::string, int> FNextNumber;        // base name -> the last number tried
};


// Whether a data set of the report holds the user name (case ignored).
bool UserNameHeld(TqlrReport& report, const std::string& name)
{
    if (report.DataSets()->Find(name)) return true;
    for (TqlrComponent* c : report.AllObjects())
        if (auto* ds = dynamic_cast<TqlrDataSet*>(c); ds && rtl::AnsiCompareText(ds->UserName(), name) == 0) return true;
    return false;
}

// A user name no data set of the report holds: the data set's object name,
// else its user name numbered.
std::string FreeUserName(TqlrReport& report, TqlrDataSet* ds)
{
    if (!UserNameHeld(report, ds->Name())) return ds->Name();
    for (int n = 1;; ++n)
        if (const std::string name = ds->UserName() + std::to_string(n); !UserNameHeld(report, name)) return name;
}

// The report lists the template's data sets, then those the copy listed,
// each as copied: one whose user name the list holds already is listed
// under a free one, with a message, as the reader binds a listed name to
// one data set only.  A data set outside the report under a held name
// stays unlisted (its name is not the report's to change).
void ListDataSets(TqlrReport& report, TqlrReport& copy, const std::vector<TqlrDataSet*>& templateListed,
                  const std::map<TqlrComponent*, TqlrComponent*>& placed)
{
    TqlrReportDataSets* list = report.DataSets();
    list->Clear();
    for (TqlrDataSet* ds : templateListed) list->Add(ds);
    for (int i = 0; i < copy.DataSets()->Count(); ++i) {
        const TqlrDataSetItem* item = copy.DataSets()->Item(i);
        TqlrDataSet* listed = item->DataSet();
        const auto it = placed.find(listed);
        auto* ds = it == placed.end() ? listed : dynamic_cast<TqlrDataSet*>(it->second);
        if (!ds) {
            // Named only: kept by its name unless the list holds it.
            if (!listed && !list->Find(item->DataSetName())) list->Add(nullptr)->SetDataSetName(item->DataSetName());
            continue;
        }
        if (list->Find(ds)) continue;
        if (list->Find(ds->UserName())) {
            const std::string held = ds->UserName();
            if (it == placed.end()) {
                report.Errors()->Add("Data set \"" + held + "\" is not listed: the template lists a data set of that name");
                continue;
            }
            ds->SetUserName(FreeUserName(report, ds));
            report.Errors()->Add("Data set \"" + held + "\" of the report is listed as \"" + ds->UserName() +
                                 "\": the template lists a data set of that name");
        }
        list->Add(ds);
    }
}

bool IsCategory(const std::string& name) { return !name.empty() && name[0] == ' '; }

// A name of the base numbered that neither list holds.
std::string FreeVariableName(const TqlrVariables& list, const TqlrVariables& own, const std::string& base)
{
    for (int n = 1;; ++n)
        if (const std::string name = base + std::to_string(n); list.IndexOf(name) < 0 && own.IndexOf(name) < 0) return name;
}

// A variable of the report's own into the list, in its category (none:
// before the first heading).
void AddVariableTo(TqlrVariables& list, const std::string& category, const std::string& name, const rtl::Variant& value)
{
    if (!category.empty()) {
        list.AddVariable(category, name, value);
        return;
    }
    int first = 0;
    while (first < list.Count() && !IsCategory(list.GetItem(first)->Name())) ++first;
    TqlrVariable* v = first >= list.Count() ? list.Add() : list.Insert(first);
    v->SetName(name);
    v->SetValue(value);
}

// The report's variables hold the template's, then its own, each in its
// category: the template's objects run with the template's variables.  A
// variable whose name the template's list holds goes, or, renaming, stays
// under a made name; a message says which.
void MergeVariables(TqlrReport& report, const TqlrVariables& own, bool rename)
{
    TqlrVariables& list = *report.Variables();
    std::string category;
    for (int i = 0; i < own.Count(); ++i) {
        const TqlrVariable* v = own.GetItem(i);
        if (IsCategory(v->Name())) {
            category = v->Name().substr(1);
            if (list.CategoryIndex(category) < 0) list.Add()->Assign(v);
            continue;
        }
        std::string name = v->Name();
        if (list.IndexOf(name) >= 0) {
            if (!rename) {
                report.Errors()->Add("Variable \"" + name + "\" of the report is dropped: the template holds a variable of that name");
                continue;
            }
            name = FreeVariableName(list, own, name);
            report.Errors()->Add("Variable \"" + v->Name() + "\" of the report is kept as \"" + name +
                                 "\": the template holds a variable of that name");
        }
        AddVariableTo(list, category, name, v->Value());
    }
}

// The report's published properties as the copy holds them, defaults
// included: a value the report left at its default is its own as much as
// one it set, and must win over the template's.  The parent is the
// report's new one, set apart.
std::string OwnProperties(TqlrReport& copy)
{
    TqlrXMLSerializer own(nullptr);
    own.SetOwner(&copy);
    own.SetSerializeDefaultValues(true);
    own.LeaveOut("ParentReport");
    return own.ObjToXML(&copy);
}

// The comment marks of a script language; empty for one without them.
std::pair<std::string, std::string> CommentMarks(const std::string& language)
{
    if (rtl::SameText(language, "C++Script") || rtl::SameText(language, "JScript")) return {"/*", "*/"};
    if (rtl::SameText(language, "BasicScript")) return {"/\\", "/\\"};
    if (rtl::SameText(language, "PascalScript")) return {"{", "}"};
    return {};
}

// line with every close mark in it broken, so that it cannot end the
// comment it stands in: a blank between the mark's characters, and a
// one-character mark (Pascal's brace) given as ")".
std::string WithoutCloseMark(std::string line, const std::string& close)
{
    if (close.empty()) return line;
    const std::string broken = close.size() == 1 ? std::string(")") : close.substr(0, 1) + " " + close.substr(1);
    for (std::size_t at = line.find(close); at != std::string::npos; at = line.find(close, at + broken.size()))
        line.replace(at, close.size(), broken);
    return line;
}

// Appends script to into as one comment in the language of into (the
// report's own script): the marks, the heading line, and script's lines,
// none of which can close the comment.
void AppendAsComment(rtl::TStringList& into, const rtl::TStringList& script, const std::string& language)
{
    const auto [open, close] = CommentMarks(language);
    into.Add(open);
    into.Add("**********Script from parent report**********");
    for (int i = 0; i < script.Count(); ++i) into.Add(WithoutCloseMark(script.Strings(i), close));
    into.Add(close);
}

} // namespace

// Ancestors nest at most this deep: a chain of templates naming each other
// by other names ends here instead of in the stack.
constexpr std::size_t kMaxInheritanceDepth = 32;

void TqlrReport::SetParentReport(const std::string& value)
{
    const TLoadHold hold(this);
    const TTemplateChange change(this, "given another parent");
    if (change.Refused()) return;
    if (value.empty()) {
        FParentReport.clear();
        FParentReportObject.reset();
        FAncestorFiles.clear();
        for (TqlrComponent* c : AllObjects()) c->SetIsAncestor(false);
        // The inheritance broken off, what the report holds is its own.
        ForgetUnreadParent();
        return;
    }
    // Taken now: a parent's read ends the report's loading state.
    const bool loading = IsLoading();
    bool loaded = false;
    try {
        loaded = LoadParentReport(value);
    } catch (...) {
        // Within a load, a parent whose read raised (a raising handler, an
        // error display that raises, a file that cannot be read) leaves
        // the report as a missing parent does: what it read of the parent
        // goes, and the name stays, so that a read going on past the raise
        // knows the parent's objects unread.
        if (loading) {
            Clear();
            KeepParentUnloaded(value);
        }
        throw;
    }
    // Set by the caller, a parent not read (missing, refused, leading back
    // to the report or refused further up) is refused whole: the report
    // keeps the parent it had.  Within a load, the name of a parent not
    // read itself stays, its objects unread.
    if (loaded && !loading) ForgetUnreadParent();
    else if (!loaded && loading) KeepParentUnloaded(value);
}

void TqlrReport::KeepParentUnloaded(const std::string& value)
{
    // The first file of the chain found missing is the one named.
    const bool beside = !OnLoadTemplate && !FFileName.empty() && !IsAbsolutePath(value);
    if (!FParentObjectsUnread) {
        FMissingParent = beside ? TemplateFolder(FFileName) + value : value;
        FMissingParentIsFile = !OnLoadTemplate;
    }
    FParentReportObject.reset();
    FAncestorFiles.clear();
    for (TqlrComponent* c : AllObjects()) c->SetIsAncestor(false);
    FParentReport = value;
}

bool TqlrReport::LoadParentReport(const std::string& value)
{
    // The template stays in the chain of those being loaded until its copy
    // is taken too: the copy reads the same ParentReport again.
    const std::string key = OnLoadTemplate ? value : rtl::ExpandFileName(ParentPath(FFileName, value));
    std::vector<std::string>& chain = LoadingAncestors();
    if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
        AddChainError("Circular inheritance: " + value);
        return false;
    }
    if (chain.size() >= kMaxInheritanceDepth) {
        AddChainError("Inheritance nested deeper than " + std::to_string(kMaxInheritanceDepth) + " templates: " + value);
        return false;
    }
    chain.push_back(key);
    const auto leaveChain = rtl::OnScopeExit([&chain] { chain.pop_back(); });
    if (!ReadParentTemplateWhole(value)) return false;
    // A template read without its own chain (a template further up refused:
    // missing, circular, too deep, damaged or cut off) leaves the chain
    // unread below it too, though the template itself is kept.
    const bool chainUnread = ParentChainUnread();
    // The ancestor as loaded, the values the reader of an heir starts from
    // (a page's paper code included).  It serves for comparing only: copied without the parent's own parent,
    // whose chain was read once already, so that each level of a chain is
    // read once.
    auto ancestor = std::make_unique<TqlrReport>(nullptr);
    {
        rtl::TRestoreOnExit<std::string> noGrandparent(FParentReport, std::string());
        CopyTemplate(*this, *ancestor);
    }
    FParentReportObject = std::move(ancestor);
    for (TqlrComponent* c : AllObjects()) c->SetIsAncestor(true);
    // Each object keeps where the parent template put it (none for a named
    // one), for the heir's file to name it by.
    VisitPlaces(this, std::string(), [](TqlrComponent* c, const std::string& place) { c->SetAncestorPlace(place); });
    // Each level is kept by the file it was read from; "" for a handler's
    // read from a stream naming no file.
    const std::string parentFile = ParentFileRead(value);
    FAncestorFiles.insert(FAncestorFiles.begin(), parentFile.empty() ? std::string() : ChainKey(parentFile));
    FParentReport = OnLoadTemplate ? value : ResolvedParentName(FFileName, value);
    if (chainUnread) NoteParentObjectsUnread();
    return true;
}

// ReadParentTemplate for a parent set outside a load (a load keeps the
// template itself): a parent not read, or a handler raising while it is
// read, leaves the report as it was.  So does a parent read without its own
// chain (a template further up missing, circular, too deep, damaged or cut
// off): its read named the refusal, and the report takes none of it.
bool TqlrReport::ReadParentTemplateWhole(const std::string& value)
{
    if (IsLoading()) return ReadParentTemplate(value);
    // Whether the report's own load left objects unread is its own load's
    // to say, not its new parent's: the parent's read starts from none.
    rtl::TRestoreOnExit<bool> unread(FParentObjectsUnread, false);
    TKeptTemplate kept = KeepTemplate();
    bool templateRead = false;
    try {
        templateRead = ReadParentTemplate(value);
    } catch (...) {
        PutBackTemplate(kept);
        throw;
    }
    const bool circular = templateRead && !ParentChainUnread() && LeadsBackToOwnFile(value);
    if (circular) AddChainError("Circular inheritance: " + value);
    const bool read = templateRead && !ParentChainUnread() && !circular;
    if (!read) PutBackTemplate(kept);
    return read;
}

// Whether the parent value names, just read with its own chain, is the
// report's own file or inherits from it.
bool TqlrReport::LeadsBackToOwnFile(const std::string& value) const
{
    if (FFileName.empty()) return false;
    const std::string own = ChainKey(FFileName);
    const std::string parentFile = ParentFileRead(value);
    return (!parentFile.empty() && ChainKey(parentFile) == own) ||
           std::find(FAncestorFiles.begin(), FAncestorFiles.end(), own) != FAncestorFiles.end();
}

// The file the parent value names was just read from: found by its name,
// or as the handler read it ("" for a stream naming no file).
std::string TqlrReport::ParentFileRead(const std::string& value) const
{
    return OnLoadTemplate ? FReadFile : ParentPath(FFileName, value);
}

void TqlrReport::RefuseSavingACycle(const std::string& fileName) const
{
    if (FParentReport.empty()) return;
    // A level the handler read from no file (a database, memory) cannot be
    // this file: only the levels read from files are checked.
    const std::string key = ChainKey(fileName);
    const bool parentIsFile = !OnLoadTemplate && ChainKey(ParentPath(fileName, ParentRelativeTo(TemplateFolder(fileName)))) == key;
    if (!parentIsFile && std::find(FAncestorFiles.begin(), FAncestorFiles.end(), key) == FAncestorFiles.end()) return;
    throw rtl::Exception("The report cannot be saved as \"" + fileName + "\": its parent report \"" + FParentReport +
                         "\" is that file or inherits from it, and the file would read back as Circular inheritance.");
}

// Reads the parent template into the report; false, the report as it was,
// for a file missing or refused (no template, damaged or cut off).
bool TqlrReport::ReadParentTemplate(const std::string& value)
{
    const std::string fileName = FFileName;
    const auto keepName = rtl::OnScopeExit([this, &fileName] { FFileName = fileName; });
    // A parent loaded inside this load decides nothing about this one.
    rtl::TRestoreOnExit<bool> outerRefused(FLoadRefused, false);
    rtl::TRestoreOnExit<bool> asParent(FLoadingParent, true);
    if (LetGoByOwner()) return false;
    if (OnLoadTemplate) return ReadThroughHandler(value);
    const std::string path = ParentPath(FFileName, value);
    if (!rtl::FileExists(path)) {
        AddChainError("Parent report not found: " + value);
        return false;
    }
    // The chain below the parent is the parent's own to name.
    FAncestorFiles.clear();
    LoadFromFile(path, false);
    if (!FLoadRefused) return true;
    NoteParentNotLoaded(value);
    return false;
}

void TqlrReport::NoteParentNotLoaded(const std::string& value)
{
    // The parent's read began with an empty list: what it holds now is why
    // the parent was refused.
    std::string reason;
    for (int i = 0; i < FErrors->Count(); ++i) reason += (reason.empty() ? ": " : "; ") + FErrors->Strings(i);
    FErrors->Clear();
    AddChainError("Parent report not loaded: " + value + reason);
}

// The handler's parent counts as read only where it read a template into
// the report: a handler that loads nothing (a file it does not find
// included) leaves the parent missing, as a missing file does.
bool TqlrReport::ReadThroughHandler(const std::string& value)
{
    FAncestorFiles.clear();
    FTemplateRead = false;
    FReadFile.clear();
    if (const auto handler = OnLoadTemplate) handler(this, value);
    if (LetGoByOwner()) return false;
    if (FLoadRefused) {
        NoteParentNotLoaded(value);
        return false;
    }
    if (FTemplateRead && !Objects().empty()) return true;
    AddChainError("Parent report not found: " + value);
    return false;
}

std::string TqlrReport::ParentRelativeTo(const std::string& folder) const
{
    // Only a parent found as a file is kept by its absolute path (see
    // ResolvedParentName); any other name is written as given.
    if (FParentReport.empty() || folder.empty() || FParentReport[0] != '/') return FParentReport;
    // Both folders resolved as the system resolves the name when it is read
    // back, links followed: ".." out of a folder reached through a link
    // leads beside the link's target, not beside the link.  The parent's
    // own name stays as given (a link to it stays the link).
    std::error_code ec;
    const std::filesystem::path file = FolderResolved(FParentReport, ec);
    if (ec) return FParentReport;
    const std::filesystem::path base =
        std::filesystem::weakly_canonical(std::filesystem::absolute(rtl::ExcludeTrailingPathDelimiter(folder)), ec);
    if (ec) return FParentReport;
    const std::filesystem::path rebased = file.lexically_relative(base);
    return rebased.empty() ? file.generic_string() : BesideFileName(rebased.generic_string());
}

std::string TqlrReport::TemplateFolder(const std::string& fileName)
{
    if (fileName.empty()) return {};
    // The file itself through every link to it (the atomic writer writes a
    // link's target), its folders as the system resolves them.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::absolute(fileName, ec);
    if (!ec && std::filesystem::exists(real, ec)) real = std::filesystem::canonical(real, ec);
    else if (!ec) real = std::filesystem::weakly_canonical(real, ec);
    if (ec) return rtl::ExtractFilePath(rtl::ExpandFileName(fileName));
    return rtl::IncludeTrailingPathDelimiter(real.parent_path().string());
}

bool TqlrReport::InheritFromTemplate(const std::string& templName, TqlrInheriteMode inheriteMode)
{
    const TLoadHold hold(this);
    const TTemplateChange change(this, "made to inherit");
    if (change.Refused()) return false;
    if (!FFileName.empty() && rtl::ExpandFileName(templName) == rtl::ExpandFileName(FFileName)) return false;

    // The report's whole content as shown, its inherited objects included,
    // is taken in as its own: an old parent's objects are the report's now.
    TqlrReport copy(nullptr);
    {
        rtl::TRestoreOnExit<std::string> noParent(FParentReport, std::string());
        CopyTemplate(*this, copy);
    }
    // The copy is read silently; the report's own mode is what it takes
    // back with its other properties.
    copy.EngineOptions()->NewSilentMode = FEngineOptions->NewSilentMode;
    const std::string fileName = FFileName;
    // A template that cannot be loaded, a cancel, or a raise from a handler
    // or from the question leaves the report as it was.
    TKeptTemplate kept = KeepTemplate();
    auto putBack = rtl::OnScopeExitCallingOut([this, &kept, &fileName] {
        PutBackTemplate(kept);
        FFileName = fileName;
    });
    const bool loaded = LoadParentReport(RelativeTo(templName, TemplateFolder(FFileName)));
    if (!loaded || LetGoByOwner()) return false;
    FFileName = fileName;

    // Objects of the report whose names the template uses (pages of one
    // name aside).
    bool hasDuplicates = false;
    for (TqlrComponent* c : copy.AllObjects())
        if (c != &copy && Clashes(*this, c)) hasDuplicates = true;
    bool rename = inheriteMode == TqlrInheriteMode::imRename;
    if (hasDuplicates && inheriteMode == TqlrInheriteMode::imDefault) {
        const int answer = OutputServices().AskInheritDuplicates();
        // cancelled, or the report deleted meanwhile: the report as it was
        if (answer == 0 || LetGoByOwner()) return false;
        rename = answer == 2;
    }

    TqlrXMLSerializer reader(nullptr);
    reader.SetOwner(this);

    // The copy's own properties, its script included; the data sets listed
    // are the template's, the copy's own follow with their objects, and so
    // do its variables.
    const std::vector<TqlrDataSet*> templateListed = ListedDataSets(*this);
    TqlrVariables templateVariables;
    templateVariables.Assign(FVariables.get());
    const std::string parent = FParentReport;
    std::unique_ptr<TqlrReport> ancestor = std::move(FParentReportObject);
    reader.XMLToObj(OwnProperties(copy), this);
    FParentReport = parent;
    FParentReportObject = std::move(ancestor);
    FVariables->Assign(&templateVariables);
    MergeVariables(*this, *copy.Variables(), rename);

    TCopyInto into(*this, copy, reader, rename);
    into.Run();
    ListDataSets(*this, copy, templateListed, into.Placed());

    // The template's script is kept as a comment after the report's own.
    const rtl::TStringList noScript;
    AppendAsComment(*FScriptText, FParentReportObject ? *FParentReportObject->ScriptText() : noScript, FScriptLanguage);

    // Items still naming a data set by name only find it now.
    FDataSets->LinkByName();
    reader.FixupReferences();
    for (int i = 0; i < reader.Errors().Count(); ++i) FErrors->Add(reader.Errors().Strings(i));
    putBack.Dismiss();
    // Under its new parent, what the report held is its own.
    ForgetUnreadParent();
    return true;
}

} // namespace qlr
