// Whole-tree operations: search, paths, comparison, sorting, deleting
// empty nodes, copying and entity expansion.
#include <gtest/gtest.h>

#include <chrono>

#include "HangGuard.h"
#include "XmlTestUtil.h"
#include "xml/XmlDom.h"

using namespace xml;

namespace {

std::string Names(TUtf8XmlNode* n)
{
    std::string r;
    for (int i = 0; i < n->NodeCount(); ++i) r += (i ? "," : "") + n->Nodes(i)->Name();
    return r;
}

} // namespace

TEST(XmlTree, SearchAndPaths)
{
    TUtf8XmlDom doc;
    doc.ReadFromString(
        "<Root><A Index=\"2\"><B id=\"x\">1</B><C><B id=\"Y\">2</B></C></A><B id=\"z\">3</B></Root>");
    TUtf8XmlNode* root = doc.Root();
    TUtf8XmlNode* first = root->FindNode("b");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Value(), "1");
    EXPECT_EQ(root->FindNode("/root/b")->Value(), "3");
    EXPECT_EQ(root->FindNode("/ROOT/A/C/B")->Value(), "2");
    EXPECT_EQ(root->FindNode("nothing"), nullptr);
    std::vector<TUtf8XmlNode*> all;
    root->FindNodes("B", &all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->Value(), "2");
    EXPECT_EQ(root->NodeByAttributeValue("b", "ID", "y")->Value(), "2");
    EXPECT_EQ(root->NodeByAttributeValue("b", "id", "y", false), nullptr);
    EXPECT_EQ(root->NodeByAttributeValue("b", "id", "z", false)->Value(), "3");
    TUtf8XmlNode* deep = root->FindNode("/Root/A/C/B");
    EXPECT_EQ(deep->FullPath(), "/Root/A/C/B");
    EXPECT_EQ(deep->TreeDepth(), 3);
    EXPECT_EQ(root->TreeDepth(), 0);
    EXPECT_EQ(doc.RootNodeList()->TreeDepth(), -1);
    EXPECT_EQ(root->FullPath(), "/Root");
    EXPECT_EQ(root->TotalNodeCount(), 5);
    EXPECT_EQ(deep->CascadedName(), "0000_Root0000_A0002_C0000_B0000");
}

TEST(XmlTree, DeleteEmptyNodes)
{
    TUtf8XmlDom doc;
    doc.ReadFromString("<r><a><b/><c></c></a><d k=\"1\"/><e>v</e><f/></r>");
    doc.Root()->DeleteEmptyNodes();
    EXPECT_EQ(Names(doc.Root()), "d,e");  // "a" empties once its children go
}

TEST(XmlTree, IsEqualTo)
{
    TUtf8XmlDom a, b;
    a.ReadFromString("<R x=\"1\"><N>1</N><M>2</M></R>");
    b.ReadFromString("<r X=\"1\"><n>1</n><m>3</m></r>");
    EXPECT_TRUE(a.Root()->IsEqualTo(b.Root(), {xcNodeName}));
    EXPECT_TRUE(a.Root()->IsEqualTo(b.Root(), {xcNodeName, xcAttribNames, xcAttribValues, xcChildCount}));
    std::vector<TUtf8XmlNode*> mismatch;
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcChildValues}, &mismatch));
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0]->Name(), "M");
    mismatch.clear();
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcNodeValue, xcRecursive}, &mismatch));
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0]->Name(), "M");
    EXPECT_FALSE(a.Root()->IsEqualTo(nullptr, {xcNodeName}));
    b.Root()->NodeByName("m")->SetName("Q");
    mismatch.clear();
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcChildNames}, &mismatch));
    EXPECT_EQ(mismatch.size(), 1u);
}

