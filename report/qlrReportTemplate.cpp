// The report object: reading and writing its template (streams and files),
// with the settings a load keeps and the password check.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/Exceptions.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/IniFiles.h"
#include "platform/sys/RegistryIni.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrXMLSerializer.h"

namespace qlr {

namespace {
// The last template password entered or saved while the program runs: a
// template protected by it opens without asking again.
std::string& KnownPassword()
{
    static std::string password;
    return password;
}

TqlrCompressorClass& CompressorCell()
{
    static TqlrCompressorClass cell;
    return cell;
}

TqlrCrypterClass& CrypterCell()
{
    static TqlrCrypterClass cell;
    return cell;
}

// What a read stopped by a raise says; called while the raise is handled.
// A handler may raise anything, not only an exception.
std::string FailureText()
{
    try {
        throw;
    } catch (const rtl::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An event handler raised an error that is not an exception";
    }
}

} // namespace

const TqlrCompressorClass& CompressorClass() { return CompressorCell(); }
TqlrCompressorClass SetCompressorClass(TqlrCompressorClass cls)
{
    std::swap(CompressorCell(), cls);
    return cls;
}
const TqlrCrypterClass& CrypterClass() { return CrypterCell(); }
TqlrCrypterClass SetCrypterClass(TqlrCrypterClass cls)
{
    std::swap(CrypterCell(), cls);
    return cls;
}

// Reads the XML text aside, without building objects, and puts the stream
// back; false, with the error in the list, when the document is of another
// kind (its root no report class) or holds two objects of one name, or
// when refuseDamage is set and the text is damaged or cut off.
namespace {

// Whether the template text holds objects written as changes of its
// parent's objects ("inherited" elements): they are read only onto a
// loaded parent.  A walk on a heap stack: the text nests as deep as its
// reader allows.
bool HoldsInheritedItems(TqlrXMLItem& root)
{
    std::vector<TqlrXMLItem*> pending{&root};
    while (!pending.empty()) {
        TqlrXMLItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->Count(); ++i) {
            if (rtl::SameText(item->Items(i)->Name(), "inherited")) return true;
            pending.push_back(item->Items(i));
        }
    }
    return false;
}

bool IsTextValue(rtl::TValueType type)
{
    return type == rtl::TValueType::vaString || type == rtl::TValueType::vaLString ||
           type == rtl::TValueType::vaWString || type == rtl::TValueType::vaUTF8String;
}

// The damage of the first item of a list whose text holds a reference to no
// character or an unknown entity; empty when there is none.
std::string ListDamage(rtl::TReader& reader, const std::string& list)
{
    std::string damage;
    reader.ReadListBegin();
    for (int index = 1; !reader.EndOfList(); ++index) {
        if (reader.NextValue() != rtl::TValueType::vaList) {
            reader.SkipValue();
            continue;
        }
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
            if (!IsTextValue(reader.NextValue())) reader.SkipValue();
            else if (!XMLReferencesValid(reader.ReadString()) && damage.empty())
                damage = "The file is damaged: " + list + " item " + std::to_string(index) + " " + kBadReferenceInItem;
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
    return damage;
}

// The damage of the first item of any list the report's property data holds
// (variables, styles, data sets) as the list files refuse it; empty when
// there is none.  A block that cannot be read to its end is read as far as
// it goes, as the load reads it.
std::string ListsDamage(TqlrXMLItem& root)
{
    const std::string data = root.Prop("PropData");
    if (data.empty()) return {};
    rtl::TMemoryStream ms;
    HexTextToStream(data, ms);
    ms.SetPosition(0);
    try {
        rtl::TReader reader(ms);
        while (ms.Position() < ms.Size()) {
            const std::string property = reader.ReadStr();
            if (reader.NextValue() != rtl::TValueType::vaList) {
                reader.SkipValue();
                continue;
            }
            if (std::string damage = ListDamage(reader, property); !damage.empty()) return damage;
        }
    } catch (const rtl::Exception&) {
    }
    return {};
}

// How the damage message names an element: its object by its name; one of
// no name the parent template holds by class and whole place, one of the
// heir's own by class and holder; an element that is no object by its tag
// and holder.  Place is the place it gives the objects of no name in it.
struct TElementLabel {
    std::string Label;
    std::string Place;
};

TElementLabel ElementLabel(const TqlrXMLItem& item, const TElementLabel& holder, bool isRoot)
{
    const std::string name = item.Prop("Name");
    const bool inherited = rtl::SameText(item.Name(), "inherited");
    const bool isObject = inherited || rtl::GetClass(item.Name());
    if (isRoot) return {CappedForLabel(name.empty() ? item.Name() : name), std::string()};
    if (inherited && !name.empty() && (name[0] == '#' || name.find('#') != std::string::npos)) {
        const std::string place = NamesRelativePlace(name) ? holder.Place + name : PlaceOfText(name);
        return {PlaceLabel(item.Prop(kPlaceClassAttribute), place), place};
    }
    if (isObject && !name.empty()) return {CappedForLabel(name), name};
    const std::string cls = CappedForLabel(inherited ? item.Prop(kPlaceClassAttribute) : item.Name());
    const std::string of = !isObject        ? cls + " in "
                           : !cls.empty() ? cls + " of no name in "
                                          : std::string("Inherited object of no name in ");
    return {of + holder.Label, std::string()};
}

// The damage of the first element whose text holds a reference to no
// character or an unknown entity, naming its object, then of the lists;
// empty when there is none.
std::string ReferencesDamage(TqlrXMLItem& root)
{
    std::vector<std::pair<TqlrXMLItem*, TElementLabel>> pending{{&root, TElementLabel()}};
    while (!pending.empty()) {
        auto [item, holder] = pending.back();
        pending.pop_back();
        const TElementLabel label = ElementLabel(*item, holder, item == &root);
        if (!XMLReferencesValid(item->Text())) return kBadReferenceMessage + (" (" + label.Label + ")");
        for (int i = 0; i < item->Count(); ++i) pending.emplace_back(item->Items(i), label);
    }
    return ListsDamage(root);
}

} // namespace

bool TqlrReport::CheckTemplateText(rtl::TStream& stream, bool refuseDamage, bool* inheritedItems)
{
    const int64_t start = stream.Position();
    TqlrXMLItem aside;
    std::string error, badReference;
    try {
        TqlrXMLReader reader(stream);
        reader.ReadHeader();
        reader.ReadRootItem(&aside, true);
        if (reader.CutOff()) error = kCutOffMessage;
        else if (TooManyComponents(&aside)) error = kTooManyObjectsMessage;
        else badReference = ReferencesDamage(aside);
    } catch (const TqlrInvalidXMLException& e) {
        error = e.Line() > 0 ? e.Message() + " (line " + std::to_string(e.Line()) + ")" : e.Message();
    }
    stream.SetPosition(start);
    if (inheritedItems) *inheritedItems = HoldsInheritedItems(aside);
    if (!IsTemplateRoot(aside.Name())) {
        FErrors->Add("Not a report template: the document is \"" + CappedForLabel(aside.Name()) + "\"");
        if (!error.empty()) FErrors->Add(error);
        return false;
    }
    // Two objects of one name are refused even where other damage is read
    // as far as it goes: one of them would be lost without a word.
    if (const std::string twice = NameHeldTwice(&aside); !twice.empty()) {
        if (!error.empty()) FErrors->Add(error);
        FErrors->Add(NameHeldTwiceMessage(twice));
        return false;
    }
    // A reference to no character is refused into any report, as the
    // variables and style readers refuse it: the text would not read back
    // as it was written.  Other damage is read into an empty report as far
    // as it goes.
    if (error.empty() && !badReference.empty()) error = badReference;
    else if (error.empty() || !refuseDamage) return true;
    FErrors->Add(error);
    return false;
}

// Whether the report and its objects are more than a template may hold,
// the data page a read adds to a report without one counted: a file the
// writer takes is read back whole and can be written again.
bool TqlrReport::ObjectsPastTheLimit()
{
    const auto& children = Objects();
    const bool dataPage = std::any_of(children.begin(), children.end(),
                                      [](TqlrComponent* c) { return dynamic_cast<TqlrDataPage*>(c) != nullptr; });
    return 1 + ObjectsAReadBuilds() + (dataPage ? 0 : 1) > static_cast<std::size_t>(kMaxComponents);
}

// The objects a read of the report's file builds: an heir's read starts from
// all its parent's objects, those it deleted too, and adds its own.
std::size_t TqlrReport::ObjectsAReadBuilds()
{
    const std::vector<TqlrComponent*>& all = AllObjects();
    if (!FParentReportObject) return all.size();
    const auto own = std::count_if(all.begin(), all.end(), [](const TqlrComponent* c) { return !c->IsAncestor(); });
    return std::max(all.size(), FParentReportObject->AllObjects().size() + static_cast<std::size_t>(own));
}

std::string TqlrReport::ReadRefusal()
{
    // An heir counts its parents' objects too, as its writer does: one it
    // could not save or run is not opened.
    if (ObjectsPastTheLimit()) return kTooManyObjectsMessage;
    // A parent read without its own chain (a template further up missing,
    // refused or leading back): what the heir keeps on the objects of that
    // chain cannot be read, and the heir is not opened without them.
    if (FParentReportObject && FParentObjectsUnread)
        return "The report was not loaded: its parent report chain could not be read up to \"" +
               (FMissingParentIsFile ? rtl::ExpandFileName(FMissingParent) : FMissingParent) + "\"";
    return {};
}

void TqlrReport::AddChainError(const std::string& line)
{
    FErrors->Add(line);
    FChainErrors.insert(line);
}

void TqlrReport::KeepRefusalErrors(const std::string& refusal)
{
    for (int i = FErrors->Count() - 1; i >= 0; --i)
        if (!FChainErrors.count(FErrors->Strings(i))) FErrors->Delete(i);
    FErrors->Add(refusal);
}

// A template's root names a report class, or "inherited" for a report
// written as its parent's difference; an empty name is a text too damaged
// to tell.
bool TqlrReport::IsTemplateRoot(const std::string& name)
{
    if (name.empty() || rtl::SameText(name, "inherited")) return true;
    const rtl::TClassInfo* cls = rtl::GetClass(name);
    return cls && cls->InheritsFrom(TqlrReport::StaticClassInfo());
}

// A template is read within the limits of its document (nesting 500, a
// tag of 64 MB, 2,000,000 elements: qlrXML.h) and of the serializer (100,000
// objects: qlrXMLSerializer.h); past them it is refused with its error, and
// a template loaded before stays whole.
void TqlrReport::LoadFromStream(rtl::TStream& source)
{
    const TLoadHold hold(this);
    const TTemplateChange change(this, "loaded");
    // A report a handler deleted reads nothing more (and asks nothing).
    if (change.Refused() || LetGoByOwner()) {
        FLoadRefused = true;
        return;
    }
    FErrors->Clear();
    if (!FLoadingParent) FChainErrors.clear();
    FLoadRefused = false;
    const auto* file = dynamic_cast<const rtl::TFileStream*>(&source);
    const std::string readFrom = file ? rtl::ExpandFileName(file->FileName()) : std::string();
    rtl::TStream* input = &source;
    // A registered compressor or encryptor turns the input into plain XML.
    rtl::TMemoryStream decompressed, decrypted;
    if (CompressorClass()) {
        try {
            std::unique_ptr<TqlrCustomCompressor> compressor = CompressorClass()(this);
            if (compressor->Decompress(*input, decompressed)) {
                decompressed.SetPosition(0);
                input = &decompressed;
            }
        } catch (const std::exception&) {
            FErrors->Add(GetResources().Get("clDecompressError"));
            ShowErrors();
            return;
        }
    }
    // The template brings its own password; the one accepted earlier in
    // this run of the program is kept so it is not asked again.
    const std::string prevPassword = FReportOptions->PrevPassword, password = FReportOptions->Password;
    FReportOptions->Password.clear();
    bool wasDecrypted = false;
    if (CrypterClass()) {
        try {
            std::unique_ptr<TqlrCustomCrypter> crypter = CrypterClass()(this);
            if (crypter->Decrypt(*input, decrypted, KnownPassword())) {
                decrypted.SetPosition(0);
                input = &decrypted;
                wasDecrypted = true;
            }
        } catch (const std::exception&) {
            FErrors->Add(GetResources().Get("clDecryptError"));
            ShowErrors();
            return;
        }
    }
    rtl::TStream& stream = *input;
    // A document of another kind, or a damaged text loaded over a template,
    // leaves it whole, its password too; the errors say what was wrong.
    bool inheritedItems = false;
    FLoadRefused = !CheckTemplateText(stream, !Objects().empty() || FLoadingParent, &inheritedItems);
    if (FLoadRefused) {
        FReportOptions->Password = password;
        if (wasDecrypted) {
            FErrors->Clear();
            FErrors->Add("Invalid password");
        }
        ShowErrors();
        return;
    }

    // Settings that belong to the host, not to the template.
    TqlrEngineOptions engine;
    engine.Assign(FEngineOptions.get());
    engine.DestroyForms = FEngineOptions->DestroyForms;
    engine.EnableThreadSafe = FEngineOptions->EnableThreadSafe;
    engine.UseGlobalDataSetList = FEngineOptions->UseGlobalDataSetList;
    engine.ReportThread = FEngineOptions->ReportThread;
    TqlrPreviewOptions preview;
    preview.Assign(FPreviewOptions.get());
    const std::string iniFile = FIniFile;
    const bool oldStyleProgress = FOldStyleProgress, showProgress = FShowProgress, storeInDFM = FStoreInDFM;

    // A read stopped by a raise (a caller's handler, of any kind) gives the
    // template in hand back whole and counts as refused.  A parent's read
    // passes the raise on: the read of the report it is the parent of, or
    // the call that set the parent, gives its report back as a whole.
    TKeptTemplate kept = KeepTemplate();
    if (!FLoadingParent) ForgetUnreadParent();
    try {
        TqlrComponent::LoadFromStream(stream);
    } catch (...) {
        if (FLoadingParent) throw;
        KeepRefusalErrors(wasDecrypted ? std::string("Invalid password") : FailureText());
        PutBackTemplate(kept);
        FReportOptions->Password = password;
        FLoadRefused = true;
    }
    if (!FLoadRefused && !FLoadingParent) {
        if (const std::string refusal = ReadRefusal(); !refusal.empty()) {
            KeepRefusalErrors(refusal);
            PutBackTemplate(kept);
            FReportOptions->Password = password;
            FLoadRefused = true;
        }
    }
    // A parent named but not loaded: the objects the text keeps on its
    // objects were passed over (at any level of the chain), and the report
    // is not to be written.
    if (!FLoadRefused && inheritedItems && !FParentReport.empty() && !FParentReportObject)
        FParentObjectsUnread = true;

    // The list is read before the objects it names: link it now.
    FDataSets->LinkByName();
    // A refused read gives the report back as it was, without a data page
    // it did not have.
    if (!FLoadRefused) CheckDataPage();
    const bool convertNulls = FEngineOptions->ConvertNulls, ignoreDevByZero = FEngineOptions->IgnoreDevByZero,
               doublePass = FEngineOptions->DoublePass;
    FEngineOptions->Assign(&engine);
    FEngineOptions->DestroyForms = engine.DestroyForms;
    FEngineOptions->EnableThreadSafe = engine.EnableThreadSafe;
    FEngineOptions->UseGlobalDataSetList = engine.UseGlobalDataSetList;
    FEngineOptions->ReportThread = engine.ReportThread;
    FEngineOptions->ConvertNulls = convertNulls;
    FEngineOptions->IgnoreDevByZero = ignoreDevByZero;
    FEngineOptions->DoublePass = doublePass;

    const bool outlineVisible = FPreviewOptions->OutlineVisible, outlineExpand = FPreviewOptions->OutlineExpand,
               thumbnailVisible = FPreviewOptions->ThumbnailVisible;
    const int outlineWidth = FPreviewOptions->OutlineWidth, pagesInCache = FPreviewOptions->PagesInCache;
    FPreviewOptions->Assign(&preview);
    FPreviewOptions->OutlineVisible = outlineVisible;
    FPreviewOptions->OutlineExpand = outlineExpand;
    FPreviewOptions->ThumbnailVisible = thumbnailVisible;
    FPreviewOptions->OutlineWidth = outlineWidth;
    FPreviewOptions->PagesInCache = pagesInCache;

    FIniFile = iniFile;
    FOldStyleProgress = oldStyleProgress;
    FShowProgress = showProgress;
    FStoreInDFM = storeInDFM;
    if (FReportOptions->PrevPassword.empty()) FReportOptions->PrevPassword = prevPassword;
    if (!FReportOptions->Password.empty() && FReportOptions->Password == KnownPassword())
        FReportOptions->PrevPassword = FReportOptions->Password;
    if (FLoadRefused) {
        ShowErrors();
        return;
    }
    FTemplateRead = true;
    FReadFile = readFrom;

    // Deleted by a handler of the read, or in the password question: what
    // it read stays until it goes, and nothing more is asked.
    if (LetGoByOwner()) return;
    const bool passwordKnown =
        FReloading || FEngineOptions->EnableThreadSafe || wasDecrypted || FReportOptions->CheckPassword();
    if (LetGoByOwner()) return;
    if (passwordKnown) {
        if (!FReportOptions->Password.empty()) KnownPassword() = FReportOptions->Password;
        if (FErrors->Count() > 0) ShowErrors();
    } else {
        Clear();
        // A parent refused for its password is not loaded: the report it is
        // the parent of is opened without it.
        if (FLoadingParent) FLoadRefused = true;
    }
}

TqlrReport::TKeptInheritance TqlrReport::TakeInheritance()
{
    TKeptInheritance kept;
    kept.ParentReport = FParentReport;
    for (TqlrComponent* c : AllObjects())
        if (c != this && c->IsAncestor()) kept.AncestorObjects.push_back(c->Name());
    kept.ObjectsUnread = FParentObjectsUnread;
    kept.MissingParent = FMissingParent;
    kept.AncestorFiles = FAncestorFiles;
    kept.Ancestor = std::move(FParentReportObject);
    kept.Values = TqlrKeptValues::Take(*FVariables);
    return kept;
}

void TqlrReport::PutBackInheritance(TKeptInheritance& kept)
{
    FParentReport = kept.ParentReport;
    FParentReportObject = std::move(kept.Ancestor);
    for (const std::string& name : kept.AncestorObjects)
        if (TqlrComponent* c = FindObject(name)) c->SetIsAncestor(true);
    FParentObjectsUnread = kept.ObjectsUnread;
    FMissingParent = kept.MissingParent;
    FAncestorFiles = kept.AncestorFiles;
    kept.Values.PutBack(*FVariables);
}

void TqlrReport::WriteWhole(rtl::TStream& stream)
{
    rtl::TRestoreOnExit<std::string> noParent(FParentReport, std::string());
    rtl::TRestoreOnExit<bool> copy(FWritingInProcessCopy, true);
    TqlrComponent::SaveToStream(stream, true, true, true);
}

TqlrReport::TKeptTemplate TqlrReport::KeepTemplate()
{
    TKeptTemplate kept;
    rtl::TMemoryStream text;
    WriteWhole(text);
    kept.Text.assign(text.View());
    kept.Inheritance = TakeInheritance();
    kept.Objects = std::make_unique<TKeptObjects>(this);
    return kept;
}

// A read inside a read that keeps the objects (a parent read into the
// report) leaves them to the outer one: the caller's objects are the outer
// read's to give back.
TqlrReport::TKeptObjects::TKeptObjects(TqlrReport* report) : FReport(report)
{
    if (!report->FObjectsAside) report->FObjectsAside = this;
}

TqlrReport::TKeptObjects::~TKeptObjects()
{
    if (FReport->FObjectsAside == this) FReport->FObjectsAside = nullptr;
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it) delete *it;
}

