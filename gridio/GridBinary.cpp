// GridBinary: the binary cell stream on the component-stream encoding.
#include "gridio/GridBinary.h"
#include "gridio/TextChars.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/ScopeGuard.h"
#include "grid/ExGridRunScopes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <climits>
#include <vector>

#include "gridbase/ExObj.h"
#include "gridio/GridShownBlock.h"
#include "gridio/GridFiles.h"
#include "platform/gui/IconImage.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace gridio {

RTL_PUBLISHED(TGridPropIO)
{
    using P = TGridPropIO;
    c.Property("ColCount", [](P& p) { return p.ColCount; }, [](P& p, int32_t v) { p.ColCount = v; });
    c.Property("RowCount", [](P& p) { return p.RowCount; }, [](P& p, int32_t v) { p.RowCount = v; });
    c.Property("ColWidths", [](P& p) { return p.ColWidths; }, [](P& p, std::string v) { p.ColWidths = v; });
    c.Property("RowHeights", [](P& p) { return p.RowHeights; }, [](P& p, std::string v) { p.RowHeights = v; });
    c.Property("FullGrid", [](P& p) { return p.FullGrid; }, [](P& p, bool v) { p.FullGrid = v; });
    c.Property("ID", [](P& p) { return p.ID; }, [](P& p, int32_t v) { p.ID = v; });
}

RTL_PUBLISHED(TGridCellIO)
{
    using P = TGridCellIO;
    c.Property("Col", [](P& p) { return p.Col; }, [](P& p, uint16_t v) { p.Col = v; });
    c.Property("Row", [](P& p) { return p.Row; }, [](P& p, uint16_t v) { p.Row = v; });
    c.Property("Cell", [](P& p) { return p.Cell; }, [](P& p, std::string v) { p.Cell = v; });
    c.Property("HasProp", [](P& p) { return p.HasProp; }, [](P& p, bool v) { p.HasProp = v; });
}

RTL_PUBLISHED(TGridCellPropIO)
{
    using P = TGridCellPropIO;
    c.Property("CellProperties", &P::CellProperties, &P::SetCellProperties);
    c.Property("HasGraphic", [](P& p) { return p.HasGraphic; }, [](P& p, bool v) { p.HasGraphic = v; });
}

RTL_PUBLISHED(TGridGraphicIO)
{
    using P = TGridGraphicIO;
    c.Property("CellGraphic", &P::CellGraphic, &P::SetCellGraphic);
}

RTL_PUBLISHED(TStreamedBitmap) {}

void TStreamedBitmap::Assign(const rtl::TPersistent* source)
{
    if (const auto* s = dynamic_cast<const TStreamedBitmap*>(source)) FBitmap.Assign(&s->FBitmap);
}

namespace {

// The "Data" of an image: a 32-bit size, then that many bytes.  The
// reader's binary value s is cut to those bytes and left at their start,
// so that the image reads them where they are, without a copy.
void TakeSizedData(rtl::TStream& s, const char* what)
{
    int32_t size = 0;
    s.ReadBuffer(&size, 4);
    if (size < 0 || size > s.Size() - s.Position()) throw rtl::EReadError(std::string(what) + " data out of bounds");
    s.SetSize(s.Position() + size);
}

void WriteSizedData(rtl::TStream& s, rtl::TMemoryStream& data)
{
    const int32_t size = static_cast<int32_t>(data.Size());
    s.WriteBuffer(&size, 4);
    data.SetPosition(0);
    if (size > 0) s.CopyFrom(data, size);
}

} // namespace

void TStreamedBitmap::DefineProperties(rtl::TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data",
        [this](rtl::TStream& s) {
            TakeSizedData(s, "Bitmap");
            FBitmap.LoadFromStream(s);
        },
        [this](rtl::TStream& s) {
            rtl::TMemoryStream data;
            FBitmap.SaveToStream(data);
            WriteSizedData(s, data);
        },
        FBitmap.Width() > 0 && FBitmap.Height() > 0);
}


RTL_PUBLISHED(TStreamedIcon) {}

TStreamedIcon::TStreamedIcon() : FIcon(std::make_unique<gui::TIcon>()) {}
TStreamedIcon::~TStreamedIcon() = default;

void TStreamedIcon::Reset() { FIcon = std::make_unique<gui::TIcon>(); }

void TStreamedIcon::Assign(const rtl::TPersistent* source)
{
    if (const auto* s = dynamic_cast<const TStreamedIcon*>(source)) FIcon->Assign(s->FIcon.get());
}

void TStreamedIcon::DefineProperties(rtl::TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data",
        [this](rtl::TStream& s) {
            TakeSizedData(s, "Icon");
            Reset();
            FIcon->LoadFromStream(s);
        },
        [this](rtl::TStream& s) {
            rtl::TMemoryStream data;
            FIcon->SaveToStream(data);
            WriteSizedData(s, data);
        },
        !FIcon->Empty());
}

RTL_PUBLISHED(TStreamedPicture) {}

void TStreamedPicture::Assign(const rtl::TPersistent* source)
{
    if (const auto* s = dynamic_cast<const TStreamedPicture*>(source)) FPicture.Assign(&s->FPicture);
}

void TStreamedPicture::DefineProperties(rtl::TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data",
        [this](rtl::TStream& s) {
            TakeSizedData(s, "Picture");
            // The class name says what wrote the bytes; the bytes themselves
            // say what they are, so the picture is read by its content.
            uint8_t len = 0;
            if (s.Size() - s.Position() < 1) throw rtl::EReadError("Picture data out of bounds");
            s.ReadBuffer(&len, 1);
            if (len > s.Size() - s.Position()) throw rtl::EReadError("Picture data out of bounds");
            s.SetPosition(s.Position() + len);
            FPicture.SetGraphic(nullptr);
            std::unique_ptr<gui::TGraphic> graphic = gui::LoadGraphicFromStream(s);
            if (!graphic) throw rtl::EReadError("Picture data of an unknown kind");
            FPicture.SetGraphic(graphic.get());
        },
        [this](rtl::TStream& s) {
            rtl::TMemoryStream data;
            const std::string name = FPicture.Graphic()->ClassName().substr(0, 255);
            const uint8_t len = static_cast<uint8_t>(name.size());
            data.WriteBuffer(&len, 1);
            data.WriteBuffer(name.data(), len);
            FPicture.Graphic()->SaveToStream(data);
            WriteSizedData(s, data);
        },
        FPicture.Graphic() && !FPicture.Graphic()->Empty());
}

