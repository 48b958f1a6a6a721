// Engine, preview, print and report options with their selective Assign;
// the password check; report styles and style sheets.

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gui/GraphicsTypInfo.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/RegistryIni.h"
#include "report/qlrClass.h"
#include "report/qlrOutputServices.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

// --- options ------------------------------------------------------------------------

void TqlrEngineOptions::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TqlrEngineOptions*>(source);
    if (!s) return;
    ConvertNulls = s->ConvertNulls;
    DoublePass = s->DoublePass;
    MaxMemSize = s->MaxMemSize;
    PrintIfEmpty = s->PrintIfEmpty;
    NewSilentMode = s->NewSilentMode;
    TempDir = s->TempDir;
    UseFileCache = s->UseFileCache;
    IgnoreDevByZero = s->IgnoreDevByZero;
}

void TqlrEngineOptions::Clear()
{
    ConvertNulls = true;
    IgnoreDevByZero = false;
    DoublePass = false;
}

void TqlrPreviewOptions::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TqlrPreviewOptions*>(source);
    if (!s) return;
    AllowEdit = s->AllowEdit;
    Buttons = s->Buttons;
    DoubleBuffered = s->DoubleBuffered;
    Maximized = s->Maximized;
    MDIChild = s->MDIChild;
    Modal = s->Modal;
    OutlineExpand = s->OutlineExpand;
    OutlineVisible = s->OutlineVisible;
    OutlineWidth = s->OutlineWidth;
    PagesInCache = s->PagesInCache;
    ShowCaptions = s->ShowCaptions;
    ThumbnailVisible = s->ThumbnailVisible;
    Zoom = s->Zoom;
    ZoomMode = s->ZoomMode;
    PictureCacheInFile = s->PictureCacheInFile;
    RTLPreview = s->RTLPreview;
}

void TqlrPreviewOptions::Clear()
{
    OutlineExpand = true;
    OutlineVisible = false;
    OutlineWidth = 120;
    PagesInCache = 50;
    ThumbnailVisible = false;
}

TqlrPrintOptions::TqlrPrintOptions()
{
    Clear();
}

void TqlrPrintOptions::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TqlrPrintOptions*>(source);
    if (!s) return;
    Copies = s->Copies;
    Collate = s->Collate;
    PageNumbers = s->PageNumbers;
    Printer = s->Printer;
    PrintMode = s->PrintMode;
    PrintOnSheet = s->PrintOnSheet;
    PrintPages = s->PrintPages;
    Reverse = s->Reverse;
    ShowDialog = s->ShowDialog;
    SplicingLine = s->SplicingLine;
}

// Every field, the output file, page swap and duplex too: a template loaded
// over another starts from these, and one that leaves them out must not
// print to the earlier template's file.
void TqlrPrintOptions::Clear()
{
    Copies = 1;
    Collate = true;
    PageNumbers.clear();
    PagesOnSheet = 0;
    Printer = GetResources().Get("prDefault");
    PrintMode = TqlrPrintMode::pmDefault;
    PrintOnSheet = 0;
    PrintPages = TqlrPrintPages::ppAll;
    Reverse = false;
    ShowDialog = true;
    SwapPageSize = false;
    PrnOutFileName.clear();
    Duplex = TqlrDuplexMode::dmNone;
    SplicingLine = 3;
}

TqlrReportOptions::TqlrReportOptions(TqlrReport* report)
    : FReport(report), FDescription(std::make_unique<rtl::TStringList>())
{
    Clear();
}

void TqlrReportOptions::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TqlrReportOptions*>(source);
    if (!s) return;
    Author = s->Author;
    Compressed = s->Compressed;
    ConnectionName = s->ConnectionName;
    CreateDate = s->CreateDate;
    FDescription->Assign(s->FDescription.get());
    InitString = s->InitString;
    Name = s->Name;
    LastChange = s->LastChange;
    Password = s->Password;
    VersionBuild = s->VersionBuild;
    VersionMajor = s->VersionMajor;
    VersionMinor = s->VersionMinor;
    VersionRelease = s->VersionRelease;
}