bool TqlrReport::TKeptObjects::TakeAside()
{
    if (FTaken || FReport->FObjectsAside != this) return false;
    FTaken = true;
    FReport->FObjectsAside = nullptr;
    FObjects = FReport->FObjects;
    for (TqlrComponent* c : FReport->AllObjects())
        if (c->Owner() == FReport) FOwnedByReport.push_back(c);
    MarkDataSets(true);
    // Out of the tree first: the report's name index no longer finds them.
    for (TqlrComponent* c : FObjects) {
        FReport->NoteNamesFreedUnder(c);
        c->FParent = nullptr;
    }
    FReport->FObjects.clear();
    for (TqlrComponent* c : FOwnedByReport) FReport->RemoveComponent(c);
    return true;
}

void TqlrReport::TKeptObjects::PutBack()
{
    if (!FTaken) return;   // never cleared: the objects are still the report's own
    const TListed listed = ListedDataSets();
    while (!FReport->FObjects.empty()) delete FReport->FObjects.back();
    for (TqlrComponent* c : FOwnedByReport) FReport->InsertComponent(c);
    for (TqlrComponent* c : FObjects) {
        c->FParent = FReport;
        FReport->FObjects.push_back(c);
        c->NoteForeignObjects(FReport);
    }
    MarkDataSets(false);
    FObjects.clear();
    FOwnedByReport.clear();
    RelinkDataSets(listed);
}

