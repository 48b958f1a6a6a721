// Comparing trees at scale: the list of mismatching nodes and nodes with
// many attributes cost one pass, not one per node or attribute.  The
// timings only guard against a return of the old growth: a check fails
// only when a call takes over a second and many times what the same call
// without the list (or the parse of the document) takes.  They count the
// process's CPU time, so a busy machine does not stretch one call alone.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "xml/XmlDom.h"

namespace xmltreescale {

using namespace xml;

double Seconds(const std::function<void()>& f)
{
    const auto t0 = tectest::CpuClock::now();
    f();
    return std::chrono::duration<double>(tectest::CpuClock::now() - t0).count();
}

std::string Wide(int n, const char* v)
{
    std::string s = "<r>";
    for (int i = 0; i < n; ++i) s += "<c" + std::to_string(i) + ">" + v + "</c" + std::to_string(i) + ">";
    return s + "</r>";
}

std::string Attributes(int n)
{
    std::string s = "<r";
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    return s + "/>";
}

// The nodes unequal in themselves stand before what the list held, the last
// found first; the children found unequal by value follow in walk order.
TEST(XmlTreeScale, TheMismatchListKeepsItsOrder)
{
    TUtf8XmlDom a, b, other;
    a.ReadFromString("<r><a>1</a><b>2</b><c><d>3</d></c></r>");
    b.ReadFromString("<r><a>9</a><b>9</b><c><d>9</d></c></r>");
    other.ReadFromString("<x/>");
    std::vector<TUtf8XmlNode*> list{other.Root()};
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcNodeValue, xcChildValues, xcRecursive}, &list));
    std::vector<std::string> names;
    for (TUtf8XmlNode* n : list) names.push_back(n->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"d", "b", "a", "x", "a", "b", "d"}));
}

TEST(XmlTreeScale, AMismatchListOfEveryNodeCostsOnePass)
{
    const int n = 300000;
    TUtf8XmlDom a, b;
    a.ReadFromString(Wide(n, "x"));
    b.ReadFromString(Wide(n, "y"));
    std::vector<TUtf8XmlNode*> list;
    const double without = Seconds([&] { EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcNodeValue, xcRecursive})); });
    const double with =
        Seconds([&] { EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcNodeValue, xcRecursive}, &list)); });
    EXPECT_EQ(list.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(list.front()->Name(), "c" + std::to_string(n - 1));
    EXPECT_TRUE(with < 1.0 || with < 5 * without) << with << " s with the list, " << without << " s without";
}

TEST(XmlTreeScale, ManyAttributesCompareInOnePass)
{
    const int n = 60000;
    TUtf8XmlDom a, b;
    const double parse = Seconds([&] {
        a.ReadFromString(Attributes(n));
        b.ReadFromString(Attributes(n));
    });
    bool equal = false;
    const double compare = Seconds([&] { equal = a.Root()->IsEqualTo(b.Root(), {xcAttribNames, xcAttribValues}); });
    EXPECT_TRUE(equal);
    EXPECT_TRUE(compare < 1.0 || compare < 20 * parse) << compare << " s to compare, " << parse << " s to parse";
    // Names compare as the attribute list compares them: ASCII letters in
    // either case; a changed value is found.
    b.Root()->SetAttributeByName("A17", "changed");
    EXPECT_FALSE(a.Root()->IsEqualTo(b.Root(), {xcAttribNames, xcAttribValues}));
    EXPECT_TRUE(a.Root()->IsEqualTo(b.Root(), {xcAttribNames}));
}

} // namespace xmltreescale
