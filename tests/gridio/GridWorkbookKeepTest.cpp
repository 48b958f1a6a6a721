// Writing the grid into one sheet of a user's workbook: every other sheet
// and part comes back as it was (formulas, merges, styles, shared strings,
// parts the grid knows nothing of); only the written sheet and what must
// change with it (the sheet list, a date format, the calculation chain)
// change.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/OleClasses.h"

namespace GridWorkbookKeepTest {

using rtl::Variant;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The user's first sheet: shared strings, a styled cell, a formula and a merge.
const std::string kSummary = kHead + "<worksheet xmlns=\"" + kNs + "\"><dimension ref=\"A1:C2\"/><sheetData>"
                             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>20</v></c>"
                             "<c r=\"C1\"><f>SUM(B1:B1)</f><v>20</v></c></row>"
                             "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData>"
                             "<mergeCells count=\"1\"><mergeCell ref=\"A2:B2\"/></mergeCells></worksheet>";
// Style 1 is bold with the plain number format: a date written into it would read back as a number.
const std::string kStyles = kHead + "<styleSheet xmlns=\"" + kNs + "\"><fonts count=\"2\"><font><sz val=\"11\"/></font>"
                            "<font><b/><sz val=\"11\"/></font></fonts><cellXfs count=\"2\">"
                            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                            "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                            "</cellXfs></styleSheet>";
const std::string kShared = kHead + "<sst xmlns=\"" + kNs + "\" count=\"2\" uniqueCount=\"2\"><si><t>Total</t></si><si><t>Merged</t></si></sst>";
const std::string kTheme = kHead + "<a:theme xmlns:a=\"urn:theme\" name=\"Mine\"/>";
const std::string kCalcChain = kHead + "<calcChain xmlns=\"" + kNs + "\"><c r=\"C1\" i=\"1\"/><c r=\"A1\" i=\"2\"/></calcChain>";
// The user's second sheet, "Data", which the grid may write over.
const std::string kData = kHead + "<worksheet xmlns=\"" + kNs + "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row>"
                          "</sheetData></worksheet>";

struct TUserBook {
    bool WithData;    // the book holds the "Data" sheet already
    std::string P;    // the namespace prefix its workbook and relationship parts use ("" or "x:")
};

// A workbook as another program writes it.
gridio::TZipArchive UserBook(const TUserBook& b)
{
    const std::string p = b.P, xmlns = p.empty() ? "xmlns" : "xmlns:" + p.substr(0, p.size() - 1);
    std::string types = kHead + "<" + p + "Types " + xmlns + "=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    auto over = [&](const std::string& part, const std::string& type) {
        types += "<" + p + "Override PartName=\"/" + part + "\" ContentType=\"application/vnd.openxmlformats-officedocument." + type + "\"/>";
    };
    std::string rels = kHead + "<" + p + "Relationships " + xmlns + "=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    auto rel = [&](const std::string& id, const std::string& type, const std::string& target) {
        rels += "<" + p + "Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target + "\"/>";
    };
    std::string sheets = "<" + p + "sheet name=\"Summary\" sheetId=\"3\" r:id=\"rId7\"/>";
    over("xl/workbook.xml", "spreadsheetml.sheet.main+xml");
    over("xl/worksheets/sheet1.xml", "spreadsheetml.worksheet+xml");
    over("xl/sharedStrings.xml", "spreadsheetml.sharedStrings+xml");
    over("xl/styles.xml", "spreadsheetml.styles+xml");
    over("xl/theme/theme1.xml", "theme+xml");
    over("xl/calcChain.xml", "spreadsheetml.calcChain+xml");
    rel("rId7", "worksheet", "worksheets/sheet1.xml");
    rel("rId2", "sharedStrings", "sharedStrings.xml");
    rel("rId3", "styles", "styles.xml");
    rel("rId4", "theme", "theme/theme1.xml");
    rel("rId5", "calcChain", "/xl/calcChain.xml");
    if (b.WithData) {
        over("xl/worksheets/sheet2.xml", "spreadsheetml.worksheet+xml");
        rel("rId1", "worksheet", "worksheets/sheet2.xml");
        sheets += "<" + p + "sheet name=\"Data\" sheetId=\"9\" r:id=\"rId1\"/>";
    }
    gridio::TZipArchive zip;
    zip.Set("[Content_Types].xml", types + "<" + p + "Default Extension=\"xml\" ContentType=\"application/xml\"/></" + p + "Types>");
    zip.Set("_rels/.rels", kHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Set("xl/workbook.xml", kHead + "<" + p + "workbook " + xmlns + "=\"" + kNs + "\" xmlns:r=\"" + kRel + "\"><" + p +
                                   "workbookPr date1904=\"0\"/><" + p + "sheets>" + sheets + "</" + p + "sheets><" + p +
                                   "definedNames><" + p + "definedName name=\"Total\">Summary!$C$1</" + p + "definedName></" + p +
                                   "definedNames></" + p + "workbook>");
    zip.Set("xl/_rels/workbook.xml.rels", rels + "</" + p + "Relationships>");
    zip.Set("xl/worksheets/sheet1.xml", kSummary);
    if (b.WithData) zip.Set("xl/worksheets/sheet2.xml", kData);
    zip.Set("xl/sharedStrings.xml", kShared);
    zip.Set("xl/styles.xml", kStyles);
    zip.Set("xl/theme/theme1.xml", kTheme);
    zip.Set("xl/calcChain.xml", kCalcChain);
    zip.Set("docProps/custom.xml", kHead + "<Properties xmlns=\"urn:custom\"><property name=\"Owner\">me</property></Properties>");
    return zip;
}