void TqlrReportOptions::SetConnectionName(const std::string& value)
{
    ConnectionName = value;
    if (value.empty() || !FReport || !FReport->OnSetConnection || FReport->LetGoByOwner()) return;
    // The handler may delete the report (and these options with it): held,
    // the report is let go instead, and freed when the hold ends, the last
    // step here.
    const rtl::TOwnerHold hold(FReport);
    // The registry stand-in holds the current user's part only; the
    // machine-wide places of the same keys do not exist here.
    sys::TRegistryIniFile registry("Software\\Quillory");
    for (const char* section : {"Connections", "ConnectionsFIB"}) {
        const std::string connection = registry.ReadString(section, value, "");
        if (!connection.empty()) {
            if (const auto handler = FReport->OnSetConnection) handler(connection);
        }
        if (FReport->LetGoByOwner()) return;
    }
}

void TqlrReportOptions::Clear()
{
    Author.clear();
    Compressed = false;
    CreateDate = LastChange = rtl::Now();
    FDescription->Clear();
    VersionBuild.clear();
    VersionMajor.clear();
    VersionMinor.clear();
    VersionRelease.clear();
    ConnectionName.clear();
    InitString.clear();
    Name.clear();
    Password.clear();
    PrevPassword.clear();
}

bool TqlrReportOptions::CheckPassword()
{
    if (Password.empty() || Password == PrevPassword) return true;
    std::string typed;
    // The password is asked in a modal dialog: a handler there may free the
    // report these options belong to.
    const bool reported = FReport != nullptr;
    const rtl::TFreeWatch report(FReport);
    const bool given = OutputServices().InputPassword(typed);
    if (reported && (report.Gone() || FReport->LetGoByOwner())) return false;
    if (given && typed == Password) {
        PrevPassword = Password;
        return true;
    }
    if (FReport) {
        FReport->Errors()->Add("Invalid password");
        if (FReport->EngineOptions()->NewSilentMode == TqlrSilentMode::simMessageBoxes)
            // pump: the call returns right after the box
            ShowReportError(GetResources().Get("clErrors") + "\r\n" + FReport->Errors()->Text());
    }
    return false;
}

// --- styles ------------------------------------------------------------------------------

namespace {

// The names of one style list, as SetName compares them (AnsiCaseKey is
// equal exactly when AnsiCompareText is 0): a name met twice is refused in
// the reader's words, so the writer refuses what the reader would.  An empty
// name is no name: any number of items may lack one.
class TStyleNames {
public:
    void Take(const std::string& name)
    {
        if (!name.empty() && !FKeys.insert(rtl::AnsiCaseKey(name)).second)
            throw TqlrInvalidXMLException("Duplicate style name \"" + name + "\"");
    }

private:
    std::set<std::string> FKeys;
};

} // namespace

// The items of one list by the AnsiCaseKey of their names (equal exactly
// when AnsiCompareText is 0); an item of no name is not held.  An item is
// told of as it joins, while it is being made and has no name yet: its
// name is read at the next question asked.
class TqlrStyles::TNameIndex {
public:
    void Joined(const rtl::TCollectionItem* item) { FUnread.insert(item); }
    void Left(const rtl::TCollectionItem* item)
    {
        FUnread.erase(item);
        Unkey(item);
    }
    void Renamed(const TqlrStyleItem* item)
    {
        if (FUnread.count(item)) return;
        Unkey(item);
        Key(item);
    }
    // The items whose names equal name (case ignored); none for no name.
    const std::vector<const TqlrStyleItem*>& Holders(const std::string& name)
    {
        ReadJoined();
        static const std::vector<const TqlrStyleItem*> none;
        const auto found = name.empty() ? FHolders.end() : FHolders.find(rtl::AnsiCaseKey(name));
        return found == FHolders.end() ? none : found->second;
    }
    // The first n for which no item is named "Style<n>" (case ignored).
    // Every number below FFreeFrom is taken, and a name leaving lowers it:
    // n items are named in n steps, not n * n.
    int FreeStyleNumber()
    {
        ReadJoined();
        while (!Holders(kStylePrefix + std::to_string(FFreeFrom)).empty()) ++FFreeFrom;
        return FFreeFrom;
    }

private:
    static inline const std::string kStylePrefix = "Style";

    // n for a name "Style<n>" (case ignored), 0 for any other name.
    static int StyleNumber(const std::string& name)
    {
        if (name.size() <= kStylePrefix.size() || name.size() > kStylePrefix.size() + 9 ||
            !rtl::SameText(name.substr(0, kStylePrefix.size()), kStylePrefix))
            return 0;
        int n = 0;
        for (std::size_t i = kStylePrefix.size(); i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            n = 10 * n + (name[i] - '0');
        }
        return n;
    }