RTL_PUBLISHED(TStreamedFilePicture)
{
    using P = TStreamedFilePicture;
    c.Property("Filename", [](P& p) { return p.Filename(); }, [](P& p, std::string v) { p.SetFilename(v); });
}

void TStreamedFilePicture::Assign(const rtl::TPersistent* source)
{
    if (const auto* s = dynamic_cast<const TStreamedFilePicture*>(source)) FFilename = s->FFilename;
}

RTL_PUBLISHED(TGridIconIO)
{
    using P = TGridIconIO;
    c.Property("Icon", &P::Icon, &P::SetIcon);
}

RTL_PUBLISHED(TGridPicIO)
{
    using P = TGridPicIO;
    c.Property("Picture", &P::Picture, &P::SetPicture);
}

RTL_PUBLISHED(TGridFilePicIO)
{
    using P = TGridFilePicIO;
    c.Property("Picture", &P::Picture, &P::SetPicture);
}

RTL_PUBLISHED(TGridBMPIO)
{
    using P = TGridBMPIO;
    c.Property("Bitmap", &P::Bitmap, &P::SetBitmap);
}

RTL_PUBLISHED(TGridSLIO)
{
    using P = TGridSLIO;
    c.Property("Strings", &P::Strings, &P::SetStrings);
}

