// GridFiles: the XML export (a flat list of records) and import (records
// from attributes and leaf elements), the import through the XML DOM
// automation object ("Microsoft.XMLDOM", XmlDomServer.h).
#include <algorithm>
#include <cctype>
#include <string_view>

#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/TextChars.h"
#include "gridio/XmlChars.h"
#include "gridio/XmlDomServer.h"
#include "grid/ExGridRunScopes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/OleClasses.h"

namespace gridio {

namespace {

// The export's own escaping: "&" becomes "$amp;" (read back by the import),
// ">", "<" and the double quote their entities.
void AppendEscapedXMLField(std::string& out, std::string_view t)
{
    for (char ch : t) {
        switch (ch) {
        case '&': out += "$amp;"; break;
        case '>': out += "&gt;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

// In one pass: an "&" that "$amp;" gives back is text, so that a cell
// reading "&lt;" (written "$amp;lt;") does not come back as "<".
std::string UnescapeXMLField(std::string text)
{
    if (text.find_first_of("$&") == std::string::npos) return text;
    const std::string_view t = text;
    static constexpr std::pair<std::string_view, char> kTokens[] = {
        {"$amp;", '&'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}};
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        bool replaced = false;
        if (t[i] == '$' || t[i] == '&')
            for (const auto& [token, ch] : kTokens)
                if (t.substr(i, token.size()) == token) {
                    out += ch;
                    i += token.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += t[i++];
    }
    return out;
}

// A cell the reader would give back changed, or another XML reader not at
// all, is refused before anything is written: one holding "$amp;", which
// the reader turns into "&" (the writer's own "$amp;" gives it back, and
// "$" has no escape), one holding a character XML cannot carry
// (XmlChars.h), in any encoding: the file has no escape for it, and one
// holding bytes that are not UTF-8 (TextChars.h).  With
// QuoteEmptyCells on, a cell holding just "" is refused too: the reader
// takes it for an empty cell's mark.
void CheckXMLCellText(std::string_view t, bool quoteEmpty, int aCol, int aRow)
{
    const auto refuse = [&](const std::string& why) {
        throw grid::ZEziDoroZezuz("Cell [" + std::to_string(aCol) + ", " + std::to_string(aRow) + "] holds " + why);
    };
    if (t.find("$amp;") != std::string_view::npos) refuse("\"$amp;\", which the XML file reads back as \"&\"");
    if (const TXmlForbidden f = FindXmlForbidden(t)) refuse(XmlForbiddenWhy(f.Code, "an XML file"));
    if (const size_t at = FindNotUTF8(t); at != std::string_view::npos) refuse(NotTextWhy(t, TNotText{at}, "an XML file"));
    if (quoteEmpty && t == "\"\"")
        refuse("\"\"\", which the XML file reads back as an empty cell while QuoteEmptyCells is on");
}

// The name the declaration gives: a spelling of UTF-8 or ISO-8859-1 the
// writer takes (XMLBytesOf) as the name every reader knows, any other as
// it is.
std::string DeclaredEncodingName(const std::string& encoding)
{
    switch (XMLBytesOf(encoding)) {
    case TXMLBytes::xbUTF8: return "UTF-8";
    case TXMLBytes::xbLatin1: return "ISO-8859-1";
    case TXMLBytes::xbAnsi: break;
    }
    return encoding;
}

// Whether the name spells the ANSI page the writer writes other names in:
// "Windows-1252" or "cp1252" for page 1252, in any case, "-" or "_".
bool NamesAnsiPage(const std::string& encoding)
{
    std::string key;
    for (const char ch : encoding)
        if (ch != '-' && ch != '_') key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string page = std::to_string(rtl::AnsiCodePage());
    return key == "WINDOWS" + page || key == "CP" + page;
}

// The declaration names the encoding its bytes are written in, by a name
// XML allows (a letter, then letters, digits, ".", "_" or "-"): another
// name, or one of an encoding the writer does not write (it writes UTF-8,
// ISO-8859-1 and the ANSI page), is refused before anything is written.
void CheckXMLEncodingName(const std::string& encoding)
{
    const std::string declared = DeclaredEncodingName(encoding);
    const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    const bool encName = !declared.empty() && letter(declared[0]) &&
                         std::all_of(declared.begin(), declared.end(), [&](char ch) {
                             return letter(ch) || (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
                         });
    if (!encName) throw grid::ZEziDoroZezuz("Not an XML encoding name: \"" + encoding + "\"");
    if (XMLBytesOf(encoding) != TXMLBytes::xbAnsi || NamesAnsiPage(encoding)) return;
    throw grid::ZEziDoroZezuz("Not an encoding the XML export writes: \"" + encoding +
                              "\" (it writes UTF-8, ISO-8859-1 or Windows-" + std::to_string(rtl::AnsiCodePage()) + ")");
}

// The file's bytes in the encoding its declaration names (XMLBytesOf):
// UTF-8 as it is; ISO-8859-1 byte for byte for U+00A0..U+00FF; any other
// name the Windows ANSI page.  A character the encoding cannot hold is
// written as a character reference, so that nothing turns into "?"; so are
// U+0080..U+009F in ISO-8859-1, whose bytes readers take in the ANSI page.
std::string EncodeForDeclaration(std::string text, const std::string& encoding)
{
    const TXMLBytes bytes = XMLBytesOf(encoding);
    if (bytes == TXMLBytes::xbUTF8) return text;
    const bool latin1 = bytes == TXMLBytes::xbLatin1;
    const auto nonAscii = [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; };
    const auto first = std::find_if(text.begin(), text.end(), nonAscii);
    if (first == text.end()) return text;  // ASCII is the same bytes in every encoding named
    std::string out(text.begin(), first);
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = static_cast<size_t>(first - text.begin()); i < text.size();) {
        const size_t at = i;
        const char32_t cp = rtl::NextUTF8(text, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (latin1 && cp >= 0xA0 && cp <= 0xFF) {
            out += static_cast<char>(cp);
        } else if (std::string b = latin1 ? std::string() : rtl::UTF8ToCodePage(text.substr(at, i - at), rtl::AnsiCodePage());
                   b.size() == 1 && b != "?") {
            out += b;
        } else {
            out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
        }
    }
    return out;
}

// Whether cp may start (or, with start off, continue) an XML 1.0 name.
bool IsXMLNameChar(char32_t cp, bool start)
{
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_' || cp == ':') return true;
    if (!start && ((cp >= '0' && cp <= '9') || cp == '-' || cp == '.' || cp == 0xB7 || (cp >= 0x300 && cp <= 0x36F) ||
                   cp == 0x203F || cp == 0x2040))
        return true;
    return (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
           (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) || cp == 0x200C || cp == 0x200D ||
           (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
           (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}

// A list, record or field name is written as an element name: one the
// reader cannot take back (a blank, a "<", an empty name, a character the
// file's encoding cannot hold, which a tag cannot give as a reference) is
// refused before anything is written.
void CheckXMLElementName(const std::string& name, const std::string& encoding)
{
    bool ok = !name.empty();
    for (size_t i = 0; ok && i < name.size();) {
        const size_t at = i;
        const char32_t cp = rtl::NextUTF8(name, i);
        ok = IsXMLNameChar(cp, at == 0) && !(cp == 0xFFFD && i - at != 3);
    }
    if (ok && EncodeForDeclaration(name, encoding).find("&#") != std::string::npos) ok = false;
    if (!ok) throw grid::ZEziDoroZezuz("Not an XML element name: \"" + name + "\"");
}

// An empty text that holds its field's place: the reader takes an element
// with one child, and an empty element has none.
constexpr std::string_view kEmptyValue = "<![CDATA[]]>";

} // namespace

void TGridFiles::SaveToXML(const std::string& fileName, const std::string& listDescr,
                           const std::string& recordDescr, const std::vector<std::string>* fieldDescr,
                           bool exportEmptyCells)
{
    const TFreedSaveTold told(*this);
    CheckXMLEncodingName(FGrid.XMLEncoding());
    // The document is built as one text (CR LF line ends), then encoded.
    std::string text = "<?xml version=\"1.0\" encoding=\"" + DeclaredEncodingName(FGrid.XMLEncoding()) + "\" ?>\r\n";
    text += "<" + listDescr + ">\r\n";
    const std::string recordOpen = "<" + recordDescr + ">\r\n", recordClose = "</" + recordDescr + ">\r\n";
    TProgressReporter progress(Progress(), &FGrid);
    // Records are the rows below the fixed ones, as the import reads them
    // back: with SaveFixedCells the fixed columns, right columns and footer
    // rows are written, while the heading row is what the import fills with
    // the field names.
    const int c0 = FGrid.SaveStartCol(), r0 = FGrid.FixedRows(), r1 = FGrid.SaveEndRow();
    // The reader learns the columns from the records: a document without
    // one would read back as a grid of one column.  Refused, nothing written.
    if (r1 < r0) throw rtl::Exception("Nothing to save: the grid has no row below its heading rows");
    // Element names by column, made once.
    std::vector<std::string> names;
    for (int c = c0; c <= FGrid.SaveEndCol(); ++c) {
        const size_t i = static_cast<size_t>(c - c0);
        names.push_back(fieldDescr && i < fieldDescr->size() ? (*fieldDescr)[i] : "FIELD" + std::to_string(i));
    }
    for (const std::string* name : {&listDescr, &recordDescr}) CheckXMLElementName(*name, FGrid.XMLEncoding());
    for (const std::string& name : names) CheckXMLElementName(name, FGrid.XMLEncoding());
    // Room for the whole document at once, in large pages: the tags of
    // every record and a short text per field; a document that outgrows
    // it doubles its room.
    size_t perRecord = recordOpen.size() + recordClose.size();
    for (const std::string& name : names) perRecord += 2 * name.size() + 5 + 2 + 16;
    rtl::ReserveLargeText(text, text.size() + static_cast<size_t>(std::max(0, r1 - r0 + 1)) * perRecord + 4096);
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;  // its start notice freed the grid
    // Taken once the run started: ending a pending edit there is the grid's own change.
    const TShapeHold shape = HoldShape();
    std::vector<std::string> fields;
    for (int r = r0; r <= r1; ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        if (text.size() > text.capacity() / 8 * 7) rtl::ReserveLargeText(text, 2 * text.capacity());
        // Each cell's text is asked once: a save handler sees every cell
        // once, and what it answered is what is written.
        fields.clear();
        for (int c = c0; c < c0 + static_cast<int>(names.size()); ++c) {
            fields.push_back(SaveText(FGrid.DisplayToRealCol(c), r));
            if (!GridAlive()) return;  // a handler freed the grid: no file
        }
        // The reader places a record's values one after another: every
        // field holds its place (a cell a merge covers with the merge's
        // text, as the other formats write it), and without empty cells
        // only those behind the record's last text are left out, but for
        // the first record's, which tell the reader the number of columns.
        int last = c0 + static_cast<int>(names.size()) - 1;
        if (!exportEmptyCells && r > r0)
            while (last >= c0 && fields[static_cast<size_t>(last - c0)].empty()) --last;
        // A record without fields on one line: the line break inside it
        // would be read as its value.
        text.append(recordOpen, 0, last < c0 ? recordOpen.size() - 2 : recordOpen.size());
        for (int c = c0; c <= last; ++c) {
            const std::string& t = fields[static_cast<size_t>(c - c0)];
            CheckGridCellText(t.size());
            CheckXMLCellText(t, FGrid.QuoteEmptyCells(), c, r);
            const std::string& name = names[static_cast<size_t>(c - c0)];
            text += '<';
            text += name;
            text += '>';
            if (t.empty()) text += exportEmptyCells && FGrid.QuoteEmptyCells() ? std::string_view("\"\"") : kEmptyValue;
            else AppendEscapedXMLField(text, t);
            text += "</";
            text += name;
            text += ">\r\n";
        }
        text += recordClose;
        progress.Report(r, std::max(1, r1 - r0));
        if (!GridAlive()) return;
        CheckShape();
    }
    text += "</" + listDescr + ">\r\n";
    run.Finish();
    if (!GridAlive()) return;  // its end notice freed the grid: no file
    try {
        WriteGridFile(fileName, EncodeForDeclaration(std::move(text), FGrid.XMLEncoding()));
    } catch (const rtl::EFCreateError&) {
        throw grid::ZEziDoroZezuz("Cannot Create file " + fileName);
    }
}

namespace {

using rtl::Variant;

// Late-bound reads of the DOM object; the empty argument list is made once.
Variant Get(const Variant& obj, const std::string& name)
{
    static const std::vector<Variant> kNoArgs;
    return obj.AsDispatch()->GetProperty(name, kNoArgs);
}
Variant Item(const Variant& list, int i)
{
    return list.AsDispatch()->GetProperty("item", {Variant(static_cast<int32_t>(i))});
}
int Length(const Variant& list) { return Get(list, "length").AsInteger(); }

// Reading a loaded document into the grid: records are the children of
// the document element; attributes and elements with one child give cells.
// With apply off nothing of the grid changes: the pass only checks the
// values and the grid they would make against the limits of a grid file.
class TXMLImport {
public:
    // rightCols, footers: the grid's fixed right columns and footer rows,
    // kept beyond the records.
    TXMLImport(grid::TExStringGrid& g, bool levelToRow, bool apply, int rightCols = 0, int footers = 0)
        : G(g), FLevelToRow(levelToRow), FApply(apply), FQ(g.SaveFixedCells() ? 0 : g.FixedCols()),
          FS(g.FixedRows()), FNames(g.SaveFixedCells()), FQuoteEmpty(g.QuoteEmptyCells()), FRightCols(rightCols), FFooters(footers)
    {
    }

    // size: the grid the checking pass found, taken at once (growing it a
    // column at a time costs more than the import).
    void Run(const Variant& root, gui::TPoint size = {0, 0})
    {
        // The grid starts over at one row and column beyond the fixed ones
        // and grows as cells are stored.
        if (FApply) {
            SizeColsToFile(G, std::max(G.FixedCols() + 1, size.X) + FRightCols);
            if (Gone()) return;
            SizeRowsToFile(G, std::max(G.FixedRows() + 1, size.Y) + FFooters);
            if (Gone()) return;
        }
        FCols = G.FixedCols() + 1;
        FRows = G.FixedRows() + 1;
        const Variant records = Get(root, "childNodes");
        const int n = Length(records);
        for (int i = 0; i < n; ++i) {
            const Variant rec = Item(records, i);
            FJ = 0;
            FLevel = 1;
            if (FLevelToRow && i == 0 && Length(Get(rec, "childNodes")) == 0) FROff = -1;
            Process(rec);
            if (Gone()) return;
            if (!FLevelToRow) {
                // A record takes its row, one without values too (the
                // export writes a row of empty cells left out so).
                FRows = std::max(FRows, FS + FROff + 1);
                if (!FApply) CheckGridFileLimits(FCols, FRows);
                ++FROff;
            }
        }
    }

private:
    // Attributes first (with LevelToRow on a row of their own), then the
    // children of an element with several, or the value of one with one.
    void Process(const Variant& node)
    {
        const bool ownRow = StoreAttributes(node);
        const Variant children = Get(node, "childNodes");
        const int count = Length(children);
        if (count > 1) {
            if (FLevelToRow && !ownRow) ++FROff;
            ++FLevel;  // not lowered again after the children
            for (int i = 0; i < count && !Gone(); ++i) Process(Item(children, i));
        } else if (count == 1) {
            Store(node, true);
        }
    }

    // Whether the attributes were given a row of their own.
    bool StoreAttributes(const Variant& node)
    {
        const Variant attrs = Get(node, "attributes");
        if (!attrs.IsDispatch()) return false;
        const int count = Length(attrs);
        for (int k = 0; k < count && !Gone(); ++k) Store(Item(attrs, k), false);
        if (!FLevelToRow || count == 0) return false;
        ++FROff;
        FJ = FLevel;
        return true;
    }

    // A node's text into the next column of the current row, its name
    // into the heading row when that is empty and fixed cells are read.
    void Store(const Variant& node, bool leaf)
    {
        if (Gone()) return;
        const int c = FQ + FJ, r = FS + FROff;
        ++FJ;
        if (!FApply) {
            FCols = std::max(FCols, c + 1);
            FRows = std::max(FRows, r + 1);
            CheckGridFileLimits(FCols, FRows);
            CheckGridCellText(UnescapeXMLField(Get(node, "Text").AsString()).size());
            return;
        }
        if (c >= G.ColCount()) G.SetColCount(c + 1);
        if (!Gone() && r >= G.RowCount()) G.SetRowCount(r + 1);
        if (Gone()) return;
        // The export holds the shown columns in shown order.
        const int rc = G.DisplayToRealCol(c);
        if (FNames && HeadingEmpty(rc) && !LoadCellWatched(G, FAlive, rc, 0, Get(node, "nodeName").AsString()))
            return;
        if (Gone()) return;  // the heading's display handler freed the grid
        std::string t = UnescapeXMLField(Get(node, "Text").AsString());
        if (leaf && FQuoteEmpty && t == "\"\"") t.clear();
        if (r >= 0) LoadCellWatched(G, FAlive, rc, r, t);
    }

    // Whether column rc's heading shows no text (its display handlers are
    // asked, and may free the grid).
    bool HeadingEmpty(int rc) const { return G.GetShownCellText(rc, 0).empty() && !Gone(); }

public:
    gui::TPoint Size() const { return {FCols, FRows}; }
    // True once a handler (OnLoadCell) freed the grid: the import stops.
    bool Gone() const { return FAlive.Gone(); }

private:
    grid::TExStringGrid& G;
    rtl::TFreeWatch FAlive{&G};
    const bool FLevelToRow, FApply;
    int FCols = 0, FRows = 0;  // the grid's size so far
    const int FQ, FS;  // the column and row bases
    // SaveFixedCells (element names into the heading row) and
    // QuoteEmptyCells as the import began: OnLoadCell may change them.
    const bool FNames, FQuoteEmpty;
    const int FRightCols, FFooters;
    int FROff = 0, FJ = 0, FLevel = 1;  // record offset, column counter, level counter
};

} // namespace

void TGridFiles::LoadFromXML(const std::string& fileName, bool levelToRow)
{
    if (!rtl::FileExists(fileName)) throw rtl::Exception("XML file not found");
    {
        rtl::TFileStream file(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
        CheckGridFileSize(fileName, file.Size());
    }
    Variant dom;
    try {
        dom = rtl::CreateOleObject("Microsoft.XMLDOM");
    } catch (const rtl::Exception&) {
        throw rtl::Exception("XMLDOM server component not found");
    }
    dom.AsDispatch()->Call("load", {Variant(rtl::UTF8ToUTF16(fileName))});
    const Variant err = Get(dom, "parseError");
    if (const int code = Get(err, "errorCode").AsInteger(); code != 0)
        throw rtl::Exception("XMLDOM Parsing error " + std::to_string(code) + " on line " +
                             std::to_string(Get(err, "line").AsInteger()));
    // Nothing is stored before the document was read.  One repaint for the
    // whole import instead of a cell rectangle per value.
    TGridUpdate update(FGrid);
    const Variant root = Get(dom, "documentElement");
    TXMLImport check(FGrid, levelToRow, false);
    check.Run(root);
    // The records go below the heading rows, which keep their texts.
    TLoadTakeBack takeBack(FGrid, TLoadKind::ReplacesTable, true);
    if (takeBack.GridGone()) return;
    TXMLImport(FGrid, levelToRow, true, RightColsBeyondFile(), FootersBeyondFile()).Run(root, check.Size());
    if (!GridAlive()) return;
    takeBack.Keep();
    FinishLoad();
}

} // namespace gridio
