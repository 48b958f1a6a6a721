// Sibling documents: byte-exact golden documents written by hand from the
// document layout, time scales, the variants of the solar and lunar
// documents, file names, saving through the dialog, per-date folders and a
// missing layout file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppTestEnv.h"
#include "TlxTestUtil.h"
#include "app/TEDocuments.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "xml/XmlDom.h"

using namespace app;
using namespace tlxtest;
namespace fs = std::filesystem;

namespace {

// Returns exactly the bytes that SaveToStream writes, so the golden comparisons also cover the
// declaration, escaping and whitespace as serialised, not just the DOM structure.
std::string Bytes(xml::TWideXmlDom& doc)
{
    rtl::TMemoryStream stream;
    doc.SaveToStream(stream);
    return std::string(stream.View());
}

// Golden files sit under the test data folder "app/tlx/" and are read as raw bytes, so they must
// be byte-identical to the serialised document, line endings included.
std::string Golden(const std::string& name)
{
    return apptest::ReadBytes(tectest::DataFile("app/tlx/" + name));
}

// Where a golden comparison first differs, with some context.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    // Walks to the first index where the strings differ. It returns the empty string only when
    // both have the same length and content, so EXPECT_EQ against "" asserts equality and prints
    // the context when it fails.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "";
    // The excerpt starts up to 60 bytes before the difference. For a mismatch at byte 100, from is
    // 40, and each 140-byte excerpt shows 60 bytes before and 80 at and after. When i is 30, from
    // is 0. If one string is a prefix of the other, i is the shorter length and from still lies
    // inside both strings.
    const size_t from = i > 60 ? i - 60 : 0;
    return "at byte " + std::to_string(i) + "\n  got:  ..." + a.substr(from, 140) + "\n  want: ..." + b.substr(from, 140);
}

class TEDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own scratch folder, named after the test, so the documents and
        // folders one test writes are never seen by another.
        Root = tectest::ScratchDir(std::string("tlx-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // The fixture keeps this for its whole life, and it is made before the eclipses are
        // loaded.
        Globals = std::make_unique<ScopedSiblingGlobals>(Root);
        Solar = LoadSolar(Solar20240408());
        Lunar = LoadLunar(Lunar20250314());
        // Context only borrows raw pointers to the fixture's own members. Context is declared
        // last, so it is destroyed first and never outlives what it points to.
        Context.SolarEclipse = Solar.get();
        Context.LunarEclipse = Lunar.get();
        Context.Locations = &Locations;
    }

    // Hand-set circumstances at Dallas (UT): the golden document's contacts.
    static compute::TSELocalCircumstances DallasContacts(char type = 'T')
    {
        // Five contact times on the golden document's date, in order JD0 to JD4. JD2 is the
        // maximum, which the time-scale test moves on its own.
        compute::TSELocalCircumstances lc;
        lc.JD0 = JD(2024, 4, 8, 17, 23, 17);
        lc.JD1 = JD(2024, 4, 8, 18, 40, 43);
        lc.JD2 = JD(2024, 4, 8, 18, 42, 35);
        lc.JD3 = JD(2024, 4, 8, 18, 44, 27);
        lc.JD4 = JD(2024, 4, 8, 20, 2, 53);
        lc.Magnitude = 1.0123L;
        // The type letter picks the document variant. In these tests 'P' drops the inner contact
        // lines, 'A' and 'H' keep them as 'T' does, and 'N' makes the build fail.
        lc.EclipseType = type;
        return lc;
    }

    static compute::TLELocalCircumstances LimaContacts()
    {
        compute::TLELocalCircumstances lc;
        // Seven contact times on the lunar golden document's date, in order. They are built as
        // long double and narrowed to the double elements of lc.JD.
        const long double jd[7] = {JD(2025, 3, 14, 3, 57, 27), JD(2025, 3, 14, 5, 9, 40), JD(2025, 3, 14, 6, 26, 6),
                                   JD(2025, 3, 14, 6, 58, 43), JD(2025, 3, 14, 7, 31, 26), JD(2025, 3, 14, 8, 47, 50),
                                   JD(2025, 3, 14, 10, 0, 9)};
        for (int i = 0; i < 7; ++i) lc.JD[i] = static_cast<double>(jd[i]);
        // Any nonzero State lets the lunar build go ahead. The not-seen test sets it to 0 to make
        // the build fail.
        lc.State = 127;
        return lc;
    }

    // The document as text, for the tests that look at single elements.
    std::string SolarText(const TObserverData& place, const compute::TSELocalCircumstances& lc, std::string* name = nullptr)
    {
        // EXPECT_TRUE is used rather than ASSERT_TRUE, because gtest's ASSERT macros can only be
        // used in functions that return void.
        xml::TWideXmlDom doc(TEDocumentRoot);
        std::string fileName;
        EXPECT_TRUE(BuildSolarTEDocument(Context, doc, place, lc, fileName));
        // The generated file name is handed back only to callers that pass a pointer; the rest
        // ignore it.
        if (name) *name = fileName;
        return Bytes(doc);
    }

    fs::path Root;
    std::unique_ptr<ScopedSiblingGlobals> Globals;
    std::unique_ptr<compute::TSolarEclipse> Solar;
    std::unique_ptr<compute::TLunarEclipse> Lunar;
    TObserverDataList Locations;
    TTEContext Context;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches all count. For example,
    // "aa" occurs 3 times in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

TEST_F(TEDocumentTest, SolarDocumentMatchesTheGoldenFile)
{
    std::unique_ptr<TObserverData> dallas(Dallas());
    // The golden file was written for the standard-zone time scale and the named Delta T table, so
    // both must be set before the build.
    Context.TimeShiftMode = tsmSTZ;
    Context.DeltaTTableFile = "deltat-2024.txt";
    xml::TWideXmlDom doc(TEDocumentRoot);
    std::string fileName;
    ASSERT_TRUE(BuildSolarTEDocument(Context, doc, *dallas, DallasContacts(), fileName));
    EXPECT_EQ(fileName, "2024-04-08 - Total Solar Eclipse - Dallas (USA).tlx");
    const std::string golden = Golden("solar-2024-04-08-dallas.tlx");
    const std::string got = Bytes(doc);
    EXPECT_EQ(FirstDifference(got, golden), "");

    // Saving writes the same bytes under the generated name.
    std::string saved;
    // An empty name makes the save use the generated file name. The out parameter then receives
    // the full path, folder plus name, which is checked next.
    ASSERT_TRUE(SaveSolarTEDocument(Context, Root.string() + "/", saved, false, DallasContacts(), *dallas));
    EXPECT_EQ(saved, Root.string() + "/" + fileName);
    EXPECT_EQ(FirstDifference(apptest::ReadBytes(saved), golden), "");
}

TEST_F(TEDocumentTest, LunarDocumentMatchesTheGoldenFile)
{
    std::unique_ptr<TObserverData> lima(Lima());
    Context.EventType = TEEventLunar;
    // With no time shift, every date-time text in the lunar golden document is in universal time.
    Context.TimeShiftMode = tsmNone;
    xml::TWideXmlDom doc(TEDocumentRoot);
    std::string fileName;
    ASSERT_TRUE(BuildLunarTEDocument(Context, doc, *lima, LimaContacts(), fileName));
    EXPECT_EQ(fileName, "2025-03-14 - Total Lunar Eclipse - Lima (Peru).tlx");
    EXPECT_EQ(FirstDifference(Bytes(doc), Golden("lunar-2025-03-14-lima.tlx")), "");

    // A given file name replaces the generated one.
    std::string name = "mine.tlx";
    // A non-empty name replaces the generated one but is still joined to the folder. The content
    // is unchanged and matches the same golden file.
    ASSERT_TRUE(SaveLunarTEDocument(Context, Root.string() + "/", name, false, LimaContacts(), *lima));
    EXPECT_EQ(name, Root.string() + "/mine.tlx");
    EXPECT_EQ(FirstDifference(apptest::ReadBytes(name), Golden("lunar-2025-03-14-lima.tlx")), "");
}

TEST_F(TEDocumentTest, TheShippedLayoutFileIsCopiedWholeAsTheLastChild)
{
    std::unique_ptr<TObserverData> dallas(Dallas());
    xml::TWideXmlDom doc(TEDocumentRoot);
    std::string fileName;
    ASSERT_TRUE(BuildSolarTEDocument(Context, doc, *dallas, DallasContacts(), fileName));
    xml::TWideXmlDom layout;
    // The layout is read from the program folder under a fixed name. The next test points
    // ProgramPath elsewhere to make this read fail.
    layout.LoadFromFile(ProgramPath + "l1.lyt");
    // NodeCount() - 1 picks the root's last child, where the copied layout must land.
    xml::TWideXmlNode* last = doc.Root()->Nodes(doc.Root()->NodeCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Name(), layout.Root()->Name());
    // Name, attributes and every descendant, in order.
    using namespace xml;
    EXPECT_TRUE(last->IsEqualTo(layout.Root(), {xcNodeName, xcNodeType, xcNodeValue, xcAttribCount, xcAttribNames,
                                                xcAttribValues, xcChildCount, xcChildNames, xcChildValues,
                                                xcRecursive}));
    // The program ships only the element the sibling fills in itself, not
    // a layout of panels of its own.
    EXPECT_EQ(last->Name(), "Docking");
    EXPECT_EQ(last->WriteToString(), "<Docking Version=\"1\"/>");
}

TEST_F(TEDocumentTest, AMissingLayoutFileFailsTheBuildAndNothingIsSaved)
{
    // With the layout folder gone, the save throws EFOpenError out of the build, and no document
    // file is left behind under the generated name.
    ProgramPath = Root.string() + "/nowhere/";
    std::unique_ptr<TObserverData> dallas(Dallas());
    std::string name;
    EXPECT_THROW(SaveSolarTEDocument(Context, Root.string() + "/", name, false, DallasContacts(), *dallas),
                 rtl::EFOpenError);
    EXPECT_FALSE(fs::exists(Root / "2024-04-08 - Total Solar Eclipse - Dallas (USA).tlx"));

    // A damaged layout file is named; no control byte of it is echoed.
    ProgramPath = Root.string() + "/";
    // Control bytes and a truncated element make the layout unparsable, so the save must throw.
    apptest::WriteText(Root / "l1.lyt", "<Layout><\x01\x02\xFF\xFEgarbage");
    try {
        SaveSolarTEDocument(Context, Root.string() + "/", name, false, DallasContacts(), *dallas);
        ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the quoted layout path.
        EXPECT_EQ(text.rfind("The layout file \"" + Root.string() + "/l1.lyt\" is damaged: ", 0), 0u) << text;
        // Every byte of the message is checked: none may be below 0x20 or equal to 0x7F.
        for (unsigned char ch : text) EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << text;
    }
    EXPECT_FALSE(fs::exists(Root / "2024-04-08 - Total Solar Eclipse - Dallas (USA).tlx"));
}

// Every date-time text follows the time scale; the file name's date stays
// in universal time even where the zone moves the maximum to another day.
TEST_F(TEDocumentTest, TimeScalesShiftEveryTextButNotTheFileNamesDate)
{
    // Negative longitude is east here, as with Tokyo below, and 3600 is the zone offset in seconds
    // that TETimeShift returns for tsmSTZ.
    std::unique_ptr<TObserverData> place(Place("Zone Plus One", -15, 50, 0, 10, 1010, 3600, ""));
    compute::TSELocalCircumstances lc = DallasContacts();
    // Moving the maximum to 23:30 UT makes a one-hour shift cross midnight: 23:30:00 plus 3600 s
    // gives 2024-04-09 00:30:00.
    lc.JD2 = JD(2024, 4, 8, 23, 30, 0);
    struct Case {
        int32_t Mode;
        const char* Name;
        int32_t Shift;
        const char* Maximum;
    };
    // 15 degrees east: mean local time is one hour ahead as well.
    const Case cases[] = {{tsmNone, "no time shift", 0, "2024-04-08  23:30:00"},
                          {tsmMLT, "mean local time", 3600, "2024-04-09  00:30:00"},
                          {tsmSTZ, "standard time zone", 3600, "2024-04-09  00:30:00"}};
    for (const Case& c : cases) {
        Context.TimeShiftMode = c.Mode;
        std::string name;
        const std::string text = SolarText(*place, lc, &name);
        EXPECT_EQ(TETimeShift(c.Mode, *place), c.Shift);
        EXPECT_TRUE(Has(text, "<TimeShift>" + std::to_string(c.Shift) + "</TimeShift>")) << c.Name;
        EXPECT_TRUE(Has(text, std::string("<TimeShift>") + c.Name + "</TimeShift>")) << c.Name;
        EXPECT_TRUE(Has(text, std::string("<JD01>") + c.Maximum + "</JD01>")) << c.Name;
        EXPECT_TRUE(Has(text, std::string("Maximum eclipse   : ") + c.Maximum)) << c.Name;
        EXPECT_TRUE(Has(text, std::string("GoToJD(StrToJD(&apos;") + c.Maximum + "&apos;));")) << c.Name;
        // The date stays 2024-04-08 in every case, and the place name has no country part, so the
        // name ends with the place as given.
        EXPECT_EQ(name, "2024-04-08 - Total Solar Eclipse - Zone Plus One.tlx") << c.Name;
    }
}

TEST_F(TEDocumentTest, APartialSolarEclipseLeavesOutTheInnerContactsButKeepsTheScripts)
{
    std::unique_ptr<TObserverData> dallas(Dallas());
    const std::string total = SolarText(*dallas, DallasContacts('T'));
    std::string name;
    const std::string partial = SolarText(*dallas, DallasContacts('P'), &name);
    EXPECT_EQ(name, "2024-04-08 - Partial Solar Eclipse - Dallas (USA).tlx");
    EXPECT_TRUE(Has(total, "First int. contact: "));
    EXPECT_TRUE(Has(total, "Last int. contact : "));
    EXPECT_FALSE(Has(partial, "First int. contact: "));
    EXPECT_FALSE(Has(partial, "Last int. contact : "));
    EXPECT_TRUE(Has(partial, "Eclipse type      : partial"));
    // Everything from the script block on must be identical, so the eclipse type only changes the
    // contact lines before it.
    auto scripts = [](const std::string& t) { return t.substr(t.find("<Script><Form>")); };
    EXPECT_EQ(scripts(partial), scripts(total));
    // Annular and hybrid have inner contacts as total ones do.
    for (char type : {'A', 'H'}) {
        const std::string t = SolarText(*dallas, DallasContacts(type), &name);
        EXPECT_TRUE(Has(t, "First int. contact: ")) << type;
        EXPECT_EQ(name, std::string("2024-04-08 - ") + (type == 'A' ? "Annular" : "Hybrid") +
                            " Solar Eclipse - Dallas (USA).tlx");
    }
}

TEST_F(TEDocumentTest, NothingIsBuiltWhereTheEclipseIsNotSeen)
{
    std::unique_ptr<TObserverData> lima(Lima());
    xml::TWideXmlDom doc(TEDocumentRoot);
    // These are the bytes of a fresh document, so the checks below prove that the failed builds
    // added nothing to it.
    const std::string empty = Bytes(doc);
    std::string name = "untouched";
    // 'N' tells the solar build the eclipse is not seen. The build returns false and leaves the
    // name untouched.
    EXPECT_FALSE(BuildSolarTEDocument(Context, doc, *lima, DallasContacts('N'), name));
    compute::TLELocalCircumstances below = LimaContacts();
    below.State = 0;
    EXPECT_FALSE(BuildLunarTEDocument(Context, doc, *lima, below, name));
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(Bytes(doc), empty);
    std::string saved;
    // A lunar save with State 0 also returns false, and the scratch folder must hold no .tlx file
    // afterwards.
    EXPECT_FALSE(SaveLunarTEDocument(Context, Root.string() + "/", saved, false, below, *lima));
    for (const auto& e : fs::directory_iterator(Root)) EXPECT_NE(e.path().extension(), ".tlx") << e.path();
}

// The lunar variants by the catalogue's type letter: editors, short cuts,
// contact lines and the order of the script block's tail.
TEST_F(TEDocumentTest, LunarDocumentsFollowTheEclipseType)
{
    std::unique_ptr<TObserverData> lima(Lima());
    Context.EventType = TEEventLunar;
    struct Case {
        const char* Type;
        const char* Word;
        std::vector<std::string> Editors;
        std::vector<std::string> ShortCuts;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"N", "Penumbral ",
         {"Go to Begin of Penumbral Phase", "Go to Maximum Eclipse", "Go to End of Penumbral Phase"},
         {"Go to Begin of Penumbral Phase", "Go to Maximum Eclipse", "Go to End of Penumbral Phase"},
         {"Penumbral phase begins", "Maximum eclipse", "Penumbral phase ends", "Press F11 to go to begin of penumbral phase."}},
        {"P", "Partial ",
         {"Go to Begin of Partial Phase", "Go to Maximum Eclipse", "Go to End of Partial Phase"},
         {"Go to Begin of Partial Phase", "Go to Maximum Eclipse", "Go to End of Partial Phase"},
         {"Penumbral phase begins", "Partial phase begins", "Maximum eclipse", "Partial phase ends",
          "Penumbral phase ends", "Press Ctrl+F11 to go to end of partial phase."}},
        {"T+", "Total ",
         {"Go to Begin of Partial Phase", "Go to Begin of Total Phase", "Go to Maximum Eclipse", "Go to End of Total Phase",
          "Go to End of Partial Phase"},
         {"Go to Begin of Total Phase", "Go to Maximum Eclipse", "Go to End of Total Phase"},
         {"Penumbral phase begins", "Partial phase begins", "Total phase begins", "Maximum eclipse", "Total phase ends",
          "Partial phase ends", "Penumbral phase ends"}},
        {"X", "", {}, {}, {"Penumbral phase begins", "Maximum eclipse", "Penumbral phase ends"}},
    };
    const std::vector<std::string> allLines = {"Penumbral phase begins", "Partial phase begins", "Total phase begins",
                                               "Total phase ends", "Partial phase ends", "Penumbral phase ends"};
    for (const Case& c : cases) {
        // The same eclipse is loaded with each catalogue type letter, while the contacts stay
        // those of the total eclipse.
        auto le = LoadLunar(Lunar20250314(c.Type));
        Context.LunarEclipse = le.get();
        xml::TWideXmlDom doc(TEDocumentRoot);
        std::string name;
        ASSERT_TRUE(BuildLunarTEDocument(Context, doc, *lima, LimaContacts(), name)) << c.Type;
        // The "X" case has no word, which gives "2025-03-14 - Lunar Eclipse - Lima (Peru).tlx".
        EXPECT_EQ(name, std::string("2025-03-14 - ") + c.Word + "Lunar Eclipse - Lima (Peru).tlx");
        xml::TWideXmlNode* script = doc.Root()->NodeByName("Script");
        xml::TWideXmlNode* editors = script->NodeByName("Scripts");
        // The first editor is always the control script; the case's editors follow it with IDs
        // counting up from 1.
        ASSERT_EQ(editors->NodeCount(), 1 + static_cast<int>(c.Editors.size())) << c.Type;
        EXPECT_EQ(editors->Nodes(0)->ReadString("Caption"), "Control Script");
        for (size_t i = 0; i < c.Editors.size(); ++i) {
            xml::TWideXmlNode* e = editors->Nodes(static_cast<int>(i) + 1);
            EXPECT_EQ(e->ReadString("Caption"), c.Editors[i]) << c.Type;
            EXPECT_EQ(e->ReadString("Filename"), c.Editors[i] + ".tesp");
            EXPECT_EQ(e->ReadInteger("ID"), static_cast<int>(i) + 1);
            EXPECT_FALSE(e->ReadBool("IsUnnamed", true));
        }
        // LastID and ID are the same for every lunar variant, whatever the number of editors.
        EXPECT_EQ(script->ReadInteger("LastID"), 7);
        EXPECT_EQ(script->ReadInteger("ID"), 3);
        xml::TWideXmlNode* assigned = script->NodeByName("AssignedScripts");
        // Without short cuts there is no AssignedScripts node, and LastID moves up into its place
        // at index 2.
        if (c.ShortCuts.empty()) {
            EXPECT_EQ(assigned, nullptr) << c.Type;
            EXPECT_EQ(script->Nodes(2)->Name(), "LastID");
        } else {
            ASSERT_NE(assigned, nullptr) << c.Type;
            EXPECT_EQ(script->NodeIndexOf(assigned), 2);  // before LastID in lunar documents
            for (size_t i = 0; i < c.ShortCuts.size(); ++i)
                EXPECT_EQ(assigned->ReadString("OnShortCut" + std::to_string(i)), c.ShortCuts[i]);
        }
        const std::string memo = doc.Root()->NodeByName("Memo")->ReadString("Text");
        // "Maximum eclipse" and the "Press ..." hints are not in allLines, so only the second loop
        // checks them. The first loop checks both ways for the phase lines.
        for (const auto& line : allLines) {
            const bool expected = std::find(c.Lines.begin(), c.Lines.end(), line) != c.Lines.end();
            EXPECT_EQ(Has(memo, line), expected) << c.Type << ": " << line;
        }
        for (const auto& line : c.Lines) EXPECT_TRUE(Has(memo, line)) << c.Type << ": " << line;
    }
}

