// The report XML serializer: the attribute text of an object's published
// properties (ObjToXML / XMLToObj), whole component trees as XML elements
// (WriteRootComponent / ReadRootComponent) and one-line component texts
// (WriteComponentStr / ReadComponentStr).  This is the template format.
//
// The rule a caller must know: reading never stops at a bad attribute or an
// unregistered class -- the messages collect in Errors(), which the caller
// reads; references between components are kept as fix-ups and resolved
// by name after everything is read.
//
// Example: copy the attributes of one memo to another.
//
//   qlr::TqlrXMLSerializer s(nullptr);
//   std::string text = s.ObjToXML(memo1);      // ' Left="10" Top="8" ...'
//   s.XMLToObj(text, memo2);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrXML.h"

namespace qlr {

class TqlrComponent;
class TqlrReport;
class TqlrDataSet;

struct TqlrFixupItem {
    rtl::TObject* Obj = nullptr;
    const rtl::TPropInfo* PropInfo = nullptr;
    std::string Value;
};

// The most objects one template or one prepared page may hold (its root
// included): far more than a printed page shows, few enough that a hostile
// file cannot make the reader build objects for minutes or gigabytes.  A
// larger tree is refused by the reader before any object is made, and by
// the writers (a template, a prepared report, a page written back by
// ModifyPage) before anything is written, with the same message.
constexpr int kMaxComponents = 100000;
inline constexpr const char* kTooManyObjectsMessage = "Invalid file format: more than 100000 objects";

// The deepest a tree of report objects may be, its root at level 1.  A
// prepared page sits two levels deep in its file (under the prepared report
// and its list of pages): every tree the engine can make is written and
// read back within the file's depth.  A parent refuses a child that would
// reach beyond it (so that no routine walking a tree runs out of stack),
// and the reader refuses a file that nests deeper, with the same message.
constexpr int kMaxObjectDepth = kXMLMaxDepth - 2;
inline const std::string kTooDeepMessage =
    "Report objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels";
// An element that would put an object under itself or one of its children.
inline constexpr const char* kInsideItselfMessage = "An object cannot be placed inside itself";
inline constexpr const char* kBadReferenceMessage =
    "The file is damaged: an element holds an unknown entity or a reference to no character";
inline constexpr const char* kMisplacedMessage = "The file is damaged: this object cannot stand under";
// An element whose name belongs to an object outside the tree being read
// (in another report, or elsewhere in the report when a part of it is read).
inline constexpr const char* kNameOutsideMessage = "The name belongs to an object outside the one being read";
// An element whose name belongs to an object of another class read before.
inline constexpr const char* kNameOfAnotherClassMessage = "The name belongs to an object of another class:";
// An object an heir added whose name its parent template has taken since:
// the heir's object is read under a new name, given after this text.
inline constexpr const char* kNameTakenByParentMessage = "The name now belongs to an object of the parent template; "
                                                         "the heir's own object is renamed";

// An heir's inherited element whose object its parent template no longer
// holds (deleted or renamed there since): the heir's changes to it go with
// it, and its own objects under it are kept under the nearest object read.
inline std::string InheritedGoneMessage(const std::string& name)
{
    return name + ": The parent template no longer holds this inherited object; the heir's changes to it are dropped";
}
// An heir's element that names an inherited object of no name by a place
// no writer gives, or by one an element before it took.
inline constexpr const char* kPlaceMalformedMessage =
    "The file is damaged: the name is no place of an inherited object; the element is not read";
inline constexpr const char* kPlaceTakenMessage =
    "An element before this one names the same inherited object; this one is not read";
// Why an heir's own object is not read where it stood: the inherited
// object holding it was not read into.
enum class TKeptUnderReason { Gone, Taken, OtherClass, Damaged };
// The own object (child) and the object it is kept under (place) are named
// as every message names an object (ObjectLabel); gone is the label of the
// inherited object it stood in.
std::string KeptUnderMessage(const TqlrComponent* child, const std::string& gone, const TqlrComponent* place,
                             TKeptUnderReason reason = TKeptUnderReason::Gone);
// An inherited object of no name (label) under an heir's element refused
// for its place (holder, its label): the parent holds it still, but the
// heir's changes to it are not read, for the holder's reason.
std::string UnderRefusedMessage(const std::string& label, const std::string& holder, TKeptUnderReason reason);

// The step both readers of an heir (its template text and its form data)
// take for an inherited element whose object is gone under parent: nullptr
// when the report's parent chain was not read whole (the element and all
// it holds are left unread, and the report is marked so); else the object
// the heir's own objects under it are kept under, with InheritedGoneMessage
// in errors when the heir had changed it (heldChanges).
TqlrComponent* PlaceUnderGoneInherited(TqlrComponent* parent, TqlrComponent* root, const std::string& gone,
                                       bool heldChanges, rtl::TStringList& errors);

// The Name an object takes from an element's attribute text, decoded as
// XMLToObj decodes it (an old-format document holds it as UTF-8 bytes); ""
// when the text has none.
std::string NameAttribute(const std::string& attributes, bool oldFormat);
// A currency's text with every digit it holds (value * 10000 given): the
// fixed point's four decimals, trailing zeros dropped.
std::string CurrencyText(int64_t scaled);
// The value of the attribute name (case ignored; the last of that name)
// in an element's attribute text, decoded; "" when the text has none.
std::string AttributeValue(const std::string& attributes, std::string_view name);

// Whether the tree under item (item included) holds more elements than
// kMaxComponents; counted without recursion, stopping at the limit.
bool TooManyComponents(const TqlrXMLItem* item);
// The names the elements under item hold (item's own too), in lower case.
std::set<std::string> NamesIn(const TqlrXMLItem* item);

// The first name two elements under item share (case ignored; item's own
// left out), or "" when each name is held once.  The reader finds an
// object by its name: a second element of one name would be read onto the
// first's object and one object lost, so a template holding one is damaged.
std::string NameHeldTwice(const TqlrXMLItem* item);
// The name given cut as every label is (CappedForLabel).
std::string NameHeldTwiceMessage(const std::string& name);

// Raises the error of a name held twice (as SetName does) when two objects
// under root share a name (case ignored): the reader would find the second
// by its name and lose the first.
void CheckNamesHeldOnce(TqlrComponent* root);

class TqlrXMLSerializer {
public:
    // stream: the document stream of the whole-document operations (may be
    // nullptr for the text operations).
    explicit TqlrXMLSerializer(rtl::TStream* stream);
    ~TqlrXMLSerializer();
    TqlrXMLSerializer(const TqlrXMLSerializer&) = delete;
    TqlrXMLSerializer& operator=(const TqlrXMLSerializer&) = delete;

