// The cross-tab's header trees and their layout: captions and templates of
// the nodes, measuring headers and cells, and placing every node of the
// column, row and corner trees.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "report/qlrDMPClass.h"
#include "reportout/qlrCross.h"

namespace qlr {

std::string CrossText(const TqlrCustomMemoView* memo, const rtl::Variant& value, const TqlrFormat* format)
{
    try {
        return memo->FormatData(value, format);
    } catch (const rtl::EConvertError&) {
        try {
            return rtl::FloatToStr(value.AsDouble());
        } catch (const rtl::Exception&) {
            return std::string();
        }
    }
}

// ------------------------------------------------------------------ tree nodes

TqlrCrossHeader::TqlrCrossHeader(int cellLevels) : FCellLevels(cellLevels) {}

TqlrCrossHeader::~TqlrCrossHeader()
{
    // The children lie in the root's node memory, which goes with the root.
    for (TqlrCrossHeader* c : FItems) c->~TqlrCrossHeader();
}

std::pmr::memory_resource& TqlrCrossHeader::NodeMemory()
{
    TqlrCrossHeader* root = Root();
    if (!root->FNodeMemory) root->FNodeMemory = std::make_unique<std::pmr::monotonic_buffer_resource>();
    return *root->FNodeMemory;
}

TqlrCrossHeader* TqlrCrossHeader::Append(TqlrCrossHeader* child)
{
    child->FParent = this;
    child->FLevelsCount = FLevelsCount;
    child->FCorner = FCorner;
    child->FView = FView;
    child->FHasCellHeaders = FHasCellHeaders;
    child->FNoLevels = FNoLevels;
    FItems.push_back(child);
    return child;
}

TqlrCrossHeader* TqlrCrossHeader::Root()
{
    TqlrCrossHeader* n = this;
    while (n->FParent) n = n->FParent;
    return n;
}

int TqlrCrossHeader::Depth() const
{
    int d = -1;
    for (const TqlrCrossHeader* n = FParent; n; n = n->FParent) ++d;
    return d;
}

void TqlrCrossHeader::CollectAll(std::vector<TqlrCrossHeader*>& list)
{
    if (FMemo) list.push_back(this);
    for (TqlrCrossHeader* c : FItems) c->CollectAll(list);
}

std::vector<TqlrCrossHeader*> TqlrCrossHeader::AllItems()
{
    std::vector<TqlrCrossHeader*> list;
    CollectAll(list);
    return list;
}

std::vector<TqlrCrossHeader*> TqlrCrossHeader::TerminalItems()
{
    std::vector<TqlrCrossHeader*> list = AllItems();
    std::erase_if(list, [](TqlrCrossHeader* n) { return n->HasChildren(); });
    return list;
}

std::vector<TqlrCrossHeader*> TqlrCrossHeader::IndexItems()
{
    std::vector<TqlrCrossHeader*> list = AllItems();
    std::erase_if(list, [](TqlrCrossHeader* n) { return !n->FIsIndex; });
    return list;
}

rtl::Variant TqlrCrossHeader::GetIndexes() const
{
    std::vector<rtl::Variant> path;
    for (const TqlrCrossHeader* n = this; n->FParent; n = n->FParent) {
        const auto& sib = n->FParent->FItems;
        path.insert(path.begin(), rtl::Variant(static_cast<int>(std::find(sib.begin(), sib.end(), n) - sib.begin())));
    }
    path.resize(static_cast<std::size_t>(std::max(FLevelsCount, 1)), rtl::Variant::Null());
    return rtl::VarArrayOf(path);
}

rtl::Variant TqlrCrossHeader::GetValues() const
{
    std::vector<rtl::Variant> path;
    for (const TqlrCrossHeader* n = this; n->FParent; n = n->FParent) path.insert(path.begin(), n->FValue);
    path.resize(static_cast<std::size_t>(std::max(FLevelsCount, 1)), rtl::Variant::Null());
    return rtl::VarArrayOf(path);
}

int TqlrCrossHeader::Find(const rtl::Variant& value) const
{
    for (; FIndexedChildren < FItems.size(); ++FIndexedChildren)
        FChildByText.emplace(CrossKeyText(FItems[FIndexedChildren]->FValue), static_cast<int>(FIndexedChildren));
    auto it = FChildByText.find(CrossKeyText(value));
    return it == FChildByText.end() ? -1 : it->second;
}

void TqlrCrossHeader::AddValues(const TqlrVariantArray& values, bool unsorted)
{
    DataNode(values, values.size(), unsorted);
}

void TqlrCrossHeader::AddTotal(const TqlrVariantArray& values, int level, const std::string& caption)
{
    TqlrCrossHeader* node = DataNode(values, static_cast<std::size_t>(level), true);
    TqlrCrossHeader* child = node->NewChild();
    child->FValue = rtl::Variant(caption);
    child->FIsTotal = true;
    TqlrCrossHeader* root = Root();
    if (level < static_cast<int>(root->FTotalMemos.size()))
        child->FMemo = root->FTotalMemos[static_cast<std::size_t>(level)];
    child->FTotalIndex = root->FLevelsCount - level;
    node->Append(child);
}

TqlrCrossHeader* TqlrCrossHeader::DataNode(const TqlrVariantArray& values, std::size_t count, bool unsorted)
{
    TqlrCrossHeader* node = this;
    for (std::size_t i = 0; i < count && i < values.size(); ++i) {
        const rtl::Variant& v = values[i];
        // A value's node is the last child where the keys come grouped by
        // their leading levels (unsorted: a run of one value is a node of its
        // own); otherwise the children are searched by their texts. A total
        // is never a value's node, whatever its caption.
        int found = -1;
        if (!node->FItems.empty() && !node->FItems.back()->FIsTotal &&
            CompareCrossKeyValues(node->FItems.back()->FValue, v) == 0)
            found = static_cast<int>(node->FItems.size()) - 1;
        else if (!unsorted)
            found = node->Find(v);
        if (found >= 0 && !node->FItems[static_cast<std::size_t>(found)]->FIsTotal) {
            node = node->FItems[static_cast<std::size_t>(found)];
            continue;
        }
        TqlrCrossHeader* child = node->NewChild();
        TqlrCrossHeader* root = Root();
        if (i < root->FMemos.size()) child->FMemo = root->FMemos[i];
        child->FValue = v;
        node->Append(child);
        node = child;
    }
    return node;
}

TqlrCrossHeader* TqlrCrossHeader::AddCellHeader(const std::vector<TqlrCustomMemoView*>& memos, int index,
                                                int cellIndex)
{
    TqlrCrossHeader* child = NewChild();
    child->FIndex = index;
    child->FCellIndex = cellIndex;
    child->FIsTotal = FIsTotal;
    child->FTotalIndex = FTotalIndex;
    const std::size_t m = static_cast<std::size_t>(cellIndex + FTotalIndex * FCellLevels);
    child->FMemo = m < memos.size() ? memos[m] : (memos.empty() ? nullptr : memos.back());
    child->FValue = child->FMemo ? rtl::Variant(child->FMemo->Text()) : rtl::Variant::Null();
    child->FIsCellHeader = true;
    Append(child);
    child->FIsTotal = FIsTotal;
    return child;
}

TqlrCrossHeader* TqlrCrossHeader::AddCornerItem(TqlrCustomMemoView* memo)
{
    TqlrCrossHeader* child = NewChild();
    child->FMemo = memo;
    child->FValue = memo ? rtl::Variant(memo->Text()) : rtl::Variant::Null();
    return Append(child);
}

TqlrCrossHeader* TqlrCrossColumnHeader::NewChild() { return MakeNode<TqlrCrossColumnHeader>(); }
TqlrCrossHeader* TqlrCrossRowHeader::NewChild() { return MakeNode<TqlrCrossRowHeader>(); }
TqlrCrossHeader* TqlrCrossCorner::NewChild() { return MakeNode<TqlrCrossCorner>(); }

// ------------------------------------------------------------------- measuring

TqlrCrossSize TqlrCustomCrossView::MeasureMemo(TqlrCustomMemoView* memo)
{
    if (OnMeasureMemo) {
        const std::function<TqlrCrossSize(TqlrCustomMemoView*)> measure = OnMeasureMemo;
        TqlrCrossSize measured;
        CallOut([&] { measured = measure(memo); });
        return measured;
    }
    TqlrCrossSize s;
    {
        const auto height = rtl::OnScopeExit([memo, saved = memo->Height()] { memo->SetHeightDirect(saved); });
        memo->SetHeightDirect(10000);
        s = {memo->CalcWidth(), memo->CalcHeight()};
    }
    if (dynamic_cast<TqlrDMPMemoView*>(memo)) {
        s.X += fr1CharX;
        s.Y += fr1CharY;
    }
    if (memo->Rotation() == 90 || memo->Rotation() == 270) std::swap(s.X, s.Y);
    return s;
}

// Measuring texts in the templates for the layout.  Each template's look
// (text, rotation, width) is kept the first time it is changed and put back
// when the layout ends, however it ends: the templates are what later runs
// print from (a handler that freed the view freed them with it: nothing is
// put back then).
//
// With the view's own measurer each size is kept by template, width,
// rotation and text, so that a text many nodes or cells show is measured
// once; a measurer a caller set is asked every time.  Numbers make most of a
// cross-tab's texts, each another text: where the template's font sets every
// digit alike (each digit alone, each pair of digits, and each pair of a
// digit with every other character of the text measure the same whatever
// the digits; checked on the template itself, at that width), a text
// measures as its shape, its digits made 0, so that 100,000 row numbers are
// measured as a handful of shapes.
class TqlrCustomCrossView::TLayoutMeasures {
public:
    explicit TLayoutMeasures(TqlrCustomCrossView& view)
        : FView(view), FAlive(view.FAlive), FCaching(!view.OnMeasureMemo)
    {
    }
    TLayoutMeasures(const TLayoutMeasures&) = delete;
    TLayoutMeasures& operator=(const TLayoutMeasures&) = delete;
    ~TLayoutMeasures()
    {
        if (FAlive && FAlive->Gone()) return;
        for (const TLook& look : FLooks) {
            look.Memo->SetRotation(look.Rotation);
            look.Memo->SetText(look.Text);
            look.Memo->SetWidthDirect(look.Width);
        }
    }
    // The size of text in m at width (upright: at rotation 0).
    TqlrCrossSize Measure(TqlrCustomMemoView* m, long double width, const std::string& text, bool upright)
    {
        if (!FCaching) return MeasureNow(m, width, text, upright);
        TShapeSizes& shape = FSizes[TShape{m, width, upright}];
        const std::string key = KeyOf(shape, m, width, text, upright);
        if (auto it = shape.Sizes.find(key); it != shape.Sizes.end()) return it->second;
        const TqlrCrossSize size = MeasureNow(m, width, text, upright);
        shape.Sizes.emplace(key, size);
        return size;
    }
    // Texts measured by the view's measurer so far.
    std::uint64_t Measured() const { return FMeasured; }

private:
    struct TLook {
        TqlrCustomMemoView* Memo;
        std::string Text;
        int Rotation;
        long double Width;
    };
    struct TShape {
        TqlrCustomMemoView* Memo;
        long double Width;
        bool Upright;
        bool operator<(const TShape& o) const
        {
            return std::tie(Memo, Width, Upright) < std::tie(o.Memo, o.Width, o.Upright);
        }
    };
    // What is known of one template at one width: the sizes by text (or
    // shape), whether its digits measure alike, and the other characters
    // found to sit beside any digit alike (or not).
    struct TShapeSizes {
        std::unordered_map<std::string, TqlrCrossSize> Sizes;
        int DigitsAlike = -1;  // unknown
        std::array<signed char, 256> Beside{};  // 0 unknown, 1 alike, -1 not
    };