TEST_F(TEDocumentTest, SolarScriptsAreAssignedAfterTheIds)
{
    std::unique_ptr<TObserverData> dallas(Dallas());
    xml::TWideXmlDom doc(TEDocumentRoot);
    std::string name;
    ASSERT_TRUE(BuildSolarTEDocument(Context, doc, *dallas, DallasContacts(), name));
    xml::TWideXmlNode* script = doc.Root()->NodeByName("Script");
    // Solar documents have five children under Script, with AssignedScripts last, after LastID and
    // ID; lunar ones put it before LastID.
    ASSERT_EQ(script->NodeCount(), 5);
    EXPECT_EQ(script->Nodes(2)->Name(), "LastID");
    EXPECT_EQ(script->Nodes(3)->Name(), "ID");
    EXPECT_EQ(script->Nodes(4)->Name(), "AssignedScripts");
}

TEST_F(TEDocumentTest, PlaceNamesAreCleanedForTheFileNameAndItsCopyInTheDocument)
{
    // Colon, slash, quote and angle brackets are not allowed in the file name. The expected name
    // shows each replaced by an underscore, and the two spaces after "1/2" come out as one.
    std::unique_ptr<TObserverData> place(Place("Paris: 1/2  \"Left\" <bank>", -2.35L, 48.85L, 35, 10, 1010, 3600, ""));
    std::string name;
    const std::string text = SolarText(*place, DallasContacts(), &name);
    EXPECT_EQ(name, "2024-04-08 - Total Solar Eclipse - Paris_ 1_2 _Left_ _bank_.tlx");
    EXPECT_TRUE(Has(text, "<SFN>2024-04-08 - Total Solar Eclipse - Paris_ 1_2 _Left_ _bank_.tlx</SFN>"));
    // The place itself is kept as it is, escaped where XML needs it.
    EXPECT_TRUE(Has(text, "<Place>Paris: 1/2  &quot;Left&quot; &lt;bank&gt;</Place>"));
}