    // Sorted, each message once.
    const rtl::TStringList& Errors() const { return FErrors; }
    rtl::TStringList& Errors() { return FErrors; }
    // Where references are resolved and components are found by name.
    TqlrComponent* Owner() const { return FOwner; }
    void SetOwner(TqlrComponent* owner) { FOwner = owner; }
    bool SerializeDefaultValues() const { return FSerializeDefaultValues; }
    void SetSerializeDefaultValues(bool value) { FSerializeDefaultValues = value; }
    // Properties (by their written name, "Font.Name" for a part's) that
    // ObjToXML leaves out, whatever their values.
    void LeaveOut(const std::string& name) { FLeftOut.insert(name); }
    bool OldFormat() const { return FOldFormat; }
    void SetOldFormat(bool value) { FOldFormat = value; }
    // Supplies the ancestor of an inherited component while writing.
    std::function<void(const std::string& name, TqlrComponent*& ancestor)> OnGetAncestor;
    // Each object of heir is written over its parent's object of the same
    // name (the parent report for heir itself), as the reader of heir
    // starts from; an object the parent lacks, as without a parent.  Does
    // nothing when heir has no parent loaded.
    void CompareWithParentOf(TqlrReport* heir);

    // The attribute text (each pair preceded by one blank); add prefixes
    // every name, ancestor's values count as defaults.
    std::string ObjToXML(rtl::TObject* obj, const std::string& add = "", rtl::TObject* ancestor = nullptr);
    void XMLToObj(const std::string& s, rtl::TObject* obj);