Variant Get(const Variant& o, const std::string& n, const std::vector<Variant>& a = {}) { return o.AsDispatch()->GetProperty(n, a); }
Variant Call(const Variant& o, const std::string& n, const std::vector<Variant>& a = {}) { return o.AsDispatch()->Call(n, a); }

struct WorkbookKeepFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G = new grid::TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("workbook-keep");
    WorkbookKeepFixture()
    {
        gridio::InstallGridIOHooks();
        G->SetParent(&Form);
    }
    std::string File(const std::string& name) { return (Dir / name).string(); }
    std::string Grid()
    {
        std::string s;
        for (int r = 0; r < G->RowCount(); ++r) {
            for (int c = 0; c < G->ColCount(); ++c) s += G->Cells(c, r) + (c + 1 < G->ColCount() ? "," : "");
            s += ";";
        }
        return s;
    }
    void FillGrid()
    {
        G->SetColCount(2);
        G->SetRowCount(2);
        G->SetCells(0, 0, "new");
        G->SetCells(1, 0, "7");
        G->SetCells(0, 1, "two\nlines");
        G->SetCells(1, 1, "x");
    }
};

TEST_F(WorkbookKeepFixture, WritingOneSheetKeepsEveryOtherSheetAndPart)
{
    for (const TUserBook& b : {TUserBook{false, ""}, TUserBook{true, ""}, TUserBook{false, "x:"}, TUserBook{true, "x:"}}) {
        SCOPED_TRACE(std::string(b.WithData ? "into the book's own Data sheet" : "into a new Data sheet") + ", prefix '" + b.P + "'");
        const gridio::TZipArchive before = UserBook(b);
        const std::string f = File("user.xlsx");
        before.SaveToFile(f);
        FillGrid();
        gridio::TGridOffice office(*G);
        office.SaveToXLSSheet(f, "Data");

        gridio::TZipArchive after;
        after.LoadFromFile(f);
        for (const char* kept : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/theme/theme1.xml",
                                 "docProps/custom.xml", "_rels/.rels"})
            EXPECT_EQ(after.Get(kept), before.Get(kept)) << kept;
        // The workbook's other content (its defined names) stays; a book
        // that held the sheet lists the same sheets.
        EXPECT_NE(after.Get("xl/workbook.xml").find("Summary!$C$1</" + b.P + "definedName>"), std::string::npos);
        if (b.WithData) {
            EXPECT_EQ(after.Get("xl/workbook.xml"), before.Get("xl/workbook.xml"));
        }
        // The book's calculation chain names the formula of the Data sheet
        // the grid wrote over: dropped with its relationship and type then.
        EXPECT_EQ(after.Has("xl/calcChain.xml"), !b.WithData);
        EXPECT_EQ(after.Get("xl/_rels/workbook.xml.rels").find("calcChain") != std::string::npos, !b.WithData);
        EXPECT_EQ(after.Get("[Content_Types].xml").find("calcChain") != std::string::npos, !b.WithData);

        EXPECT_EQ(office.GetXLSSheets(f), (std::vector<std::string>{"Summary", "Data"}));
        office.LoadFromXLSSheet(f, "Summary");
        EXPECT_EQ(Grid(), "Total,20,20;Merged,,;");
        office.LoadFromXLSSheet(f, "Data");
        EXPECT_EQ(Grid(), "new,7;two\r\nlines,x;");
        // The sheet the grid added is the active one, as a new book's is.
        office.LoadFromXLS(f);
        EXPECT_EQ(Grid(), b.WithData ? "Total,20,20;Merged,,;" : "new,7;two\r\nlines,x;");
    }
}