TEST(XmlTree, IsEqualToLargeLists)
{
    // Two lists of 100,000 children, looked up by name: each child is
    // matched with the first child of its name in the other list, any
    // case, non-ASCII names included.  The time limit is only a hang guard.
    const int n = 100000;
    TUtf8XmlDom a("r"), b("r");
    for (int i = 0; i < n; ++i) {
        a.Root()->NodeNew("Item" + std::to_string(i))->SetValueAsString("v");
        b.Root()->NodeNew("ITEM" + std::to_string(n - 1 - i))->SetValueAsString("v");
    }
    b.Root()->NodeNew("item5")->SetValueAsString("later duplicate, never seen");
    a.Root()->NodeNew("\xC3\x84rger")->SetValueAsString("x");
    b.Root()->NodeNew("\xC3\xA4RGER")->SetValueAsString("X");
    const auto start = tectest::CpuClock::now();
    EXPECT_TRUE(a.Root()->IsEqualTo(b.Root(), {xcChildNames, xcChildValues, xcRecursive}));
    b.Root()->NodeByName("item7")->SetValueAsString("w");
    std::vector<TUtf8XmlNode*> mismatch;
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcChildNames, xcChildValues}, &mismatch));
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0]->Name(), "Item7");
    b.Root()->NodeByName("item9")->SetName("gone");
    mismatch.clear();
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcChildNames}, &mismatch));
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0]->Name(), "Item9");
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(20));
}

TEST(XmlTree, SortChildNodes)
{
    TUtf8XmlDom doc;
    doc.ReadFromString("<r><delta/><Alpha/><charlie/><Bravo/><echo/><alpha2/></r>");
    doc.Root()->SortChildNodes();
    EXPECT_EQ(Names(doc.Root()), "Alpha,alpha2,Bravo,charlie,delta,echo");
    doc.Root()->SortChildNodes([](TUtf8XmlNode* a, TUtf8XmlNode* b, void*) {
        return static_cast<int>(b->Name().size()) - static_cast<int>(a->Name().size());
    });
    EXPECT_EQ(doc.Root()->Nodes(0)->Name(), "charlie");
    doc.OnNodeCompare = [](rtl::TObject*, TUtf8XmlNode* a, TUtf8XmlNode* b, void*) {
        return b->Name().compare(a->Name());
    };
    doc.Root()->SortChildNodes();
    EXPECT_EQ(Names(doc.Root()), "echo,delta,charlie,alpha2,Bravo,Alpha");
    // An inconsistent order function ends and keeps every child.
    doc.Root()->SortChildNodes([](TUtf8XmlNode*, TUtf8XmlNode*, void*) { return -1; });
    EXPECT_EQ(doc.Root()->NodeCount(), 6);

    TWideXmlDom wide;
    wide.ReadFromString("<r><b/><a/></r>");
    wide.Root()->SortChildNodes([](TWideXmlNode* a, TWideXmlNode* b, void*) { return a->Name().compare(b->Name()); });
    EXPECT_EQ(Names(wide.Root()), "a,b");
}

TEST(XmlTree, AssignCopiesSubtreeIntoAnotherDocument)
{
    TWideXmlDom layout;
    layout.ReadFromString("<Layout v=\"1\"><Pane n=\"left\"><Size>3</Size></Pane><Pane n=\"right\"/></Layout>");
    TWideXmlDom doc("TEDocument");
    TWideXmlNode* docking = doc.Root()->NodeNew("Docking");
    docking->Assign(layout.Root());
    EXPECT_EQ(docking->Name(), "Layout");
    EXPECT_EQ(docking->AttributeByName("v"), "1");
    EXPECT_EQ(docking->Nodes(0)->ReadInteger("Size"), 3);
    EXPECT_EQ(docking->Nodes(1)->Document(), &doc);
    EXPECT_EQ(docking->Nodes(1)->Parent(), docking);
    std::string copied;
    xmltest::Dump(docking, 0, copied);
    std::string source;
    xmltest::Dump(layout.Root(), 0, source);
    EXPECT_EQ(copied, source);
    // Copying a node from inside its own subtree.
    TWideXmlNode* pane = docking->Nodes(0);
    docking->Assign(pane);
    EXPECT_EQ(docking->Name(), "Pane");
    EXPECT_EQ(docking->ReadInteger("Size"), 3);
    // A document's tree into a node.
    TUtf8XmlNode holder(nullptr, "h");
    holder.Assign(&layout);
    ASSERT_EQ(holder.NodeCount(), 1);  // the parsed document has no declaration
    EXPECT_EQ(holder.Nodes(0)->Name(), "Layout");
    EXPECT_EQ(holder.Nodes(0)->NodeCount(), 2);
}