    // Without item, a whole indented document is written to the stream.
    void WriteRootComponent(TqlrComponent* root, bool saveChildren = true, TqlrXMLItem* item = nullptr,
                            bool streaming = false);
    // Without item, the whole document is loaded from the stream first.
    void ReadRootComponent(TqlrComponent* root, TqlrXMLItem* item = nullptr);

    std::string WriteComponentStr(TqlrComponent* c);
    // The component a text describes, created with root as owner; nullptr
    // for a blank text.  An unregistered class raises EClassNotFound.
    TqlrComponent* ReadComponentStr(TqlrComponent* root, const std::string& s, bool dontFixup = false);
    void WriteComponent(TqlrComponent* c);
    TqlrComponent* ReadComponent(TqlrComponent* root);
    void ReadPersistentStr(TqlrComponent* root, rtl::TObject* obj, const std::string& s);

    void CopyFixupList(std::vector<TqlrFixupItem>* fixList) const;
    void FixupReferences();
    void ClearFixups() { FFixups.clear(); }
    const std::vector<TqlrFixupItem>& Fixups() const { return FFixups; }
    // Points the pending references to each old name (lower case, case
    // ignored in the references) at its new one, each reference looked up
    // once: a new name is never renamed again as an old one.
    void RenameFixups(const std::map<std::string, std::string>& renamed);