// The kept data sets, hidden from every lookup by name while aside.
void TqlrReport::TKeptObjects::MarkDataSets(bool aside)
{
    for (TqlrComponent* top : FObjects)
        for (TqlrComponent* c : top->AllObjects())
            if (auto* ds = dynamic_cast<TqlrDataSet*>(c)) ds->SetSetAside(aside);
}

// The data-set list and the report's data set as read back: each by the
// data set itself, or by user name where it is one of the objects read
// back (freed when the kept ones take their place).
TqlrReport::TKeptObjects::TListed TqlrReport::TKeptObjects::ListedDataSets() const
{
    TListed listed;
    const std::vector<TqlrComponent*>& readBack = FReport->AllObjects();
    const std::unordered_set<const rtl::TComponent*> freed(readBack.begin(), readBack.end());
    auto kept = [&freed](TqlrDataSet* ds) { return ds && !freed.count(ds) ? ds : nullptr; };
    for (int i = 0; i < FReport->FDataSets->Count(); ++i) {
        const TqlrDataSetItem* item = FReport->FDataSets->Item(i);
        listed.Items.emplace_back(kept(item->DataSet()), item->DataSetName());
    }
    listed.Main = {kept(FReport->FDataSet), FReport->DataSetName()};
    return listed;
}

void TqlrReport::TKeptObjects::RelinkDataSets(const TListed& listed)
{
    std::unordered_map<std::string, TqlrDataSet*> byName;
    for (TqlrComponent* c : FReport->AllObjects())
        if (auto* ds = dynamic_cast<TqlrDataSet*>(c)) byName.try_emplace(rtl::AnsiCaseKey(ds->UserName()), ds);
    auto find = [&byName](const std::pair<TqlrDataSet*, std::string>& entry) -> TqlrDataSet* {
        if (entry.first || entry.second.empty()) return entry.first;
        const auto it = byName.find(rtl::AnsiCaseKey(entry.second));
        return it == byName.end() ? nullptr : it->second;
    };
    FReport->FDataSets->Clear();
    for (const auto& entry : listed.Items) {
        auto* item = static_cast<TqlrDataSetItem*>(FReport->FDataSets->rtl::TCollection::Add());
        if (TqlrDataSet* ds = find(entry)) item->SetDataSet(ds);
        else item->SetDataSetName(entry.second);
    }
    if (TqlrDataSet* ds = find(listed.Main)) FReport->SetDataSet(ds);
}

