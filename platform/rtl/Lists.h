// TList (untyped pointers) and TStringList (texts with objects, sorting,
// name=value pairs, delimited texts, files).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/FrontGapVector.h"
#include "platform/rtl/HeldBytes.h"
#include "platform/rtl/TieredVector.h"

namespace rtl {

class TStream;

// A list of pointers it does not own.  Index errors raise EListError
// "List index out of bounds (<index>)".
class TList : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    void SetCount(int count);
    void* Items(int index) const;
    void SetItems(int index, void* item);
    // A number the caller keeps with an item (0 unless set; setting the
    // item clears it): a script keeps the handle of the object it stored,
    // to tell the object from a later one at the same address.
    int32_t ItemRef(int index) const;
    void SetItemRef(int index, int32_t ref);
    void* operator[](int index) const { return Items(index); }
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);       // index it had, or -1
    int IndexOf(void* item) const;
    void* Extract(void* item);    // removes without freeing; nullptr if absent
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Clear() { FItems.clear(); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    // compare returns < 0, 0, > 0.
    void Sort(const std::function<int(void*, void*)>& compare);
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int capacity) { FItems.reserve(capacity); }

private:
    void Check(int index) const;
    struct Slot {
        void* p = nullptr;
        int32_t ref = 0;
    };
    // A list used as a queue or a stack moves no other item.
    TFrontGapVector<Slot> FItems;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// What a string list's OnChange reports (TStringList::LastChange): one item
// inserted at Index (an Add too), deleted from Index or given a new text
// at Index; scAll for any other change, and for the end of an update,
// after which the owner reads the list whole.
enum class TStringsChangeKind { scAll, scInserted, scDeleted, scChanged };
struct TStringsChange {
    TStringsChangeKind Kind = TStringsChangeKind::scAll;
    int Index = -1;
};

class TStringList : public TPersistent {
public:
    TStringList() = default;
    explicit TStringList(std::initializer_list<std::string> items);

