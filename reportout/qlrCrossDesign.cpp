// The cross-tab's design view: a sample matrix drawn with every template in
// place, the grid of template edges, dropping objects into templates and
// resizing columns and rows by dragging their edges.
#include <algorithm>
#include <cmath>

#include "platform/gui/Controls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "report/qlrDMPClass.h"
#include "report/qlrRes.h"
#include "reportout/qlrCross.h"

namespace qlr {

// Folds a coordinate into the first grid line within 1 unit of it, otherwise starts a new line. A
// joined line takes the newest coordinate, so it can drift: a line at 100 joined by 100.4 moves to
// 100.4, and can then accept 101.2 because that is only 0.8 away.
void TqlrGridLines::Add(TqlrComponent* obj, long double coord)
{
    for (TqlrGridLineItem& item : FItems)
        if (std::fabs(static_cast<double>(item.Coord - coord)) < 1) {
            item.Coord = coord;
            item.Objects.push_back(obj);
            return;
        }
    FItems.push_back({coord, {obj}});
}

namespace {

bool IsDMP(const TqlrComponent* c) { return dynamic_cast<const TqlrDMPMemoView*>(c) != nullptr; }

// Places a template at its header or cell bounds shifted by the matrix origin (x, y). A dot-matrix
// template is moved one character right and down and made one character smaller. For example, Left
// 10, Width 50 and x 100 give 110 and 50, or 110 + fr1CharX and 50 - fr1CharX for dot-matrix.
void PlaceTemplate(TqlrCustomMemoView* m, const TqlrCrossRect& b, long double x, long double y)
{
    long double l = b.Left + x, t = b.Top + y, w = b.Width, h = b.Height;
    if (IsDMP(m)) {
        l += fr1CharX;
        t += fr1CharY;
        w -= fr1CharX;
        h -= fr1CharY;
    }
    m->SetLeftDirect(l);
    m->SetTopDirect(t);
    m->SetWidthDirect(w);
    m->SetHeightDirect(h);
}

// A dot-matrix template goes back half a character up and left with its
// size before the adjustment.
void PutBack(TqlrCustomMemoView* m, const TqlrCrossRect& b, long double x, long double y)
{
    // Other templates keep the geometry PlaceTemplate gave them.
    if (!IsDMP(m)) return;
    m->SetLeftDirect(b.Left + x - fr1CharX / 2);
    m->SetTopDirect(b.Top + y - fr1CharY / 2);
    m->SetWidthDirect(b.Width);
    m->SetHeightDirect(b.Height);
}

} // namespace

// The extents only grow, and DrawCross starts them at its offsets. The farthest right and bottom
// absolute edges of the placed templates therefore become the sample's size once the offsets are
// subtracted.
void TqlrCustomCrossView::Grow(TqlrComponent* obj)
{
    FExtentX = std::max(FExtentX, obj->AbsLeft() + obj->Width());
    FExtentY = std::max(FExtentY, obj->AbsTop() + obj->Height());
}

// Visits a template and, recursively, the objects inside it. Drawing happens only while DrawCross
// holds a canvas; a measuring pass with no canvas still fills the grids and FAllMemos.
void TqlrCustomCrossView::DrawTemplate(TqlrComponent* obj, bool nested)
{
    if (nested) {
        // A child partly outside its template is moved inside it.
        if (TqlrComponent* p = obj->Parent()) {
            // Clamps the child into its parent. In a parent 50 wide, a child 20 wide at Left 40
            // moves to min(40, 30) = 30. A child wider than its parent goes to 0.
            obj->SetLeftDirect(std::max<long double>(0, std::min(obj->Left(), p->Width() - obj->Width())));
            obj->SetTopDirect(std::max<long double>(0, std::min(obj->Top(), p->Height() - obj->Height())));
        }
    }
    if (FDrawCanvas) {
        if (auto* rc = dynamic_cast<TqlrReportComponent*>(obj)) {
            rc->Draw(FDrawCanvas, FDrawScaleX, FDrawScaleY, FDeviceX, FDeviceY);
            if (!rc->OnBeforePrint.empty()) {
                // The mark of an object with a before-print script.
                gui::TCanvas* c = FDrawCanvas;
                c->Pen()->SetColor(gui::clRed);
                c->Pen()->SetStyle(gui::TPenStyle::psSolid);
                c->Pen()->SetWidth(1);
                // Four vertical strokes, one unit apart, starting two units right of the object's
                // corner. Their lengths in units are taken from the array (7, 5, 3, 1), each
                // starting one unit below the top, all scaled to the device.
                const long double x = FDeviceX + obj->AbsLeft() * FDrawScaleX,
                                  y = FDeviceY + obj->AbsTop() * FDrawScaleY;
                const int lengths[] = {7, 5, 3, 1};
                for (int i = 0; i < 4; ++i) {
                    const int px = static_cast<int>(std::lround(x + (2 + i) * FDrawScaleX));
                    c->MoveTo(px, static_cast<int>(std::lround(y + FDrawScaleY)));
                    c->LineTo(px, static_cast<int>(std::lround(y + (1 + lengths[i]) * FDrawScaleY)));
                }
            }
        }
    }
    // Only the right and bottom edges of top-level templates join the grids, so only those edges
    // can be dragged; objects inside templates never can.
    if (!nested) {
        FGridX.Add(obj, obj->AbsLeft() + obj->Width());
        FGridY.Add(obj, obj->AbsTop() + obj->Height());
    }
    // Parents are listed before their children. ContainerAdd relies on Parent() to tell templates
    // from the objects inside them.
    FAllMemos.push_back(obj);
    for (TqlrComponent* child : obj->Objects()) DrawTemplate(child, true);
}

// Each header template temporarily shows its node's sample value while it is placed and drawn. Its
// own text is restored afterwards and any dot-matrix geometry is put back, so the template keeps
// its design-time text.
void TqlrCustomCrossView::DrawTree(TqlrCrossHeader* tree, long double x, long double y)
{
    for (TqlrCrossHeader* node : tree->AllItems()) {
        TqlrCustomMemoView* m = node->FMemo;
        const std::string text = m->Text();
        m->SetText(rtl::VarToStr(node->FValue));
        PlaceTemplate(m, node->FBounds, x, y);
        // The extent grows even for a hidden template, so hidden headers still count toward the
        // sample's size.
        Grow(m);
        if (m->Visible()) DrawTemplate(m, false);
        m->SetText(text);
        PutBack(m, node->FBounds, x, y);
    }
}

// Draws one cell template for every pair of terminal row and column headers. A cell's bounds take
// the column's horizontal span and the row's vertical span.
void TqlrCustomCrossView::DrawCells(long double x, long double y)
{
    const std::vector<TqlrCrossHeader*> rows = FRowHeader->TerminalItems(), cols = FColumnHeader->TerminalItems();
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        TqlrCrossHeader* r = rows[ri];
        for (std::size_t ci = 0; ci < cols.size(); ++ci) {
            TqlrCrossHeader* c = cols[ci];
            int level = 0, rowPos = static_cast<int>(ri), colPos = static_cast<int>(ci);
            // With several cell levels, side-by-side cells take the level and the value's column
            // position from the column header; otherwise both come from the row header.
            if (FCellLevels > 1 && PlainCells) {
                level = c->FCellIndex;
                colPos = c->FIndex;
            } else if (FCellLevels > 1) {
                level = r->FCellIndex;
                rowPos = r->FIndex;
            }
            TqlrCustomMemoView* m = CellTemplate(r->FTotalIndex, c->FTotalIndex, level);
            TqlrCustomMemoView* format = CellMemos(level);
            // A cell with no template or no format template for its level is skipped.
            if (!m || !format) continue;
            m->SetVisible(true);
            // Sample cells are always shown and are marked as not deletable or editable in the
            // designer.
            TqlrRestrictions rs = m->Restrictions();
            rs.Include(TqlrRestriction::rfDontDelete);
            rs.Include(TqlrRestriction::rfDontEdit);
            m->SetRestrictions(rs);
            m->SetText(CrossText(m, GetValue(rowPos, colPos, level), format->DisplayFormat()));
            const TqlrCrossRect b{c->FBounds.Left, r->FBounds.Top, c->FBounds.Width, r->FBounds.Height};
            PlaceTemplate(m, b, x, y);
            Grow(m);
            DrawTemplate(m, false);
            PutBack(m, b, x, y);
        }
    }
}

