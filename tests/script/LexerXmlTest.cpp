// The lexer's token readers under the grammars' settings, and the script
// XML tree (escaping, format errors, layout).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "GrowthFactor.h"
#include "HangGuard.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "script/qs_iparser.h"
#include "script/qs_xml.h"

namespace {

// Runs body; a hang guard only: it fails when body took more CPU time
// than seconds (stretched on a slow build).
void WithinHangGuard(double seconds, const std::function<void()>& body)
{
    const auto start = tectest::CpuClock::now();
    body();
    const double took = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(took, tectest::HangGuardSeconds(seconds));
}

qs::TqsParser PascalParser(const std::string& text)
{
    qs::TqsParser p;
    p.SetText(text);
    return p;
}

qs::TqsParser CLike(const std::string& text)
{
    qs::TqsParser p;
    p.SetStringQuotes("\"");
    p.SetSpecStrChar(true);
    p.SetHexSequence("0x");
    p.SetCommentBlock1("/*,*/");
    p.SetCommentBlock2("/*,*/");
    p.SetText(text);
    return p;
}

TEST(Lexer, Strings)
{
    struct {
        bool cLike;
        const char* text;
        const char* token;
    } cases[] = {
        {false, "'it''s'", "'it's'"},
        {false, "'a'#13#$0D'b'", "'a\r\rb'"},
        {false, "'unterminated", ""},
        {false, "'line\nbreak'", ""},
        {true, "\"a\\n\\x41\\\\\\\"\"", "'a\nA\\\"'"},
        {true, "\"a\"\"b\"", "'ab'"},  // two adjacent strings
        {true, "\"open \\\"", ""},
    };
    for (auto& c : cases) {
        qs::TqsParser p = c.cLike ? CLike(c.text) : PascalParser(c.text);
        EXPECT_EQ(p.GetString(), c.token) << c.text;
        if (!*c.token) { EXPECT_EQ(p.Position(), 1) << c.text; }
    }
}

TEST(Lexer, Numbers)
{
    EXPECT_EQ(PascalParser("1..2").GetNumber(), "1");
    EXPECT_EQ(PascalParser("1.5e3x").GetNumber(), "1.5e3");
    EXPECT_EQ(PascalParser("2E").GetNumber(), "2");
    EXPECT_EQ(PascalParser("$1F").GetNumber(), "$1F");
    EXPECT_EQ(CLike("0x1F").GetNumber(), "$1F");
    EXPECT_EQ(PascalParser("-1").GetNumber(), "");
}

TEST(Lexer, CommentsKeywordsAndPositions)
{
    qs::TqsParser p = PascalParser("{ never closed");
    EXPECT_EQ(p.GetWord(), "");
    EXPECT_EQ(p.Position(), p.Size() + 1);

    qs::TqsParser b;
    b.SetCommentLine1("'");
    b.SetCommentLine2("rem");
    b.SetText("remark\nREM x");
    EXPECT_EQ(b.GetWord(), "REM");  // "rem" is case-sensitive and begins a comment even inside a word

    qs::TqsParser k = PascalParser("Begin");
    k.AddKeyword("begin");
    EXPECT_EQ(k.GetIdent(), "");
    k.SetCaseSensitive(true);
    k.SetPosition(1);
    EXPECT_EQ(k.GetIdent(), "Begin");

    qs::TqsParser e = PascalParser("");
    EXPECT_EQ(e.GetXYPosition(), "1:1");
    qs::TqsParser y = PascalParser("ab\ncd");
    y.SetPosition(5);
    EXPECT_EQ(y.GetXYPosition(), "2:2");
    EXPECT_EQ(y.GetPlainPosition(2, 2), 5);
    EXPECT_EQ(y.GetPlainPosition(1, 9), -1);

    qs::TqsParser f = PascalParser("a <b[c]> d");
    f.SetPosition(4);
    EXPECT_EQ(f.GetFRString(), "b[c]");
}

// Blanks, continuation, line ends, punctuation, non-ASCII identifiers,
// the last character of the text, and Clear's defaults.
TEST(Lexer, BlanksLineEndsAndCharacters)
{
    // A comment opener as the very last character is no comment.
    qs::TqsParser last = PascalParser("x {");
    EXPECT_EQ(last.GetWord(), "x");
    EXPECT_EQ(last.GetChar(), "");   // GetChar does not skip the blank
    last.SkipSpaces();
    EXPECT_EQ(last.GetChar(), "{");

    // Codes of 127 and up are identifier characters; digits do not start one.
    EXPECT_EQ(PascalParser("\xC3\xA9t\xC3\xA9 x").GetIdent(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(PascalParser("9a").GetWord(), "");

    // Punctuation by code range; a letter or a blank is none.
    for (const char* ch : {"!", "/", ":", "@", "[", "`", "{", "~"}) EXPECT_EQ(PascalParser(ch).GetChar(), ch);
    for (const char* ch : {"a", "0", " "}) EXPECT_EQ(PascalParser(ch).GetChar(), "") << ch;

    // Line ends: with SkipEOL off a line feed stops the blanks and GetEOL
    // takes the run of CR and LF; a line comment not at a line start then
    // stops at a CR too.
    qs::TqsParser eol = PascalParser("a // note\r\n\r\nb");
    eol.SetSkipEOL(false);
    EXPECT_EQ(eol.GetWord(), "a");
    EXPECT_TRUE(eol.GetEOL());
    EXPECT_EQ(eol.GetWord(), "b");
    EXPECT_FALSE(eol.GetEOL());

    // The continuation character joins lines even with SkipEOL off.
    qs::TqsParser cont = PascalParser("a _\r\n b");
    cont.SetSkipEOL(false);
    cont.SetSkipChar("_");
    EXPECT_EQ(cont.GetWord(), "a");
    EXPECT_FALSE(cont.GetEOL());
    EXPECT_EQ(cont.GetWord(), "b");

    // An escape "\x" without hexadecimal digits gives nothing.
    EXPECT_EQ(CLike("\"a\\xg\"").GetString(), "'ag'");

    // Quotes inside a report expression do not count its brackets.
    qs::TqsParser fr = PascalParser("[a '>' \"]\" b] c");
    fr.SetPosition(2);
    EXPECT_EQ(fr.GetFRString(), "a '>' \"]\" b");

    // Clear restores every lexical setting and keeps the text.
    qs::TqsParser c = CLike("x");
    c.SetCaseSensitive(true);
    c.SetSkipChar("_");
    c.SetSkipEOL(false);
    c.ConstructCharset("xy");
    c.Clear();
    EXPECT_FALSE(c.CaseSensitive());
    EXPECT_EQ(c.CommentBlock1(), "{,}");
    EXPECT_EQ(c.CommentBlock2(), "(*,*)");
    EXPECT_EQ(c.CommentLine1(), "//");
    EXPECT_EQ(c.CommentLine2(), "");
    EXPECT_EQ(c.HexSequence(), "$");
    EXPECT_EQ(c.SkipChar(), "");
    EXPECT_TRUE(c.SkipEOL());
    EXPECT_EQ(c.StringQuotes(), "'");
    EXPECT_FALSE(c.SpecStrChar());
    EXPECT_EQ(c.Text(), "x");
    c.ConstructCharset("xy");
    c.SetText("xyz");
    EXPECT_EQ(c.GetWord(), "xy");
}

TEST(ScriptXml, AttributesSurviveWriteAndRead)
{
    qs::TqsXMLDocument d;
    d.Root()->SetName("root");
    qs::TqsXMLItem* i = d.Root()->Add();
    i->SetName("item");
    std::string tricky = "a\"b<c>d\r\ne & f";
    i->SetProp("text", tricky);
    i->SetProp("pos", "1:2");
    i->SetProp("text", tricky);  // replaced in place
    std::string written = d.SaveToString();
    EXPECT_EQ(written, "<?xml version=\"1.0\"?><root><item text=\"a&#34;b&#60;c&#62;d&#13;&#10;e & f\" pos=\"1:2\"/></root>");
    qs::TqsXMLDocument r;
    r.LoadFromString(written);
    EXPECT_EQ(r.Root()->Items(0)->Prop("TEXT"), tricky);
    EXPECT_EQ(qs::UnescapeAttribute("&quot;x&quot;"), "\"x\"");

    d.SetAutoIndent(true);
    EXPECT_EQ(d.SaveToString(),
              "<?xml version=\"1.0\"?>\r\n<root>\r\n  <item text=\"a&#34;b&#60;c&#62;d&#13;&#10;e & f\" pos=\"1:2\"/>\r\n</root>\r\n");
}

// A value ending in " x=" stood, unescaped, where the attribute search
// finds x: x seemed present, and setting it rewrote the end of the other
// value.  Such a value's last "=" is written as a reference.
TEST(ScriptXml, AValueEndingLikeANameIsNoAttribute)
{
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        qs::TqsXMLItem i;
        // A long text makes the item index its names.
        if (indexed)
            for (int k = 0; k < 400; ++k) i.SetProp("f" + std::to_string(k), "v");
        i.SetProp("n", "a x=");
        i.SetProp("m", "1");
        EXPECT_FALSE(i.PropExists("x"));
        i.SetProp("x", "9");
        EXPECT_EQ(i.Prop("n"), "a x=");
        EXPECT_EQ(i.Prop("m"), "1");
        EXPECT_EQ(i.Prop("x"), "9");
        i.SetProp("n", "b y=");
        EXPECT_FALSE(i.PropExists("y"));
        qs::TqsXMLDocument d;
        d.Root()->SetName("r");
        d.Root()->Add()->Assign(&i);
        d.Root()->Items(0)->SetName("e");
        qs::TqsXMLDocument back;
        back.LoadFromString(d.SaveToString());
        EXPECT_EQ(back.Root()->Items(0)->Prop("n"), "b y=");
        EXPECT_EQ(back.Root()->Items(0)->Prop("x"), "9");
    }
}

// Moving, inserting and copying items; attribute lookups; a tag longer
// than the reader's buffer.
TEST(ScriptXml, ItemTree)
{
    qs::TqsXMLDocument d;
    qs::TqsXMLItem* root = d.Root();
    root->SetName("root");
    qs::TqsXMLItem* a = root->Add();
    a->SetName("a");
    qs::TqsXMLItem* b = root->Add();
    b->SetName("B");
    qs::TqsXMLItem* c = a->Add();
    c->SetName("c");
    c->SetProp("Key", "v");
    int tag = 7;
    c->SetData(&tag);
    EXPECT_EQ(c->Root(), root);
    EXPECT_EQ(root->Find("b"), 1);
    EXPECT_TRUE(c->PropExists("KEY"));
    EXPECT_FALSE(c->PropExists("ke"));

    // An item added elsewhere leaves its old parent; inserting places it.
    b->AddItem(c);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->IndexOf(c), 0);
    EXPECT_EQ(c->Parent(), b);
    root->InsertItem(0, c);
    EXPECT_EQ(root->IndexOf(c), 0);
    EXPECT_EQ(root->IndexOf(b), 2);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(b->IndexOf(c), -1);

    // A deep copy of name, attributes, data and subtree; nullptr clears.
    c->Add()->SetName("grandchild");
    a->Assign(c);
    EXPECT_EQ(a->Name(), "c");
    EXPECT_EQ(a->Prop("key"), "v");
    EXPECT_EQ(a->Data(), &tag);
    ASSERT_EQ(a->Count(), 1);
    EXPECT_NE(a->Items(0), c->Items(0));
    EXPECT_EQ(a->Items(0)->Name(), "grandchild");
    a->Assign(nullptr);
    EXPECT_EQ(a->Count(), 0);

    // SetParent only leaves the old list and keeps the reference.
    c->SetParent(b);
    EXPECT_EQ(root->IndexOf(c), -1);
    EXPECT_EQ(b->IndexOf(c), -1);
    EXPECT_EQ(c->Parent(), b);
    c->SetParent(nullptr);
    delete c;
    EXPECT_EQ(root->Count(), 2);

    // A value far longer than the 4096-byte buffer survives a round trip.
    const std::string longValue(10000, 'x');
    b->SetProp("long", longValue);
    qs::TqsXMLDocument r;
    r.LoadFromString(d.SaveToString());
    ASSERT_EQ(r.Root()->Count(), 2);
    EXPECT_EQ(r.Root()->Items(1)->Prop("long"), longValue);
}

// Attributes set and read at random on one item, its text growing past
// the length from which look-ups go through an index, against a plain
// list of (name, value) pairs: names that differ in case only, that are
// the end or the start of another, values holding '=', quotes and
// blanks, texts set whole.  The whole text is compared after every step.
TEST(ScriptXml, AttributesMatchAPlainListInEveryStep)
{
    const std::string names[] = {"p1", "P1", "p10", "xp1", "p", "a", "b-c", "long_attribute_name"};
    const std::string values[] = {"", "v", "a=\"b\"", " x ", "b=\"", "p1=\"q\"", std::string(300, 'z')};
    std::mt19937 random(11);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 20; ++round) {
        qs::TqsXMLItem item;
        std::vector<std::pair<std::string, std::string>> model;
        auto find = [&](const std::string& name) {
            return std::find_if(model.begin(), model.end(),
                                [&](const auto& e) { return rtl::SameText(e.first, name); });
        };
        for (int step = 0; step < 300; ++step) {
            const std::string& name = names[pick(std::size(names))];
            switch (pick(8)) {
            case 0: {
                // Set whole, as a read file does.
                model.clear();
                std::string text;
                for (int k = 0; k < 6; ++k) {
                    const std::string n = names[pick(std::size(names))] + std::to_string(k);
                    const std::string v = values[pick(std::size(values))];
                    model.emplace_back(n, v);
                    text += (text.empty() ? "" : " ") + n + "=\"" + qs::EscapeAttribute(v) + "\"";
                }
                item.SetText(text);
                break;
            }
            case 1: case 2: case 3: {
                const std::string& value = values[pick(std::size(values))];
                item.SetProp(name, value);
                if (auto it = find(name); it != model.end()) *it = {name, value};
                else model.emplace_back(name, value);
                break;
            }
            default: {
                auto it = find(name);
                EXPECT_EQ(item.Prop(name), it == model.end() ? "" : it->second) << round << "/" << step << " " << name;
                EXPECT_EQ(item.PropExists(name), it != model.end()) << round << "/" << step << " " << name;
            }
            }
            std::string text;
            for (const auto& [n, v] : model) text += (text.empty() ? "" : " ") + n + "=\"" + qs::EscapeAttribute(v) + "\"";
            ASSERT_EQ(item.Text(), text) << round << "/" << step;
        }
    }
}