namespace {

constexpr int kMaxCoord = kMaxCellStreamCoord;

// A cell's properties as the stream carries them: Assign leaves the gradient
// as it was, the record has it too.
void CopyCellProperties(gridbase::TCellProperties& to, const gridbase::TCellProperties& from)
{
    to.Assign(&from);
    to.SetBrushColorTo(from.BrushColorTo());
    to.SetGradientDirection(from.GradientDirection());
}

// The record is read over the cell's own properties, so that what the
// stream does not carry stays.  A value the writer leaves out as its
// default (an empty text, a 0 float, a declared default number) is set to
// that default first: it reads back as written, not as the cell held it.
void DefaultLeftOutValues(gridbase::TCellProperties& p)
{
    for (const rtl::TPropInfo* prop : gridbase::TCellProperties::StaticClassInfo().Properties()) {
        if (!prop->IsWritable() || !prop->IsStored(&p)) continue;
        switch (prop->Kind()) {
        case rtl::TTypeKind::tkString: case rtl::TTypeKind::tkLString: case rtl::TTypeKind::tkWString:
        case rtl::TTypeKind::tkUString: prop->SetStr(&p, ""); break;
        case rtl::TTypeKind::tkFloat: prop->SetFloat(&p, 0); break;
        case rtl::TTypeKind::tkInteger: case rtl::TTypeKind::tkChar: case rtl::TTypeKind::tkWChar:
        case rtl::TTypeKind::tkEnumeration: case rtl::TTypeKind::tkSet: case rtl::TTypeKind::tkInt64:
            if (prop->HasDefault()) prop->SetOrd(&p, prop->Default());
            break;
        default: break;
        }
    }
}

// Whether a cell's graphic is written: types whose payload the grid may not
// own follow CellCreated (a payload of another kind is not written).
bool SavesGraphic(const grid::TCellGraphic* g)
{
    if (!g) return false;
    switch (g->CellType()) {
    case grid::TCellType::ctEmpty: return false;
    case grid::TCellType::ctBitmap: case grid::TCellType::ctBitButton:
        return g->CellCreated() && dynamic_cast<gui::TBitmap*>(g->CellBitmap()) != nullptr;
    case grid::TCellType::ctRadio:
        return g->CellCreated() && dynamic_cast<rtl::TStringList*>(g->CellBitmap()) != nullptr;
    case grid::TCellType::ctImages:
        return g->CellCreated() && dynamic_cast<gridbase::TIntList*>(g->CellBitmap()) != nullptr;
    case grid::TCellType::ctIcon:
        return g->CellCreated() && dynamic_cast<gui::TIcon*>(g->CellIcon()) != nullptr;
    case grid::TCellType::ctPicture:
        return g->CellCreated() && dynamic_cast<gui::TPicture*>(g->CellBitmap()) != nullptr;
    case grid::TCellType::ctFilePicture:
        return g->CellCreated() && dynamic_cast<gridbase::TFilePicture*>(g->CellBitmap()) != nullptr;
    default: return true;
    }
}

// The longest string a record's reader takes (ReadRecord); the writer
// refuses a longer one with the reader's "String too long", so that no
// save writes a stream its load refuses.
constexpr int64_t kMaxRecordStringBytes = 4 * static_cast<int64_t>(kMaxGridTextLineBytes);

void WriteRecord(rtl::TStream& stream, rtl::TComponent* record)
{
    rtl::TWriter w(stream);
    w.SetMaxStringBytes(kMaxRecordStringBytes);
    w.SetMaxBinaryBytes(kMaxCellStreamImageBytes);
    w.WriteRootComponent(record);
}

// Reads one record into record; another class's record raises the
// reader's error before anything of it is taken.
void ReadRecord(rtl::TStream& stream, rtl::TComponent* record)
{
    const int64_t start = stream.Position();
    char sig[4];
    stream.ReadBuffer(sig, 4);
    uint8_t len = 0;
    stream.ReadBuffer(&len, 1);
    std::string name(len, '\0');
    if (len) stream.ReadBuffer(name.data(), len);
    if (std::string_view(sig, 4) == "TPF0" && name != record->ClassName())
        throw rtl::EReadError("Invalid stream format: " + name + " where " + record->ClassName() + " belongs");
    stream.SetPosition(start);
    rtl::TReader r(stream);
    // A string far beyond a cell text's limit is refused before its room
    // is taken; one just beyond it is read, and refused with the message
    // the writer gives for it (CheckGridCellText).
    r.SetMaxStringBytes(kMaxRecordStringBytes);
    r.SetMaxBinaryBytes(kMaxCellStreamImageBytes);
    r.ReadRootComponent(record);
}

std::string JoinNumbers(const std::vector<int>& v)
{
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

std::vector<int> SplitNumbers(const std::string& s)
{
    std::vector<int> v;
    size_t start = 0;
    while (start <= s.size() && !s.empty()) {
        const size_t comma = s.find(',', start);
        v.push_back(rtl::StrToIntDef(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return v;
}

// A block's span and a covered cell's offset count the columns written,
// which are the shown ones (a block over a hidden column would otherwise
// reach a column further on reading).
void WriteShownBlock(const grid::TExStringGrid& g, int realCol, int row, gridbase::TCellProperties& props)
{
    if (!g.IsMergedCell(realCol, row)) return;
    const TShownBlock b = ShownBlock(g, realCol, row);
    props.SetIsBaseCell(b.Base);
    if (!b.Merged()) {
        props.SetCellSpanX(-1);
        props.SetCellSpanY(-1);
    } else {
        props.SetCellSpanX(b.Base ? b.Span.X : b.Offset.X);
        props.SetCellSpanY(b.Base ? b.Span.Y : b.Offset.Y);
    }
}

// The text a cell stream keeps for a cell: its shown text with
// SaveVirtCells, else the text it holds.
std::string StreamCellText(grid::TExStringGrid& g, int realCol, int aRow)
{
    return g.SaveVirtCells() ? g.GetShownCellText(realCol, aRow) : g.StoredCellText(realCol, aRow);
}

// A covered cell whose block's first shown cell is in the rectangle keeps
// its own text (the block shows the first one's); one whose block the
// rectangle cut is read as a cell of its own, and so keeps what it shows.
std::string StreamCellText(grid::TExStringGrid& g, int realCol, int aRow, gui::TPoint at, const gui::TRect& rect)
{
    const TShownBlock b = ShownBlock(g, realCol, aRow);
    if (b.Base || at.X - b.Offset.X < rect.Left || aRow - b.Offset.Y < rect.Top) return StreamCellText(g, realCol, aRow);
    return g.GetRawCellText(realCol, aRow);
}

} // namespace

void CheckRectWithinGrid(const grid::TExStringGrid& g, const gui::TRect& rect)
{
    // A rectangle beyond the grid's cells would write cells it does not
    // have (a caller's slip, not a wish for empty cells); an empty one (a
    // grid of fixed cells only) holds none.
    if (rect.Left < 0 || rect.Top < 0 || rect.Left > int64_t{rect.Right} + 1 || rect.Top > int64_t{rect.Bottom} + 1 ||
        rect.Right >= g.ColCount() || rect.Bottom >= g.RowCount())
        throw grid::ZEziDoroZezuz("The cell rectangle " + std::to_string(rect.Left) + "," + std::to_string(rect.Top) +
                                  "," + std::to_string(rect.Right) + "," + std::to_string(rect.Bottom) +
                                  " is not within the grid's " + std::to_string(g.ColCount()) + " columns and " +
                                  std::to_string(g.RowCount()) + " rows");
}

namespace {

// The rectangle SaveToBinStream writes: the saveable grid.
gui::TRect SavedGridRect(const grid::TExStringGrid& g)
{
    const bool fixed = g.SaveFixedCells();
    return gui::TRect{fixed ? 0 : g.FixedCols(), fixed ? 0 : g.FixedRows(), g.ColCount() - 1, g.RowCount() - 1};
}

// The records of the rectangle's cells, written onto stream as they are
// made; returns early (with stream cut short) when a handler frees the grid.
void WriteRectRecords(grid::TExStringGrid& g, const gui::TRect& rect, rtl::TStream& stream, bool block)
{
    CheckRectWithinGrid(g, rect);
    // A block is placed at a point: its cells are saved from (0, 0), so
    // that only its size is bounded, not its place in the grid.
    const gui::TPoint origin = block ? gui::TPoint{rect.Left, rect.Top} : gui::TPoint{0, 0};
    if (rect.Right - origin.X > kMaxCoord || rect.Bottom - origin.Y > kMaxCoord)
        throw grid::ZEziDoroZezuz("Cells beyond column or row " + std::to_string(kMaxCoord) +
                                  " cannot be saved in a cell stream");
    // The rectangle is in shown columns; each cell's text, properties and
    // graphic come from its real column.  A text the reader would refuse is
    // refused before the stream is touched.
    std::vector<int> real;
    for (int c = rect.Left; c <= rect.Right; ++c) real.push_back(g.DisplayToRealCol(c));
    TGridSaveShape shape(g);
    {
        const rtl::TFreeWatch alive(&g);
        for (int r = rect.Top; r <= rect.Bottom; ++r)
            for (size_t i = 0; i < real.size(); ++i) {
                const std::string t = StreamCellText(g, real[i], r, {rect.Left + static_cast<int>(i), r}, rect);
                CheckGridCellText(t.size(), "Invalid cell stream");
                // The stream keeps a surrogate half but not a byte that is not UTF-8.
                if (const size_t at = FindNotUTF8(t); at != std::string::npos)
                    throw grid::ZEziDoroZezuz("Cell [" + std::to_string(rect.Left + static_cast<int>(i)) + ", " +
                                              std::to_string(r) + "] holds " +
                                              NotTextWhy(t, TNotText{at}, "a cell stream"));
                if (alive.Gone()) return;
                shape.Check(g, TGridSaveShape::kSaving);
            }
    }
    rtl::TComponent owner(nullptr);
    auto* head = new TGridPropIO(&owner);
    auto* cell = new TGridCellIO(&owner);
    auto* prop = new TGridCellPropIO(&owner);
    auto* graphicIO = new TGridGraphicIO(&owner);
    auto* bmpIO = new TGridBMPIO(&owner);
    auto* slIO = new TGridSLIO(&owner);
    auto* iconIO = new TGridIconIO(&owner);
    auto* picIO = new TGridPicIO(&owner);
    auto* filePicIO = new TGridFilePicIO(&owner);
    head->ColCount = rect.Right - rect.Left + 1;
    head->RowCount = rect.Bottom - rect.Top + 1;
    std::vector<int> widths, heights;
    for (int c = rect.Left; c <= rect.Right; ++c) widths.push_back(g.ColWidths(c));
    for (int r = rect.Top; r <= rect.Bottom; ++r) heights.push_back(g.RowHeights(r));
    head->ColWidths = JoinNumbers(widths);
    head->RowHeights = JoinNumbers(heights);
    // Only the saveable grid itself is a whole grid: its reader clears the
    // grid and takes the stream's size, which would drop every cell outside
    // any other rectangle, however large.
    head->FullGrid = !block && rect == SavedGridRect(g);
    head->ID = static_cast<int32_t>(g.Handle());
    // The reader takes the widths and heights of a whole grid's stream:
    // one it would refuse is refused here first.
    if (head->FullGrid) {
        for (int v : widths) CheckGridExtent(v);
        for (int v : heights) CheckGridExtent(v);
    }
    WriteRecord(stream, head);
    TProgressReporter progress(g.OnFileProgress, &g);
    const rtl::TFreeWatch alive(&g);
    grid::TExportRun run(g);
    if (alive.Gone()) return;  // a handler of a notice freed the grid
    // Taken again once the run started: ending a pending edit there is the grid's own change.
    shape = TGridSaveShape(g);
    for (int r = rect.Top; r <= rect.Bottom; ++r) {
        g.ExportNotification(grid::TGridExportState::esExportNewRow, r);
        if (alive.Gone()) return;
        for (int c = rect.Left; c <= rect.Right; ++c) {
            const int rc = real[static_cast<size_t>(c - rect.Left)];
            cell->Col = static_cast<uint16_t>(c - origin.X);
            cell->Row = static_cast<uint16_t>(r - origin.Y);
            cell->Cell = StreamCellText(g, rc, r, {c, r}, rect);
            if (alive.Gone()) return;
            shape.Check(g, TGridSaveShape::kSaving);
            const gridbase::TCellProperties* p = g.FindCellProperties(rc, r);
            cell->HasProp = p != nullptr;
            WriteRecord(stream, cell);
            if (p) {
                CopyCellProperties(*prop->CellProperties(), *p);
                WriteShownBlock(g, rc, r, *prop->CellProperties());
                grid::TCellGraphic* graphic = g.GetCellGraphic(rc, r);
                prop->HasGraphic = SavesGraphic(graphic);
                WriteRecord(stream, prop);
                if (prop->HasGraphic) {
                    graphicIO->SetCellGraphic(graphic);
                    WriteRecord(stream, graphicIO);
                    if (auto* bmp = dynamic_cast<gui::TBitmap*>(graphic->CellBitmap());
                        bmp && (graphic->CellType() == grid::TCellType::ctBitmap ||
                                graphic->CellType() == grid::TCellType::ctBitButton)) {
                        bmpIO->Bitmap()->Bitmap().Assign(bmp);
                        WriteRecord(stream, bmpIO);
                    } else if (auto* captions = dynamic_cast<rtl::TStringList*>(graphic->CellBitmap());
                               captions && graphic->CellType() == grid::TCellType::ctRadio) {
                        slIO->Strings()->Assign(captions);
                        WriteRecord(stream, slIO);
                    } else if (auto* indexes = dynamic_cast<gridbase::TIntList*>(graphic->CellBitmap());
                               indexes && graphic->CellType() == grid::TCellType::ctImages) {
                        slIO->Strings()->Clear();
                        for (int i = 0; i < indexes->Count(); ++i) slIO->Strings()->Add(std::to_string(indexes->Items(i)));
                        WriteRecord(stream, slIO);
                    } else if (graphic->CellType() == grid::TCellType::ctIcon) {
                        iconIO->Icon()->Reset();
                        iconIO->Icon()->Icon().Assign(static_cast<gui::TIcon*>(graphic->CellIcon()));
                        WriteRecord(stream, iconIO);
                    } else if (graphic->CellType() == grid::TCellType::ctPicture) {
                        picIO->Picture()->Picture().Assign(static_cast<gui::TPicture*>(graphic->CellBitmap()));
                        WriteRecord(stream, picIO);
                    } else if (graphic->CellType() == grid::TCellType::ctFilePicture) {
                        filePicIO->Picture()->SetFilename(
                            static_cast<gridbase::TFilePicture*>(graphic->CellBitmap())->Filename());
                        WriteRecord(stream, filePicIO);
                    }
                }
            }
        }
        progress.Report(r, std::max(1, rect.Bottom - rect.Top));
        if (alive.Gone()) return;  // a handler freed the grid
        shape.Check(g, TGridSaveShape::kSaving);
    }
    run.Finish();
}

} // namespace

void SaveRectToBinStream(grid::TExStringGrid& g, const gui::TRect& rect, rtl::TStream& stream, bool block)
{
    // The records are collected first and reach the caller's stream in one
    // write: a refused cell, a raising handler or a freed grid leaves that
    // stream as it was (a cut record stream would read as a smaller grid);
    // a freed grid is told to the caller.
    rtl::TMemoryStream held;
    const rtl::TFreeWatch alive(&g);
    WriteRectRecords(g, rect, held, block);
    if (alive.Gone()) throw rtl::Exception(kGridFreedInSave);
    stream.WriteBuffer(held.Memory(), held.Size());
}

void SaveToBinStream(grid::TExStringGrid& g, rtl::TStream& stream) { SaveRectToBinStream(g, SavedGridRect(g), stream); }

namespace {

// The bytes of a cell file as they are written, held up to the size its
// reader takes and only counted beyond it: a file the reader would refuse
// is found without holding it in memory.  Written from start to end only.
class TBoundedFileBytes : public rtl::TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (FSize + count <= kMaxGridTextFileBytes) FBytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        FSize += count;
        return count;
    }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        const int64_t to = origin == rtl::TSeekOrigin::soBeginning ? offset : FSize + offset;
        if (to != FSize) throw rtl::EStreamError("A cell file is written from start to end");
        return FSize;
    }
    int64_t Size() override { return FSize; }
    std::string_view View() const { return FBytes; }

private:
    std::string FBytes;
    int64_t FSize = 0;
};

} // namespace

void SaveToBinFile(grid::TExStringGrid& g, const std::string& fileName)
{
    TBoundedFileBytes bytes;
    const rtl::TFreeWatch alive(&g);
    WriteRectRecords(g, SavedGridRect(g), bytes, false);
    if (alive.Gone()) throw rtl::Exception(kGridFreedInSave);  // no file
    // By the size written (the bytes held stop at the limit).
    CheckGridFileSize(fileName, bytes.Size(), "Invalid cell stream");
    WriteGridFile(fileName, bytes.View(), "Invalid cell stream");
}

namespace {

// A whole grid's column widths and row heights from column and row at on.
void SetExtents(grid::TExStringGrid& g, gui::TPoint at, const std::vector<int>& w, const std::vector<int>& h)
{
    for (size_t i = 0; i < w.size() && at.X + static_cast<int>(i) < g.ColCount(); ++i) g.SetColWidths(at.X + static_cast<int>(i), w[i]);
    for (size_t i = 0; i < h.size() && at.Y + static_cast<int>(i) < g.RowCount(); ++i) g.SetRowHeights(at.Y + static_cast<int>(i), h[i]);
}

// A block the stream brought, by the shown column of its first cell: its
// span counts shown columns, as written.
struct TPlacedBlock {
    int Shown, Row, Real;
    int SpanX, SpanY;
};

// A block of the receiving grid that the placed cells meet, as it stood
// before: its real extent, and its extent over the shown columns.
struct TBlockBefore {
    gui::TPoint Base;       // real column, row
    gui::TPoint Span;       // real columns and rows beyond the base
    gui::TPoint ShownSpan;  // shown columns and rows beyond its first shown cell
    std::string FirstOwn;   // that cell's own text, when a hidden base comes before it
};

// By the first shown cell.
using TBlocksBefore = std::map<std::pair<int, int>, TBlockBefore>;

// The grid's blocks met by the shown columns cols and the rows rows.
TBlocksBefore BlocksBefore(const grid::TExStringGrid& g, gui::TPoint cols, gui::TPoint rows)
{
    TBlocksBefore blocks;
    std::set<std::pair<int, int>> seen;
    for (int r = std::max(rows.X, 0); r <= std::min(rows.Y, g.RowCount() - 1); ++r)
        for (int c = std::max(cols.X, 0); c <= std::min(cols.Y, g.ColCount() - 1); ++c) {
            const int rc = g.DisplayToRealCol(c);
            if (!g.IsMergedCell(rc, r)) continue;
            const gui::TPoint base = g.BaseCell(rc, r);
            if (!seen.insert({base.X, base.Y}).second) continue;
            const TShownBlock s = ShownBlock(g, rc, r);
            const int first = g.DisplayToRealCol(c - s.Offset.X);
            blocks[{c - s.Offset.X, r - s.Offset.Y}] = {base, g.CellSpan(base.X, base.Y), s.Span,
                                                       first != base.X ? g.GetRawCellText(first, base.Y) : std::string()};
        }
    return blocks;
}

// A placed block (or plain cell) over the shown columns and rows of a
// block the grid had is that block again, its hidden columns too: the
// placed first cell's text goes back to a hidden base, and that cell
// keeps its own.
bool PlaceBlockBack(grid::TExStringGrid& g, const TBlocksBefore& before, int shown, int row, int real, gui::TPoint span)
{
    const auto it = before.find({shown, row});
    if (it == before.end() || !(it->second.ShownSpan == span)) return false;
    const TBlockBefore& b = it->second;
    const rtl::TFreeWatch alive(&g);
    if (b.Base.X != real) {
        g.SetRawCellText(b.Base.X, b.Base.Y, g.GetRawCellText(real, row));
        if (alive.Gone()) return true;  // a handler of the write freed the grid
        g.SetRawCellText(real, row, b.FirstOwn);
        if (alive.Gone()) return true;
    }
    g.MergeCells(b.Base.X, b.Base.Y, b.Span.X + 1, b.Span.Y + 1);
    return true;
}

// The placed cells are plain until every cell is read; then each block the
// stream brought is merged again over the real columns its shown ones are
// in the receiving grid (or as the grid's block was, where it was the
// same over the shown columns).  A block the saved rectangle cut keeps the
// part that came with it, and a covered cell whose base did not come with
// it stays a cell of its own.  One whose base's shown column a handler
// moved since it was placed (a column hidden or shown before it) stays
// unmerged: its shown columns no longer name the real ones its cells went
// into, and merging there would take in cells the stream never wrote.
// A handler freeing the grid during a merge ends the merging there.
void MergePlacedBlocks(grid::TExStringGrid& g, const std::vector<TPlacedBlock>& blocks, const gui::TRect& box,
                       const TBlocksBefore& before)
{
    const rtl::TFreeWatch alive(&g);
    for (const TPlacedBlock& b : blocks) {
        if (alive.Gone()) return;
        if (g.DisplayToRealCol(b.Shown) != b.Real) continue;
        const int lastShown = static_cast<int>(std::min<int64_t>(int64_t{b.Shown} + b.SpanX, box.Right));
        const int lastRow = static_cast<int>(std::min<int64_t>(int64_t{b.Row} + b.SpanY, box.Bottom));
        if (PlaceBlockBack(g, before, b.Shown, b.Row, b.Real, {lastShown - b.Shown, lastRow - b.Row})) continue;
        if (lastShown == b.Shown && lastRow == b.Row) continue;
        g.MergeCells(b.Real, b.Row, g.DisplayToRealCol(lastShown) - b.Real + 1, lastRow - b.Row + 1);
    }
}

// The columns and rows a stream's cells reach (their largest coordinates
// + 1), and the coordinates of its first cell.
struct TStreamCells {
    gui::TPoint Reach{0, 0};
    gui::TPoint First{0, 0};
};

// A whole grid's stream replaces the cells from its first one on (the
// real columns shown from its column): one written without the fixed cells
// leaves the headings in the fixed rows and columns as they are.  Hidden
// columns and rows are not in the stream: a load that replaces the table has
// ended them with the old table (ResetModes); for any other caller they keep
// their cells (Clear would open contracted nodes, whose rows the new row
// count then cuts off).  False when a handler of a clear (an open editor's
// close) freed the grid.
bool ClearStreamRange(grid::TExStringGrid& g, gui::TPoint first)
{
    const rtl::TFreeWatch alive(&g);
    if (first.X <= 0 && first.Y <= 0 && g.NumHiddenColumns() == 0 && g.NumHiddenRows() == 0) {
        g.ClearAllCells();
        return !alive.Gone();
    }
    for (int c = std::max(first.X, 0); !alive.Gone() && c < g.ColCount(); ++c) {
        const int real = g.DisplayToRealCol(c);
        if (first.Y <= 0) g.ClearCols(real, 1);
        // ClearRect takes a shown column with SaveHiddenCells, a real one without.
        else g.ClearRect(g.SaveHiddenCells() ? c : real, first.Y, g.SaveHiddenCells() ? c : real, g.RowCount() - 1);
    }
    return !alive.Gone();
}

// A writer puts one cell record for every cell its header counts: a stream
// that ends before them was cut (a save stopped part-way) and is refused on
// the checking pass rather than read as a smaller grid (records beyond
// the count are refused as they are read, CheckCellInWriterOrder).
void CheckAllCellsRead(const TGridPropIO& head, int64_t cellsRead)
{
    const int64_t counted = int64_t{std::max(head.ColCount, 0)} * std::max(head.RowCount, 0);
    if (cellsRead < counted)
        throw grid::ZEziDoroZezuz("Invalid cell stream: its header counts " + std::to_string(head.ColCount) + " x " +
                                  std::to_string(head.RowCount) + " cells, the stream ends after " +
                                  std::to_string(cellsRead));
}

// A writer puts the cells of the rectangle its header counts in one order,
// from the first cell on: rows top to bottom, each row's columns left to
// right, every cell once.  A record that is not the next of that order (a
// cell outside the rectangle, one read twice or out of turn, one beyond
// the count) comes from a damaged stream: it would overwrite another cell
// or land where the stream covers nothing (a full grid's fixed cells), so
// it refuses the stream on the checking pass, before the grid changes.
void CheckCellInWriterOrder(const TGridPropIO& head, gui::TPoint first, int64_t index, const TGridCellIO& cell)
{
    const int64_t cols = std::max(head.ColCount, 0), counted = cols * std::max(head.RowCount, 0);
    const int64_t nextCol = index < counted ? first.X + index % cols : -1;
    const int64_t nextRow = index < counted ? first.Y + index / cols : -1;
    if (cell.Col == nextCol && cell.Row == nextRow) return;
    const std::string next = index < counted ? "column " + std::to_string(nextCol) + ", row " + std::to_string(nextRow)
                                             : "none, all were read";
    throw grid::ZEziDoroZezuz("Invalid cell stream: a cell at column " + std::to_string(cell.Col) + ", row " +
                              std::to_string(cell.Row) + " is not the next of the " + std::to_string(head.ColCount) +
                              " x " + std::to_string(head.RowCount) + " cells its header counts from column " +
                              std::to_string(first.X) + ", row " + std::to_string(first.Y) + " (next: " + next + ")");
}

// Reads the cell records from the stream's position; with apply false
// nothing of the grid changes (a check that the whole stream reads), with
// apply true checked is what that check found.  Given a point, every
// stream is a rectangle placed with its first cell there, also one marked
// as the full grid (a rectangle that covered the whole grid is marked so
// and must come back where it is asked for).  Without one, a full grid's
// stream replaces the grid, sized to hold every cell: a stream written
// without its fixed cells counts only the others in its header, while its
// cells keep their absolute coordinates; any other goes to (0, 0).
TStreamCells ReadCellRecords(grid::TExStringGrid& g, const gui::TPoint* at, rtl::TStream& stream, bool apply,
                             const TStreamCells& checked = {}, const gui::TRect* clip = nullptr,
                             const TCellGate& gate = {})
{
    const gui::TPoint point = at ? *at : gui::TPoint{0, 0};
    gui::TPoint reach = checked.Reach, first{0, 0};
    rtl::TComponent owner(nullptr);
    auto* head = new TGridPropIO(&owner);
    auto* cell = new TGridCellIO(&owner);
    auto* prop = new TGridCellPropIO(&owner);
    auto* graphicIO = new TGridGraphicIO(&owner);
    auto* bmpIO = new TGridBMPIO(&owner);
    auto* slIO = new TGridSLIO(&owner);
    auto* iconIO = new TGridIconIO(&owner);
    auto* picIO = new TGridPicIO(&owner);
    auto* filePicIO = new TGridFilePicIO(&owner);
    const gui::TBitmap noBitmap;
    ReadRecord(stream, head);
    const bool whole = head->FullGrid && !at;
    if (head->FullGrid) {
        // A saved grid ends at column and row kMaxCoord, and holds no more
        // cells than a grid file (kMaxGridFileCells); larger sizes come from
        // a damaged header and would take the memory of billions of cells.
        if (head->ColCount > kMaxCoord + 1 || head->RowCount > kMaxCoord + 1 ||
            int64_t{std::max(head->ColCount, 0)} * std::max(head->RowCount, 0) > kMaxGridFileCells)
            throw grid::ZEziDoroZezuz("Invalid cell stream: a grid of " + std::to_string(head->ColCount) + " x " +
                                      std::to_string(head->RowCount) + " cells");
    }
    const std::vector<int> w = SplitNumbers(head->ColWidths), h = SplitNumbers(head->RowHeights);
    if (whole) {
        for (int v : w) CheckGridExtent(v);
        for (int v : h) CheckGridExtent(v);
    }
    if (whole && apply) {
        if (!ClearStreamRange(g, checked.First)) return {reach, first};
        g.SetRowCount(std::max({1, head->RowCount, reach.Y}));
        g.SetColCount(std::max({1, head->ColCount, reach.X}));
        // The widths and heights are those of the columns and rows from the
        // first cell's (a grid saved without its fixed cells starts after
        // them): they are set once that cell is read.
    }
    bool firstCell = true;
    int ox = 0, oy = 0;
    std::vector<TPlacedBlock> placedBlocks;
    TBlocksBefore blocksBefore;
    if (apply && at) {
        const int64_t cols = int64_t{checked.Reach.X} - checked.First.X, rows = int64_t{checked.Reach.Y} - checked.First.Y;
        const auto last = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, INT_MAX)); };
        blocksBefore = BlocksBefore(g, {point.X, last(point.X + cols - 1)}, {point.Y, last(point.Y + rows - 1)});
    }
    gui::TRect placedBox{INT_MAX, INT_MAX, -1, -1};
    // A change handler of a cell written may free the grid: the read stops.
    const rtl::TFreeWatch alive(&g);
    int64_t cellsRead = 0;
    while (stream.Size() - stream.Position() > 1) {
        if (alive.Gone()) return {reach, first};
        cell->Cell.clear();
        ReadRecord(stream, cell);
        ++cellsRead;
        // A cell's text is drawn in full: one beyond a grid file's limit
        // refuses the stream (on the checking pass, before the grid changes).
        CheckGridCellText(cell->Cell.size(), "Invalid cell stream");
        if (firstCell) first = {cell->Col, cell->Row};
        CheckCellInWriterOrder(*head, first, cellsRead - 1, *cell);
        if (firstCell && !whole) {
            ox = cell->Col;
            oy = cell->Row;
        }
        if (firstCell && whole && apply) SetExtents(g, {cell->Col, cell->Row}, w, h);
        firstCell = false;
        reach = {std::max<int>(reach.X, cell->Col + 1), std::max<int>(reach.Y, cell->Row + 1)};
        // The stream's columns are shown ones: the cell goes into the real
        // column shown there.  Cells that land outside the grid are skipped
        // (their records are still read).
        // Placed wide: a point near the integer limits places nothing.
        const int64_t wideCol = int64_t{point.X} + cell->Col - ox, wideRow = int64_t{point.Y} + cell->Row - oy;
        const bool onGrid = wideCol >= 0 && wideCol < g.ColCount() && wideRow >= 0 && wideRow < g.RowCount();
        const int shown = onGrid ? static_cast<int>(wideCol) : -1, tr = onGrid ? static_cast<int>(wideRow) : -1;
        const int tc = onGrid ? g.DisplayToRealCol(shown) : -1;
        const bool clipped = clip && !(shown >= clip->Left && shown <= clip->Right && tr >= clip->Top && tr <= clip->Bottom);
        bool inside = apply && onGrid && !clipped;
        if (inside && gate) {
            inside = gate(shown, tr, cell->Cell);
            if (alive.Gone()) return {reach, first};
        }
        if (inside) {
            // A block of the grid that a placed cell lands in is split first,
            // as MergeCells does: its other cells would name a base the
            // stream overwrote.  The stream's own blocks are merged at the
            // end, so every block met here is the grid's.
            if (g.IsMergedCell(tc, tr)) g.SplitCells(tc, tr);
            if (!alive.Gone()) g.SetCellText(tc, tr, cell->Cell);
            if (alive.Gone()) return {reach, first};
            placedBox = {std::min(placedBox.Left, shown), std::min(placedBox.Top, tr), std::max(placedBox.Right, shown),
                         std::max(placedBox.Bottom, tr)};
        }
        // A plain placed cell may stand where the grid had a block of one shown cell.
        bool plainCell = true;
        if (cell->HasProp) {
            prop->HasGraphic = false;
            if (inside) {
                // The new record's look may free the grid (the read stops) or
                // cut the cell (its records are read and passed over).
                const gridbase::TCellProperties* own = g.GetCellProperties(tc, tr);
                if (alive.Gone()) return {reach, first};
                inside = own != nullptr;
                if (own) {
                    CopyCellProperties(*prop->CellProperties(), *own);
                    DefaultLeftOutValues(*prop->CellProperties());
                }
            }
            ReadRecord(stream, prop);
            if (inside) {
                prop->CellProperties()->SetOwnerCol(tc);
                prop->CellProperties()->SetOwnerRow(tr);
                gridbase::TCellProperties* placed = g.FindCellProperties(tc, tr);
                CopyCellProperties(*placed, *prop->CellProperties());
                plainCell = placed->IsBaseCell() && placed->CellSpanX() <= 0 && placed->CellSpanY() <= 0;
                if (placed->IsBaseCell() && !plainCell)
                    placedBlocks.push_back({shown, tr, tc, std::max(0, placed->CellSpanX()), std::max(0, placed->CellSpanY())});
                placed->SetIsBaseCell(true);
                placed->SetCellSpanX(-1);
                placed->SetCellSpanY(-1);
            }
            if (prop->HasGraphic) {
                // The writer leaves out an empty text: the reused record
                // starts blank, so that no value comes from the graphic before.
                static const grid::TCellGraphic blank;
                graphicIO->CellGraphic()->Assign(&blank);
                ReadRecord(stream, graphicIO);
                const grid::TCellType type = graphicIO->CellGraphic()->CellType();
                const bool bitmap = type == grid::TCellType::ctBitmap || type == grid::TCellType::ctBitButton;
                const bool list = type == grid::TCellType::ctRadio || type == grid::TCellType::ctImages;
                // The receivers are reused: an image the record leaves out
                // (an empty one) must not come from the cell before.
                if (bitmap) {
                    bmpIO->Bitmap()->Bitmap().Assign(&noBitmap);
                    ReadRecord(stream, bmpIO);
                }
                if (type == grid::TCellType::ctIcon) {
                    iconIO->Icon()->Reset();
                    ReadRecord(stream, iconIO);
                } else if (type == grid::TCellType::ctPicture) {
                    picIO->Picture()->Reset();
                    ReadRecord(stream, picIO);
                } else if (type == grid::TCellType::ctFilePicture) {
                    filePicIO->Picture()->SetFilename("");
                    ReadRecord(stream, filePicIO);
                }
                std::vector<int> imageIndexes;
                if (list) {
                    slIO->Strings()->Clear();
                    ReadRecord(stream, slIO);
                    // Converted on the checking pass too: a bad index refuses
                    // the stream before any cell changes.
                    if (type == grid::TCellType::ctImages)
                        for (int i = 0; i < slIO->Strings()->Count(); ++i)
                            imageIndexes.push_back(rtl::StrToInt(slIO->Strings()->Strings(i)));
                }
                if (inside && alive.Gone()) return {reach, first};
                grid::TCellGraphic* target = inside ? g.CreateCellGraphic(tc, tr) : nullptr;
                if (alive.Gone()) return {reach, first};
                // No graphic is made where a handler moved the rows meanwhile:
                // the cell is passed over, as a cut one.
                if (target) {
                    if (type == grid::TCellType::ctImages) {
                        target->SetMultiImage(tc, tr, 0, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop, {});
                        auto* indexes = dynamic_cast<gridbase::TIntList*>(target->CellBitmap());
                        for (int index : imageIndexes) indexes->Add(index);
                    } else if (type == grid::TCellType::ctRadio) {
                        auto* captions = new rtl::TStringList;
                        captions->Assign(slIO->Strings());
                        target->SetCellBitmap(captions);
                        target->SetCellCreated(true);
                    }
                    target->Assign(graphicIO->CellGraphic());
                    if (bitmap) {
                        auto* b = new gui::TBitmap;
                        b->Assign(&bmpIO->Bitmap()->Bitmap());
                        target->SetCellBitmap(b);
                        target->SetCellCreated(true);
                    } else if (type == grid::TCellType::ctIcon) {
                        auto* icon = new gui::TIcon;
                        icon->Assign(&iconIO->Icon()->Icon());
                        target->SetCellIcon(icon);
                        target->SetCellCreated(true);
                    } else if (type == grid::TCellType::ctPicture) {
                        auto* picture = new gui::TPicture;
                        picture->Assign(&picIO->Picture()->Picture());
                        target->SetCellBitmap(picture);
                        target->SetCellCreated(true);
                    } else if (type == grid::TCellType::ctFilePicture) {
                        auto* picture = new gridbase::TFilePicture;
                        target->SetCellBitmap(picture);
                        target->SetCellCreated(true);
                        // A file that is gone keeps its name; the cell then
                        // draws nothing until the file is back.
                        try {
                            picture->SetFilename(filePicIO->Picture()->Filename());
                        } catch (const std::exception&) {
                        }
                    }
                }
            }
        }
        if (inside && plainCell && blocksBefore.count({shown, tr})) placedBlocks.push_back({shown, tr, tc, 0, 0});
    }
    if (alive.Gone()) return {reach, first};
    if (!apply) CheckAllCellsRead(*head, cellsRead);
    if (apply) MergePlacedBlocks(g, placedBlocks, placedBox, blocksBefore);
    if (alive.Gone()) return {reach, first};
    if (whole && apply && firstCell) SetExtents(g, {0, 0}, w, h);
    if (whole && int64_t{reach.X} * reach.Y > kMaxGridFileCells)
        throw grid::ZEziDoroZezuz("Invalid cell stream: a grid of " + std::to_string(reach.X) + " x " +
                                  std::to_string(reach.Y) + " cells");
    return {reach, first};
}

} // namespace

