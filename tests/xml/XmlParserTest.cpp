// The parser and the writer: the shapes of the tree the parser builds,
// the two layouts, bad input with the exact error texts, deep nesting,
// events and the document checks.
#include <gtest/gtest.h>

#include <chrono>

#include "HangGuard.h"
#include "XmlTestUtil.h"
#include "xml/XmlDom.h"

using namespace xml;
using xmltest::ErrorOf;

namespace {

// Each text gets a fresh document, and any exception from ReadFromString reaches the caller. The
// unique_ptr keeps the tree alive while the test inspects its nodes.
std::unique_ptr<TUtf8XmlDom> Parse(const std::string& text)
{
    auto doc = std::make_unique<TUtf8XmlDom>();
    doc->ReadFromString(text);
    return doc;
}

} // namespace

TEST(XmlParser, StartTagsAndAttributes)
{
    // The attributes cover three forms: single quotes around double quotes, blanks around "=", and
    // an unquoted value.
    auto doc = Parse("<r><e a='x \"y\"' b = \"p q\" c=bare/></r>");
    TUtf8XmlNode* e = doc->Root()->Nodes(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name(), "e");
    ASSERT_EQ(e->AttributeCount(), 3);
    // AttributePair returns the stored name=value text with the quote character the input used.
    EXPECT_EQ(e->AttributePair(0), "a='x \"y\"'");  // own quotes kept
    EXPECT_EQ(e->AttributePair(1), "b=\"p q\"");    // blanks around "=" joined
    EXPECT_EQ(e->AttributeByName("a"), "x \"y\"");
    EXPECT_EQ(e->AttributeByName("b"), "p q");
    EXPECT_EQ(e->AttributeByName("c"), "bare");
    EXPECT_EQ(e->NodeCount(), 0);
    // Written back as stored, so both quote kinds survive.
    EXPECT_EQ(doc->Root()->WriteToString(), "<r><e a='x \"y\"' b=\"p q\" c=bare/></r>");
}

TEST(XmlParser, TextRunsAndValues)
{
    // The root's children cover a padded text run, an empty element, mixed content and
    // CRLF-indented children.
    auto doc = Parse("<r><a>  padded  </a><b></b><m>first<x/>second</m><c>\r\n  <d>1</d>\r\n</c></r>");
    TUtf8XmlNode* r = doc->Root();
    EXPECT_EQ(r->NodeByName("a")->Value(), "  padded  ");
    EXPECT_EQ(r->NodeByName("b")->Value(), "");
    EXPECT_EQ(r->NodeByName("b")->NodeCount(), 0);
    TUtf8XmlNode* m = r->NodeByName("m");
    // In mixed content only the text before the first child becomes Value. The text after x
    // becomes its own xeCharData child, hence two children.
    EXPECT_EQ(m->Value(), "first");
    ASSERT_EQ(m->NodeCount(), 2);
    EXPECT_EQ(m->Nodes(0)->Name(), "x");
    EXPECT_EQ(m->Nodes(1)->ElementType(), xeCharData);
    EXPECT_EQ(m->Nodes(1)->Value(), "second");
    // A readable file gives no text runs at all.
    TUtf8XmlNode* c = r->NodeByName("c");
    // Whitespace-only runs between children produce neither a value nor a node, so c holds just d.
    EXPECT_EQ(c->Value(), "");
    ASSERT_EQ(c->NodeCount(), 1);
    EXPECT_EQ(c->Nodes(0)->ReadString("nothing", "-"), "-");
    EXPECT_EQ(c->ReadInteger("d"), 1);
    // Values stay escaped until read.
    auto esc = Parse("<r>a &amp; b &lt; c &#65;</r>");
    // Value returns the raw escaped text, while ValueAsString resolves named and numeric
    // references, here &#65; to "A".
    EXPECT_EQ(esc->Root()->Value(), "a &amp; b &lt; c &#65;");
    EXPECT_EQ(esc->Root()->ValueAsString(), "a & b < c A");
}

