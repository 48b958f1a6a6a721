// The document and its node tree: defaults, the exact bytes of a new
// document, child and attribute operations, values and binary values.
#include <gtest/gtest.h>

#include <filesystem>

#include "FailingSaves.h"
#include "TestPaths.h"
#include "XmlTestUtil.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"

using namespace xml;
using xmltest::ErrorOf;

// A new document writes the declaration, then the root element with separate open and close tags
// even when it is empty, each followed by a newline.
TEST(XmlDocument, NewDocumentBytes)
{
    TWideXmlDom doc("LocationList");
    EXPECT_EQ(doc.WriteToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationList></LocationList>\n");
    // SaveToStream writes the UTF-8 byte order mark ahead of the same text that WriteToString
    // returns.
    rtl::TMemoryStream m;
    doc.SaveToStream(m);
    EXPECT_EQ(std::string(m.View()),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationList></LocationList>\n");

    // A default-constructed document still writes a root element, with an empty name, and reports
    // itself empty.
    TWideXmlDom blank;
    EXPECT_EQ(blank.WriteToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<></>\n");
    EXPECT_TRUE(blank.IsEmpty());
    EXPECT_EQ(blank.EncodingString(), "UTF-8");
    EXPECT_EQ(blank.VersionString(), "1.0");
}

TEST(XmlDocument, DefaultsAndClear)
{
    TUtf8XmlDom doc;
    EXPECT_EQ(doc.XmlFormat(), xfCompact);
    EXPECT_EQ(doc.ExternalEncoding(), seUTF8);
    EXPECT_EQ(doc.BinaryEncoding(), xbeBase64);
    EXPECT_TRUE(doc.WriteOnDefault());
    EXPECT_FALSE(doc.UseFullNodes());
    EXPECT_FALSE(doc.ParserWarnings());
    EXPECT_EQ(doc.FloatSignificantDigits(), 12);
    EXPECT_EQ(doc.IndentString(), "  ");
    doc.SetXmlFormat(xfReadable);
    doc.SetWriteOnDefault(false);
    doc.Root()->SetName("r");
    doc.Root()->NodeNew("x");
    // Clear restores the options changed above, leaves the root nameless and childless, and keeps
    // two nodes in the root node list.
    doc.Clear();
    EXPECT_EQ(doc.XmlFormat(), xfCompact);
    EXPECT_TRUE(doc.WriteOnDefault());
    EXPECT_EQ(doc.RootNodeList()->NodeCount(), 2);
    EXPECT_EQ(doc.Root()->Name(), "");
    EXPECT_EQ(doc.Root()->NodeCount(), 0);
}

TEST(XmlDocument, SaveAndLoadFile)
{
    auto dir = tectest::ScratchDir("xml-file");
    const std::string file = (dir / "tec.ini").string();
    TWideXmlDom doc("Settings");
    doc.Root()->WriteString("Place", "Z\xC3\xBCrich");
    doc.SaveToFile(file);
    std::string bytes = rtl::ReadFileBytes(file);
    // A file save starts with the byte order mark, like a stream save.
    EXPECT_EQ(bytes.substr(0, 3), xmltest::Bom());

    TWideXmlDom back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Root()->Name(), "Settings");
    EXPECT_EQ(back.Root()->ReadString("Place"), "Z\xC3\xBCrich");

    // A missing file raises the file-open error and leaves the document.
    std::string before = xmltest::Dump(back);
    // The dump before and after shows that a failed load leaves the tree untouched.
    EXPECT_THROW(back.LoadFromFile((dir / "missing.xml").string()), rtl::EFOpenError);
    EXPECT_EQ(xmltest::Dump(back), before);
    // A file that cannot be created raises the creation error.
    EXPECT_THROW(doc.SaveToFile((dir / "no" / "such" / "dir.xml").string()), rtl::EFCreateError);
    std::filesystem::remove_all(dir);
}

// A save cut off part-way, in either encoding, leaves the file saved before.
TEST(XmlDocument, AFailedSaveKeepsTheEarlierFile)
{
    TWideXmlDom doc("Settings");
    // Twenty children give each save enough bytes to be cut off part-way.
    for (int i = 0; i < 20; ++i) doc.Root()->NodeNew("Item")->WriteString("Place", "Z\xC3\xBCrich " + std::to_string(i));
    tectest::ExpectSavesNeverDestroy({
        {"UTF-8", [&](const std::string& f) { doc.SaveToFile(f); }, ".xml"},
        {"UTF-16",
         [&](const std::string& f) {
             TWideXmlDom wide;
             // Assign copies the tree into a second document, so switching its encoding to
             // UTF-16LE leaves doc as it was.
             wide.Assign(&doc);
             wide.SetExternalEncoding(seUTF16LE);
             wide.SaveToFile(f);
         },
         ".xml"},
    });
}

TEST(XmlNode, NamesAndChildren)
{
    TWideXmlDom doc("root");
    TWideXmlNode* root = doc.Root();
    // Whitespace in a name is refused with a message that quotes the name, and the old name stays.
    EXPECT_EQ(ErrorOf([&] { root->SetName("a b"); }), "Illegal character in node name \"a b\"");
    EXPECT_EQ(ErrorOf([&] { root->SetName("a\tb"); }), "Illegal character in node name \"a\tb\"");
    EXPECT_EQ(root->Name(), "root");
    // Only whitespace is checked, so '<' is kept and written unescaped.
    root->SetName("a<b");  // accepted and written as it stands
    EXPECT_EQ(root->WriteToString(), "<a<b></a<b>");
    root->SetName("root");

    TWideXmlNode* loc = root->NodeNew("Location");
    // The name match ignores case, so the existing node is returned and none is added.
    EXPECT_EQ(root->NodeFindOrCreate("location"), loc);
    EXPECT_EQ(root->NodeCount(), 1);
    // An index past the end inserts nothing and returns null. An index equal to the count appends,
    // as "last" shows.
    EXPECT_EQ(root->NodeNewAtIndex(2, "x"), nullptr);
    EXPECT_EQ(root->NodeCount(), 1);
    TWideXmlNode* last = root->NodeNewAtIndex(1, "last");
    TWideXmlNode* first = root->NodeNewAtIndex(0, "first");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(root->Nodes(0), first);
    EXPECT_EQ(root->Nodes(2), last);
    EXPECT_EQ(root->Nodes(3), nullptr);
    EXPECT_EQ(root->Nodes(-1), nullptr);
    // Case-insensitive search. Searching from index 2 misses "Location", which sits at 1.
    EXPECT_EQ(root->NodeIndexByName("LAST"), 2);
    EXPECT_EQ(root->NodeIndexByNameFrom("location", 2), -1);
    EXPECT_EQ(last->IndexInParent(), 2);
    EXPECT_EQ(last->Parent(), root);
    EXPECT_EQ(last->Document(), &doc);

    root->NodeNew("Location");
    std::vector<TUtf8XmlNode*> list;
    // Appends both matching "Location" children to the list. A null list below is ignored.
    root->NodesByName("LOCATION", &list);
    EXPECT_EQ(list.size(), 2u);
    root->NodesByName("x", nullptr);  // nothing happens

    // Extraction detaches the node and keeps it alive for NodeAdd. A second extract finds nothing.
    // NodeAdd returns the new index, the end of the three remaining children.
    TUtf8XmlNode* extracted = root->NodeExtract(first);
    EXPECT_EQ(extracted, first);
    EXPECT_EQ(root->NodeCount(), 3);
    EXPECT_EQ(root->NodeExtract(first), nullptr);
    EXPECT_EQ(root->NodeAdd(extracted), 3);
    EXPECT_EQ(root->NodeAdd(nullptr), -1);
    root->NodeExchange(0, 3);
    EXPECT_EQ(root->Nodes(0), first);
    // NodeRemove returns the index the node had, and -1 once it is gone.
    EXPECT_EQ(root->NodeRemove(first), 0);
    EXPECT_EQ(root->NodeRemove(first), -1);
    last->Delete();
    EXPECT_EQ(root->NodeCount(), 2);
    // An index past the end raises nothing.
    root->NodeDelete(7);
    root->NodesClear();
    EXPECT_EQ(root->NodeCount(), 0);
}

TEST(XmlNode, ForeignNodeClassIsRefused)
{
    TWideXmlDom doc("root");
    doc.Root()->NodeAdd(new TUtf8XmlNode(&doc, "plain"));
    // The child is not a wide node, so the typed Nodes() throws EInvalidCast. Out-of-range and
    // not-found lookups return null before any cast.
    EXPECT_THROW(doc.Root()->Nodes(0), EInvalidCast);
    EXPECT_EQ(doc.Root()->Nodes(5), nullptr);
    EXPECT_EQ(doc.Root()->NodeByName("nothing"), nullptr);
}

TEST(XmlNode, Attributes)
{
    TUtf8XmlDom doc("r");
    TUtf8XmlNode* n = doc.Root();
    n->AttributeAdd("Name", "a<b & \"c\"");
    n->AttributeAdd("Count", 42);
    // The stored value is raw; AttributePair escapes '<', '&' and '"' when writing.
    EXPECT_EQ(n->AttributePair(0), "Name=\"a&lt;b &amp; &quot;c&quot;\"");
    EXPECT_EQ(n->AttributeByName("name"), "a<b & \"c\"");
    EXPECT_EQ(n->AttributeByName("COUNT"), "42");
    EXPECT_EQ(n->AttributeByName("missing"), "");
    EXPECT_EQ(n->AttributeName(1), "Count");
    EXPECT_EQ(n->AttributeValue(9), "");
    // SetAttributeByName finds "Count" ignoring case, then stores the name in the spelling given.
    n->SetAttributeByName("count", "7");  // replaces in place, with the name as given
    EXPECT_EQ(n->AttributePair(1), "count=\"7\"");
    n->SetAttributeByName("New", "v");
    EXPECT_EQ(n->AttributeCount(), 3);
    n->SetAttributeValue(2, "w");
    EXPECT_EQ(n->AttributePair(2), "New=\"w\"");
    n->AttributeExchange(0, 2);
    EXPECT_EQ(n->AttributeName(0), "New");
    n->SetAttributeByName("Empty", "");
    n->DeleteEmptyAttributes();
    EXPECT_FALSE(n->HasAttribute("Empty"));
    n->AttributeDelete(0);
    n->AttributeDelete(10);
    // Four attributes after "Empty" was added. DeleteEmptyAttributes leaves 3, deleting index 0
    // leaves 2, and index 10 is ignored.
    EXPECT_EQ(n->AttributeCount(), 2);
    // Non-ASCII letters in attribute names are compared exactly.
    n->AttributeAdd("\xC3\xA9t\xC3\xA9", "1");
    // Case folding covers only ASCII letters. The non-ASCII byte pairs must match exactly while
    // the ASCII 't' folds.
    EXPECT_FALSE(n->HasAttribute("\xC3\x89T\xC3\x89"));
    EXPECT_TRUE(n->HasAttribute("\xC3\xA9T\xC3\xA9"));
    n->AttributesClear();
    EXPECT_EQ(n->AttributeCount(), 0);
}

TEST(XmlNode, Values)
{
    TUtf8XmlDom doc("r");
    TUtf8XmlNode* n = doc.Root()->NodeNew("v");
    n->SetValueAsString("<&>");
    // Value holds the escaped text, and ValueAsString undoes the escaping.
    EXPECT_EQ(n->Value(), "&lt;&amp;&gt;");
    EXPECT_EQ(n->ValueAsString(), "<&>");
    n->SetValueAsBool(true);
    EXPECT_EQ(n->Value(), "true");
    EXPECT_TRUE(n->ValueAsBool());
    n->SetValue("maybe");
    EXPECT_EQ(ErrorOf([&] { n->ValueAsBool(); }), "Cannot convert value to bool");
    EXPECT_EQ(ErrorOf([&] { n->ValueAsFloat(); }), "Cannot convert value to float");
    EXPECT_EQ(ErrorOf([&] { n->ValueAsInteger(); }), "'maybe' is not a valid integer value");
    // The Def variants return the given default where the throwing ones fail.
    EXPECT_TRUE(n->ValueAsBoolDef(true));
    EXPECT_EQ(n->ValueAsIntegerDef(-3), -3);
    EXPECT_EQ(n->ValueAsFloatDef(2.5), 2.5);
    n->SetValueAsFloat(0.25);
    // The float is written without its leading zero.
    EXPECT_EQ(n->Value(), ".25");
    n->SetValue("$1F");
    // "$" and "0x" both mark hexadecimal, so 1F gives 31 and 10 gives 16.
    EXPECT_EQ(n->ValueAsInteger(), 31);
    n->SetValue("0x10");
    EXPECT_EQ(n->ValueAsInt64(), 16);
    n->SetValueAsDateTime(rtl::EncodeDate(2024, 4, 8));
    EXPECT_EQ(n->Value(), "2024-04-08");
    EXPECT_EQ(n->ValueAsDateTimeDef(0), rtl::EncodeDate(2024, 4, 8));
    n->SetValueAsUnicodeString(u"\u00E9\U0001F600");
    EXPECT_EQ(n->ValueAsUnicodeString(), u"\u00E9\U0001F600");
}

TEST(XmlNode, BinaryValues)
{
    TUtf8XmlDom doc("r");
    TUtf8XmlNode* n = doc.Root()->NodeNew("bin");
    std::string data;
    // i * 7 wraps modulo 256 in the char, giving 100 assorted byte values.
    for (int i = 0; i < 100; ++i) data += static_cast<char>(i * 7);
    n->SetBinaryString(data);
    EXPECT_EQ(n->BinaryString(), data);
    EXPECT_EQ(n->Value().find('\n'), std::string::npos);  // compact: no line breaks
    EXPECT_EQ(doc.BinaryEncoding(), xbeBase64);

    // Readable layout: line end and indentation every 76 characters.
    doc.SetXmlFormat(xfReadable);
    n->SetBinaryString(data);
    // The readable layout starts the value with CR LF and two spaces.
    EXPECT_EQ(n->Value().substr(0, 4), "\r\n  ");
    EXPECT_EQ(n->BinaryString(), data);

    doc.SetBinaryEncoding(xbeBinHex);
    n->BufferWrite("\x01\x02\xFF", 3);
    // BinHex writes two hex digits per byte; Trim removes line breaks that the readable layout may
    // add.
    EXPECT_EQ(rtl::Trim(n->Value()), "0102FF");
    // Counts decoded bytes, not characters.
    EXPECT_EQ(n->BufferLength(), 3);

    // A node without document writes BinHex.
    TUtf8XmlNode loose(nullptr, "x");
    loose.BufferWrite("\xAB", 1);
    EXPECT_EQ(loose.Value(), "AB");
    loose.SetBinaryString("hi");
    // Each byte becomes two hex digits: 'h' and 'i' give 68 and 69.
    EXPECT_EQ(loose.Value(), "6869");

    doc.SetBinaryEncoding(xbeBase64);
    n->SetValue("TWFu!");
    // '!' is outside the Base64 alphabet, and "ABC" is an odd number of hex digits, so neither
    // decodes to whole bytes.
    EXPECT_EQ(ErrorOf([&] { n->BufferLength(); }), "Error while calculating streamlength");
    doc.SetBinaryEncoding(xbeBinHex);
    n->SetValue("ABC");
    EXPECT_EQ(ErrorOf([&] { n->BufferLength(); }), "Error while calculating streamlength");
    // BinaryString restores the document's encoding also on failure.
    n->SetValue("A");
    // A single hex digit cannot be decoded, and the document keeps BinHex after the throw.
    EXPECT_THROW(n->BinaryString(), rtl::EFilerError);
    EXPECT_EQ(doc.BinaryEncoding(), xbeBinHex);
    n->SetBinaryString("");
    EXPECT_EQ(n->Value(), "");
}

TEST(XmlDocument, DeclarationAndCommentTexts)
{
    TUtf8XmlDom doc("r");
    doc.SetCommentString("made by a test");
    // The comment becomes the second node of the root node list.
    EXPECT_EQ(doc.RootNodeList()->Nodes(1)->ElementType(), xeComment);
    EXPECT_EQ(doc.CommentString(), "made by a test");
    // With an empty encoding string, the declaration is written without its encoding attribute.
    doc.SetEncodingString("");
    EXPECT_EQ(doc.WriteToString(),
              "<?xml version=\"1.0\"?>\n<!--made by a test-->\n<r></r>\n");
    // Deleting the declaration empties VersionString; setting a version puts a declaration back at
    // index 0.
    doc.RootNodeList()->NodeDelete(0);
    EXPECT_EQ(doc.VersionString(), "");
    doc.SetVersionString("1.0");
    EXPECT_EQ(doc.RootNodeList()->Nodes(0)->ElementType(), xeDeclaration);
    // The first call creates the style-sheet node at index 1; later calls return that same node.
    TUtf8XmlNode* ss = doc.StyleSheetNode();
    EXPECT_EQ(doc.RootNodeList()->Nodes(1), ss);
    EXPECT_EQ(doc.StyleSheetNode(), ss);
}

TEST(XmlDocument, AssignCopiesTreeAndOptions)
{
    TWideXmlDom a("root");
    a.SetXmlFormat(xfReadable);
    a.SetFloatSignificantDigits(5);
    a.Root()->WriteInteger("n", 5);
    TWideXmlDom b;
    // Assign copies the tree and the layout format but not the float digits, and the copied nodes
    // belong to b, not to a.
    b.Assign(&a);
    EXPECT_EQ(b.XmlFormat(), xfReadable);
    EXPECT_EQ(b.FloatSignificantDigits(), 12);  // float options are not copied
    EXPECT_EQ(xmltest::Dump(b), xmltest::Dump(a));
    EXPECT_EQ(b.Root()->NodeByName("n")->Document(), &b);
    EXPECT_NE(b.Root(), a.Root());
}