// Each look-up of an attribute upper-cased and searched the item's whole
// text: 30,000 attributes set and read took 18 s.
TEST(ScriptXml, ManyAttributesOfOneItemGrowLinearly)
{
    auto run = [](int n) {
        qs::TqsXMLItem item;
        return tectest::CpuSeconds([&] {
            for (int k = 0; k < n; ++k) item.SetProp("p" + std::to_string(k), "v");
            for (int k = 0; k < n; ++k) EXPECT_EQ(item.Prop("P" + std::to_string(k)), "v");
        });
    };
    // A hundredfold step: linear work gives 100 to about 300 (the larger item
    // leaves the caches, more so on a loaded machine), the quadratic look-up
    // about 10,000.
    EXPECT_TRUE(tectest::GrowthUnder(run, 500, 1000, 5, 100)) << "500 attributes against 50,000";
}

// Changing an attribute that exists dropped the name index, which the next
// look-up rebuilt over every attribute: one pass of updates over 20,000
// attributes took 40 s.  The value is now replaced where it stands and the
// index kept, the attributes after it moved by the change in length.
TEST(ScriptXml, UpdatingEveryAttributeKeepsItsPlaceAndTheIndex)
{
    const int n = 3000;
    qs::TqsXMLItem item;
    for (int k = 0; k < n; ++k) item.SetProp("a" + std::to_string(k), "vv");
    auto value = [](int k) { return std::string(static_cast<size_t>(k % 5), 'w'); };   // shorter, as long, longer
    for (int k = 0; k < n; ++k) {
        item.SetProp("A" + std::to_string(k), value(k));
        ASSERT_EQ(item.Prop("a" + std::to_string(k / 2)), value(k / 2)) << k;
        if (k + 1 < n) {
            ASSERT_EQ(item.Prop("a" + std::to_string(k + 1)), "vv") << k;
        }
    }
    std::string text;
    for (int k = 0; k < n; ++k) text += (k ? " A" : "A") + std::to_string(k) + "=\"" + value(k) + "\"";   // named as last set
    EXPECT_EQ(item.Text(), text);

    auto run = [](int count) {
        qs::TqsXMLItem grown;
        for (int k = 0; k < count; ++k) grown.SetProp("p" + std::to_string(k), "v");
        return tectest::CpuSeconds([&] {
            for (int k = 0; k < count; ++k) grown.SetProp("p" + std::to_string(k), "w");
            for (int k = 0; k < count; ++k) EXPECT_EQ(grown.Prop("P" + std::to_string(k)), "w");
        });
    };
    EXPECT_TRUE(tectest::GrowthUnder(run, 2000, 50));
}

