// GridFiles: the string grid's own text files and exports, a companion that
// acts on one TExStringGrid: the native text file and stream, the ASCII
// table, CSV and fixed-width files, HTML and XML, and CellToReal.  (The
// binary cell stream is GridBinary.h.)
//
// Every writer takes a cell's text from the grid's save text
// (SaveCellText: OnSaveCell and the display rules), every reader stores
// through LoadCellText (OnLoadCell), and readers finish with CellsChanged
// over the whole grid and a footer recount.
//
// The rule a caller must know: a reader that replaces the table empties the
// cells its file covers, with the old table's blocks and cell graphics over
// them (TLoadTakeBack); cells beyond them keep theirs.  The old table's
// hidden rows go with it, and so do its hidden columns unless the file holds
// them (SaveHiddenCells): shown, they would stand among the file's rows and
// columns.  Cells that would land outside the grid are skipped.
//
//   grid->OnFileProgress = [](rtl::TObject*, int16_t p) { ... };
//   gridio::TGridFiles files(*grid);
//   files.SaveToCSV("/tmp/a.csv", false);
//   files.LoadFromCSV("/tmp/a.csv", -1);
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

using TFileProgressEvent = std::function<void(rtl::TObject* sender, int16_t progress)>;

// The limits of the grid's text files (native file and stream, CSV, fixed
// width, XML import).  A file beyond one raises ZEziDoroZezuz "Invalid grid
// file: ..." before the grid changes; only a damaged or hostile file comes
// near them, and each keeps such a file from freezing the program or taking
// all its memory.
// - a file holds at most 256 MB (checked before it is read);
// - a line, a CSV field or an XML value holds at most 1 MB (a cell's text
//   is drawn in full: a longer one would take seconds for every repaint);
// - a grid read from a file has at most 2^24 rows, 2^24 columns and 2^27
//   cells (rows times columns; the grid's whole-grid calls walk them);
// - a column width or row height is at most 2^20 pixels (far beyond any
//   screen and any width the grid sizes a column to; the grid adds them up
//   in 32 bits).
//
// One rule holds for every limit: what a reader refuses, its writer refuses
// first with the same message, before the file or stream is touched.  The
// exports no reader takes (the ASCII table, HTML) hold no size limit, and
// their appends copy the earlier file piece by piece: an append never
// refuses a file its writer made.  A cell's
// text as the file stores it (encoded, escaped) holds at most
// kMaxGridTextLineBytes; a line of a text file may add kMaxGridLineOverhead
// bytes of coordinates to it.
constexpr int64_t kMaxGridTextFileBytes = int64_t{256} << 20;
constexpr size_t kMaxGridTextLineBytes = size_t{1} << 20;
constexpr size_t kMaxGridLineOverhead = 64;
constexpr int kMaxGridFileRows = 1 << 24;
constexpr int kMaxGridFileCols = 1 << 24;
constexpr int64_t kMaxGridFileCells = int64_t{1} << 27;
constexpr int kMaxGridFileExtent = 1 << 20;

// Raises "<kind>: <file> holds B bytes, more than M" for a file beyond
// kMaxGridTextFileBytes: readers before reading, writers before writing.
void CheckGridFileSize(const std::string& fileName, int64_t bytes, const char* kind = "Invalid grid file");
// The file's lines, read once its size is checked against the limit.
std::vector<std::string> ReadGridTextLines(const std::string& fileName);
// The bytes of a regular file, read once its size is checked against the
// limit; every file a reader or writer reads whole goes through it (a
// device, pipe or folder raises the platform's open error).
std::string ReadGridFileBytes(const std::string& fileName, const char* kind = "Invalid grid file");
// A grid file's bytes, checked with CheckGridFileSize, written beside the
// file and renamed over it: a refused or failed write leaves the earlier file.
void WriteGridFile(const std::string& fileName, std::string_view bytes, const char* kind = "Invalid grid file");
// Lines ended by CR LF in the encoding (a byte-order mark for UTF-16), as
// WriteGridFile writes them.
void WriteGridTextLines(const std::string& fileName, const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding);
// The bytes of a text file with lines added behind its content: the earlier
// bytes as they were, the new lines in the file's own encoding (its
// byte-order mark, UTF-8, or Windows-1252 for bytes that are not UTF-8)
// and with its line ends.  A file without content is written as
// WriteGridTextLines writes it in encoding.  Text that Windows-1252 cannot
// hold is refused, naming the file.  eightBit: the lines are 8-bit (OEM)
// text, which a file without a byte-order mark takes as Windows-1252 bytes
// (unmarked UTF-8 beyond ASCII is refused).  A file cut inside a code unit
// or character is refused (CheckAppendWholeUnits).
std::string AppendedTextFileBytes(const std::string& fileName, const std::string& earlier,
                                  const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding,
                                  bool eightBit = false);