TEST_F(TEDocumentTest, BodyFlagsAreLowerCaseAndEveryOtherBooleanIsCapitalised)
{
    std::unique_ptr<TObserverData> dallas(Dallas());
    const std::string text = SolarText(*dallas, DallasContacts());
    // These counts pin the whole document's boolean texts: 7 are lowercase "true", and 15 are
    // "True" or "False".
    EXPECT_EQ(CountOf(text, "<Body idx="), 255u);
    EXPECT_EQ(CountOf(text, "<Quantity idx="), 57u);
    EXPECT_EQ(CountOf(text, ">true</"), 7u);
    EXPECT_EQ(CountOf(text, ">True</") + CountOf(text, ">False</"), 15u);
    // Body flags are written in lowercase, as these three adjacent entries show.
    EXPECT_TRUE(Has(text, "<Body idx=\"9\">true</Body><Body idx=\"10\">true</Body><Body idx=\"11\">false</Body>"));
}

TEST_F(TEDocumentTest, SavingThroughTheDialogAsksWithTheProposedNameAndSavesOnlyOnOk)
{
    Locations.Add(Dallas());
    Context.SelectedIndex = 0;
    Context.TimeShiftMode = tsmSTZ;
    std::vector<TTESaveRequest> asked;
    std::string answer;
    // The callback records each request. An empty answer stands for Cancel; otherwise it fills in
    // the chosen path and confirms.
    Context.SaveDialog = [&](const TTESaveRequest& r, std::string& fileName) {
        asked.push_back(r);
        if (answer.empty()) return false;
        fileName = answer;
        return true;
    };
    SaveTEDocumentForSelection(Context);  // declined
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, "Save As");
    EXPECT_EQ(asked[0].Filter, "Tolmira Ephemeris Documents (*.tlx)|*.tlx|All files|*.*");
    EXPECT_EQ(asked[0].DefaultExt, "tlx");
    EXPECT_EQ(asked[0].InitialDir, TEDocumentsPath);
    EXPECT_EQ(asked[0].FileName, "2024-04-08 - Total Solar Eclipse - Dallas (USA).tlx");
    // After Cancel, nothing may be written to the documents folder.
    EXPECT_TRUE(fs::is_empty(TEDocumentsPath));

    answer = (Root / "chosen.tlx").string();
    SaveTEDocumentForSelection(Context);
    ASSERT_TRUE(fs::exists(answer));
    xml::TWideXmlDom saved;
    saved.LoadFromFile(answer);
    // SFN keeps the generated name even when the file is saved under another name.
    EXPECT_EQ(saved.Root()->ReadString("SFN"), "2024-04-08 - Total Solar Eclipse - Dallas (USA).tlx");

    // Outside the list, or without a sibling: nothing is asked.
    for (int index : {-1, 1}) {
        Context.SelectedIndex = index;
        SaveTEDocumentForSelection(Context);
    }
    Context.SelectedIndex = 0;
    TEFound = false;
    SaveTEDocumentForSelection(Context);
    EXPECT_EQ(asked.size(), 2u);
}

