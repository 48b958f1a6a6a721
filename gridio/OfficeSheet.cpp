// OfficeSheet: the row-major cell store of a worksheet and the reading and
// writing of its workbook part.
#include "gridio/OfficeSheet.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "gridio/OfficeServers.h"
#include "gridio/XmlChars.h"
#include "gridio/XmlPullReader.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VariantArrays.h"

namespace gridio {

using rtl::Variant;

namespace {

[[noreturn]] void IncorrectFile() { throw rtl::Exception("Incorrect XLS file"); }

bool Writable(const Variant& v) { return !(v.IsEmpty() || v.IsNull() || (v.IsString() && v.TextRef().empty())); }

void AppendInt(std::string& out, int n)
{
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The reader refuses a number that is not finite: so does the writer.
void AppendNumber(std::string& out, double v)
{
    if (!std::isfinite(v)) IncorrectFile();
    char buf[64];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A whole number written as digits only (no sign, blank or point).
bool ReadIndex(std::string_view t, size_t& value)
{
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    return !t.empty() && t[0] != '-' && res.ec == std::errc() && res.ptr == t.data() + t.size();
}

std::string_view TrimBlanks(std::string_view t)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

// The workbook's escape for a character XML cannot hold (XmlChars.h: a
// control character other than tab and line breaks, U+FFFE, U+FFFF, a
// surrogate half): _xHHHH_.  A text holding that pattern itself has its
// underscore escaped (_x005F_), so that reading it back gives the text.
bool IsSheetEscape(std::string_view t, size_t i)
{
    if (i + 7 > t.size() || t[i] != '_' || t[i + 1] != 'x' || t[i + 6] != '_') return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(t[k]))) return false;
    return true;
}

void AppendSheetText(std::string& out, std::string_view text)
{
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const TXmlForbidden bad = XmlForbiddenAt(text, i);
        if (!bad && !IsSheetEscape(text, i)) continue;
        AppendXmlEscaped(out, text.substr(from, i - from));
        char code[8];
        std::snprintf(code, sizeof code, "_x%04X_", bad ? static_cast<unsigned>(bad.Code) : unsigned{'_'});
        out += code;
        i += bad ? bad.Bytes - 1 : 0;
        from = i + 1;
    }
    AppendXmlEscaped(out, text.substr(from));
}

// A text with its _xHHHH_ escapes read as their characters, in UTF-8; a
// surrogate half in its three-byte form, as the grid keeps it (the writer
// escapes a half, never a character beyond U+FFFF).
std::string DecodeSheetText(std::string text)
{
    if (text.find("_x") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (!IsSheetEscape(text, i)) {
            out += text[i++];
            continue;
        }
        unsigned code = 0;
        std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
        rtl::AppendUTF8AllowSurrogates(out, code);
        i += 7;
    }
    return out;
}

// The texts of the "t" elements inside the element just started (an inline
// string or a shared-string item), phonetic runs left out.
std::string RunTexts(TXmlPullReader& x)
{
    const int depth = x.Depth();
    std::string text;
    for (;;) {
        const auto t = x.Next();
        if (t == TXmlPullReader::tkEnd && x.Depth() < depth) return DecodeSheetText(std::move(text));
        if (t == TXmlPullReader::tkDone) IncorrectFile();
        if (t != TXmlPullReader::tkStart) continue;
        if (x.LocalName() == "t") text += x.ElementText();
        else if (x.LocalName() == "rPh") x.SkipElement();
    }
}

// r grown to hold other as well.
void Widen(gui::TRect& r, const gui::TRect& other)
{
    r.Left = std::min(r.Left, other.Left);
    r.Top = std::min(r.Top, other.Top);
    r.Right = std::max(r.Right, other.Right);
    r.Bottom = std::max(r.Bottom, other.Bottom);
}

struct TSheetReading {
    const std::vector<Variant>& Shared;
    const std::vector<bool>& DateStyle;
    TSheetCells& Cells;
    std::string Attr;  // room for attribute values, reused