// Raises, naming the file, for earlier bytes of text cut inside a
// character: UTF-16 with half a code unit or a lone high surrogate at the
// end, UTF-8 (marked, or unmarked holding whole sequences beyond ASCII)
// ending in the first bytes of a sequence.  Nothing appended behind them
// would read back whole.  Every append checks its earlier file so.
void CheckAppendWholeUnits(const std::string& fileName, std::string_view earlier);
// Raises for a grid of more columns, rows or cells than a file may ask for.
void CheckGridFileLimits(int64_t cols, int64_t rows);
// Raises for a line (or text) longer than a file may hold; line is 1-based.
void CheckGridLineLimit(size_t bytes, size_t line);
void CheckGridLineLimits(const std::vector<std::string>& lines);
// Raises "<kind>: a cell text of B bytes, more than M" for a cell's stored
// text beyond kMaxGridTextLineBytes: writers and readers alike.
void CheckGridCellText(size_t bytes, const char* kind = "Invalid grid file");
// Raises "<prefix> [c, r] holds ..." for a cell text a UTF-8 or UTF-16 text
// (where) cannot carry (TextChars.h): bytes that are not UTF-8, a surrogate half.
void CheckTextCell(const std::string& text, int aCol, int aRow, const char* prefix = "Cell",
                   const char* where = "a text file");
// The lines of a cell's text as the text exports measure them: split at
// CR, an LF right after it dropped; only the first without multiLine.  One
// pass over the text, however many lines it holds.
std::vector<std::string_view> CellTextLines(std::string_view text, bool multiLine);
// Raises for a column width or row height beyond kMaxGridFileExtent:
// writers and readers alike.
void CheckGridExtent(int64_t pixels);

// The grid's fixed right columns and footer rows, which a file of its
// save range leaves out: a reader that sizes the grid to the file keeps
// them beyond it, last with their texts, widths and heights (with
// SaveFixedCells the file holds them, and the grid is sized as a whole).
// cols and rows count them.
inline int RightColsBeyondFile(const grid::TExStringGrid& g) { return g.SaveFixedCells() ? 0 : g.FixedRightCols(); }
inline int FootersBeyondFile(const grid::TExStringGrid& g) { return g.SaveFixedCells() ? 0 : g.FixedFooters(); }
inline void SizeColsToFile(grid::TExStringGrid& g, int cols)
{
    if (RightColsBeyondFile(g) > 0) g.SetColCountKeepingRightCols(cols);
    else g.SetColCount(cols);
}
inline void SizeRowsToFile(grid::TExStringGrid& g, int rows)
{
    if (FootersBeyondFile(g) > 0) g.SetRowCountKeepingFooters(rows);
    else g.SetRowCount(rows);
}

// Marks a grid as loading for its lifetime: a second load into it (one
// started from a handler of the first) raises ZEziDoroZezuz before it
// changes anything, so that the first never keeps half of its file and
// reports success.  Every take-back holds one.
class TRunningLoad {
public:
    explicit TRunningLoad(const grid::TExStringGrid& grid);
    TRunningLoad(const TRunningLoad&) = delete;
    TRunningLoad& operator=(const TRunningLoad&) = delete;
    ~TRunningLoad();

private:
    const grid::TExStringGrid* FGrid;
};

// Whether a load (a TRunningLoad) into grid is running.
bool LoadRunning(const grid::TExStringGrid& grid);