    void ReadJoined()
    {
        for (const rtl::TCollectionItem* item : FUnread)
            if (auto* style = dynamic_cast<const TqlrStyleItem*>(item)) Key(style);
        FUnread.clear();
    }
    void Key(const TqlrStyleItem* item)
    {
        if (item->Name().empty()) return;
        std::string key = rtl::AnsiCaseKey(item->Name());
        FHolders[key].push_back(item);
        FKeyOf[item] = {std::move(key), StyleNumber(item->Name())};
    }
    void Unkey(const rtl::TCollectionItem* item)
    {
        const auto keyed = FKeyOf.find(item);
        if (keyed == FKeyOf.end()) return;
        const auto held = FHolders.find(keyed->second.Key);
        std::vector<const TqlrStyleItem*>& holders = held->second;
        holders.erase(std::find(holders.begin(), holders.end(), item));
        if (holders.empty()) FHolders.erase(held);
        if (const int n = keyed->second.StyleNumber; n > 0) FFreeFrom = std::min(FFreeFrom, n);
        FKeyOf.erase(keyed);
    }

    struct TKeyed {
        std::string Key;
        int StyleNumber;    // n of a name "Style<n>", else 0
    };
    std::unordered_set<const rtl::TCollectionItem*> FUnread;
    std::unordered_map<const rtl::TCollectionItem*, TKeyed> FKeyOf;
    int FFreeFrom = 1;
    std::unordered_map<std::string, std::vector<const TqlrStyleItem*>> FHolders;
};

TqlrStyleItem::TqlrStyleItem(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection), FFont(std::make_unique<gui::TFont>()), FFrame(std::make_unique<TqlrFrame>())
{
    // Its font is written, read and scripted by its properties' names.
    gui::DescribeGraphicsClasses();
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(gui::clBlack);
    FFont->SetCharset(gui::DEFAULT_CHARSET);
}

bool TqlrStyleItem::NameHeldByAnother(const std::string& v) const
{
    // An empty name is no name: any number of items may lack one.
    rtl::TCollection* c = Collection();
    if (!c || v.empty()) return false;
    if (auto* styles = dynamic_cast<TqlrStyles*>(c)) return styles->NameHeldByAnother(this, v);
    for (int i = 0; i < c->Count(); ++i) {
        auto* other = static_cast<TqlrStyleItem*>(c->Items(i));
        if (other != this && rtl::AnsiCompareText(other->Name(), v) == 0) return true;
    }
    return false;
}

void TqlrStyleItem::SetName(const std::string& v)
{
    if (NameHeldByAnother(v)) throw rtl::Exception("Duplicate name");
    TakeName(v);
}

// The look is copied; the name only where no other item of the list holds
// it, as SetName allows: two styles of one name are a file no reader takes.
void TqlrStyleItem::Assign(const rtl::TPersistent* source)
{
    if (auto* s = dynamic_cast<const TqlrStyleItem*>(source)) {
        if (!NameHeldByAnother(s->FName)) TakeName(s->FName);
        FColor = s->FColor;
        FFont->Assign(s->Font());
        FFrame->Assign(s->Frame());
    }
}

void TqlrStyleItem::CreateUniqueName()
{
    if (auto* styles = dynamic_cast<TqlrStyles*>(Collection())) {
        TakeName("Style" + std::to_string(styles->FNames->FreeStyleNumber()));
        return;
    }
    int n = 1;
    while (NameHeldByAnother("Style" + std::to_string(n))) ++n;
    TakeName("Style" + std::to_string(n));
}

void TqlrStyleItem::TakeName(const std::string& v)
{
    FName = v;
    if (auto* styles = dynamic_cast<TqlrStyles*>(Collection())) styles->FNames->Renamed(this);
}

TqlrStyles::TqlrStyles(TqlrReport* report)
    : rtl::TCollection(TqlrStyleItem::StaticClassInfo()), FReport(report), FNames(std::make_unique<TNameIndex>())
{
}

// The items are freed by the collection after the index is gone: it hears
// of them no more.
TqlrStyles::~TqlrStyles() = default;

void TqlrStyles::Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action)
{
    if (action == rtl::TCollectionNotification::cnAdded) FNames->Joined(item);
    else FNames->Left(item);
    rtl::TCollection::Notify(item, action);
}

bool TqlrStyles::NameHeldByAnother(const TqlrStyleItem* item, const std::string& name) const
{
    for (const TqlrStyleItem* holder : FNames->Holders(name))
        if (holder != item) return true;
    return false;
}

