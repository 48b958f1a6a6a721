// An heir's element that names an inherited object of no name by its place
// is read into that object only while the parent still holds one of the
// class there; every place not read into is reported once, with why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "report/qlrClass.h"
#include "report/qlrHeirPlaces.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace heir_places {

std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

void Silent(TqlrReport& r) { r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent; }

// parent.xml: a page of no name holding band B with memos "A", "B", "C"
// of no name, at Left 10, 20, 30.
void WriteParent(const std::string& file)
{
    TqlrReport parent(nullptr);
    Silent(parent);
    auto* band = new TqlrMasterData(new TqlrReportPage(&parent));
    band->SetName("B");
    for (int k = 0; k < 3; ++k) AddMemo(band, "", std::string(1, static_cast<char>('A' + k)))->SetLeft(10 * (k + 1));
    parent.SaveToFile(file);
}

// The template in file with its memo of no name at B#1 replaced by a line
// of no name at the same place.
void ReplaceMiddleMemoByLine(const std::string& file)
{
    TqlrReport parent(nullptr);
    Silent(parent);
    parent.LoadFromFile(file);
    TqlrComponent* band = parent.FindObject("B");
    ASSERT_NE(band, nullptr);
    delete band->Objects()[1];
    auto* line = new TqlrLineView(band);
    line->SetBounds(5, 0, 50, 0);
    line->SetSiblingIndex(1);
    parent.SaveToFile(file);
}


// The heir edits the memo at B#1; the parent then puts a line there.  The
// line stays as the parent has it and the load says why; an heir that left
// that memo alone loses nothing and hears nothing.
TEST(HeirPlaces, AnObjectOfAnotherClassAtThePlaceKeepsTheParentsValues)
{
    TempFolder dir;
    WriteParent(dir.Path + "parent.xml");
    for (const bool edits : {true, false}) {
        TqlrReport heir(nullptr);
        Silent(heir);
        heir.SetParentReport(dir.Path + "parent.xml");
        auto* memo = dynamic_cast<TqlrCustomMemoView*>(heir.FindObject("B")->Objects()[1]);
        if (edits) {
            memo->SetText("heir B");
            memo->SetLeft(77);
        }
        heir.SaveToFile(dir.Path + (edits ? "edited.xml" : "untouched.xml"));
    }
    const std::string edited = ReadText(dir.Path + "edited.xml");
    EXPECT_NE(edited.find("Name=\"#1\" Class=\"TqlrMemoView\""), std::string::npos) << edited;
    {
        TqlrReport again(nullptr);
        Silent(again);
        again.LoadFromFile(dir.Path + "edited.xml");
        again.SaveToFile(dir.Path + "again.xml");
        EXPECT_EQ(ReadText(dir.Path + "again.xml"), edited);
    }

    ReplaceMiddleMemoByLine(dir.Path + "parent.xml");
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.LoadFromFile(dir.Path + "edited.xml");
    TqlrLineView* line = nullptr;
    std::vector<std::string> texts;
    for (TqlrComponent* o : heir.FindObject("B")->Objects()) {
        if (auto* l = dynamic_cast<TqlrLineView*>(o)) line = l;
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(o)) texts.push_back(m->Text());
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(static_cast<int>(line->Left()), 5);
    EXPECT_EQ(static_cast<int>(line->Width()), 50);
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text();
    EXPECT_EQ(heir.Errors()->Strings(0), "TqlrMemoView of no name at B#1: The parent template holds a TqlrLineView "
                                         "at this place now; the heir's changes to it are dropped");

    TqlrReport untouched(nullptr);
    Silent(untouched);
    untouched.LoadFromFile(dir.Path + "untouched.xml");
    EXPECT_EQ(untouched.Errors()->Count(), 0) << untouched.Errors()->Text();
}