// A load a handler stops half-way (OnLoadCell or OnFileProgress raising)
// or a file error ends is taken back: the grid gets back what it held
// before the load, kept in a scratch grid (CopyAllCells): its size, fixed
// rows and columns, widths and heights, hidden rows and columns, every
// cell's text and properties (merges, check boxes, pictures), the very
// objects cells refer to (lent, not copied).  Keep() once the load is whole.
// A load that replaces the table ends the grid's modes (EndTableModes:
// grouping, hidden rows and columns, filter, sort cross-reference, row marks,
// column order) once the copy is taken; over the cells its file covers (the
// save range) it empties the texts and removes the old table's blocks and
// cell graphics (check boxes, pictures: the file's cells show and save their
// own texts; the cells' looks stay), and it empties the undo history once
// it is whole.  One that adds to the table (an insert, a paste) keeps them,
// and copies only the rows it may change (TRowBand) where the grid has no
// hidden rows or columns: its cost follows the change, not the grid.  It
// watches the grid's structure (TGridStructureWatch): the first change of
// it the band cannot put back (rows inserted, removed, moved, sorted or
// hidden above the band or inside a band that does not reach the end,
// columns changed), whoever makes it (a handler of any event the run
// fires, a derived grid), makes it copy the whole grid as it stands then,
// before the change: the band over that copy is the grid as it was.  A
// block merged or split across the band's edge counts as such a change:
// the run's write into a covered cell lands on the block's base, which
// may stand outside the band (a block there before the run widens the
// band over it).  A take-back restores the cells, hidden ones included,
// the modes, the footer rows (FixedFooters, the floating footer's
// showing and style) and the undo history as it was: no step of the
// operation stays, none before it is lost; the modes are those the load
// found, whatever its kind, also where a handler of the run changed them
// (a grouping made or ended, the filter turned on or off).  A text a
// handler writes outside the rows an adding run changes is no step of the
// run: it stays, whether a band or the whole grid was copied, unless the
// structure moved those rows or a block reached across them first (the
// texts there then come back as that change found them).
// ReplacesTableWithHiddenColumns: a file read with SaveHiddenCells, which
// holds the hidden columns by their storage index: they are shown as the
// file's ordinary columns (the file does not say which were hidden).
enum class TLoadKind { ReplacesTable, ReplacesTableWithHiddenColumns, AddsToTable };
// The rows an adding load may change, First to Last (displayed rows); Last
// -1 reaches the grid's end, for a load that inserts rows and so moves the
// rows below.
struct TRowBand {
    int First = 0;
    int Last = -1;
};
class TLoadTakeBack : private grid::TGridStructureWatch {
public:
    // headingRowsStay: the file's rows start below the fixed rows whatever
    // SaveFixedCells (XML): the heading rows keep their texts.
    TLoadTakeBack(grid::TExStringGrid& grid, TLoadKind kind, bool headingRowsStay = false);
    // An adding load that changes the rows of band only (and rows or
    // columns it adds behind the grid's).
    TLoadTakeBack(grid::TExStringGrid& grid, TRowBand band);
    TLoadTakeBack(const TLoadTakeBack&) = delete;
    TLoadTakeBack& operator=(const TLoadTakeBack&) = delete;
    ~TLoadTakeBack();
    // The load is whole: a replacing one empties the undo history now.
    void Keep();
    // A handler the old table's end told freed the grid: the load stops.
    bool GridGone() const { return FAlive.Gone(); }

private:
    // The whole grid recorded, touching nothing: the take-back is armed.
    explicit TLoadTakeBack(grid::TExStringGrid& grid);
    void StructureChanging(int firstRow) override;
    void BlocksChanging(int firstRow, int lastRow) override;
    // The whole grid as it stands, once: the band over it gives it back.
    void CopyWholeGrid();
    void MarkFooters();
    void RestoreFooters();
    void RestoreAll(grid::TExStringGrid& copy);
    void RestoreBand();
    void RestoreAllButHandlersTexts();
    std::vector<std::pair<int, std::vector<std::string>>> TextsOutsideRunRows() const;
    void MarkHistory();
    void RestoreHistory();
    void ReleaseHistory();
    grid::TExStringGrid& FGrid;
    // A grid freed during the load (by a handler) has nothing to give back.
    rtl::TFreeWatch FAlive{&FGrid};
    TRunningLoad FRunning;
    std::unique_ptr<grid::TExStringGrid> FCopy;
    // The grid's modes as the load found them (grouping, filter, sort
    // cross-reference, row marks, column order): a handler may change them
    // during an adding run too.
    grid::TExStringGrid::TModes FModes;
    bool FReplaces = false;
    int FFixedCols, FFixedRows;
    // Set when only a band of rows is copied: the copy's row 0 is the
    // grid's First, and the grid's counts and widths are kept beside it.
    std::optional<TRowBand> FBand;
    int FRowCount = 0, FColCount = 0;
    std::vector<int> FWidths;
    // With a band: the whole grid as the first change of its structure the
    // band cannot put back found it (nullptr while there was none), and
    // whether the grid's structure is watched.
    std::unique_ptr<grid::TExStringGrid> FWhole;
    bool FWatching = false;
    // Without a band (the whole grid copied): the rows an adding run
    // changes, while no change of the structure moved the rows outside
    // them.  A handler's own texts there stay, as the band keeps them.
    std::optional<TRowBand> FRunRows;
    // The texts outside FRunRows as a block reaching across them first
    // found them: the run's writes through the block's base go, the
    // handler's texts written before stay.
    std::optional<std::vector<std::pair<int, std::vector<std::string>>>> FOutsideTexts;
    // The footer rows as the load found them.
    int FFixedFooters = 0;
    bool FFloatingVisible = false, FHideLastRow = false;
    grid::TFooterStyle FFooterStyle{};
    // The undo history as the load found it (the component may go while a
    // handler runs: a freed one is left alone).
    gridbase::ZAdiZaviDuraRavi* FUndo = nullptr;
    std::unique_ptr<rtl::TFreeWatch> FUndoAlive;
    gridbase::ZAdiZaviDuraRavi::THistory FHistory;
    bool FKept = false;
};

