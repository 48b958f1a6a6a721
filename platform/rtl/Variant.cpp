/*
 * Implements Variant, a dynamically typed value that holds a scalar, a text or a multi-dimensional
 * array, along with its conversions and its arithmetic, logical, shift and comparison operators.
 * Texts and array cells sit behind shared pointers and are copied only on the first change while
 * another Variant still shares them. Before each such copy the optional growth check set by
 * SetVariantGrowthCheck is asked for the bytes, and every text and array adds what it holds to one
 * process-wide total read by VariantHeldBytes. Conversions meet in IntegerOf, AsExtended,
 * AsCurrencyScaled and the text readers. The operators let Null through, join texts, and bring
 * texts and Empty into numeric form through Numeric before choosing an integer, currency, date or
 * float result.
 */
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantArrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeldBytes.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// The bytes that the texts and arrays of all Variants hold together.
std::atomic<int64_t> gHeldBytes{0};

// One holder's share of gHeldBytes: set to what it holds now, given back
// when it goes.  A copy holds nothing until it is set.
class THeldBytes {
public:
    THeldBytes() = default;
    // A copy starts at zero because the bytes it will account for are its new owner's, not the
    // source's; the owning ArrayData or Data charges them through its own Recount.
    THeldBytes(const THeldBytes&) {}
    // Assignment keeps this holder's own count, since the storage it stands for is still its
    // owner's; only Set changes it.
    THeldBytes& operator=(const THeldBytes&) { return *this; }
    // Setting zero subtracts this holder's share, so a freed text or array leaves nothing counted
    // in the total.
    ~THeldBytes() { Set(0); }
    void Set(std::size_t bytes)
    {
        // Recount runs on every read of a text through Current, so an unchanged size skips the
        // atomic operation.
        if (bytes == FBytes) return;
        // The change is signed: going from 100 held bytes to 40 adds -60. Relaxed order is enough
        // because the total is only a counter and publishes no other data.
        gHeldBytes.fetch_add(static_cast<int64_t>(bytes) - static_cast<int64_t>(FBytes), std::memory_order_relaxed);
        FBytes = bytes;
    }

private:
    std::size_t FBytes = 0;
};

} // namespace

// A relaxed snapshot: while other threads change texts or arrays, the value may lag behind them.
int64_t VariantHeldBytes() { return gHeldBytes.load(std::memory_order_relaxed); }

// Lets code outside this file move the same total by a signed delta.
void THeldShare::Add(int64_t delta) noexcept { gHeldBytes.fetch_add(delta, std::memory_order_relaxed); }

namespace {
// Null means no check is installed; the pointer is atomic so it can be swapped while other threads
// copy values.
std::atomic<TVariantGrowthCheck> gGrowthCheck{nullptr};

// Called with the bytes about to be allocated, before each copy or widening. If the installed
// check throws, nothing has been allocated or changed yet.
void CheckGrowth(uint64_t bytes)
{
    if (TVariantGrowthCheck check = gGrowthCheck.load(std::memory_order_relaxed)) check(bytes);
}
} // namespace

// Refuses a text whose value a long double holds finitely but a double cannot, such as 1e400,
// instead of letting it turn into infinity later. A value that is already infinite or NaN passes
// unchanged.
void CheckFloatTextRange(std::string_view text, long double value)
{
    if (std::isfinite(value) && !std::isfinite(static_cast<double>(value)))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Passing null removes the check.
void SetVariantGrowthCheck(TVariantGrowthCheck check) { gGrowthCheck.store(check, std::memory_order_relaxed); }

// The storage of an array Variant. Several Variants can point to one instance, and MutableArray
// copies it on the first change while it is shared.
struct Variant::ArrayData {
    // varVariant lets cells hold any type; any other element type makes SetElement and PutElement
    // convert each value with AsType before storing it.
    TVarType ElementType = varVariant;
    std::vector<std::pair<int32_t, int32_t>> Bounds;  // low, high per dimension
    std::vector<Variant> Items;                        // last dimension varies fastest

    // Counts only the cell vector's capacity; the texts and nested arrays in the cells count
    // through their own holders.
    THeldBytes Held;

    ArrayData() = default;
    // Cells are copied one by one, and Recount then charges the copy's capacity, since Held starts
    // at zero in a copy.
    ArrayData(const ArrayData& o) : ElementType(o.ElementType), Bounds(o.Bounds), Items(o.Items) { Recount(); }
    void Recount() { Held.Set(Items.capacity() * sizeof(Variant)); }
    // Arrays nested in arrays, to any depth, are freed from a work list:
    // each nested array this one holds last is taken out before it goes,
    // so no destructor runs inside another.
    ~ArrayData()
    {
        std::vector<std::shared_ptr<ArrayData>> pending;
        TakeLastHeld(pending);
        while (!pending.empty()) {
            // When a goes out of scope its own destructor calls TakeLastHeld again, but those
            // cells were already moved out here, so it adds nothing and no destructor nests inside
            // another.
            std::shared_ptr<ArrayData> a = std::move(pending.back());
            pending.pop_back();
            a->TakeLastHeld(pending);
        }
    }
    // Moves out only arrays with a use count of 1; a shared nested array lives on in its other
    // holder, so no destructor would run for it here.
    void TakeLastHeld(std::vector<std::shared_ptr<ArrayData>>& to)
    {
        for (Variant& v : Items)
            if (v.FArray && v.FArray.use_count() == 1) to.push_back(std::move(v.FArray));
    }

    // Row-major offset with the last index varying fastest. With bounds [1..3] and [0..4], indexes
    // {2,3} give 0*3+1 = 1 after the first dimension and 1*5+3 = 8 after the second.
    std::size_t Offset(const std::vector<int32_t>& indexes) const
    {
        // A wrong number of indexes raises the same out-of-bounds error as an index outside its
        // range.
        if (indexes.size() != Bounds.size())
            throw EVariantBadIndexError("Variant or safe array index out of bounds");
        std::size_t offset = 0;
        for (std::size_t d = 0; d < Bounds.size(); ++d) {
            auto [lo, hi] = Bounds[d];
            if (indexes[d] < lo || indexes[d] > hi)
                throw EVariantBadIndexError("Variant or safe array index out of bounds");
            // Each dimension holds hi-lo+1 items; the index is made zero-based before it is added.
            offset = offset * static_cast<std::size_t>(hi - lo + 1) + static_cast<std::size_t>(indexes[d] - lo);
        }
        return offset;
    }
    // A two-dimensional form of Offset that takes no vector. With bounds [0..9] and [1..4], (2,3)
    // gives 2*4 + (3-1) = 10; any array without exactly two dimensions is refused.
    std::size_t Offset2(int32_t i, int32_t j) const
    {
        if (Bounds.size() != 2 || i < Bounds[0].first || i > Bounds[0].second || j < Bounds[1].first ||
            j > Bounds[1].second)
            throw EVariantBadIndexError("Variant or safe array index out of bounds");
        return static_cast<std::size_t>(i - Bounds[0].first) * static_cast<std::size_t>(Bounds[1].second - Bounds[1].first + 1) +
               static_cast<std::size_t>(j - Bounds[1].first);
    }
};

namespace {

// The message names both types through VarTypeAsText, including any array or reference prefix.
[[noreturn]] void CastError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                                ") into type (" + VarTypeAsText(to) + ")");
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }
[[noreturn]] void Overflow() { throw EVariantOverflowError("Arithmetic overflow occurred"); }

// The three string kinds share FStr storage and differ only in FType.
bool IsStrType(TVarType t) { return t == varString || t == varOleStr || t == varUString; }
// Boolean and Currency also keep whole numbers in FV.i, but they are left out here because each
// has its own rules for conversion.
bool IsIntType(TVarType t)
{
    switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return true;
    default:
        return false;
    }
}
// Currency and Date count as float kinds here, although Currency is stored as a scaled integer.
bool IsFloatType(TVarType t)
{
    return t == varSingle || t == varDouble || t == varCurrency || t == varDate;
}

// Rounds halves to even and checks the range of a 64-bit integer.
int64_t RoundToInt64(long double v)
{
    // NaN has no integer value and raises Overflow; infinities fail the range check below.
    if (std::isnan(v)) Overflow();
    long double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    // The limits are -2^63 and 2^63 exactly. 2^63 is refused because INT64_MAX+1 cannot be stored;
    // after rounding, 2.5 gives 2 and 3.5 gives 4.
    if (r < -9223372036854775808.0L || r >= 9223372036854775808.0L) Overflow();
    return static_cast<int64_t>(r);
}