TEST(XmlParser, OtherNodeKinds)
{
    // The prolog holds a declaration, a stylesheet instruction, a comment, a doctype with an
    // internal subset, and another instruction, followed by the root.
    auto doc = Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\n"
        "<!--top comment-->\n"
        "<!DOCTYPE r SYSTEM \"r.dtd\" [\n"
        "  <!ENTITY e \"<b>bold</b>\">\n"
        "  <!ELEMENT r (#PCDATA)>\n"
        "  %param;\n"
        "]>\n"
        "<?pi some data?>\n"
        "<r><![CDATA[<not> &a tag;]]><!-- inner --><?inner pi?><!foo bar></r>\n");
    TUtf8XmlNode* top = doc->RootNodeList();
    // The six top-level nodes are the declaration, stylesheet, comment, doctype, instruction and
    // root. The line breaks between them make no nodes.
    ASSERT_EQ(top->NodeCount(), 6);
    EXPECT_EQ(top->Nodes(0)->ElementType(), xeDeclaration);
    EXPECT_EQ(top->Nodes(0)->Name(), "xml");
    EXPECT_EQ(doc->EncodingString(), "UTF-8");
    EXPECT_EQ(top->Nodes(1)->ElementType(), xeStylesheet);
    EXPECT_EQ(top->Nodes(1)->Value(), "type=\"text/xsl\" href=\"s.xsl\"");
    EXPECT_EQ(top->Nodes(1)->AttributeByName("href"), "s.xsl");
    EXPECT_EQ(top->Nodes(2)->ElementType(), xeComment);
    EXPECT_EQ(doc->CommentString(), "top comment");
    TUtf8XmlNode* dtd = top->Nodes(3);
    EXPECT_EQ(dtd->ElementType(), xeDoctype);
    EXPECT_EQ(dtd->Name(), "r");
    // The doctype's Name is the root name and its Value is the text before the "[" subset. The
    // declarations inside the subset become its children.
    EXPECT_EQ(dtd->Value(), "SYSTEM \"r.dtd\"");
    ASSERT_EQ(dtd->NodeCount(), 2);  // the parameter reference gives no node
    EXPECT_EQ(dtd->Nodes(0)->ElementType(), xeEntity);
    EXPECT_EQ(dtd->Nodes(0)->Name(), "e");
    // The entity node's Value keeps the quotes, whereas EntityValueByName returns the text without
    // them.
    EXPECT_EQ(dtd->Nodes(0)->Value(), "\"<b>bold</b>\"");
    EXPECT_EQ(doc->EntityValueByName("e"), "<b>bold</b>");
    EXPECT_EQ(dtd->Nodes(1)->ElementType(), xeElement);
    EXPECT_EQ(top->Nodes(4)->ElementType(), xeQuestion);
    EXPECT_EQ(top->Nodes(4)->Value(), "pi some data");
    TUtf8XmlNode* r = doc->Root();
    // Inside the root, the CDATA keeps its markup unparsed, and an unknown "<!" construct becomes
    // xeExclam holding the text after "!".
    ASSERT_EQ(r->NodeCount(), 4);
    EXPECT_EQ(r->Nodes(0)->ElementType(), xeCData);
    EXPECT_EQ(r->Nodes(0)->Value(), "<not> &a tag;");
    EXPECT_EQ(r->Nodes(1)->ElementType(), xeComment);
    EXPECT_EQ(r->Nodes(2)->ElementType(), xeQuestion);
    EXPECT_EQ(r->Nodes(3)->ElementType(), xeExclam);
    EXPECT_EQ(r->Nodes(3)->Value(), "foo bar");

    // With dropping on, a comment before the root is still kept, but one inside the root gives no
    // node.
    TUtf8XmlDom dropping;
    dropping.SetDropCommentsOnParse(true);
    dropping.ReadFromString("<!--kept--><r><!--gone--><a/></r>");
    EXPECT_EQ(dropping.RootNodeList()->Nodes(0)->ElementType(), xeComment);
    EXPECT_EQ(dropping.Root()->NodeCount(), 1);
}