    TqlrCrossSize MeasureNow(TqlrCustomMemoView* m, long double width, const std::string& text, bool upright)
    {
        Keep(m);
        m->SetWidthDirect(width);
        m->SetText(text);
        if (upright) m->SetRotation(0);
        ++FMeasured;
        return FView.MeasureMemo(m);
    }
    // Whether every text made by put(digit) measures the same.
    bool AllAlike(TqlrCustomMemoView* m, long double width, bool upright, const std::function<std::string(char)>& put)
    {
        const TqlrCrossSize first = MeasureNow(m, width, put('0'), upright);
        for (char d = '1'; d <= '9'; ++d) {
            const TqlrCrossSize s = MeasureNow(m, width, put(d), upright);
            if (s.X != first.X || s.Y != first.Y) return false;
        }
        return true;
    }
    bool DigitsAlike(TShapeSizes& shape, TqlrCustomMemoView* m, long double width, bool upright)
    {
        if (shape.DigitsAlike < 0) {
            bool alike = AllAlike(m, width, upright, [](char d) { return std::string(1, d); });
            for (char a = '0'; alike && a <= '9'; ++a)
                alike = AllAlike(m, width, upright, [a](char d) { return std::string{a, d}; });
            shape.DigitsAlike = alike ? 1 : 0;
        }
        return shape.DigitsAlike == 1;
    }
    bool BesideAlike(TShapeSizes& shape, TqlrCustomMemoView* m, long double width, bool upright, unsigned char c)
    {
        signed char& known = shape.Beside[c];
        if (known == 0) {
            const char ch = static_cast<char>(c);
            const bool alike = AllAlike(m, width, upright, [ch](char d) { return std::string{ch, d}; }) &&
                               AllAlike(m, width, upright, [ch](char d) { return std::string{d, ch}; });
            known = alike ? 1 : -1;
        }
        return known == 1;
    }
    // The text itself, or its shape where its digits may be any digits.
    std::string KeyOf(TShapeSizes& shape, TqlrCustomMemoView* m, long double width, const std::string& text,
                      bool upright)
    {
        const bool hasDigit = std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!hasDigit || text.size() < 2 || !DigitsAlike(shape, m, width, upright)) return text;
        std::string key = text;
        for (char& c : key) {
            const auto byte = static_cast<unsigned char>(c);
            if (c >= '0' && c <= '9') {
                c = '0';
            } else if (byte >= 0x80 || !BesideAlike(shape, m, width, upright, byte)) {
                return text;  // a character that may set the digits beside it apart
            }
        }
        // Marked apart from the texts themselves.
        return std::string(1, '\0') + key;
    }
    void Keep(TqlrCustomMemoView* m)
    {
        for (const TLook& look : FLooks)
            if (look.Memo == m) return;
        FLooks.push_back({m, m->Text(), m->Rotation(), m->Width()});
    }