// A value's float is a double: a number text beyond its range is refused
// as StrToFloat refuses it, never read as infinity.
bool TextToFloat(const std::string& s, long double& v)
{
    if (!TryStrToFloat(s, v)) return false;
    CheckFloatTextRange(s, v);
    return true;
}

// Reads a text as a number the way conversions do: integer texts ("$" hex
// included) exactly, else a float with ".".
bool TextToNumber(const std::string& s, bool& isInt, int64_t& i, long double& f)
{
    // The integer reading comes first so a long digit text such as 9007199254740993 stays exact
    // instead of rounding as a float would; 1.5 fails here and is read as a float.
    if (TryStrToInt64(s, i)) {
        isInt = true;
        return true;
    }
    isInt = false;
    return TextToFloat(s, f);
}

// Trims the text and matches True or False in any case; any other number text counts as true when
// nonzero, so " 0.0 " gives false and "2" gives true.
bool TextToBool(const std::string& s, bool& b)
{
    std::string t = Trim(s);
    if (SameText(t, "True")) { b = true; return true; }
    if (SameText(t, "False")) { b = false; return true; }
    long double f;
    if (TextToFloat(t, f)) { b = f != 0; return true; }
    return false;
}

// Digits at position i of s; advances i.  Returns -1 when there are none.
int ReadNumber(const std::string& s, std::size_t& i, int maxDigits = 9)
{
    std::size_t start = i;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits)
        v = v * 10 + (s[i++] - '0');
    return i == start ? -1 : v;
}

// Skips spaces only, not tabs.
void SkipBlanks(const std::string& s, std::size_t& i)
{
    while (i < s.size() && s[i] == ' ') ++i;
}

// A date text in the order of the short date format ("yyyy-mm-dd" gives
// year, month, day), optionally followed by a time; or a time alone.
bool TextToDate(const std::string& text, double& result)
{
    // The result is a TDateTime value in days with the time of day as its fraction, built with the
    // shared FormatSettings.
    const TFormatSettings& fs = FormatSettings();
    std::string s = Trim(text);
    if (s.empty()) return false;
    // Order of the date parts from the short date format.
    std::string order;
    // The first occurrence of each letter counts, so "dd/mm/yyyy" gives "dmy"; a format with fewer
    // than three distinct letters falls back to "ymd".
    for (char c : LowerCase(fs.ShortDateFormat))
        if ((c == 'y' || c == 'm' || c == 'd') && order.find(c) == std::string::npos) order += c;
    if (order.size() != 3) order = "ymd";

    std::size_t i = 0;
    double date = 0;
    bool haveDate = false;
    {
        // j is a separate cursor, so when the text is not a full date, i stays at 0 and the whole
        // text is tried as a time.
        std::size_t j = 0;
        int parts[3] = {-1, -1, -1};
        std::size_t digits[3] = {0, 0, 0};
        int n = 0;
        for (; n < 3; ++n) {
            const std::size_t from = j;
            parts[n] = ReadNumber(s, j);
            digits[n] = j - from;
            if (parts[n] < 0) break;
            if (n < 2) {
                // Between parts the locale's date separator is accepted, and so are '-', '/' and
                // '.'; after the third part no separator is needed.
                if (j < s.size() && (s[j] == fs.DateSeparator || s[j] == '-' || s[j] == '/' || s[j] == '.')) ++j;
                else { ++n; break; }
            }
        }
        // Only three parts make a date. With order "ymd", "24-3-5" gives 2024-03-05 and "75-3-5"
        // gives 1975-03-05; "12:30" stops after 12 and is read as a time.
        if (n == 3) {
            int y = 0, m = 0, d = 0;
            std::size_t yearDigits = 0;
            for (int k = 0; k < 3; ++k) {
                if (order[k] == 'y') y = parts[k], yearDigits = digits[k];
                else if (order[k] == 'm') m = parts[k];
                else d = parts[k];
            }
            // A year of one or two digits falls in 1950..2049; one written
            // with more ("0001") is taken as written.
            if (yearDigits <= 2) y += y < 50 ? 2000 : 1900;
            TDateTime dt;
            // A date that cannot exist, such as month 13, fails the whole text rather than being
            // tried as a time.
            if (!TryEncodeDate(y, m, d, dt)) return false;
            date = dt;
            haveDate = true;
            // The cursor moves past the date only once the date has been accepted.
            i = j;
        }
    }
    SkipBlanks(s, i);
    double time = 0;
    if (i < s.size()) {
        // Hours and minutes are required, and seconds are optional; the time separator comes from
        // FormatSettings, not from a fixed character.
        int h = ReadNumber(s, i), mi = 0, sec = 0, ms = 0;
        if (h < 0 || i >= s.size() || s[i] != fs.TimeSeparator) return false;
        ++i;
        mi = ReadNumber(s, i);
        if (mi < 0) return false;
        if (i < s.size() && s[i] == fs.TimeSeparator) {
            ++i;
            sec = ReadNumber(s, i);
            if (sec < 0) return false;
            if (i < s.size() && s[i] == '.') {
                ++i;
                std::size_t start = i;
                int z = ReadNumber(s, i, 3);
                if (z < 0) return false;
                // The fraction is scaled to milliseconds by the digits read: ".5" gives 500 and
                // ".05" gives 50; digits beyond the third are skipped below.
                for (std::size_t k = i - start; k < 3; ++k) z *= 10;
                ms = z;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            }
        }
        SkipBlanks(s, i);
        std::string rest = s.substr(i);
        // Both the fixed "PM"/"AM" and the locale's strings are accepted: "1:30 PM" gives hour 13,
        // and "12:00 AM" gives hour 0.
        if (SameText(rest, "PM") || SameText(rest, fs.TimePMString)) {
            if (h < 12) h += 12;
        } else if (SameText(rest, "AM") || SameText(rest, fs.TimeAMString)) {
            if (h == 12) h = 0;
        } else if (!rest.empty()) {
            return false;
        }
        TDateTime t;
        // Fails on whatever TryEncodeTime refuses, so no part out of range gets through.
        if (!TryEncodeTime(h, mi, sec, ms, t)) return false;
        time = t;
    } else if (!haveDate) {
        return false;
    }
    // A negative date keeps the time as a fraction of its magnitude: day -1 at 06:00 gives -1.25.
    result = date < 0 ? date - time : date + time;
    return true;
}

// UnicodeString outranks OleStr, which outranks String; all three come from the same text storage.
int StrRank(TVarType t) { return t == varUString ? 3 : t == varOleStr ? 2 : 1; }

// The string kind of "a + b" for two texts, or a text and Empty: the higher
// ranked of the two.
TVarType ConcatKind(const Variant& a, const Variant& b)
{
    // With Empty on one side, the other side's kind is kept: Empty + OleStr gives OleStr, and
    // String + UnicodeString gives UnicodeString.
    if (!a.IsString()) return b.VarType();
    if (!b.IsString()) return a.VarType();
    return StrRank(a.VarType()) >= StrRank(b.VarType()) ? a.VarType() : b.VarType();
}

// Any kind other than String or OleStr gives a UnicodeString.
Variant MakeString(TVarType kind, std::string s)
{
    switch (kind) {
    case varString: return Variant::AnsiString(std::move(s));
    case varOleStr: return Variant::OleStr(std::move(s));
    default: return Variant::UString(std::move(s));
    }
}

// An integer result: Integer when it fits 32 bits and both operands were at
// most 32 bits wide, else Int64.
Variant IntResult(int64_t v, bool wide)
{
    // With two Integers, 2147483647 + 1 = 2147483648 does not fit 32 bits and becomes Int64; an
    // Int64 operand makes even a small result Int64.
    if (!wide && v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
    return Variant(static_cast<long long>(v));
}

// Boolean falls into Int through NumCat's default, so True takes part in arithmetic as -1.
enum class Cat { Int, Float, Currency, Date, Single };

Cat NumCat(TVarType t)
{
    switch (t) {
    case varSingle: return Cat::Single;
    case varDouble: return Cat::Float;
    case varCurrency: return Cat::Currency;
    case varDate: return Cat::Date;
    default: return Cat::Int;
    }
}

// Brings a string or Empty operand into numeric form for arithmetic.
Variant Numeric(const Variant& v)
{
    // Empty takes part as Integer 0.
    if (v.IsEmpty()) return Variant(int32_t{0});
    if (v.IsString()) {
        bool isInt;
        int64_t i;
        long double f;
        if (!TextToNumber(v.AsString(), isInt, i, f)) CastError(v.VarType(), varDouble);
        // A text becomes a Double even when it holds an integer, so "5" + 1 gives Double 6 rather
        // than Integer 6.
        return Variant(static_cast<double>(isInt ? static_cast<long double>(i) : f));
    }
    // Dispatch values have no numeric form; Null is dealt with by the callers before they get
    // here.
    if (v.IsDispatch()) InvalidOp();
    return v;
}

enum class ArithOp { Add, Sub, Mul };

// A float result of numbers that are no infinity or NaN themselves is
// one too, as with the division and the math functions: one that is
// infinite overflowed, one that is undefined (infinity less infinity,
// infinity times 0) is an invalid operation.  What an infinite or undefined
// operand gives is handed on.
template <class Float>
Float CheckedFloat(Float r, long double x, long double y)
{
    // Over finite operands a float result that becomes infinite overflowed: Single 3e38 * 2 gives
    // 6e38 in long double, which turns into infinity as a float and raises EOverflow.
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) throw EInvalidArgument("Invalid floating point operation");
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) throw EOverflow("Floating point overflow");
    return r;
}

