// Report variables: the named values report expressions refer to, in one
// ordered list grouped into categories (a variable whose name begins with a
// blank heads a category), with a small XML file of their own; and
// TqlrArray, the same items keyed by any value's text.
//
// The rule a caller must know: names compare ignoring case, and SetVariable
// of a new name appends it at the very end, so it falls into the last
// category; AddVariable puts it into a named category.
//
// Example:
//   qlr::TqlrVariables vars;
//   vars.SetVariable("Title", rtl::Variant("'Solar eclipses';"));
//   vars.GetVariable("TITLE");          // the same variable
//   vars.SaveToFile("report.vars");      // <variables><item Name="Title" .../>
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Collections.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"
#include "report/qlrXML.h"

namespace qlr {

class TqlrVariable : public rtl::TCollectionItem {
    RTL_CLASS(TqlrVariable, rtl::TCollectionItem)
public:
    explicit TqlrVariable(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& v);
    const rtl::Variant& Value() const { return FValue; }
    void SetValue(const rtl::Variant& v) { FValue = v; }
    void Assign(const rtl::TPersistent* source) override;

private:
    std::string FName;
    rtl::Variant FValue = rtl::Variant::Null();
};

class TqlrXMLSerializer;

// The XML attributes of one variable, written and read alike by every file
// that holds variables (the variables file, a template, an heir's file): an
// Empty value or an empty text is written as Value="" and reads back as
// Empty; a Null value is not written and reads back as Null.
//
// The report reads a value back as a text it evaluates: a date is written
// as an expression of the script that gives the same date (its parts, or
// its day count added to the day 0), which the display text is not.  A
// number the script would read as another kind or value (a whole or
// negative-zero double, a single, a currency, an integer of another size
// than Integer) is written as its exact digits with ValueKind="<kind>" and
// read back as a value of that kind.
//
// A value no file can hold (an array, an automation object, a reference to
// an object of this program, a NaN or an infinity) is refused, naming the variable, unless the
// text is a copy the report reads back within the program (a run's
// set-aside template, a template kept to be put back): that copy leaves the
// value out, and TqlrKeptValues puts every value back, as held, once the
// copy is read.
enum class TqlrUnwritable { Refuse, LeaveOut };
std::string VariableToXML(TqlrXMLSerializer& serializer, TqlrVariable* variable,
                          TqlrUnwritable unwritable = TqlrUnwritable::Refuse);
void VariableFromXML(TqlrXMLSerializer& serializer, const std::string& text, TqlrVariable* variable);

class TqlrVariables : public rtl::TCollection {
    RTL_CLASS(TqlrVariables, rtl::TCollection)
public:
    TqlrVariables();
    ~TqlrVariables() override;
    TqlrVariable* Add() { return static_cast<TqlrVariable*>(rtl::TCollection::Add()); }
    TqlrVariable* Insert(int index) { return static_cast<TqlrVariable*>(rtl::TCollection::Insert(index)); }
    TqlrVariable* GetItem(int index) const { return static_cast<TqlrVariable*>(Items(index)); }

    int IndexOf(const std::string& name) const;
    // Null when absent.
    rtl::Variant GetVariable(const std::string& name) const;
    void SetVariable(const std::string& name, const rtl::Variant& value);
    // Into an existing category only (nothing happens otherwise).
    void AddVariable(const std::string& category, const std::string& name, const rtl::Variant& value);
    void DeleteVariable(const std::string& name);
    void DeleteCategory(const std::string& name);
    void GetCategoriesList(rtl::TStringList& list, bool clearList = true) const;
    // An empty category lists the variables before the first header.
    void GetVariablesList(const std::string& category, rtl::TStringList& list) const;

    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(rtl::TStream& stream);
    // A damaged item (an unknown entity, a reference to no character)
    // raises TqlrInvalidXMLException and leaves the list as it was.
    void LoadFromXMLItem(TqlrXMLItem* item, bool oldXMLFormat = false);
    void SaveToFile(const std::string& fileName);
    void SaveToStream(rtl::TStream& stream);
    // Raises before anything is written when a variable's value is one no
    // file can hold (see VariableToXML).
    void SaveToXMLItem(TqlrXMLItem* item);
    void CheckWritable() const;
    // The index of the category's heading, -1 when the list has none.
    int CategoryIndex(const std::string& category) const;

protected:
    void Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action) override;

private:
    friend class TqlrVariable;
    // The items by their names' AnsiCaseKey, so that a name is found
    // without walking the list.
    class TNameIndex;
    int ListedCategoryIndex(const std::string& category) const;
    // The first variable of the list called name (case ignored); null when none.
    TqlrVariable* Find(const std::string& name) const;
    std::unique_ptr<TNameIndex> FNames;
};

// What kind of value the variable holds that no file can hold: empty when
// a file can hold it.
std::string UnwritableValueKind(const rtl::Variant& value);
// Raises rtl::Exception naming the variable when no file can hold its value.
void CheckVariableWritable(const TqlrVariable& variable);

// Every value of a list, by position and name, exactly as held: taken
// before an in-process copy is written and put back into the list read
// from it.  The copy's text gives a value back as a text the report
// evaluates (a date as its expression, a number as its digits) and leaves
// out the values no file can hold; the values put back are the ones held,
// of their own kind, bit for bit.
class TqlrKeptValues {
public:
    static TqlrKeptValues Take(const TqlrVariables& variables);
    // Each value goes back to the variable of its position when that one
    // still bears its name.
    void PutBack(TqlrVariables& variables) const;
    bool Empty() const { return FValues.empty(); }

private:
    struct TValue {
        int Index;
        std::string Name;
        rtl::Variant Value;
    };
    std::vector<TValue> FValues;
};

class TqlrArray : public rtl::TCollection {
    RTL_CLASS(TqlrArray, rtl::TCollection)
public:
    TqlrArray();
    // Keys compare as text ignoring case: 1 and "1" are the same key.
    int IndexOf(const rtl::Variant& name) const;
    rtl::Variant GetVariable(const rtl::Variant& name) const;
    void SetVariable(const rtl::Variant& name, const rtl::Variant& value);
    TqlrVariable* GetItem(int index) const { return static_cast<TqlrVariable*>(Items(index)); }
};

} // namespace qlr
