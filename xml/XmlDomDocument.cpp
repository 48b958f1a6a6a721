// The document: options, the top level of the tree, declaration texts.
#include "xml/XmlDom.h"

#include <algorithm>

namespace xml {

// Node factory handed to Init by the constructors that take no class; NodeClass returns it too, so
// every node it makes starts out pointing back at ADocument.
static TUtf8XmlNode* NewUtf8DocNode(TUtf8XmlDom* ADocument)
{
    return new TUtf8XmlNode(ADocument);
}

TUtf8XmlDom::TUtf8XmlDom()
{
    Init(&NewUtf8DocNode);
}

TUtf8XmlDom::TUtf8XmlDom(std::string_view ARootName)
{
    Init(&NewUtf8DocNode);
    // Root() returns the first top-level node of type xeNormal, and SetName throws rtl::Exception
    // if ARootName contains any XML blank character.
    Root()->SetName(ARootName);
}

TUtf8XmlDom::TUtf8XmlDom(TXmlNodeClass ANodeClass)
{
    Init(ANodeClass);
}

TUtf8XmlDom::TUtf8XmlDom(TXmlNodeClass ANodeClass, std::string_view ARootName)
{
    Init(ANodeClass);
    Root()->SetName(ARootName);
}

void TUtf8XmlDom::Init(TXmlNodeClass ANodeClass)
{
    // FRootNodes is a hidden container whose children are the top-level nodes (declaration,
    // stylesheet, comment, doctype, root element); the document owns it and the destructor deletes
    // it.
    FRootNodes = ANodeClass(this);
    // The qualified call runs this class's Clear even if a subclass overrides it, so construction
    // always ends with the default options and the two default top-level nodes.
    TUtf8XmlDom::Clear();
}

TUtf8XmlDom::~TUtf8XmlDom()
{
    // Deleting the container frees the whole tree, since each node's destructor frees its subtree.
    delete FRootNodes;
}

TXmlNodeClass TUtf8XmlDom::NodeClass() const
{
    return &NewUtf8DocNode;
}

// Assign copies only some of these settings; the float settings, FAbortParsing and both callbacks
// are left as they are.
void TUtf8XmlDom::SetDefaults()
{
    FAbortParsing = false;
    FBinaryEncoding = xbeBase64;
    FDropCommentsOnParse = false;
    FExternalEncoding = seUTF8;
    FFloatAllowScientific = true;
    FFloatSignificantDigits = 12;
    FParserWarnings = false;
    FIndentString = "  ";
    FUseFullNodes = false;
    FWriteOnDefault = true;
    FXmlFormat = xfCompact;
    OnNodeNew = nullptr;
    OnNodeLoaded = nullptr;
}

void TUtf8XmlDom::Clear()
{
    // Clear resets every option as well as the tree, then leaves exactly two top-level nodes: a
    // declaration at index 0 with version 1.0 and encoding UTF-8, then an unnamed node at index 1.
    SetDefaults();
    FRootNodes->NodesClear();
    TUtf8XmlNode* declaration = FRootNodes->NodeNew("xml");
    declaration->SetElementType(xeDeclaration);
    declaration->AttributeAdd("version", "1.0");
    declaration->AttributeAdd("encoding", "UTF-8");
    FRootNodes->NodeNew("");
}

TUtf8XmlNode* TUtf8XmlDom::Root() const
{
    // Declaration, stylesheet, comment and doctype nodes are skipped; if no top-level node has
    // type xeNormal the result is nullptr, so callers must check it.
    for (int i = 0; i < FRootNodes->NodeCount(); ++i)
        if (FRootNodes->Nodes(i)->ElementType() == xeNormal) return FRootNodes->Nodes(i);
    return nullptr;
}

bool TUtf8XmlDom::IsEmpty() const
{
    TUtf8XmlNode* root = Root();
    // A missing root counts as empty, and so does a root with no name, value, children or
    // attributes.
    return !root || root->IsClear();
}

// A new top-level node of AType at index 1 (or at the end of a shorter
// list).
static TUtf8XmlNode* InsertTopLevel(TUtf8XmlNode* AList, TXmlElementType AType, std::string_view AName)
{
    // Index 1 keeps the declaration first and puts the new node before the root. With
    // [declaration, root] the result is [declaration, new, root]; with an empty list min(1, 0)
    // gives index 0.
    TUtf8XmlNode* node = AList->NodeNewAtIndex(std::min(1, AList->NodeCount()), AName);
    node->SetElementType(AType);
    return node;
}

TUtf8XmlNode* TUtf8XmlDom::StyleSheetNode()
{
    TUtf8XmlNode* node = FRootNodes->NodeByElementType(xeStylesheet);
    // A getter that adds a stylesheet node when none exists, so merely reading it changes the
    // tree.
    return node ? node : InsertTopLevel(FRootNodes, xeStylesheet, "xml-stylesheet");
}

std::string TUtf8XmlDom::CommentString() const
{
    TUtf8XmlNode* node = FRootNodes->NodeByElementType(xeComment);
    // Only the first top-level comment is read; a missing comment gives an empty string.
    return node ? node->ValueAsString() : std::string();
}

void TUtf8XmlDom::SetCommentString(std::string_view AValue)
{
    TUtf8XmlNode* node = FRootNodes->NodeByElementType(xeComment);
    if (!node) {
        // An empty value adds no node when there is no comment, but an existing comment is kept
        // with an empty value rather than removed.
        if (AValue.empty()) return;
        node = InsertTopLevel(FRootNodes, xeComment, "Comment");
    }
    node->SetValueAsString(AValue);
}

static TUtf8XmlNode* Declaration(TUtf8XmlNode* AList)
{
    // A declaration is only recognised at index 0; Nodes(0) returns nullptr for an empty list, and
    // that case is covered by the null check.
    TUtf8XmlNode* first = AList->Nodes(0);
    return first && first->ElementType() == xeDeclaration ? first : nullptr;
}

std::string TUtf8XmlDom::EncodingString() const
{
    TUtf8XmlNode* declaration = Declaration(FRootNodes);
    return declaration ? declaration->AttributeByName("encoding") : std::string();
}

void TUtf8XmlDom::SetEncodingString(std::string_view AValue)
{
    // With no declaration EncodingString is empty, so an empty AValue returns here without
    // creating one.
    if (AValue == EncodingString()) return;
    TUtf8XmlNode* declaration = Declaration(FRootNodes);
    if (!declaration) {
        // Inserted at index 0 so that Declaration() finds it on the next call.
        declaration = FRootNodes->NodeNewAtIndex(0, "xml");
        declaration->SetElementType(xeDeclaration);
    }
    declaration->SetAttributeByName("encoding", AValue);
}

std::string TUtf8XmlDom::VersionString() const
{
    TUtf8XmlNode* declaration = Declaration(FRootNodes);
    return declaration ? declaration->AttributeByName("version") : std::string();
}

void TUtf8XmlDom::SetVersionString(std::string_view AValue)
{
    if (AValue == VersionString()) return;
    TUtf8XmlNode* declaration = Declaration(FRootNodes);
    if (!declaration) {
        if (AValue.empty()) return;
        declaration = FRootNodes->NodeNewAtIndex(0, "xml");
        declaration->SetElementType(xeDeclaration);
    }
    declaration->SetAttributeByName("version", AValue);
}

std::string TUtf8XmlDom::EntityValueByName(std::string_view AName) const
{
    // Scans every top-level doctype node and returns the first entity whose name equals AName
    // exactly, with case counting. Its value is trimmed of XML blanks and passed through
    // UnquoteString; if nothing matches the result is empty.
    for (int i = 0; i < FRootNodes->NodeCount(); ++i) {
        TUtf8XmlNode* dtd = FRootNodes->Nodes(i);
        if (dtd->ElementType() != xeDoctype) continue;
        for (int k = 0; k < dtd->NodeCount(); ++k) {
            TUtf8XmlNode* entity = dtd->Nodes(k);
            if (entity->ElementType() == xeEntity && entity->Name() == AName)
                return UnquoteString(TrimXmlBlanks(entity->Value()));
        }
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> TUtf8XmlDom::EntityValues() const
{
    // Pairs are collected in document order across all doctype nodes, and duplicate names are
    // kept.
    std::vector<std::pair<std::string, std::string>> all;
    for (int i = 0; i < FRootNodes->NodeCount(); ++i) {
        TUtf8XmlNode* dtd = FRootNodes->Nodes(i);
        if (dtd->ElementType() != xeDoctype) continue;
        for (int k = 0; k < dtd->NodeCount(); ++k) {
            TUtf8XmlNode* entity = dtd->Nodes(k);
            if (entity->ElementType() == xeEntity)
                all.emplace_back(entity->Name(), UnquoteString(TrimXmlBlanks(entity->Value())));
        }
    }
    return all;
}

void TUtf8XmlDom::ResolveEntityReferences()
{
    // Only the root element's subtree is resolved; nothing happens when there is no root.
    if (TUtf8XmlNode* root = Root()) root->ResolveEntities();
}

void TUtf8XmlDom::Assign(const rtl::TPersistent* Source)
{
    // Assigning a document to itself returns at once. Otherwise its output and parse options are
    // copied, and its top-level tree is copied through the node Assign.
    if (auto* doc = dynamic_cast<const TUtf8XmlDom*>(Source)) {
        if (doc == this) return;
        FBinaryEncoding = doc->FBinaryEncoding;
        FDropCommentsOnParse = doc->FDropCommentsOnParse;
        FExternalEncoding = doc->FExternalEncoding;
        FParserWarnings = doc->FParserWarnings;
        FIndentString = doc->FIndentString;
        FUseFullNodes = doc->FUseFullNodes;
        FWriteOnDefault = doc->FWriteOnDefault;
        FXmlFormat = doc->FXmlFormat;
        FRootNodes->Assign(doc->FRootNodes);
    } else if (dynamic_cast<const TUtf8XmlNode*>(Source)) {
        // A single node given as the source is assigned straight into the top-level container.
        FRootNodes->Assign(Source);
    } else {
        // Any other source goes to the base class, which returns before the document pointers are
        // set again.
        rtl::TPersistent::Assign(Source);
        return;
    }
    // Copied nodes may still point at the source document, so every node is pointed at this
    // document; document-backed settings such as binary encoding and float digits then come from
    // here.
    FRootNodes->SetDocumentDeep(this);
}

void TUtf8XmlDom::AssignFrom(const rtl::TPersistent* Source)
{
    // A null source is ignored rather than passed to Assign.
    if (Source) Assign(Source);
}

} // namespace xml
