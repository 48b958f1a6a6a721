// Where the parent template put each inherited object of no name an heir
// holds: the places an heir's file names such objects by.

#include "report/qlrHeirPlaces.h"

#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"

#include <algorithm>
#include <map>

namespace qlr {

// An inherited object an heir's file names by its place: it has no name.
bool NamelessInherited(const TqlrComponent* c) { return c->IsAncestor() && c->Name().empty(); }

// The children of no name of a parent template's object, in its order: the
// objects an heir's "#<k>" elements under that object's heir are written over.
std::vector<TqlrComponent*> NamelessChildrenOf(const TqlrComponent* ancestor)
{
    std::vector<TqlrComponent*> found;
    if (ancestor)
        for (TqlrComponent* child : ancestor->Objects())
            if (child->Name().empty()) found.push_back(child);
    return found;
}

// The place an object gives the inherited children of no name the parent
// template put in it (theirs is it and "#<k>"): the report's is empty, a
// named object's its name, an inherited one's of no name its own place;
// none for one of no name of the heir's own, which the parent never held.
std::optional<std::string> PlaceAsHolder(const TqlrComponent* c)
{
    if (dynamic_cast<const TqlrReport*>(c)) return std::string();
    if (!c->Name().empty()) return c->Name();
    if (NamelessInherited(c) && !c->AncestorPlace().empty()) return c->AncestorPlace();
    return std::nullopt;
}

namespace {

// Digits of one "#<k>" as a writer gives them: no sign, no blank, and no
// leading zero but in "0" itself.
bool PlaceDigits(const std::string& digits)
{
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
           (digits[0] != '0' || digits.size() == 1);
}

} // namespace

// k of a place "<holder>#<k>"; -1 when the place is not directly under
// that holder.
int PlaceUnder(const std::string& place, const std::string& holder)
{
    if (place.size() <= holder.size() + 1 || place.compare(0, holder.size(), holder) != 0 ||
        place[holder.size()] != '#')
        return -1;
    const std::string digits = place.substr(holder.size() + 1);
    if (digits.size() > 9 || !PlaceDigits(digits)) return -1;
    return std::stoi(digits);
}

bool PlaceWellFormed(const std::string& place)
{
    const std::size_t first = place.find('#');
    if (first == std::string::npos) return false;
    for (std::size_t at = first; at != std::string::npos;) {
        const std::size_t next = place.find('#', at + 1);
        if (!PlaceDigits(place.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1)))
            return false;
        at = next;
    }
    return true;
}