// Values of many attributes changed at random to shorter and longer ones,
// new attributes appended in between and, now and then, a name the index
// cannot hold (a blank in it): every value read back and the whole text
// equal a plain list's.
TEST(ScriptXml, RandomUpdatesOfManyAttributesMatchAPlainList)
{
    std::mt19937 random(5);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 4; ++round) {
        qs::TqsXMLItem item;
        std::vector<std::pair<std::string, std::string>> model;
        for (int step = 0; step < 4000; ++step) {
            const size_t k = pick(model.size() + 40);
            const std::string name = k < model.size() ? model[k].first : "n" + std::to_string(model.size());
            const std::string value(pick(9), static_cast<char>('a' + pick(26)));
            const bool blank = k >= model.size() && !pick(50);
            const std::string set = blank ? "x " + name : pick(2) ? rtl::UpperCase(name) : name;
            item.SetProp(set, value);
            if (k < model.size()) model[k] = {set, value};
            else model.emplace_back(set, value);
            const auto& probe = model[pick(model.size())];
            ASSERT_EQ(item.Prop(probe.first), probe.second) << round << "/" << step << " " << probe.first;
        }
        std::string text;
        for (const auto& [n, v] : model) text += (text.empty() ? "" : " ") + n + "=\"" + v + "\"";
        ASSERT_EQ(item.Text(), text) << round;
    }
}