TEST(XmlParser, ForgivingInput)
{
    // A close tag in another case, text before the first "<", stray text
    // after the root and two roots are all accepted.
    auto doc = Parse("junk <Root><Item>1</ITEM></root> trailing <second/>");
    // The close tag is matched without regard to case, and the lookup "item" also finds Item. Text
    // outside elements is ignored, while the second element still counts as a top-level node.
    EXPECT_EQ(doc->Root()->Name(), "Root");
    EXPECT_EQ(doc->Root()->ReadInteger("item"), 1);
    EXPECT_EQ(doc->RootNodeList()->NodeCount(), 2);
    // Unknown entities and malformed references are kept as they stand.
    auto ent = Parse("<r>&bogus; &#xZZ; &#99999999; &amp</r>");
    // An unknown name, bad hex digits, an out-of-range number and a missing ";" are all left
    // literally in the unescaped text.
    EXPECT_EQ(ent->Root()->ValueAsString(), "&bogus; &#xZZ; &#99999999; &amp");
    // Non-ASCII element names and a close tag matched without regard to case.
    auto uni = Parse("<\xC3\x89t\xC3\xA9><\xC3\xBC>x</\xC3\x9C></\xC3\xA9T\xC3\x89>");
    EXPECT_EQ(uni->Root()->Name(), "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(uni->Root()->ReadString("\xC3\x9C"), "x");
}

TEST(XmlParser, BadInputErrorTexts)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each row pairs an input with the exact message of the exception it must raise. In the
    // attribute rows an unterminated quote swallows the rest, so the element is reported unclosed.
    const Case cases[] = {
        {"", "No root element found in xml"},
        {"   \r\n ", "No root element found in xml"},
        {"plain text", "No root element found in xml"},
        {"<?xml version=\"1.0\"?><!--only a comment-->", "No root element found in xml"},
        {"<a>", "Missing close tag in element a"},
        {"<a><b>text", "Missing close tag in element b"},
        {"<a><", "Missing data after \"<\" in element a"},
        {"<a><   ", "Missing data after \"<\" in element a"},
        {"<a></a", "Missing \">\" in close tag of element a"},
        {"<a><b></a>", "Incorrect close tag in element b"},
        {"<a></b>", "Incorrect close tag in element a"},
        {"<>", "Missing element name"},
        {"<a>< ></a>", "Missing element name"},
        {"<a b=\"1></a>", "Missing close tag in element a"},
        {"<!-- unterminated", "No root element found in xml"},
        {"<![CDATA[x]]>", "No root element found in xml"},
        {"<a attr='x", "Missing close tag in element a"},
        {"<!ENTITY \"a b\" c><r/>", "Illegal character in node name \"\"a b\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Parse(c.text); }), c.error) << c.text;
    }
    // The explicit length 10 keeps the embedded NUL. The result is the same error as a cut-off
    // element, so the text after the NUL never closes a.
    std::string nul("<a>x\0y</a>", 10);
    EXPECT_EQ(ErrorOf([&] { Parse(nul); }), "Missing close tag in element a");
}

TEST(XmlParser, FailedReadKeepsTheDocument)
{
    // Damaged input of every kind: a cut-off element, a failed document
    // check, a cut-off file in another encoding.  The tree held before stays,
    // with its options and detected encoding.
    struct Case { const char* name; std::string bytes; bool strict; };
    // Each case must fail through both LoadFromStream and ReadFromString. "two roots" fails only
    // with strict checks, since the lenient parser accepts it. The UTF-16 case is 12 bytes long,
    // including its two-byte prefix.
    const Case cases[] = {
        {"cut off", "<!--c--><r><a>1</a><b>", false},
        {"no root", "<!--only a comment-->", false},
        {"two roots", "<r/><s/>", true},
        {"UTF-16 cut off", std::string("\xFF\xFE<\0r\0>\0<\0a\0", 12), false},
    };
    for (const Case& c : cases) {
        TUtf8XmlDom doc("Kept");
        doc.Root()->WriteInteger("a", 7);
        doc.SetParserWarnings(c.strict);
        // A non-default external encoding is set so that checking it after the failure proves the
        // failure left it unchanged.
        doc.SetExternalEncoding(seUTF16LE);
        // The dump taken before the read is compared after each failure to prove the tree is
        // untouched.
        const std::string before = xmltest::Dump(doc);
        rtl::TMemoryStream stream;
        stream.WriteBuffer(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(doc.LoadFromStream(stream), rtl::Exception) << c.name;
        EXPECT_EQ(xmltest::Dump(doc), before) << c.name;
        EXPECT_EQ(doc.Root()->ReadInteger("a"), 7) << c.name;
        EXPECT_EQ(doc.ExternalEncoding(), seUTF16LE) << c.name;
        // The same bytes are fed as a string, which must fail too and also leave the dump
        // unchanged.
        EXPECT_THROW(doc.ReadFromString(c.bytes), rtl::Exception) << c.name;
        EXPECT_EQ(xmltest::Dump(doc), before) << c.name;
    }
    // Handlers have seen what was read before the error.
    TUtf8XmlDom doc;
    std::vector<std::string> loaded;
    // The handler shows loaded events for the elements already open when the error hit, innermost
    // first, with r reported last.
    doc.OnNodeLoaded = [&](rtl::TObject*, TUtf8XmlNode* n) { loaded.push_back(n->Name()); };
    EXPECT_THROW(doc.ReadFromString("<r><a>1</a><b>"), rtl::EFilerError);
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "b", "r"}));
    // A good read afterwards replaces the tree.
    doc.ReadFromString("<s/>");
    EXPECT_EQ(doc.Root()->Name(), "s");
    EXPECT_EQ(doc.RootNodeList()->NodeCount(), 1);
}

