// Sorting of TExStringGrid: the cell data a sort reads, and the comparison
// of two rows by one column (by the cell's sort style), by the tie-breaking
// columns and by the sort index list.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "grid/ExGrid.h"
#include "grid/ExGridSortText.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace grid {

using namespace sorttext;

// --- comparison ------------------------------------------------------------------

void TExStringGrid::SortCellData(int aCol, int aRow, std::string& text, TCellType& type)
{
    rtl::TObject* object = nullptr;
    const bool inside = aCol >= 0 && aRow >= 0 && aCol < StoreColCount() && aRow < RowCount();
    const std::string* stored = inside ? FindCellData(aCol, aRow, object) : nullptr;
    if ((object && dynamic_cast<TCellProperties*>(object)) || OnGetDisplWideText ||
        (aCol == 0 && FMouseActions->HotmailRowSelect())) {
        // The display hook may free the grid: no type is read then.
        const rtl::TFreeWatch self(this);
        text = GetCellText(aCol, aRow);
        if (!self.Gone()) type = GetCellType(aCol, aRow);
        return;
    }
    text = stored ? *stored : std::string();
    if (inside && aRow < NormalRowCount()) DoGetDisplText(aCol, aRow, text);
    type = TCellType::ctEmpty;
}

bool TExStringGrid::IsIgnoredColumn(int aCol) const { return FIgnoreColumns->HasValue(aCol); }

// A column's format depends on the column and the starting style alone:
// a sort under way asks it once for each and keeps the answer (a handler
// raising or freeing the grid leaves nothing kept).
void TExStringGrid::SortColumnFormat(int aCol, TSortStyle& style, std::string& prefix, std::string& suffix)
{
    if (FScratchRowCount == 0) {
        GetColumnFormat(aCol, style, prefix, suffix);
        return;
    }
    for (const TSortFormat& f : FSortFormats)
        if (f.Col == aCol && f.Start == style) {
            style = f.Style;
            prefix = f.Prefix;
            suffix = f.Suffix;
            return;
        }
    const TSortStyle start = style;
    const rtl::TFreeWatch self(this);
    GetColumnFormat(aCol, style, prefix, suffix);
    if (!self.Gone()) FSortFormats.push_back({aCol, start, style, prefix, suffix});
}

