// The places an heir's file names inherited objects of no name by: each
// keeps where the parent template put it (TqlrComponent::AncestorPlace),
// "<holder>#<k>", so that what the heir deletes or moves shifts no other.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlr {

class TqlrComponent;
class TqlrXMLItem;

// An inherited object an heir's file names by its place: it has no name.
bool NamelessInherited(const TqlrComponent* c);
// Visits every object under holder with the place the parent template gives
// it: one of no name is its holder's place and "#<k>" (k counting the
// objects of no name there), a named one "" and is the holder of its own
// children by its name.
void VisitPlaces(TqlrComponent* holder, const std::string& holderPlace,
                 const std::function<void(TqlrComponent*, const std::string&)>& visit);
// The children of no name of a parent template's object, in its order.
std::vector<TqlrComponent*> NamelessChildrenOf(const TqlrComponent* ancestor);
// The place an object gives the inherited children of no name the parent
// template put in it; none for an object of no name of the heir's own.
std::optional<std::string> PlaceAsHolder(const TqlrComponent* c);
// k of a place "<holder>#<k>"; -1 when the place is not directly under holder.
int PlaceUnder(const std::string& place, const std::string& holder);
// Whether an element's name is a place under the holder it stands in
// ("#<k>", or no name), not a whole place ("Band1#2", "##0#1").
bool NamesRelativePlace(const std::string& name);
// The name an element gives a whole place, and the place such a name gives.
std::string PlaceText(const std::string& place);
std::string PlaceOfText(const std::string& name);
// Whether a whole place is one a writer gives: a holder (none, or a name)
// and one or more "#<digits>", with no leading zero but in "0".
bool PlaceWellFormed(const std::string& place);
// The attribute an heir's element of an inherited object of no name keeps
// the object's class in: its place names the parent's object only while
// that is of the class (older files have none, and take any).
inline constexpr const char* kPlaceClassAttribute = "Class";
// Whether an heir's inherited element holds values of the heir's, beyond
// what names its object.
bool HoldsChanges(const TqlrXMLItem* item);
// text, or its first and last 100 bytes (whole UTF-8 characters) with "…"
// between: how every label in a message (a name, a class, a place) is cut.
std::string CappedForLabel(const std::string& text);
// How a message names an object of no name: its class (unknown for an
// older file's element: "Inherited object") and its place, each cut to its
// first and last 100 bytes when longer.
std::string PlaceLabel(const std::string& className, const std::string& place);
// How a message names an object: its name (cut as CappedForLabel cuts);
// one of no name by its class and its place in the parent template, or else
// the object it stands in.
std::string ObjectLabel(const TqlrComponent* c);
// How a message names an object of no name of the heir's own, of class
// className, standing in holder.
std::string OwnLabel(const std::string& className, const TqlrComponent* holder);

} // namespace qlr