// The attribute text as one string searched whole for each name (" NAME=\""
// in " " + text, ASCII case ignored): what an item's Prop and SetProp
// must read and write whatever its index keeps.
struct PlainAttributeText {
    std::string text;

    size_t Find(const std::string& name) const
    {
        return (" " + rtl::UpperCase(text)).find(" " + rtl::UpperCase(name) + "=\"");
    }
    // The value's first character and its closing quote (or the text's end).
    std::pair<size_t, size_t> ValueOf(size_t at, const std::string& name) const
    {
        const size_t value = at + name.size() + 2;
        return {value, std::min(text.find('"', value), text.size())};
    }
    std::string Get(const std::string& name) const
    {
        const size_t at = Find(name);
        if (at == std::string::npos) return "";
        const auto [value, close] = ValueOf(at, name);
        return qs::UnescapeAttribute(text.substr(value, close - value));
    }
    void Set(const std::string& name, const std::string& value)
    {
        const std::string ins = name + "=\"" + qs::EscapeAttribute(value) + "\"";
        const size_t at = Find(name);
        if (at != std::string::npos) text.replace(at, std::min(ValueOf(at, name).second + 1, text.size()) - at, ins);
        else text += (text.empty() || text.back() == ' ' ? "" : " ") + ins;
    }
};