TEST(XmlParser, FailedNodeReadKeepsTheNode)
{
    // Reads into an existing node. Tag 3 is set to show, at the end, that a successful read keeps
    // it.
    TUtf8XmlDom doc("r");
    TUtf8XmlNode* node = doc.Root()->NodeNew("Old");
    node->WriteInteger("a", 7);
    node->AttributeAdd("k", "v");
    node->SetTag(3);
    const std::string before = node->WriteToString();
    // The bad inputs are an unclosed child, a mismatched close tag, a missing name, and input cut
    // off after "<".
    for (const char* bad : {"<n><b>1</b>", "<n></m>", "< >", "<n><"}) {
        EXPECT_THROW(node->ReadFromString(bad), rtl::EFilerError) << bad;
        EXPECT_EQ(node->WriteToString(), before) << bad;
        EXPECT_EQ(node->ReadInteger("a"), 7) << bad;
        // Each child's parent pointer still leads back to node, so a failed read leaves no child
        // reparented.
        EXPECT_EQ(node->Nodes(0)->Parent(), node) << bad;
    }
    rtl::TMemoryStream stream;
    stream.WriteString("<n>cut");
    // WriteString leaves the position at the end, so it is rewound before reading.
    stream.SetPosition(0);
    EXPECT_THROW(node->ReadFromStream(stream), rtl::EFilerError);
    EXPECT_EQ(node->WriteToString(), before);
    // A good read replaces the name, attributes, children and text of the node, while its Tag
    // stays 3.
    node->ReadFromString("<n x='1'>t</n>");
    EXPECT_EQ(node->WriteToString(), "<n x='1'>t</n>");
    EXPECT_EQ(node->Tag(), 3);
}

TEST(XmlParser, DocumentChecks)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text must parse leniently without error. With warnings on it must raise the listed
    // message, and the last, well-formed prolog must raise none.
    const Case cases[] = {
        {"<a/><b/>", "More than one root element found in xml"},
        {"<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", "More than one xml declaration found in xml"},
        {"<!--c--><?xml version=\"1.0\"?><a/>", "Xml declaration must be first element"},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", "More than one doctype declaration found in root"},
        {"<a/><!DOCTYPE a>", "Doctype declaration found after root element"},
        {"<![CDATA[x]]><a/>", "No CDATA allowed in root"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", ""},
    };
    for (const auto& c : cases) {
        TUtf8XmlDom lenient;
        EXPECT_EQ(ErrorOf([&] { lenient.ReadFromString(c.text); }), "") << c.text;
        TUtf8XmlDom strict;
        strict.SetParserWarnings(true);
        EXPECT_EQ(ErrorOf([&] { strict.ReadFromString(c.text); }), c.error) << c.text;
    }
    TUtf8XmlDom noRoot;
    noRoot.SetParserWarnings(true);
    // Deleting the second top-level node leaves no root, so writing with warnings on is refused
    // with the listed message.
    noRoot.RootNodeList()->NodeDelete(1);
    EXPECT_EQ(ErrorOf([&] { noRoot.WriteToString(); }), "XML root element not defined.");
}