long double FloatArith(ArithOp op, long double x, long double y)
{
    return op == ArithOp::Add ? x + y : op == ArithOp::Sub ? x - y : x * y;
}

// Works in a fixed order: arrays are refused, Null is passed on, text joining applies only to Add,
// and the numeric cases are tried as integer, date, currency and then float.
Variant Arith(ArithOp op, const Variant& a0, const Variant& b0)
{
    if (a0.IsArray() || b0.IsArray()) InvalidOp();
    if (a0.IsNull() || b0.IsNull()) return Variant::Null();
    // "a" + "b" gives "ab", but "1" - "1" goes on to the numeric path and gives Double 0.
    if (op == ArithOp::Add && a0.ConcatenatesWith(b0))
    {
        std::string text = a0.TextRef();
        // The right-hand text is appended to a copy of the left through AppendJoiningHalves, so
        // neither operand changes.
        AppendJoiningHalves(text, b0.TextRef());
        return MakeString(ConcatKind(a0, b0), std::move(text));
    }
    Variant a = Numeric(a0), b = Numeric(b0);
    Cat ca = NumCat(a.VarType()), cb = NumCat(b.VarType());
    if (ca == Cat::Int && cb == Cat::Int) {
        int64_t x = a.AsInt64(), y = b.AsInt64(), r = 0;
        // A Boolean counts as 32 bits, so only an Int64 operand makes the result wide.
        bool wide = a.VarType() == varInt64 || b.VarType() == varInt64;
        bool over = op == ArithOp::Add ? __builtin_add_overflow(x, y, &r)
                  : op == ArithOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                       : __builtin_mul_overflow(x, y, &r);
        // An integer result that would wrap becomes a long double instead: INT64_MAX + 1 gives
        // about 9.223372036854775808e18.
        if (over) {
            long double fx = x, fy = y;
            return Variant(op == ArithOp::Add ? fx + fy : op == ArithOp::Sub ? fx - fy : fx * fy);
        }
        return IntResult(r, wide);
    }
    if (ca == Cat::Date || cb == Cat::Date) {
        const double x = a.AsDouble(), y = b.AsDouble();
        const double r = CheckedFloat(static_cast<double>(FloatArith(op, x, y)), x, y);
        // Adding to a date, or subtracting a number from one, gives a Date; Date minus Date gives
        // a Double count of days, and any product gives a Double.
        const bool dayCount = op == ArithOp::Add || (op == ArithOp::Sub && !(ca == Cat::Date && cb == Cat::Date));
        return dayCount ? Variant::FromDate(r) : Variant(r);
    }
    // A Single or Double on either side sends Currency to the float path, where it loses its exact
    // scaling.
    bool floatSide = ca == Cat::Float || ca == Cat::Single || cb == Cat::Float || cb == Cat::Single;
    if ((ca == Cat::Currency || cb == Cat::Currency) && !floatSide) {
        // Currency with currency or an integer: exact in units of 1/10000.
        int64_t x = a.AsCurrencyScaled(), y = b.AsCurrencyScaled(), r = 0;
        if (op == ArithOp::Mul) {
            // The product is scaled twice, so it is divided by 10000 once. For 1.5 * 2,
            // 15000*20000 = 3e8, and dividing gives 30000, which is 3.0000.
            __int128 p = static_cast<__int128>(x) * y;
            __int128 q = p / 10000, rem = p % 10000;
            // halves to even
            __int128 absRem = rem < 0 ? -rem : rem;
            // Halves go to the even neighbour: 0.0001 * 0.5 gives p=5000, q=0, which is even and
            // stays 0; 0.0003 * 0.5 gives p=15000, q=1, which is odd and becomes 2, that is
            // 0.0002.
            if (absRem > 5000 || (absRem == 5000 && (q & 1))) q += p < 0 ? -1 : 1;
            if (q > INT64_MAX || q < INT64_MIN) Overflow();
            return Variant::FromCurrencyScaled(static_cast<int64_t>(q));
        }
        if (op == ArithOp::Add ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r))
            Overflow();
        return Variant::FromCurrencyScaled(r);
    }
    // What remains is Double or Single arithmetic, or Currency mixed with a float, worked out in
    // long double.
    const long double x = a.AsExtended(), y = b.AsExtended();
    const long double r = FloatArith(op, x, y);
    // A Single result comes only from Single with Single or with an integer; Single with Double or
    // Currency gives a Double.
    if ((ca == Cat::Single && (cb == Cat::Single || cb == Cat::Int)) || (cb == Cat::Single && ca == Cat::Int))
        return Variant(CheckedFloat(static_cast<float>(r), x, y));
    return Variant(CheckedFloat(static_cast<double>(r), x, y));
}

// Integer operands for div, mod, shifts and bitwise operations.
int64_t IntOperand(const Variant& v)
{
    // A text passes through Numeric, so "2.5" becomes Double 2.5 and then 2 after rounding halves
    // to even; other values go straight to AsInt64, with Empty as 0 and True as -1.
    if (v.IsString()) {
        Variant n = Numeric(v);
        return n.AsInt64();
    }
    return v.AsInt64();
}

bool IsWideInt(const Variant& v) { return v.VarType() == varInt64; }

// Is the operand a Boolean in the sense of logical operators?
bool LogicalOperand(const Variant& v, bool& value)
{
    if (v.IsBoolean()) { value = v.AsBoolean(); return true; }
    return false;
}

} // namespace

// --- shared text --------------------------------------------------------------

struct VariantText::Data {
    // The new text's capacity is charged at once.
    explicit Data(std::string s) : Text(std::move(s)) { Recount(); }
    // Form and Units are copied too, so a copy does not build its index again; Held starts at
    // zero, and Recount charges the copy.
    Data(const Data& o) : Text(o.Text), Form(o.Form), Units(o.Units), TextStale(o.TextStale) { Recount(); }
    std::string Text;
    // The UTF-16 form: not worked out yet, the text itself (ASCII), or
    // Units.
    enum class TForm : uint8_t { None, Ascii, Units } Form = TForm::None;
    std::u16string Units;
    bool TextStale = false;   // a unit changed since Text was written
    // Counted again whenever the text is reached, so a text changed in
    // place through Unshared is counted from its next use on.
    THeldBytes Held;

    // Bytes held are the string capacity plus the UTF-16 capacity, not just their lengths.
    void Recount() { Held.Set(Text.capacity() + Units.capacity() * sizeof(char16_t)); }
    // Text is rebuilt from Units only after SetUnit has changed a unit; otherwise the stored text
    // is returned as it is.
    const std::string& Current()
    {
        if (TextStale) {
            Text = UTF16ToUTF8KeepHalves(Units);
            TextStale = false;
        }
        Recount();
        return Text;
    }
    // Built on first need. An ASCII text needs no Units because each byte is one unit; any other
    // text asks the growth check for its UTF-16 size before converting.
    void Index()
    {
        if (Form != TForm::None) return;
        const bool ascii = std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            Form = TForm::Ascii;
        } else {
            CheckGrowth(Text.size() * sizeof(char16_t));
            Units = UTF8ToUTF16KeepHalves(Text);
            Form = TForm::Units;
            Recount();
        }
    }
    void DropIndex()
    {
        Form = TForm::None;
        // Swapping with an empty string frees the capacity, which clear would keep.
        std::u16string().swap(Units);
        Recount();
    }
};

// Offsets are in UTF-16 units and are clamped. With 5 units, from 3 and count 10 give 2 units, and
// a start beyond the end gives an empty text; the ASCII form copies bytes, and the Units form
// converts back to UTF-8.
std::string TextUnits::Substr(std::size_t from, std::size_t count) const
{
    from = std::min(from, FSize);
    count = std::min(count, FSize - from);
    if (!FUnits) return std::string(FBytes + from, count);
    return UTF16ToUTF8KeepHalves(std::u16string_view(FUnits + from, count));
}