    void Cell(TXmlPullReader& x, int rowNo, int& colNo)
    {
        int col = colNo + 1, r = rowNo;
        if (x.Attribute("r", Attr) && !ParseCellAddress(Attr, col, r)) IncorrectFile();
        // A cell outside its row, or beyond the sheet's last column.
        if (r != rowNo || col > kMaxSheetCols) IncorrectFile();
        colNo = col;
        std::string type, style;
        x.Attribute("t", type);
        x.Attribute("s", style);
        std::string v, inlineText;
        bool hasV = false, hasIs = false;
        const int depth = x.Depth();
        for (;;) {
            const auto t = x.Next();
            if (t == TXmlPullReader::tkEnd && x.Depth() < depth) break;
            if (t != TXmlPullReader::tkStart) continue;
            if (x.LocalName() == "v" && !hasV) {
                hasV = true;
                v = x.ElementText();
            } else if (x.LocalName() == "is" && !hasIs) {
                hasIs = true;
                inlineText = RunTexts(x);
            } else {
                x.SkipElement();
            }
        }
        Variant value;
        if (type == "inlineStr") {
            if (!hasIs) return;
            value = std::move(inlineText);
        } else if (!hasV) {
            // An empty cell with a format stays in the used range.
            if (!style.empty() && style != "0") Cells.MarkFormatted(r, col);
            return;
        } else if (type == "e") {
            value = std::move(v);  // an error keeps its text (#N/A)
        } else if (type == "s") {
            size_t i = 0;
            if (!ReadIndex(TrimBlanks(v), i) || i >= Shared.size()) IncorrectFile();
            value = Shared[i];
        } else if (type == "str") {
            value = std::move(v);
        } else if (type == "b") {
            value = v == "1";
        } else {
            const std::string_view n = TrimBlanks(v);
            double d = 0;
            const auto res = std::from_chars(n.data(), n.data() + n.size(), d);
            if (n.empty() || res.ec != std::errc() || res.ptr != n.data() + n.size() || !std::isfinite(d))
                IncorrectFile();
            const int s = std::atoi(style.c_str());
            const bool date = s >= 0 && static_cast<size_t>(s) < DateStyle.size() && DateStyle[static_cast<size_t>(s)];
            value = date ? Variant::FromDate(d) : Variant(d);
        }
        Cells.Append(r, col, std::move(value));
    }

    void Row(TXmlPullReader& x, int& rowNo)
    {
        if (x.Attribute("r", Attr)) {
            const auto res = std::from_chars(Attr.data(), Attr.data() + Attr.size(), rowNo);
            if (res.ec != std::errc() || res.ptr != Attr.data() + Attr.size()) IncorrectFile();
        } else {
            ++rowNo;
        }
        // A row outside the sheet's bounds is a damaged file, not a grid of that size.
        if (rowNo < 1 || rowNo > kMaxSheetRows) IncorrectFile();
        int colNo = 0;
        const int depth = x.Depth();
        for (;;) {
            const auto t = x.Next();
            if (t == TXmlPullReader::tkEnd && x.Depth() < depth) return;
            if (t != TXmlPullReader::tkStart) continue;
            if (x.LocalName() == "c") Cell(x, rowNo, colNo);
            else x.SkipElement();
        }
    }

    void SheetData(TXmlPullReader& x)
    {
        int rowNo = 0;
        const int depth = x.Depth();
        for (;;) {
            const auto t = x.Next();
            if (t == TXmlPullReader::tkEnd && x.Depth() < depth) return;
            if (t != TXmlPullReader::tkStart) continue;
            if (x.LocalName() == "row") Row(x, rowNo);
            else x.SkipElement();
        }
    }
};

// A decimal number's value as its significant digits and the power of ten
// they stand under (0.Digits x 10^Exponent): "0012.50", "12.5" and "1.25e1"
// all give "125" and 2.
struct TDecimal {
    bool Negative = false;
    std::string Digits;  // neither a leading nor a trailing zero; empty for zero
    long Exponent = 0;
    bool operator==(const TDecimal&) const = default;
};

// The value of t, a text std::from_chars read whole as a finite double.
TDecimal DecimalOf(std::string_view t)
{
    TDecimal d;
    std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    std::string digits;
    long wholeDigits = 0;
    bool fraction = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            fraction = true;
            continue;
        }
        digits += t[i];
        wholeDigits += !fraction;
    }
    long power = 0;
    if (i < t.size()) {
        const bool negative = i + 1 < t.size() && t[i + 1] == '-';
        const std::size_t from = i + 1 + (i + 1 < t.size() && (t[i + 1] == '-' || t[i + 1] == '+'));
        std::from_chars(t.data() + from, t.data() + t.size(), power);
        if (negative) power = -power;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return d;
    const std::size_t last = digits.find_last_not_of('0');
    d.Negative = t[0] == '-';
    d.Digits = digits.substr(first, last - first + 1);
    d.Exponent = wholeDigits - static_cast<long>(first) + power;
    return d;
}

