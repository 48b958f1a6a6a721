// The program-drawn tree view and the splitter bar.
#include "platform/gui/TreeView.h"
#include "platform/rtl/Destruction.h"

#include <algorithm>

namespace gui {

namespace {

// Horizontal step per tree level; Paint and MouseDown also use it as the width of the +/- zone
// left of each node's text.
constexpr int Indent = 16;

// Appends node's children depth-first, each followed by its subtree only when expanded, giving the
// top-to-bottom order of shown rows; node itself is never added, so the hidden root stays out.
void Collect(const TTreeNode& node, std::vector<TTreeNode*>& out)
{
    for (int i = 0; i < node.Count(); ++i) {
        TTreeNode* c = node.Item(i);
        out.push_back(c);
        if (c->Expanded) Collect(*c, out);
    }
}

} // namespace

TTreeView::TTreeView(rtl::TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

TTreeView::~TTreeView() = default;

// A null parent attaches the node to FRoot, but FParent stays null, so top-level nodes report no
// Parent, and FullCollapse relies on that to stop climbing. The parent's list owns the node.
TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text)
{
    TTreeNode* p = parent ? parent : &FRoot;
    auto node = std::make_unique<TTreeNode>();
    node->Text = text;
    node->FParent = parent;
    p->FChildren.push_back(std::move(node));
    Changed();
    return p->FChildren.back().get();
}

// The selected node, if any, is destroyed here, so FSelected is reset along with the scroll row.
void TTreeView::Clear()
{
    FRoot.FChildren.clear();
    FSelected = nullptr;
    FTopRow = 0;
    Changed();
}

void TTreeView::EndUpdate()
{
    if (FUpdating > 0) --FUpdating;
    Changed();
}

void TTreeView::Changed()
{
    if (FUpdating == 0) Invalidate();
}

// Only nodes with children get the flag; leaves keep theirs, but the recursion still visits every
// level.
void TTreeView::SetExpandedAll(TTreeNode* node, bool expanded)
{
    for (int i = 0; i < node->Count(); ++i) {
        TTreeNode* c = node->Item(i);
        if (c->Count() > 0) c->Expanded = expanded;
        SetExpandedAll(c, expanded);
    }
}

void TTreeView::FullExpand()
{
    SetExpandedAll(&FRoot, true);
    Changed();
}

void TTreeView::FullCollapse()
{
    SetExpandedAll(&FRoot, false);
    FTopRow = 0;
    // A selection inside a collapsed branch moves to its top-level node.
    while (FSelected && FSelected->Parent()) FSelected = FSelected->Parent();
    Changed();
}

std::vector<TTreeNode*> TTreeView::VisibleNodes() const
{
    std::vector<TTreeNode*> rows;
    Collect(FRoot, rows);
    return rows;
}

// Expanding every ancestor first puts the node among VisibleNodes, so its row index is real. The
// row is then kept in view: with 4 rows shown, selecting row 10 from FTopRow 0 gives FTopRow 10 -
// 4 + 1 = 7, its last shown row.
void TTreeView::SetSelected(TTreeNode* node)
{
    FSelected = node;
    if (node) {
        // Open the branch and scroll the row into view.
        for (TTreeNode* p = node->Parent(); p; p = p->Parent()) p->Expanded = true;
        const std::vector<TTreeNode*> rows = VisibleNodes();
        const int row = static_cast<int>(std::find(rows.begin(), rows.end(), node) - rows.begin());
        const int shown = std::max(1, ClientHeight() / FRowHeight);
        if (row < FTopRow) FTopRow = row;
        if (row >= FTopRow + shown) FTopRow = row - shown + 1;
    }
    Changed();
}

TTreeNode* TTreeView::TopItem() const
{
    const std::vector<TTreeNode*> rows = VisibleNodes();
    return FTopRow < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(FTopRow)] : nullptr;
}

// A node that is not shown (collapsed away, or null) resets the scroll to the top.
void TTreeView::SetTopItem(TTreeNode* node)
{
    const std::vector<TTreeNode*> rows = VisibleNodes();
    const auto it = std::find(rows.begin(), rows.end(), node);
    FTopRow = it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
    Changed();
}