// The annular eclipse of 2012 May 20/21: its maximum falls before 0h UT
// in Japan and after it in New Mexico, so the documents go into two
// folders, each named by the place's own maximum.
TEST_F(TEDocumentTest, CreateAllPutsEachDocumentIntoTheFolderOfItsMaximumsDate)
{
    auto se = LoadSolar(Solar20120520());
    Context.SolarEclipse = se.get();
    // Zone offsets are in seconds: 32400 is +9 h and -25200 is -7 h. With tsmSTZ the dates still
    // come from universal time, as the time-scale test shows for file names.
    Locations.Add(Place("Tokyo (Japan)", -139.69L, 35.69L, 40, 20, 1010, 32400, ""));
    Locations.Add(Place("Albuquerque (USA)", 106.65L, 35.08L, 1619, 20, 1010, -25200, "US & Canada"));
    Locations.Add(Place("Tokyo: Shinjuku", -139.70L, 35.69L, 40, 20, 1010, 32400, ""));
    Context.TimeShiftMode = tsmSTZ;
    CreateAllTEDocuments(Context);
    const fs::path may20 = fs::path(TEDocumentsPath) / "Solar Eclipse of 2012-05-20";
    const fs::path may21 = fs::path(TEDocumentsPath) / "Solar Eclipse of 2012-05-21";
    auto files = [](const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(fs::is_directory(may20));
    ASSERT_TRUE(fs::is_directory(may21));
    // The colon in "Tokyo: Shinjuku" becomes an underscore, as in every made file name.
    EXPECT_EQ(files(may20), (std::vector<std::string>{"2012-05-20 - Annular Solar Eclipse - Tokyo (Japan).tlx",
                                                      "2012-05-20 - Annular Solar Eclipse - Tokyo_ Shinjuku.tlx"}));
    EXPECT_EQ(files(may21), std::vector<std::string>{"2012-05-21 - Annular Solar Eclipse - Albuquerque (USA).tlx"});

    // An existing file is replaced.
    const fs::path tokyo = may20 / "2012-05-20 - Annular Solar Eclipse - Tokyo (Japan).tlx";
    // The second run must overwrite this file in place rather than fail or skip it.
    apptest::WriteText(tokyo, "old");
    CreateAllTEDocuments(Context);
    EXPECT_NE(apptest::ReadBytes(tokyo), "old");
}

// Place names longer than a file name may be: every document is written,
// under a shortened name (cut at a character, kept apart by a mark of the
// whole name) that its SFN repeats; short names stay as they were.
TEST_F(TEDocumentTest, CreateAllWritesEveryPlaceWhoseNameIsTooLongForAFileName)
{
    // The name is 300 bytes before the country, and the two 1000-byte names differ only after any
    // cut, so they must still end up as two files. The 150 accented characters are 300 bytes, so a
    // byte cut could fall inside one.
    const std::string longName = std::string(300, 'L') + " (USA)";
    const std::string wide = std::string(1000, 'W');
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\u00E9";   // two bytes each
    const std::vector<std::string> places = {"Short 0 (USA)", longName, wide + "1 (USA)", wide + "2 (USA)",
                                             "x" + accented + " (France)"};
    for (const std::string& p : places) Locations.Add(Place(p, 96.8L, 32.75L, 139, 20, 1013.25L, -21600, ""));
    CreateAllTEDocuments(Context);
    const fs::path folder = fs::path(TEDocumentsPath) / "Solar Eclipse of 2024-04-08";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        names.push_back(name);
        // Each name must fit the limit, keep its extension and be repeated exactly in the
        // document's SFN.
        EXPECT_LE(name.size(), MaxMadeFileNameBytes) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tlx") << name;
        EXPECT_TRUE(Has(apptest::ReadBytes(e.path()), "<SFN>" + name + "</SFN>")) << name;
        // Whole characters only: the name is valid UTF-8 up to its end.
        for (std::size_t i = 0; i < name.size();) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            // The length of each character comes from its lead byte (1, 2 or 3 bytes). A cut
            // inside a two-byte é would leave a lead byte whose length runs past the end.
            const std::size_t len = c < 0x80 ? 1 : c >= 0xE0 ? 3 : 2;
            ASSERT_LE(i + len, name.size()) << name;
            i += len;
        }
    }
    // One file per place proves that no two shortened names collided and overwrote each other.
    EXPECT_EQ(names.size(), places.size());
    EXPECT_TRUE(fs::exists(folder / "2024-04-08 - Total Solar Eclipse - Short 0 (USA).tlx"));
}