    TqlrCustomCrossView& FView;
    const rtl::TFreeWatch* FAlive;
    bool FCaching;
    std::uint64_t FMeasured = 0;
    std::vector<TLook> FLooks;
    std::map<TShape, TShapeSizes> FSizes;
};

namespace {

// Sizes from the templates (or measured captions), shared by the column and
// row trees; column: leaves take the width and non-totals the height.
void CalcTreeSizes(TqlrCrossHeader* tree, TqlrCustomCrossView::TLayoutMeasures* measures, int maxWidth, int minWidth,
                   bool autoSize, bool column)
{
    // Outside a layout the tree measures on its own.
    std::optional<TqlrCustomCrossView::TLayoutMeasures> own;
    if (!measures && tree->FView) measures = &own.emplace(*tree->FView);
    for (TqlrCrossHeader* node : tree->AllItems()) {
        TqlrCustomMemoView* m = node->FMemo;
        if ((!autoSize && m->Width() != 0 && m->Height() != 0) || !m->Visible()) {
            if (column) {
                if (!node->HasChildren()) node->FSize.X = m->Width();
                if (!node->FIsTotal) node->FSize.Y = m->Height();
            } else {
                if (!node->HasChildren()) node->FSize.Y = m->Height();
                if (!node->FIsTotal) node->FSize.X = m->Width();
            }
        } else {
            std::string text = CrossText(m, node->FValue);
            if (text.empty()) text.assign(1, ' ');
            node->FSize = measures ? measures->Measure(m, maxWidth, text, false) : TqlrCrossSize{};
        }
        node->FSize.X = std::min<long double>(std::max<long double>(node->FSize.X, minWidth), maxWidth);
    }
}

// Widths of the column tree (heights of the row tree): a parent at least
// as large as its children, a surplus handed down the last children.
long double SpanOf(TqlrCrossHeader* node, bool column)
{
    long double& own = column ? node->FSize.X : node->FSize.Y;
    if (node->FItems.empty()) return own;
    long double sum = 0;
    for (TqlrCrossHeader* c : node->FItems) sum += SpanOf(c, column);
    if (own > sum) {
        const long double surplus = own - sum;
        for (TqlrCrossHeader* n = node->FItems.back(); n; n = n->FItems.empty() ? nullptr : n->FItems.back())
            (column ? n->FSize.X : n->FSize.Y) += surplus;
    } else {
        own = sum;
    }
    return own;
}

int LevelOf(TqlrCrossHeader* node)
{
    return node->FIsCellHeader ? node->FLevelsCount : node->Depth();
}

// Level extents (heights of the column tree, widths of the row tree).
std::vector<long double> LevelExtents(TqlrCrossHeader* tree, bool column)
{
    std::vector<long double> lh(static_cast<std::size_t>(tree->FLevelsCount) + 1, 0);
    const int last = tree->FLevelsCount - 1;
    std::vector<TqlrCrossHeader*> all = tree->AllItems();
    for (TqlrCrossHeader* n : all) {
        if (n->FIsTotal && !n->FIsCellHeader && n->Depth() < last) continue;
        const int level = LevelOf(n);
        if (level >= 0 && level < static_cast<int>(lh.size()))
            lh[static_cast<std::size_t>(level)] = std::max(lh[static_cast<std::size_t>(level)], column ? n->FSize.Y : n->FSize.X);
    }
    if (tree->FNoLevels) lh[0] = 0;
    for (TqlrCrossHeader* n : all) {
        if (!n->FIsTotal || n->FIsCellHeader || n->Depth() >= last || n->Depth() < 0) continue;
        long double sum = 0;
        for (int l = n->Depth(); l <= last; ++l) sum += lh[static_cast<std::size_t>(l)];
        const long double extent = column ? n->FSize.Y : n->FSize.X;
        if (sum < extent) lh[static_cast<std::size_t>(last)] += extent - sum;
    }
    return lh;
}

long double NodeExtent(TqlrCrossHeader* n, const std::vector<long double>& lh, bool column)
{
    if (!n->FParent) return column ? n->FSize.Y : n->FSize.X;
    if (n->FIsCellHeader) return lh[static_cast<std::size_t>(n->FLevelsCount)];
    const int d = n->Depth();
    long double e = lh[static_cast<std::size_t>(std::max(d, 0))];
    if (n->FIsTotal)
        for (int l = d + 1; l < n->FLevelsCount; ++l) e += lh[static_cast<std::size_t>(l)];
    return e;
}

void Place(TqlrCrossHeader* n, long double x, long double y, const std::vector<long double>& lh, bool column)
{
    const long double e = NodeExtent(n, lh, column);
    if (column) {
        n->FBounds = {x, y, n->FSize.X, e};
        long double cx = x;
        for (TqlrCrossHeader* c : n->FItems) {
            Place(c, cx, y + e, lh, column);
            cx += c->FSize.X;
        }
    } else {
        n->FBounds = {x, y, e, n->FSize.Y};
        long double cy = y;
        for (TqlrCrossHeader* c : n->FItems) {
            Place(c, x + e, cy, lh, column);
            cy += c->FSize.Y;
        }
    }
}

} // namespace