// The first item of the list holding the name: the index's one holder, or
// the list walked where several (or none, for the empty name) may hold it.
TqlrStyleItem* TqlrStyles::Find(const std::string& name) const
{
    if (!name.empty()) {
        const std::vector<const TqlrStyleItem*>& holders = FNames->Holders(name);
        if (holders.empty()) return nullptr;
        if (holders.size() == 1) return const_cast<TqlrStyleItem*>(holders.front());
    }
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiCompareText(Item(i)->Name(), name) == 0) return Item(i);
    return nullptr;
}

void TqlrStyles::GetList(rtl::TStringList& list) const
{
    list.Clear();
    for (int i = 0; i < Count(); ++i) list.Add(Item(i)->Name());
}

void TqlrStyles::CheckJoin(const rtl::TCollectionItem* item) const
{
    auto* style = dynamic_cast<const TqlrStyleItem*>(item);
    if (style && !style->Name().empty() && Find(style->Name())) throw rtl::Exception("Duplicate name");
}

void TqlrStyles::CheckNamesHeldOnce() const
{
    TStyleNames names;
    for (int i = 0; i < Count(); ++i) names.Take(Item(i)->Name());
}

void TqlrStyles::SaveToXMLItem(TqlrXMLItem* item)
{
    CheckNamesHeldOnce();
    item->SetName("style");
    item->SetProp("Name", FName);
    TqlrXMLSerializer serializer(nullptr);
    for (int i = 0; i < Count(); ++i) {
        TqlrXMLItem* child = item->Add();
        child->SetName("item");
        std::string text = serializer.ObjToXML(Item(i));
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        child->SetText(text);
    }
}

namespace {

// A style file is damaged, and refused before anything changes, when its
// name or an item holds a reference to no character, or an item names a
// style another item names (compared as the list compares them, so every
// naming the list accepts reads back; an item without a Name, or with an
// empty one, is an item of no name, as Add gives and earlier files hold).
void CheckStyleItems(const TqlrXMLItem* style, bool oldFormat)
{
    if (!XMLReferencesValid(style->Text()))
        throw TqlrInvalidXMLException(
            "Damaged style file: its name holds an unknown entity or a reference to no character");
    TStyleNames names;
    for (int i = 0; i < style->Count(); ++i) {
        const TqlrXMLItem* child = style->Items(i);
        if (!rtl::SameText(child->Name(), "item")) continue;
        CheckListFileItem(*child, i, "style file");
        names.Take(NameAttribute(child->Text(), oldFormat));
    }
}

} // namespace

void TqlrStyles::LoadFromXMLItem(TqlrXMLItem* item, bool oldXMLFormat)
{
    Clear();
    FName = NameAttribute(item->Text(), oldXMLFormat);
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOldFormat(oldXMLFormat);
    for (int i = 0; i < item->Count(); ++i) {
        TqlrXMLItem* child = item->Items(i);
        if (!rtl::SameText(child->Name(), "item")) continue;
        serializer.XMLToObj(child->Text(), Add());
    }
    Apply();
}

void TqlrStyles::SaveToStream(rtl::TStream& stream)
{
    TqlrXMLDocument doc;
    doc.SetAutoIndent(true);
    SaveToXMLItem(doc.Root());
    doc.SaveToStream(stream);
}

