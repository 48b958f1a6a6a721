// Aggregate calls: scanning memo texts, accumulating rows, reading results.
#include "report/qlrAggregate.h"

#include <cstring>
#include <functional>

#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"

namespace qlr {

namespace {

// Calc fills only slots 1 to 1000. Slot 0 stays Null and is what Value reads for a column index
// out of range.
constexpr int kColumnSlots = 1001;  // vertical columns 0..1000

bool IsControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool InSkipSet(char c)
{
    // The characters stepped over between names. Unlike the stop set, it holds digits but not '('.
    // A digit therefore cannot start a name but can continue one ("Memo1"), and "(" ends a word so
    // that a call can be recognised.
    return IsControl(c) || (c >= '0' && c <= '9') || std::strchr("!#$%&*+,-./=[]^|", c) != nullptr;
}

bool InStopSet(char c) { return IsControl(c) || std::strchr("!#$%&(*+,-./=[]^|", c) != nullptr; }

// Index of the character closing the one at open (nested pairs and quoted
// parts respected); npos when it never closes.
std::size_t MatchingClose(const std::string& s, std::size_t open, char openCh, char closeCh)
{
    // The character at open is counted as the first nesting level, so s[open] must be openCh. A
    // quote skips to the next identical quote with no escape handling, and a quote that never
    // closes gives npos. For example, "(a,(b))" with open at 0 returns 6.
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'' || c == '"') {
            std::size_t q = s.find(c, i + 1);
            if (q == std::string::npos) return std::string::npos;
            i = q;
        } else if (c == openCh) {
            ++depth;
        } else if (c == closeCh) {
            if (--depth == 0) return i;
        }
    }
    return std::string::npos;
}