TEST(XmlParser, DeepNesting)
{
    // The open text is 10000 "<a>" tags and an "x"; the full text then adds 10000 "</a>" tags.
    const int depth = 10000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "x";
    std::string open = text;
    for (int i = 0; i < depth; ++i) text += "</a>";
    TUtf8XmlDom doc;
    doc.ReadFromString(text);
    // TotalNodeCount counts the nodes below the root: 10000 levels minus the root gives 9999.
    EXPECT_EQ(doc.Root()->TotalNodeCount(), depth - 1);
    // The writer reproduces the input followed by a single "\n". There is no declaration, since
    // none was read.
    EXPECT_TRUE(doc.WriteToString() == text + "\n");
    TUtf8XmlNode* deepest = doc.Root();
    while (deepest->NodeCount() > 0) deepest = deepest->Nodes(0);
    // The deepest node reports depth 9999, which means the root counts as depth 0.
    EXPECT_EQ(deepest->TreeDepth(), depth - 1);
    TUtf8XmlDom copy;
    copy.Assign(&doc);
    // Copying and recursive comparison must also cope with this depth.
    EXPECT_TRUE(copy.Root()->IsEqualTo(doc.Root(), {xcNodeName, xcRecursive}));
    // Unclosed at that depth: the error of the innermost element.
    EXPECT_EQ(ErrorOf([&] { TUtf8XmlDom d; d.ReadFromString(open); }), "Missing close tag in element a");

    // Far deeper than any call stack would take: costs only memory.
    const int huge = 300000;
    // The reserve is 7 bytes per level: 3 for "<b>" and 4 for "</b>".
    std::string big;
    big.reserve(huge * 7);
    for (int i = 0; i < huge; ++i) big += "<b>";
    big += "y";
    for (int i = 0; i < huge; ++i) big += "</b>";
    TUtf8XmlDom bigDoc;
    bigDoc.ReadFromString(big);
    EXPECT_TRUE(bigDoc.WriteToString() == big + "\n");
    TUtf8XmlNode* leaf = bigDoc.Root();
    while (leaf->NodeCount() > 0) leaf = leaf->Nodes(0);
    // With the leaf's text cleared, every level becomes empty. DeleteEmptyNodes folds the chain up
    // to the root, leaving it with no children.
    leaf->SetValue("");
    bigDoc.Root()->DeleteEmptyNodes();  // the empty chain folds up from the leaf
    EXPECT_EQ(bigDoc.Root()->NodeCount(), 0);
}

namespace {

// A generated document "<r>", then runs of `blanks` blanks each followed by
// "<a/>", without end: a file as large as it claims, or a pipe that claims
// less than it delivers.  It counts the bytes read from it.
class TGeneratedStream : public rtl::TStream {
public:
    TGeneratedStream(int64_t claimedSize, int64_t blanks) : FClaimed(claimedSize), FBlanks(blanks) {}
    // Read always fills the full count and never stops at the claimed size. This is what lets the
    // stream act as a pipe delivering more than it claims.
    int64_t Read(void* buffer, int64_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        for (int64_t i = 0; i < count; ++i) out[i] = At(FPos + i);
        FPos += count;
        FRead += count;
        return count;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        // A seek from the end is taken relative to the claimed size.
        FPos = origin == rtl::TSeekOrigin::soBeginning ? offset
               : origin == rtl::TSeekOrigin::soCurrent ? FPos + offset
                                                       : FClaimed + offset;
        return FPos;
    }
    int64_t Size() override { return FClaimed; }
    int64_t BytesRead() const { return FRead; }

private:
    char At(int64_t p) const
    {
        // Positions 0 to 2 give "<r>", and after that the pattern repeats with period FBlanks+4.
        // For example, with FBlanks=2, p=5 gives q=2, which is '<'.
        if (p < 3) return "<r>"[p];
        const int64_t q = (p - 3) % (FBlanks + 4);
        return q < FBlanks ? ' ' : "<a/>"[q - FBlanks];
    }
    int64_t FClaimed, FBlanks, FPos = 0, FRead = 0;
};

} // namespace

