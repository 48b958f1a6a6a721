// GridOffice: spreadsheet, document and database exchange by late binding.
#include "gridio/GridOffice.h"
#include "grid/ExGridRunScopes.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <functional>

#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/OfficeServers.h"
#include "gridio/TextChars.h"
#include "gridio/XmlChars.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/OleClasses.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VariantArrays.h"

namespace gridio {

using rtl::Variant;
using TArgs = std::vector<Variant>;

namespace {

Variant Get(const Variant& obj, const std::string& name, const TArgs& args = {})
{
    return obj.AsDispatch()->GetProperty(name, args);
}

Variant Call(const Variant& obj, const std::string& name, const TArgs& args = {})
{
    return obj.AsDispatch()->Call(name, args);
}

bool EmptyRegularFile(const std::string& fileName)
{
    struct stat st{};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A sheet value as cell text; a number as the shortest text that reads back
// as the same double (the sheet holds it exactly, every digit counts).
std::string CellValueText(const Variant& v)
{
    if (v.VarType() != rtl::varDouble) return rtl::VarToStr(v);
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v.AsDouble()).ptr);
}

void Put(const Variant& obj, const std::string& name, const Variant& value)
{
    obj.AsDispatch()->SetProperty(name, {}, value);
}

// The sheet's used range; false when it is not a range address.
bool UsedRange(const Variant& sheet, gui::TRect& r)
{
    return ParseRangeAddress(Get(Get(sheet, "UsedRange"), "Address").AsString(), r);
}

// The grid's reader takes a sheet whose used range fits in one value array;
// a sheet beyond that is refused by the reader and, before anything is
// built or written, by the writer, with the same message.  The writer
// counts the sheet's used range with the block it writes (rows x cols from
// startRow), which holds every cell the sheet will have.
[[noreturn]] void SheetTooLarge() { throw rtl::Exception("Incorrect XLS file"); }

void CheckWritableBlock(const Variant& sheet, int startRow, int rows, int cols)
{
    if (rows <= 0 || cols <= 0) return;
    gui::TRect r{1, startRow, cols, startRow + rows - 1};
    if (!FitsInValueArray(r)) SheetTooLarge();
    gui::TRect used;
    if (!UsedRange(sheet, used)) return;
    r = {std::min(r.Left, used.Left), std::min(r.Top, used.Top), std::max(r.Right, used.Right),
         std::max(r.Bottom, used.Bottom)};
    if (!FitsInValueArray(r)) SheetTooLarge();
}

// The hourglass while an office operation runs; the previous cursor after.
class THourGlass {
public:
    THourGlass()
    {
        if (gui::Screen) {
            FSaved = gui::Screen->Cursor();
            gui::Screen->SetCursor(gui::crHourGlass);
        }
    }
    ~THourGlass()
    {
        if (gui::Screen) gui::Screen->SetCursor(FSaved);
    }

private:
    gui::TCursor FSaved = gui::crDefault;
};

// A server instance: the running one when asked for and registered, else a
// new one (created is then true).
Variant Server(const std::string& progID, const std::string& notFound, bool running, bool& created)
{
    Variant app;
    created = false;
    if (running && rtl::GetActiveOleObject(progID, app)) return app;
    try {
        app = rtl::CreateOleObject(progID);
    } catch (const rtl::Exception&) {
        throw grid::ZEziDoroZezuz(notFound);
    }
    created = true;
    return app;
}

void QuitQuietly(const Variant& app)
{
    try {
        Call(app, "Quit");
    } catch (const rtl::Exception&) {
    }
}

// A workbook holds no two sheets named alike but for case: a name finds
// its sheet in any case.
bool SameSheetName(const std::string& a, const std::string& b) { return rtl::AnsiCompareText(a, b) == 0; }

} // namespace