// What CopyAllCells does with the objects cells refer to.
enum class TCellObjects {
    // The objects a graphic owns copied; the caller's cell objects stay
    // with the source.
    Copied,
    // The very objects, graphics' and callers', referred to by both grids;
    // both graphics hold theirs (free nothing) until SettleLentObjects.
    Lent,
};

// Every cell of src into g at its real row and column, fixed and hidden
// ones included, with its properties and graphic; src's hidden rows and
// columns hidden in g too.  g's fixed rows and columns are left as they are.
void CopyAllCells(grid::TExStringGrid& g, grid::TExStringGrid& src, TCellObjects how);

// Ends a lending between g and lender: g's graphics own again what they
// hold; what g no longer holds (everything, for a g that is gone: nullptr)
// is freed with the lender's graphics.  Only g's real rows first to last
// (-1: to the end) are looked at: those the lent objects went to.
void SettleLentObjects(grid::TExStringGrid* g, grid::TExStringGrid& lender, int first = 0, int last = -1);
// The same for several lenders of one grid: an object more than one of them
// holds is freed once.
void SettleLentObjects(grid::TExStringGrid* g, const std::vector<grid::TExStringGrid*>& lenders, int first = 0,
                       int last = -1);

// Rows srcFirst.. of src (count of them) over rows gFirst.. of g, in grids
// without hidden rows or columns: each cell's text, properties and graphic
// (what g's cell held before is freed), and the row heights.
void CopyRowBand(grid::TExStringGrid& g, int gFirst, grid::TExStringGrid& src, int srcFirst, int count, TCellObjects how);

// Round(100 * r / d) with halves to even, fired only when it changes.
class TProgressReporter {
public:
    TProgressReporter(const TFileProgressEvent& ev, rtl::TObject* sender) : FEvent(ev), FSender(sender) {}
    static int Percent(int64_t r, int64_t d);
    void Report(int64_t r, int64_t d);

private:
    const TFileProgressEvent& FEvent;
    rtl::TObject* FSender;
    int FLast = -1;
};

// Stores a text a reader read into a cell, through the grid's OnLoadCell;
// false (nothing stored) when the handler freed the grid, which alive
// watches: the reader then stops at once and touches nothing of it.
bool LoadCellWatched(grid::TExStringGrid& grid, const rtl::TFreeWatch& alive, int aCol, int aRow, std::string text);

