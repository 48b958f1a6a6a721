// Where the parent template put each inherited object of no name an heir
// holds: the places an heir's file names such objects by.

#include "report/qlrHeirPlaces.h"

#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"

#include <algorithm>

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

TqlrComponent* TqlrXMLSerializer::AncestorAtPlace(const std::string& place)
{
    const std::size_t mark = place.find('#');
    if (mark == 0 || mark == std::string::npos) return nullptr;
    TqlrComponent* found = nullptr;
    if (const auto handler = OnGetAncestor) handler(place.substr(0, mark), found);
    for (std::size_t at = mark; found && at < place.size();) {
        const std::size_t next = std::min(place.find('#', at + 1), place.size());
        const int k = PlaceUnder(place.substr(0, next), place.substr(0, at));
        const std::vector<TqlrComponent*> nameless = NamelessChildrenOf(found);
        found = k >= 0 && k < static_cast<int>(nameless.size()) ? nameless[static_cast<std::size_t>(k)] : nullptr;
        at = next;
    }
    return found;
}

TqlrComponent* TqlrXMLSerializer::TakeByPlace(const std::string& name, TNamelessInherited* nameless,
                                              TqlrComponent* root)
{
    TqlrComponent* found = nullptr;
    if (name.empty() || name[0] == '#') {
        if (!nameless || !nameless->Holder) return nullptr;
        const int k = name.empty() ? nameless->NextUnnamed++ : PlaceUnder(*nameless->Holder + name, *nameless->Holder);
        if (k < 0 || k >= static_cast<int>(nameless->Objects.size())) return nullptr;
        found = nameless->Objects[static_cast<std::size_t>(k)];
    } else {
        // Moved by the heir to another holder: found where it stands now.
        for (TqlrComponent* c : root->AllObjects())
            if (NamelessInherited(c) && c->AncestorPlace() == name && !FTakenByPlace.count(c)) {
                found = c;
                break;
            }
    }
    if (!found || !FTakenByPlace.insert(found).second) return nullptr;
    return found;
}

} // namespace qlr