std::vector<std::string> TGridOffice::GetXLSSheets(const std::string& fileName)
{
    THourGlass wait;
    bool created = false;
    const Variant app = Server("excel.application", "Excel OLE server not found", false, created);
    std::vector<std::string> names;
    try {
        const Variant book = Call(Get(app, "WorkBooks"), "Open", {fileName});
        const Variant sheets = Get(book, "WorkSheets");
        const int n = Get(sheets, "Count").AsInteger();
        for (int i = 1; i <= n; ++i) names.push_back(Get(Call(sheets, "item", {i}), "Name").AsString());
        Put(book, "Saved", true);
    } catch (...) {
        QuitQuietly(app);
        throw;
    }
    Call(app, "Quit");
    return names;
}

void TGridOffice::LoadXLS(const std::string& fileName, const std::string& sheetName)
{
    THourGlass wait;
    bool created = false;
    const Variant app = Server("excel.application", "Excel OLE server not found", false, created);
    // OnCellsChanged may free the grid.
    auto finish = [&] {
        if (!FAlive.Gone()) FGrid.CellsChanged(gui::TRect{0, 0, FGrid.ColCount(), FGrid.RowCount()});
        if (!FAlive.Gone()) FGrid.CalcFooter(-1);
    };
    // A sheet that stops half-way (a damaged value, a raising OnLoadCell)
    // leaves the grid as it was.
    TLoadTakeBack takeBack(FGrid, TLoadKind::ReplacesTable);
    if (takeBack.GridGone()) {  // the old table's end freed the grid
        QuitQuietly(app);
        return;
    }
    try {
        const Variant book = Call(Get(app, "WorkBooks"), "Open", {fileName});
        Variant sheet;
        if (sheetName.empty()) {
            sheet = Get(book, "ActiveSheet");
        } else {
            const int n = Get(Get(book, "Sheets"), "Count").AsInteger();
            for (int i = 1; i <= n; ++i) {
                const Variant s = Get(book, "Sheets", {i});
                if (SameSheetName(Get(s, "Name").AsString(), sheetName)) sheet = s;
            }
            if (sheet.IsEmpty()) throw grid::ZEziDoroZezuz("Excel worksheet " + sheetName + " not found");
        }
        gui::TRect r;
        const bool usable = UsedRange(sheet, r);
        // Refused before the grid or any array takes the used range's size.
        if (usable && !FitsInValueArray(r)) SheetTooLarge();
        if (usable) LoadSheetRange(sheet, r);
        takeBack.Keep();
        Call(book, "Close", {false});
    } catch (...) {
        QuitQuietly(app);
        finish();
        throw;
    }
    Call(app, "Quit");
    finish();
}

bool TGridOffice::SizeToSheet(const gui::TRect& r, int ox, int oy)
{
    const int fixedCols = FGrid.FixedCols(), fixedRows = FGrid.FixedRows();
    // Each step may reach a handler that frees the grid.
    const std::function<void()> steps[] = {
        [&] { FGrid.SetColCount(r.Right - r.Left + 1 + ox); },
        [&] { FGrid.SetRowCount(r.Bottom - r.Top + 1 + oy); },
        [&] { if (fixedCols < FGrid.ColCount()) FGrid.SetFixedCols(fixedCols); },
        [&] { if (fixedRows < FGrid.RowCount()) FGrid.SetFixedRows(fixedRows); },
    };
    for (const auto& step : steps) {
        step();
        if (FAlive.Gone()) return false;
    }
    return true;
}