TEST(XmlParser, LimitsRaiseTheReadersErrors)
{
    const std::string tokenError = "Xml tag, text, comment or section larger than 64 MB";
    // big is one byte over cXmlMaxTokenBytes. The "at the limit" rows drop that byte and must
    // parse without error.
    const std::string big(cXmlMaxTokenBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"text", "<r>" + big + "</r>", tokenError},
        {"text at the limit", "<r>" + big.substr(1) + "</r>", ""},
        {"attribute", "<r a=\"" + big + "\"/>", tokenError},
        {"comment", "<r><!--" + big + "--></r>", tokenError},
        {"CDATA", "<r><![CDATA[" + big + "]]></r>", tokenError},
        {"doctype", "<!DOCTYPE r " + big + "><r/>", tokenError},
        {"close tag", "<r></r" + big + ">", tokenError},
        {"name", "<" + std::string(cXmlMaxNameBytes + 1, 'n') + "/>", "Xml name longer than 65536 bytes"},
        {"name at the limit", "<" + std::string(cXmlMaxNameBytes, 'n') + "/>", ""},
    };
    for (const Case& c : cases) {
        TUtf8XmlDom doc("Kept");
        const std::string before = xmltest::Dump(doc);
        EXPECT_EQ(ErrorOf([&] { doc.ReadFromString(c.text); }), c.error) << c.name;
        // Only the failing rows are checked for an unchanged tree, since the rows that succeed
        // replace it.
        if (!c.error.empty()) { EXPECT_TRUE(xmltest::Dump(doc) == before) << c.name; }
    }
    // The root and 4,194,304 siblings are one node too many; a million
    // siblings are read.
    std::string many = "<r>";
    // The root plus cXmlMaxNodes children is one node over the limit.
    for (int64_t i = 0; i < cXmlMaxNodes; ++i) many += "<i/>";
    many += "</r>";
    TUtf8XmlDom doc("Kept");
    EXPECT_EQ(ErrorOf([&] { doc.ReadFromString(many); }), "Xml document of more than 4194304 nodes");
    EXPECT_EQ(doc.Root()->Name(), "Kept");
    // Each "<i/>" is 4 bytes. Removing 4*(cXmlMaxNodes - 2^20) bytes after "<r>" leaves 2^20 =
    // 1,048,576 children.
    many.replace(3, 4 * (cXmlMaxNodes - (1 << 20)), "");
    doc.ReadFromString(many);
    EXPECT_EQ(doc.Root()->NodeCount(), 1 << 20);
}

TEST(XmlParser, DocumentSizeLimit)
{
    const std::string error = "Xml document larger than 256 MB";
    // A file larger than the limit is refused before any byte is read, by
    // the document and by a node.
    {
        // The stream claims one byte over the document limit, so every entry point must refuse it
        // from its Size.
        TGeneratedStream file(cXmlMaxDocumentBytes + 1, 100);
        TUtf8XmlDom doc("Kept");
        EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(file); }), error);
        EXPECT_EQ(ErrorOf([&] { doc.ReadFromStream(file); }), error);
        EXPECT_EQ(ErrorOf([&] { doc.Root()->ReadFromStream(file); }), error);
        // At most 8 bytes may have been read, which shows the size check comes before the body is
        // read.
        EXPECT_LE(file.BytesRead(), 8);
        EXPECT_EQ(doc.Root()->Name(), "Kept");
    }
    // A stream delivering more than it claims is stopped while reading, once
    // the limit is passed (its runs of blanks stay below the token limit).
    TGeneratedStream pipe(1000, 60 << 20);
    TUtf8XmlDom doc("Kept");
    EXPECT_EQ(ErrorOf([&] { doc.ReadFromStream(pipe); }), error);
    // Reading must stop within 8 bytes of passing cXmlMaxDocumentBytes.
    EXPECT_LE(pipe.BytesRead(), cXmlMaxDocumentBytes + 8);
    EXPECT_EQ(doc.Root()->Name(), "Kept");
}

