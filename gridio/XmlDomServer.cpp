// XmlDomServer: the "Microsoft.XMLDOM" stand-in.  The document is read in
// one pass by the pull reader into a compact tree of elements and texts
// (a grid's import of 100,000 records reads 30 MB); the tree keeps what the
// xml/ library's parser keeps of a document.
#include "gridio/XmlDomServer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gridio/TextChars.h"
#include "gridio/XmlPullReader.h"
#include "gridio/ZipArchive.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/OleClasses.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDomTexts.h"

namespace gridio {

namespace {

using rtl::Variant;

// ------------------------------------------------------------------ tree

// The document as a compact tree: one item per element or text, linked to
// its first child and next sibling; texts are pieces of the document's own
// bytes unless they hold references, which are resolved once into one
// block of resolved texts (no string object per text).
struct TDocumentTree {
    std::string Data;  // the document as UTF-8
    std::string Resolved;  // the texts that held references, resolved, one after another
    // Element and attribute names, each once; a deque, so that the views
    // the builder looks names up by stay valid as names are added.
    std::deque<std::string> Names;
    static constexpr int32_t kTextInData = -1, kTextResolved = -2;
    // 16 bytes an element or text, linked to its first child and next sibling.
    struct TItem {
        int32_t Name = kTextInData;  // the element's name, or the kind of text
        int32_t First = -1;  // an element's first child; a text's offset in Data or Resolved
        int32_t Next = -1;   // the next sibling
        uint32_t Extra = 0;  // an element's attributes (1 + index in AttrBlocks, 0 for none); a text's length
    };
    std::vector<TItem> Items;  // the root element is item 0
    std::vector<std::pair<int32_t, int32_t>> AttrBlocks;  // first index in Attributes, count
    // 16 bytes an attribute: its name and where its value is, as for a text.
    struct TAttribute {
        int32_t Name;
        int32_t Kind;  // kTextInData or kTextResolved
        int32_t Offset;
        uint32_t Length;
    };
    std::vector<TAttribute> Attributes;

    static bool IsText(const TItem& i) { return i.Name < 0; }
    std::string_view Piece(int32_t kind, int32_t offset, uint32_t length) const
    {
        const std::string& block = kind == kTextInData ? Data : Resolved;
        return std::string_view(block).substr(static_cast<size_t>(offset), length);
    }
    std::string_view Text(const TItem& i) const { return Piece(i.Name, i.First, i.Extra); }
    std::string_view Value(const TAttribute& a) const { return Piece(a.Kind, a.Offset, a.Length); }
    std::pair<int32_t, int32_t> AttrBlock(const TItem& i) const
    {
        return i.Extra ? AttrBlocks[i.Extra - 1] : std::pair<int32_t, int32_t>{0, 0};
    }
};
using TreePtr = std::shared_ptr<const TDocumentTree>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsBlankOnly(std::string_view s) { return std::all_of(s.begin(), s.end(), IsBlank); }

// The encoding name the declaration at the start of the document gives,
// empty without one.
std::string DeclaredEncoding(const std::string& bytes)
{
    if (bytes.compare(0, 2, "<?") != 0) return {};
    const size_t end = bytes.find("?>");
    const std::string decl = bytes.substr(0, end == std::string::npos ? 0 : end);
    const size_t at = rtl::UpperCase(decl).find("ENCODING");
    if (at == std::string::npos) return {};
    const size_t q = decl.find_first_of("\"'", at);
    if (q == std::string::npos) return {};
    const size_t close = decl.find(decl[q], q + 1);
    return close == std::string::npos ? std::string() : decl.substr(q + 1, close - q - 1);
}

// The document's bytes as UTF-8, decoded as the xml/ library decodes them:
// a byte-order mark names UTF-16 or UTF-8; without one a declaration naming
// UTF-8 keeps the bytes, anything else is read in the Windows ANSI page.
// UTF-8 is recognized by every spelling the grid's writer takes
// (XMLBytesOf: "UTF8", "utf-8", ...), where the library knows "UTF-8" alone.
std::string DecodeDocument(std::string bytes)
{
    auto starts = [&](std::string_view s) { return bytes.compare(0, s.size(), s) == 0; };
    const bool le = starts("\xFF\xFE"), be = starts("\xFE\xFF");
    if (le || be) {
        std::u16string wide;
        wide.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            wide += static_cast<char16_t>(le ? a | b << 8 : a << 8 | b);
        }
        return xml::WideToUtf8(wide);
    }
    if (starts("\xEF\xBB\xBF")) return bytes;
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return bytes;
    const std::string name = DeclaredEncoding(bytes);
    if (!name.empty() && XMLBytesOf(name) == TXMLBytes::xbUTF8) return bytes;
    return xml::CodePageToUtf8(bytes);
}

// What the parser keeps of an element's content: each text between two
// tags, one of blanks only where the element has no child tags at all;
// after child tags and a CR in the last text, the texts lose their
// trailing line breaks and blanks.
class TTreeBuilder {
public:
    explicit TTreeBuilder(TDocumentTree& tree) : FTree(tree) {}

