// The script interpreter's own small XML dialect: grammars and intermediate
// code are trees of elements that carry a name, a raw attribute text and
// children, and nothing else (no text content, no namespaces, no DTD).
//
// The attribute text is kept exactly as it stands in the file (name="value"
// pairs separated by blanks, values escaped); Prop reads and writes single
// attributes in it.  Values escape only line feed, carriage return, the
// double quote and the angle brackets, as "&#NN;"; a lone ampersand stays
// as it is, which is why the general XML library is not used to read these
// documents.  All text is UTF-8.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace rtl {
class TObject;
}

namespace qs {

// Escapes LF, CR, '"', '<' and '>' as "&#NN;", and an ampersand that would
// start a reference ("&#", "&quot;") as "&#38;".
std::string EscapeAttribute(std::string_view s);
// Resolves "&#NN;" and "&quot;"; other ampersands stay.
std::string UnescapeAttribute(std::string_view s);

class TqsXMLItem {
public:
    TqsXMLItem();
    TqsXMLItem(const TqsXMLItem&) = delete;
    TqsXMLItem& operator=(const TqsXMLItem&) = delete;
    // Frees the subtree and leaves the parent's list.
    ~TqsXMLItem();

    // The items alive in the process (the script binding bounds what a
    // script may build by it).
    static int64_t LiveCount();

    // A new empty child appended at the end.
    TqsXMLItem* Add();
    // Appends an existing item, taking it out of its previous parent.
    void AddItem(TqsXMLItem* item);
    void InsertItem(int index, TqsXMLItem* item);
    // Index of the first child of that name (case ignored), or -1.
    int Find(std::string_view name) const;
    // That child; a missing one is appended (never nullptr).
    TqsXMLItem* FindItem(std::string_view name);
    TqsXMLItem* Root();
    bool PropExists(std::string_view name) const;
    int IndexOf(const TqsXMLItem* item) const;
    // Deep copy of name, attribute text, Data and subtree (nullptr copies
    // nothing after clearing).
    void Assign(const TqsXMLItem* item);
    void Clear();

    int Count() const { return static_cast<int>(SizeOf(FChildRoot)); }
    // The child at index (0 <= index < Count()).
    TqsXMLItem* Items(int index) const;
    // The children in order (a copy: a whole-list walk).
    std::vector<TqsXMLItem*> Children() const;
    // A walk of the children without a copy: the first child, and the
    // child after this one in its parent's list (nullptr after the last,
    // or for an item in no list).  A whole walk costs O(n).
    TqsXMLItem* FirstChild() const;
    TqsXMLItem* NextSibling() const;
    // The steps the child lists of this thread have taken (nodes visited
    // and linked): lets a test see that a list operation costs a few steps
    // per level of the list's tree, whatever the position.
    static int64_t ListSteps();
    // Attribute value by name (case ignored), unescaped; "" when absent.
    std::string Prop(std::string_view name) const;
    void SetProp(std::string_view name, std::string_view value);

    const std::string& Name() const { return FName; }
    void SetName(std::string v)
    {
        Renamed(std::exchange(FName, std::move(v)));
        Counted();
    }
    // The whole attribute text: values changed in place since it was last
    // read are written into it first (one pass over the text).
    const std::string& Text() const
    {
        if (FEdits) WriteEdits();
        return FText;
    }
    // Its length, without writing the values changed in place.
    size_t TextSize() const { return FText.size() + FEditGrowth; }
    void SetText(std::string v)
    {
        ReplaceText(std::move(v));
        Counted();
    }
    void* Data() const { return FData; }
    void SetData(void* d) { FData = d; }
    TqsXMLItem* Parent() const { return FParent; }
    // Detaches from the old parent's list and stores the reference only.
    void SetParent(TqsXMLItem* p);
    // The object that shows this item to a script, if any: kept here by
    // the script binding, so that the item's object is found, and a
    // subtree moves with its objects, without a look-up.  Never copied;
    // the binding frees the object before the item goes.
    rtl::TObject* View() const { return FView; }
    void SetView(rtl::TObject* v) { FView = v; }

private:
    friend class TqsXMLDocument;   // hands a freshly read tree to its root