void TqlrCrossColumnHeader::CalcSizes(int maxWidth, int minWidth, bool autoSize)
{
    CalcTreeSizes(this, FView ? FView->FMeasures : nullptr, maxWidth, minWidth, autoSize, true);
}

void TqlrCrossRowHeader::CalcSizes(int maxWidth, int minWidth, bool autoSize)
{
    CalcTreeSizes(this, FView ? FView->FMeasures : nullptr, maxWidth, minWidth, autoSize, false);
}

void TqlrCrossColumnHeader::CalcBounds()
{
    SpanOf(this, true);
    std::vector<long double> lh = LevelExtents(this, true);
    if (TqlrCrossHeader* corner = FCorner) {
        if (!FMemo || !FMemo->Visible()) FSize.Y = 0;
        if (!corner->FMemo || !corner->FMemo->Visible()) corner->FSize.Y = 0;
        const long double top = std::max(FSize.Y, corner->FSize.Y);
        FSize.Y = top;
        if (!FNoLevels) corner->FSize.Y = top;
        const int summed = FLevelsCount + (FHasCellHeaders ? 1 : 0);
        long double h = 0;
        for (int l = 0; l < summed; ++l) h += lh[static_cast<std::size_t>(l)];
        if (FNoLevels) h += FSize.Y;
        for (TqlrCrossHeader* caption : corner->FItems) {
            if (caption->FSize.Y <= h) {
                caption->FSize.Y = h;
                continue;
            }
            const long double grow = caption->FSize.Y - h;
            if (summed == 1) {
                FSize.Y = caption->FSize.Y;
            } else {
                for (int l = 0; l < summed; ++l) lh[static_cast<std::size_t>(l)] += grow / summed;
            }
            h = caption->FSize.Y;
        }
        for (TqlrCrossHeader* caption : corner->FItems) caption->FSize.Y = std::max(caption->FSize.Y, h);
    }
    Place(this, 0, 0, lh, true);
}