    void Read(TXmlPullReader& x)
    {
        // Room for every item at once: a start tag is a "<" not followed
        // by "/", and most elements hold one text.
        const std::string_view data = x.Data();
        size_t tags = 0;
        for (size_t at = data.find('<'); at != std::string_view::npos; at = data.find('<', at + 1))
            if (at + 1 < data.size() && data[at + 1] != '/') ++tags;
        // Texts are placed by 32-bit offsets.
        if (data.size() > static_cast<size_t>(INT32_MAX)) throw rtl::Exception("Document larger than 2 GB");
        // Tens of megabytes for a large document, written once: in large
        // pages, which spares most of the page faults of filling them.
        FTree.Items.reserve(2 * tags);
        rtl::AdviseLargePages(FTree.Items.data(), FTree.Items.capacity() * sizeof(TDocumentTree::TItem));
        // An attribute has an "=" (texts may have more).
        if (const auto equals = static_cast<size_t>(std::count(data.begin(), data.end(), '=')); equals > 0) {
            FTree.AttrBlocks.reserve(std::min(tags, equals));
            FTree.Attributes.reserve(equals);
            rtl::AdviseLargePages(FTree.Attributes.data(), FTree.Attributes.capacity() * sizeof(TDocumentTree::TAttribute));
        }
        for (auto t = x.Next(); t != TXmlPullReader::tkDone; t = x.Next()) {
            switch (t) {
            case TXmlPullReader::tkStart: Start(x); break;
            case TXmlPullReader::tkEnd: End(); break;
            case TXmlPullReader::tkText: Text(x); break;
            default: break;
            }
            FLastEnd = x.Position();
        }
    }

private:
    struct TFrame {
        int32_t Item;
        int32_t Last = -1;  // the last child so far
        int32_t Run = -1;   // the text item since the last tag, not yet linked
        bool HasChildTags = false;
        bool CR = false;
    };

    int32_t NewItem(TDocumentTree::TItem item)
    {
        FTree.Items.push_back(item);
        return static_cast<int32_t>(FTree.Items.size() - 1);
    }

    void Append(TFrame& f, int32_t item)
    {
        if (f.Last < 0) FTree.Items[static_cast<size_t>(f.Item)].First = item;
        else FTree.Items[static_cast<size_t>(f.Last)].Next = item;
        f.Last = item;
    }

    // The pending text is kept unless it is blanks only and keepBlank is off.
    void Flush(TFrame& f, bool keepBlank)
    {
        if (f.Run < 0) return;
        if (keepBlank || !IsBlankOnly(FTree.Text(FTree.Items[static_cast<size_t>(f.Run)]))) Append(f, f.Run);
        else FTree.Items.pop_back();  // the run is always the last item made
        f.Run = -1;
    }

    // A tag inside the element (a comment or instruction too) ends its text.
    void ChildTag()
    {
        if (FStack.empty()) return;
        TFrame& f = FStack.back();
        Flush(f, false);
        f.CR = false;
        f.HasChildTags = true;
    }