// Whether the double read from the text t holds the text's own value, not
// a neighbour of it: "12.50" and "1e5" do, a 20-digit identifier does not.
bool KeepsItsValue(std::string_view t, double d)
{
    char shortest[64];
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, d).ptr;
    return DecimalOf(t) == DecimalOf(std::string_view(shortest, static_cast<std::size_t>(end - shortest)));
}

} // namespace

TSheetCells::TBlock TSheetCells::MakeBlock(const gui::TRect& r, const Variant& array, bool fromCaller)
{
    const bool two = array.DimCount() > 1;
    return {r, array, fromCaller, array.LowBound(1), two ? array.LowBound(2) : 0, array.HighBound(1),
            two ? array.HighBound(2) : 0, two};
}

Variant TSheetCells::BlockValue(const TBlock& b, int row, int col)
{
    Variant scratch;
    const Variant* v = BlockValueRef(b, row, col, scratch);
    return v ? *v : Variant();
}

const Variant* TSheetCells::BlockValueRef(const TBlock& b, int row, int col, Variant& scratch)
{
    const int i = b.LowRow + row - b.R.Top, j = b.LowCol + col - b.R.Left;
    if (i > b.HighRow || (b.TwoDims && j > b.HighCol)) return nullptr;
    const Variant* e = nullptr;
    if (b.TwoDims) {
        e = &rtl::VarArrayElement(b.Array, i, j);
    } else {
        scratch = b.Array.GetElement({i});
        e = &scratch;
    }
    if (e->IsEmpty()) return nullptr;
    if (!b.FromCaller || !e->IsString()) return e;
    // Texts that read as numbers are kept as numbers, as a spreadsheet does;
    // one whose digits a double cannot hold (an identifier, a card number)
    // stays a text rather than become another number.
    const std::string& t = e->TextRef();
    if (t.empty()) return nullptr;
    double d = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    if (res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(d) && KeepsItsValue(t, d)) {
        scratch = Variant(d);
        return &scratch;
    }
    return e;
}

void TSheetCells::Unblock()
{
    const TBlock block = std::move(*FBlock);
    FBlock.reset();
    FBlockState = bkUnknown;
    FCells.reserve(FCells.size() + static_cast<size_t>(block.R.Right - block.R.Left + 1) *
                                       static_cast<size_t>(block.R.Bottom - block.R.Top + 1));
    for (int row = block.R.Top; row <= block.R.Bottom; ++row)
        for (int col = block.R.Left; col <= block.R.Right; ++col) Append(row, col, BlockValue(block, row, col));
}

void TSheetCells::AssignArray(const gui::TRect& r, const Variant& array)
{
    // An empty sheet, or one whose cells all lie inside r (a sheet written
    // over with a range at least as large), becomes the array itself.
    gui::TRect held;
    if (!Bounds(held) ||
        (r.Left <= held.Left && held.Right <= r.Right && r.Top <= held.Top && held.Bottom <= r.Bottom)) {
        FCells.clear();
        FRows.clear();
        FOrdered = true;
        FBlock = MakeBlock(r, array, true);
        FBlockState = bkUnknown;
        return;
    }
    const TBlock given = MakeBlock(r, array, true);
    Assign(r, [&](int row, int col) { return BlockValue(given, row, col); });
}

const Variant* TSheetCells::WholeArray(const gui::TRect& r) const
{
    if (!FBlock || FBlock->FromCaller || !FBlock->TwoDims || !(FBlock->R == r)) return nullptr;
    const TBlock& b = *FBlock;
    const bool exact = b.LowRow == 1 && b.LowCol == 1 && b.HighRow == r.Bottom - r.Top + 1 && b.HighCol == r.Right - r.Left + 1;
    return exact ? &b.Array : nullptr;
}

void TSheetCells::BeginDense(const gui::TRect& r)
{
    FCells.clear();
    FRows.clear();
    FBlock = MakeBlock(r, rtl::VarArrayCreate({1, r.Bottom - r.Top + 1, 1, r.Right - r.Left + 1}, rtl::varVariant), false);
    FBlockState = bkEmpty;
}

bool TSheetCells::Bounds(gui::TRect& r) const
{
    gui::TRect values;
    const bool any = ValueBounds(values);
    if (!FFormatted) {
        if (any) r = values;
        return any;
    }
    r = *FFormatted;
    if (any) Widen(r, values);
    return true;
}

void TSheetCells::MarkFormatted(int row, int col)
{
    const gui::TRect cell{col, row, col, row};
    if (FFormatted) Widen(*FFormatted, cell);
    else FFormatted = cell;
}