    int Count() const { return static_cast<int>(FItems.size()); }
    // Index errors raise EStringListError "List index out of bounds (<i>)".
    const std::string& Strings(int index) const;
    void SetStrings(int index, const std::string& s);
    const std::string& operator[](int index) const { return Strings(index); }
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* obj);
    // A number the caller keeps with an item's object, as TList::ItemRef.
    int32_t ObjectRef(int index) const;
    void SetObjectRef(int index, int32_t ref);

    // In a sorted list Add puts the text at its place and obeys Duplicates
    // (dupError raises EStringListError "String list does not allow
    // duplicates"; dupIgnore returns the existing index).
    int Add(const std::string& s);
    int AddObject(const std::string& s, TObject* obj);
    void AddStrings(const TStringList& other);
    // Insert into a sorted list raises EStringListError
    // "Operation not allowed on sorted list".
    void Insert(int index, const std::string& s);
    void InsertObject(int index, const std::string& s, TObject* obj);
    void Delete(int index);
    void Clear();
    // Exchange, Move, SetStrings and CustomSort of a sorted list raise as
    // Insert does; Assign into it and SetValues keep it sorted.
    void Exchange(int a, int b);
    void Move(int from, int to);
    int IndexOf(const std::string& s) const;
    int IndexOfObject(TObject* obj) const;
    // Binary search of a sorted list: true when found; index is where s is
    // or would go.
    bool Find(const std::string& s, int& index) const;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    // name=value pairs.
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char c)
    {
        FNameValueSeparator = c;
        DropNameIndex();
    }
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(const std::string& name) const;
    // Setting "" removes the pair; an absent name is added.
    void SetValues(const std::string& name, const std::string& value);
    int IndexOfName(const std::string& name) const;

    // Delimited texts: items separated by Delimiter; an item holding the
    // delimiter, the quote or (unless StrictDelimiter) a blank is quoted.
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char c) { FDelimiter = c; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char c) { FQuoteChar = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // CommaText: DelimitedText with "," and '"' and blanks as separators.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // Lines joined by LineBreak ("\n"), the last one terminated too.
    std::string Text() const;
    // Splits at "\n", "\r\n" or "\r".  The lines are built before the
    // list changes, so a split that fails leaves the list as it was.
    void SetText(std::string_view text);
    // The lines SetText makes of text, and the bytes a line takes in the
    // list besides its characters: what a caller that bounds the memory
    // a split may take checks first.
    static std::size_t LineCount(std::string_view text);
    static std::size_t LineOverhead();
    const std::string& LineBreak() const { return FLineBreak; }
    void SetLineBreak(std::string lb) { FLineBreak = std::move(lb); }

    // Files are written in UTF-8.  Loads decode the bytes as text
    // (DecodeStreamText: a byte-order mark of UTF-8 or UTF-16 chooses the
    // encoding, bytes that are not UTF-8 are text of the ANSI page) and
    // split lines as SetText does; a save refuses a list that has a line
    // holding "\r" or "\n" (EStringListError "Line <i> holds a line
    // break: ..."), before it writes anything, since it would load back as
    // more lines.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    void Assign(const TPersistent* source) override;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    // The change OnChange is firing for: an owner that mirrors the list
    // (a list widget) applies just that change.
    //     list.OnChange = [&](TObject*) { Mirror(list.LastChange()); };
    const TStringsChange& LastChange() const { return FLastChange; }

    std::vector<std::string> ToVector() const;

protected:
    int CompareStrings(const std::string& a, const std::string& b) const;
    void Changed(TStringsChange change = {});
    void Changing();

private:
    // A line counts in the bytes values hold (VariantHeldBytes), its text
    // and the item's own bytes: a script's lists, of empty lines too, are
    // bounded with its other values.
    struct Item {
        Item(std::string text, TObject* o = nullptr, int32_t r = 0) : s(std::move(text)), obj(o), ref(r) { Count(); }
        Item(const Item& o) : s(o.s), obj(o.obj), ref(o.ref) { Count(); }
        Item(Item&&) noexcept = default;
        Item& operator=(const Item& o)
        {
            s = o.s, obj = o.obj, ref = o.ref;
            Count();
            return *this;
        }
        Item& operator=(Item&&) noexcept = default;
        void SetText(const std::string& text)
        {
            s = text;
            Count();
        }
        void Count() { held.Set(s.size() + kLineBytes); }
        std::string s;
        TObject* obj = nullptr;
        int32_t ref = 0;
        THeldShare held;
    };
    // What a line holds besides its text: its own block with the
    // allocator's share, and its slot in the list.
    static constexpr std::size_t kLineBytes = sizeof(Item) + 3 * sizeof(void*);
    void CheckIndex(int index) const;
    // Raises EStringListError "Operation not allowed on sorted list" for a
    // change that would put an item elsewhere than its sorted place.
    void CheckSortable() const;
    bool KeepsOrderAt(int i, const std::string& line) const;
    void ReplaceSorted(int i, std::string line);
    bool FindOther(const std::string& s, int skip, int& index) const;
    void AssignSorted(const TStringList& other);
    // Raises EStringListError naming the first line that holds a line
    // break (it would load back as more than one line).
    void CheckSavable() const;
    void SortItems();
    // Adds items as one Add each would, in one pass and one sort.
    void AddItems(std::vector<Item> items);
    void MergeSorted(std::vector<Item> items);
    // Clears the list and adds items, unless a sorted list refusing
    // duplicates would refuse one of them: then it raises with nothing
    // changed.
    void ReplaceItems(std::vector<Item> items);
    bool HoldsEqualItems(const std::vector<Item>& items) const;
    std::size_t FirstRefusedDuplicate(const std::vector<Item>& items, const std::vector<std::size_t>& order) const;
    struct UpdateScope;
    std::string JoinDelimited(char delimiter, char quoteChar, bool strict) const;
    void SplitDelimited(std::string_view text, char delimiter, char quoteChar, bool strict);

    // The name lookup of IndexOfName: the line's name as CompareStrings
    // matches it (the bytes, or the case-folded characters).
    std::string NameKey(std::string_view name) const;
    void BuildNameIndex() const;
    // Adds line index to the lookup when its name has none yet.
    void IndexName(int index) const;
    // Keeps the lookup across the change Changed reports when it still
    // holds (a line appended, a value set under the same name), or drops it.
    void FollowNameIndex(const TStringsChange& change);
    void DropNameIndex();

    // The lines' own blocks, by pointer, in blocks of about sqrt(n): an
    // insert or delete anywhere (a sorted Add, Delete(0), Insert(0)) moves
    // O(sqrt(n)) pointers, so a sorted list filled one Add at a time is not
    // quadratic.  An empty list allocates nothing.
    using TItems = TTieredVector<std::unique_ptr<Item>>;
    TItems FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    char FNameValueSeparator = '=';
    char FDelimiter = ',';
    char FQuoteChar = '"';
    bool FStrictDelimiter = false;
    std::string FLineBreak = "\n";
    int FUpdateCount = 0;
    TStringsChange FLastChange;
    // Name -> index of the first line of that name, built by IndexOfName
    // on a longer list and kept only while no change could move or rename
    // a line: Changing suspends it, Changed keeps it for an appended line
    // or a value set under its own name, and drops it otherwise.  Its
    // bytes count in what values hold.
    //     list.SetValues("k1", "a");   // the lookup gains k1 at the end
    //     list.Delete(0);              // the lookup is dropped
    mutable std::unique_ptr<std::unordered_map<std::string, int>> FNameIndex;
    mutable int FNameIndexLines = 0;     // the first lines it covers
    mutable bool FNameIndexSuspended = false;   // a change is under way
    bool FNameKept = false;              // the change under way keeps each line's name
    mutable THeldShare FNameIndexHeld;
};

using TStrings = TStringList;

} // namespace rtl