    int32_t NameId(std::string_view name)
    {
        auto it = FNameIds.find(name);
        if (it != FNameIds.end()) return it->second;
        FTree.Names.emplace_back(name);
        const auto id = static_cast<int32_t>(FTree.Names.size() - 1);
        FNameIds.emplace(FTree.Names.back(), id);
        return id;
    }

    void Start(const TXmlPullReader& x)
    {
        ChildTag();
        TDocumentTree::TItem e;
        e.Name = NameId(x.QualifiedName());
        if (x.AttributeCount() > 0) {
            FTree.AttrBlocks.emplace_back(static_cast<int32_t>(FTree.Attributes.size()), x.AttributeCount());
            e.Extra = static_cast<uint32_t>(FTree.AttrBlocks.size());
            for (int i = 0; i < x.AttributeCount(); ++i) FTree.Attributes.push_back(KeepAttribute(x, i));
        }
        const int32_t item = NewItem(e);
        if (!FStack.empty()) Append(FStack.back(), item);
        // Readers of the tree walk it recursively: a document nested deeper
        // than any record list is refused rather than let them run out of stack.
        if (FStack.size() >= kMaxDepth) throw rtl::Exception("Elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
        FStack.push_back({item});
    }

    // The attribute's value is a piece of the document unless it holds
    // references; then it is resolved into the block of resolved texts.
    TDocumentTree::TAttribute KeepAttribute(const TXmlPullReader& x, int i)
    {
        const std::string_view raw = x.RawAttributeValue(i);
        const int32_t name = NameId(x.AttributeName(i));
        if (raw.find('&') == std::string_view::npos)
            return {name, TDocumentTree::kTextInData, static_cast<int32_t>(raw.data() - x.Data().data()),
                    static_cast<uint32_t>(raw.size())};
        CheckReferences(raw);
        const size_t at = FTree.Resolved.size();
        x.AppendAttributeValue(i, FTree.Resolved);
        CheckResolved(at);
        return {name, TDocumentTree::kTextResolved, static_cast<int32_t>(at), static_cast<uint32_t>(FTree.Resolved.size() - at)};
    }

    // A reference to a surrogate half names no character: the document is
    // refused, as one holding the half's bytes is.
    void CheckResolved(size_t at) const
    {
        if (FindNotText(std::string_view(FTree.Resolved).substr(at)))
            throw rtl::Exception("A character reference names a surrogate half, which is not a character");
    }

    // A character reference to what XML 1.0 cannot carry (a control
    // character other than tab, LF and CR, U+FFFF, past U+10FFFF, or digits
    // that name nothing) makes the document malformed: refused, never read
    // as text or as that character.  U+FFFE is read: the grid's export
    // wrote it so in an 8-bit file before it refused such a cell.
    static void CheckReferences(std::string_view raw)
    {
        for (size_t amp = raw.find("&#"); amp != std::string_view::npos; amp = raw.find("&#", amp + 2)) {
            const size_t semi = raw.find(';', amp);
            if (semi == std::string_view::npos) return;  // no reference: its text stays
            if (!NamesXmlCharacter(raw.substr(amp + 2, semi - amp - 2)))
                throw rtl::Exception("The character reference " + std::string(raw.substr(amp, semi - amp + 1)) +
                                     " names no character XML can carry");
        }
    }

    // Whether a reference's digits ("65", "x41") name a character XML
    // carries (a surrogate half is left to CheckResolved).
    static bool NamesXmlCharacter(std::string_view digits)
    {
        const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
        if (hex) digits.remove_prefix(1);
        if (digits.empty()) return false;
        uint32_t v = 0;
        for (char c : digits) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                               : -1;
            if (d < 0) return false;
            v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (v > 0x10FFFF) return false;
        }
        if (v >= 0xD800 && v <= 0xDFFF) return true;
        return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0x10FFFF && v != 0xFFFF);
    }