// Hand-edited or damaged places: each one not read into gives one message
// naming it by class and place, with the reason, and reads nothing into
// any object.  Parent: page #0 > band #0#0 (memos "a", "b") and band B2
// (memo "c").
TEST(HeirPlaces, EveryPlaceNotReadIntoIsReportedWithItsReason)
{
    TempFolder dir;
    {
        TqlrReport p(nullptr);
        Silent(p);
        auto* page = new TqlrReportPage(&p);
        auto* band = new TqlrMasterData(page);
        AddMemo(band, "", "a");
        AddMemo(band, "", "b");
        auto* b2 = new TqlrMasterData(page);
        b2->SetName("B2");
        AddMemo(b2, "", "c");
        p.SaveToFile(dir.Path + "parent.xml");
    }
    const std::string damaged = "The file is damaged: the name is no place of an inherited object";
    const std::string taken = "An element before this one names the same inherited object";
    const std::string gone = "The parent template no longer holds this inherited object";
    const struct {
        const char* Body;
        const char* Label;
        const std::string& Reason;
    } cases[] = {
        {R"(<inherited Name="#"/>)", "Inherited object of no name at #", damaged},
        {R"(<inherited Name="##"/>)", "Inherited object of no name at #", damaged},
        {R"(<inherited Name="###"/>)", "Inherited object of no name at ##", damaged},
        {R"(<inherited Name="#-1"/>)", "Inherited object of no name at #-1", damaged},
        {R"(<inherited Name="#+1"/>)", "Inherited object of no name at #+1", damaged},
        {R"(<inherited Name="# 1" Class="TqlrReportPage"/>)", "TqlrReportPage of no name at # 1", damaged},
        {R"(<inherited Name="#0#"/>)", "Inherited object of no name at #0#", damaged},
        {R"(<inherited Name="B2#"/>)", "Inherited object of no name at B2#", damaged},
        {R"(<inherited Name="B2#0#0#0#0"/>)", "Inherited object of no name at B2#0#0#0#0", gone},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#99999999999999999999" Text="y"/>)"
         R"(</inherited></inherited>)",
         "Inherited object of no name at #0#0#99999999999999999999", gone},
        {R"(<inherited Name="#0"><inherited Name="B2"><inherited Name="##0"/></inherited></inherited>)",
         "Inherited object of no name at #0", taken},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#0"><inherited Name="##0#0"/>)"
         R"(</inherited></inherited></inherited>)",
         "Inherited object of no name at #0#0", taken},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#1" Text="one"/>)"
         R"(<inherited Name="#1" Class="TqlrMemoView" Text="two"/></inherited></inherited>)",
         "TqlrMemoView of no name at #0#0#1", taken},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#1" Text="one"/></inherited>)"
         R"(<inherited Name="B2"><inherited Name="##0#0#1" Text="two"/></inherited></inherited>)",
         "Inherited object of no name at #0#0#1", taken},
        // Moved away by its whole place first: the relative place is taken, not gone.
        {R"(<inherited Name="#0"><inherited Name="B2"><inherited Name="##0#0#1" Text="one"/></inherited>)"
         R"(<inherited Name="#0"><inherited Name="#1" Class="TqlrMemoView" Text="two"/></inherited></inherited>)",
         "TqlrMemoView of no name at #0#0#1", taken},
        // Places no writer gives, named where their element stands.
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#01" Text="x"/></inherited></inherited>)",
         "Inherited object of no name at #0#0#01", damaged},
        {R"(<inherited Name="#0"><inherited Name="B2"><inherited Name="B2#00" Text="x"/></inherited></inherited>)",
         "Inherited object of no name at B2#00", damaged},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#1#" Text="x"/></inherited></inherited>)",
         "Inherited object of no name at #0#0#1#", damaged},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="###1" Text="x"/></inherited></inherited>)",
         "Inherited object of no name at #0#0##1", damaged},
        {R"(<inherited Name="#0"><inherited Name="#0"><inherited Name="#a" Text="x"/></inherited></inherited>)",
         "Inherited object of no name at #0#0#a", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        WriteText(dir.Path + "heir.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                         "<TqlrReport ParentReport=\"parent.xml\">\n" +
                                             std::string(c.Body) + "\n</TqlrReport>\n");
        TqlrReport heir(nullptr);
        Silent(heir);
        heir.LoadFromFile(dir.Path + "heir.xml");
        ASSERT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text();
        EXPECT_EQ(heir.Errors()->Strings(0).rfind(std::string(c.Label) + ": " + c.Reason, 0), 0u)
            << heir.Errors()->Text();
        std::vector<std::string> texts;
        for (TqlrComponent* o : heir.AllObjects())
            if (auto* m = dynamic_cast<TqlrCustomMemoView*>(o)) texts.push_back(m->Text());
        std::sort(texts.begin(), texts.end());
        const bool one = std::string(c.Body).find("\"one\"") != std::string::npos;
        EXPECT_EQ(texts, (std::vector<std::string>{"a", one ? "c" : "b", one ? "one" : "c"}));
    }
}

// The heir's own object under an element not read into is kept under the
// nearest object read, and its message gives the element's reason: its
// place taken by an element before it, of another class now, gone from the
// parent, or damaged.  The heir's changed inherited memo under it is named
// by its whole place and told the same reason: the parent still holds it
// but where the element is gone.  Parent: page Pg > bands #0 and #1, each
// holding a memo of no name ("a", "b").
TEST(HeirPlaces, WhatStandsUnderAnElementNotReadIntoTellsWhy)
{
    TempFolder dir;
    {
        TqlrReport p(nullptr);
        Silent(p);
        auto* page = new TqlrReportPage(&p);
        page->SetName("Pg");
        for (const char* text : {"a", "b"}) AddMemo(new TqlrMasterData(page), "", text);
        p.SaveToFile(dir.Path + "parent.xml");
    }
    const std::string own = R"(<TqlrMemoView Name="Own" Text="own"/>)"
                            R"(<inherited Name="#0" Class="TqlrMemoView" Text="changed"/>)";
    const std::string dropped = "; the heir's changes to it are dropped";
    const struct {
        const char* What;
        std::string Body;
        const char* Line;
        std::string Inherited;
    } cases[] = {
        {"taken", R"(<inherited Name="#0" Class="TqlrMasterData"/><inherited Name="#0" Class="TqlrMasterData">)" + own,
         "Own: The inherited object TqlrMasterData of no name at Pg#0 it stood in was named by an element before "
         "it; kept under Pg",
         "TqlrMemoView of no name at Pg#0#0: The inherited object TqlrMasterData of no name at Pg#0 it stood in was "
         "named by an element before it" + dropped},
        {"other class", R"(<inherited Name="#1" Class="TqlrPageHeader">)" + own,
         "Own: The inherited object TqlrPageHeader of no name at Pg#1 it stood in is of another class in the parent "
         "template now; kept under Pg",
         "TqlrMemoView of no name at Pg#1#0: The inherited object TqlrPageHeader of no name at Pg#1 it stood in is "
         "of another class in the parent template now" + dropped},
        {"gone", R"(<inherited Name="#7" Class="TqlrMasterData">)" + own,
         "Own: The inherited object TqlrMasterData of no name at Pg#7 it stood in is gone from the parent template; "
         "kept under Pg",
         "TqlrMemoView of no name at Pg#7#0: The parent template no longer holds this inherited object" + dropped},
        {"damaged", R"(<inherited Name="#01" Class="TqlrMasterData">)" + own,
         "Own: The inherited object TqlrMasterData of no name at Pg#01 it stood in is named by no place of an "
         "inherited object; kept under Pg",
         "TqlrMemoView of no name at Pg#01#0: The inherited object TqlrMasterData of no name at Pg#01 it stood in "
         "is named by no place of an inherited object" + dropped},
        {"damaged, no digits", R"(<inherited Name="#" Class="TqlrMasterData">)" + own,
         "Own: The inherited object TqlrMasterData of no name at Pg# it stood in is named by no place of an "
         "inherited object; kept under Pg",
         "TqlrMemoView of no name at Pg##0: The inherited object TqlrMasterData of no name at Pg# it stood in "
         "is named by no place of an inherited object" + dropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteText(dir.Path + "heir.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                         "<TqlrReport ParentReport=\"parent.xml\">\n<inherited Name=\"Pg\">" +
                                             c.Body + "</inherited></inherited>\n</TqlrReport>\n");
        TqlrReport heir(nullptr);
        Silent(heir);
        heir.LoadFromFile(dir.Path + "heir.xml");
        const std::string errors = heir.Errors()->Text();
        EXPECT_NE(errors.find(c.Line), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.Inherited + "\n"), std::string::npos) << errors;
        const bool gone = std::string(c.What) == "gone";
        EXPECT_EQ(errors.find("gone from") == std::string::npos, !gone) << errors;
        EXPECT_EQ(errors.find("no longer holds") == std::string::npos, !gone) << errors;
        EXPECT_EQ(errors.find(" in Pg:"), std::string::npos) << errors;
        TqlrComponent* kept = heir.FindObject("Own");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Parent(), heir.FindObject("Pg"));
    }
}

// A hand-made place or class of any length is named by its first and last
// 100 bytes: one message line stays short.
TEST(HeirPlaces, LongPlacesAreShortenedInMessages)
{
    std::string place = "B";
    for (int k = 0; k < 10000; ++k) place += "#0";
    const std::string label = PlaceLabel("", place);
    EXPECT_EQ(label, "Inherited object of no name at " + place.substr(0, 100) + "\xE2\x80\xA6" +
                         place.substr(place.size() - 100));
    const std::string cls(5000, 'C');
    EXPECT_EQ(PlaceLabel(cls, "#1"), cls.substr(0, 100) + "\xE2\x80\xA6" + cls.substr(0, 100) + " of no name at #1");
    // Cut between whole UTF-8 characters; short places are kept whole.
    const std::string wide = "#" + std::string(98, 'x') + "\xC3\xA9" + std::string(300, 'y') + "\xC3\xA9";
    EXPECT_EQ(PlaceLabel("", wide), "Inherited object of no name at #" + std::string(98, 'x') + "\xE2\x80\xA6" +
                                        std::string(98, 'y') + "\xC3\xA9");
    EXPECT_EQ(PlaceLabel("", "#" + std::string(202, '1')), "Inherited object of no name at #" + std::string(202, '1'));

    TempFolder dir;
    WriteParent(dir.Path + "parent.xml");
    WriteText(dir.Path + "heir.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                     "<TqlrReport ParentReport=\"parent.xml\">\n<inherited Name=\"#0\">"
                                     "<inherited Name=\"B\"><inherited Name=\"" +
                                         place + "\" Text=\"t\"/></inherited></inherited>\n</TqlrReport>\n");
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.LoadFromFile(dir.Path + "heir.xml");
    ASSERT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text().substr(0, 500);
    EXPECT_LT(heir.Errors()->Strings(0).size(), 400u) << heir.Errors()->Strings(0).substr(0, 500);
    EXPECT_EQ(heir.Errors()->Strings(0).rfind("Inherited object of no name at B#0#0#0", 0), 0u);
}

// A name, root or class of any length is cut as a place is, in every
// message that names it.
TEST(HeirPlaces, LongNamesAreShortenedInEveryMessage)
{
    const std::string n(5000, 'N');
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const auto page = [](const std::string& inner) {
        return "<TqlrReport><TqlrReportPage Name=\"P\">" + inner + "</TqlrReportPage></TqlrReport>";
    };
    const struct {
        const char* What;
        std::string File;
    } cases[] = {
        {"bad reference", page("<TqlrMemoView Name=\"" + n + "\" Text=\"&#0;\"/>")},
        {"name held twice", "<TqlrReport><TqlrReportPage Name=\"" + n + "\"/><TqlrReportPage Name=\"" + n +
                                "\"/></TqlrReport>"},
        {"not a template", "<" + n + "/>"},
        {"unknown class", page("<" + n + " Name=\"x\"/>")},
        {"cannot stand under", page("<TqlrMemoView Name=\"" + n + "\"><TqlrReportPage Name=\"Q\"/></TqlrMemoView>")},
        {"attribute", page("<TqlrMemoView Name=\"" + n + "\" Left=\"abc\"/>")},
        {"bad reference under a class", page("<" + n + " Text=\"&#0;\"/>")},
        // A rejected value is quoted in the reason: cut too.
        {"bad value", page("<TqlrMemoView Name=\"M\" Left=\"" + n + "\"/>")},
        {"bad name", page("<TqlrMemoView Name=\"" + n + "-\"/>")},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteText(dir.Path + "x.xml", head + c.File);
        TqlrReport r(nullptr);
        Silent(r);
        r.LoadFromFile(dir.Path + "x.xml");
        const std::string errors = r.Errors()->Text();
        ASSERT_GT(r.Errors()->Count(), 0);
        EXPECT_NE(errors.find(n.substr(0, 90) + "\xE2\x80\xA6"), std::string::npos) << errors.substr(0, 300);
        for (int i = 0; i < r.Errors()->Count(); ++i)
            EXPECT_LT(r.Errors()->Strings(i).size(), 400u) << r.Errors()->Strings(i).substr(0, 300);
    }
}

// A place is "#<k>" with k as a writer gives it: "0", or no leading zero.
TEST(HeirPlaces, PlacesWithALeadingZeroAreNotWellFormed)
{
    for (const char* place : {"#0", "#10", "B#0#10", "#0#0#100"}) EXPECT_TRUE(PlaceWellFormed(place)) << place;
    for (const char* place : {"#01", "#00", "B#007", "#0#00#1"}) EXPECT_FALSE(PlaceWellFormed(place)) << place;
    EXPECT_EQ(PlaceUnder("B#10", "B"), 10);
    EXPECT_EQ(PlaceUnder("B#010", "B"), -1);
}

// Errors on objects of no name name each object by its place, or by where
// one of the heir's own stands: errors on different objects stay apart in
// the sorted list that drops repeats.
TEST(HeirPlaces, ErrorsOnObjectsOfNoNameNameEachObject)
{
    TempFolder dir;
    {
        TqlrReport p(nullptr);
        Silent(p);
        auto* band = new TqlrMasterData(new TqlrReportPage(&p));
        for (const char* text : {"a", "b", "c"}) AddMemo(band, "", text);
        p.SaveToFile(dir.Path + "parent.xml");
    }
    WriteText(dir.Path + "heir.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
              "<TqlrReport ParentReport=\"parent.xml\">\n"
              R"(<inherited Name="#0"><inherited Name="#0">)"
              R"(<inherited Name="#0" Class="TqlrMemoView" Left="abc"><TqlrMasterData/></inherited>)"
              R"(<inherited Name="#1" Class="TqlrMemoView" Left="abc"/>)"
              R"(<TqlrMemoView Left="abc"/>)"
              "</inherited></inherited>\n</TqlrReport>\n");
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.LoadFromFile(dir.Path + "heir.xml");
    std::vector<std::string> labels;
    for (int i = 0; i < heir.Errors()->Count(); ++i) {
        const std::string error = heir.Errors()->Strings(i);
        labels.push_back(error.substr(0, error.find(": ")));
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "TqlrMasterData of no name in TqlrMemoView of no name at #0#0#0",
                          "TqlrMemoView of no name at #0#0#0.Left",
                          "TqlrMemoView of no name at #0#0#1.Left",
                          "TqlrMemoView of no name in TqlrMasterData of no name at #0#0.Left",
                      }))
        << heir.Errors()->Text();
}

} // namespace heir_places