    struct TPropSpan;
    // An attribute as it now reads: its text from its name on (a view of
    // FText, or of the value changed in place), the index's entry for it,
    // if it has one, and where it starts in FText (npos when absent).
    struct TFound {
        std::string_view from;
        TPropSpan* span = nullptr;
        size_t start = std::string::npos;
    };
    TFound Locate(std::string_view name) const;
    // By a search of the whole text, or through the index of a long text.
    TFound Scanned(std::string_view name) const;
    TFound Indexed(std::string_view name) const;
    void BuildIndex() const;
    // The steps of SetProp, ins the attribute's name="value" text: a new
    // attribute at the end of the text; ins in place of the attribute in
    // the whole text (the index dropped); ins kept as the span's waiting
    // edit (false, ins kept, when the index could not follow it).
    void AppendProp(std::string_view name, std::string ins);
    void ReplaceProp(std::string_view name, const std::string& ins);
    bool EditInPlace(TPropSpan& span, std::string_view name, std::string& ins);
    // Writes the values changed in place into FText, which moves the
    // indexed starts after them.
    void WriteEdits() const;
    // Drops the index, after writing its waiting changes into the text.
    void DropIndex();
    // Puts text in place of the attribute text, the index and its waiting
    // changes dropped.
    void ReplaceText(std::string text);
    void ForgetIndex();
    // The look-up of Find (case-folded name -> the children of that name in
    // list order): built on a look-up in a longer list, and kept as
    // children come, go and change names (when the first of a name goes,
    // the next one of that name is the first of its set); dropped when the
    // whole list changes.
    void BuildChildIndex() const;
    void ChildIndexAdd(TqsXMLItem* child);
    void ChildIndexRemove(const TqsXMLItem* child, std::string_view name);
    void DropChildIndex();
    // Tells the parent's look-up that this item, named old, was renamed.
    void Renamed(const std::string& old);
    void Detach();
    // The child list is a balanced tree of the children themselves (a
    // tree with random priorities, ordered by position, each node counting
    // its subtree): reading, finding the index of, taking out and putting
    // in a child at any position visit one path of the tree, so a list of
    // any length and any order of changes costs O(log n) per call.
    struct ListLink {
        TqsXMLItem* left = nullptr;
        TqsXMLItem* right = nullptr;
        TqsXMLItem* up = nullptr;   // the node above in the parent's tree
        uint32_t size = 1;          // the nodes of the subtree from here
        uint32_t priority = 0;      // above every node below it
        bool listed = false;        // in its parent's list (SetParent alone is not)
    };
    static uint32_t SizeOf(const TqsXMLItem* node) { return node ? node->FLink.size : 0; }
    // The position of a listed item in its parent's list.
    static uint32_t ListIndex(const TqsXMLItem* item);
    // Sets node's size and its children's up link from its children.
    static void Pull(TqsXMLItem* node);
    // Splits the tree below node at into its first count nodes and the rest.
    static void Split(TqsXMLItem* at, uint32_t count, TqsXMLItem*& first, TqsXMLItem*& rest);
    // The tree of first's nodes followed by rest's.
    static TqsXMLItem* Merge(TqsXMLItem* first, TqsXMLItem* rest);
    // The node after node in order, or nullptr.
    static const TqsXMLItem* NextInOrder(const TqsXMLItem* node);
    static const TqsXMLItem* FirstInOrder(const TqsXMLItem* node);
    // Puts item at index of this item's list (0..Count()).
    void Link(size_t index, TqsXMLItem* item);
    // Takes child out of this item's list.
    void Unlink(TqsXMLItem* child);
    void Append(TqsXMLItem* item);
    // Takes over from's list, its children now this item's.
    void AdoptList(TqsXMLItem& from);
    void Counted() const;