    // A new text item (not yet linked) for the text token.
    int32_t KeepText(const TXmlPullReader& x)
    {
        const std::string_view raw = x.RawText();
        const size_t offset = x.Position() - raw.size() - (x.IsCData() ? 3 : 0);
        TDocumentTree::TItem t;
        if (x.IsCData() || raw.find('&') == std::string_view::npos) {
            t = {TDocumentTree::kTextInData, static_cast<int32_t>(offset), -1, static_cast<uint32_t>(raw.size())};
        } else {
            // Resolved texts are never longer than the document.
            CheckReferences(raw);
            const size_t at = FTree.Resolved.size();
            x.AppendText(FTree.Resolved);
            CheckResolved(at);
            t = {TDocumentTree::kTextResolved, static_cast<int32_t>(at), -1,
                 static_cast<uint32_t>(FTree.Resolved.size() - at)};
        }
        return NewItem(t);
    }

    void Text(const TXmlPullReader& x)
    {
        // Something passed over since the last token (a comment, an
        // instruction) is a tag of the element.
        const size_t start = x.Position() - x.RawText().size() - (x.IsCData() ? 12 : 0);
        if (start != FLastEnd) ChildTag();
        if (x.IsCData()) {
            // A CDATA section is a child of its own, taken as it is.
            ChildTag();
            Append(FStack.back(), KeepText(x));
            return;
        }
        TFrame& f = FStack.back();
        f.Run = KeepText(x);
        if (x.RawText().find('\r') != std::string_view::npos) f.CR = true;
    }

    void End()
    {
        TFrame& f = FStack.back();
        Flush(f, !f.HasChildTags);
        if (f.HasChildTags && f.CR)
            for (int32_t c = FTree.Items[static_cast<size_t>(f.Item)].First; c >= 0;
                 c = FTree.Items[static_cast<size_t>(c)].Next) {
                TDocumentTree::TItem& item = FTree.Items[static_cast<size_t>(c)];
                if (!TDocumentTree::IsText(item)) continue;
                const std::string_view v = FTree.Text(item);
                size_t n = v.size();
                while (n > 0 && (v[n - 1] == '\r' || v[n - 1] == '\n' || v[n - 1] == ' ')) --n;
                item.Extra = static_cast<uint32_t>(n);
            }
        FStack.pop_back();
    }

    static constexpr size_t kMaxDepth = 1000;
    TDocumentTree& FTree;
    std::vector<TFrame> FStack;
    std::unordered_map<std::string_view, int32_t> FNameIds;  // views of FTree.Names' strings
    size_t FLastEnd = 0;
};

// ----------------------------------------------------------- late binding

// Read-only objects: property reads and calls share one member table.
class TReadOnlyDispatch : public rtl::IDispatchObject {
public:
    void SetProperty(const std::string& name, const std::vector<Variant>&, const Variant&) override
    {
        throw rtl::Exception("Member " + name + " cannot be set");
    }
    Variant Call(const std::string& name, const std::vector<Variant>& args) override
    {
        return GetProperty(name, args);
    }

protected:
    // Whether name is the member named in upper case, without regard to
    // case (member names are ASCII); no copy is made, as a large import
    // asks millions of times.
    static bool Is(const std::string& name, std::string_view upper)
    {
        if (name.size() != upper.size()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
        }
        return true;
    }
    [[noreturn]] static void Unknown(const std::string& name) { throw rtl::Exception("Unknown name " + name); }
};

// One DOM node: an element, a text or an attribute.
struct TNodeRef {
    TreePtr Tree;
    int32_t Item = 0;  // the element or text, or the attribute's element
    int32_t Attribute = -1;  // the attribute's index among the element's
    const TDocumentTree::TItem& I() const { return Tree->Items[static_cast<size_t>(Item)]; }
    bool IsText() const { return Attribute < 0 && TDocumentTree::IsText(I()); }
    bool IsElement() const { return Attribute < 0 && !TDocumentTree::IsText(I()); }
    const TDocumentTree::TAttribute& A() const
    {
        return Tree->Attributes[static_cast<size_t>(Tree->AttrBlock(I()).first + Attribute)];
    }
};