// The arguments of a call text (after its first "("), split at commas
// outside quotes and nested parentheses; at most three, trimmed.
std::vector<std::string> SplitArguments(const std::string& call)
{
    std::vector<std::string> args;
    std::size_t i = call.find('(');
    if (i == std::string::npos) return args;
    std::string cur;
    int depth = 0;
    bool inSingle = false, inDouble = false;
    // Starts just after the first '(' and stops at the ')' that closes it. Quote characters stay
    // in the argument text, so "SUM('a,b', Band1)" gives "'a,b'" and "Band1".
    for (++i; i < call.size(); ++i) {
        char c = call[i];
        if (c == '\'' && !inDouble) inSingle = !inSingle;
        else if (c == '"' && !inSingle) inDouble = !inDouble;
        if (!inSingle && !inDouble) {
            if (c == '(') ++depth;
            else if (c == ')') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                args.push_back(rtl::Trim(cur));
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    // The last argument is always pushed, so "COUNT()" yields one empty argument. A text without
    // '(' yields none.
    args.push_back(rtl::Trim(cur));
    if (args.size() > 3) args.resize(3);
    return args;
}

bool IsAggregateName(const std::string& upper)
{
    return upper == "SUM" || upper == "MIN" || upper == "MAX" || upper == "AVG" || upper == "COUNT";
}

TqlrAggregateFunction FunctionOf(const std::string& upper)
{
    if (upper == "SUM") return TqlrAggregateFunction::agSum;
    if (upper == "AVG") return TqlrAggregateFunction::agAvg;
    if (upper == "MIN") return TqlrAggregateFunction::agMin;
    if (upper == "MAX") return TqlrAggregateFunction::agMax;
    // Every other name, including one not recognised, becomes agCount.
    return TqlrAggregateFunction::agCount;
}

template <typename T> bool Is(const TqlrComponent* c) { return c && T::StaticClassInfo().IsInstance(c); }

} // namespace

// --- items ---------------------------------------------------------------------------------

void TqlrAggregateItem::Accumulate(int& count, rtl::Variant& value, const rtl::Variant& v) const
{
    // Every row is counted, even a Null one, except under AVG. There a Null row is left out so the
    // average divides only by the rows that have values.
    if (!(FAggregateFunction == TqlrAggregateFunction::agAvg && v.IsNull())) ++count;
    // The first row seeds the value; after that, Null rows leave it unchanged.
    if (value.IsNull()) {
        value = v;
    } else if (!v.IsNull()) {
        switch (FAggregateFunction) {
        case TqlrAggregateFunction::agSum:
        case TqlrAggregateFunction::agAvg: value = value + v; break;
        case TqlrAggregateFunction::agMin:
            if (v < value) value = v;
            break;
        case TqlrAggregateFunction::agMax:
            if (v > value) value = v;
            break;
        case TqlrAggregateFunction::agCount: break;
        }
    }
}

void TqlrAggregateItem::Calc()
{
    // An item whose band is hidden gets no row unless flag 1 (count invisible bands) was given.
    if (!FBand || (!FBand->Visible() && !FCountInvisibleBands)) return;
    rtl::Variant v = rtl::Variant::Null();
    // COUNT evaluates nothing: v stays Null and only the counter moves. The memo is made CurObject
    // so that the expression's "Self" refers to it.
    if (FAggregateFunction != TqlrAggregateFunction::agCount && FReport) {
        if (FMemo) FReport->CurObject = FMemo;
        v = FReport->Calc(FExpression);
    }
    // False adds as 0; True counts as 1.
    if (v.IsBoolean() && v.AsBoolean()) v = rtl::Variant(1);
    else if (v.IsBoolean()) v = rtl::Variant(0);
    // Each vertical column accumulates in its own slot. The arrays are allocated on first use, and
    // only columns 1 to 1000 are accumulated.
    if (FVColumn >= 1) {
        if (FItemsArray.empty()) {
            FItemsArray.assign(kColumnSlots, rtl::Variant::Null());
            FItemsCountArray.assign(kColumnSlots, 0);
        }
        if (FVColumn < kColumnSlots)
            Accumulate(FItemsCountArray[static_cast<std::size_t>(FVColumn)],
                       FItemsArray[static_cast<std::size_t>(FVColumn)], v);
    } else if (FKeeping) {
        // Between StartKeep and EndKeep, a page-footer item collects rows in a separate pair,
        // which EndKeep folds into the running total.
        Accumulate(FTempItemsCount, FTempItemsValue, v);
    } else {
        // Saves the state before this row so that DeleteValue can undo exactly one row. Only this
        // path, with no column and no keeping, saves it.
        FLastCount = FItemsCount;
        FLastValue = FItemsValue;
        Accumulate(FItemsCount, FItemsValue, v);
    }
}

void TqlrAggregateItem::DeleteValue()
{
    FItemsCount = FLastCount;
    FItemsValue = FLastValue;
}

void TqlrAggregateItem::Reset(bool force)
{
    // An item with flag 2 (DontReset) keeps its total across resets once it has counted a row.
    // force always clears it. Clearing also drops the column arrays, which the next column row
    // allocates again.
    if (!force && FDontReset && FItemsCount != 0) return;
    FItemsCount = 0;
    FItemsValue = rtl::Variant::Null();
    FItemsArray.clear();
    FItemsCountArray.clear();
}

void TqlrAggregateItem::StartKeep()
{
    // Only page-footer items keep rows aside. A second StartKeep is ignored so that the rows
    // already kept are not zeroed.
    if (!FIsPageFooter || FKeeping) return;
    FKeeping = true;
    FTempItemsCount = 0;
    FTempItemsValue = rtl::Variant::Null();
}

void TqlrAggregateItem::EndKeep()
{
    if (!FIsPageFooter || !FKeeping) return;
    FKeeping = false;
    // Counts always add. Values combine as Accumulate does; for example, a sum of 10 over 2 rows
    // plus kept 5 over 1 row gives 15 over 3.
    FItemsCount += FTempItemsCount;
    if (FItemsValue.IsNull()) {
        FItemsValue = FTempItemsValue;
    } else if (!FTempItemsValue.IsNull()) {
        switch (FAggregateFunction) {
        case TqlrAggregateFunction::agSum:
        case TqlrAggregateFunction::agAvg:
        case TqlrAggregateFunction::agCount: FItemsValue = FItemsValue + FTempItemsValue; break;
        case TqlrAggregateFunction::agMin:
            if (FTempItemsValue < FItemsValue) FItemsValue = FTempItemsValue;
            break;
        case TqlrAggregateFunction::agMax:
            if (FTempItemsValue > FItemsValue) FItemsValue = FTempItemsValue;
            break;
        }
    }
}

rtl::Variant TqlrAggregateItem::Value()
{
    rtl::Variant value;
    int count;
    if (!FItemsArray.empty()) {
        // With column arrays present, an index outside 0..1000 reads slot 0, which Calc never
        // fills, so such a column answers 0.
        const auto c = static_cast<std::size_t>(FVColumn >= 0 && FVColumn < kColumnSlots ? FVColumn : 0);
        value = FItemsArray[c];
        count = FItemsCountArray[c];
    } else {
        value = FItemsValue;
        count = FItemsCount;
    }
    rtl::Variant result;
    switch (FAggregateFunction) {
    case TqlrAggregateFunction::agAvg:
        // Divides by the count of non-Null rows: values 4, Null and 8 give 12 / 2 = 6.
        result = value.IsNull() || count == 0 ? rtl::Variant::Null() : value / rtl::Variant(count);
        break;
    case TqlrAggregateFunction::agCount: result = rtl::Variant(count); break;
    default: result = value; break;
    }
    // An aggregate with no value reads as 0 rather than Null.
    return result.IsNull() ? rtl::Variant(0) : result;
}

// --- the list ------------------------------------------------------------------------------

void TqlrAggregateList::AddItems(TqlrReportPage* page, const std::vector<TqlrBand*>& masters,
                                 const std::vector<TqlrBand*>& verticalMasters)
{
    // For each data band, scans its footer, its group's sub-band footers, and the band itself when
    // it is vertical, then recurses into its detail bands. Each of these scans is fed by the rows
    // of that data band.
    std::function<void(TqlrBand*)> walk = [&](TqlrBand* d) {
        AddBand(d->Footer, d);
        if (d->Group)
            for (TqlrBand* g : d->Group->SubBands) AddBand(g->Footer, d);
        if (d->Vertical) AddBand(d, d);
        for (TqlrBand* detail : d->SubBands) walk(detail);
    };
    for (TqlrBand* m : masters) walk(m);
    for (TqlrBand* m : verticalMasters) walk(m);
    // The page footer, column footer and summary are tied to the first master band. When FindBand
    // finds no such band, AddBand gets nullptr and does nothing.
    if (!masters.empty()) {
        AddBand(page->FindBand(TqlrPageFooter::StaticClassInfo()), masters.front());
        AddBand(page->FindBand(TqlrColumnFooter::StaticClassInfo()), masters.front());
        AddBand(page->FindBand(TqlrReportSummary::StaticClassInfo()), masters.front());
    }
}

void TqlrAggregateList::AddBand(TqlrBand* scanned, TqlrBand* dataBand)
{
    // Follows the Child chain. The guard stops after 1000 bands, so a chain that leads back to
    // itself still ends.
    for (int guard = 0; scanned && guard < 1000; ++guard) {
        for (TqlrComponent* c : scanned->Objects())
            if (auto* memo = dynamic_cast<TqlrCustomMemoView*>(c)) ScanMemo(memo, dataBand);
        scanned = scanned->Child();
    }
}

void TqlrAggregateList::ScanMemo(TqlrCustomMemoView* memo, TqlrBand* dataBand)
{
    if (!memo->AllowExpressions()) return;
    const std::string& delims = memo->ExpressionDelimiters();
    // The delimiters are given as "open,close", so "[,]" gives "[" and "]". Without a comma, close
    // is empty. close is cut to 255 characters.
    std::size_t comma = delims.find(',');
    std::string open = delims.substr(0, comma);
    std::string close =
        comma == std::string::npos ? std::string() : rtl::UTF8Left(std::string_view(delims).substr(comma + 1), 255);
    if (open.empty()) return;
    const std::string& s = memo->Text();
    std::size_t pos = s.find(open);
    while (pos != std::string::npos) {
        int start = static_cast<int>(pos) + 1, stop = start;
        std::string expr = ExtractBracketedExpression(s, open, close, start, stop);
        // Scanning resumes at stop. A stop that is not past start ends the loop, so it cannot spin
        // on one position.
        if (stop <= start) break;
        ParseName(expr, memo, dataBand, 0);
        pos = s.find(open, static_cast<std::size_t>(stop));
    }
}

void TqlrAggregateList::ParseName(const std::string& text, TqlrCustomMemoView* memo, TqlrBand* dataBand,
                                  int depth)
{
    // A variable whose value names itself must not loop for ever.
    if (depth > 32 || text.empty()) return;
    // A name that is a report variable is parsed again through its value, one level deeper. The
    // lambda answers true for that, and also for an Alias."Field" name, which cannot contain an
    // aggregate.
    auto throughVariable = [&](const std::string& name) {
        TqlrVariables* vars = FReport->Variables();
        if (vars->IndexOf(name) >= 0) {
            rtl::Variant v = vars->GetVariable(name);
            ParseName(v.IsNull() ? std::string() : rtl::VarToStr(v), memo, dataBand, depth + 1);
            return true;
        }
        TqlrDataSet* ds = nullptr;
        std::string field;
        FReport->GetDatasetAndField(name, ds, field);
        return ds != nullptr;
    };
    // When the whole text is a variable or a data field, nothing else in it is scanned.
    if (throughVariable(rtl::Trim(text))) return;

    std::size_t i = 0;
    const std::size_t n = text.size();
    // Quoted literals are skipped whole, and an unclosed quote ends the scan. Parts in ( ) or < >
    // are parsed recursively, and any other run of characters forms a word.
    while (i < n) {
        char c = text[i];
        if (InSkipSet(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            std::size_t q = text.find(c, i + 1);
            i = q == std::string::npos ? n : q + 1;
        } else if (c == '(' || c == '<') {
            // An unclosed group takes the rest of the text.
            std::size_t e = MatchingClose(text, i, c, c == '(' ? ')' : '>');
            if (e == std::string::npos) e = n;
            ParseName(text.substr(i + 1, e - i - 1), memo, dataBand, depth + 1);
            i = e + 1;
        } else {
            std::size_t j = i;
            while (j < n && !InStopSet(text[j])) ++j;
            std::string word = text.substr(i, j - i);
            std::string upper = rtl::UpperCase(rtl::Trim(word));
            // The '(' must follow the name directly: in "SUM (x)" the space ends the word, so it
            // is not taken as a call. "SUM(<Price>,Band1)" goes to AddItem whole.
            if (IsAggregateName(upper) && j < n && text[j] == '(') {
                std::size_t e = MatchingClose(text, j, '(', ')');
                // An unclosed call takes the rest of the text.
                if (e == std::string::npos) e = n - 1;
                AddItem(text.substr(i, e - i + 1), memo, dataBand);
                i = e + 1;
            } else {
                // Any other word is only looked up; whether it was found does not matter here.
                throughVariable(word);
                i = j;
            }
        }
    }
}

void TqlrAggregateList::AddItem(const std::string& callText, TqlrCustomMemoView* memo, TqlrBand* dataBand)
{
    auto item = std::make_unique<TqlrAggregateItem>(FReport);
    // The name is the text before the first '(', upper-cased, so "sum(x)" gives SUM.
    std::string name = rtl::UpperCase(rtl::Trim(callText.substr(0, callText.find('('))));
    item->FAggregateFunction = FunctionOf(name);
    std::vector<std::string> args = SplitArguments(callText);
    // Padded to three entries, so a missing argument reads as "".
    args.resize(3);
    std::string bandName, flags;
    // COUNT takes (band, flags) with no expression; the other functions take (expression, band,
    // flags).
    if (item->FAggregateFunction == TqlrAggregateFunction::agCount) {
        bandName = args[0];
        flags = args[1];
    } else {
        item->FExpression = args[0];
        bandName = args[1];
        flags = args[2];
    }
    TqlrBand* band = nullptr;
    if (!bandName.empty()) band = dynamic_cast<TqlrBand*>(FReport->FindObject(bandName));
    int f = 0;
    // Bit 1 counts rows of hidden bands and bit 2 keeps the total across resets, so "3" sets both.
    // Text that does not parse gives 0.
    if (!flags.empty()) f = rtl::StrToIntDef(flags, 0);
    item->FCountInvisibleBands = (f & 1) != 0;
    item->FDontReset = (f & 2) != 0;
    // A band name that is missing, not found, or not a band falls back to the data band being
    // scanned.
    item->FBand = band ? band : dataBand;

    auto* parent = dynamic_cast<TqlrBand*>(memo->Parent());
    auto* original = dynamic_cast<TqlrBand*>(memo->OriginalBand());
    // A memo on a vertical band that came from a summary, page footer, footer or group footer is
    // filed under that original band. Reset and GetValue then find it by that band.
    if (parent && parent->Vertical && original &&
        (Is<TqlrReportSummary>(original) || Is<TqlrPageFooter>(original) || Is<TqlrFooter>(original) ||
         Is<TqlrGroupFooter>(original)))
        parent = original;
    item->FParentBand = parent;
    item->FIsPageFooter = Is<TqlrPageFooter>(parent);
    // The text that GetValue(complexName) matches later, ignoring case.
    item->FOriginalName = rtl::Trim(callText);
    item->FMemoName = memo->Name();
    item->FMemo = memo;
    // Forced, so the new item starts empty even when DontReset is set.
    item->Reset(true);
    FList.push_back(std::move(item));
}

void TqlrAggregateList::AddValue(TqlrBand* band, int vColumn)
{
    for (auto& item : FList)
        if (item->FBand == band) {
            // Set before Calc, so the row lands in that column's slot.
            item->FVColumn = vColumn;
            item->Calc();
        }
}

void TqlrAggregateList::DeleteValue(TqlrBand* band)
{
    for (auto& item : FList)
        if (item->FBand == band) item->DeleteValue();
}

rtl::Variant TqlrAggregateList::GetValue(TqlrBand* parentBand, const std::string& complexName, int vColumn)
{
    const std::string name = rtl::Trim(complexName);
    for (auto& item : FList)
        if (item->FParentBand == parentBand && rtl::AnsiSameText(item->FOriginalName, name)) {
            item->FVColumn = vColumn;
            return item->Value();
        }
    return rtl::Variant::Null();
}

rtl::Variant TqlrAggregateList::GetValue(TqlrBand* parentBand, int vColumn, const std::string& name,
                                         const std::string& expression, TqlrBand* band, int flags)
{
    const TqlrAggregateFunction func = FunctionOf(rtl::UpperCase(rtl::Trim(name)));
    const std::string expr = rtl::Trim(expression);
    const bool countInvisible = (flags & 1) != 0, dontReset = (flags & 2) != 0;
    // An item matches on function, expression (ignoring case) and both flags. A null band matches
    // any band. When nothing matches, the answer is Null, not 0.
    for (auto& item : FList)
        if (item->FParentBand == parentBand && item->FAggregateFunction == func &&
            rtl::AnsiSameText(item->FExpression, expr) && (!band || item->FBand == band) &&
            item->FCountInvisibleBands == countInvisible && item->FDontReset == dontReset) {
            item->FVColumn = vColumn;
            return item->Value();
        }
    return rtl::Variant::Null();
}

void TqlrAggregateList::Reset(TqlrBand* parentBand)
{
    for (auto& item : FList)
        if (item->FParentBand == parentBand) item->Reset();
}

void TqlrAggregateList::StartKeep()
{
    for (auto& item : FList) item->StartKeep();
}

void TqlrAggregateList::EndKeep()
{
    for (auto& item : FList) item->EndKeep();
}

void TqlrAggregateList::ClearValues()
{
    // Forced, so every item is emptied, including those with DontReset.
    for (auto& item : FList) item->Reset(true);
}

} // namespace qlr