namespace {

// The whole stream is read once before the grid is touched: a truncated or
// damaged stream raises with the grid as it was.  at as ReadCellRecords.
// beforeLoad (or, when it is empty, grow with the cells checked) runs
// once the stream has read through.
void LoadStreamCells(grid::TExStringGrid& g, const gui::TPoint* at, rtl::TStream& stream,
               const std::function<void()>& beforeLoad, const gui::TRect* clip,
               const std::function<void(const TStreamCells&)>& grow = {}, const TCellGate& gate = {})
{
    const int64_t start = stream.Position();
    const TStreamCells checked = ReadCellRecords(g, at, stream, false);
    stream.SetPosition(start);
    const rtl::TFreeWatch alive(&g);
    if (beforeLoad) beforeLoad();
    else if (grow) grow(checked);
    if (!alive.Gone()) ReadCellRecords(g, at, stream, true, checked, clip, gate);
}

// A block placed at point inside the grid that reaches past its data rows
// or columns grows the grid as a paste does (where Navigation lets a paste
// grow it): the new rows and columns go before the footer rows and the
// fixed right columns, which stay last.  A block none of whose columns or
// rows meet the grid's writes no cell, and grows nothing.
void GrowForBlock(grid::TExStringGrid& g, gui::TPoint point, const TStreamCells& cells)
{
    const grid::TNavigation* nav = g.Navigation();
    const int64_t cols = int64_t{cells.Reach.X} - cells.First.X, rows = int64_t{cells.Reach.Y} - cells.First.Y;
    const auto meets = [](int64_t at, int64_t span, int count) { return at < count && at + span > 0; };
    if (!meets(point.X, cols, g.ColCount()) || !meets(point.Y, rows, g.RowCount())) return;
    int64_t addCols = 0, addRows = 0;
    if (nav->AllowClipboardColGrow() && point.X >= 0 && point.X < g.ColCount())
        addCols = std::max<int64_t>(0, point.X + cols - (g.ColCount() - g.FixedRightCols()));
    if (nav->AllowClipboardRowGrow() && point.Y >= 0 && point.Y < g.RowCount())
        addRows = std::max<int64_t>(0, point.Y + rows - (g.RowCount() - g.FooterRowCount()));
    if (addCols == 0 && addRows == 0) return;
    // Refused whole, before either count changes.
    CheckGridFileLimits(g.ColCount() + addCols, g.RowCount() + addRows);
    const rtl::TFreeWatch alive(&g);
    g.AddDataCols(static_cast<int>(addCols));
    if (!alive.Gone()) g.AddDataRows(static_cast<int>(addRows));
}

} // namespace

