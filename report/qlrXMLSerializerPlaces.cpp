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

// k of a place "<holder>#<k>"; -1 when the place is not directly under
// that holder.
int PlaceUnder(const std::string& place, const std::string& holder)
{
    if (place.size() <= holder.size() + 1 || place.compare(0, holder.size(), holder) != 0 ||
        place[holder.size()] != '#')
        return -1;
    const std::string digits = place.substr(holder.size() + 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

std::string ObjectLabel(const TqlrComponent* c)
{
    if (!c->Name().empty()) return c->Name();
    if (dynamic_cast<const TqlrReport*>(c) || !c->Parent()) return c->ClassName();
    const std::string label = c->ClassName() + " of no name";
    if (!c->AncestorPlace().empty()) return label + " at " + c->AncestorPlace();
    return label + " in " + ObjectLabel(c->Parent());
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

TqlrComponent* TqlrXMLSerializer::TakeByPlace(const std::string& name, TNamelessInherited* nameless,
                                              TqlrComponent* root)
{
    TqlrComponent* found = nullptr;
    if (NamesRelativePlace(name)) {
        if (!nameless || !nameless->Holder) return nullptr;
        const int k = name.empty() ? nameless->NextUnnamed++ : PlaceUnder(*nameless->Holder + name, *nameless->Holder);
        if (k < 0 || k >= static_cast<int>(nameless->Objects.size())) return nullptr;
        found = nameless->Objects[static_cast<std::size_t>(k)];
    } else {
        // Moved by the heir to another holder: found where it stands now.
        if (!FHeldPlaces) {
            FHeldPlaces.emplace();
            for (TqlrComponent* c : root->AllObjects())
                if (NamelessInherited(c) && !c->AncestorPlace().empty()) FHeldPlaces->emplace(c->AncestorPlace(), c);
        }
        const auto held = FHeldPlaces->find(PlaceOfText(name));
        if (held != FHeldPlaces->end()) found = held->second;
    }
    if (!found || !FTakenByPlace.insert(found).second) return nullptr;
    return found;
}

} // namespace qlr