void TqlrCrossRowHeader::CalcBounds()
{
    SpanOf(this, false);
    std::vector<long double> lw = LevelExtents(this, false);
    if (FCorner && !FNoLevels) {
        const std::size_t n = std::min(FCorner->FItems.size(), lw.size());
        for (std::size_t i = 0; i < n; ++i) {
            const long double w = std::max(lw[i], FCorner->FItems[i]->FSize.X);
            lw[i] = w;
            FCorner->FItems[i]->FSize.X = w;
        }
    }
    Place(this, 0, 0, lw, false);
}

// ---------------------------------------------------------------------- layout

TqlrCustomMemoView* TqlrCustomCrossView::CellTemplate(int rowTotalIndex, int columnTotalIndex, int level) const
{
    const int i = FCellLevels * (rowTotalIndex + columnTotalIndex * (FRowLevels + 1)) + level;
    TqlrCustomMemoView* m = CellMemos(i);
    return m ? m : CellMemos(level);
}

void TqlrCustomCrossView::ComputeLayout()
{
    std::vector<TqlrCrossHeader*> colLeaves = FColumnHeader->TerminalItems();
    std::vector<TqlrCrossHeader*> rowLeaves = FRowHeader->TerminalItems();
    if (FCellLevels >= 2) {
        if (PlainCells) {
            for (std::size_t i = 0; i < colLeaves.size(); ++i)
                for (int k = 0; k < FCellLevels; ++k)
                    colLeaves[i]->AddCellHeader(FCellHeaderMemos, static_cast<int>(i), k);
        } else {
            for (std::size_t i = 0; i < rowLeaves.size(); ++i)
                for (int k = 0; k < FCellLevels; ++k)
                    rowLeaves[i]->AddCellHeader(FCellHeaderMemos, static_cast<int>(i), k);
        }
    }
    FMeasuredTexts = 0;
    {
        // The header templates are put back before the cells are measured.
        TLayoutMeasures headers(*this);
        FMeasures = &headers;
        const auto measured = rtl::OnScopeExit([this, alive = FAlive] {
            if (!alive || !alive->Gone()) FMeasures = nullptr;
        });
        FColumnHeader->CalcSizes(MaxWidth, MinWidth, AutoSize);
        FRowHeader->CalcSizes(MaxWidth, MinWidth, AutoSize);
        FCorner->CalcSizes(MaxWidth, MinWidth, AutoSize);
        FMeasuredTexts += headers.Measured();
    }
    TLayoutMeasures measures(*this);

    for (std::size_t nr = 0; nr < rowLeaves.size(); ++nr) {
        TqlrCrossHeader* r = rowLeaves[nr];
        r->FIsIndex = true;
        r->FIndex = static_cast<int>(nr);
        for (std::size_t nc = 0; nc < colLeaves.size(); ++nc) {
            TqlrCrossHeader* c = colLeaves[nc];
            c->FIsIndex = true;
            c->FIndex = static_cast<int>(nc);
            if (!AutoSize) continue;
            for (int k = 0; k < FCellLevels; ++k) {
                TqlrCustomMemoView* m = CellTemplate(r->FTotalIndex, c->FTotalIndex, k);
                TqlrCustomMemoView* format = CellMemos(k);
                if (!m || !format) continue;
                const rtl::Variant value = GetValue(static_cast<int>(nr), static_cast<int>(nc), k);
                const std::string text = CrossText(m, value, format->DisplayFormat());
                long double w0 = MaxWidth;
                DoCalcWidth(static_cast<int>(nc), w0);
                const TqlrCrossSize s = measures.Measure(m, w0, text, true);
                long double w = s.X + AddWidth, h = s.Y + AddHeight;
                w = std::max<long double>(std::min<long double>(w, MaxWidth), MinWidth);
                if (w0 != MaxWidth) {
                    w = w0;
                    c->FSize.X = w0;
                    for (TqlrCrossHeader* child : c->FItems) child->FSize.X = w0;
                }
                if (DefHeight != 0) h = DefHeight;
                if (w0 == 0) h = 0;
                if (PlainCells && FCellLevels >= 2) {
                    if (k < static_cast<int>(c->FItems.size()))
                        c->FItems[static_cast<std::size_t>(k)]->FSize.X =
                            std::max(c->FItems[static_cast<std::size_t>(k)]->FSize.X, w);
                    r->FSize.Y = std::max(r->FSize.Y, h);
                } else if (FCellLevels >= 2) {
                    if (k < static_cast<int>(r->FItems.size()))
                        r->FItems[static_cast<std::size_t>(k)]->FSize.Y =
                            std::max(r->FItems[static_cast<std::size_t>(k)]->FSize.Y, h);
                    c->FSize.X = std::max(c->FSize.X, w);
                } else {
                    r->FSize.Y = std::max(r->FSize.Y, h);
                    c->FSize.X = std::max(c->FSize.X, w);
                }
            }
        }
        long double height = r->FSize.Y;
        DoCalcHeight(static_cast<int>(nr), height);
        r->FSize.Y = height;
    }
    FMeasuredTexts += measures.Measured();
    if (rowLeaves.empty())
        for (std::size_t nc = 0; nc < colLeaves.size(); ++nc) {
            colLeaves[nc]->FIsIndex = true;
            colLeaves[nc]->FIndex = static_cast<int>(nc);
        }
    FCorner->CalcBounds();
    FColumnHeader->CalcBounds();
    FRowHeader->CalcBounds();
    FCorner->CalcBounds();
}