    // The name a reference to c is written under (empty when it cannot be
    // reached from the owner).
    std::string ComponentFullName(rtl::TComponent* c) const;

private:
    // pristine: a new object of obj's class (or its part), whose values the
    // reader starts from when there is no ancestor.
    // reading: over an ancestor, a copy of its values to which each value
    // written is applied as the reader applies it (see OverAncestorToXML);
    // firstPass: references are written in the first pass only.
    std::string ObjToXMLFrom(rtl::TObject* obj, const std::string& add, rtl::TObject* ancestor,
                             rtl::TObject* pristine, rtl::TObject* reading, bool firstPass);
    std::string OverAncestorToXML(TqlrComponent* obj, const std::string& add, TqlrComponent* ancestor);
    std::unique_ptr<TqlrComponent> ReaderStart(TqlrComponent* obj, TqlrComponent* ancestor);
    std::unique_ptr<TqlrComponent> PlainCopy(TqlrComponent* c);
    // What the reader's parent of obj holds when obj is made under it: a
    // copy of obj's parent below the report; null for an object on the
    // report or on none, or when a parent cannot be copied.
    TqlrComponent* ReaderParent(const TqlrComponent* obj);
    TqlrComponent* StandIn(TqlrComponent* original);
    // Without an ancestor: a new object of c's class made under its
    // reader's parent, as the reader makes it, where that starts otherwise
    // than Pristine(c); else Pristine(c).
    rtl::TObject* ReaderStartsFrom(const TqlrComponent* c);
    void ReleaseStandIns();
    std::string PropertiesToXML(rtl::TObject* obj, const std::string& add, rtl::TObject* ancestor,
                                rtl::TObject* pristine, rtl::TObject* reading, bool firstPass);
    void DefinedPropertiesToXML(std::string& result, rtl::TObject* obj, const std::string& add,
                                rtl::TObject* base, rtl::TObject* reading);
    static bool ReadBeforeAll(const rtl::TObject* obj, const std::string& name);
    void Emit(std::string& result, rtl::TObject* reading, const std::string& add, const std::string& localName,
              const std::string& text);
    // A new component of the class, made once per serializer; null when the
    // class cannot be made without an owner.
    rtl::TObject* Pristine(const TqlrComponent* c);
    void ApplyAttribute(rtl::TObject* obj, const std::string& name, const std::string& value);
    // place: for an inherited object of no name, the name its element
    // gives it: "#<k>" under the holder the parent template put it in, its
    // whole place there (AncestorPlace) under another; and ancestor the
    // parent template's object at that place, which it is written over (as
    // the reader finds it); else "" and null.
    void WriteItem(TqlrComponent* c, TqlrXMLItem* item, bool isRoot, bool saveChildren, bool streaming,
                   const std::string& place = std::string(), TqlrComponent* ancestor = nullptr);
    void WriteChildren(TqlrComponent* c, TqlrXMLItem* item, bool streaming, TqlrComponent* ancestor);
    // The parent template's object of c's name; null when there is none or
    // no parent is compared with.
    TqlrComponent* AncestorByName(const TqlrComponent* c);
    // The parent template's object at a whole place ("Band1#2", "#0#1"),
    // from an index of the parent's places made once per serializer.
    TqlrComponent* AncestorAtPlace(const std::string& place);
    TqlrReport* FParentTemplate = nullptr;
    std::optional<std::map<std::string, TqlrComponent*>> FAncestorPlaces;
    // An object's inherited children of no name, by their places in the
    // parent template under it: an element names one by "#<k>", or an
    // older file by the k-th element of no name.  Holder: the object's own
    // place as a holder of such children; none for one of the heir's own.
    // Held: the holder stands in the report, so that its places name the
    // objects the report holds (not so under an element not read into).
    // Refused: under an element refused for its place (damaged, taken, of
    // another class), that element's label and why: the reason its
    // inherited children are not read either.
    struct TRefusedHolder {
        std::string Label;
        TKeptUnderReason Reason;
    };
    struct TNamelessInherited {
        std::optional<std::string> Holder;
        bool Held = false;
        int NextUnnamed = 0;
        std::optional<TRefusedHolder> Refused;
    };
    // Why an element's place names no object it may be read into.
    enum class TPlaceMiss { None, Malformed, Taken, Gone, OtherClass };
    // The parent's object an element names by its place, with that whole
    // place (or, under an holder of no place, the element's name and the
    // object it stands in: not Whole) and, when not None, why it is not read
    // into: Object is the parent's object of another class for OtherClass.
    struct TByPlace {
        TqlrComponent* Object = nullptr;
        std::string Place;
        TPlaceMiss Miss = TPlaceMiss::None;
        bool Whole = true;
    };
    // The inherited object of no name an element of class cls (any when
    // empty) names by its place, taken once per read.
    TByPlace TakeByPlace(const std::string& name, const std::string& cls, TNamelessInherited* nameless,
                         TqlrComponent* parent, TqlrComponent* root);
    TByPlace TakeByRelativePlace(const std::string& name, TNamelessInherited* nameless, TqlrComponent* parent,
                                 TqlrComponent* root);
    TByPlace TakeByWholePlace(const std::string& name, TqlrComponent* root);
    static TKeptUnderReason KeptUnderReason(TPlaceMiss miss);
    static std::string PlaceMissMessage(const TqlrXMLItem* item, const std::string& name, const TByPlace& found,
                                        const std::string& label, const TRefusedHolder* refused);
    // Reads an inherited element that names its object by place into that
    // object; one it names none, or none it may take, is reported and the
    // heir's own objects under it kept (ReadUnderGone).
    TqlrComponent* ReadByPlace(TqlrXMLItem* item, const std::string& name, TqlrComponent* parent,
                               TqlrComponent* root, std::vector<TqlrComponent*>& loaded, int depth,
                               TNamelessInherited* nameless);
    std::set<const TqlrComponent*> FTakenByPlace;
    // The inherited objects of no name the report read into held when the
    // first one was named by its place, by their places: made once per read.
    std::optional<std::map<std::string, TqlrComponent*>> FHeldPlaces;
    TqlrComponent* HeldAtPlace(const std::string& place, TqlrComponent* root);
    // The object the element read or found, null when it was skipped.
    // nameless: the parent's inherited objects of no name, where the
    // element stands among the parent's own elements.
    TqlrComponent* ReadItem(TqlrXMLItem* item, TqlrComponent* parent, TqlrComponent* root,
                            std::vector<TqlrComponent*>& loaded, int depth, TNamelessInherited* nameless = nullptr);
    TqlrComponent* ReadItemInto(TqlrXMLItem* item, TqlrComponent* c, TqlrComponent* root,
                                std::vector<TqlrComponent*>& loaded, int depth, bool taken, bool byPlace);
    void ReadChildren(TqlrXMLItem* item, TqlrComponent* c, TqlrComponent* root, std::vector<TqlrComponent*>& loaded,
                      int depth);
    // Reads what the heir holds under an inherited element whose object is
    // gone (label names it, message says why, "" for nothing to say): its
    // own objects under the nearest object read (parent), the inherited
    // ones where the parent template put them.  holder: the element's place
    // as a holder of places of no name, none when it has none; reason: why
    // its object was not read into, said of each own object kept and, but
    // for Gone, of each inherited one under it.
    void ReadUnderGone(TqlrXMLItem* item, TqlrComponent* parent, TqlrComponent* root,
                       std::vector<TqlrComponent*>& loaded, int depth, const std::string& label,
                       const std::string& message, const std::optional<std::string>& holder,
                       TKeptUnderReason reason);
    TqlrComponent* FileObjectNamed(const std::string& name, const rtl::TClassInfo* cls, TqlrComponent* parent,
                                   TqlrComponent* root, bool& skip);
    bool MoveUnder(TqlrComponent* c, TqlrComponent* parent);
    // Whether the element of class cls named name is an heir's own object
    // whose name an object of the parent template holds.
    bool TakenByParent(const std::string& name, const rtl::TClassInfo* cls) const;
    void GiveUniqueName(TqlrComponent* c, const std::string& taken);
    // A reference to a name renamed in this read: the new name.
    std::string RenamedInRead(const std::string& name) const;
    void GiveUniqueUserName(TqlrComponent* c);
    void RelistRenamedDataSets(TqlrComponent* root);
    // The component of cls (any when null) a reference names: the report's
    // objects first, then the components around it; nullptr when none.
    rtl::TComponent* FindReference(const std::string& name, const rtl::TClassInfo* cls) const;