TEST_F(TEDocumentTest, CreateAllMakesTheLunarFolderAlsoWhereTheMoonIsBelowTheHorizon)
{
    Context.EventType = TEEventLunar;
    // The Moon is in the zenith near 102 W at maximum: up over the
    // Americas, down over Asia.
    Locations.Add(Lima());
    Locations.Add(Place("Ulaanbaatar (Mongolia)", -106.9L, 47.9L, 1350, 0, 870, 28800, ""));
    compute::TLELocalCircumstances up, down;
    // The same coordinates as the two places are checked directly against the eclipse first, so
    // the test's premise of one place up and one down is verified.
    up.Longitude = 77.05L;
    up.Latitude = -12.05L;
    down.Longitude = -106.9L;
    down.Latitude = 47.9L;
    Lunar->LocalCircumstances(up);
    Lunar->LocalCircumstances(down);
    ASSERT_NE(up.State, 0);
    ASSERT_EQ(down.State, 0);
    CreateAllTEDocuments(Context);
    const fs::path folder = fs::path(TEDocumentsPath) / "Lunar Eclipse of 2025-03-14";
    ASSERT_TRUE(fs::is_directory(folder));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
    // The folder is made and holds only the place where State is nonzero; the place below the
    // horizon gets no file.
    EXPECT_EQ(files, std::vector<std::string>{"2025-03-14 - Total Lunar Eclipse - Lima (Peru).tlx"});
}