// Values of a long attribute text changed to shorter and longer ones are
// kept aside until the whole text is read: reads between, texts read whole
// at random, names in other cases, names with a blank, values ending in
// " name=" that hide a name in the text (as set and as read from a file),
// and a last value left open all read and write what a search of the
// whole text does.
TEST(ScriptXml, ValuesChangedAsideReadAsTheWholeText)
{
    const std::string values[] = {"", "v", "vvvvvvvvvvvvvvvvvvvv", "x p3=", "a=", "w P7=", "q=\"", " b ", "&#38;"};
    const std::string files[] = {"k=\"x p5=\" p5=\"1\"", "p2=\"a\"p3=\"b\"", "k=\"x p6=\" p6=\"2\" z=\"open",
                                 "z=\"open p1", "z=\"open ", "k=\"x P1=\"p1=\"3\" p1=\"4\""};
    std::mt19937 random(7);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 12; ++round) {
        qs::TqsXMLItem item;
        PlainAttributeText plain;
        std::string long_text;
        for (int k = 0; k < 120; ++k) long_text += "f" + std::to_string(k) + "=\"filler\" ";
        for (int step = 0; step < 1500; ++step) {
            const size_t kind = pick(40);
            std::string name = (pick(2) ? "p" : "P") + std::to_string(pick(8));
            if (!pick(15)) name = "x " + name;
            if (!pick(10)) name = pick(2) ? "z" : "k";
            if (kind == 0) {
                plain.text = long_text + files[pick(std::size(files))];
                item.SetText(plain.text);
            } else if (kind < 3) {
                ASSERT_EQ(item.Text(), plain.text) << round << "/" << step;
            } else if (kind < 20) {
                const std::string& value = values[pick(std::size(values))];
                item.SetProp(name, value);
                plain.Set(name, value);
                ASSERT_EQ(item.TextSize(), plain.text.size()) << round << "/" << step;
            } else {
                ASSERT_EQ(item.Prop(name), plain.Get(name)) << round << "/" << step << " " << name;
                ASSERT_EQ(item.PropExists(name), plain.Find(name) != std::string::npos) << round << "/" << step << " " << name;
            }
        }
        ASSERT_EQ(item.Text(), plain.text) << round;
    }
}