bool TSheetCells::ValueBounds(gui::TRect& r) const
{
    if (FBlock) {
        if (FBlockState == bkUnknown) {
            FBlockState = bkEmpty;
            ForEachIn(FBlock->R, [&](int row, int col, const Variant&) {
                if (FBlockState == bkEmpty) FBlockBounds = {col, row, col, row};
                FBlockState = bkKnown;
                FBlockBounds.Left = std::min(FBlockBounds.Left, col);
                FBlockBounds.Right = std::max(FBlockBounds.Right, col);
                FBlockBounds.Bottom = row;
            });
        }
        if (FBlockState == bkKnown) r = FBlockBounds;
        return FBlockState == bkKnown;
    }
    if (FRows.empty()) return false;
    r = {FCells[FRows.front().First].Col, FRows.front().Row, 0, FRows.back().Row};
    r.Right = r.Left;
    for (const TSheetRow& row : FRows) {
        r.Left = std::min(r.Left, FCells[row.First].Col);
        r.Right = std::max(r.Right, FCells[row.First + row.Count - 1].Col);
    }
    return true;
}

std::vector<TSheetRow>::const_iterator TSheetCells::FirstRowFrom(int row) const
{
    return std::lower_bound(FRows.begin(), FRows.end(), row, [](const TSheetRow& a, int n) { return a.Row < n; });
}

void TSheetCells::Append(int row, int col, Variant value)
{
    if (value.IsEmpty()) return;
    if (FBlock) {
        const gui::TRect& b = FBlock->R;
        if (FBlock->FromCaller || row < b.Top || row > b.Bottom || col < b.Left || col > b.Right) {
            Unblock();
        } else {
            FBlock->Array.SetElement({row - b.Top + 1, col - b.Left + 1}, value);
            if (FBlockState == bkEmpty) FBlockBounds = {col, row, col, row};
            FBlockState = bkKnown;
            FBlockBounds.Left = std::min(FBlockBounds.Left, col);
            FBlockBounds.Right = std::max(FBlockBounds.Right, col);
            FBlockBounds.Top = std::min(FBlockBounds.Top, row);
            FBlockBounds.Bottom = std::max(FBlockBounds.Bottom, row);
            return;
        }
    }
    if (FRows.empty() || row != FRows.back().Row) {
        if (!FRows.empty() && row < FRows.back().Row) FOrdered = false;
        FRows.push_back({row, FCells.size(), 0});
    } else if (col <= FCells.back().Col) {
        FOrdered = false;
    }
    FCells.push_back({col, std::move(value)});
    ++FRows.back().Count;
}

void TSheetCells::Finish()
{
    if (FOrdered) return;
    FOrdered = true;
    struct TEntry {
        int Row, Col;
        size_t Index;
    };
    std::vector<TEntry> all;
    all.reserve(FCells.size());
    for (const TSheetRow& row : FRows)
        for (size_t i = row.First; i < row.First + row.Count; ++i) all.push_back({row.Row, FCells[i].Col, i});
    // Stable: of two cells at one place, the later one stays last.
    std::stable_sort(all.begin(), all.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; });
    std::vector<TSheetCell> cells;
    std::vector<TSheetRow> rows;
    cells.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (i + 1 < all.size() && all[i + 1].Row == all[i].Row && all[i + 1].Col == all[i].Col) continue;
        if (rows.empty() || rows.back().Row != all[i].Row) rows.push_back({all[i].Row, cells.size(), 0});
        cells.push_back(std::move(FCells[all[i].Index]));
        ++rows.back().Count;
    }
    FCells = std::move(cells);
    FRows = std::move(rows);
}

bool HoldsDates(const TSheetCells& cells)
{
    bool dates = false;
    cells.ForEachIn({1, 1, kMaxSheetCols, kMaxSheetRows},
                    [&](int, int, const Variant& value) { dates = dates || value.VarType() == rtl::varDate; });
    return dates;
}