void TqlrStyles::LoadFromStream(rtl::TStream& stream)
{
    // The file is read whole first: damage raises and keeps the styles.
    TqlrXMLDocument doc;
    doc.LoadFromStream(stream);
    if (doc.CutOff()) throw TqlrInvalidXMLException(kCutOffMessage);
    if (!rtl::SameText(doc.Root()->Name(), "style"))
        throw TqlrInvalidXMLException("Not a style: the document is \"" + doc.Root()->Name() + "\"");
    CheckStyleItems(doc.Root(), doc.OldVersion());
    Clear();
    LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TqlrStyles::SaveToFile(const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

void TqlrStyles::LoadFromFile(const std::string& fileName)
{
    rtl::TFileStream f(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    LoadFromStream(f);
}

void TqlrStyles::Apply()
{
    if (!FReport) return;
    for (TqlrComponent* c : FReport->AllObjects()) {
        auto* memo = dynamic_cast<TqlrCustomMemoView*>(c);
        if (!memo || memo->Style().empty()) continue;
        if (TqlrStyleItem* item = Find(memo->Style())) memo->ApplyStyle(item);
        else memo->SetStyle("");
    }
}

namespace {

// The style sets of a sheet are found by name as IndexOf compares names: a
// second set of a name could never be reached.  The writer refuses such a
// sheet; the reader keeps both sets, the later one under a name of its own
// (files written before the writer refused them hold such sheets).  An
// empty name is no name, as in a style set.
class TStyleSetNames {
public:
    void Take(const std::string& name)
    {
        if (!TryTake(name))
            throw TqlrInvalidXMLException("Duplicate style set name \"" + name + "\" in the style sheet");
    }
    bool TryTake(const std::string& name) { return name.empty() || FKeys.insert(rtl::AnsiCaseKey(name)).second; }
    // "<name> (n)" for the first n from 2 that no set holds, taken.  The
    // search for a name goes on where its last one ended: n repeats of one
    // name take n steps, not n * n.
    std::string TakeFreeVariant(const std::string& name)
    {
        int& n = FNextVariant.try_emplace(rtl::AnsiCaseKey(name), 2).first->second;
        for (;; ++n) {
            std::string variant = name + " (" + std::to_string(n) + ")";
            if (TryTake(variant)) return variant;
        }
    }

private:
    std::unordered_set<std::string> FKeys;
    std::unordered_map<std::string, int> FNextVariant;
};

} // namespace

TqlrStyles* TqlrStyleSheet::Add()
{
    FItems.push_back(std::make_unique<TqlrStyles>(nullptr));
    return FItems.back().get();
}

int TqlrStyleSheet::IndexOf(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiCompareText(Items(i)->Name(), name) == 0) return i;
    return -1;
}

TqlrStyles* TqlrStyleSheet::Find(const std::string& name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
}

void TqlrStyleSheet::GetList(rtl::TStringList& list) const
{
    list.Clear();
    for (int i = 0; i < Count(); ++i) list.Add(Items(i)->Name());
}

void TqlrStyleSheet::SaveToStream(rtl::TStream& stream)
{
    TqlrXMLDocument doc;
    doc.SetAutoIndent(true);
    doc.Root()->SetName("stylesheet");
    TStyleSetNames names;
    for (int i = 0; i < Count(); ++i) names.Take(Items(i)->Name());
    for (int i = 0; i < Count(); ++i) Items(i)->SaveToXMLItem(doc.Root()->Add());
    doc.SaveToStream(stream);
}

void TqlrStyleSheet::LoadFromStream(rtl::TStream& stream)
{
    // The file is read whole first: damage raises and keeps the sheet.
    TqlrXMLDocument doc;
    doc.LoadFromStream(stream);
    if (doc.CutOff()) throw TqlrInvalidXMLException(kCutOffMessage);
    // Another document is no style sheet: taken as an empty one, the next
    // save would replace it.
    if (!rtl::SameText(doc.Root()->Name(), "stylesheet"))
        throw TqlrInvalidXMLException("Not a style sheet: the document is \"" + doc.Root()->Name() + "\"");
    for (int i = 0; i < doc.Root()->Count(); ++i) {
        const TqlrXMLItem* style = doc.Root()->Items(i);
        if (rtl::SameText(style->Name(), "style")) CheckStyleItems(style, doc.OldVersion());
    }
    std::vector<std::unique_ptr<TqlrStyles>> read;
    for (int i = 0; i < doc.Root()->Count(); ++i) {
        TqlrXMLItem* child = doc.Root()->Items(i);
        if (!rtl::SameText(child->Name(), "style")) continue;
        read.emplace_back(std::make_unique<TqlrStyles>(nullptr))->LoadFromXMLItem(child, doc.OldVersion());
    }
    // Every name the file holds first: a repeat renamed takes none of them,
    // so each set the file names once keeps its name.
    TStyleSetNames names;
    std::vector<TqlrStyles*> repeats;
    for (const auto& set : read)
        if (!names.TryTake(set->Name())) repeats.push_back(set.get());
    std::vector<std::string> notes;
    for (TqlrStyles* set : repeats) {
        const std::string renamed = names.TakeFreeVariant(set->Name());
        notes.push_back("The style sheet holds two style sets named \"" + set->Name() + "\": the later one is named \"" +
                        renamed + "\".");
        set->SetName(renamed);
    }
    FItems.swap(read);
    FLoadNotes.swap(notes);
}

void TqlrStyleSheet::SaveToFile(const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

void TqlrStyleSheet::LoadFromFile(const std::string& fileName)
{
    rtl::TFileStream f(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    LoadFromStream(f);
}

} // namespace qlr
