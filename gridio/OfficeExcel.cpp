// OfficeExcel: the "excel.application" stand-in.  Workbooks are read and
// written as Office Open XML spreadsheets whatever the file's extension.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "gridio/OfficeDispatch.h"
#include "gridio/OfficeServers.h"
#include "gridio/OfficeSheet.h"
#include "gridio/OfficeXmlPart.h"
#include "gridio/TextChars.h"
#include "gridio/XmlChars.h"
#include "gridio/XmlPullReader.h"
#include "gridio/ZipArchive.h"
#include "platform/rtl/OleClasses.h"

namespace gridio {

namespace {

struct TSheet {
    std::string Name;
    TSheetCells Cells;
    // Its part in the book's package ("" until the book is written), its
    // name as the package lists it, and whether its cells changed since.
    std::string Part, ListedName;
    bool Changed = false;
};

struct TBook {
    std::vector<std::shared_ptr<TSheet>> Sheets;
    int Active = 0;
    std::string FileName;  // set when opened from a file
    int ActiveRow = 1;
    // The package as read or last written (nullptr for a new book): a
    // write copies its parts through and replaces only what changed.
    std::shared_ptr<const TZipArchive> Package;
    int ListedActive = 0;
};

struct TExcelState {
    std::vector<std::shared_ptr<TBook>> Books;
    std::shared_ptr<TBook> ActiveBook;
};

[[noreturn]] void IncorrectFile() { throw rtl::Exception("Incorrect XLS file"); }

// A sheet name is an attribute of the workbook, whose reader turns a TAB or a
// line break into a blank and cannot hold other control characters: such a
// name would never be found again, so it is refused.  The format takes 1 to
// 31 characters, none of : \ / ? * [ ], no apostrophe at either end, and no
// two sheets of a book named alike but for case; another name is refused as
// it is given, before the book is written.
constexpr size_t kMaxSheetNameChars = 31;

[[noreturn]] void InvalidSheetName(const std::string& why) { throw rtl::Exception("Invalid sheet name: " + why); }

const std::string& CheckedSheetName(const std::string& name, const TBook& book, const TSheet& self)
{
    if (std::any_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
        InvalidSheetName("a sheet name cannot hold control characters");
    if (const TNotText n = FindNotText(name)) InvalidSheetName(NotTextWhy(name, n, "a sheet name"));
    if (const TXmlForbidden f = FindXmlForbidden(name)) InvalidSheetName(XmlForbiddenWhy(f.Code, "a sheet name"));
    const size_t chars = rtl::UTF8ToUTF16(name).size();
    if (chars == 0 || chars > kMaxSheetNameChars)
        InvalidSheetName("a sheet name holds 1 to " + std::to_string(kMaxSheetNameChars) + " characters");
    if (name.find_first_of(":\\/?*[]") != std::string::npos)
        InvalidSheetName("a sheet name cannot hold any of : \\ / ? * [ ]");
    if (name.front() == '\'' || name.back() == '\'')
        InvalidSheetName("a sheet name cannot begin or end with an apostrophe");
    for (const auto& other : book.Sheets)
        if (other.get() != &self && rtl::AnsiCompareText(other->Name, name) == 0)
            InvalidSheetName("the workbook has a sheet named " + other->Name);
    return name;
}

// The limits of a workbook's parts, by their unpacked size, checked before
// anything of them is unpacked.  A sheet or the shared strings is read
// piece by piece (one token held at a time, TXmlPullReader::kMaxTokenBytes),
// up to 1 GB: far beyond the cells the grid takes.  The workbook, its
// styles and its relationships are unpacked whole, and hold a few kilobytes
// in practice: 64 MB.  (A packed part may state 4 GB in 4 MB.)
constexpr size_t kMaxStreamedPartBytes = size_t{1} << 30;
constexpr size_t kMaxWholePartBytes = size_t{64} << 20;
// A workbook lists at most 4096 sheets, and its sheets unpack to at most
// kMaxStreamedPartBytes together: a short list naming one large part many
// times would otherwise read it again for every name.
constexpr size_t kMaxSheets = 4096;
// Parts of more bytes stay packed when a book is opened, and are unpacked
// as they are read; the others are unpacked at once, within the archive's
// TZipArchive::kMaxUnpackedAtLoad.
constexpr size_t kPackedFromBytes = size_t{1} << 20;

const std::string* WholePart(const TZipArchive& zip, const std::string& name)
{
    if (zip.SizeOf(name) > kMaxWholePartBytes) IncorrectFile();
    return zip.Find(name);
}

std::function<std::string_view()> StreamedPart(const TZipArchive& zip, const std::string& name)
{
    if (zip.SizeOf(name) > kMaxStreamedPartBytes) IncorrectFile();
    return zip.Source(name);
}

std::string Attr(const TXmlPullReader& x, std::string_view local)
{
    std::string value;
    x.Attribute(local, value);
    return value;
}

// Walks the children of the element just started: f sees the start of each
// element reached by path, taking the first element of every name but the
// last and every element of the last name.  f reads attributes only.
template <class F>
void WalkPath(TXmlPullReader& x, const std::string_view* path, size_t n, F& f)
{
    const int depth = x.Depth();
    bool entered = false;
    for (;;) {
        const auto t = x.Next();
        if (t == TXmlPullReader::tkEnd && x.Depth() < depth) return;
        if (t != TXmlPullReader::tkStart) continue;
        if (x.LocalName() != path[0]) {
            x.SkipElement();
        } else if (n == 1) {
            f(x);
            x.SkipElement();
        } else if (!entered) {
            entered = true;
            WalkPath(x, path + 1, n - 1, f);
        } else {
            x.SkipElement();
        }
    }
}

// The same from the root of a whole part, which is read to its end.
template <class F>
void ForEachElement(std::string_view xml, std::initializer_list<std::string_view> path, F f)
{
    TXmlPullReader x(xml);
    if (x.Next() != TXmlPullReader::tkStart) IncorrectFile();
    WalkPath(x, path.begin(), path.size(), f);
    while (x.Next() != TXmlPullReader::tkDone) {
    }
}

// Runs f(i) for every sheet i, several sheets at a time on threads of their
// own (a workbook of several large sheets takes about the time of its
// largest where the cores allow); the first failure is passed on once every
// sheet has ended.
template <class F>
void ForEachSheet(size_t count, F f)
{
    if (count == 1) {
        f(size_t{0});
        return;
    }
    const size_t wave = std::max(2u, std::thread::hardware_concurrency());
    std::exception_ptr failure;
    for (size_t from = 0; from < count; from += wave) {
        std::vector<std::future<void>> running;
        for (size_t i = from; i < std::min(count, from + wave); ++i) running.push_back(std::async(std::launch::async, f, i));
        for (auto& r : running) {
            try {
                r.get();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

bool IsDateFormat(int id, const std::string& code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.empty()) return false;
    std::string plain;
    bool quoted = false, bracket = false;
    for (char ch : code) {
        if (ch == '"') quoted = !quoted;
        else if (ch == '[') bracket = true;
        else if (ch == ']') bracket = false;
        else if (!quoted && !bracket) plain += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return plain.find('y') != std::string::npos || plain.find('d') != std::string::npos;
}

std::shared_ptr<TBook> ReadBook(const std::string& fileName)
{
    const std::string bytes = ReadWholeFile(fileName);
    // A legacy binary workbook (compound file) is not read.
    if (bytes.size() < 4 || bytes.compare(0, 4, "\xD0\xCF\x11\xE0") == 0) IncorrectFile();
    TZipArchive zip;
    try {
        // Large parts (the sheets) are unpacked piece by piece as they are read.
        zip.LoadFromBytes(bytes, kPackedFromBytes);
    } catch (const rtl::Exception&) {
        IncorrectFile();
    }
    auto book = std::make_shared<TBook>();
    book->FileName = fileName;
    try {
        const std::string* workbook = WholePart(zip, "xl/workbook.xml");
        if (!workbook) IncorrectFile();
        std::vector<Variant> shared;
        if (zip.Has("xl/sharedStrings.xml")) shared = ReadSharedStrings(StreamedPart(zip, "xl/sharedStrings.xml"));
        std::vector<bool> dateStyle;
        if (const std::string* part = WholePart(zip, "xl/styles.xml")) {
            std::map<int, std::string> codes;
            ForEachElement(*part, {"numFmts", "numFmt"}, [&](const TXmlPullReader& x) {
                codes[std::atoi(Attr(x, "numFmtId").c_str())] = Attr(x, "formatCode");
            });
            ForEachElement(*part, {"cellXfs", "xf"}, [&](const TXmlPullReader& x) {
                const int id = std::atoi(Attr(x, "numFmtId").c_str());
                dateStyle.push_back(IsDateFormat(id, codes.count(id) ? codes[id] : std::string()));
            });
        }
        std::map<std::string, std::string> targets;
        if (const std::string* part = WholePart(zip, "xl/_rels/workbook.xml.rels"))
            ForEachElement(*part, {"Relationship"}, [&](const TXmlPullReader& x) {
                std::string t = Attr(x, "Target");
                t = t.rfind('/', 0) == 0 ? t.substr(1) : "xl/" + t;
                targets[Attr(x, "Id")] = t;
            });
        bool view = false;
        ForEachElement(*workbook, {"bookViews", "workbookView"}, [&](const TXmlPullReader& x) {
            if (!view) book->Active = std::atoi(Attr(x, "activeTab").c_str());
            view = true;
        });
        std::vector<std::pair<std::string, std::string>> sheets;  // name, part
        ForEachElement(*workbook, {"sheets", "sheet"}, [&](const TXmlPullReader& x) {
            sheets.emplace_back(Attr(x, "name"), targets[Attr(x, "id")]);
        });
        // Each sheet's source is taken here (a small part is unpacked then);
        // the sheets are then read side by side.
        std::vector<std::function<std::string_view()>> sources;
        std::vector<size_t> sizes;
        if (sheets.size() > kMaxSheets) IncorrectFile();
        size_t total = 0;
        for (const auto& [name, part] : sheets) {
            if (!zip.Has(part)) IncorrectFile();
            total += zip.SizeOf(part);
            if (total > kMaxStreamedPartBytes) IncorrectFile();
            auto sheet = std::make_shared<TSheet>();
            sheet->Name = sheet->ListedName = name;
            sheet->Part = part;
            book->Sheets.push_back(sheet);
            sources.push_back(StreamedPart(zip, part));
            sizes.push_back(zip.SizeOf(part));
        }
        ForEachSheet(sheets.size(), [&](size_t i) {
            ReadSheetCells(sources[i], sizes[i], shared, dateStyle, book->Sheets[i]->Cells);
        });
    } catch (const rtl::Exception&) {
        IncorrectFile();
    }
    if (book->Sheets.empty()) IncorrectFile();
    book->Active = book->ListedActive = std::clamp(book->Active, 0, static_cast<int>(book->Sheets.size()) - 1);
    book->Package = std::make_shared<const TZipArchive>(std::move(zip));
    return book;
}

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* const kSheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kWorkbookPart = "xl/workbook.xml";
const char* const kWorkbookRelsPart = "xl/_rels/workbook.xml.rels";
const char* const kTypesPart = "[Content_Types].xml";
const char* const kStylesPart = "xl/styles.xml";
const char* const kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char* const kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// The cell formats of a new book: the plain one, and dates (index 1).
const char* const kPlainXf = "xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
const char* const kDateXf = "xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";

std::string NewStylesPart()
{
    return std::string(kHead) + "<styleSheet xmlns=\"" + kSheetNs +
           "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><" + kPlainXf + "<" + kDateXf + "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
}

// The package of a new book: its content types, relationships, styles and
// an empty sheet list; the sheets are added as a read book's are.
TZipArchive NewPackage()
{
    TZipArchive zip;
    zip.Set(kTypesPart, std::string(kHead) +
                            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                            "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + kStylesType + "\"/></Types>");
    zip.Set("_rels/.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                               kRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Set(kWorkbookPart, std::string(kHead) + "<workbook xmlns=\"" + kSheetNs + "\" xmlns:r=\"" + kRelNs +
                               "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets></sheets></workbook>");
    zip.Set(kWorkbookRelsPart, std::string(kHead) + "<Relationships xmlns=\"" + kPackageRelNs +
                                   "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs + "/styles\" Target=\"styles.xml\"/></Relationships>");
    zip.Set(kStylesPart, NewStylesPart());
    return zip;
}

// A relationship's target as a part name (targets count from xl/).
std::string TargetPart(const std::string& target)
{
    return target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
}

// Writes a book into the package it was read from (or a new one): every
// part is copied through as it was, but for the sheets whose cells changed
// and what changes with them: the sheet list, relationships and content
// types for a sheet added, a sheet's new name, the active sheet, a date
// format added to the styles when a written sheet holds dates, and the
// calculation chain dropped once a sheet it names is rewritten (its
// formulas are not kept).  Texts go inline, so the shared strings stay
// as the other sheets use them.
class TBookWriter {
public:
    explicit TBookWriter(TBook& book)
        : FBook(book), FZip(book.Package ? *book.Package : NewPackage()), FWorkbook(PartText(kWorkbookPart), 3),
          FRels(PartText(kWorkbookRelsPart), 2), FTypes(PartText(kTypesPart), 2)
    {
        FSheetList = FWorkbook.Child(FWorkbook.Root(), "sheets");
        if (FSheetList < 0) IncorrectFile();
        for (const auto& sheet : FBook.Sheets) FParts.push_back(sheet->Part);
        for (int i : FRels.Children(FRels.Root(), "Relationship")) FRelIds.insert(FRels.Elements()[static_cast<size_t>(i)].Value("Id"));
    }

    void Write(const std::string& fileName)
    {
        ListNewSheets();
        RenameSheets();
        MarkActiveSheet();
        DropCalcChainOfRewrittenSheets();
        WriteChangedSheets();
        StoreEditedParts();
        RefuseWhatTheReaderRefuses();
        FZip.SaveToFile(fileName);
        Adopt();
    }

private:
    // A part the book must have; the content types may be missing from a
    // book another writer made, and are begun then.
    std::string PartText(const char* name) const
    {
        if (const std::string* part = FZip.Find(name)) return *part;
        if (name != std::string_view(kTypesPart)) IncorrectFile();
        return std::string(kHead) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>";
    }

    std::string FreeRelationshipId()
    {
        for (;;)
            if (std::string id = "rId" + std::to_string(++FLastRelId); FRelIds.insert(id).second) return id;
    }
    std::string AddRelationship(const std::string& type, const std::string& target)
    {
        const std::string id = FreeRelationshipId();
        const std::string p = FRels.Elements()[0].Prefix();
        FRels.Append(FRels.Root(), "<" + p + "Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" +
                                       XmlEscape(target) + "\"/>");
        return id;
    }
    void AddContentType(const std::string& part, const char* type)
    {
        const std::string p = FTypes.Elements()[0].Prefix();
        FTypes.Append(FTypes.Root(), "<" + p + "Override PartName=\"/" + XmlEscape(part) + "\" ContentType=\"" + type + "\"/>");
    }

    // A sheet added since the book was read gets a part, a relationship, a
    // content type and its place at the end of the sheet list.
    void ListNewSheets()
    {
        int sheetId = 0;
        for (int i : FWorkbook.Children(FSheetList, "sheet"))
            sheetId = std::max(sheetId, std::atoi(FWorkbook.Elements()[static_cast<size_t>(i)].Value("sheetId").c_str()));
        const TXmlPart::TElement& root = FWorkbook.Elements()[0];
        const bool rDeclared = std::any_of(root.Attrs.begin(), root.Attrs.end(),
                                           [](const auto& a) { return a.first == "xmlns:r" && a.second == kRelNs; });
        const std::string p = FWorkbook.Elements()[static_cast<size_t>(FSheetList)].Prefix();
        for (size_t i = 0; i < FBook.Sheets.size(); ++i) {
            if (!FParts[i].empty()) continue;
            do
                FParts[i] = "xl/worksheets/sheet" + std::to_string(++FLastSheetNo) + ".xml";
            while (FZip.Has(FParts[i]));
            FZip.Set(FParts[i], "");  // taken
            const std::string id = AddRelationship("worksheet", FParts[i].substr(3));
            AddContentType(FParts[i], kSheetType);
            FWorkbook.Append(FSheetList, "<" + p + "sheet name=\"" + XmlEscape(FBook.Sheets[i]->Name) + "\" sheetId=\"" +
                                             std::to_string(++sheetId) + "\" r:id=\"" + id + "\"" +
                                             (rDeclared ? "" : std::string(" xmlns:r=\"") + kRelNs + "\"") + "/>");
        }
    }

    void RenameSheets()
    {
        const std::vector<int> listed = FWorkbook.Children(FSheetList, "sheet");
        for (size_t i = 0; i < FBook.Sheets.size() && i < listed.size(); ++i)
            if (!FBook.Sheets[i]->Part.empty() && FBook.Sheets[i]->Name != FBook.Sheets[i]->ListedName)
                FWorkbook.SetAttribute(listed[i], "name", FBook.Sheets[i]->Name);
    }

    void MarkActiveSheet()
    {
        if (FBook.Active == FBook.ListedActive) return;
        const std::string active = std::to_string(FBook.Active);
        const int views = FWorkbook.Child(FWorkbook.Root(), "bookViews");
        const int view = views < 0 ? -1 : FWorkbook.Child(views, "workbookView");
        if (view >= 0) {
            FWorkbook.SetAttribute(view, "activeTab", active);
        } else {
            const std::string p = FWorkbook.Elements()[0].Prefix();
            const std::string tag = "<" + p + "workbookView activeTab=\"" + active + "\"/>";
            if (views >= 0) FWorkbook.Append(views, tag);
            else FWorkbook.InsertBefore(FSheetList, "<" + p + "bookViews>" + tag + "</" + p + "bookViews>");
        }
    }

    void DropCalcChainOfRewrittenSheets()
    {
        const bool rewritten = std::any_of(FBook.Sheets.begin(), FBook.Sheets.end(),
                                           [](const auto& s) { return s->Changed && !s->Part.empty(); });
        if (!rewritten) return;
        for (int i : FRels.Children(FRels.Root(), "Relationship")) {
            const TXmlPart::TElement& r = FRels.Elements()[static_cast<size_t>(i)];
            const std::string type = r.Value("Type");
            if (type.size() < 10 || type.compare(type.size() - 10, 10, "/calcChain") != 0) continue;
            const std::string part = TargetPart(r.Value("Target"));
            FRels.Remove(i);
            FZip.Remove(part);
            for (int o : FTypes.Children(FTypes.Root(), "Override"))
                if (FTypes.Elements()[static_cast<size_t>(o)].Value("PartName") == "/" + part) FTypes.Remove(o);
        }
    }

    // The cell format index of dates: one the styles hold already, or one
    // added to them (the styles part itself when the book has none).
    int DateStyle()
    {
        const std::string* styles = FZip.Find(kStylesPart);
        if (!styles) {
            FZip.Set(kStylesPart, NewStylesPart());
            AddRelationship("styles", "styles.xml");
            AddContentType(kStylesPart, kStylesType);
            return 1;
        }
        TXmlPart part(*styles, 3);
        const std::string p = part.Elements()[0].Prefix();
        const int xfs = part.Child(part.Root(), "cellXfs");
        int index = 1;
        if (xfs < 0) {
            const std::string list = "<" + p + "cellXfs count=\"2\"><" + p + kPlainXf + "<" + p + kDateXf + "</" + p + "cellXfs>";
            int before = -1;
            for (const char* next : {"extLst", "colors", "tableStyles", "dxfs", "cellStyles"})
                if (const int e = part.Child(part.Root(), next); e >= 0) before = e;
            if (before >= 0) part.InsertBefore(before, list);
            else part.Append(part.Root(), list);
        } else {
            // Style 0 is every unstyled cell's, numbers' too: the date
            // format is never it, and an empty list gets the plain one first.
            const std::vector<int> listed = part.Children(xfs, "xf");
            const auto plainOr = [](const std::string& v) { return v.empty() || v == "0"; };
            for (size_t i = 1; i < listed.size(); ++i) {
                const TXmlPart::TElement& xf = part.Elements()[static_cast<size_t>(listed[i])];
                if (xf.Value("numFmtId") == "14" && plainOr(xf.Value("fontId")) && plainOr(xf.Value("fillId")) &&
                    plainOr(xf.Value("borderId")))
                    return static_cast<int>(i);
            }
            if (listed.empty()) part.Append(xfs, "<" + p + kPlainXf);
            index = static_cast<int>(std::max<size_t>(listed.size(), 1));
            part.Append(xfs, "<" + p + kDateXf);
            part.SetAttribute(xfs, "count", std::to_string(index + 1));
        }
        FZip.Set(kStylesPart, part.Text());
        return index;
    }

    // The sheets added or changed are written side by side, each packed as
    // it is written.
    void WriteChangedSheets()
    {
        std::vector<size_t> written;
        bool dates = false;
        for (size_t i = 0; i < FBook.Sheets.size(); ++i)
            if (FBook.Sheets[i]->Changed || FBook.Sheets[i]->Part.empty()) {
                written.push_back(i);
                dates = dates || HoldsDates(FBook.Sheets[i]->Cells);
            }
        const int dateStyle = dates ? DateStyle() : 1;
        std::vector<TZipPacked> packed(written.size());
        ForEachSheet(written.size(), [&](size_t k) {
            TZipPacker packer;
            WriteSheetPart(FBook.Sheets[written[k]]->Cells, dateStyle, [&](std::string_view piece) { packer.Add(piece); });
            packed[k] = packer.Finish();
        });
        for (size_t k = 0; k < written.size(); ++k) FZip.SetPacked(FParts[written[k]], std::move(packed[k]));
    }

    void StoreEditedParts()
    {
        if (FWorkbook.Edited()) FZip.Set(kWorkbookPart, FWorkbook.Text());
        if (FRels.Edited()) FZip.Set(kWorkbookRelsPart, FRels.Text());
        if (FTypes.Edited() || !FZip.Has(kTypesPart)) FZip.Set(kTypesPart, FTypes.Text());
    }

    // A book its reader would refuse is not written: the same message, and
    // the file stays as it was.  (A cell's text and number are checked as
    // the sheet is written.)
    void RefuseWhatTheReaderRefuses() const
    {
        if (FBook.Sheets.size() > kMaxSheets) IncorrectFile();
        size_t sheetBytes = 0;
        for (const std::string& part : FParts) sheetBytes += FZip.SizeOf(part);
        if (sheetBytes > kMaxStreamedPartBytes) IncorrectFile();
        if (FZip.UnpackedAtLoad(kPackedFromBytes) > TZipArchive::kMaxUnpackedAtLoad) IncorrectFile();
    }

    // Once saved, the book holds the package written.
    void Adopt()
    {
        FBook.Package = std::make_shared<const TZipArchive>(std::move(FZip));
        for (size_t i = 0; i < FBook.Sheets.size(); ++i) {
            TSheet& s = *FBook.Sheets[i];
            s.Part = FParts[i];
            s.Changed = false;
            s.ListedName = s.Name;
        }
        FBook.ListedActive = FBook.Active;
    }

    TBook& FBook;
    TZipArchive FZip;
    TXmlPart FWorkbook, FRels, FTypes;
    int FSheetList = -1;
    std::vector<std::string> FParts;   // each sheet's part
    std::set<std::string> FRelIds;     // relationship ids taken
    size_t FLastRelId = 0, FLastSheetNo = 0;
};

void WriteBook(TBook& book, const std::string& fileName) { TBookWriter(book).Write(fileName); }

constexpr std::size_t kMaxValueArrayBytes = std::size_t{512} << 20;

std::string RangeAddress(int c1, int r1, int c2, int r2)
{
    const std::string a = "$" + ColumnLetters(c1) + "$" + std::to_string(r1);
    if (c1 == c2 && r1 == r2) return a;
    return a + ":$" + ColumnLetters(c2) + "$" + std::to_string(r2);
}

class TRangeObj : public TMemberDispatch {
public:
    TRangeObj(std::shared_ptr<TSheet> sheet, gui::TRect r) : FSheet(std::move(sheet)), FR(r)
    {
        Member("ADDRESS", [this](const TArgs&) { return Variant(RangeAddress(FR.Left, FR.Top, FR.Right, FR.Bottom)); });
        Member("VALUE", [this](const TArgs&) {
            if (const Variant* whole = FSheet->Cells.WholeArray(FR)) return *whole;
            if (!FitsInValueArray(FR)) throw rtl::Exception("Range too large to read as one array");
            Variant a = rtl::VarArrayCreate({1, FR.Bottom - FR.Top + 1, 1, FR.Right - FR.Left + 1}, rtl::varVariant);
            FSheet->Cells.ForEachIn(FR, [&](int r, int c, const Variant& v) {
                a.SetElement({r - FR.Top + 1, c - FR.Left + 1}, v);
            });
            return a;
        });
        Setter("VALUE", [this](const TArgs&, const Variant& v) {
            FSheet->Changed = true;
            if (v.IsArray()) FSheet->Cells.AssignArray(FR, v);
            else FSheet->Cells.Assign(FR, [&](int, int) { return v; });
        });
    }

private:
    std::shared_ptr<TSheet> FSheet;
    gui::TRect FR;
};

class TSheetObj : public TMemberDispatch {
public:
    TSheetObj(std::shared_ptr<TSheet> s, std::shared_ptr<TBook> b) : FS(std::move(s)), FB(std::move(b))
    {
        Member("NAME", [this](const TArgs&) { return Variant(FS->Name); });
        Setter("NAME", [this](const TArgs&, const Variant& v) { FS->Name = CheckedSheetName(v.AsString(), *FB, *FS); });
        Member("USEDRANGE", [this](const TArgs&) {
            gui::TRect r{1, 1, 1, 1};
            FS->Cells.Bounds(r);
            return MakeDispatch<TRangeObj>(FS, r);
        });
        Member("RANGE", [this](const TArgs& a) {
            gui::TRect r;
            const std::string address = Arg(a, 0).AsString();
            if (address.find(':') == std::string::npos) {
                if (!ParseCellAddress(address, r.Left, r.Top)) throw rtl::Exception("Invalid range " + address);
                r.Right = r.Left;
                r.Bottom = r.Top;
            } else if (!ParseRangeAddress(address, r)) {
                throw rtl::Exception("Invalid range " + address);
            }
            return MakeDispatch<TRangeObj>(FS, r);
        });
    }

private:
    std::shared_ptr<TSheet> FS;
    std::shared_ptr<TBook> FB;  // the book holding the sheet
};

class TSheetsObj : public TMemberDispatch {
public:
    explicit TSheetsObj(std::shared_ptr<TBook> b) : FB(std::move(b))
    {
        Member("COUNT", [this](const TArgs&) { return Variant(static_cast<int32_t>(FB->Sheets.size())); });
        Member("ITEM", [this](const TArgs& a) { return Item(Arg(a, 0).AsInteger()); });
        Member("ADD", [this](const TArgs&) {
            auto s = std::make_shared<TSheet>();
            s->Name = "Sheet" + std::to_string(FB->Sheets.size() + 1);
            FB->Sheets.push_back(s);
            FB->Active = static_cast<int>(FB->Sheets.size()) - 1;
            return MakeDispatch<TSheetObj>(s, FB);
        });
    }
    Variant Item(int i)
    {
        if (i < 1 || i > static_cast<int>(FB->Sheets.size())) throw rtl::Exception("Invalid index");
        return MakeDispatch<TSheetObj>(FB->Sheets[static_cast<size_t>(i - 1)], FB);
    }

private:
    std::shared_ptr<TBook> FB;
};

class TBookObj : public TMemberDispatch {
public:
    TBookObj(std::shared_ptr<TExcelState> st, std::shared_ptr<TBook> b) : FSt(std::move(st)), FB(std::move(b))
    {
        auto sheets = [this](const TArgs& a) {
            auto coll = std::make_shared<TSheetsObj>(FB);
            if (!a.empty()) return coll->Item(a[0].AsInteger());
            return Variant(std::shared_ptr<rtl::IDispatchObject>(coll));
        };
        Member("WORKSHEETS", sheets);
        Member("SHEETS", sheets);
        Member("ACTIVESHEET", [this](const TArgs&) { return MakeDispatch<TSheetObj>(FB->Sheets[FB->Active], FB); });
        Setter("SAVED", [](const TArgs&, const Variant&) {});
        Member("CLOSE", [this](const TArgs&) {
            auto& books = FSt->Books;
            books.erase(std::remove(books.begin(), books.end(), FB), books.end());
            if (FSt->ActiveBook == FB) FSt->ActiveBook = books.empty() ? nullptr : books.back();
            return Variant();
        });
        Member("SAVE", [this](const TArgs&) {
            if (FB->FileName.empty()) throw rtl::Exception("The workbook has no file name");
            WriteBook(*FB, FB->FileName);
            return Variant();
        });
        Member("SAVEAS", [this](const TArgs& a) {
            // The book takes the new name once it is written there: a
            // failed SaveAs leaves it with its file.
            const std::string fileName = Arg(a, 0).AsString();
            WriteBook(*FB, fileName);
            FB->FileName = fileName;
            return Variant();
        });
    }

private:
    std::shared_ptr<TExcelState> FSt;
    std::shared_ptr<TBook> FB;
};

class TBooksObj : public TMemberDispatch {
public:
    explicit TBooksObj(std::shared_ptr<TExcelState> st) : FSt(std::move(st))
    {
        Member("COUNT", [this](const TArgs&) { return Variant(static_cast<int32_t>(FSt->Books.size())); });
        Member("OPEN", [this](const TArgs& a) { return Add(ReadBook(Arg(a, 0).AsString())); });
        Member("ADD", [this](const TArgs&) {
            auto b = std::make_shared<TBook>();
            b->Sheets.push_back(std::make_shared<TSheet>());
            b->Sheets.back()->Name = "Sheet1";
            return Add(b);
        });
    }

private:
    Variant Add(std::shared_ptr<TBook> b)
    {
        FSt->Books.push_back(b);
        FSt->ActiveBook = b;
        return MakeDispatch<TBookObj>(FSt, b);
    }
    std::shared_ptr<TExcelState> FSt;
};

class TActiveCellObj : public TMemberDispatch {
public:
    explicit TActiveCellObj(std::shared_ptr<TBook> b) : FB(std::move(b))
    {
        Member("ROW", [this](const TArgs&) { return Variant(static_cast<int32_t>(FB->ActiveRow)); });
        Setter("ROW", [this](const TArgs&, const Variant& v) { FB->ActiveRow = std::max(1, v.AsInteger()); });
    }

private:
    std::shared_ptr<TBook> FB;
};

class TExcelApp : public TMemberDispatch {
public:
    TExcelApp()
    {
        Member("WORKBOOKS", [this](const TArgs&) { return MakeDispatch<TBooksObj>(FSt); });
        Member("ACTIVEWORKBOOK", [this](const TArgs&) {
            if (!FSt->ActiveBook) return Variant();
            return MakeDispatch<TBookObj>(FSt, FSt->ActiveBook);
        });
        Member("ACTIVECELL", [this](const TArgs&) {
            if (!FSt->ActiveBook) throw rtl::Exception("No workbook is open");
            return MakeDispatch<TActiveCellObj>(FSt->ActiveBook);
        });
        Member("QUIT", [this](const TArgs&) {
            FSt->Books.clear();
            FSt->ActiveBook = nullptr;
            return Variant();
        });
    }

private:
    std::shared_ptr<TExcelState> FSt = std::make_shared<TExcelState>();
};

} // namespace

std::string ColumnLetters(int col)
{
    std::string s;
    for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    return s;
}

bool FitsInValueArray(const gui::TRect& r)
{
    if (r.Right < r.Left || r.Bottom < r.Top) return true;
    const auto cells = static_cast<std::size_t>(r.Right - r.Left + 1) * static_cast<std::size_t>(r.Bottom - r.Top + 1);
    return cells <= kMaxValueArrayBytes / sizeof(Variant);
}

bool ParseCellAddress(std::string_view t, int& col, int& row)
{
    size_t i = 0;
    if (i < t.size() && t[i] == '$') ++i;
    int c = 0;
    const size_t letters = i;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])))
        c = c * 26 + (std::toupper(static_cast<unsigned char>(t[i++])) - 'A' + 1);
    if (i == letters || i - letters > 3) return false;
    if (i < t.size() && t[i] == '$') ++i;
    int r = 0;
    const auto res = std::from_chars(t.data() + i, t.data() + t.size(), r);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || r < 1) return false;
    if (c > kMaxSheetCols || r > kMaxSheetRows) return false;
    col = c;
    row = r;
    return true;
}

bool ParseRangeAddress(std::string_view address, gui::TRect& range)
{
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        // A single cell: the cell itself when it reads as one, else A1.
        range = {1, 1, 1, 1};
        int c = 1, r = 1;
        if (ParseCellAddress(address, c, r)) range = {c, r, c, r};
        return true;
    }
    std::string_view a = address.substr(0, colon), b = address.substr(colon + 1);
    if (!a.empty() && a[0] == '$') a.remove_prefix(1);
    if (!b.empty() && b[0] == '$') b.remove_prefix(1);
    auto number = [](std::string_view s, int& v) {
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        return res.ec == std::errc() && res.ptr == s.data() + s.size();
    };
    int r1 = 0, r2 = 0;
    if (a.find('$') == std::string_view::npos && !a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
        if (!number(a, r1) || !number(b, r2)) return false;
        range = {1, r1, 256, r2};
        return true;
    }
    int c1 = 0, c2 = 0;
    if (!ParseCellAddress(a, c1, r1) || !ParseCellAddress(b, c2, r2)) return false;
    range = {c1, r1, c2, r2};
    return true;
}

void AppendXmlEscaped(std::string& out, std::string_view text)
{
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* ref = "";
        size_t bytes = 1;
        switch (text[i]) {
        case '&': ref = "&amp;"; break;
        case '<': ref = "&lt;"; break;
        case '>': ref = "&gt;"; break;
        case '"': ref = "&quot;"; break;
        default:
            const TXmlForbidden bad = XmlForbiddenAt(text, i);
            if (!bad) continue;
            bytes = bad.Bytes;  // left out
        }
        out.append(text, from, i - from);
        out += ref;
        i += bytes - 1;
        from = i + 1;
    }
    out.append(text, from, std::string_view::npos);
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendXmlEscaped(out, text);
    return out;
}

void RegisterExcelServer()
{
    rtl::RegisterOleClass("excel.application", [] { return std::make_shared<TExcelApp>(); });
}

void RegisterOfficeServers()
{
    RegisterExcelServer();
    RegisterWordServer();
    RegisterAdoServer();
}

void UnregisterOfficeServers()
{
    for (const char* id : {"excel.application", "word.application", "ADODB.Connection", "ADODB.RecordSet"})
        rtl::UnregisterOleClass(id);
}

} // namespace gridio