// An empty text holds no Data; Get then returns a static empty string.
VariantText::VariantText(std::string s)
{
    if (!s.empty()) FText = std::make_shared<Data>(std::move(s));
}

const std::string& VariantText::Get() const
{
    static const std::string empty;
    return FText ? FText->Current() : empty;
}

// Returns a Data held by this text alone: it creates one when there is none, or copies a shared
// one with its Text, Units and form after the growth check.
VariantText::Data* VariantText::Own()
{
    if (!FText) {
        FText = std::make_shared<Data>(std::string());
    } else if (FText.use_count() > 1) {
        CheckGrowth(FText->Text.size() + FText->Units.size() * sizeof(char16_t));
        FText = std::make_shared<Data>(*FText);
    }
    return FText.get();
}

// A shared or absent text gives 0, so storage held by several values is charged to none of them.
std::size_t VariantText::SoleBytes() const
{
    if (!FText || FText.use_count() != 1) return 0;
    return FText->Text.capacity() + FText->Units.capacity() * sizeof(char16_t);
}

// Gives a string the caller may change directly. Units would then disagree with it, so the index
// is dropped and built again on the next Units call.
std::string& VariantText::Unshared()
{
    // A shared text is copied as text alone, without its Units, so only text.size() is asked for;
    // afterwards the use count is 1 and Own copies nothing.
    if (FText && FText.use_count() > 1) {
        const std::string& text = FText->Current();
        CheckGrowth(text.size());
        FText = std::make_shared<Data>(text);
    }
    Data* d = Own();
    d->Current();
    d->DropIndex();
    return d->Text;
}

// The text must be ASCII, which the caller TruncateUnits checks, so count bytes are count units
// and the form can be set straight to Ascii.
void VariantText::TruncateAscii(std::size_t count)
{
    if (FText && FText.use_count() > 1) {
        // Only the part kept is copied out of the shared text.
        const std::string& text = FText->Current();
        CheckGrowth(count);
        FText = std::make_shared<Data>(text.substr(0, count));
    } else {
        // For example, a capacity of 1000 cut to 200 is shrunk because 200 < 250, while a cut to
        // 300 keeps the room.
        std::string& text = Unshared();
        text.resize(count);
        // A text cut to a small part of its room gives the room back;
        // a cut of a little keeps it, so cutting and growing again in
        // turns stays amortised.
        if (count < text.capacity() / 4) text.shrink_to_fit();
    }
    // Unshared dropped the index, and an ASCII cut stays ASCII, so the form is restored without
    // scanning.
    FText->Form = Data::TForm::Ascii;
    FText->Recount();
}

// The view points into this text's storage, so any later change to the text may make it invalid.
TextUnits VariantText::Units() const
{
    if (!FText) return TextUnits(nullptr, nullptr, 0);
    Data& d = *FText;
    d.Index();
    if (d.Form == Data::TForm::Ascii) return TextUnits(d.Text.data(), nullptr, d.Text.size());
    return TextUnits(nullptr, d.Units.data(), d.Units.size());
}

// An empty tail changes nothing, not even the sharing.
void VariantText::Append(std::string_view text)
{
    if (text.empty()) return;
    if (FText && FText.use_count() > 1) {
        // The copy made for the change holds the result exactly: a text
        // made by one append takes no room to grow.
        Data& o = *FText;
        const std::string& current = o.Current();
        // The check covers the joined text and the copied units.
        CheckGrowth(current.size() + text.size() + o.Units.size() * sizeof(char16_t));
        std::string copy;
        copy.reserve(current.size() + text.size());
        copy = current;
        auto d = std::make_shared<Data>(std::move(copy));
        d->Form = o.Form;
        if (o.Form == Data::TForm::Units) {
            d->Units.reserve(o.Units.size() + text.size());
            d->Units = o.Units;
        }
        FText = std::move(d);
    }
    // After the shared case this holder owns the Data, so Own copies nothing more.
    Data& d = *Own();
    // Brings back Text first in case SetUnit left it stale, because the bytes are appended to
    // Text.
    d.Current();
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // An ASCII text gaining non-ASCII bytes gets Units made from its bytes, one unit each, before
    // the tail's units are added.
    if (d.Form == Data::TForm::Ascii && !ascii) {
        CheckGrowth((d.Text.size() + text.size()) * sizeof(char16_t));
        d.Units.assign(d.Text.begin(), d.Text.end());
        d.Form = Data::TForm::Units;
    }
    if (d.Form == Data::TForm::Units) {
        // A tail starting inside a character's bytes reads otherwise once
        // joined: its units are worked out again from the whole text.
        if ((static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) {
            d.DropIndex();
        } else {
            const std::u16string tail = UTF8ToUTF16KeepHalves(text);
            CheckGrowth(tail.size() * sizeof(char16_t));
            d.Units += tail;
        }
    }
    // Text is updated last, after Units has been kept in step, and the new capacities are then
    // counted.
    AppendJoiningHalves(d.Text, text);
    d.Recount();
}

// i is not checked here: it must be below the text's unit count as Units reports it.
void VariantText::SetUnit(std::size_t i, char16_t unit)
{
    Data& d = *Own();
    d.Index();
    // An ASCII unit in an ASCII text changes its byte in place, and Text stays current.
    if (d.Form == Data::TForm::Ascii && unit < 0x80) {
        d.Text[i] = static_cast<char>(unit);
        return;
    }
    if (d.Form == Data::TForm::Ascii) {
        CheckGrowth(d.Text.size() * sizeof(char16_t));
        d.Units.assign(d.Text.begin(), d.Text.end());
        d.Form = Data::TForm::Units;
        d.Recount();
    }
    // Text is not rebuilt on each change; TextStale makes Current rebuild it from Units on the
    // next read.
    d.Units[i] = unit;
    d.TextStale = true;
}

// --- construction -----------------------------------------------------------

Variant::Variant(std::u16string_view s) : FType(varUString), FStr(UTF16ToUTF8(s)) {}

Variant::Variant(std::shared_ptr<IDispatchObject> d) : FType(varDispatch), FDispatch(std::move(d)) {}

// Built as a default Variant and then tagged Null.
Variant Variant::Null()
{
    Variant v;
    v.FType = varNull;
    return v;
}

// Stored as a double and then tagged as a Date.
Variant Variant::FromDate(double dt)
{
    Variant v(dt);
    v.FType = varDate;
    return v;
}

// The amount is scaled and rounded halves to even, so 1.5 is held as 15000; amounts beyond about
// ±9.22e14 raise Overflow.
Variant Variant::FromCurrency(long double value)
{
    return FromCurrencyScaled(RoundToInt64(value * 10000.0L));
}

// The value is taken as already scaled: 12345 stands for 1.2345.
Variant Variant::FromCurrencyScaled(int64_t scaled)
{
    Variant v;
    v.FType = varCurrency;
    v.FV.i = scaled;
    return v;
}

// The text is stored as with any string, and only the tag marks it as String.
Variant Variant::AnsiString(std::string s)
{
    Variant v(std::move(s));
    v.FType = varString;
    return v;
}

Variant Variant::OleStr(std::string s)
{
    Variant v(std::move(s));
    v.FType = varOleStr;
    return v;
}

Variant Variant::UString(std::string s) { return Variant(std::move(s)); }

// The object is kept as its handle from ObjectHandle, not as a pointer.
Variant Variant::FromObject(const TObject* obj) { return ObjectRef(ObjectHandle(obj)); }

// An Integer Variant holding the handle. FObjectRef tells AsObject to map it back, and handle 0
// stays a plain Integer 0, which AsObject gives back as nullptr.
Variant Variant::ObjectRef(int32_t handle)
{
    Variant v(handle);
    v.FObjectRef = handle != 0;
    return v;
}

// --- queries ----------------------------------------------------------------

TVarType Variant::VarType() const
{
    // An array reports varArray combined with its element type; its own FType is varEmpty, as set
    // by VariantAccess::SetArray.
    if (FArray) return static_cast<TVarType>(varArray | FArray->ElementType);
    return FType;
}

// Each test excludes arrays, because an array's FType reads as Empty.
bool Variant::IsString() const { return !FArray && IsStrType(FType); }
bool Variant::IsInteger() const { return !FArray && IsIntType(FType); }
// Boolean counts as ordinal as well as the integer types.
bool Variant::IsOrdinal() const { return IsInteger() || (!FArray && FType == varBoolean); }
bool Variant::IsFloat() const { return !FArray && IsFloatType(FType); }
bool Variant::IsNumeric() const { return IsInteger() || IsFloat(); }

// --- conversions ------------------------------------------------------------

int64_t Variant::AsInt64() const { return IntegerOf(varInt64); }

// target only names the type in a cast error. True gives -1, and floats round halves to even.
// Currency rounds its scaled value: 2.5 (25000) gives q=2 with a remainder of 5000, which stays 2;
// 3.5 gives 4.
int64_t Variant::IntegerOf(TVarType target) const
{
    if (FArray) CastError(VarType(), target);
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FV.b ? -1 : 0;
    case varSingle: case varDouble: case varDate: return RoundToInt64(FV.d);
    case varCurrency: {
        int64_t q = FV.i / 10000, r = FV.i % 10000;
        int64_t ar = r < 0 ? -r : r;
        if (ar > 5000 || (ar == 5000 && (q & 1))) q += FV.i < 0 ? -1 : 1;
        return q;
    }
    case varString: case varOleStr: case varUString: {
        bool isInt;
        int64_t i;
        long double f;
        if (!TextToNumber(FStr.Get(), isInt, i, f)) CastError(FType, target);
        return isInt ? i : RoundToInt64(f);
    }
    default:
        // The remaining integer types keep their value in FV.i.
        if (IsIntType(FType)) return FV.i;
        CastError(FType, target);
    }
}