// The rows and columns (shown and stored) of a grid, the order of its
// rows and columns, which columns show and the range a writer saves (the
// fixed rows and columns, footer rows and right columns, whether the fixed
// and hidden cells are saved), as a writer took its counts, sizes, names
// and range from them.
// A caller's handler that changes them during the save (OnSaveCell,
// OnGetDisplText, OnFileProgress, a look hook; a sort moves rows already
// written, a column move or swap mixes two column orders in one file)
// would leave a file of neither shape or send the writer past what it
// sized: Check, after each call-out, stops the writer with ZEziDoroZezuz
// "The grid changed while it was saved", and no file is written.  Readers,
// Assign and a cut hold the shape the same way, with their own words.
class TGridSaveShape {
public:
    // A writer's shape covers the range it saves too; a reader's, a paste's
    // and an Assign target's the counts, orders and shown columns only: they
    // take their row and column base once, and a stopped load's take-back
    // gives the fixed counts back.
    enum class TCovers { SaveRange, CountsOnly };
    explicit TGridSaveShape(const grid::TExStringGrid& grid, TCovers covers = TCovers::SaveRange);
    bool operator==(const TGridSaveShape&) const = default;
    // Raises "The grid changed " + during (kSaving, kLoading, ...) when
    // grid's shape is no longer this one.
    void Check(const grid::TExStringGrid& grid, std::string_view during) const;
    // Whether this shape is before with rows and columns added (fewer than
    // 0: taken away) and nothing else shown or hidden: rows added may move
    // the rows after them (the footer rows), columns the columns.
    bool AdvancedFrom(const TGridSaveShape& before, int rows, int cols) const;
    static constexpr std::string_view kSaving = "while it was saved";
    // A reader's take-back then gives the grid back.
    static constexpr std::string_view kLoading = "while it was loaded";

private:
    int FCols, FRows, FAllCols, FAllRows;
    unsigned FRowOrder, FColOrder, FShownCols;
    // The fixed counts as the grid reports them and as stored (a grid
    // whose fixed row or column is always there reports 1 for a stored 0).
    TCovers FCovers;
    int FFixedCols = 0, FFixedRows = 0, FStoredFixedCols = 0, FStoredFixedRows = 0, FFixedFooters = 0, FFixedRightCols = 0;
    bool FSaveFixedCells = false, FSaveHiddenCells = false;
};

// What a save raises when a handler freed its grid: nothing was written.
inline constexpr const char* kGridFreedInSave = "The grid was freed while it was saved";

class TGridFiles {
public:
    explicit TGridFiles(grid::TExStringGrid& grid) : FGrid(grid) {}

    // --- native text file and stream (GridNative.cpp) ---------------------
    void SaveToFile(const std::string& fileName, bool unicode);
    // Lets pending window messages run as it reads (a handler may free the
    // grid: the load then stops).  A header asking for more than 2^24 rows
    // or columns raises ZEziDoroZezuz before the grid changes.
    void LoadFromFile(const std::string& fileName);
    // UTF-16 LE lines ended by 13 10 at the stream's position.
    void SaveToStream(rtl::TStream& stream);
    // Leaves the stream at the first line that is not grid data; a
    // malformed number raises EConvertError with the grid and the stream's
    // position as they were, and a stream with no grid or one that ends
    // inside a line ZEziDoroZezuz "Invalid grid stream: ..." the same way.
    // Every line of a cell's text comes back, Multilinecells on or off, as
    // the writer wrote it; wholeTexts (which asked for that) is kept for
    // its callers.
    void LoadFromStream(rtl::TStream& stream, bool wholeTexts = false);

    // --- ASCII table and numbers (GridNative.cpp) ---------------------------
    // The hourglass shows while the table is built.
    void SaveToASCII(const std::string& fileName, bool unicode) { WriteASCII(fileName, unicode, false); }
    void AppendToASCII(const std::string& fileName, bool unicode) { WriteASCII(fileName, unicode, true); }
    // The cell's number; 0 for an empty cell; ZEziDoroZezuz
    // "Error at position: p in Cell [c, r]." for a text that is no number.
    double CellToReal(int aCol, int aRow);

    // --- HTML (GridHTML.cpp) ---------------------------------------------------
    // The document after the grid's HTMLSettings; dir (ending with "/" or
    // empty) is where cell pictures would go.
    std::string SaveToHTMLString(const std::string& dir);
    // Replaces the file ("Cannot Create file <name>" when it cannot); with
    // show or HTMLSettings.AutoPreview opens it with the shell.
    void SaveToHTML(const std::string& fileName, bool show) { WriteHTML(fileName, show, false); }
    // Adds the document behind the file's content (creating the file).
    void AppendToHTML(const std::string& fileName) { WriteHTML(fileName, false, true); }