void LoadAtPointFromBinStream(grid::TExStringGrid& g, gui::TPoint point, rtl::TStream& stream,
                              const std::function<void()>& beforeLoad, const gui::TRect* clip, const TCellGate& gate)
{
    // A load of its own (a paste holds its own from beforeLoad on): one
    // started inside another load into the grid, an Assign's, is refused
    // before the grid changes.
    std::optional<TRunningLoad> running;
    if (!beforeLoad) running.emplace(g);
    LoadStreamCells(g, &point, stream, beforeLoad, clip,
                    [&g, point](const TStreamCells& cells) { GrowForBlock(g, point, cells); }, gate);
}

void ReadBinStreamHeader(rtl::TStream& stream, TGridPropIO* header) { ReadRecord(stream, header); }

namespace {

bool StreamHoldsWholeGrid(rtl::TStream& stream)
{
    const int64_t start = stream.Position();
    rtl::TComponent owner(nullptr);
    auto* head = new TGridPropIO(&owner);
    ReadRecord(stream, head);
    stream.SetPosition(start);
    return head->FullGrid;
}

// The node count follows the node cells a whole grid's stream brought.
void CountStreamNodes(grid::TExStringGrid& g)
{
    int nodes = 0;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.GetCellType(0, r) == grid::TCellType::ctNode) ++nodes;
    g.SetNumNodes(nodes);
    if (nodes > 0) g.RepaintCol(0);
}

} // namespace