// The texts of an item and its descendants in document order.
void AppendItemText(const TDocumentTree& tree, int32_t item, std::string& t)
{
    const TDocumentTree::TItem& i = tree.Items[static_cast<size_t>(item)];
    if (TDocumentTree::IsText(i)) {
        t += tree.Text(i);
        return;
    }
    for (int32_t c = i.First; c >= 0; c = tree.Items[static_cast<size_t>(c)].Next) AppendItemText(tree, c, t);
}

std::string NodeText(const TNodeRef& n)
{
    if (n.Attribute >= 0) return std::string(n.Tree->Value(n.A()));
    std::string t;
    AppendItemText(*n.Tree, n.Item, t);
    return t;
}

// The children or the attributes of an element, found as they are asked
// for: counted once, and walked from the last item asked when the next one
// is asked (lists are read in order; a record list may hold 100,000).
class TNodeList : public TReadOnlyDispatch {
public:
    enum TKind { lkChildren, lkAttributes };
    TNodeList(TNodeRef parent, TKind kind) : FParent(std::move(parent)), FKind(kind)
    {
        if (kind == lkAttributes) FCount = FParent.Tree->AttrBlock(FParent.I()).second;
        else
            for (int32_t c = FirstChild(); c >= 0; c = NextOf(c)) ++FCount;
    }
    Variant GetProperty(const std::string& name, const std::vector<Variant>& args) override;

private:
    int32_t FirstChild() const { return FParent.IsElement() ? FParent.I().First : -1; }
    int32_t NextOf(int32_t item) const { return FParent.Tree->Items[static_cast<size_t>(item)].Next; }
    TNodeRef Item(int i)
    {
        if (FKind == lkAttributes) return {FParent.Tree, FParent.Item, i};
        if (FLastIndex < 0 || i < FLastIndex) {
            FLastIndex = 0;
            FLastItem = FirstChild();
        }
        for (; FLastIndex < i; ++FLastIndex) FLastItem = NextOf(FLastItem);
        return {FParent.Tree, FLastItem, -1};
    }

    TNodeRef FParent;
    TKind FKind;
    int FCount = 0;
    int FLastIndex = -1;
    int32_t FLastItem = -1;
};

// The attributes of an element without any: one list for all of them
// (a record list of leaf elements asks once per element).
class TEmptyNodeList : public TReadOnlyDispatch {
public:
    Variant GetProperty(const std::string& name, const std::vector<Variant>&) override
    {
        if (Is(name, "LENGTH")) return Variant(static_cast<int32_t>(0));
        if (Is(name, "ITEM")) return Variant::Null();
        Unknown(name);
    }
    static const Variant& Shared()
    {
        static const Variant list(std::make_shared<TEmptyNodeList>());
        return list;
    }
};

class TNode : public TReadOnlyDispatch {
public:
    explicit TNode(TNodeRef ref) : FRef(std::move(ref)) {}
    Variant GetProperty(const std::string& name, const std::vector<Variant>& args) override
    {
        if (Is(name, "NODENAME")) {
            if (FRef.Attribute >= 0) return Variant(FRef.Tree->Names[static_cast<size_t>(FRef.A().Name)]);
            if (FRef.IsText()) return Variant("#text");
            return Variant(FRef.Tree->Names[static_cast<size_t>(FRef.I().Name)]);
        }
        if (Is(name, "TEXT")) return Variant(NodeText(FRef));
        // Texts and attributes have no children (an empty list).
        if (Is(name, "CHILDNODES")) return Variant(std::make_shared<TNodeList>(FRef, TNodeList::lkChildren));
        if (Is(name, "ATTRIBUTES")) {
            if (!FRef.IsElement()) return Variant::Null();
            if (FRef.Tree->AttrBlock(FRef.I()).second == 0) return TEmptyNodeList::Shared();
            return Variant(std::make_shared<TNodeList>(FRef, TNodeList::lkAttributes));
        }
        Unknown(name);
    }

private:
    TNodeRef FRef;
};