// Find of a longer child list goes through a look-up of the children's
// names, kept while children are appended: after every step of random
// changes (appends, FindItem, inserts, frees, renames, moves to another
// item, Assign, Clear), each name of a pool (case pairs, accents) is
// found where a walk of the children finds it first.  Every other round
// draws from a few names only, so that many children share each name.
TEST(ScriptXml, FindAgreesWithAWalkAfterEveryChange)
{
    const std::string names[] = {"rec", "REC", "r\xC3\xA9", "R\xC3\x89", ""};
    std::mt19937 random(3);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    size_t suffixes = 20;
    auto name = [&] { return names[pick(std::size(names))] + std::to_string(pick(suffixes)); };
    auto walk = [](const qs::TqsXMLItem& item, const std::string& n) {
        for (int i = 0; i < item.Count(); ++i)
            if (rtl::AnsiSameText(item.Items(i)->Name(), n)) return i;
        return -1;
    };
    for (int round = 0; round < 20; ++round) {
        suffixes = round % 2 ? 2 : 20;
        qs::TqsXMLItem item, other;
        for (int step = 0; step < 300; ++step) {
            const std::string n = name();
            const int at = item.Count() ? static_cast<int>(pick(static_cast<size_t>(item.Count()))) : 0;
            switch (pick(10)) {
            case 0: case 1: item.FindItem(n); break;
            case 2: item.Add()->SetName(n); break;
            case 3: {
                auto* c = new qs::TqsXMLItem();
                c->SetName(n);
                item.InsertItem(at, c);
                break;
            }
            case 4: if (item.Count()) delete item.Items(at); break;
            case 5: if (item.Count()) item.Items(at)->SetName(n); break;
            case 6: if (item.Count()) other.AddItem(item.Items(at)); break;
            case 7: if (other.Count()) item.AddItem(other.Items(0)); break;
            case 8: if (item.Count()) item.Items(at)->Assign(other.Count() ? other.Items(0) : &other); break;
            case 9: if (!pick(10)) item.Clear(); break;
            }
            for (const std::string& probe : {n, name(), name()})
                ASSERT_EQ(item.Find(probe), walk(item, probe)) << round << "/" << step << " '" << probe << "'";
        }
    }
}

// Filling an item by FindItem (add the child unless present) walked every
// child for each name: 20,000 children took 14 s from a script.
TEST(ScriptXml, FillingByFindItemKeepsOneChildPerName)
{
    constexpr int kChildren = 50000;
    const auto start = tectest::CpuClock::now();
    qs::TqsXMLItem item;
    for (int i = 0; i < kChildren; ++i) item.FindItem("rec" + std::to_string(i))->SetProp("v", "a");
    for (int i = 0; i < kChildren; ++i) item.FindItem("REC" + std::to_string(i))->SetProp("v", std::to_string(i));
    ASSERT_EQ(item.Count(), kChildren);
    EXPECT_EQ(item.Items(7)->Name(), "rec7");
    EXPECT_EQ(item.Items(7)->Prop("v"), "7");
    EXPECT_EQ(item.Find("Rec49999"), kChildren - 1);
    EXPECT_EQ(item.Find("rec50000"), -1);
    const double seconds = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(seconds, tectest::HangGuardSeconds(60));   // a hang guard only
}

// One pass of length-changing updates over 100,000 attributes folded the
// pending moves into every indexed name each 64 updates: 17 s.
TEST(ScriptXml, ChangingTheLengthOfEveryValueOfALongText)
{
    WithinHangGuard(60, [] {
        constexpr int kAttributes = 100000;
        qs::TqsXMLItem item;
        for (int i = 0; i < kAttributes; ++i) item.SetProp("n" + std::to_string(i), "v");
        for (int i = 0; i < kAttributes; ++i) item.SetProp("n" + std::to_string(i), i % 2 ? "" : "vvv");
        EXPECT_EQ(item.Prop("n7"), "");
        EXPECT_EQ(item.Prop("N8"), "vvv");
        EXPECT_EQ(item.Text().substr(0, 26), "n0=\"vvv\" n1=\"\" n2=\"vvv\" n3");
    });
}

// A pass of length-changing updates in scattered order moved the rest of
// the attribute text on each one (100,000 attributes: 1.4 s, 45x the time
// of 10,000): the text read whole afterwards holds every new value in
// place, in the order the attributes were added.
TEST(ScriptXml, ScatteredLengthChangesOfHalfAMillionValues)
{
    constexpr int kAttributes = 500000;
    auto value = [](int k) { return std::string(static_cast<size_t>(k % 7), 'w'); };
    WithinHangGuard(60, [&] {
        qs::TqsXMLItem item;
        for (int k = 0; k < kAttributes; ++k) item.SetProp("a" + std::to_string(k), "v");
        for (int j = 0; j < kAttributes; ++j) {
            const int k = static_cast<int>((int64_t{j} * 7919) % kAttributes);
            item.SetProp("A" + std::to_string(k), value(k));
        }
        EXPECT_EQ(item.Prop("a12"), value(12));
        std::string text;
        for (int k = 0; k < kAttributes; ++k) text += (k ? " A" : "A") + std::to_string(k) + "=\"" + value(k) + "\"";
        EXPECT_EQ(item.Text(), text);
    });
}