TEST(XmlParser, EventsAndAbort)
{
    TUtf8XmlDom doc;
    std::vector<std::string> seen;
    // The handler also checks that the sender passed to the event is the document itself.
    doc.OnNodeNew = [&](rtl::TObject* s, TUtf8XmlNode* n) {
        EXPECT_EQ(s, &doc);
        seen.push_back("new " + n->Name());
    };
    doc.OnNodeLoaded = [&](rtl::TObject*, TUtf8XmlNode* n) { seen.push_back("loaded " + n->Name()); };
    std::vector<int> progress;
    doc.OnProgress = [&](rtl::TObject*, int32_t p) { progress.push_back(p); };
    doc.ReadFromString("<r><a/><b>x</b></r>");
    // "new" fires at each open tag and "loaded" at its close, so a parent is reported loaded after
    // its children.
    const std::vector<std::string> expected = {"new r", "new a", "loaded a", "new b", "loaded b", "loaded r"};
    EXPECT_EQ(seen, expected);
    ASSERT_GE(progress.size(), 2u);
    // The reports run from 0 to 19, and 19 is also the length of this input.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 19);

    // An error reports the open nodes as loaded, innermost first.
    seen.clear();
    // The b element is open when "</a>" arrives, so b, a and r are reported loaded in that order.
    EXPECT_THROW(doc.ReadFromString("<r><a><b></a></r>"), rtl::EFilerError);
    const std::vector<std::string> onError = {"new r", "new a", "new b", "loaded b", "loaded a", "loaded r"};
    EXPECT_EQ(seen, onError);

    // A handler stops the parse; the partial tree stays.
    TUtf8XmlDom stop;
    stop.OnNodeLoaded = [&](rtl::TObject*, TUtf8XmlNode* n) {
        // Requesting an abort once a is loaded stops the parse, so the kept partial tree holds a
        // alone.
        if (n->Name() == "a") stop.SetAbortParsing(true);
    };
    stop.ReadFromString("<r><a/><b/><c/></r>");
    EXPECT_EQ(stop.Root()->NodeCount(), 1);
    // The same result a second time shows that the abort request does not carry over to the next
    // parse.
    stop.ReadFromString("<r><a/><b/><c/></r>");  // every parse starts afresh
    EXPECT_EQ(stop.Root()->NodeCount(), 1);
}

TEST(XmlWriter, CompactAndReadableLayouts)
{
    TUtf8XmlDom doc("root");
    TUtf8XmlNode* r = doc.Root();
    r->SetValueAsString("v<");
    r->WriteString("Name", "x");
    r->NodeNew("Empty");
    r->NodeNew("Attr")->AttributeAdd("k", "1");
    TUtf8XmlNode* list = r->NodeNew("List");
    list->NodeNew("Item")->SetValueAsString("1");
    // The compact layout puts everything on one line after the declaration and ends lines with
    // "\n".
    EXPECT_EQ(doc.WriteToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<root>v&lt;<Name>x</Name><Empty/><Attr k=\"1\"/><List><Item>1</Item></List></root>\n");
    doc.SetXmlFormat(xfReadable);
    // In the readable layout, line ends are "\r\n" with two-space indentation. Because the root
    // has text, its children stay inline; only List, which has no text, breaks its children onto
    // lines.
    EXPECT_EQ(doc.WriteToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<root>v&lt;<Name>x</Name><Empty/><Attr k=\"1\"/><List>\r\n"
              "    <Item>1</Item>\r\n"
              "  </List></root>\r\n");
    // With the root's text cleared, each child of the root goes on its own indented line.
    r->SetValue("");
    EXPECT_EQ(doc.WriteToString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<root>\r\n"
              "  <Name>x</Name>\r\n"
              "  <Empty/>\r\n"
              "  <Attr k=\"1\"/>\r\n"
              "  <List>\r\n"
              "    <Item>1</Item>\r\n"
              "  </List>\r\n"
              "</root>\r\n");
    doc.SetUseFullNodes(true);
    doc.SetXmlFormat(xfCompact);
    // With full nodes on, an empty element is written as an open and close pair.
    EXPECT_EQ(r->NodeByName("Empty")->WriteToString(), "<Empty></Empty>");
    // A node without document: no indentation, no line ends.
    TUtf8XmlNode loose(nullptr, "x");
    loose.NodeNew("y")->NodeNew("z");
    // A node without a document is written with no indentation and no line ends.
    EXPECT_EQ(loose.WriteToString(), "<x><y><z/></y></x>");
}