void WriteSheetPart(const TSheetCells& cells, int dateStyle, const std::function<void(std::string_view)>& sink)
{
    const gui::TRect all{1, 1, kMaxSheetCols, kMaxSheetRows};
    int minR = 0, minC = 0, maxR = 0, maxC = 0;
    cells.ForEachIn(all, [&](int row, int col, const Variant& value) {
        if (!Writable(value)) return;
        minR = minR ? minR : row;
        minC = minC ? std::min(minC, col) : col;
        maxR = row;
        maxC = std::max(maxC, col);
    });
    std::string dateCell = "\" s=\"";
    AppendInt(dateCell, dateStyle);
    dateCell += "\"><v>";
    std::vector<std::string> letters(static_cast<size_t>(maxC + 1));
    for (int c = minC; c <= maxC && c > 0; ++c) letters[static_cast<size_t>(c)] = ColumnLetters(c);

    std::string part = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"";
    constexpr size_t kPiece = 1 << 18;
    part.reserve(kPiece + 4096);
    if (minR) {
        part += letters[static_cast<size_t>(minC)];
        AppendInt(part, minR);
        part += ':';
        part += letters[static_cast<size_t>(maxC)];
        AppendInt(part, maxR);
    } else {
        part += "A1";
    }
    part += "\"/><sheetData>";
    char rowText[16];
    std::string_view rowNo;
    int openRow = 0;
    cells.ForEachIn(all, [&](int row, int col, const Variant& value) {
        if (!Writable(value)) return;
        if (row != openRow) {
            if (openRow) part += "</row>";
            // A piece is handed on between rows.
            if (part.size() >= kPiece) {
                sink(part);
                part.clear();
            }
            rowNo = std::string_view(rowText, static_cast<size_t>(std::to_chars(rowText, rowText + sizeof rowText, row).ptr - rowText));
            part += "<row r=\"";
            part += rowNo;
            part += "\">";
            openRow = row;
        }
        part += "<c r=\"";
        part += letters[static_cast<size_t>(col)];
        part += rowNo;
        if (value.VarType() == rtl::varDate) {
            part += dateCell;
            AppendNumber(part, value.AsDouble());
            part += "</v></c>";
        } else if (value.IsBoolean()) {
            part += value.AsBoolean() ? "\" t=\"b\"><v>1</v></c>" : "\" t=\"b\"><v>0</v></c>";
        } else if (value.IsNumeric()) {
            part += "\"><v>";
            AppendNumber(part, value.AsDouble());
            part += "</v></c>";
        } else {
            part += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            const size_t textAt = part.size();
            if (value.IsString()) AppendSheetText(part, value.TextRef());
            else AppendSheetText(part, value.AsString());
            // The text is one token to the reader, which refuses one beyond
            // its token limit: so does the writer, before the file is made.
            if (part.size() - textAt > TXmlPullReader::kMaxTokenBytes) IncorrectFile();
            part += "</t></is></c>";
        }
    });
    if (openRow) part += "</row>";
    part += "</sheetData></worksheet>";
    sink(part);
}

std::vector<Variant> ReadSharedStrings(const std::function<std::string_view()>& part)
{
    std::vector<Variant> shared;
    try {
        TXmlPullReader x(part);
        for (auto t = x.Next(); t != TXmlPullReader::tkDone; t = x.Next())
            if (t == TXmlPullReader::tkStart && x.Depth() == 2) {
                if (x.LocalName() == "si") shared.emplace_back(RunTexts(x));
                else x.SkipElement();
            }
    } catch (const rtl::Exception&) {
        IncorrectFile();
    }
    return shared;
}

void ReadSheetCells(const std::function<std::string_view()>& part, size_t size, const std::vector<Variant>& shared,
                    const std::vector<bool>& dateStyle, TSheetCells& cells)
{
    TSheetCells read;
    try {
        TXmlPullReader x(part);
        TSheetReading reading{shared, dateStyle, read, {}};
        bool data = false;
        for (auto t = x.Next(); t != TXmlPullReader::tkDone; t = x.Next()) {
            if (t != TXmlPullReader::tkStart || x.Depth() != 2) continue;
            std::string ref;
            gui::TRect dim;
            if (x.LocalName() == "dimension" && !data && x.Attribute("ref", ref) && ParseRangeAddress(ref, dim)) {
                // The cells go straight into an array of the stated range when
                // the part is large enough to fill it; a cell outside the range
                // still counts (the rows take over then).
                const double area = (dim.Right - dim.Left + 1.0) * (dim.Bottom - dim.Top + 1.0);
                if (area * sizeof(Variant) <= 4.0 * static_cast<double>(size) + (1 << 20)) read.BeginDense(dim);
                else read.Reserve(size / 64);
                x.SkipElement();
            } else if (x.LocalName() == "sheetData" && !data) {
                data = true;
                reading.SheetData(x);
            } else {
                x.SkipElement();
            }
        }
    } catch (const rtl::Exception&) {
        IncorrectFile();
    }
    read.Finish();
    cells = std::move(read);
}

} // namespace gridio