// Any change of a longer child list but an append dropped the children's
// look-up, which the next Find rebuilt over every child: a child added and
// then named, inserted at the front or freed between Finds made each Find
// walk the list (5,000 children: 2.6 s from a script), and so did taking
// out the first of several children of a name.
TEST(ScriptXml, FindBetweenRenamesInsertsAndFreesOfAWideItem)
{
    WithinHangGuard(60, [] {
        constexpr int kChildren = 100000;
        qs::TqsXMLItem item;
        for (int i = 0; i < kChildren; ++i) {
            item.Add()->SetName("rec" + std::to_string(i));
            ASSERT_EQ(item.Find("REC" + std::to_string(i / 2)), i / 2);
        }
        for (int i = 0; i < kChildren; ++i) {
            auto* child = new qs::TqsXMLItem();
            child->SetName("front" + std::to_string(i));
            item.InsertItem(0, child);
            ASSERT_EQ(item.Find("rec0"), i + 1);
        }
        for (int i = 0; i < kChildren; i += 2) {
            delete item.Items(item.Find("rec" + std::to_string(i)));
            ASSERT_EQ(item.Find("rec" + std::to_string(i)), -1);
            ASSERT_EQ(item.Find("rec" + std::to_string(i + 1)), kChildren + i / 2);
        }
        item.Items(0)->SetName("rec1");   // now the first child of that name
        EXPECT_EQ(item.Find("rec1"), 0);

        // Children of one name, the first taken out each time: the next
        // one of that name becomes the first.
        qs::TqsXMLItem rows;
        for (int i = 0; i < kChildren; ++i) rows.Add()->SetName(i % 3 ? "row" : "gap");
        for (int i = 0; i < kChildren / 2; ++i) {
            ASSERT_EQ(rows.Find("ROW"), i / 2 + 1);   // gap row row gap row row ...: the gaps stay
            delete rows.Items(rows.Find("row"));
        }
    });
}

// Freeing or renaming the first child of a name walked the list to the
// next child of that name: 20,000 of 40,000 children named twice over,
// each freed while the first of its name, took 30 s from a script.
TEST(ScriptXml, FirstOfManyNamesakesFreedOrRenamed)
{
    constexpr int kNames = 50000;
    auto twice = [](qs::TqsXMLItem& item) {
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < kNames; ++i) item.Add()->SetName("r" + std::to_string(i));
        EXPECT_EQ(item.Find("R5"), 5);   // builds the look-up
    };
    WithinHangGuard(60, [&] {
        qs::TqsXMLItem freed;
        twice(freed);
        for (int i = 0; i < kNames; ++i) delete freed.Items(0);
        EXPECT_EQ(freed.Find("r5"), 5);
        EXPECT_EQ(freed.Find("r0"), 0);

        qs::TqsXMLItem renamed;
        twice(renamed);
        for (int i = 0; i < kNames; ++i) renamed.Items(i)->SetName("s" + std::to_string(i));
        EXPECT_EQ(renamed.Find("r5"), kNames + 5);
        EXPECT_EQ(renamed.Find("S5"), 5);
    });
}

// A document and a string list read from the same bytes hold the same
// text: a byte-order mark of UTF-8 or UTF-16 (either order) chooses the
// encoding, bytes that are not UTF-8 are Windows-1252 text.  The document
// read 0xE9 as U+FFFD where the list kept U+00E9, and the list kept a
// UTF-16 stream as bytes.  After a document, the stream stands past its
// closing tag when the bytes were the text; at the end otherwise.
TEST(ScriptXml, DocumentsAndStringListsDecodeTheSameBytesAlike)
{
    const std::string cafe = "caf\xC3\xA9 \xE2\x82\xAC";   // "café €"
    auto utf16 = [](const std::string& text, bool little) {
        std::string bytes = rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeUTF16LE);
        if (!little)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> encode;
        bool positioned;   // the document leaves the stream after its closing tag
    } encodings[] = {
        {"UTF-8", [](const std::string& t) { return t; }, true},
        {"UTF-8 with its mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }, true},
        {"Windows-1252", [](const std::string& t) { return rtl::UTF8ToCodePage(t, 1252); }, false},
        {"UTF-16 LE", [&](const std::string& t) { return utf16(t, true); }, false},
        {"UTF-16 BE", [&](const std::string& t) { return utf16(t, false); }, false},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.name);
        rtl::TStringStream lines(e.encode(cafe + "\r\nsecond"));
        rtl::TStringList list;
        list.LoadFromStream(lines);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0], cafe);
        EXPECT_EQ(list[1], "second");

        const std::string document = e.encode("<?xml version=\"1.0\"?><r a=\"" + cafe + "\"><c/></r>");
        const std::string tail = e.encode(" tail");
        rtl::TStringStream bytes(document + tail);
        qs::TqsXMLDocument doc;
        doc.LoadFromStream(bytes);
        EXPECT_EQ(doc.Root()->Prop("a"), cafe);
        EXPECT_EQ(doc.Root()->Count(), 1);
        EXPECT_EQ(bytes.Position(), static_cast<int64_t>(e.positioned ? document.size() : document.size() + tail.size()));
    }
    // A surrogate half as this system's texts hold it is UTF-8 to both, not
    // a reason to read everything as Windows-1252.
    const std::string half = "\xC3\xA9 \xED\xA0\xBD";
    rtl::TStringStream lines(half);
    rtl::TStringList list;
    list.LoadFromStream(lines);
    EXPECT_EQ(list[0], half);
    qs::TqsXMLDocument doc;
    doc.LoadFromString("<?xml version=\"1.0\"?><r a=\"" + half + "\"/>");
    EXPECT_EQ(doc.Root()->Prop("a"), half);
}