TEST(XmlWriter, TextRunsJoinTheirNeighbours)
{
    TUtf8XmlDom doc;
    doc.ReadFromString("<m>first<x/>second<y/></m>");
    doc.SetXmlFormat(xfReadable);
    // Mixed content is written as it stands.
    EXPECT_EQ(doc.WriteToString(), "<m>first<x/>second<y/></m>\r\n");
    // ... and read back to the same tree.
    TUtf8XmlDom again;
    again.ReadFromString(doc.WriteToString());
    EXPECT_EQ(xmltest::Dump(again), xmltest::Dump(doc));
}

TEST(XmlWriter, DoctypeWithSubset)
{
    TUtf8XmlDom doc;
    doc.ReadFromString("<!DOCTYPE r [<!ENTITY e \"v\"><!ELEMENT r ANY>]><r/>");
    // The doctype is written with two blanks before the subset. The root read from "<r/>" is
    // written back as an open and close pair.
    EXPECT_EQ(doc.WriteToString(), "<!DOCTYPE r  [<!ENTITY e \"v\"><!ELEMENT r ANY>]>\n<r></r>\n");
    // A child of the doctype with undefined element type 99 makes the writer throw.
    doc.RootNodeList()->Nodes(0)->NodeNew("")->SetElementType(static_cast<TXmlElementType>(99));
    EXPECT_EQ(ErrorOf([&] { doc.WriteToString(); }), "Illegal element type");
}

TEST(XmlWriter, WideElementsInLinearTime)
{
    // One element with 400,000 children: written readably, read back with
    // its interleaved comments dropped, its empty children deleted.  Each
    // step takes under half a second; the limits are only hang guards
    // (done one child at a time, the steps took minutes, 22 s and 4 s).
    using clock = tectest::CpuClock;
    // Each step is measured on CPU time against a limit from HangGuardSeconds.
    const int n = 400000;
    TUtf8XmlDom doc("list");
    for (int i = 0; i < n; ++i) doc.Root()->NodeNew("p")->SetValueAsString(std::to_string(i));
    doc.SetXmlFormat(xfReadable);
    auto start = clock::now();
    const std::string text = doc.WriteToString();
    EXPECT_LT(clock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(10)));
    // These checks show that the first and last children each sit on their own indented line.
    EXPECT_NE(text.find("\r\n  <p>0</p>\r\n  <p>1</p>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n  <p>399999</p>\r\n</list>\r\n"), std::string::npos);

    std::string commented = "<list>";
    for (int i = 0; i < n; ++i) commented += "<p>" + std::to_string(i) + "</p><!--c-->";
    commented += "</list>";
    TUtf8XmlDom dropping;
    dropping.SetDropCommentsOnParse(true);
    start = clock::now();
    dropping.ReadFromString(commented);
    EXPECT_LT(clock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(5)));
    ASSERT_EQ(dropping.Root()->NodeCount(), n);
    EXPECT_EQ(dropping.Root()->Nodes(n - 1)->ValueAsString(), "399999");

    // Every other child empty: those go, the others keep their order.
    for (int i = 0; i < n; i += 2) dropping.Root()->Nodes(i)->SetValue("");
    start = clock::now();
    dropping.Root()->DeleteEmptyNodes();
    EXPECT_LT(clock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(1)));
    ASSERT_EQ(dropping.Root()->NodeCount(), n / 2);
    EXPECT_EQ(dropping.Root()->Nodes(0)->ValueAsString(), "1");
    EXPECT_EQ(dropping.Root()->Nodes(n / 2 - 1)->ValueAsString(), "399999");
}