// Rebuilds the grids, FAllMemos and the extents on every call. It then fills a one-entry sample
// matrix whose headers read "[field]" and whose cells hold 0, and draws the corner, the headers
// and the cells from the given offsets. It returns the sample's size. A null canvas measures
// without drawing.
TqlrCrossSize TqlrCustomCrossView::DrawCross(gui::TCanvas* canvas, long double scaleX, long double scaleY,
                                             long double offsetX, long double offsetY)
{
    FGridX.Clear();
    FGridY.Clear();
    FAllMemos.clear();
    // Starting the extents at the offsets makes an empty sample measure 0 by 0.
    FExtentX = offsetX;
    FExtentY = offsetY;
    // An invalid cross returns a zero size with the grids already emptied, so no edge can be
    // dragged.
    if (!IsCrossValid()) return {};
    FDrawCanvas = canvas;
    FDrawScaleX = scaleX;
    FDrawScaleY = scaleY;
    BeginMatrix();
    UpdateMemoNames();
    TqlrVariantArray rows, cols, cells;
    for (int i = 0; i < FRowLevels; ++i)
        rows.push_back(rtl::Variant("[" + (i < FRowFields->Count() ? (*FRowFields)[i] : std::string()) + "]"));
    for (int i = 0; i < FColumnLevels; ++i)
        cols.push_back(rtl::Variant("[" + (i < FColumnFields->Count() ? (*FColumnFields)[i] : std::string()) + "]"));
    for (int i = 0; i < FCellLevels; ++i) cells.push_back(rtl::Variant(0));
    AddValue(rows, cols, cells);
    EndMatrix();
    if (FCorner->FVisible) DrawTree(FCorner.get(), offsetX, offsetY);
    // Column headers start right of the row-header width, row headers start below the
    // column-header height, and the cells start where both begin.
    if (FColumnHeader->FVisible) DrawTree(FColumnHeader.get(), offsetX + RowHeaderWidth(), offsetY);
    if (FRowHeader->FVisible) DrawTree(FRowHeader.get(), offsetX, offsetY + ColumnHeaderHeight());
    DrawCells(offsetX + RowHeaderWidth(), offsetY + ColumnHeaderHeight());
    // Cleared so later measuring calls draw nothing.
    FDrawCanvas = nullptr;
    return {FExtentX - offsetX, FExtentY - offsetY};
}