// x is unused, so a row is hit across the whole width; y >= 0 is needed because integer division
// maps small negative y to row FTopRow.
TTreeNode* TTreeView::GetNodeAt(int, int y) const
{
    const std::vector<TTreeNode*> rows = VisibleNodes();
    const int row = FTopRow + y / FRowHeight;
    return y >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

void TTreeView::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    const std::vector<TTreeNode*> rows = VisibleNodes();
    int y = 0;
    for (std::size_t i = static_cast<std::size_t>(FTopRow); i < rows.size() && y < ClientHeight(); ++i) {
        TTreeNode* n = rows[i];
        const int x = 2 + n->Level() * Indent;
        if (n->Count() > 0) {
            // The +/- box.
            const TRect box(x + 2, y + FRowHeight / 2 - 4, x + 11, y + FRowHeight / 2 + 5);
            c->Pen()->SetColor(clGray);
            c->Brush()->SetColor(clWindow);
            c->Rectangle(box);
            c->Pen()->SetColor(clBlack);
            // A 9 by 9 box centred on the row; the middle line is the minus, and a collapsed node
            // adds the vertical stroke that makes a plus.
            c->MoveTo(box.Left + 2, box.Top + 4);
            c->LineTo(box.Right - 2, box.Top + 4);
            if (!n->Expanded) {
                c->MoveTo(box.Left + 4, box.Top + 2);
                c->LineTo(box.Left + 4, box.Bottom - 2);
            }
        }
        const int tx = x + Indent;
        const int tw = c->TextWidth(n->Text) + 4;
        const bool sel = n == FSelected;
        c->Brush()->SetColor(sel ? clHighlight : Color());
        if (sel) c->FillRect(TRect(tx, y, tx + tw, y + FRowHeight));
        // A clear brush keeps TextOut from painting a background over the highlight; solid is
        // restored for the next row's box.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(sel ? clHighlightText : clWindowText);
        c->TextOut(tx + 2, y + (FRowHeight - c->TextHeight("Ag")) / 2, n->Text);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        y += FRowHeight;
    }
}

// Clicks split by x: on a node with children the Indent-wide zone left of the text toggles it,
// anything further left is ignored, and only the text area selects and fires OnClick.
void TTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft) return;
    TTreeNode* n = GetNodeAt(x, y);
    if (!n) return;
    const int left = 2 + n->Level() * Indent;
    if (n->Count() > 0 && x >= left && x < left + Indent) {
        n->Expanded = !n->Expanded;
        Changed();
        return;
    }
    if (x < left + Indent) return;
    SetSelected(n);
    if (const auto handler = OnClick) handler(this);
}

bool TTreeView::DoMouseWheel(TShiftState, int wheelDelta, TPoint)
{
    const int rows = static_cast<int>(VisibleNodes().size());
    const int shown = std::max(1, ClientHeight() / FRowHeight);
    // Any positive delta scrolls up three rows, any other down three; the clamp keeps the last
    // page full, e.g. 10 rows with 4 shown stop FTopRow at 6.
    FTopRow = std::clamp(FTopRow - (wheelDelta > 0 ? 3 : -3), 0, std::max(0, rows - shown));
    Changed();
    return true;
}

// ------------------------------------------------------------------ splitter

TSplitter::TSplitter(rtl::TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 4, 100);
    SetAlign(TAlign::alLeft);
    SetCursor(crHSplit);
    // Moves keep coming to the bar while it is dragged.
    FControlStyle.Include(TControlStyleItem::csCaptureMouse);
}

// The first visible left-aligned sibling whose right edge touches the bar's left edge; null when
// none or no parent.
TControl* TSplitter::Neighbour() const
{
    TWinControl* p = Parent();
    if (!p) return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c != this && c->Visible() && c->Align() == TAlign::alLeft && c->Left() + c->Width() == Left())
            return c;
    }
    return nullptr;
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(clBtnFace);
    Canvas()->FillRect(TRect(0, 0, Width(), Height()));
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TGraphicControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    if (button != TMouseButton::mbLeft) return;
    FDown = true;
    FDownX = x;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TGraphicControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    if (!FDown) return;
    TControl* n = Neighbour();
    if (!n || x == FDownX) return;
    // Width grows by the pointer's offset from the press point in the bar's coordinates: width
    // 100, pressed at x 2, moved to x 12 gives 110. FMinSize is a floor with no upper limit;
    // OnMoved fires only on a real change.
    const int w = std::max(FMinSize, n->Width() + x - FDownX);
    if (w == n->Width()) return;
    n->SetWidth(w);
    if (const auto handler = OnMoved) handler(this);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The drag ends also when OnMouseUp raises: a later move with no
    // button held sizes nothing.
    FDown = false;
    TGraphicControl::MouseUp(button, shift, x, y);
}

} // namespace gui