    // --- XML (GridXML.cpp) -------------------------------------------------------
    // A flat list of records, one element per non-empty field (empty ones
    // too with exportEmptyCells); fields named by fieldDescr, else FIELDi.
    void SaveToXML(const std::string& fileName, const std::string& listDescr, const std::string& recordDescr,
                   const std::vector<std::string>* fieldDescr, bool exportEmptyCells);
    // Records from the document element's children: attributes and leaf
    // elements become cells; levelToRow gives every nesting level's
    // attributes a row of their own.  "XML file not found", "XMLDOM Parsing
    // error ..." before anything is stored.
    void LoadFromXML(const std::string& fileName, bool levelToRow);

    // --- CSV and fixed width (GridCSV.cpp) -----------------------------------
    // A grid with no row to write (nor earlier lines to append to) is
    // refused with the reader's "File is empty", before anything is written.
    void SaveToCSV(const std::string& fileName, bool unicode) { WriteCSV(fileName, unicode, false); }
    // The file must exist.
    void AppendToCSV(const std::string& fileName, bool unicode) { WriteCSV(fileName, unicode, true); }
    // maxRows > 0 limits the rows read.  "File is empty" for a file without lines.
    void LoadFromCSV(const std::string& fileName, int maxRows) { ReadCSV(fileName, maxRows, false); }
    void InsertFromCSV(const std::string& fileName, int maxRows) { ReadCSV(fileName, maxRows, true); }
    // widths: one field width per saved column; missing ones are added
    // (the longest field as written, line breaks as blanks, + 1), measured
    // within the save's run and shape hold.
    void SaveToFixed(const std::string& fileName, std::vector<int>& widths);
    // positions: 1-based field starts, N positions giving N - 1 fields;
    // maxRows -1 reads all lines.
    void LoadFromFixed(const std::string& fileName, std::vector<int> positions, bool doTrim, int maxRows);