// The value is worked out in 64 bits and then range-checked, so 3000000000 raises Overflow rather
// than wrapping.
int32_t Variant::AsInteger() const
{
    if (FArray) CastError(VarType(), varInteger);
    int64_t v = IntegerOf(varInteger);
    if (v < INT32_MIN || v > INT32_MAX) Overflow();
    return static_cast<int32_t>(v);
}

// Integers and Currency are true when nonzero, and texts are read by TextToBool; Null, Dispatch
// and arrays are refused.
bool Variant::AsBoolean() const
{
    if (FArray) CastError(VarType(), varBoolean);
    switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FV.b;
    case varSingle: case varDouble: case varDate: return FV.d != 0;
    case varString: case varOleStr: case varUString: {
        bool b;
        if (!TextToBool(FStr.Get(), b)) CastError(FType, varBoolean);
        return b;
    }
    default:
        if (IsIntType(FType) || FType == varCurrency) return FV.i != 0;
        CastError(FType, varBoolean);
    }
}

// Currency is divided back from its 1/10000 units.
long double Variant::AsExtended() const
{
    if (FArray) CastError(VarType(), varDouble);
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FV.b ? -1 : 0;
    case varSingle: case varDouble: case varDate: return FV.d;
    case varCurrency: return static_cast<long double>(FV.i) / 10000.0L;
    case varString: case varOleStr: case varUString: {
        bool isInt;
        int64_t i;
        long double f;
        if (!TextToNumber(FStr.Get(), isInt, i, f)) CastError(FType, varDouble);
        return isInt ? static_cast<long double>(i) : f;
    }
    default:
        if (IsIntType(FType)) return static_cast<long double>(FV.i);
        CastError(FType, varDouble);
    }
}

double Variant::AsDouble() const { return static_cast<double>(AsExtended()); }

// Integers and Booleans are scaled exactly with an overflow check, so 1e15 overflows above about
// 9.22e14; all other values are rounded halves to even from long double.
int64_t Variant::AsCurrencyScaled() const
{
    if (!FArray && FType == varCurrency) return FV.i;
    if (IsInteger() || (!FArray && FType == varBoolean)) {
        int64_t v = AsInt64(), r;
        if (__builtin_mul_overflow(v, int64_t{10000}, &r)) Overflow();
        return r;
    }
    // These are refused before AsExtended, so the error names Currency as the target.
    if (FType == varNull || FType == varDispatch || FArray) CastError(VarType(), varCurrency);
    return RoundToInt64(AsExtended() * 10000.0L);
}

// A text is tried as a date text first, then as a number of days: "45000" is no date or time and
// gives day 45000.
double Variant::AsDate() const
{
    if (!FArray && IsStrType(FType)) {
        double d;
        if (TextToDate(FStr.Get(), d)) return d;
        long double f;
        if (TextToFloat(FStr.Get(), f)) return static_cast<double>(f);
        CastError(FType, varDate);
    }
    if (FType == varNull || FType == varDispatch || FArray) CastError(VarType(), varDate);
    return AsDouble();
}

// A Single is narrowed to float before formatting, so the text shows the value the Single holds.
std::string Variant::AsString() const
{
    if (FArray) CastError(VarType(), varUString);
    switch (FType) {
    case varEmpty: return {};
    case varBoolean: return FV.b ? "True" : "False";
    case varSingle: return FloatToStr(static_cast<long double>(static_cast<float>(FV.d)));
    case varDouble: return FloatToStr(FV.d);
    case varDate: return DateTimeToStr(FV.d);
    // Currency is formatted from its value divided by 10000.
    case varCurrency: return FloatToStr(static_cast<long double>(FV.i) / 10000.0L);
    case varString: case varOleStr: case varUString: return FStr.Get();
    default:
        if (IsIntType(FType)) return IntToStr(FV.i);
        CastError(FType, varUString);
    }
}

// Gives the text without copying it; any other value gives a static empty string.
const std::string& Variant::TextRef() const
{
    static const std::string empty;
    return !FArray && IsStrType(FType) ? FStr.Get() : empty;
}

// Text with text, text with Empty, or Empty with text join; Empty with Empty does not.
bool Variant::ConcatenatesWith(const Variant& b) const
{
    if (FArray || b.FArray) return false;
    const bool sa = IsStrType(FType), sb = IsStrType(b.FType);
    return (sa && (sb || b.FType == varEmpty)) || (FType == varEmpty && sb);
}

// The in-place form of Arith's joining of texts. It returns false and leaves this value unchanged
// when joining does not apply.
bool Variant::AppendInPlace(const Variant& b)
{
    if (!ConcatenatesWith(b)) return false;
    const TVarType kind = ConcatKind(*this, b);
    const bool sa = IsStrType(FType), sb = IsStrType(b.FType);
    if (!sa) {
        *this = b;   // Empty + text: the text, shared
    } else if (sb && !b.FStr.Get().empty()) {
        // b is this value: a copy of the text is appended, because a view into it would point into
        // the storage the append reallocates.
        if (&b == this) {
            std::string& t = FStr.Unshared();
            AppendJoiningHalves(t, std::string(t));
        } else {
            FStr.Append(b.FStr.Get());
        }
    }
    // The kind is updated even when b's text is empty, so String joined with an empty
    // UnicodeString becomes UnicodeString.
    FType = kind;
    return true;
}

// Only string Variants take text; anything else raises an invalid operation.
void Variant::AppendText(std::string_view text)
{
    if (FArray || !IsStrType(FType)) InvalidOp();
    FStr.Append(text);
}

// count is in UTF-16 units, and a count at or beyond the length changes nothing. An ASCII text is
// cut in place; any other text is rebuilt from the kept units converted back.
void Variant::TruncateUnits(std::size_t count)
{
    if (FArray || !IsStrType(FType)) InvalidOp();
    const TextUnits u = FStr.Units();
    if (count >= u.size()) return;
    if (u.Ascii()) {
        FStr.TruncateAscii(count);
        return;
    }
    FStr = VariantText(u.Substr(0, count));
}

// Non-texts give an empty view rather than an error.
TextUnits Variant::Units() const
{
    if (FArray || !IsStrType(FType)) return TextUnits(nullptr, nullptr, 0);
    return FStr.Units();
}

void Variant::SetUnit(std::size_t i, char16_t unit)
{
    if (FArray || !IsStrType(FType)) InvalidOp();
    FStr.SetUnit(i, unit);
}

// A non-text is formatted by AsString first and then converted.
std::u16string Variant::AsU16String() const { return UTF8ToUTF16(AsString()); }

// Empty gives nullptr; every other non-Dispatch value raises a cast error.
std::shared_ptr<IDispatchObject> Variant::AsDispatch() const
{
    if (!FArray && FType == varDispatch) return FDispatch;
    if (FType == varEmpty && !FArray) return nullptr;
    CastError(VarType(), varDispatch);
}

// A handle goes through HandleToObject. Empty, Null and integer 0 give nullptr, and any other
// value is an invalid operation.
TObject* Variant::AsObject() const
{
    if (FObjectRef) return HandleToObject(static_cast<int32_t>(FV.i));
    if (FArray) InvalidOp();
    if (FType == varEmpty || FType == varNull) return nullptr;
    if (IsIntType(FType) && FV.i == 0) return nullptr;
    InvalidOp();
}