void LoadFromBinStream(grid::TExStringGrid& g, rtl::TStream& stream)
{
    // A handler (of the modes' end, a cell's load, the footers, the change
    // notice) may free the grid: the load then stops and touches nothing.
    const rtl::TFreeWatch alive(&g);
    // The cells are loaded whole before a change handler hears of it.
    {
        rtl::TRestoreWhileThere quiet(alive, g.CellChangeNoticesHeld(), true);
        // A whole grid's stream replaces the table: the grid's modes end
        // once the stream is known to be whole, with the grid recorded
        // first (ending them calls out: a raise there gives it back).  A
        // rectangle's stream only places its cells: grouping, hidden rows
        // and the history stay.
        const bool wholeGrid = StreamHoldsWholeGrid(stream);
        std::optional<TRunningLoad> running;
        std::optional<TLoadTakeBack> takeBack;
        if (wholeGrid) takeBack.emplace(g, TLoadKind::AddsToTable);
        else running.emplace(g);
        if (alive.Gone()) return;
        LoadStreamCells(g, nullptr, stream, [&g, &alive, wholeGrid] {
            if (wholeGrid && !alive.Gone()) g.ResetModes();
        }, nullptr);
        if (alive.Gone()) return;
        if (wholeGrid) {
            CountStreamNodes(g);
            if (alive.Gone()) return;
            takeBack->Keep();
        }
    }
    g.CellsChanged(gui::TRect{0, 0, g.ColCount(), g.RowCount()});
}

void LoadFromBinFile(grid::TExStringGrid& g, const std::string& fileName)
{
    rtl::TMemoryStream mem;
    {
        rtl::TFileStream file(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
        CheckGridFileSize(fileName, file.Size(), "Invalid cell stream");
        mem.CopyFrom(file, 0);
    }
    mem.SetPosition(0);
    LoadFromBinStream(g, mem);
}

} // namespace gridio