    // The delimiter a CSV reader picks for the first two lines: one of
    // , ; # TAB | @ * - + &, or '\0' when none fits.
    static char DetectDelimiter(const std::string& line1, const std::string& line2);
    // The widest line of each exported column (widths in characters):
    // shown columns, or stored ones with realIndex.  Columns outside the
    // grid raise ZEziDoroZezuz "The columns F to T are not within the grid's
    // N columns".
    std::vector<int> ColumnTextWidths(int fromCol, int toCol, bool realIndex);

private:
    void WriteHTML(const std::string& fileName, bool show, bool append);
    // What a cell's CSS class in the HTML export is made of: its colours,
    // font and alignment as the grid gives them.
    struct THTMLLook {
        bool Header = false, Italic = false, Bold = false, WordWrap = false;
        gui::TColor Back = 0, FontColor = 0;
        int FontSize = 0;
        gui::TAlignment HAlign = gui::TAlignment::taLeftJustify;
        gridbase::TVAlignment VAlign = gridbase::TVAlignment::vtaTop;
        std::string FontName;
        bool operator==(const THTMLLook&) const = default;
    };
    THTMLLook HTMLCellLook(int aCol, int aRow, bool header);
    std::string HTMLCellStyle(const THTMLLook& look) const;
    std::string HTMLCellContent(int aCol, int aRow, bool header);
    std::string XHTMLCellContent(int aCol, int aRow, bool header);
    bool FHTMLHeaderWritten = false;
    // Cell pictures of the HTML export: written as JPEG files below
    // FHTMLDir + "images/", named FHTMLImagePrefix and a number past every
    // picture of that name already there, so that no other document's or
    // earlier save's picture is replaced.  A file save takes its document's
    // name as the prefix and removes the pictures it wrote when it fails.
    std::string HTMLCellPictures(int realCol, int aRow, std::string text);
    std::string HTMLImageTag(const gui::TGraphic& graphic);
    int LastHTMLImageNumber(const std::string& folder) const;
    std::string FHTMLDir;
    std::string FHTMLImagePrefix = "img";
    int FHTMLImageCount = -1;
    std::vector<std::string> FHTMLImagesWritten;
    std::string FHTMLFolderMade;  // the pictures' folder, when this save made it
    void WriteASCII(const std::string& fileName, bool unicode, bool append);
    void WriteCSV(const std::string& fileName, bool unicode, bool append);
    void ReadCSV(const std::string& fileName, int maxRows, bool insert);
    void CheckCSVLimits(const std::vector<std::string>& records, char d, int maxRows, bool insert);
    // The delimiter the reader takes for a file of these lines: Delimiter,
    // or its guess from the first two lines ('\0': every line one field).
    // An append writes with it too, so that its rows read back in columns.
    char ReadDelimiter(const std::vector<std::string>& lines) const;
    // Raises, naming the file, when the reader would not split the lines of
    // an append (earlier and new) at d, the delimiter they were written with.
    void CheckAppendDelimiter(const std::string& fileName, const std::vector<std::string>& lines, char d) const;
    // Raises, naming the file, when the earlier rows of an append show
    // another delimiter than d or the other JavaCSV form than the grid's.
    void CheckAppendForm(const std::string& fileName, const std::vector<std::string>& earlier, char d) const;
    // The lines of a whole CSV file, checked as LoadFromCSV checks them.
    void CheckCSVFile(const std::vector<std::string>& lines);
    // A CSV field's cell text: quotes unescaped, encoded breaks restored.
    // A field's text with its quotes undone, its line break marks kept.
    static std::string CSVFieldUnquoted(std::string_view raw);
    // The same with its line break marks undone: "~" with java (JavaCSV as
    // the reader took it), else character 11.
    static std::string CSVFieldText(std::string_view raw, bool java);
    int Hidden() const { return FGrid.SaveHiddenCells() ? FGrid.NumHiddenColumns() : 0; }
    // The cells a writer saves, taken once for its run (the held shape
    // holds what they follow): columns Col0..Col1, through the hidden ones
    // by storage index when hidden cells are saved, and rows Row0..Row1.
    struct TSaveRange {
        int Col0, Col1, Row0, Row1;
    };
    TSaveRange SaveRange() const
    {
        return {FGrid.SaveStartCol(), FGrid.SaveEndCol() + Hidden(), FGrid.SaveStartRow(), FGrid.SaveEndRow()};
    }
    // A read replacing the table of a file that may hold hidden columns.
    TLoadKind ReplacingRead() const
    {
        return Hidden() > 0 ? TLoadKind::ReplacesTableWithHiddenColumns : TLoadKind::ReplacesTable;
    }
    // The right columns and footer rows beyond a file, for this grid.
    int RightColsBeyondFile() const { return gridio::RightColsBeyondFile(FGrid); }
    int FootersBeyondFile() const { return gridio::FootersBeyondFile(FGrid); }
    void SizeRowsToFile(int rows) { gridio::SizeRowsToFile(FGrid, rows); }
    void SizeColsToFile(int cols) { gridio::SizeColsToFile(FGrid, cols); }
    // The real column a file's column c is read into, -1 outside the grid:
    // a shown column (ShownToRealCol), or with hidden cells saved a storage
    // index (FileToRealCol), as the writers wrote them.  hidden: Hidden() as
    // the reader took it before its first OnLoadCell, which may change it.
    int ShownToRealCol(int c) const { return c >= 0 && c < FGrid.ColCount() ? FGrid.DisplayToRealCol(c) : -1; }
    int FileToRealCol(int c, int hidden) const
    {
        if (hidden == 0) return ShownToRealCol(c);
        return c >= 0 && c < FGrid.AllColCount() ? c : -1;
    }
    // False once a caller's handler (OnSaveCell, OnLoadCell, OnFileProgress)
    // freed the grid, e.g. closed its window: a reader or writer then stops
    // at once, touches nothing of the grid and writes no file.
    bool GridAlive() const { return !FAlive.Gone(); }
    // Held by each writer for its whole run: a writer that stopped because a
    // handler freed the grid tells its caller so (kGridFreedInSave) instead
    // of returning as if the file were written.
    class TFreedSaveTold {
    public:
        explicit TFreedSaveTold(const TGridFiles& files) : FFiles(files) {}
        TFreedSaveTold(const TFreedSaveTold&) = delete;
        TFreedSaveTold& operator=(const TFreedSaveTold&) = delete;
        ~TFreedSaveTold() noexcept(false)
        {
            if (!FFiles.GridAlive() && std::uncaught_exceptions() == FRaising) throw rtl::Exception(kGridFreedInSave);
        }