// The format, display and compare handlers asked may free the grid: the
// comparison then ends with no order (0), nothing of the grid read after.
int TExStringGrid::CompareCells(int aCol, int aRow1, int aRow2, TSortDirection direction)
{
    ++FCompares;
    const rtl::TFreeWatch self(this);
    const TSortSettings& ss = *FSortSettings;
    TSortStyle style = ss.AutoFormat() ? TSortStyle::ssAutomatic
                       : ss.IgnoreCase() ? TSortStyle::ssAlphaNoCase
                                         : TSortStyle::ssAlphabetic;
    std::string prefix, suffix;
    SortColumnFormat(aCol, style, prefix, suffix);
    std::string t1, t2;
    TCellType type1 = TCellType::ctEmpty, type2 = TCellType::ctEmpty;
    if (self.Gone()) return 0;
    SortCellData(aCol, aRow1, t1, type1);
    if (self.Gone()) return 0;
    SortCellData(aCol, aRow2, t2, type2);
    if (self.Gone()) return 0;
    // Two texts in the alphabetic order, with or without case.
    auto alphabetic = [&](bool noCase) {
        const int r = noCase ? Sign(rtl::AnsiUpperCase(t1).compare(rtl::AnsiUpperCase(t2))) : 0;
        return r != 0 ? r : Sign(t1.compare(t2));
    };
    // The automatic and alphanumeric styles rank each cell alone (check
    // boxes, empty, numbers, dates and times, words; see TRankedText), so
    // that a column of mixed texts sorts by one order whichever pair is
    // compared.  Two words go by the alphabetic order.
    auto byRank = [&](const TRankedText& k1, const TRankedText& k2, bool noCase) {
        const int r = CompareRanked(k1, k2);
        return r == 0 && k1.Rank == TTextRank::Word ? alphabetic(noCase) : r;
    };
    auto automatic = [&](const std::string& t, TCellType type, int row) {
        if (type != TCellType::ctCheckBox && type != TCellType::ctDataCheckBox &&
            type != TCellType::ctVirtCheckBox && type != TCellType::ctRowCheckBox)
            return RankAutomatic(t, prefix, suffix);
        // GetCheckBoxState takes a real row when rows are hidden.
        bool checked = false;
        GetCheckBoxState(aCol, DisplayToRealRow(row), checked);
        return TRankedText{TTextRank::CheckBox, checked ? 1.0 : 0.0};
    };
    const bool rankedStyle = style == TSortStyle::ssAutomatic || style == TSortStyle::ssAlphaNumeric ||
                             style == TSortStyle::ssAlphaNumericNoCase;
    int ranks = 0;
    if (style == TSortStyle::ssAutomatic)
        ranks = byRank(automatic(t1, type1, aRow1), automatic(t2, type2, aRow2), ss.IgnoreCase());
    else if (rankedStyle)
        ranks = byRank(RankAlphaNumeric(t1), RankAlphaNumeric(t2), style == TSortStyle::ssAlphaNumericNoCase);

    if (self.Gone()) return 0;
    int r = ranks;
    auto dateValue = [](const std::string& s) {
        rtl::TDateTime v = 0;
        if (s.empty() || !TryStrToDateTime(s, v)) return 0.0;
        return v;
    };
    switch (rankedStyle ? TSortStyle::ssAutomatic : style) {
    case TSortStyle::ssAlphabetic:
    case TSortStyle::ssAlphaCase:
        r = Sign(t1.compare(t2));
        break;
    case TSortStyle::ssAlphaNoCase:
        r = Sign(rtl::AnsiUpperCase(t1).compare(rtl::AnsiUpperCase(t2)));
        if (r == 0) r = Sign(t1.compare(t2));
        break;
    case TSortStyle::ssNumeric:
    case TSortStyle::ssFinancial: {
        const bool fin = style == TSortStyle::ssFinancial;
        double v1 = 0, v2 = 0;
        const bool ok1 = SortNumber(t1, prefix, suffix, fin, v1);
        const bool ok2 = SortNumber(t2, prefix, suffix, fin, v2);
        if (!ok1) v1 = 0;
        if (!ok2) v2 = 0;
        r = !ok1 && !ok2 ? 0 : Sign(v1, v2);
        break;
    }
    case TSortStyle::ssDate:
    case TSortStyle::ssDateTime:
        r = Sign(dateValue(t1), dateValue(t2));
        break;
    case TSortStyle::ssShortDateEU:
    case TSortStyle::ssShortDateUS: {
        auto parse = [style](const std::string& s) {
            try {
                return style == TSortStyle::ssShortDateEU ? gridbase::ParseDMYDate(s) : gridbase::ParseMDYDate(s);
            } catch (const rtl::Exception&) {
                return 0.0;
            }
        };
        r = Sign(parse(t1), parse(t2));
        break;
    }
    case TSortStyle::ssTime: {
        auto tv = [](const std::string& s) {
            rtl::TDateTime v = 0;
            return TryStrToTime(s, v) ? v : 0.0;
        };
        r = Sign(tv(t1), tv(t2));
        break;
    }
    case TSortStyle::ssCustom: {
        r = 0;
        if (const auto handler = OnCustomCompare) {
            if (ss.SortOnVirtualCells()) handler(this, t1, t2, r);
            else handler(this, Cells(aCol, aRow1), Cells(aCol, aRow2), r);
        }
        break;
    }
    case TSortStyle::ssAnsiAlphaCase:
        r = rtl::CollateCompareStr(t1, t2);
        break;
    case TSortStyle::ssAnsiAlphaNoCase:
        r = rtl::CollateCompareText(t1, t2);
        break;
    case TSortStyle::ssRaw:
        r = 0;
        if (const auto handler = OnRawCompare) handler(this, aCol, aRow1, aRow2, r);
        break;
    case TSortStyle::ssHTML: {
        std::string s1, s2;
        GetStrippedCellText(aCol, aRow1, s1);
        GetStrippedCellText(aCol, aRow2, s2);
        r = Sign(s1.compare(s2));
        break;
    }
    case TSortStyle::ssImages: {
        const intptr_t k1 = GetCellImageKey(aCol, aRow1), k2 = GetCellImageKey(aCol, aRow2);
        r = k1 > k2 ? 1 : (k1 == k2 ? 0 : -1);
        break;
    }
    case TSortStyle::ssCheckBox: {
        // GetCheckBoxState takes a real row when rows are hidden.
        bool c1 = false, c2 = false;
        GetCheckBoxState(aCol, DisplayToRealRow(aRow1), c1);
        GetCheckBoxState(aCol, DisplayToRealRow(aRow2), c2);
        r = c1 && !c2 ? 1 : (c1 == c2 ? 0 : -1);
        break;
    }
    default:
        break;
    }
    if (self.Gone()) return 0;

    if (ss.IgnoreBlanks()) {
        const bool last = ss.BlankPos() == TSortBlankPosition::blLast;
        const int s = direction == TSortDirection::sdAscending ? 1 : -1;
        if (t1.empty() && !t2.empty()) r = (last ? 1 : -1) * s;
        else if (t2.empty() && !t1.empty()) r = (last ? -1 : 1) * s;
    }
    return r;
}

int TExStringGrid::CompareRows(int aCol, int aRow1, int aRow2)
{
    RefuseSortColumn(aCol, ColCount());
    // The tie-breaking columns are walked, not recursed into; a handler of
    // a cell's comparison that freed the grid ends the walk.
    const rtl::TFreeWatch self(this);
    for (;;) {
        const int r = IsIgnoredColumn(aCol) ? 0 : CompareCells(aCol, aRow1, aRow2, FSortSettings->Direction());
        if (self.Gone()) return 0;
        if (r != 0 || !FSortSettings->Full() || aCol > ColCount() - 2) return r;
        ++aCol;
    }
}

// A sort column outside the grid is refused: a walk over the tie-breaking
// columns from there would take as many steps as the column is far off.
void TExStringGrid::RefuseSortColumn(int aCol, int cols) const
{
    if (aCol < 0 || aCol >= cols) throw gui::EInvalidGridOperation("Grid index out of range");
}

int TExStringGrid::CompareRowsIndexed(int depth, int aRow1, int aRow2)
{
    if (depth < 0) throw gui::EInvalidGridOperation("Grid index out of range");
    for (; depth < FSortIndexes->Count(); ++depth) {
        const uint32_t entry = static_cast<uint32_t>(FSortIndexes->Items(depth));
        const int col = static_cast<int>(entry & gridbase::TSortIndexList::cColumnMask);
        const bool desc = (entry & gridbase::TSortIndexList::cDescendingBit) != 0;
        const int r = IsIgnoredColumn(col)
                          ? 0
                          : CompareCells(col, aRow1, aRow2, desc ? TSortDirection::sdDescending : TSortDirection::sdAscending);
        if (r != 0 || !FSortSettings->Full()) return desc ? -r : r;
    }
    return 0;
}

} // namespace grid