namespace {

// The last of a tree's terminal items: the last node down the last children
// when it has a template (the output asks once a page, so the tree is
// walked whole only where that node has none); null when there is none.
TqlrCrossHeader* LastTerminal(TqlrCrossHeader* tree, std::uint64_t& work)
{
    TqlrCrossHeader* n = tree;
    for (; n->HasChildren(); n = n->FItems.back()) ++work;
    if (n->FMemo) return n;
    const std::vector<TqlrCrossHeader*> leaves = tree->TerminalItems();
    work += leaves.size();
    return leaves.empty() ? nullptr : leaves.back();
}

} // namespace

long double TqlrCustomCrossView::ColumnHeaderHeight() const
{
    if (!FColumnHeader || !FColumnHeader->FVisible) return 0;
    const TqlrCrossHeader* last = LastTerminal(FColumnHeader.get(), FOutputWork);
    return last ? last->FBounds.Top + last->FBounds.Height : 0;
}

long double TqlrCustomCrossView::RowHeaderWidth() const
{
    if (!FRowHeader || !FRowHeader->FVisible || FNoRows) return 0;
    const TqlrCrossHeader* last = LastTerminal(FRowHeader.get(), FOutputWork);
    return last ? last->FBounds.Left + last->FBounds.Width : 0;
}

} // namespace qlr