void TqlrReport::PutBackTemplate(TKeptTemplate& kept)
{
    // The handlers that may have raised are not asked again.
    rtl::TRestoreOnExit connection(OnSetConnection, decltype(OnSetConnection)());
    rtl::TRestoreOnExit parent(OnLoadTemplate, decltype(OnLoadTemplate)());
    rtl::TMemoryStream text;
    text.WriteBuffer(kept.Text.data(), static_cast<int64_t>(kept.Text.size()));
    text.SetPosition(0);
    // The text gives back the report's own properties; its objects are the
    // ones kept aside, when the read had taken them.
    TqlrComponent::LoadFromStream(text);
    if (kept.Objects) kept.Objects->PutBack();
    FDataSets->LinkByName();
    PutBackInheritance(kept.Inheritance);
}

void TqlrReport::ForgetUnreadParent()
{
    FParentObjectsUnread = false;
    FMissingParent.clear();
}

void TqlrReport::RefuseWritingUnread() const
{
    if (!FParentObjectsUnread) return;
    throw rtl::Exception("The report cannot be saved: it was opened while its parent report \"" + FMissingParent +
                         "\" could not be loaded, and what it keeps on that report's objects was not read. Open it "
                         "again once the parent report can be loaded, or break its inheritance or give it another "
                         "parent.");
}