TEST_F(TEDocumentTest, CreateAllStopsWithAnInputOutputErrorWhenAFolderCannotBeMade)
{
    Locations.Add(Dallas());
    // A file where the per-eclipse folder's parent should be.
    fs::remove_all(TEDocumentsPath);
    // A file stands at the documents path without its trailing delimiter, so no folder can be made
    // beneath it.
    apptest::WriteText(fs::path(rtl::ExcludeTrailingPathDelimiter(TEDocumentsPath)), "not a folder");
    EXPECT_THROW(CreateAllTEDocuments(Context), rtl::EInOutError);
}

TEST(TEDocumentHelpers, RepeatStringAndContactTexts)
{
    EXPECT_EQ(RepeatString("-", 3), "---");
    EXPECT_EQ(RepeatString("ab", 2), "abab");
    EXPECT_EQ(RepeatString("x", 0), "");
    // A zero or negative count gives the empty string.
    EXPECT_EQ(RepeatString("x", -4), "");
    EXPECT_EQ(RepeatString("=", 80).size(), 80u);
    // A zero JD means no contact and gives an empty text, whatever the shift.
    EXPECT_EQ(TEContactText(0, 3600), "");
    EXPECT_EQ(TEContactText(JD(2011, 1, 4, 8, 50, 35), 0), "2011-01-04  08:50:35");
    // A shift of -9 h moves 08:50:35 back across midnight to 23:50:35 on the previous day. Date
    // and time are separated by two spaces.
    EXPECT_EQ(TEContactText(JD(2011, 1, 4, 8, 50, 35), -9 * 3600), "2011-01-03  23:50:35");
}