Variant TNodeList::GetProperty(const std::string& name, const std::vector<Variant>& args)
{
    if (Is(name, "LENGTH")) return Variant(static_cast<int32_t>(FCount));
    if (Is(name, "ITEM")) {
        const int i = args.empty() ? -1 : args[0].AsInteger();
        if (i < 0 || i >= FCount) return Variant::Null();
        return Variant(std::make_shared<TNode>(Item(i)));
    }
    Unknown(name);
}

class TParseError : public TReadOnlyDispatch {
public:
    TParseError(int code, int line, std::string reason) : FCode(code), FLine(line), FReason(std::move(reason)) {}
    Variant GetProperty(const std::string& name, const std::vector<Variant>&) override
    {
        if (Is(name, "ERRORCODE")) return Variant(static_cast<int32_t>(FCode));
        if (Is(name, "LINE")) return Variant(static_cast<int32_t>(FLine));
        if (Is(name, "REASON")) return Variant(FReason);
        Unknown(name);
    }

private:
    int FCode, FLine;
    std::string FReason;
};

class TDocument : public TReadOnlyDispatch {
public:
    Variant GetProperty(const std::string& name, const std::vector<Variant>& args) override
    {
        if (Is(name, "LOAD")) return Variant(Load(args.empty() ? std::string() : args[0].AsString()));
        if (Is(name, "PARSEERROR")) return Variant(std::make_shared<TParseError>(FError, FLine, FReason));
        if (Is(name, "DOCUMENTELEMENT")) {
            if (!FTree) return Variant::Null();
            return Variant(std::make_shared<TNode>(TNodeRef{FTree, 0, -1}));
        }
        Unknown(name);
    }

private:
    // A file that cannot be read raises; a document that does not parse
    // gives an error code as the DOM reports one and the line where
    // reading stopped.
    bool Load(const std::string& file)
    {
        FTree.reset();
        FError = 0;
        FLine = 0;
        FReason.clear();
        auto tree = std::make_shared<TDocumentTree>();
        tree->Data = DecodeDocument(gridio::ReadWholeFile(file));  // one block of the file's size
        if (RefusedAsNotUTF8(tree->Data)) return false;
        TXmlPullReader x(tree->Data);
        try {
            TTreeBuilder(*tree).Read(x);
        } catch (const rtl::Exception& e) {
            FError = 1;
            FReason = e.Message();
            const std::string_view data = x.Data();
            const size_t end = std::min(x.Position(), data.size());
            FLine = 1 + static_cast<int>(std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            return false;
        }
        FTree = std::move(tree);
        return true;
    }

    // A document whose bytes were taken as UTF-8 (a mark or a declaration
    // names it) but are not is refused, as XML requires, at the line of the
    // first such byte: read byte for byte it would give the grid text that
    // is not UTF-8, or a surrogate half in its three-byte form, which the
    // grid's XML writer refuses.
    bool RefusedAsNotUTF8(std::string_view data)
    {
        const size_t at = FindNotText(data).At;
        if (at == std::string_view::npos) return false;
        FError = 1;
        FReason = "The document is declared UTF-8 but is not";
        FLine = 1 + static_cast<int>(std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        return true;
    }

    TreePtr FTree;
    int FError = 0;
    int FLine = 0;
    std::string FReason;
};

} // namespace

TXMLBytes XMLBytesOf(std::string_view encodingName)
{
    std::string key;
    for (const char ch : encodingName)
        if (ch != '-' && ch != '_' && ch != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (key == "UTF8") return TXMLBytes::xbUTF8;
    if (key == "ISO88591" || key == "LATIN1" || key == "L1" || key == "ISOLATIN1" || key == "ISOIR100" || key == "CP819" ||
        key == "IBM819")
        return TXMLBytes::xbLatin1;
    return TXMLBytes::xbAnsi;
}

void RegisterXmlDomServer()
{
    rtl::RegisterOleClass("Microsoft.XMLDOM", [] { return std::make_shared<TDocument>(); });
}

} // namespace gridio