void TqlrReport::CheckWritable() const
{
    RefuseWritingUnread();
}

// The copy is read silently: what its reading finds (a parent that cannot
// be resolved without the report's own file) stays in its error list and
// is never shown as the report's own.
void TqlrReport::CopyTemplate(TqlrReport& from, TqlrReport& to)
{
    rtl::TRestoreOnExit<bool> unread(from.FParentObjectsUnread, false);
    rtl::TRestoreOnExit quiet(to.EngineOptions()->NewSilentMode, TqlrSilentMode::simSilent);
    rtl::TRestoreOnExit<bool> inProcess(from.FWritingInProcessCopy, true);
    rtl::TMemoryStream ms;
    from.SaveToStream(ms, true, false, true);
    ms.SetPosition(0);
    to.LoadFromStream(ms);
    TqlrKeptValues::Take(*from.FVariables).PutBack(*to.FVariables);
}

void TqlrReport::SaveToStream(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool streaming)
{
    RefuseWritingUnread();
    // Whoever saves the template knows its password.
    FReportOptions->PrevPassword = FReportOptions->Password;
    if (!FReportOptions->Password.empty()) KnownPassword() = FReportOptions->Password;
    std::unique_ptr<TqlrCustomCompressor> compressor;
    std::unique_ptr<TqlrCustomCrypter> crypter;
    if (FReportOptions->Compressed && CompressorClass()) compressor = CompressorClass()(this);
    if (!FReportOptions->Password.empty() && CrypterClass()) crypter = CrypterClass()(this);
    if (!compressor && !crypter) {
        SaveTemplate(stream, saveChildren, saveDefaultValues, streaming);
        return;
    }
    // Written into memory (or a temporary file for a large template), then
    // encrypted and/or compressed into stream.
    std::unique_ptr<rtl::TStream> plain;
    std::string tempFile;
    if (compressor && FEngineOptions->UseFileCache) {
        tempFile = CreateTempFileIn(FEngineOptions->TempDir);
        plain = std::make_unique<rtl::TFileStream>(tempFile, rtl::fmCreate);
    } else {
        plain = std::make_unique<rtl::TMemoryStream>();
    }
    try {
        SaveTemplate(*plain, saveChildren, saveDefaultValues, streaming);
        plain->SetPosition(0);
        if (crypter && compressor) {
            rtl::TMemoryStream encrypted;
            crypter->Encrypt(*plain, encrypted, FReportOptions->Password);
            encrypted.SetPosition(0);
            compressor->Compress(encrypted, stream);
        } else if (crypter) {
            crypter->Encrypt(*plain, stream, FReportOptions->Password);
        } else {
            compressor->Compress(*plain, stream);
        }
    } catch (...) {
        plain.reset();
        if (!tempFile.empty()) rtl::DeleteFile(tempFile);
        throw;
    }
    plain.reset();
    if (!tempFile.empty()) rtl::DeleteFile(tempFile);
}