void TGridOffice::LoadSheetRange(const Variant& sheet, const gui::TRect& r)
{
    const bool fixed = FGrid.SaveFixedCells();
    const int ox = fixed ? 0 : FGrid.FixedCols(), oy = fixed ? 0 : FGrid.FixedRows();
    if (!SizeToSheet(r, ox, oy)) return;
    const std::string a1 =
        ColumnLetters(r.Left) + std::to_string(r.Top) + ":" + ColumnLetters(r.Right) + std::to_string(r.Bottom);
    const Variant values = Get(Call(sheet, "Range", {a1}), "Value");
    // The cells walk the sheet's range; a load handler that changes the
    // grid's size stops the load (the grid is given back), one that frees
    // it ends it.
    const int rows = r.Bottom - r.Top + 1, cols = r.Right - r.Left + 1;
    const TGridSaveShape shape(FGrid, TGridSaveShape::TCovers::CountsOnly);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            std::string text;
            try {
                const Variant& e = rtl::VarArrayElement(values, i, j);
                if (e.IsDispatch() || e.VarType() == rtl::varError) continue;
                // The sheet breaks a cell's lines at LF; the grid at CR LF.
                text = gridbase::BreaksToCRLF(CellValueText(e));
            } catch (const rtl::Exception&) {
                throw rtl::Exception("Incorrect XLS file");
            }
            // The sheet's columns are the grid's shown ones.
            if (!LoadCellWatched(FGrid, FAlive, FGrid.DisplayToRealCol(j + ox - 1), i + oy - 1, text)) return;
            shape.Check(FGrid, TGridSaveShape::kLoading);
        }
}

void TGridOffice::SaveXLS(const std::string& fileName, const std::string& sheetName, bool createNewSheet)
{
    THourGlass wait;
    bool created = false;
    const Variant app = Server("excel.application", "Excel OLE server not found", true, created);
    try {
        const Variant books = Get(app, "WorkBooks");
        Variant book, sheet;
        bool opened = false;
        int startRow = 1;
        if (!sheetName.empty()) {
            // A file that exists is written into or left alone: one that
            // cannot be opened raises, never replaced by a new workbook.
            // An empty file (a name made beforehand) holds nothing to keep
            // and takes a new one.
            opened = rtl::FileExists(fileName) && !EmptyRegularFile(fileName);
            if (opened) {
                book = Call(books, "Open", {fileName});
            } else {
                try {
                    book = Call(books, "Add");
                } catch (const rtl::Exception&) {
                    if (created) QuitQuietly(app);
                    return;  // no workbook to write into
                }
            }
            const Variant sheets = Get(book, "WorkSheets");
            const int n = Get(sheets, "Count").AsInteger();
            for (int i = 1; i <= n; ++i) {
                const Variant s = Call(sheets, "item", {i});
                if (SameSheetName(Get(s, "Name").AsString(), sheetName)) sheet = s;
            }
            if (sheet.IsEmpty()) {
                sheet = Call(sheets, "Add");
                Put(sheet, "Name", sheetName);
            }
        } else if (createNewSheet || Get(books, "Count").AsInteger() == 0) {
            book = Call(books, "Add");
            sheet = Call(Get(book, "WorkSheets"), "item", {1});
        } else {
            book = Get(app, "ActiveWorkBook");
            sheet = Get(book, "ActiveSheet");
            startRow = Get(Get(app, "ActiveCell"), "Row").AsInteger();
        }

        const bool fixed = FGrid.SaveFixedCells();
        const int ox = fixed ? 0 : FGrid.FixedCols(), oy = fixed ? 0 : FGrid.FixedRows();
        const int rows = FGrid.RowCount() - oy, cols = FGrid.ColCount() - ox;
        CheckWritableBlock(sheet, startRow, rows, cols);
        Variant values = rtl::VarArrayCreate({1, rows, 1, cols}, rtl::varVariant);
        // A handler that freed the grid: nothing is written, and the caller
        // is told (the server is quit below).
        const auto stopIfGone = [this] {
            if (FAlive.Gone()) throw rtl::Exception(kGridFreedInSave);
        };
        grid::TExportRun run(FGrid);
        stopIfGone();
        // Taken once the run started: ending a pending edit there is the grid's own change.
        const TGridSaveShape shape(FGrid);
        for (int r = oy; r < FGrid.RowCount(); ++r) {
            FGrid.ExportNotification(grid::TGridExportState::esExportNewRow, r);
            stopIfGone();
            for (int c = ox; c < FGrid.ColCount(); ++c) {
                std::string t;
                FGrid.SaveCellText(FGrid.DisplayToRealCol(c), r, t);
                stopIfGone();
                shape.Check(FGrid, TGridSaveShape::kSaving);
                // A sheet's cell breaks its lines at LF: a lone CR as well.
                if (t.find('\r') != std::string::npos) t = gridbase::BreaksToLF(t);
                rtl::VarArrayPutElement(values, r - oy + 1, c - ox + 1, Variant(std::move(t)));
            }
        }
        run.Finish();
        stopIfGone();  // its end notice freed the grid
        const std::string address = "A" + std::to_string(startRow) + ":" + ColumnLetters(cols) +
                                    std::to_string(startRow + rows - 1);
        Put(Call(sheet, "Range", {address}), "Value", values);
        // A save that fails leaves the earlier file as it was and is
        // reported to the caller.
        if (opened) Call(book, "Save");
        else Call(book, "SaveAs", {fileName});
    } catch (...) {
        if (created) QuitQuietly(app);
        throw;
    }
    if (created) Call(app, "Quit");
}