TEST(XmlTree, EntityExpansion)
{
    TUtf8XmlDom doc;
    doc.ReadFromString(
        "<!DOCTYPE r [<!ENTITY sig \"<b>bold</b><i>it</i>\"><!ENTITY co \"ACME\">"
        "<!ENTITY loop \"<x>&loop;</x>\">]>"
        "<r a=\"by &co; inc\">before &sig; after<l>&loop;</l></r>");
    doc.ResolveEntityReferences();
    TUtf8XmlNode* r = doc.Root();
    EXPECT_EQ(r->AttributeByName("a"), "by ACME inc");
    EXPECT_EQ(r->Value(), "before ");
    ASSERT_GE(r->NodeCount(), 4);
    EXPECT_EQ(r->Nodes(0)->Name(), "b");
    EXPECT_EQ(r->Nodes(1)->Name(), "i");
    EXPECT_EQ(r->Nodes(2)->ElementType(), xeCharData);
    EXPECT_EQ(r->Nodes(2)->Value(), " after");
    // A self-referring entity is expanded once and then left alone.
    TUtf8XmlNode* l = r->NodeByName("l");
    ASSERT_EQ(l->NodeCount(), 1);
    EXPECT_EQ(l->Nodes(0)->Name(), "x");
    EXPECT_EQ(l->Nodes(0)->Value(), "&loop;");
}

TEST(XmlTree, EntityExpansionStaysBounded)
{
    // Each expansion of an entity counts with its whole subtree: 200
    // references to an element of 10,000 children stop near a million
    // nodes, about a hundred expansions.
    std::string entity = "<e>";
    for (int i = 0; i < 10000; ++i) entity += "<c/>";
    entity += "</e>";
    std::string refs;
    for (int i = 0; i < 200; ++i) refs += "<x>&big;</x>";
    TUtf8XmlDom doc;
    doc.ReadFromString("<!DOCTYPE r [<!ENTITY big \"" + entity + "\">]><r>" + refs + "</r>");
    doc.ResolveEntityReferences();
    int expanded = 0;
    for (int i = 0; i < doc.Root()->NodeCount(); ++i) expanded += doc.Root()->Nodes(i)->NodeCount() > 0;
    EXPECT_GE(expanded, 99);
    EXPECT_LE(expanded, 101);

    // References in an attribute value are expanded while the value stays
    // within the token limit; the rest stay as written.
    const std::string chunk(1 << 20, 'v');
    std::string many;
    for (int i = 0; i < 100; ++i) many += "&mb;";
    TUtf8XmlDom attr;
    attr.ReadFromString("<!DOCTYPE r [<!ENTITY mb \"" + chunk + "\">]><r a=\"" + many + "\"/>");
    attr.ResolveEntityReferences();
    const std::string value = attr.Root()->AttributeByName("a");
    EXPECT_LE(value.size(), cXmlMaxTokenBytes + many.size());
    EXPECT_EQ(value.substr(0, chunk.size()), chunk);
    EXPECT_NE(value.find("&mb;"), std::string::npos);
}