// The same type gives a copy. Integer narrowings are range-checked, so 300 as Byte overflows, and
// so does True as Byte, because it reads as -1.
Variant Variant::AsType(TVarType type) const
{
    if (type == VarType()) return *this;
    if (FArray) CastError(VarType(), type);
    switch (type) {
    case varEmpty: return {};
    case varNull: return Null();
    // varVariant asks for no conversion.
    case varVariant: return *this;
    case varBoolean: return Variant(AsBoolean());
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
    case varLongWord: case varInt64: {
        int64_t v = IntegerOf(type);
        int64_t lo = INT64_MIN, hi = INT64_MAX;
        switch (type) {
        case varShortInt: lo = -128; hi = 127; break;
        case varByte: lo = 0; hi = 255; break;
        case varSmallint: lo = -32768; hi = 32767; break;
        case varWord: lo = 0; hi = 65535; break;
        case varInteger: lo = INT32_MIN; hi = INT32_MAX; break;
        case varLongWord: lo = 0; hi = UINT32_MAX; break;
        default: break;
        }
        if (v < lo || v > hi) Overflow();
        Variant r;
        r.FType = type;
        r.FV.i = v;
        return r;
    }
    case varSingle: {
        // A finite number beyond a Single's range overflows, as the
        // integer narrowings do; infinities and NaN stay what they are.
        const long double v = AsExtended();
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) Overflow();
        return Variant(static_cast<float>(v));
    }
    case varDouble: return Variant(AsDouble());
    case varCurrency: return FromCurrencyScaled(AsCurrencyScaled());
    case varDate: return FromDate(AsDate());
    case varString: case varOleStr: case varUString: {
        // Null has no text, while Empty becomes an empty text through AsString.
        if (FType == varNull) CastError(FType, type);
        if (IsStrType(FType)) {
            Variant r = *this;   // shares the text
            r.FType = type;
            return r;
        }
        return MakeString(type, AsString());
    }
    case varDispatch: return Variant(AsDispatch());
    default:
        // Reached for any type not listed, including array and flag types that differ from
        // VarType().
        throw EVariantBadVarTypeError("Invalid variant type");
    }
}

// --- arrays -----------------------------------------------------------------

Variant::ArrayData& Variant::MutableArray()
{
    // Non-arrays are refused; a sole holder gets its storage back as it is.
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    if (FArray.use_count() > 1) {
        // The first change to an array another value shares copies its
        // cells: the copy is asked for first, so a refusal leaves both as
        // they were.
        CheckGrowth(FArray->Items.size() * sizeof(Variant));
        FArray = std::make_shared<ArrayData>(*FArray);
    }
    return *FArray;
}

// Counts the storage only this value would free: its own text, plus arrays and texts down the
// nesting that each have a single holder. Anything shared is skipped with everything below it.
uint64_t Variant::SoleHeldBytes() const
{
    uint64_t bytes = FStr.SoleBytes();
    // Nested arrays from a work list, so that no depth of nesting recurses.
    std::vector<const ArrayData*> pending;
    if (FArray && FArray.use_count() == 1) pending.push_back(FArray.get());
    while (!pending.empty()) {
        const ArrayData* a = pending.back();
        pending.pop_back();
        bytes += a->Items.capacity() * sizeof(Variant);
        for (const Variant& v : a->Items) {
            bytes += v.FStr.SoleBytes();
            if (v.FArray && v.FArray.use_count() == 1) pending.push_back(v.FArray.get());
        }
    }
    return bytes;
}

// Only a sole holder empties its cells, setting each to Empty even in a typed array; bounds and
// capacity stay. A shared array returns false and is left unchanged.
bool Variant::BlankCellsInPlace()
{
    if (!FArray || FArray.use_count() != 1) return false;
    // A nested array held last is freed by its own work list.
    for (Variant& v : FArray->Items) v = Variant();
    return true;
}

// 0 for any non-array.
int Variant::DimCount() const { return FArray ? static_cast<int>(FArray->Bounds.size()) : 0; }

// Dimensions are numbered from 1.
int32_t Variant::LowBound(int dim) const
{
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    if (dim < 1 || dim > DimCount()) throw EVariantBadIndexError("Variant or safe array index out of bounds");
    return FArray->Bounds[static_cast<std::size_t>(dim - 1)].first;
}

int32_t Variant::HighBound(int dim) const
{
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    if (dim < 1 || dim > DimCount()) throw EVariantBadIndexError("Variant or safe array index out of bounds");
    return FArray->Bounds[static_cast<std::size_t>(dim - 1)].second;
}

// Returns a copy of the cell, not a reference.
Variant Variant::GetElement(const std::vector<int32_t>& indexes) const
{
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    return FArray->Items[FArray->Offset(indexes)];
}

// The index is checked and the value converted before MutableArray copies shared cells, so a bad
// index or a failed conversion leaves this array and its sharers unchanged.
void Variant::SetElement(const std::vector<int32_t>& indexes, const Variant& value)
{
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    std::size_t offset = FArray->Offset(indexes);
    Variant converted = FArray->ElementType == varVariant ? value : value.AsType(FArray->ElementType);
    MutableArray().Items[offset] = std::move(converted);
}

// Changes only the last dimension's high bound. With bounds [1..5], Redim(0) leaves zero cells,
// and Redim(-1) is refused.
void Variant::Redim(int32_t highBound)
{
    if (!FArray) throw EVariantInvalidArgError("Invalid argument");
    const auto bounds = FArray->Bounds.back();
    if (int64_t{highBound} < int64_t{bounds.first} - 1) throw EVariantBadIndexError("Variant or safe array index out of bounds");
    if (highBound == bounds.second) return;
    // Cutting a shared array copies only the kept cells, in CutShared, instead of copying all of
    // them and then cutting.
    if (highBound < bounds.second && FArray.use_count() > 1) {
        CutShared(highBound);
        return;
    }
    ArrayData& a = MutableArray();
    auto& last = a.Bounds.back();
    // New cells in a typed array hold Empty converted to that type, such as Integer 0.
    Variant blank = a.ElementType == varVariant ? Variant() : Variant().AsType(a.ElementType);
    if (a.Bounds.size() == 1) {
        // One dimension: grown or cut where it is, growth amortised; the
        // storage follows a cut to a quarter or less, so it is not held
        // on, while cutting and growing again in turns copies nothing.
        const std::size_t newLen = static_cast<std::size_t>(int64_t{highBound} - last.first + 1);
        a.Items.resize(newLen, blank);
        // Capacity 100 cut to 20 is freed because 20 < 25; cut to 30 it is kept.
        if (newLen < a.Items.capacity() / 4) a.Items.shrink_to_fit();
        a.Recount();
        last.second = highBound;
        return;
    }
    // Every row changes length, so the cells are moved into a new vector. For [0..1][0..2]
    // redimmed to 3, cell (1,2) moves from 1*3+2 = 5 to 1*4+2 = 6.
    std::size_t outer = 1;
    for (std::size_t d = 0; d + 1 < a.Bounds.size(); ++d)
        outer *= static_cast<std::size_t>(a.Bounds[d].second - a.Bounds[d].first + 1);
    std::size_t oldLen = static_cast<std::size_t>(int64_t{last.second} - last.first + 1);
    std::size_t newLen = static_cast<std::size_t>(int64_t{highBound} - last.first + 1);
    std::vector<Variant> items(outer * newLen, blank);
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t k = 0; k < std::min(oldLen, newLen); ++k)
            items[o * newLen + k] = std::move(a.Items[o * oldLen + k]);
    a.Items = std::move(items);
    a.Recount();
    last.second = highBound;
}

// A cut of an array another value shares: only the cells kept are copied
// (and asked for), the sharer keeping the whole.
void Variant::CutShared(int32_t highBound)
{
    // The old storage stays whole for its other holders; this value takes the cut copy.
    const ArrayData& old = *FArray;
    std::size_t outer = 1;
    for (std::size_t d = 0; d + 1 < old.Bounds.size(); ++d)
        outer *= static_cast<std::size_t>(old.Bounds[d].second - old.Bounds[d].first + 1);
    const auto last = old.Bounds.back();
    const std::size_t oldLen = static_cast<std::size_t>(int64_t{last.second} - last.first + 1);
    const std::size_t newLen = static_cast<std::size_t>(int64_t{highBound} - last.first + 1);
    CheckGrowth(outer * newLen * sizeof(Variant));
    auto cut = std::make_shared<ArrayData>();
    cut->ElementType = old.ElementType;
    cut->Bounds = old.Bounds;
    cut->Bounds.back().second = highBound;
    cut->Items.reserve(outer * newLen);
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t k = 0; k < newLen; ++k) cut->Items.push_back(old.Items[o * oldLen + k]);
    cut->Recount();
    FArray = std::move(cut);
}