namespace {

// A character XML cannot carry has no form in a document's text that a
// word processor reads back as that character, and bytes that are not
// UTF-8 would leave its XML part unreadable: the cell is refused, the file
// is not written.
void CheckDocumentCellText(const std::string& t, int aCol, int aRow)
{
    CheckTextCell(t, aCol, aRow, "Cell", "a document");
    if (const TXmlForbidden f = FindXmlForbidden(t))
        throw grid::ZEziDoroZezuz("Cell [" + std::to_string(aCol) + ", " + std::to_string(aRow) + "] holds " +
                                  XmlForbiddenWhy(f.Code, "a document"));
}

// The grid's own text, which heads the document, by the cells' rule.
void CheckDocumentWindowText(const std::string& t)
{
    const auto refuse = [](const std::string& why) {
        throw grid::ZEziDoroZezuz("The grid's text holds " + why);
    };
    if (const TNotText n = FindNotText(t)) refuse(NotTextWhy(t, n, "a document"));
    if (const TXmlForbidden f = FindXmlForbidden(t)) refuse(XmlForbiddenWhy(f.Code, "a document"));
}

} // namespace

void TGridOffice::SaveDOC(const std::string& fileName, bool createNew, bool append, const std::string& bookmark)
{
    CheckDocumentWindowText(FGrid.Text());
    THourGlass wait;
    bool created = false;
    const Variant app = Server("word.application", "Word OLE server not found", true, created);
    try {
        const Variant docs = Get(app, "Documents");
        Variant doc;
        if (append) doc = Call(docs, "Open", {fileName});
        else if (createNew || Get(docs, "Count").AsInteger() == 0) doc = Call(docs, "Add");
        else doc = Get(app, "ActiveDocument");
        Put(doc, "ShowSpellingErrors", false);
        const Variant sel = Get(app, "Selection");
        Call(sel, "TypeText", {FGrid.Text()});
        Call(sel, "TypeParagraph");
        Variant place;
        if (append) {
            if (!bookmark.empty() && Call(Get(doc, "Bookmarks"), "Exists", {bookmark}).AsBoolean()) {
                place = Call(doc, "Goto", {-1, bookmark});
            } else {
                Call(Get(doc, "Paragraphs"), "Add");
                Call(sel, "Goto", {3, -1});
                const Variant end = Get(sel, "End");
                place = Call(doc, "Range", {end, end});
            }
        } else {
            place = Call(doc, "Range", {0, 0});
        }
        const Variant table = Call(Get(doc, "Tables"), "Add", {place, FGrid.RowCount(), FGrid.ColCount()});
        // A handler that freed the grid: nothing is written, the caller is told.
        if (!WriteDocTable(table)) throw rtl::Exception(kGridFreedInSave);
        Call(doc, "SaveAs", {fileName});
    } catch (...) {
        if (created) QuitQuietly(app);
        throw;
    }
    if (created) Call(app, "Quit");
}

