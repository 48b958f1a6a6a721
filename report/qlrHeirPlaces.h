// The places an heir's file names inherited objects of no name by: each
// keeps where the parent template put it (TqlrComponent::AncestorPlace),
// "<holder>#<k>", so that what the heir deletes or moves shifts no other.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qlr {

class TqlrComponent;

// An inherited object an heir's file names by its place: it has no name.
bool NamelessInherited(const TqlrComponent* c);
// The children of no name of a parent template's object, in its order.
std::vector<TqlrComponent*> NamelessChildrenOf(const TqlrComponent* ancestor);
// The place an object gives the inherited children of no name the parent
// template put in it; none for an object of no name of the heir's own.
std::optional<std::string> PlaceAsHolder(const TqlrComponent* c);
// k of a place "<holder>#<k>"; -1 when the place is not directly under holder.
int PlaceUnder(const std::string& place, const std::string& holder);

} // namespace qlr