namespace {

// How many bytes of a text a label keeps at each end of one it shortens.
constexpr std::size_t kLabelEnd = 100;

bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

// A hand-made place, name or class may be of any length, and a message
// line stays short.
std::string CappedForLabel(const std::string& text)
{
    if (text.size() <= 2 * kLabelEnd + 3) return text;
    std::size_t head = kLabelEnd, tail = text.size() - kLabelEnd;
    while (head > 0 && ContinuesCharacter(text[head])) --head;
    while (tail < text.size() && ContinuesCharacter(text[tail])) ++tail;
    return text.substr(0, head) + "\xE2\x80\xA6" + text.substr(tail);
}

std::string PlaceLabel(const std::string& className, const std::string& place)
{
    return (className.empty() ? std::string("Inherited object") : CappedForLabel(className)) + " of no name at " +
           CappedForLabel(place);
}

std::string ObjectLabel(const TqlrComponent* c)
{
    if (!c->Name().empty()) return CappedForLabel(c->Name());
    if (dynamic_cast<const TqlrReport*>(c) || !c->Parent()) return CappedForLabel(c->ClassName());
    if (!c->AncestorPlace().empty()) return PlaceLabel(c->ClassName(), c->AncestorPlace());
    return OwnLabel(c->ClassName(), c->Parent());
}

std::string OwnLabel(const std::string& className, const TqlrComponent* holder)
{
    return CappedForLabel(className) + " of no name in " + ObjectLabel(holder);
}

namespace {

// Why an object stood in is not read into, as a message about what stood in it says.
const char* HolderNotReadWhy(TKeptUnderReason reason)
{
    switch (reason) {
    case TKeptUnderReason::Taken: return "was named by an element before it";
    case TKeptUnderReason::OtherClass: return "is of another class in the parent template now";
    case TKeptUnderReason::Damaged: return "is named by no place of an inherited object";
    default: return "is gone from the parent template";
    }
}

} // namespace

std::string KeptUnderMessage(const TqlrComponent* child, const std::string& gone, const TqlrComponent* place,
                             TKeptUnderReason reason)
{
    return ObjectLabel(child) + ": The inherited object " + gone + " it stood in " + HolderNotReadWhy(reason) +
           "; kept under " + ObjectLabel(place);
}

std::string UnderRefusedMessage(const std::string& label, const std::string& holder, TKeptUnderReason reason)
{
    return label + ": The inherited object " + holder + " it stood in " + HolderNotReadWhy(reason) +
           "; the heir's changes to it are dropped";
}

void VisitPlaces(TqlrComponent* holder, const std::string& holderPlace,
                 const std::function<void(TqlrComponent*, const std::string&)>& visit)
{
    int k = 0;
    for (TqlrComponent* child : holder->Objects()) {
        const bool nameless = child->Name().empty();
        const std::string place = nameless ? holderPlace + "#" + std::to_string(k++) : std::string();
        visit(child, place);
        VisitPlaces(child, nameless ? place : child->Name(), visit);
    }
}

// A place under the holder the element stands in: "#<k>", or no name at all
// (older files name the k-th by the k-th element of no name).
bool NamesRelativePlace(const std::string& name)
{
    return name.empty() || (name[0] == '#' && name.find('#', 1) == std::string::npos);
}

// A whole place whose nearest named holder is the report starts with "#";
// it is written after one more "#" so that one of one level ("#3") is not
// read as the place under the element's holder.
std::string PlaceText(const std::string& place) { return !place.empty() && place[0] == '#' ? "#" + place : place; }

// The whole place an element's name gives; older files wrote a place under
// the report without the extra "#", which reads the same past one level.
std::string PlaceOfText(const std::string& name) { return name.compare(0, 2, "##") == 0 ? name.substr(1) : name; }

TqlrComponent* TqlrXMLSerializer::AncestorAtPlace(const std::string& place)
{
    if (!FParentTemplate) return nullptr;
    if (!FAncestorPlaces) {
        FAncestorPlaces.emplace();
        VisitPlaces(FParentTemplate, std::string(), [this](TqlrComponent* c, const std::string& place) {
            if (!place.empty()) FAncestorPlaces->emplace(place, c);
        });
    }
    const auto found = FAncestorPlaces->find(place);
    return found == FAncestorPlaces->end() ? nullptr : found->second;
}

TqlrComponent* TqlrXMLSerializer::HeldAtPlace(const std::string& place, TqlrComponent* root)
{
    if (!FHeldPlaces) {
        FHeldPlaces.emplace();
        for (TqlrComponent* c : root->AllObjects())
            if (NamelessInherited(c) && !c->AncestorPlace().empty()) FHeldPlaces->emplace(c->AncestorPlace(), c);
    }
    const auto held = FHeldPlaces->find(place);
    return held == FHeldPlaces->end() ? nullptr : held->second;
}

// "#<k>" under the holder the element stands in (older files: the k-th
// element of no name there).  The object is the one the parent put at that
// place, wherever an earlier element moved it: one moved away is taken,
// not gone.
TqlrXMLSerializer::TByPlace TqlrXMLSerializer::TakeByRelativePlace(const std::string& name,
                                                                   TNamelessInherited* nameless,
                                                                   TqlrComponent* parent, TqlrComponent* root)
{
    TByPlace found;
    const std::string relative = name.empty() ? "#" + std::to_string(nameless->NextUnnamed++) : name;
    if (!nameless->Holder) {
        found.Place = relative + " in " + ObjectLabel(parent);
        found.Whole = false;
        found.Miss = PlaceWellFormed(relative) ? TPlaceMiss::Gone : TPlaceMiss::Malformed;
        return found;
    }
    found.Place = *nameless->Holder + relative;
    if (!PlaceWellFormed(relative)) found.Miss = TPlaceMiss::Malformed;
    else if (nameless->Held) found.Object = HeldAtPlace(found.Place, root);
    if (!found.Object && found.Miss == TPlaceMiss::None) found.Miss = TPlaceMiss::Gone;
    return found;
}

// A whole place: the heir moved the object to another holder, where it
// stands now.
TqlrXMLSerializer::TByPlace TqlrXMLSerializer::TakeByWholePlace(const std::string& name, TqlrComponent* root)
{
    TByPlace found;
    found.Place = PlaceOfText(name);
    if (!PlaceWellFormed(found.Place)) found.Miss = TPlaceMiss::Malformed;
    else if (!(found.Object = HeldAtPlace(found.Place, root))) found.Miss = TPlaceMiss::Gone;
    return found;
}

namespace {

// How a message names a malformed place: where its element stands, as a
// well-formed one under that holder is named.  A name that starts with its
// own named holder ("B2#x") says where already.
std::string MalformedPlaceLabel(const std::string& name, const std::optional<std::string>& holder,
                                const TqlrComponent* parent)
{
    const std::string place = PlaceOfText(name);
    if (place.empty() || place[0] != '#') return place;
    return holder ? *holder + place : place + " in " + ObjectLabel(parent);
}

} // namespace

TqlrXMLSerializer::TByPlace TqlrXMLSerializer::TakeByPlace(const std::string& name, const std::string& cls,
                                                           TNamelessInherited* nameless, TqlrComponent* parent,
                                                           TqlrComponent* root)
{
    TByPlace found = NamesRelativePlace(name) ? TakeByRelativePlace(name, nameless, parent, root)
                                              : TakeByWholePlace(name, root);
    if (found.Miss == TPlaceMiss::Malformed) {
        found.Place = MalformedPlaceLabel(name, nameless->Holder, parent);
        const std::string place = PlaceOfText(name);
        found.Whole = nameless->Holder || (!place.empty() && place[0] != '#');
    }
    if (found.Miss != TPlaceMiss::None) return found;
    if (!cls.empty() && !rtl::SameText(found.Object->ClassName(), cls)) found.Miss = TPlaceMiss::OtherClass;
    else if (!FTakenByPlace.insert(found.Object).second) found.Miss = TPlaceMiss::Taken;
    return found;
}

// Why an element's place was not read into, "" when there is nothing to
// say: an object gone or of another class now loses nothing of an heir
// that neither changed nor moved it.  Under an element refused for its
// place (refused), the parent still holds the object: the holder's reason
// is the one.
std::string TqlrXMLSerializer::PlaceMissMessage(const TqlrXMLItem* item, const std::string& name,
                                                const TByPlace& found, const std::string& label,
                                                const TRefusedHolder* refused)
{
    if (found.Miss == TPlaceMiss::Malformed) return label + ": " + kPlaceMalformedMessage;
    if (found.Miss == TPlaceMiss::Taken) return label + ": " + kPlaceTakenMessage;
    if (!HoldsChanges(item) && NamesRelativePlace(name)) return std::string();
    if (found.Miss == TPlaceMiss::Gone && refused) return UnderRefusedMessage(label, refused->Label, refused->Reason);
    if (found.Miss == TPlaceMiss::Gone) return InheritedGoneMessage(label);
    return label + ": The parent template holds a " + found.Object->ClassName() +
           " at this place now; the heir's changes to it are dropped";
}

TKeptUnderReason TqlrXMLSerializer::KeptUnderReason(TPlaceMiss miss)
{
    switch (miss) {
    case TPlaceMiss::Taken: return TKeptUnderReason::Taken;
    case TPlaceMiss::OtherClass: return TKeptUnderReason::OtherClass;
    case TPlaceMiss::Malformed: return TKeptUnderReason::Damaged;
    default: return TKeptUnderReason::Gone;
    }
}

TqlrComponent* TqlrXMLSerializer::ReadByPlace(TqlrXMLItem* item, const std::string& name, TqlrComponent* parent,
                                              TqlrComponent* root, std::vector<TqlrComponent*>& loaded, int depth,
                                              TNamelessInherited* nameless)
{
    const std::string cls = item->Prop(kPlaceClassAttribute);
    TNamelessInherited none;
    const TByPlace found = TakeByPlace(name, cls, nameless ? nameless : &none, parent, root);
    if (found.Miss == TPlaceMiss::None) {
        // One the heir moved goes where its element stands.
        if (!MoveUnder(found.Object, parent)) return nullptr;
        return ReadItemInto(item, found.Object, root, loaded, depth, false, true);
    }
    const std::string label = PlaceLabel(cls, found.Place);
    // One gone only as its holder was refused is not read for the holder's
    // reason, and so is all under it.
    const TRefusedHolder* refused = found.Miss == TPlaceMiss::Gone && nameless && nameless->Refused
                                        ? &*nameless->Refused
                                        : nullptr;
    const TRefusedHolder cause = refused ? *refused : TRefusedHolder{label, KeptUnderReason(found.Miss)};
    ReadUnderGone(item, parent, root, loaded, depth, cause.Label,
                  PlaceMissMessage(item, name, found, label, refused),
                  found.Whole ? std::optional<std::string>(found.Place) : std::nullopt, cause.Reason);
    return nullptr;
}

} // namespace qlr