// A name holding blanks is searched in the item's text, not through the
// index: the search compared the name at every blank ("A A ... A Z" in a
// text of " A" repeated), 3 s a look-up at 2 MB of text.
TEST(ScriptXml, AttributeNamesOfAnyShapeAreFoundInLinearTime)
{
    auto run = [](int n) {
        qs::TqsXMLItem item;
        std::string text, name = "A";
        while (text.size() < static_cast<size_t>(n)) text += " A";
        while (name.size() < static_cast<size_t>(n / 10)) name += " A";
        item.SetText(text + " " + name + " Z=\"found\"");
        name += " Z";
        // One look-up at the small size takes microseconds: timed over
        // repeated calls, so that a busy machine cannot make it look slow.
        return tectest::CpuSecondsPerCall([&] {
            EXPECT_EQ(item.Prop(name), "found");
            EXPECT_FALSE(item.PropExists(name + "Z"));
        });
    };
    EXPECT_TRUE(tectest::GrowthUnder(run, 20000, 50));
}

TEST(ScriptXml, ReadingShapes)
{
    qs::TqsXMLDocument d;
    d.LoadFromString("<?xml version=\"1.0\"?><!-- c --> text <a><b/><c x=\"1\"/><d></D><!-- x -- y --></A>");
    ASSERT_EQ(d.Root()->Count(), 3);
    EXPECT_EQ(d.Root()->Items(1)->Prop("x"), "1");
    EXPECT_EQ(d.Root()->Items(2)->Count(), 0);
    EXPECT_EQ(d.Root()->FindItem("missing")->Name(), "missing");
    EXPECT_EQ(d.Root()->Count(), 4);

    // The stream is left right after the root's closing tag, for whatever
    // follows the document in it.
    rtl::TStringStream s("<?xml version=\"1.0\"?><a><b/></a>rest");
    d.LoadFromStream(s);
    EXPECT_EQ(s.ReadString(100), "rest");
}

TEST(ScriptXml, InvalidFormat)
{
    for (const char* text : {"<root/>", "<?xml?><a <b>", "<?xml?><a x=\"1\"", "<?xml?><a></b>"}) {
        qs::TqsXMLDocument d;
        try {
            d.LoadFromString(text);
            ADD_FAILURE() << text;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid file format") << text;
        }
    }
    // A damaged stream leaves the document as it was; a good one replaces it.
    qs::TqsXMLDocument d;
    d.LoadFromString("<?xml?><root a=\"1\"><kept/><kept2/></root>");
    for (const char* text : {"<?xml?><other><x/><y/></z>", "<?xml?><other><x/><y", "<nothing/>"}) {
        EXPECT_THROW(d.LoadFromString(text), rtl::Exception) << text;
        ASSERT_EQ(d.Root()->Count(), 2) << text;
        EXPECT_EQ(d.Root()->Name(), "root");
        EXPECT_EQ(d.Root()->Prop("a"), "1");
        EXPECT_EQ(d.Root()->Items(1)->Name(), "kept2");
        EXPECT_EQ(d.Root()->Items(1)->Parent(), d.Root());
    }
    d.LoadFromString("<?xml?><other><x/></other>");
    ASSERT_EQ(d.Root()->Count(), 1);
    EXPECT_EQ(d.Root()->Name(), "other");
    EXPECT_EQ(d.Root()->Items(0)->Parent(), d.Root());
    EXPECT_EQ(d.Root()->Items(0)->Root(), d.Root());
}

} // namespace