// A date written into the user's book takes a date format added to the
// user's styles; the user's own formats keep their places.
TEST_F(WorkbookKeepFixture, ADateGetsAFormatOfItsOwnBesideTheUsersStyles)
{
    const std::string f = File("dates.xlsx");
    UserBook({false, ""}).SaveToFile(f);
    const double day = rtl::EncodeDate(2024, 3, 1);
    for (int round = 0; round < 2; ++round) {
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant book = Call(Get(xl, "WorkBooks"), "Open", {f});
        const Variant sheet = Call(Get(book, "WorkSheets"), round == 0 ? "Add" : "Item", {2});
        if (round == 0) sheet.AsDispatch()->SetProperty("Name", {}, Variant("When"));
        Get(sheet, "Range", {"A1"}).AsDispatch()->SetProperty("Value", {}, Variant::FromDate(day + round));
        Call(book, "Save");
        Call(xl, "Quit");
    }
    gridio::TZipArchive after;
    after.LoadFromFile(f);
    const std::string styles = after.Get("xl/styles.xml");
    // The second save finds the format the first one added.
    std::string expected = kStyles;
    expected.replace(expected.find("<cellXfs count=\"2\">"), std::string("<cellXfs count=\"2\">").size(), "<cellXfs count=\"3\">");
    expected.replace(expected.find("</cellXfs>"), 0,
                     "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>");
    EXPECT_EQ(styles, expected);
    EXPECT_NE(after.Get("xl/worksheets/sheet2.xml").find("s=\"2\""), std::string::npos);
    gridio::TGridOffice(*G).LoadFromXLSSheet(f, "When");
    EXPECT_EQ(Grid(), rtl::DateTimeToStr(day + 1) + ";");
}

// A workbook part in UTF-16 the writer edits is written in UTF-8 and says so.
TEST_F(WorkbookKeepFixture, AWorkbookPartInUtf16IsEditedAsText)
{
    gridio::TZipArchive zip = UserBook({false, ""});
    std::string wide = "\xFF\xFE";
    std::string text = zip.Get("xl/workbook.xml");
    text.replace(text.find("UTF-8"), 5, "UTF-16");
    for (char ch : text) wide += std::string{ch, '\0'};
    zip.Set("xl/workbook.xml", wide);
    const std::string f = File("wide.xlsx");
    zip.SaveToFile(f);
    FillGrid();
    gridio::TGridOffice office(*G);
    office.SaveToXLSSheet(f, "Data");
    gridio::TZipArchive after;
    after.LoadFromFile(f);
    EXPECT_EQ(after.Get("xl/workbook.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone", 0), 0u);
    EXPECT_EQ(office.GetXLSSheets(f), (std::vector<std::string>{"Summary", "Data"}));
}

// A file the grid cannot write into (one it cannot read, or a place it
// cannot write) is reported and left as it was, never replaced by a new
// workbook holding the grid alone.
TEST_F(WorkbookKeepFixture, AFileThatCannotBeWrittenIntoIsReportedAndKept)
{
    FillGrid();
    const std::string unreadable = File("legacy.xls");
    const std::string legacy = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    gridio::WriteWholeFile(unreadable, legacy);
    EXPECT_THROW(gridio::TGridOffice(*G).SaveToXLSSheet(unreadable, "Data"), rtl::Exception);
    EXPECT_EQ(gridio::ReadWholeFile(unreadable), legacy);

    const std::string inMissingFolder = File("no-such-folder/book.xlsx");
    EXPECT_THROW(gridio::TGridOffice(*G).SaveToXLSSheet(inMissingFolder, "Data"), rtl::Exception);
    EXPECT_THROW(gridio::TGridOffice(*G).SaveToXLS(inMissingFolder, true), rtl::Exception);
}

// A book whose format list is empty: a date written into it gets the plain
// format first and its own after it, so numbers (style 0) stay numbers.
TEST_F(WorkbookKeepFixture, ADateIntoABookWithAnEmptyFormatListLeavesNumbersPlain)
{
    gridio::TZipArchive zip = UserBook({false, ""});
    zip.Set("xl/styles.xml", kHead + "<styleSheet xmlns=\"" + kNs + "\"><cellXfs count=\"0\"/></styleSheet>");
    const std::string f = File("no-formats.xlsx");
    zip.SaveToFile(f);
    const double day = rtl::EncodeDate(2024, 3, 1);
    {
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant book = Call(Get(xl, "WorkBooks"), "Open", {f});
        const Variant sheet = Call(Get(book, "WorkSheets"), "Add");
        sheet.AsDispatch()->SetProperty("Name", {}, Variant("When"));
        Get(sheet, "Range", {"A1"}).AsDispatch()->SetProperty("Value", {}, Variant::FromDate(day));
        Get(sheet, "Range", {"B1"}).AsDispatch()->SetProperty("Value", {}, Variant(45000.5));
        Call(book, "Save");
        Call(xl, "Quit");
    }
    gridio::TGridOffice(*G).LoadFromXLSSheet(f, "When");
    EXPECT_EQ(Grid(), rtl::DateTimeToStr(day) + ",45000.5;");
}

