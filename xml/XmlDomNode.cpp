// The node: structure, attributes, values and binary values.
#include <algorithm>
#include <cctype>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

namespace xml {

// --- name rule ---------------------------------------------------------------

static bool IsAscii(std::string_view s)
{
    // Any byte of 0x80 or above, such as part of a UTF-8 multi-byte sequence, makes the string
    // non-ASCII.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

static char AsciiUpper(char c)
{
    // Only a to z are changed, so bytes at or above 0x80 compare unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Name comparison that ignores case. Equal strings match at once; two ASCII strings are compared
// byte by byte after upper-casing; anything else goes to rtl::AnsiSameText. For example "Root"
// matches "ROOT".
bool XmlSameName(std::string_view A, std::string_view B)
{
    if (A == B) return true;
    bool asciiA = IsAscii(A), asciiB = IsAscii(B);
    if (asciiA && asciiB) {
        // The ASCII fold maps one byte to one byte, so different lengths can never match.
        if (A.size() != B.size()) return false;
        for (size_t i = 0; i < A.size(); ++i)
            if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
        return true;
    }
    return rtl::AnsiSameText(A, B);
}

// --- attribute list ----------------------------------------------------------

const std::string& TsdUTF8StringList::Items(int Index) const
{
    // An index out of range returns a shared static empty string rather than throwing, and the
    // reference stays valid.
    static const std::string empty;
    if (Index < 0 || Index >= Count()) return empty;
    return FItems[static_cast<size_t>(Index)];
}

void TsdUTF8StringList::SetItems(int Index, std::string AValue)
{
    // Out-of-range indexes are ignored without error.
    if (Index >= 0 && Index < Count()) FItems[static_cast<size_t>(Index)] = std::move(AValue);
}

int TsdUTF8StringList::Add(std::string AValue)
{
    FItems.push_back(std::move(AValue));
    // No check for duplicates; the new item's index is returned.
    return Count() - 1;
}

void TsdUTF8StringList::Delete(int Index)
{
    if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

void TsdUTF8StringList::Exchange(int Index1, int Index2)
{
    if (Index1 >= 0 && Index1 < Count() && Index2 >= 0 && Index2 < Count())
        std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

int TsdUTF8StringList::IndexOfName(std::string_view AName) const
{
    // Items are stored as "name=value". A match needs '=' exactly at position n and a prefix equal
    // to AName under ASCII case folding. "ver" matches "VER=1" but not "version=1.0", because s[3]
    // is 's'. The first match wins.
    const size_t n = AName.size();
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string& s = FItems[i];
        if (s.size() <= n || s[n] != '=') continue;
        bool same = true;
        for (size_t k = 0; k < n && same; ++k) same = AsciiUpper(s[k]) == AsciiUpper(AName[k]);
        if (same) return static_cast<int>(i);
    }
    return -1;
}

std::string TsdUTF8StringList::Values(std::string_view AName) const
{
    int i = IndexOfName(AName);
    if (i < 0) return {};
    // Returns the text after "name=", unchanged; for attributes this is still in stored form.
    return FItems[static_cast<size_t>(i)].substr(AName.size() + 1);
}

void TsdUTF8StringList::SetValues(std::string_view AName, std::string_view AValue)
{
    int i = IndexOfName(AName);
    // An empty value deletes the item; Delete ignores index -1, so for a missing name this does
    // nothing.
    if (AValue.empty()) {
        Delete(i);
        return;
    }
    std::string item = std::string(AName) + "=" + std::string(AValue);
    // An existing item is replaced in place and keeps its position; a new one is appended.
    if (i >= 0) FItems[static_cast<size_t>(i)] = std::move(item);
    else FItems.push_back(std::move(item));
}

std::string TsdUTF8StringList::Text() const
{
    std::string r;
    // Every item, the last included, ends with CRLF; an empty list gives an empty string.
    for (const auto& s : FItems) r += s + "\r\n";
    return r;
}

void TsdUTF8StringList::Assign(const rtl::TPersistent* Source)
{
    if (auto* list = dynamic_cast<const TsdUTF8StringList*>(Source)) {
        FItems = list->FItems;
        return;
    }
    rtl::TPersistent::Assign(Source);
}

// --- node construction ----------------------------------------------------------

TUtf8XmlNode::TUtf8XmlNode(TUtf8XmlDom* ADocument) : FDocument(ADocument) {}

TUtf8XmlNode::TUtf8XmlNode(TUtf8XmlDom* ADocument, std::string_view AName) : FDocument(ADocument)
{
    SetName(AName);
}

TUtf8XmlNode::TUtf8XmlNode(TUtf8XmlDom* ADocument, std::string_view AName, std::string_view AValue)
    : FDocument(ADocument)
{
    SetName(AName);
    SetValueAsString(AValue);
}

// Sets the element type only; the name stays empty and SetName's check is not run.
TUtf8XmlNode::TUtf8XmlNode(TUtf8XmlDom* ADocument, TXmlElementType AType)
    : FDocument(ADocument), FElementType(AType)
{
}

TUtf8XmlNode::~TUtf8XmlNode()
{
    // Attributes are freed first. An empty child list ends the destruction here.
    delete FAttributes;
    if (!FNodes) return;
    // Free the subtree without recursion, so that any depth of nesting
    // is safe.
    std::vector<TUtf8XmlNode*> pending;
    // The child list is moved into a local stack. Before each node is deleted, its own children
    // are pushed and its list set to null, so its destructor frees only attributes and never
    // recurses; call depth stays constant however deep the tree.
    pending.swap(*FNodes);
    delete FNodes;
    FNodes = nullptr;
    while (!pending.empty()) {
        TUtf8XmlNode* n = pending.back();
        pending.pop_back();
        if (n->FNodes) {
            pending.insert(pending.end(), n->FNodes->begin(), n->FNodes->end());
            delete n->FNodes;
            n->FNodes = nullptr;
        }
        delete n;
    }
}

// NodeNew and NodeNewAtIndex create children through the factory NodeClass returns.
static TUtf8XmlNode* NewUtf8Node(TUtf8XmlDom* ADocument)
{
    return new TUtf8XmlNode(ADocument);
}

TXmlNodeClass TUtf8XmlNode::NodeClass() const
{
    return &NewUtf8Node;
}

void TUtf8XmlNode::SetName(std::string_view AName)
{
    // Setting the same name returns early. Any XML blank character throws and leaves the old name
    // in place; an empty name is accepted.
    if (AName == FName) return;
    for (char c : AName)
        if (IsXmlBlank(c))
            throw rtl::Exception(rtl::Format("Illegal character in node name \"%s\"", AName));
    FName = AName;
}

// --- settings of the node's document ----------------------------------------------

bool TUtf8XmlNode::WriteOnDefault() const
{
    // A node with no document uses fixed fallbacks: write on default, 12 digits, scientific
    // notation allowed, and BinHex. A new document defaults to Base64 instead.
    return FDocument ? FDocument->WriteOnDefault() : true;
}

int TUtf8XmlNode::FloatDigits() const
{
    return FDocument ? FDocument->FloatSignificantDigits() : 12;
}

bool TUtf8XmlNode::FloatAllowScientific() const
{
    return FDocument ? FDocument->FloatAllowScientific() : true;
}

TBinaryEncodingType TUtf8XmlNode::BinaryEncoding() const
{
    return FDocument ? FDocument->BinaryEncoding() : xbeBinHex;
}

void TUtf8XmlNode::SetDocumentDeep(TUtf8XmlDom* ADocument)
{
    // Walks the subtree with an explicit stack, so depth does not grow the call stack; parent
    // links are left untouched.
    std::vector<TUtf8XmlNode*> pending{this};
    while (!pending.empty()) {
        TUtf8XmlNode* n = pending.back();
        pending.pop_back();
        n->FDocument = ADocument;
        if (n->FNodes) pending.insert(pending.end(), n->FNodes->begin(), n->FNodes->end());
    }
}

// --- children -----------------------------------------------------------------------

std::vector<TUtf8XmlNode*>& TUtf8XmlNode::ChildList()
{
    // The child list is allocated only on first write; read paths check bounds with NodeCount
    // before using FNodes.
    if (!FNodes) FNodes = new std::vector<TUtf8XmlNode*>();
    return *FNodes;
}

TUtf8XmlNode* TUtf8XmlNode::Nodes(int Index) const
{
    // Out-of-range indexes, including the -1 a failed search returns, give nullptr; NodeByName
    // relies on this.
    if (Index < 0 || Index >= NodeCount()) return nullptr;
    return (*FNodes)[static_cast<size_t>(Index)];
}

int TUtf8XmlNode::NodeAdd(TUtf8XmlNode* ANode)
{
    if (!ANode) return -1;
    // The new child adopts this parent. The document is set on its whole subtree when it differs
    // or when the child has children of its own.
    ANode->FParent = this;
    if (ANode->FDocument != FDocument || ANode->FNodes) ANode->SetDocumentDeep(FDocument);
    ChildList().push_back(ANode);
    return NodeCount() - 1;
}

// A new node of the class, freed again when the name is refused.
static TUtf8XmlNode* NewNamedNode(TXmlNodeClass AClass, TUtf8XmlDom* ADocument, std::string_view AName)
{
    // If SetName throws on a blank in AName, the new node is freed and the exception passes on, so
    // nothing is leaked or added.
    TUtf8XmlNode* node = AClass(ADocument);
    try {
        node->SetName(AName);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

TUtf8XmlNode* TUtf8XmlNode::NodeNew(std::string_view AName)
{
    TUtf8XmlNode* node = NewNamedNode(NodeClass(), FDocument, AName);
    NodeAdd(node);
    return node;
}

TUtf8XmlNode* TUtf8XmlNode::NodeNewAtIndex(int Index, std::string_view AName)
{
    // Index may equal NodeCount to append; any other invalid index returns nullptr before anything
    // is allocated.
    if (Index < 0 || Index > NodeCount()) return nullptr;
    TUtf8XmlNode* node = NewNamedNode(NodeClass(), FDocument, AName);
    NodeInsert(Index, node);
    return node;
}

void TUtf8XmlNode::NodeInsert(int Index, TUtf8XmlNode* ANode)
{
    // An invalid index or null node is ignored. Unlike NodeAdd, no document is set here, so the
    // inserted node keeps its own document pointer.
    if (!ANode || Index < 0 || Index > NodeCount()) return;
    ANode->FParent = this;
    auto& list = ChildList();
    list.insert(list.begin() + Index, ANode);
}

TUtf8XmlNode* TUtf8XmlNode::NodeFindOrCreate(std::string_view AName)
{
    // The qualified call runs this class's lookup. It finds the first child whose name matches
    // ignoring case, and a child is appended only when none matches.
    TUtf8XmlNode* node = TUtf8XmlNode::NodeByName(AName);
    return node ? node : NodeNew(AName);
}

TUtf8XmlNode* TUtf8XmlNode::NodeByName(std::string_view AName)
{
    return Nodes(TUtf8XmlNode::NodeIndexByName(AName));
}

int TUtf8XmlNode::NodeIndexByName(std::string_view AName)
{
    return TUtf8XmlNode::NodeIndexByNameFrom(AName, 0);
}

int TUtf8XmlNode::NodeIndexByNameFrom(std::string_view AName, int AFrom)
{
    // A negative AFrom is treated as 0. Calling again from the last hit plus one walks through
    // children that share a name; -1 means no more.
    for (int i = std::max(AFrom, 0); i < NodeCount(); ++i)
        if (XmlSameName((*FNodes)[static_cast<size_t>(i)]->FName, AName)) return i;
    return -1;
}

int TUtf8XmlNode::NodeIndexOf(const TUtf8XmlNode* ANode) const
{
    if (!ANode || !FNodes) return -1;
    // Matched by pointer identity, not by name.
    auto it = std::find(FNodes->begin(), FNodes->end(), ANode);
    return it == FNodes->end() ? -1 : static_cast<int>(it - FNodes->begin());
}

void TUtf8XmlNode::NodesByName(std::string_view AName, std::vector<TUtf8XmlNode*>* AList)
{
    if (!AList) return;
    // The caller's list is emptied first, even when no child matches.
    AList->clear();
    for (int i = 0; i < NodeCount(); ++i)
        if (XmlSameName((*FNodes)[static_cast<size_t>(i)]->FName, AName))
            AList->push_back((*FNodes)[static_cast<size_t>(i)]);
}

TUtf8XmlNode* TUtf8XmlNode::NodeByElementType(TXmlElementType AType)
{
    // Only direct children are searched, and the first one of AType is returned.
    for (int i = 0; i < NodeCount(); ++i)
        if ((*FNodes)[static_cast<size_t>(i)]->FElementType == AType) return (*FNodes)[static_cast<size_t>(i)];
    return nullptr;
}

void TUtf8XmlNode::NodeDelete(int Index)
{
    if (Index < 0 || Index >= NodeCount()) return;
    TUtf8XmlNode* node = (*FNodes)[static_cast<size_t>(Index)];
    // Erased before the delete, so the list never holds a freed pointer.
    FNodes->erase(FNodes->begin() + Index);
    delete node;
}

void TUtf8XmlNode::DeleteChildrenWhere(const std::function<bool(const TUtf8XmlNode*)>& ADrop)
{
    if (!FNodes) return;
    // A single pass moves kept pointers forward in their original order and deletes dropped ones;
    // [a, b, c] with b dropped becomes [a, c]. ADrop must not change this node's child list during
    // the pass.
    auto kept = FNodes->begin();
    for (TUtf8XmlNode* node : *FNodes) {
        if (ADrop(node))
            delete node;
        else
            *kept++ = node;
    }
    FNodes->erase(kept, FNodes->end());
}

void TUtf8XmlNode::DeleteLastChild(const TUtf8XmlNode* ANode)
{
    // Deletes only when ANode is the last child; otherwise nothing happens.
    if (NodeCount() > 0 && FNodes->back() == ANode) NodeDelete(NodeCount() - 1);
}

int TUtf8XmlNode::NodeRemove(TUtf8XmlNode* ANode)
{
    int index = NodeIndexOf(ANode);
    // Frees the child and returns its former index, or -1 when it is not a child.
    if (index >= 0) NodeDelete(index);
    return index;
}

TUtf8XmlNode* TUtf8XmlNode::NodeExtract(TUtf8XmlNode* ANode)
{
    int index = NodeIndexOf(ANode);
    if (index < 0) return nullptr;
    // The child is removed but not freed, so the caller now owns it; its parent link is left
    // unchanged.
    FNodes->erase(FNodes->begin() + index);
    return ANode;
}

void TUtf8XmlNode::NodeExchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= NodeCount() || Index2 < 0 || Index2 >= NodeCount()) return;
    std::swap((*FNodes)[static_cast<size_t>(Index1)], (*FNodes)[static_cast<size_t>(Index2)]);
}

void TUtf8XmlNode::NodesClear()
{
    if (!FNodes) return;
    std::vector<TUtf8XmlNode*>* list = FNodes;
    // FNodes is set to null before the children are deleted; the next add allocates a new list.
    FNodes = nullptr;
    for (TUtf8XmlNode* n : *list) delete n;
    delete list;
}

void TUtf8XmlNode::Delete()
{
    // Frees this object through its parent, so it must not be used afterwards; a node with no
    // parent is left as it is.
    if (FParent) FParent->NodeRemove(this);
}

void TUtf8XmlNode::Clear()
{
    // The name is cleared too, so IsClear holds afterwards; element type, parent and document are
    // kept.
    FName.clear();
    FValue.clear();
    AttributesClear();
    NodesClear();
}

bool TUtf8XmlNode::IsEmpty() const
{
    return FValue.empty() && NodeCount() == 0 && AttributeCount() == 0;
}

bool TUtf8XmlNode::IsClear() const
{
    return FName.empty() && IsEmpty();
}

int TUtf8XmlNode::IndexInParent() const
{
    return FParent ? FParent->NodeIndexOf(this) : -1;
}

// --- attributes ------------------------------------------------------------------------

void TUtf8XmlNode::AttributeAdd(std::string_view AName, std::string_view AValue)
{
    if (!FAttributes) FAttributes = new TsdUTF8StringList();
    // Stored as name=quoted, escaped value. No duplicate check is made, so a second attribute of
    // the same name is appended, while lookups by name find the first.
    FAttributes->Add(std::string(AName) + "=" + QuoteString(EscapeString(AValue)));
}

void TUtf8XmlNode::AttributeAdd(std::string_view AName, int32_t AValue)
{
    AttributeAdd(AName, std::to_string(AValue));
}

std::string TUtf8XmlNode::AttributeByName(std::string_view AName) const
{
    int index = AttributeIndexByname(AName);
    // A missing attribute gives an empty string, the same as an empty value.
    return index < 0 ? std::string() : AttributeValue(index);
}

void TUtf8XmlNode::SetAttributeByName(std::string_view AName, std::string_view AValue)
{
    if (!FAttributes) FAttributes = new TsdUTF8StringList();
    // Replaces the first attribute of that name in place, or appends one.
    FAttributes->SetValues(AName, QuoteString(EscapeString(AValue)));
}

int TUtf8XmlNode::AttributeIndexByname(std::string_view AName) const
{
    return FAttributes ? FAttributes->IndexOfName(AName) : -1;
}

bool TUtf8XmlNode::HasAttribute(std::string_view AName) const
{
    return AttributeIndexByname(AName) >= 0;
}

std::string TUtf8XmlNode::AttributeName(int Index) const
{
    if (!FAttributes) return {};
    const std::string& item = FAttributes->Items(Index);
    // Returns the text before the first '='; an out-of-range index gives an empty item and so an
    // empty name.
    return item.substr(0, item.find('='));
}

std::string TUtf8XmlNode::AttributeValue(int Index) const
{
    if (!FAttributes) return {};
    const std::string& item = FAttributes->Items(Index);
    size_t eq = item.find('=');
    if (eq == std::string::npos) return {};
    // Undoes the stored form: quotes are removed, then escapes.
    return UnescapeString(UnquoteString(std::string_view(item).substr(eq + 1)));
}

void TUtf8XmlNode::SetAttributeValue(int Index, std::string_view AValue)
{
    if (Index < 0 || Index >= AttributeCount()) return;
    // Rebuilds the item around its current name; out-of-range indexes are ignored.
    FAttributes->SetItems(Index, AttributeName(Index) + "=" + QuoteString(EscapeString(AValue)));
}

std::string TUtf8XmlNode::AttributePair(int Index) const
{
    // The raw stored pair, still quoted and escaped.
    return FAttributes ? FAttributes->Items(Index) : std::string();
}

void TUtf8XmlNode::AttributeDelete(int Index)
{
    if (FAttributes) FAttributes->Delete(Index);
}

void TUtf8XmlNode::AttributeExchange(int Index1, int Index2)
{
    if (FAttributes) FAttributes->Exchange(Index1, Index2);
}

void TUtf8XmlNode::AttributesClear()
{
    delete FAttributes;
    FAttributes = nullptr;
}

void TUtf8XmlNode::DeleteEmptyAttributes()
{
    // Goes backwards so that deleting an attribute does not shift indexes still to be visited.
    for (int i = AttributeCount() - 1; i >= 0; --i)
        if (AttributeValue(i).empty()) FAttributes->Delete(i);
}

// --- values -------------------------------------------------------------------------------

bool TUtf8XmlNode::ValueAsBool() const
{
    return TextToBool(FValue);
}

int32_t TUtf8XmlNode::ValueAsInteger() const
{
    return XmlStrToInt(FValue);
}

int64_t TUtf8XmlNode::ValueAsInt64() const
{
    return XmlStrToInt64(FValue);
}

double TUtf8XmlNode::ValueAsFloat() const
{
    double v;
    // Unlike the Def variants, a value that cannot be parsed throws.
    if (!XmlTextToFloat(FValue, v)) throw rtl::Exception("Cannot convert value to float");
    return v;
}

void TUtf8XmlNode::SetValueAsFloat(double AValue)
{
    // Formatted with the document's digit and notation settings, or 12 digits with scientific
    // notation when there is no document.
    FValue = FloatToXmlText(AValue, FloatDigits(), FloatAllowScientific());
}

rtl::TDateTime TUtf8XmlNode::ValueAsDateTime() const
{
    return XmlTextToDateTime(ValueAsString());
}

bool TUtf8XmlNode::ValueAsBoolDef(bool ADefault) const
{
    if (FValue.empty()) return ADefault;
    // Only the first character counts, ignoring case: "yes" gives true, "No" gives false, and "1"
    // or an empty value gives ADefault.
    switch (AsciiUpper(FValue[0])) {
    case 'T': case 'Y': return true;
    case 'F': case 'N': return false;
    default: return ADefault;
    }
}

rtl::TDateTime TUtf8XmlNode::ValueAsDateTimeDef(rtl::TDateTime ADefault) const
{
    return XmlTextToDateTime(ValueAsString(), ADefault);
}

double TUtf8XmlNode::ValueAsFloatDef(double ADefault) const
{
    double v;
    return XmlTextToFloat(FValue, v) ? v : ADefault;
}

int64_t TUtf8XmlNode::ValueAsInt64Def(int64_t ADefault) const
{
    int64_t v;
    return XmlTryStrToInt64(FValue, v) ? v : ADefault;
}

int32_t TUtf8XmlNode::ValueAsIntegerDef(int32_t ADefault) const
{
    int32_t v;
    return XmlTryStrToInt(FValue, v) ? v : ADefault;
}

std::string TUtf8XmlNode::UnescapeValue(const std::string& AValue) const
{
    return UnescapeString(AValue);
}

// --- binary values ---------------------------------------------------------------------------

void TUtf8XmlNode::BufferWrite(const void* Buffer, int Count)
{
    std::string text;
    // A Count of zero or less encodes nothing, so the value ends up holding only what
    // AddControlChars makes of empty text.
    if (Count > 0)
        text = BinaryEncoding() == xbeBinHex ? BufferToHex(Buffer, Count) : EncodeBase64(Buffer, Count);
    std::string chars;
    // In readable format the break text is CRLF plus one IndentString for each tree level; at
    // depth 2 with "  " it is CRLF followed by four spaces. This text and 76 are passed to
    // AddControlChars.
    if (FDocument && FDocument->XmlFormat() == xfReadable) {
        chars = "\r\n";
        for (int d = TreeDepth(); d > 0; --d) chars += FDocument->IndentString();
    }
    FValue = AddControlChars(text, chars, 76);
}

int TUtf8XmlNode::BufferLength() const
{
    // Line breaks and indentation are removed first, so the layout does not change the count.
    std::string s = RemoveControlChars(FValue);
    const int len = static_cast<int>(s.size());
    if (BinaryEncoding() == xbeBinHex) {
        // BinHex uses two characters per byte: 10 characters give 5 bytes, and an odd length
        // throws.
        if (len % 2 != 0) throw rtl::EFilerError("Error while calculating streamlength");
        return len / 2;
    }
    if (len % 4 != 0) throw rtl::EFilerError("Error while calculating streamlength");
    // Base64 gives 3 bytes per 4 characters, minus one for each trailing '=': 8 characters ending
    // in "==" give 6 - 2 = 4 bytes. A length that is not a multiple of 4 throws.
    int r = len / 4 * 3;
    if (len > 0 && s[static_cast<size_t>(len - 1)] == '=') {
        --r;
        if (len > 1 && s[static_cast<size_t>(len - 2)] == '=') --r;
    }
    return r;
}

void TUtf8XmlNode::BufferRead(void* Buffer, int Count)
{
    std::string s = RemoveControlChars(FValue);
    // Buffer must hold Count bytes, normally the value of BufferLength.
    if (BinaryEncoding() == xbeBinHex) HexToBuffer(s, Buffer, Count);
    else DecodeBase64(s, Buffer, Count);
}

std::string TUtf8XmlNode::BinaryString()
{
    if (!FDocument) {
        // A node with no document decodes with the BinHex fallback, not Base64.
        std::string r(static_cast<size_t>(BufferLength()), '\0');
        BufferRead(r.data(), static_cast<int>(r.size()));
        return r;
    }
    TBinaryEncodingType saved = FDocument->BinaryEncoding();
    // Base64 is forced on the shared document setting for the length and the read, and the old
    // setting is restored on both the normal and the exception path.
    FDocument->SetBinaryEncoding(xbeBase64);
    try {
        std::string r(static_cast<size_t>(BufferLength()), '\0');
        BufferRead(r.data(), static_cast<int>(r.size()));
        FDocument->SetBinaryEncoding(saved);
        return r;
    } catch (...) {
        FDocument->SetBinaryEncoding(saved);
        throw;
    }
}

void TUtf8XmlNode::SetBinaryString(std::string_view AValue)
{
    if (AValue.empty()) {
        // Empty input just clears the value, with no encoding.
        SetValueAsString("");
        return;
    }
    if (!FDocument) {
        // A node with no document encodes with the BinHex fallback.
        BufferWrite(AValue.data(), static_cast<int>(AValue.size()));
        return;
    }
    TBinaryEncodingType saved = FDocument->BinaryEncoding();
    FDocument->SetBinaryEncoding(xbeBase64);
    try {
        BufferWrite(AValue.data(), static_cast<int>(AValue.size()));
    } catch (...) {
        FDocument->SetBinaryEncoding(saved);
        throw;
    }
    // Restored after a successful write; the catch above restores it when the write fails.
    FDocument->SetBinaryEncoding(saved);
}

} // namespace xml
