/*
 * Defines how an index definition is split, published, copied and turned into a sort text, and the
 * collection that holds the definitions. TIndexDefs::Add fills a new item through its setters, and
 * Find looks a definition up by name. Update hands the refresh to the owning in-memory data set,
 * so a data set type decides for itself whether its definitions are read again.
 */
#include "platform/db/IndexDefs.h"

#include "platform/db/DataSet.h"

#include "platform/rtl/Strings.h"

namespace db {

std::vector<std::string> SplitFieldNames(const std::string& list)
{
    std::vector<std::string> out;
    std::string cur;
    // The extra ";" flushes the last name; e.g. "DT; ;CatNo" gives {"DT", "CatNo"}, since the
    // blank entry is dropped.
    for (char c : list + ";") {
        if (c == ';') {
            if (!rtl::Trim(cur).empty()) out.push_back(rtl::Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

RTL_PUBLISHED(TIndexDef)
{
    c.Property("Name", &TIndexDef::Name, &TIndexDef::SetName);
    c.Property("Fields", &TIndexDef::Fields, &TIndexDef::SetFields);
    c.Property("DescFields", &TIndexDef::DescFields, &TIndexDef::SetDescFields);
    c.Property("Options", &TIndexDef::Options, &TIndexDef::SetOptions);
}

std::string TIndexDef::SortText() const
{
    const bool allDesc = FOptions.Contains(TIndexOption::ixDescending);
    std::vector<std::string> desc = SplitFieldNames(FDescFields);
    std::string out;
    for (const std::string& name : SplitFieldNames(FFields)) {
        // A field is descending if ixDescending is set or it is listed in DescFields (case
        // ignored); e.g. Fields "DT;CatNo", DescFields "DT" gives "[DT] DESC,[CatNo] ASC".
        bool d = allDesc;
        for (const std::string& x : desc)
            if (rtl::SameText(x, name)) d = true;
        if (!out.empty()) out += ",";
        out += "[" + name + "] " + (d ? "DESC" : "ASC");
    }
    return out;
}

void TIndexDef::Assign(const rtl::TPersistent* source)
{
    // Only another TIndexDef is copied field by field; any other source goes to the base class
    // Assign.
    if (auto* d = dynamic_cast<const TIndexDef*>(source)) {
        FName = d->FName;
        FFields = d->FFields;
        FDescFields = d->FDescFields;
        FOptions = d->FOptions;
        return;
    }
    rtl::TCollectionItem::Assign(source);
}

RTL_PUBLISHED(TIndexDefs) {}

TIndexDefs::TIndexDefs(rtl::TPersistent* owner)
    : rtl::TOwnedCollection(owner, TIndexDef::StaticClassInfo())
{
}

TIndexDef* TIndexDefs::Add(const std::string& name, const std::string& fields,
                           const std::string& descFields, TIndexOptions options)
{
    // The collection creates the item of the class given at construction, so the cast holds.
    auto* d = static_cast<TIndexDef*>(TCollection::Add());
    d->SetName(name);
    d->SetFields(fields);
    d->SetDescFields(descFields);
    d->SetOptions(options);
    return d;
}

TIndexDef* TIndexDefs::Find(const std::string& name) const
{
    // Linear search; the first match wins when names repeat.
    for (int i = 0; i < Count(); ++i)
        if (rtl::SameText(Items(i)->Name(), name)) return Items(i);
    return nullptr;
}

void TIndexDefs::Update()
{
    // Does nothing unless the owner is a TCustomMemDataSet.
    if (auto* ds = dynamic_cast<TCustomMemDataSet*>(GetOwner())) ds->UpdateIndexDefs();
}

} // namespace db