bool TGridOffice::WriteDocTable(const Variant& table)
{
    const int rows = FGrid.RowCount(), cols = FGrid.ColCount();
    const TGridSaveShape shape(FGrid);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            const int rc = FGrid.DisplayToRealCol(j - 1);
            std::string t;
            FGrid.SaveCellText(rc, i - 1, t);
            if (FAlive.Gone()) return false;
            shape.Check(FGrid, TGridSaveShape::kSaving);
            CheckDocumentCellText(t, j - 1, i - 1);
            const Variant range = Get(Call(table, "Cell", {i, j}), "Range");
            Call(range, "InsertAfter", {t});
            const auto h = static_cast<gui::TAlignment>(FGrid.ResolveCellAlignment(rc, i - 1) & 0xFF);
            if (FAlive.Gone()) return false;  // its alignment handler freed the grid
            if (h == gui::TAlignment::taRightJustify) Put(Get(range, "ParagraphFormat"), "Alignment", 2);
            else if (h == gui::TAlignment::taCenter) Put(Get(range, "ParagraphFormat"), "Alignment", 1);
        }
    return true;
}

bool TGridOffice::SizeToRecords(const Variant& rs, int n, int fc, int fr)
{
    FGrid.SetColCount(n + fc);
    // The field names go to the last heading row.
    for (int i = 0; i < n && fr > 0 && !FAlive.Gone(); ++i)
        FGrid.SetCellText(FGrid.DisplayToRealCol(i + fc), fr - 1, Get(Get(rs, "Fields", {i}), "Name").AsString());
    if (FAlive.Gone()) return false;
    const int count = Get(rs, "RecordCount").AsInteger();
    if (count > 0) FGrid.SetRowCount(fr + count);
    return !FAlive.Gone();
}

void TGridOffice::LoadFromMDBSQL(const std::string& fileName, const std::string& sql)
{
    const Variant conn = rtl::CreateOleObject("ADODB.Connection");
    Call(conn, "Open", {"Driver={Microsoft Access Driver (*.mdb)};DBQ=" + fileName});
    const Variant rs = rtl::CreateOleObject("ADODB.RecordSet");
    Put(rs, "ActiveConnection", conn);
    Call(rs, "Open", {sql});
    const int n = Get(Get(rs, "Fields"), "Count").AsInteger();
    const int fc = FGrid.FixedCols(), fr = FGrid.FixedRows();
    // A record that stops the load (a raising OnLoadCell, a failing fetch)
    // leaves the grid as it was.
    TLoadTakeBack takeBack(FGrid, TLoadKind::ReplacesTable);
    if (takeBack.GridGone()) return;
    auto close = [&] {
        Call(rs, "Close");
        Call(conn, "Close");
    };
    if (!SizeToRecords(rs, n, fc, fr)) {  // a handler freed the grid
        close();
        return;
    }
    // A field object follows the record set's current record, so each is
    // fetched once rather than once per record.
    std::vector<Variant> fields;
    fields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) fields.push_back(Get(rs, "Fields", {i}));
    // One repaint for the whole load instead of a cell rectangle per field.
    TGridUpdate update(FGrid);
    int r = fr;
    while (!Get(rs, "Eof").AsBoolean()) {
        if (r >= FGrid.RowCount()) FGrid.SetRowCount(r + 1);
        if (FAlive.Gone()) {
            close();
            return;
        }
        for (int i = 0; i < n; ++i) {
            const Variant& f = fields[static_cast<size_t>(i)];
            if (i + fc >= FGrid.ColCount()) continue;
            if (!LoadCellWatched(FGrid, FAlive, FGrid.DisplayToRealCol(i + fc), r,
                                 Get(f, "ActualSize").AsInteger() > 0 ? rtl::VarToStr(Get(f, "Value")) : "")) {
                close();  // a handler freed the grid
                return;
            }
        }
        Call(rs, "MoveNext");
        ++r;
    }
    takeBack.Keep();
    close();
}

} // namespace gridio