// Measures at the same origin that Draw uses: 20 units inside the view, plus two characters across
// and one down for dot-matrix. This keeps the grids and FAllMemos in the coordinates of the drawn
// sample. It uses the last drawing scale.
TqlrCrossSize TqlrCustomCrossView::MeasureSample()
{
    const long double dx = DotMatrix ? 2 * fr1CharX : 0, dy = DotMatrix ? fr1CharY : 0;
    return DrawCross(nullptr, FDrawScaleX, FDrawScaleY, AbsLeft() + 20 + dx, AbsTop() + 20 + dy);
}

void TqlrCustomCrossView::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                               long double offsetY)
{
    FDrawScaleX = scaleX;
    FDrawScaleY = scaleY;
    // The view is sized to the sample plus a 20-unit margin on each side; a zero-sized sample
    // leaves the size unchanged.
    const TqlrCrossSize s = MeasureSample();
    if (s.X > 0 && s.Y > 0) {
        SetWidthDirect(s.X + 40);
        SetHeightDirect(s.Y + 40);
    }
    SetColor(gui::clWhite);
    TqlrView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    // DrawTemplate maps unit coordinates to the device through these offsets, so they must be set
    // before the drawing pass.
    FDeviceX = offsetX;
    FDeviceY = offsetY;
    const long double dx = DotMatrix ? 2 * fr1CharX : 0, dy = DotMatrix ? fr1CharY : 0;
    DrawCross(canvas, scaleX, scaleY, AbsLeft() + 20 + dx, AbsTop() + 20 + dy);
    const int image = dynamic_cast<TqlrDBCrossView*>(this) ? 49 : 42;
    try {
        gui::TImageList& images = GetResources().GetObjectImages();
        // The icon is drawn only when the image list holds that index.
        if (image < images.Count())
            images.Draw(canvas, FX, FY + static_cast<int>(std::lround(2 * scaleY)), image);
    } catch (const rtl::Exception&) {
        // A program without the designer images draws no icon.
    }
}

// Accepts a dropped object into the first top-level template whose rectangle, edges included,
// contains the object's absolute top-left corner. It refuses null, cross-tabs and subreports. The
// object becomes a child of that template at a relative position.
bool TqlrCustomCrossView::ContainerAdd(TqlrComponent* obj)
{
    if (!obj || dynamic_cast<TqlrCustomCrossView*>(obj) || dynamic_cast<TqlrSubreport*>(obj)) return false;
    // Re-measures so that FAllMemos lists the templates as they are now.
    MeasureSample();
    const long double x = obj->AbsLeft(), y = obj->AbsTop();
    for (TqlrComponent* t : FAllMemos) {
        if (t->Parent()) continue;  // templates only, not the objects inside them
        if (x < t->Left() || x > t->Left() + t->Width() || y < t->Top() || y > t->Top() + t->Height()) continue;
        // Gets the smallest tag of 1 or more not used by any object inside a template. With tags
        // {1, 2, 4} in use, the new object gets 3 and the name suffix "Object3".
        std::vector<long long> used;
        for (TqlrComponent* m : FAllMemos)
            for (TqlrComponent* c : m->Objects()) used.push_back(c->Tag());
        long long tag = 1;
        while (std::find(used.begin(), used.end(), tag) != used.end()) ++tag;
        if (obj->Owner()) obj->Owner()->RemoveComponent(obj);
        obj->SetParent(t);
        obj->SetLeftDirect(x - t->Left());
        obj->SetTopDirect(y - t->Top());
        obj->SetTag(tag);
        obj->SetName(Name() + "Object" + std::to_string(tag));
        return true;
    }
    return false;
}