// Gives the free array helpers in this file access to Variant's private members.
struct VariantAccess {
    static void SetArray(Variant& v, std::shared_ptr<Variant::ArrayData> data)
    {
        // The value is cleared first so no earlier text or Dispatch stays alongside the array.
        v = Variant();
        v.FType = varEmpty;
        v.FArray = std::move(data);
    }
    static const Variant::ArrayData* Array(const Variant& v) { return v.FArray.get(); }
    static TVarType RawType(const Variant& v) { return v.FType; }
    static double D(const Variant& v) { return v.FV.d; }
    static int64_t I(const Variant& v) { return v.FV.i; }
    static const std::string& S(const Variant& v) { return v.FStr.Get(); }
    // Returns a reference into the array's storage, valid only while the array is not changed or
    // freed.
    static const Variant& Element(const Variant& array, int32_t i, int32_t j)
    {
        const Variant::ArrayData* a = array.FArray.get();
        if (!a) throw EVariantInvalidArgError("Invalid argument");
        return a->Items[a->Offset2(i, j)];
    }
    // The two-index form of SetElement, keeping its order: index, then conversion, then the copy
    // of shared cells.
    static void PutElement(Variant& array, int32_t i, int32_t j, Variant value)
    {
        if (!array.FArray) throw EVariantInvalidArgError("Invalid argument");
        const std::size_t offset = array.FArray->Offset2(i, j);
        if (array.FArray->ElementType != varVariant) value = value.AsType(array.FArray->ElementType);
        array.MutableArray().Items[offset] = std::move(value);
    }
};

const Variant& VarArrayElement(const Variant& array, int32_t i, int32_t j) { return VariantAccess::Element(array, i, j); }

void VarArrayPutElement(Variant& array, int32_t i, int32_t j, Variant value)
{
    VariantAccess::PutElement(array, i, j, std::move(value));
}

// bounds lists low/high pairs, one per dimension: {0,9,1,3} makes 10 x 3 = 30 cells.
Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elementType)
{
    if (bounds.empty() || bounds.size() % 2 != 0) throw EVariantInvalidArgError("Invalid argument");
    switch (elementType) {
    // These types cannot be element types, and neither can any type carrying flag bits.
    case varEmpty: case varNull: case varError: case varUnknown: case varAny: case varStrArg:
        throw EVariantBadVarTypeError("Invalid variant type");
    default:
        if (elementType & ~varTypeMask) throw EVariantBadVarTypeError("Invalid variant type");
    }
    Variant blank = elementType == varVariant ? Variant() : Variant().AsType(elementType);
    Variant v;
    auto data = std::make_shared<Variant::ArrayData>();
    data->ElementType = elementType;
    std::size_t count = 1;
    for (std::size_t k = 0; k < bounds.size(); k += 2) {
        // In 64 bits: the bounds may be any 32-bit values.
        const int64_t length = int64_t{bounds[k + 1]} - bounds[k] + 1;
        // A high bound one below the low bound gives an empty dimension; anything lower is
        // refused.
        if (length < 0) throw EVariantBadIndexError("Variant or safe array index out of bounds");
        data->Bounds.emplace_back(bounds[k], bounds[k + 1]);
        count *= static_cast<std::size_t>(length);
    }
    // A large array (a sheet's cells) is filled in large pages where the
    // system offers them: reserved first, so that nothing is touched yet.
    data->Items.reserve(count);
    AdviseLargePages(data->Items.data(), count * sizeof(Variant));
    data->Items.assign(count, blank);
    data->Recount();
    VariantAccess::SetArray(v, std::move(data));
    return v;
}


// Gives a zero-based Variant array; no values gives bounds {0,-1} and no cells.
Variant VarArrayOf(const std::vector<Variant>& values)
{
    Variant v = VarArrayCreate({0, static_cast<int32_t>(values.size()) - 1}, varVariant);
    for (std::size_t k = 0; k < values.size(); ++k) v.SetElement({static_cast<int32_t>(k)}, values[k]);
    return v;
}

// Free-function forms of the Variant members.
int VarArrayDimCount(const Variant& v) { return v.DimCount(); }
int32_t VarArrayLowBound(const Variant& v, int dim) { return v.LowBound(dim); }
int32_t VarArrayHighBound(const Variant& v, int dim) { return v.HighBound(dim); }
void VarArrayRedim(Variant& v, int32_t highBound) { v.Redim(highBound); }

// Equal type and contents, unlike ==: Integer 1 and Double 1 differ, as do "1" and 1, and NaN is
// not the same as itself. Arrays are compared cell by cell, recursing into nested arrays, and
// Dispatch values by pointer.
bool SameValue(const Variant& a, const Variant& b)
{
    if (a.VarType() != b.VarType()) return false;
    if (a.FArray || b.FArray) {
        if (!a.FArray || !b.FArray) return false;
        if (a.FArray->Bounds != b.FArray->Bounds) return false;
        // Equal bounds mean equal cell counts, so every index is in range for b.
        for (std::size_t k = 0; k < a.FArray->Items.size(); ++k)
            if (!SameValue(a.FArray->Items[k], b.FArray->Items[k])) return false;
        return true;
    }
    switch (a.FType) {
    case varEmpty: case varNull: return true;
    case varBoolean: return a.FV.b == b.FV.b;
    case varSingle: case varDouble: case varDate: return a.FV.d == b.FV.d;
    case varDispatch: return a.FDispatch == b.FDispatch;
    default:
        // The string kinds already match through VarType, so only the texts are compared.
        if (IsStrType(a.FType)) return a.FStr.Get() == b.FStr.Get();
        return a.FV.i == b.FV.i;
    }
}

// --- helpers ------------------------------------------------------------------

std::string VarToStr(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

// def stands in only for Null; Empty gives an empty text.
std::string VarToStrDef(const Variant& v, const std::string& def)
{
    return v.IsNull() ? def : v.AsString();
}

Variant VarAsType(const Variant& v, TVarType type) { return v.AsType(type); }

// Flags are masked off before the name is chosen and then added back as prefixes: varArray with
// varInteger gives "Array of Integer", and an unknown type gives "$" followed by four hex digits.
std::string VarTypeAsText(TVarType type)
{
    std::string name;
    switch (type & varTypeMask) {
    case varEmpty: name = "Empty"; break;
    case varNull: name = "Null"; break;
    case varSmallint: name = "Smallint"; break;
    case varInteger: name = "Integer"; break;
    case varSingle: name = "Single"; break;
    case varDouble: name = "Double"; break;
    case varCurrency: name = "Currency"; break;
    case varDate: name = "Date"; break;
    case varOleStr: name = "OleStr"; break;
    case varDispatch: name = "Dispatch"; break;
    case varError: name = "Error"; break;
    case varBoolean: name = "Boolean"; break;
    case varVariant: name = "Variant"; break;
    case varUnknown: name = "Unknown"; break;
    case varShortInt: name = "ShortInt"; break;
    case varByte: name = "Byte"; break;
    case varWord: name = "Word"; break;
    case varLongWord: name = "LongWord"; break;
    case varInt64: name = "Int64"; break;
    case varString: name = "String"; break;
    case varUString: name = "UnicodeString"; break;
    case varAny: name = "Any"; break;
    default: name = "$" + IntToHex(type & varTypeMask, 4); break;
    }
    if (type & varArray) name = "Array of " + name;
    if (type & varByRef) name = "Ref to " + name;
    return name;
}

// --- operators ------------------------------------------------------------

Variant operator+(const Variant& a, const Variant& b) { return Arith(ArithOp::Add, a, b); }
// Subtraction and multiplication share Arith with addition, without the joining of texts.
Variant operator-(const Variant& a, const Variant& b) { return Arith(ArithOp::Sub, a, b); }
Variant operator*(const Variant& a, const Variant& b) { return Arith(ArithOp::Mul, a, b); }

// Any non-Null result is a Double, so 7 / 2 gives 3.5. 0 / 0 is an invalid operation, and any
// other number divided by 0 raises division by zero.
Variant operator/(const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray()) InvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    long double x = Numeric(a).AsExtended(), y = Numeric(b).AsExtended();
    if (y == 0) {
        if (x == 0) throw EInvalidArgument("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
    }
    return Variant(CheckedFloat(static_cast<double>(x / y), x, y));
}

// The type is kept where it can be: Currency stays exact, and Integer -2147483648 negated becomes
// Int64 2147483648 through IntResult. Int64's lowest value has no negation and becomes a long
// double.
Variant operator-(const Variant& a)
{
    if (a.IsArray()) InvalidOp();
    if (a.IsNull()) return Variant::Null();
    Variant n = Numeric(a);
    switch (n.VarType()) {
    case varSingle: return Variant(-static_cast<float>(n.AsDouble()));
    case varDouble: return Variant(-n.AsDouble());
    case varDate: return Variant::FromDate(-n.AsDouble());
    case varCurrency: return Variant::FromCurrencyScaled(-n.AsCurrencyScaled());
    default: {
        int64_t v = n.AsInt64();
        if (v == INT64_MIN) return Variant(-static_cast<long double>(v));
        return IntResult(-v, IsWideInt(n));
    }
    }
}

// Truncates toward zero: -7 div 2 gives -3. A text operand is rounded through IntOperand.
Variant VarIntDiv(const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray()) InvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    int64_t x = IntOperand(a), y = IntOperand(b);
    if (y == 0) throw EDivByZero("Division by zero");
    // The one quotient beyond its operands' range (the lowest value by -1)
    // overflows, for Integers as for Int64s, as the machine's division does.
    const bool wide = IsWideInt(a) || IsWideInt(b);
    // Integer -2147483648 div -1 would give 2147483648 in 64 bits without fault; it raises
    // Overflow so that 32-bit operands behave as Int64 ones do.
    if (y == -1 && x == (wide ? INT64_MIN : INT32_MIN)) Overflow();
    return IntResult(x / y, wide);
}