void TqlrReport::SaveTemplate(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool streaming)
{
    // What the reader would refuse is not written.
    if (!streaming && saveChildren && ObjectsPastTheLimit()) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
    if (!FParentReportObject || streaming) {
        TqlrComponent::SaveToStream(stream, saveChildren, saveDefaultValues, streaming);
        return;
    }
    // Each object is written as its difference from the ancestor's object
    // of the same name (the ancestor report for the report itself).
    TqlrXMLSerializer serializer(&stream);
    serializer.SetOwner(this);
    serializer.SetSerializeDefaultValues(saveDefaultValues);
    serializer.CompareWithParentOf(this);
    serializer.WriteRootComponent(this, saveChildren, nullptr, false);
}

bool TqlrReport::LoadFromFile(const std::string& fileName, bool exceptionIfNotFound)
{
    const TLoadHold hold(this);
    const TTemplateChange change(this, "loaded");
    if (change.Refused()) return false;
    // The template in hand is cleared only by reading a sound one (see
    // LoadFromStream), or when there is no file to read.
    const bool exists = rtl::FileExists(fileName);
    if (!exists) {
        Clear();
        FFileName.clear();
    }
    if (exists || exceptionIfNotFound) {
        rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite, rtl::TFileKinds::RegularOnly);
        // A refused or failed load keeps the name the report had.
        // Kept by its full name: a later change of the working folder still
        // names the same file, and its parent is found beside it.
        const std::string previous = FFileName;
        FFileName = rtl::ExpandFileName(fileName);
        bool loaded = false;
        const auto keepName = rtl::OnScopeExit([&] {
            if (!loaded) FFileName = previous;
        });
        LoadFromStream(stream);
        loaded = !FLoadRefused;
    }
    return exists;
}