// Starts an edge drag when the press is within 2 units of a template's right or bottom edge and
// inside that template's span along the edge. Pixels become units by dividing by the scale: at
// scale 2, x 201 is 100.5, which is near an edge at 100. The last hit wins, and bottom edges are
// tested after right edges. The result tells the caller whether the press was taken.
bool TqlrCustomCrossView::ContainerMouseDown(gui::TControl*, int x, int y)
{
    MeasureSample();
    FFirstMousePos = FLastMousePos = gui::TPoint{x, y};
    FGridUsed = nullptr;
    FMovingObjects = -1;
    const long double ux = x / FDrawScaleX, uy = y / FDrawScaleY;
    for (int i = 0; i < FGridX.Count(); ++i)
        for (TqlrComponent* c : FGridX.Items(i).Objects)
            if (std::fabs(static_cast<double>(c->AbsLeft() + c->Width() - ux)) <= 2 && uy >= c->AbsTop() &&
                uy <= c->AbsTop() + c->Height()) {
                FGridUsed = &FGridX;
                FMovingObjects = i;
            }
    for (int i = 0; i < FGridY.Count(); ++i)
        for (TqlrComponent* c : FGridY.Items(i).Objects)
            if (std::fabs(static_cast<double>(c->AbsTop() + c->Height() - uy)) <= 2 && ux >= c->AbsLeft() &&
                ux <= c->AbsLeft() + c->Width()) {
                FGridUsed = &FGridY;
                FMovingObjects = i;
            }
    FMouseDown = FGridUsed != nullptr;
    return FMouseDown;
}

// While dragging, each move adds the pixel step since the previous move to the width, or height,
// of every template on the held grid line. Otherwise it only sets the hover cursor.
void TqlrCustomCrossView::ContainerMouseMove(gui::TControl* sender, int x, int y)
{
    if (FDrawScaleX == 0 || FDrawScaleY == 0) return;
    // The held index is checked against the current line count before use.
    if (FMouseDown && FGridUsed && FMovingObjects >= 0 && FMovingObjects < FGridUsed->Count()) {
        const int d = FGridUsed == &FGridX ? x - FLastMousePos.X : y - FLastMousePos.Y;
        for (TqlrComponent* c : FGridUsed->Items(FMovingObjects).Objects) {
            if (FGridUsed == &FGridX)
                c->SetWidthDirect(c->Width() + d);
            else
                c->SetHeightDirect(c->Height() + d);
        }
        // Remembering the position makes each move add only its own step, not the distance from
        // the press.
        FLastMousePos = gui::TPoint{x, y};
        return;
    }
    // Hover uses the same edge test as a press. A bottom edge is tested last, so its
    // vertical-split cursor wins where both edges meet.
    MeasureSample();
    const long double ux = x / FDrawScaleX, uy = y / FDrawScaleY;
    gui::TCursor cursor = gui::crDefault;
    for (int i = 0; i < FGridX.Count(); ++i)
        for (TqlrComponent* c : FGridX.Items(i).Objects)
            if (std::fabs(static_cast<double>(c->AbsLeft() + c->Width() - ux)) <= 2 && uy >= c->AbsTop() &&
                uy <= c->AbsTop() + c->Height())
                cursor = gui::crHSplit;
    for (int i = 0; i < FGridY.Count(); ++i)
        for (TqlrComponent* c : FGridY.Items(i).Objects)
            if (std::fabs(static_cast<double>(c->AbsTop() + c->Height() - uy)) <= 2 && ux >= c->AbsLeft() &&
                ux <= c->AbsLeft() + c->Width())
                cursor = gui::crVSplit;
    if (sender) sender->SetCursor(cursor);
}

// Ends any drag. A drag that moved more than 5 pixels on either axis, on an auto-sized cross,
// shows a resize notice. A 3-pixel nudge shows nothing.
void TqlrCustomCrossView::ContainerMouseUp(gui::TControl*, int x, int y)
{
    const bool was = FMouseDown;
    FMouseDown = false;
    FGridUsed = nullptr;
    if (was && AutoSize && (std::abs(x - FFirstMousePos.X) > 5 || std::abs(y - FFirstMousePos.Y) > 5) &&
        gui::Application)
        // pump: the last step of the mouse-up
        gui::Application->MessageBox(GetResources().Get("crResize"), GetResources().Get("mbInfo"),
                                     gui::MB_OK | gui::MB_ICONINFORMATION);
}

} // namespace qlr