    private:
        const TGridFiles& FFiles;
        const int FRaising = std::uncaught_exceptions();
    };
    // OnLoadCell, then the text stored; false (nothing stored) when the
    // handler freed the grid.
    bool LoadCell(int aCol, int aRow, std::string text);
    // The cell's text through OnSaveCell and the display hooks; within a
    // writer's HoldShape, raises when they changed the grid's shape (a
    // freed grid is left to GridAlive).
    // While a TTextsAskedOnce is held, each cell is asked once and its
    // answer kept for the writer's next read of it.
    std::string SaveText(int aCol, int aRow)
    {
        std::string t;
        if (FAskedOnce && FAskedOnce->Kept(aCol, aRow, t)) return t;
        FGrid.SaveCellText(aCol, aRow, t);
        CheckShape();
        if (FAskedOnce) FAskedOnce->Keep(aCol, aRow, t);
        return t;
    }
    // A writer that reads its cells twice (it measures its columns, then
    // writes them) holds this over both reads: a save handler sees each
    // cell once, and what is written is what was measured.  Taken under the
    // writer's HoldShape, so the grid's size stays the one it was made for.
    // The texts are kept end to end in one string, each cell's place in it
    // by index: a large grid's save holds its texts once more, not an
    // object per cell.
    class TTextsAskedOnce {
    public:
        explicit TTextsAskedOnce(TGridFiles& files)
            : FFiles(files),
              FCols(files.FGrid.AllColCount()),
              FRows(files.FGrid.RowCount()),
              FPlaces(static_cast<size_t>(FCols) * static_cast<size_t>(FRows), TPlace{kNotAsked, 0})
        {
            FFiles.FAskedOnce = this;
        }
        ~TTextsAskedOnce() { FFiles.FAskedOnce = nullptr; }
        TTextsAskedOnce(const TTextsAskedOnce&) = delete;
        TTextsAskedOnce& operator=(const TTextsAskedOnce&) = delete;
        // True, with its text, when the cell was asked already.
        bool Kept(int aCol, int aRow, std::string& text)
        {
            const TPlace* p = Place(aCol, aRow);
            if (!p || p->Start == kNotAsked) return false;
            text.assign(FTexts, p->Start, p->Length);
            return true;
        }
        void Keep(int aCol, int aRow, const std::string& text)
        {
            if (TPlace* p = Place(aCol, aRow)) {
                *p = TPlace{FTexts.size(), text.size()};
                FTexts += text;
            }
        }

    private:
        static constexpr size_t kNotAsked = static_cast<size_t>(-1);
        struct TPlace {
            size_t Start, Length;
        };
        TPlace* Place(int aCol, int aRow)
        {
            if (aCol < 0 || aCol >= FCols || aRow < 0 || aRow >= FRows) return nullptr;
            return &FPlaces[static_cast<size_t>(aRow) * static_cast<size_t>(FCols) + static_cast<size_t>(aCol)];
        }
        TGridFiles& FFiles;
        const int FCols, FRows;
        std::vector<TPlace> FPlaces;
        std::string FTexts;
    };
    TTextsAskedOnce* FAskedOnce = nullptr;
    // After any other call-out of a writer (its progress).
    void CheckShape() const
    {
        if (FShape && GridAlive()) FShape->Check(FGrid, TGridSaveShape::kSaving);
    }
    // A reader's call-out between cells (its progress, its message pump),
    // its answer passed on: raises "The grid changed while it was loaded"
    // when the call-out changed the shape the reader sized (a freed grid
    // is left to GridAlive).
    template <class F>
    auto LoadCallOut(F&& callOut)
    {
        const TGridSaveShape shape(FGrid, TGridSaveShape::TCovers::CountsOnly);
        auto check = [&] {
            if (GridAlive()) shape.Check(FGrid, TGridSaveShape::kLoading);
        };
        if constexpr (std::is_void_v<decltype(callOut())>) {
            callOut();
            check();
        } else {
            auto answer = callOut();
            check();
            return answer;
        }
    }
    // Each writer holds the grid's shape for its run.
    using TShapeHold = rtl::TRestoreOnExit<std::optional<TGridSaveShape>>;
    [[nodiscard]] TShapeHold HoldShape() { return TShapeHold(FShape, TGridSaveShape(FGrid)); }
    std::optional<TGridSaveShape> FShape;
    // Appends the width of each saved column from c0 + widths' size to c1.
    void MeasureFixedWidths(std::vector<int>& widths, int c0, int c1);
    void FinishLoad();
    // The grid's progress event, fired as TProgressReporter says.
    const TFileProgressEvent& Progress() const { return FGrid.OnFileProgress; }
    void Export(grid::TGridExportState s, int aRow) { FGrid.ExportNotification(s, aRow); }

    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
};

} // namespace gridio