// The parent template is written relative to the folder the file really
// lies in (a bare file name's folder is the working folder; a link's
// target's folder, which the file is written to and read against), so
// that a folder of reports moved as a whole keeps its inheritance; the
// report in memory keeps the parent's full name.
void TqlrReport::SaveToFile(const std::string& fileName)
{
    RefuseWritingUnread();
    RefuseSavingACycle(fileName);
    rtl::TRestoreOnExit<std::string> keepParent(FParentReport, ParentRelativeTo(TemplateFolder(fileName)));
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out, true, false, false); });
}

std::unique_ptr<rtl::TCustomIniFile> TqlrReport::GetIniFile() const
{
    const std::string prefix = "\\Software\\";
    if (FIniFile.compare(0, prefix.size(), prefix) == 0)
        return std::make_unique<sys::TRegistryIniFile>(FIniFile.substr(1));
    return std::make_unique<rtl::TIniFile>(FIniFile);
}

std::string TqlrReport::GetApplicationFolder() const
{
    if (IsDesigning()) return rtl::IncludeTrailingPathDelimiter(rtl::GetCurrentDir());
    const std::string exe = gui::Application ? gui::Application->ExeName() : std::string();
    return rtl::IncludeTrailingPathDelimiter(exe.empty() ? rtl::GetCurrentDir() : rtl::ExtractFilePath(exe));
}

} // namespace qlr