    rtl::TStringList FErrors;
    std::vector<TqlrFixupItem> FFixups;
    TqlrComponent* FOwner = nullptr;
    rtl::TStream* FStream;
    bool FSerializeDefaultValues = false;
    bool FOldFormat = false;
    std::set<std::string> FLeftOut;
    // The text read marks inherited objects (an heir's file, not a whole
    // copy): an element of a class is then an object of the heir's own.
    bool FHeirText = false;
    // The object being read under a new name: the name its element holds
    // is not applied.
    const rtl::TObject* FRenamed = nullptr;
    // The object an element names by its place: the element's Name is no name of it.
    const rtl::TObject* FFoundByPlace = nullptr;
    // An heir's file being read: the names its elements hold (lower case),
    // the heir's objects renamed (old name in lower case to new), and the
    // data sets given a new user name, with their old one.
    std::set<std::string> FFileNames;
    std::map<std::string, std::string> FRenames;
    std::vector<std::pair<std::string, TqlrDataSet*>> FUserRenames;
    std::map<const rtl::TClassInfo*, std::unique_ptr<TqlrComponent>> FPristine;
    // Stand-ins of the parents written under (see ReaderParent) and the new
    // objects made under them, in the order made: each one's parent before
    // it.  Kept while a tree is written, else for one ObjToXML.
    std::vector<std::unique_ptr<TqlrComponent>> FStandInsHeld;
    std::map<const TqlrComponent*, TqlrComponent*> FStandIns;
    std::map<std::pair<const TqlrComponent*, const rtl::TClassInfo*>, TqlrComponent*> FMadeUnder;
    class WriteScope;
    int FWriteDepth = 0;
    // Off in the plain copies that stand in for parents: a copy is not
    // written against parents of its own.
    bool FModelParents = true;
};

} // namespace qlr