TEST(XmlTree, LargeEntityBeforeManyChildren)
{
    // 200,000 expanded elements go in front of 200,000 children in one
    // insertion; the limit is only a hang guard (one at a time: minutes).
    const int n = 200000;
    std::string entity, children;
    for (int i = 0; i < n; ++i) entity += "<e>v</e>";
    for (int i = 0; i < n; ++i) children += "<c/>";
    TUtf8XmlDom doc;
    doc.ReadFromString("<!DOCTYPE r [<!ENTITY big \"" + entity + "\">]><r>&big; tail" + children + "</r>");
    const auto start = tectest::CpuClock::now();
    doc.ResolveEntityReferences();
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(10));
    TUtf8XmlNode* r = doc.Root();
    ASSERT_EQ(r->NodeCount(), 2 * n + 1);
    EXPECT_EQ(r->Value(), "");
    EXPECT_EQ(r->Nodes(0)->Name(), "e");
    EXPECT_EQ(r->Nodes(n - 1)->Name(), "e");
    EXPECT_EQ(r->Nodes(n)->Value(), " tail");
    EXPECT_EQ(r->Nodes(n + 1)->Name(), "c");
    EXPECT_EQ(r->Nodes(n)->Parent(), r);
}

// A path search of a tree 100,000 levels deep finds the deepest node and
// misses a path that is not there, without building every node's path
// (10 s is a hang guard, ten times what the search may take).
TEST(XmlTree, PathSearchOfADeepTree)
{
    const int depth = 100000;
    std::string text, path;
    for (int i = 0; i < depth; ++i) {
        text += "<a>";
        path += "/a";
    }
    text += "<b>deep</b>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    TUtf8XmlDom doc;
    doc.ReadFromString(text);
    const auto start = tectest::CpuClock::now();
    TUtf8XmlNode* b = doc.Root()->FindNode(path + "/B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Value(), "deep");
    EXPECT_EQ(doc.Root()->FindNode(path + "/c"), nullptr);
    std::vector<TUtf8XmlNode*> all;
    doc.Root()->FindNodes("/a/a", &all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->Parent(), doc.Root());
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(10)));
}

// The cascaded name of a node 200,000 levels deep and the references of a
// document with 100,000 entities take one pass over their input (each
// step rebuilt the name, each reference scanned the DTD: minutes; 10 s is
// a hang guard).
TEST(XmlTree, CascadedNameAndEntitiesOfLargeDocuments)
{
    const int depth = 200000;
    TUtf8XmlNode top(nullptr, "t");
    TUtf8XmlNode* n = &top;
    for (int i = 0; i < depth; ++i) n = n->NodeNew("a");
    n->SetAttributeByName("Index", "7");
    auto start = std::chrono::steady_clock::now();
    const std::string name = n->CascadedName();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(10)));
    EXPECT_EQ(name.size(), 5 + static_cast<std::size_t>(depth) * 6);
    EXPECT_EQ(name.substr(0, 11), "t0000_a0000");
    EXPECT_EQ(name.substr(name.size() - 6), "_a0007");

    const int count = 100000;
    std::string dtd, body;
    for (int i = 0; i < count; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"v" + std::to_string(i) + "\">";
        body += "<x a=\"&e" + std::to_string(count - 1 - i) + ";\"/>";
    }
    TUtf8XmlDom doc;
    doc.ReadFromString("<!DOCTYPE r [" + dtd + "<!ENTITY e0 \"second\">]><r>" + body + "</r>");
    start = std::chrono::steady_clock::now();
    doc.ResolveEntityReferences();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(10)));
    ASSERT_EQ(doc.Root()->NodeCount(), count);
    EXPECT_EQ(doc.Root()->Nodes(0)->AttributeByName("a"), "v" + std::to_string(count - 1));
    EXPECT_EQ(doc.Root()->Nodes(count - 1)->AttributeByName("a"), "v0");  // the first of a name declared twice
    EXPECT_EQ(doc.Root()->Nodes(count / 2)->AttributeByName("a"), "v" + std::to_string(count - 1 - count / 2));
}