    void* FData = nullptr;
    rtl::TObject* FView = nullptr;
    TqsXMLItem* FChildRoot = nullptr;   // the top of this item's child list
    ListLink FLink;                     // this item's node in its parent's list
    std::string FName;
    TqsXMLItem* FParent = nullptr;
    mutable std::string FText;
    // Where each attribute name first starts in a long text (upper-cased
    // names -> ordinal, the rank of that start among the index's starts):
    // built on its first look-up, so that reading or adding many
    // attributes of one item does not search the whole text each time.  It
    // counts with the item's bytes, and a look-up with no room for it in
    // the value budget raises "Out of memory" instead of building it.
    //
    // A value changed while the index is kept is not written into FText:
    // the attribute's new name="value" text waits in its span, so that a
    // change of length moves nothing, and Text() writes every waiting
    // change in one pass.  Reads and further changes of that attribute use
    // the waiting text.
    //     item.SetProp("n5", "longer value");   // kept in n5's span
    //     item.Prop("N5");                        // read from the span
    //     item.Text();                            // the spans written into FText
    struct TPropSpan {
        size_t start;       // of the name in FText
        size_t end = 0;     // past the closing quote the edit replaces
        std::string edit;   // the attribute's new text, or empty
    };
    mutable std::unique_ptr<std::unordered_map<std::string, uint32_t>> FPropIndex;
    mutable std::vector<TPropSpan> FSpans;   // by ordinal, in the order of the text
    mutable size_t FIndexBytes = 0;          // what the index holds (IndexEntryBytes)
    mutable size_t FEdits = 0;               // spans with a waiting edit
    mutable size_t FEditBytes = 0;           // what their texts hold
    mutable std::ptrdiff_t FEditGrowth = 0;  // what they add to the text's length
    // The text hides a name the index holds inside a value (a value ending
    // in " name="): its values are then changed in the text itself.
    mutable bool FTangled = false;
    // The text's last value has no closing quote (a name appended closes it).
    mutable bool FOpenValue = false;
    // The children by name for Find, and what it holds (counted with the
    // item's bytes, as the attribute index is).
    //     item.FindItem("rec1");   // appended: the look-up gains rec1
    //     item.Items(0)->SetName("other");   // rec1 leaves it, other joins it
    //
    // A set orders its children by their positions in the list (IndexOf,
    // a walk up the list's tree): taking out or putting in other children
    // never changes the order of the rest, so the sets stay sorted.
    struct TByPosition {
        bool operator()(const TqsXMLItem* a, const TqsXMLItem* b) const { return ListIndex(a) < ListIndex(b); }
    };
    using TChildName = std::set<TqsXMLItem*, TByPosition>;
    mutable std::unique_ptr<std::unordered_map<std::string, TChildName>> FChildIndex;
    mutable size_t FChildIndexBytes = 0;
    // The item, with its node in the parent's list, its name and text count in
    // the bytes values hold (VariantHeldBytes): a script's trees are
    // bounded with its other values.
    mutable rtl::THeldShare FHeld;
};

// What an item holds besides its name and text: itself (with its node in
// its parent's list) and the allocator's share.
constexpr std::size_t kqsXMLItemBytes = sizeof(TqsXMLItem) + 2 * sizeof(void*);

// Raised for every format error: "Invalid file format".
// The nesting a reader accepts unless told otherwise.
constexpr int kqsXMLMaxDepth = 4000;

class EqsXMLError : public rtl::Exception {
public:
    using Exception::Exception;
};

class TqsXMLReader {
public:
    explicit TqsXMLReader(rtl::TStream& stream);
    // Puts the stream back right after the last byte consumed.
    ~TqsXMLReader();
    void ReadHeader();
    void ReadRootItem(TqsXMLItem* item);
    [[noreturn]] void RaiseException();
    // Nesting deeper than this is refused as an invalid file.
    int MaxDepth() const { return FMaxDepth; }
    void SetMaxDepth(int v) { FMaxDepth = v; }
    // The most items a read may add below the root item; one more raises
    // EOutOfMemory ("Out of memory").
    int64_t MaxItems() const { return FMaxItems; }
    void SetMaxItems(int64_t v) { FMaxItems = v; }

private:
    bool ReadByte(char& c) { return FBytes.Next(c); }
    // Reads the next tag into name and attribute text; false at the end.
    void ReadTag(std::string& name, std::string& text);
    void ReadItem(TqsXMLItem* item, int depth);
    void ReadContent(TqsXMLItem* item, int depth);
    static bool SplitEmpty(std::string& name, std::string& text);

    rtl::TByteReader FBytes;
    int FMaxDepth = kqsXMLMaxDepth;
    int64_t FMaxItems = INT64_MAX;
};

class TqsXMLWriter {
public:
    explicit TqsXMLWriter(rtl::TStream& stream);
    ~TqsXMLWriter();
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool v) { FAutoIndent = v; }
    void WriteHeader();
    // Checks the tree first (CheckWritable): nothing of it is written when
    // a part of it could not be read back.
    void WriteRootItem(TqsXMLItem* item);
    void Flush();
    // Raises EqsXMLError naming the first item of the tree that the reader
    // would read back otherwise: an empty name, a name with a blank, "<"
    // or ">", a name the reader takes for a comment ("!--..."), a closing
    // tag ("/...") or, on an item with attributes or children, an empty
    // element ("x/"); an attribute text with "<" or ">", or one ending in
    // "/" on an item with children.
    static void CheckWritable(const TqsXMLItem* root);

private:
    void WriteLn(std::string_view s, int level);
    void WriteStart(TqsXMLItem* item, int level);

    bool FAutoIndent = false;
    std::string FBuffer;
    rtl::TStream& FStream;
};

class TqsXMLDocument {
public:
    TqsXMLDocument();
    ~TqsXMLDocument();
    TqsXMLDocument(const TqsXMLDocument&) = delete;
    TqsXMLDocument& operator=(const TqsXMLDocument&) = delete;

    // Clears the root's children, keeping its name and attributes.
    void Clear();
    // A load in two steps, for a caller with its own state to change in
    // between: Read reads the document into read (its name, attribute
    // text and children) and leaves this document unchanged, also when it
    // raises; Take then puts that in place of the root's.
    void Read(rtl::TStream& stream, TqsXMLItem& read) const;
    void Take(TqsXMLItem& read);
    void LoadFromStream(rtl::TStream& stream);
    void SaveToStream(rtl::TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Convenience for in-memory documents.
    void LoadFromString(std::string_view text);
    std::string SaveToString();

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool v) { FAutoIndent = v; }
    // The deepest nesting a load accepts (the reader's default for the
    // intermediate code and grammars, whose readers recurse).
    int MaxDepth() const { return FMaxDepth; }
    void SetMaxDepth(int v) { FMaxDepth = v; }
    // The most items a load may read (the reader's MaxItems).
    int64_t MaxItems() const { return FMaxItems; }
    void SetMaxItems(int64_t v) { FMaxItems = v; }
    TqsXMLItem* Root() const { return FRoot; }

private:
    bool FAutoIndent = false;
    int FMaxDepth = kqsXMLMaxDepth;
    int64_t FMaxItems = INT64_MAX;
    TqsXMLItem* FRoot;
};

} // namespace qs