// The sign follows the dividend: -7 mod 2 gives -1.
Variant VarMod(const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray()) InvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    int64_t x = IntOperand(a), y = IntOperand(b);
    if (y == 0) throw EDivByZero("Division by zero");
    // A divisor of -1 gives 0 directly, so the lowest value modulo -1 is never worked out.
    if (y == -1) return IntResult(0, IsWideInt(a) || IsWideInt(b));
    return IntResult(x % y, IsWideInt(a) || IsWideInt(b));
}

namespace {

enum class LogicOp { And, Or, Xor };

Variant Logic(LogicOp op, const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray()) InvalidOp();
    bool la, lb;
    bool boolA = LogicalOperand(a, la), boolB = LogicalOperand(b, lb);
    // Booleans combine logically; a text beside a Boolean is read as one.
    bool logical = (boolA || a.IsNull() || a.IsString()) && (boolB || b.IsNull() || b.IsString()) &&
                   (boolA || boolB);
    if (a.IsNull() || b.IsNull()) {
        // Three-valued logic: Null and False = False, Null or True = True.
        const Variant& other = a.IsNull() ? b : a;
        // Null with Null is Null for each operator.
        if (other.IsNull()) return Variant::Null();
        if (op == LogicOp::Xor) return Variant::Null();
        // A text beside Null is read as a Boolean, so a text that is not one raises a cast error
        // here.
        if (other.IsBoolean() || other.IsString()) {
            bool v = other.AsBoolean();
            if (op == LogicOp::And && !v) return Variant(false);
            if (op == LogicOp::Or && v) return Variant(true);
            return Variant::Null();
        }
        // As integers, 0 and Null gives 0, and -1 or Null gives -1, since all bits are then known;
        // any other value gives Null.
        int64_t v = IntOperand(other);
        if (op == LogicOp::And && v == 0) return IntResult(0, IsWideInt(other));
        if (op == LogicOp::Or && v == -1) return IntResult(-1, IsWideInt(other));
        return Variant::Null();
    }
    if (logical) {
        bool x = a.AsBoolean(), y = b.AsBoolean();
        switch (op) {
        case LogicOp::And: return Variant(x && y);
        case LogicOp::Or: return Variant(x || y);
        case LogicOp::Xor: return Variant(x != y);
        }
    }
    // Integers, and Booleans paired with integers, combine bit by bit, with True as -1.
    int64_t x = IntOperand(a), y = IntOperand(b);
    bool wide = IsWideInt(a) || IsWideInt(b);
    switch (op) {
    case LogicOp::And: return IntResult(x & y, wide);
    case LogicOp::Or: return IntResult(x | y, wide);
    default: return IntResult(x ^ y, wide);
    }
}

// The width comes from the left operand alone, and the count is masked: shl 33 on a 32-bit value
// shifts by 1. Shifts are unsigned, so -1 shr 28 gives 15.
Variant Shift(bool left, const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray()) InvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    int64_t x = IntOperand(a), n = IntOperand(b);
    if (IsWideInt(a)) {
        uint64_t u = static_cast<uint64_t>(x);
        u = left ? u << (n & 63) : u >> (n & 63);
        return Variant(static_cast<long long>(u));
    }
    uint32_t u = static_cast<uint32_t>(x);
    u = left ? u << (n & 31) : u >> (n & 31);
    return Variant(static_cast<int32_t>(u));
}

} // namespace

Variant VarAnd(const Variant& a, const Variant& b) { return Logic(LogicOp::And, a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return Logic(LogicOp::Or, a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return Logic(LogicOp::Xor, a, b); }
Variant VarShl(const Variant& a, const Variant& b) { return Shift(true, a, b); }
Variant VarShr(const Variant& a, const Variant& b) { return Shift(false, a, b); }

// The texts "True" and "False" are negated logically; any other text is read as a number, so "5"
// gives ~5 = -6.
Variant VarNot(const Variant& a)
{
    if (a.IsArray()) InvalidOp();
    if (a.IsNull()) return Variant::Null();
    if (a.IsBoolean()) return Variant(!a.AsBoolean());
    if (a.IsString()) {
        bool b;
        std::string s = Trim(a.AsString());
        if (SameText(s, "True") || SameText(s, "False")) {
            TextToBool(s, b);
            return Variant(!b);
        }
    }
    int64_t v = IntOperand(a);
    return IntResult(~v, IsWideInt(a));
}

// Cases are tried in order: arrays are refused, then Null, then Dispatch identity, then text
// order, then Boolean with text, then integers, then Currency, and finally floats.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b)
{
    using R = TVariantRelationship;
    if (a.IsArray() || b.IsArray()) InvalidOp();
    // Null equals only Null; against anything else it is merely not equal, so <, <=, > and >= with
    // Null are false.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? R::vrEqual : R::vrNotEqual;
    if (a.IsDispatch() || b.IsDispatch()) {
        if (a.IsDispatch() && b.IsDispatch())
            return a.AsDispatch() == b.AsDispatch() ? R::vrEqual : R::vrNotEqual;
        InvalidOp();
    }
    auto rel = [](auto x, auto y) { return x < y ? R::vrLessThan : y < x ? R::vrGreaterThan : R::vrEqual; };
    // Texts and Empty compare as texts through CompareStr: Empty equals "", and "10" sorts before
    // "9".
    bool sa = a.IsString() || a.IsEmpty(), sb = b.IsString() || b.IsEmpty();
    if (sa && sb) {
        int c = CompareStr(a.AsString(), b.AsString());
        return c < 0 ? R::vrLessThan : c > 0 ? R::vrGreaterThan : R::vrEqual;
    }
    // Both sides are read as Booleans with True as -1, so True is less than "False".
    if ((a.IsBoolean() && b.IsString()) || (a.IsString() && b.IsBoolean()))
        return rel(a.AsBoolean() ? -1 : 0, b.AsBoolean() ? -1 : 0);
    // A text against a number compares as numbers: "10" is greater than 9.
    Variant x = Numeric(a), y = Numeric(b);
    // Boolean counts as ordinal, so True (-1) is less than 0.
    if (x.IsOrdinal() && y.IsOrdinal()) return rel(x.AsInt64(), y.AsInt64());
    if (x.VarType() == varCurrency && y.VarType() == varCurrency)
        return rel(x.AsCurrencyScaled(), y.AsCurrencyScaled());
    long double fx = x.AsExtended(), fy = y.AsExtended();
    // A Single compares at its own precision.
    if (x.VarType() == varSingle || y.VarType() == varSingle) {
        fx = static_cast<float>(fx);
        fy = static_cast<float>(fy);
    }
    return rel(fx, fy);
}

// Equality goes through VarCompareValue, so Integer 1 == "1" holds, although SameValue says they
// differ.
bool operator==(const Variant& a, const Variant& b)
{
    return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}
bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
bool operator<(const Variant& a, const Variant& b)
{
    return VarCompareValue(a, b) == TVariantRelationship::vrLessThan;
}
// vrNotEqual, the result for Null, makes both <= and >= false.
bool operator<=(const Variant& a, const Variant& b)
{
    auto r = VarCompareValue(a, b);
    return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
}
bool operator>(const Variant& a, const Variant& b)
{
    return VarCompareValue(a, b) == TVariantRelationship::vrGreaterThan;
}
bool operator>=(const Variant& a, const Variant& b)
{
    auto r = VarCompareValue(a, b);
    return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
}

} // namespace rtl