// A SaveAs that fails leaves the book with the file it had: the next Save
// writes there.
TEST_F(WorkbookKeepFixture, AFailedSaveAsKeepsTheBooksFile)
{
    const std::string f = File("home.xlsx");
    UserBook({false, ""}).SaveToFile(f);
    const Variant xl = rtl::CreateOleObject("excel.application");
    const Variant book = Call(Get(xl, "WorkBooks"), "Open", {f});
    Get(Call(Get(book, "WorkSheets"), "Item", {1}), "Range", {"D1"}).AsDispatch()->SetProperty("Value", {}, Variant("changed"));
    EXPECT_THROW(Call(book, "SaveAs", {File("missing/x.xlsx")}), rtl::Exception);
    EXPECT_NO_THROW(Call(book, "Save"));
    Call(xl, "Quit");
    gridio::TGridOffice(*G).LoadFromXLSSheet(f, "Summary");
    EXPECT_EQ(G->Cells(3, 0), "changed");
}

// An empty file (a name made beforehand, as a temporary file's) takes a new
// workbook holding the grid.
TEST_F(WorkbookKeepFixture, AnEmptyFileTakesANewWorkbook)
{
    FillGrid();
    const std::string f = File("placeholder.xlsx");
    gridio::WriteWholeFile(f, "");
    gridio::TGridOffice office(*G);
    office.SaveToXLSSheet(f, "Data");
    G->Clear();
    office.LoadFromXLSSheet(f, "Data");
    EXPECT_EQ(Grid(), "new,7;two\r\nlines,x;");
}

std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// A sheet name with a control character would never be found again (the
// reader takes a TAB or a break as a blank), and the format forbids some
// others: each is refused, and the book stays as it was; control
// characters in cells come back as written.  (A name the book holds in
// another case names that sheet: SheetNamesAreFoundInAnyCase.)
TEST_F(WorkbookKeepFixture, SheetNamesTheFormatForbidsAreRefused)
{
    const std::string f = File("names.xlsx");
    UserBook({false, ""}).SaveToFile(f);
    const std::string before = gridio::ReadWholeFile(f);
    G->SetColCount(1);
    G->SetRowCount(1);
    G->SetFixedCols(0);
    G->SetFixedRows(0);
    G->SetCells(0, 0, "a\x01" "b\x1f" "c");
    gridio::TGridOffice office(*G);
    const std::string control = "a sheet name cannot hold control characters";
    const std::string length = "a sheet name holds 1 to 31 characters";
    const std::string signs = "a sheet name cannot hold any of : \\ / ? * [ ]";
    const std::string apostrophe = "a sheet name cannot begin or end with an apostrophe";
    const struct {
        std::string name, why;
    } refused[] = {
        {"Q1\x02", control}, {"T\tab", control}, {"two\nlines", control},
        {std::string(32, 'x'), length}, {Repeat("\xE4\xB8\xAD", 32), length},
        {"a/b", signs}, {"x[1]", signs}, {"q?", signs}, {"c:d", signs}, {"a\\b", signs}, {"*", signs},
        {"'quoted", apostrophe}, {"end'", apostrophe},
        // XML cannot carry these: the book's list of sheets would not be well-formed.
        {"a\xEF\xBF\xBE", "character U+FFFE, which a sheet name cannot hold"},
        {"\xED\xA0\x80x", "character U+D800, which a sheet name cannot hold"},
        // Bytes that are not UTF-8 would leave it unreadable too.
        {"S\xE9t", "byte E9, which is not UTF-8 text"},
        {"a\xC0\x80" "b", "byte C0, which is not UTF-8 text"},
        {"\xF4\x90\x80\x80", "byte F4, which is not UTF-8 text"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            office.SaveToXLSSheet(f, c.name);
            ADD_FAILURE() << "the name was taken";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid sheet name: " + c.why);
        }
        EXPECT_TRUE(gridio::ReadWholeFile(f) == before);
    }
    // At the limits: 31 characters (a CJK one counted as one), apostrophes inside.
    for (const std::string& name : {std::string(31, 'x'), Repeat("\xE4\xB8\xAD", 31), std::string("it's")}) {
        SCOPED_TRACE(name);
        office.SaveToXLSSheet(f, name);
        G->SetCells(0, 0, "");
        office.LoadFromXLSSheet(f, name);
        EXPECT_EQ(G->Cells(0, 0), "a\x01" "b\x1f" "c");
    }
    office.SaveToXLSSheet(f, "Data");
    G->SetCells(0, 0, "");
    office.LoadFromXLSSheet(f, "Data");
    EXPECT_EQ(G->Cells(0, 0), "a\x01" "b\x1f" "c");
}

} // namespace GridWorkbookKeepTest
