/*
 * Checks the variant type against tables of expected results: arithmetic, logical and comparison
 * operators, conversions, type codes, arrays, and appending to text in place. The helpers at the
 * top build currency, date, AnsiString and OleStr values, and print a value as its type name and
 * text for failure messages. OpCase puts any binary operation behind one std::function signature,
 * so the operator lambdas and the free Var* functions share a single table. Results are checked
 * with SameValue, so the kind of the result counts as well as its value. One test installs a
 * growth-check callback and removes it again through a scope guard, so the tests after it run
 * without it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantArrays.h"

using namespace rtl;

namespace {

// Cur and Date let the tables write currency and date operands inline. Date turns the calendar day
// into a serial with EncodeDate before wrapping it.
Variant Cur(long double v) { return Variant::FromCurrency(v); }
Variant Date(int y, int m, int d) { return Variant::FromDate(EncodeDate(y, m, d)); }
Variant Ansi(const char* s) { return Variant::AnsiString(s); }
Variant Ole(const char* s) { return Variant::OleStr(s); }

// Arrays print only their type name. Null is printed as a word because AsString on Null throws, as
// ConversionsToBooleanFloatTextAndDate shows.
std::string Show(const Variant& v)
{
    if (v.IsArray()) return VarTypeAsText(v.VarType());
    return VarTypeAsText(v.VarType()) + "(" + (v.IsNull() ? "Null" : v.AsString()) + ")";
}

using BinOp = std::function<Variant(const Variant&, const Variant&)>;

// The operand and expected fields are built implicitly from table literals, so each literal's C++
// type picks the variant kind: 2 is Integer, 0.5 is Double, a char literal is UnicodeString.
struct OpCase {
    const char* name;
    Variant a;
    BinOp op;
    Variant b;
    Variant expected;  // type and value must match
};

// Only the operators C++ can overload are wrapped in lambdas. The integer division, modulo,
// logical and shift operations are free functions with a matching signature, so they are assigned
// directly.
const BinOp Add = [](const Variant& a, const Variant& b) { return a + b; };
const BinOp Sub = [](const Variant& a, const Variant& b) { return a - b; };
const BinOp Mul = [](const Variant& a, const Variant& b) { return a * b; };
const BinOp Div = [](const Variant& a, const Variant& b) { return a / b; };
const BinOp IDiv = VarIntDiv;
const BinOp Mod = VarMod;
const BinOp And = VarAnd;
const BinOp Or = VarOr;
const BinOp Xor = VarXor;
const BinOp Shl = VarShl;
const BinOp Shr = VarShr;

} // namespace

TEST(Variant, OperatorByKindTable)
{
    // Worked rows: "True counts -1" is -1 + 1 = 0. In "div of floats rounds first", 7.5 rounds
    // half to even to 8, and 8 div 2 gives 4. INT32_MAX + 1 is 2147483648, which no longer fits an
    // Integer, so the result must be an Int64, not a Double.
    const std::vector<OpCase> cases = {
        {"int+int", 2, Add, 3, 5},
        {"int+double", 2, Add, 0.5, 2.5},
        {"int overflow widens", INT32_MAX, Add, 1, Variant(2147483648LL)},
        {"int64 stays int64", Variant(5LL), Add, 1, Variant(6LL)},
        {"byte+byte", uint8_t{200}, Add, uint8_t{100}, 300},
        {"single+int", 1.5f, Add, 1, 2.5f},
        {"ustring concat", "ab", Add, "cd", "abcd"},
        {"ansi concat keeps kind", Ansi("ab"), Add, Ansi("cd"), Ansi("abcd")},
        {"ole+ansi is ole", Ole("ab"), Add, Ansi("cd"), Ole("abcd")},
        {"ansi+ustring is ustring", Ansi("ab"), Add, "cd", "abcd"},
        {"numeric text + int", "2", Add, 3, 5.0},
        {"int + numeric text", 3, Add, "2.5", 5.5},
        {"text * int", "2.5", Mul, 2, 5.0},
        {"True counts -1", true, Add, 1, 0},
        {"Null + int", Variant::Null(), Add, 1, Variant::Null()},
        {"text + Null", "a", Add, Variant::Null(), Variant::Null()},
        {"Empty + int", Variant(), Add, 1, 1},
        {"Empty + text", Variant(), Add, "a", "a"},
        {"date + days", Date(2024, 2, 28), Add, 2, Date(2024, 3, 1)},
        {"date - days", Date(2024, 3, 1), Sub, 1, Date(2024, 2, 29)},
        {"date - date", Date(2024, 3, 1), Sub, Date(2024, 2, 1), 29.0},
        {"currency + int", Cur(1.25), Add, 1, Cur(2.25)},
        {"currency * currency", Cur(1.5), Mul, Cur(2.5), Cur(3.75)},
        {"int / int is float", 7, Div, 2, 3.5},
        {"Null / int", Variant::Null(), Div, 2, Variant::Null()},
        {"div truncates", -7, IDiv, 2, -3},
        {"mod keeps dividend sign", -7, Mod, 2, -1},
        {"div of floats rounds first", 7.5, IDiv, 2, 4},
        {"mod Null", 7, Mod, Variant::Null(), Variant::Null()},
        {"lowest int64-held Integer div -1 widens", Variant(-2147483648LL), IDiv, -1, Variant(2147483648LL)},
        {"lowest Integer mod -1", INT32_MIN, Mod, -1, 0},
        {"bool and", true, And, false, false},
        {"bool or", false, Or, true, true},
        {"bool xor", true, Xor, true, false},
        {"int and", 6, And, 3, 2},
        {"int or", 6, Or, 3, 7},
        {"int xor", 6, Xor, 3, 5},
        {"Null and False", Variant::Null(), And, false, false},
        {"Null and True", Variant::Null(), And, true, Variant::Null()},
        {"Null or True", Variant::Null(), Or, true, true},
        {"Null or False", Variant::Null(), Or, false, Variant::Null()},
        {"Null xor True", true, Xor, Variant::Null(), Variant::Null()},
        {"text and bool", "True", And, true, true},
        {"shl", 1, Shl, 4, 16},
        {"shr is logical on 32 bits", -1, Shr, 28, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // If a case throws, gtest reports it as a failure of this whole test, not of that one row.
        Variant r = c.op(c.a, c.b);
        // SameValue rejects a right value of the wrong kind, so "int+double" must give a Double
        // 2.5 and "byte+byte" must give an Integer 300.
        EXPECT_TRUE(SameValue(r, c.expected)) << Show(r) << " expected " << Show(c.expected);
    }
}

TEST(Variant, UnaryOperators)
{
    EXPECT_TRUE(SameValue(VarNot(true), Variant(false)));
    EXPECT_TRUE(SameValue(VarNot(0), Variant(-1)));
    EXPECT_TRUE(SameValue(VarNot(Variant::Null()), Variant::Null()));
    EXPECT_TRUE(SameValue(VarNot("False"), Variant(true)));
    EXPECT_TRUE(SameValue(-Variant(2.5), Variant(-2.5)));
    EXPECT_TRUE(SameValue(-Variant(INT32_MIN), Variant(2147483648LL)));
    EXPECT_TRUE(SameValue(-Variant::Null(), Variant::Null()));
    EXPECT_TRUE(SameValue(-Variant("3"), Variant(-3.0)));
}

TEST(Variant, ComparisonTable)
{
    using R = TVariantRelationship;
    struct Case {
        const char* name;
        Variant a, b;
        R expected;
    };
    // "True below False" holds because True compares as -1 and False as 0. In the int64 row the
    // two values differ only past a double's 53-bit mantissa, so they must be compared as integers
    // to come out GreaterThan.
    const std::vector<Case> cases = {
        {"Null = Null", Variant::Null(), Variant::Null(), R::vrEqual},
        {"Null vs 0", Variant::Null(), 0, R::vrNotEqual},
        {"Null vs Empty", Variant::Null(), Variant(), R::vrNotEqual},
        {"text vs number", "5", 5, R::vrEqual},
        {"text vs text", "abc", "abd", R::vrLessThan},
        {"text case counts", "a", "B", R::vrGreaterThan},
        {"ansi vs ustring", Ansi("x"), "x", R::vrEqual},
        {"True is -1", true, -1, R::vrEqual},
        {"True below False", true, false, R::vrLessThan},
        {"text vs Boolean", "True", true, R::vrEqual},
        {"int vs double", 1, 1.0, R::vrEqual},
        {"int64 precision", Variant(9007199254740993LL), Variant(9007199254740992LL), R::vrGreaterThan},
        {"Empty vs 0", Variant(), 0, R::vrEqual},
        {"Empty vs empty text", Variant(), "", R::vrEqual},
        {"dates", Date(2024, 1, 1), Date(2023, 12, 31), R::vrGreaterThan},
        {"currency vs double", Cur(1.5), 1.5, R::vrEqual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected);
    }
    // Null is neither less nor greater, only unequal.
    EXPECT_FALSE(Variant::Null() < 1);
    EXPECT_FALSE(Variant::Null() > 1);
    // Null compared with a number is unequal, yet two Nulls compare equal with ==. The table above
    // gives VarCompareValue the same answer.
    EXPECT_TRUE(Variant::Null() != 1);
    EXPECT_TRUE(Variant::Null() == Variant::Null());
}

TEST(Variant, OperatorErrors)
{
    // The message names both the source kind and the target kind. "abc" + 1 tries to read the text
    // as a Double and fails.
    try {
        (void)(Variant("abc") + 1);
        ADD_FAILURE();
    } catch (const EVariantTypeCastError& e) {
        EXPECT_EQ(e.Message(), "Could not convert variant of type (UnicodeString) into type (Double)");
    }
    EXPECT_THROW(VarIntDiv(1, 0), EDivByZero);
    // The same division by -1 succeeds in the table when the lowest Integer is held as an Int64,
    // because there the quotient widens. Held as an Integer, it raises an overflow, and so does
    // INT64_MIN, which has no wider kind to go to.
    EXPECT_THROW(VarIntDiv(INT32_MIN, -1), EVariantOverflowError);
    EXPECT_THROW(VarIntDiv(Variant(static_cast<long long>(INT64_MIN)), -1), EVariantOverflowError);
    EXPECT_THROW(VarMod(1, 0), EDivByZero);
    // Integer division by zero raises EDivByZero, while "/" by zero raises EZeroDivide.
    EXPECT_THROW((void)(Variant(1) / Variant(0)), EZeroDivide);
    EXPECT_THROW((void)(VarArrayOf({1}) + 1), EVariantInvalidOpError);
    EXPECT_THROW((void)(Variant("1,5") * 1), EVariantTypeCastError);  // "," is no decimal point
}

TEST(Variant, ConversionsRoundHalvesToEven)
{
    struct Case {
        Variant v;
        int32_t expected;
    };
    // Halves go to the even neighbour, whatever the source: the double 2.5 and the text "2.5" give
    // 2, 3.5 gives 4, currency 2.5 gives 2, and the date 1.5 gives 2.
    const std::vector<Case> toInt = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {"2.5", 2}, {"3.5", 4},
        {"$1F", 31}, {" 42", 42}, {true, -1}, {false, 0}, {Cur(2.5), 2}, {Cur(3.5), 4},
        {Variant::FromDate(1.5), 2}, {Variant(), 0}, {uint8_t{255}, 255},
    };
    for (const auto& c : toInt) {
        SCOPED_TRACE(Show(c.v));
        EXPECT_EQ(c.v.AsInteger(), c.expected);
    }
    // 2147483648.0 is one past INT32_MAX, so the Integer conversion overflows while the Int64
    // conversion takes it.
    EXPECT_THROW(Variant(2147483648.0).AsInteger(), EVariantOverflowError);
    EXPECT_EQ(Variant(2147483648.0).AsInt64(), 2147483648LL);
    try {
        Variant::Null().AsInteger();
        ADD_FAILURE();
    } catch (const EVariantTypeCastError& e) {
        EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
    }
}

TEST(Variant, ConversionsToBooleanFloatTextAndDate)
{
    EXPECT_TRUE(Variant("True").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    EXPECT_TRUE(Variant("-1").AsBoolean());
    EXPECT_TRUE(Variant(2).AsBoolean());
    EXPECT_FALSE(Variant().AsBoolean());
    // Only the words true and false, in either case, and numeric text count as Boolean text. "yes"
    // fails.
    EXPECT_THROW(Variant("yes").AsBoolean(), EVariantTypeCastError);

    EXPECT_DOUBLE_EQ(Variant("1.5").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Variant("-2e3").AsDouble(), -2000);
    EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1);

    struct TextCase {
        Variant v;
        const char* expected;
    };
    // 0.1 + 0.2 prints as "0.3" because the text keeps 15 significant digits. A date with a
    // fraction prints its time of day, 0.5 being 12:00:00.
    const std::vector<TextCase> texts = {
        {true, "True"}, {false, "False"}, {1.5, "1.5"}, {Variant(0.1) + Variant(0.2), "0.3"},
        {Variant(12345678901LL), "12345678901"}, {Cur(1.5), "1.5"}, {-7, "-7"},
        {Date(2024, 3, 5), "2024-03-05"}, {Variant::FromDate(EncodeDate(2024, 3, 5) + 0.5), "2024-03-05 12:00:00"},
        {Variant(), ""}, {1e20, "1E20"},
    };
    for (const auto& c : texts) EXPECT_EQ(c.v.AsString(), c.expected);
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_THROW(Variant::Null().AsString(), EVariantTypeCastError);

    EXPECT_DOUBLE_EQ(Variant("2024-03-05").AsDate(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Variant("2024-03-05 06:00").AsDate(), EncodeDate(2024, 3, 5) + 0.25);
    EXPECT_DOUBLE_EQ(Variant("45000.5").AsDate(), 45000.5);
    // Month 13 is rejected, not carried into the next year.
    EXPECT_THROW(Variant("2024-13-05").AsDate(), EVariantTypeCastError);
    // Only a year of one or two digits is read into 1950..2049.
    EXPECT_DOUBLE_EQ(Variant("0001-01-02").AsDate(), EncodeDate(1, 1, 2));
    EXPECT_DOUBLE_EQ(Variant("0099-12-31").AsDate(), EncodeDate(99, 12, 31));
    // Two-digit years map into 1950..2049: 24 becomes 2024 and 99 becomes 1999.
    EXPECT_DOUBLE_EQ(Variant("24-03-05").AsDate(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Variant("99-03-05").AsDate(), EncodeDate(1999, 3, 5));

    // AsType converts and checks ranges.
    EXPECT_TRUE(SameValue(Variant("12").AsType(varByte), Variant(uint8_t{12})));
    EXPECT_THROW(Variant(256).AsType(varByte), EVariantOverflowError);
    EXPECT_TRUE(SameValue(Variant(2.5).AsType(varInteger), Variant(2)));
    EXPECT_TRUE(SameValue(Variant(7).AsType(varString), Variant::AnsiString("7")));
    // A Single from a number beyond its range overflows (it gave infinity);
    // within the range, and infinities and NaN, it converts.
    for (double out : {1e300, -1e39, 3.5e38})
        EXPECT_THROW(Variant(out).AsType(varSingle), EVariantOverflowError) << out;
    // Numeric text is first read as a number, then range-checked like a number, so "1e39"
    // overflows a Single as 1e39 does.
    EXPECT_THROW(Variant("1e39").AsType(varSingle), EVariantOverflowError);
    // These pass straight through static_cast<float>: -1e-50 underflows to a float zero instead of
    // raising, and infinities stay infinite.
    for (double in : {3.4e38, -1e-50, 0.0, HUGE_VAL, -HUGE_VAL})
        EXPECT_EQ(Variant(in).AsType(varSingle).AsDouble(), static_cast<double>(static_cast<float>(in))) << in;
    EXPECT_TRUE(std::isnan(Variant(std::nan("")).AsType(varSingle).AsDouble()));
}

TEST(Variant, VarTypeCodes)
{
    struct Case {
        Variant v;
        TVarType code;
    };
    const std::vector<Case> cases = {
        {Variant(), 0},         {Variant::Null(), 1},         {int16_t{1}, 2},
        {1, 3},                 {1.0f, 4},                    {1.0, 5},
        {Cur(1), 6},            {Date(2000, 1, 1), 7},        {Ole("x"), 8},
        {true, 11},             {int8_t{1}, 16},              {uint8_t{1}, 17},
        {uint16_t{1}, 18},      {uint32_t{1}, 19},            {Variant(1LL), 20},
        {Ansi("x"), 256},       {"x", 258},
        {VarArrayOf({1, 2}), 8204},
        {VarArrayCreate({0, 1}, varInteger), 8195},
    };
    for (const auto& c : cases) EXPECT_EQ(VarType(c.v), c.code) << Show(c.v);
    // varArray is a flag combined with the element kind. The codes above show it as 8192 added to
    // the element's code, so an array of Integer, code 3, is 8195.
    EXPECT_EQ(VarTypeAsText(varArray | varInteger), "Array of Integer");
}

TEST(Variant, ArraysHaveBoundsAndConvertElements)
{
    // The bounds list holds a low/high pair per dimension, so {1, 3, 0, 1} makes rows 1..3 and
    // columns 0..1. Dimension numbers passed to the bound queries start at 1.
    Variant a = VarArrayCreate({1, 3, 0, 1}, varInteger);
    EXPECT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_EQ(VarArrayLowBound(a, 2), 0);
    EXPECT_EQ(VarArrayHighBound(a, 2), 1);
    EXPECT_THROW(VarArrayLowBound(a, 3), EVariantBadIndexError);
    EXPECT_TRUE(SameValue(a.GetElement({2, 1}), Variant(0)));  // elements start as the type's zero
    a.SetElement({3, 1}, "7");
    EXPECT_TRUE(SameValue(a.GetElement({3, 1}), Variant(7)));
    EXPECT_THROW(a.GetElement({4, 0}), EVariantBadIndexError);
    EXPECT_THROW(a.GetElement({0, 0}), EVariantBadIndexError);
    // An index list needs exactly one index per dimension, so a single index into a
    // two-dimensional array is rejected.
    EXPECT_THROW(a.GetElement({1}), EVariantBadIndexError);

    // Copies are values: changing one leaves the other.
    Variant b = a;
    b.SetElement({3, 1}, 9);
    EXPECT_EQ(a.GetElement({3, 1}).AsInteger(), 7);

    // Two-dimensional access without an index list: the same elements, the
    // same checks and conversions, and a copy shared before is left alone.
    EXPECT_EQ(VarArrayElement(a, 3, 1).AsInteger(), 7);
    VarArrayPutElement(a, 1, 0, "12");
    EXPECT_TRUE(SameValue(a.GetElement({1, 0}), Variant(12)));
    // b was copied before the put, so it still holds the zero the element started with.
    EXPECT_EQ(b.GetElement({1, 0}).AsInteger(), 0);
    // Each pair breaks one bound: 0 is below the low row 1, 4 is above row 3, and -1 and 2 fall
    // outside columns 0..1.
    for (auto [i, j] : {std::pair{0, 0}, {4, 0}, {1, -1}, {1, 2}}) {
        EXPECT_THROW(VarArrayElement(a, i, j), EVariantBadIndexError) << i << "," << j;
        EXPECT_THROW(VarArrayPutElement(a, i, j, 1), EVariantBadIndexError) << i << "," << j;
    }
    EXPECT_THROW(VarArrayElement(VarArrayOf({1, 2}), 0, 0), EVariantBadIndexError);  // one dimension
    EXPECT_THROW(VarArrayElement(Variant(1), 0, 0), EVariantInvalidArgError);       // no array

    // Three dimensions with negative bounds.
    Variant c = VarArrayCreate({-1, 0, 2, 3, 5, 5}, varVariant);
    c.SetElement({-1, 3, 5}, "x");
    EXPECT_EQ(VarArrayDimCount(c), 3);
    EXPECT_EQ(c.GetElement({-1, 3, 5}).AsString(), "x");
    EXPECT_TRUE(c.GetElement({0, 2, 5}).IsEmpty());

    // Redim sets the high bound and keeps what stays.
    Variant v = VarArrayOf({"a", "b", "c", "d"});
    // Shrinking to high bound 1 keeps "a" and "b". Growing back to 3 gives Empty cells, not the
    // old "c" and "d".
    VarArrayRedim(v, 1);
    EXPECT_EQ(VarArrayHighBound(v, 1), 1);
    EXPECT_EQ(v[1].AsString(), "b");
    VarArrayRedim(v, 3);
    EXPECT_TRUE(v[3].IsEmpty());
    EXPECT_EQ(v[0].AsString(), "a");

    // Null cannot be an element kind. A high bound two below the low bound throws, while one
    // below, as in {0, -1}, gives an array with no elements.
    EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantBadVarTypeError);
    EXPECT_THROW(VarArrayCreate({2, 0}, varVariant), EVariantBadIndexError);
    Variant empty = VarArrayCreate({0, -1}, varVariant);  // bounds 0..-1: no elements
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

namespace {

// AppendInPlace gives exactly what "+" gives, value and kind, for every
// pairing of kinds, and refuses (changing nothing) where "+" computes.
TEST(Variant, AppendInPlaceAgreesWithPlus)
{
    // Both text kinds, an empty std::string, numbers and the numeric text "7" are crossed, so some
    // pairings make "+" add numbers instead of joining text.
    const std::vector<Variant> values = {
        Variant(), Variant::Null(), Variant("ab"), Variant::AnsiString("cd"), Variant::OleStr("ef"),
        Variant(std::string()), Variant(int32_t(3)), Variant(2.5), Variant(true), Variant("7"),
    };
    for (const Variant& a : values)
        for (const Variant& b : values) {
            Variant acc = a;
            const bool appended = acc.AppendInPlace(b);
            Variant sum;
            bool raised = false;
            try {
                sum = a + b;
            } catch (const EVariantError&) {
                raised = true;
            }
            const std::string what = VarTypeAsText(a.VarType()) + " + " + VarTypeAsText(b.VarType());
            // An append is only allowed where "+" succeeds, and it must give the same kind and
            // text.
            if (appended) {
                ASSERT_FALSE(raised) << what;
                EXPECT_TRUE(SameValue(acc, sum)) << what;
            } else {
                EXPECT_TRUE(SameValue(acc, a)) << what;
                EXPECT_FALSE(!raised && sum.IsString() && (a.IsString() || a.IsEmpty()) &&
                             (b.IsString() || b.IsEmpty()))
                    << what << ": a concatenation was refused";
            }
        }
}

// Copies share a text until one of them changes it: the others keep theirs.
TEST(Variant, CopiesKeepTheirTextWhenOneIsAppendedTo)
{
    Variant a("text");
    Variant b = a;
    // A fresh copy shares its text buffer with the source. Appending to b gives b its own buffer,
    // leaving a the sole holder.
    EXPECT_TRUE(a.SharesText());
    ASSERT_TRUE(b.AppendInPlace(Variant("!")));
    EXPECT_EQ(a.AsString(), "text");
    EXPECT_EQ(b.AsString(), "text!");
    EXPECT_FALSE(a.SharesText());

    Variant c = a;
    // The source of the append is the text being grown, so it must be read before it changes. The
    // result is the text doubled.
    ASSERT_TRUE(c.AppendInPlace(c));   // itself
    EXPECT_EQ(c.AsString(), "texttext");
    ASSERT_TRUE(a.AppendInPlace(a));
    EXPECT_EQ(a.AsString(), "texttext");

    Variant d = Variant::AnsiString("x");
    // Converting to UnicodeString yields a text of its own, so appending "y" to d leaves e at "x"
    // and d keeps its AnsiString kind.
    Variant e = d.AsType(varUString);   // another kind of the same text
    d.AppendText("y");
    EXPECT_EQ(e.AsString(), "x");
    EXPECT_EQ(e.VarType(), varUString);
    EXPECT_EQ(d.VarType(), varString);
    EXPECT_THROW(Variant(1).AppendText("z"), EVariantInvalidOpError);
}

// Appending to a text held once reuses its storage: a million one-character
// appends finish (quadratic copying would take hours).
TEST(Variant, ManyAppendsToOneHolderGrowTheText)
{
    Variant s("");
    const Variant one("x");
    // The text has a single holder, so each append can extend it instead of copying it.
    for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(s.AppendInPlace(one));
    EXPECT_EQ(s.TextRef().size(), 1000000u);
}

// A text holding a byte that is no UTF-8 (a Latin-1 'ü') has as many
// bytes as units; a cut took it for ASCII and read the byte as U+00FC, and
// what was appended after it as U+FFFC.
TEST(Variant, ACutTextWithAStrayByteKeepsItsUnits)
{
    // 0xFC starts no valid UTF-8 sequence, so it becomes one U+FFFD unit: six bytes, six units.
    Variant s(std::string("M\xfcller"));
    ASSERT_EQ(s.Units().size(), 6u);
    EXPECT_EQ(s.Units()[1], u'\xFFFD');
    s.TruncateUnits(3);
    EXPECT_EQ(s.Units().size(), 3u);
    EXPECT_EQ(s.Units()[1], u'\xFFFD');
    // The two UTF-8 bytes of é add a single unit, U+00E9, after the three kept units.
    s.AppendText("\xc3\xa9");
    ASSERT_EQ(s.Units().size(), 4u);
    EXPECT_EQ(s.Units()[1], u'\xFFFD');
    EXPECT_EQ(s.Units()[3], u'\xE9');
}

// Cutting an array another value shares copied all its cells before the
// cut: a ten-cell cut of a shared 10 M-cell array was refused.  Only the
// cells kept are copied (and asked for), in each dimension's rows.
TEST(Variant, ACutOfASharedArrayCopiesOnlyTheCellsKept)
{
    // asked is static so the capture-free callback can reach it. It sums the bytes each growth
    // check reports.
    static uint64_t asked;
    asked = 0;
    SetVariantGrowthCheck([](uint64_t bytes) { asked += bytes; });
    // The guard removes the callback even when an ASSERT leaves the test early.
    const auto restore = OnScopeExit([] { SetVariantGrowthCheck(nullptr); });
    Variant a = VarArrayCreate({0, 999}, varVariant);
    for (int32_t i = 0; i < 1000; ++i) a.SetElement({i}, Variant(i));
    Variant b = a;
    // b still shares a's 1000 cells when cut to ten, so at most ten Variants' worth of bytes may
    // be asked for. a keeps all 1000 cells.
    b.Redim(9);
    EXPECT_LE(asked, 10 * sizeof(Variant));
    EXPECT_EQ(b.HighBound(1), 9);
    EXPECT_EQ(b[9].AsInteger(), 9);
    EXPECT_EQ(a.HighBound(1), 999);
    EXPECT_EQ(a[999].AsInteger(), 999);

    Variant m = VarArrayCreate({1, 3, 0, 99}, varVariant);
    m.SetElement({2, 1}, Variant(21));
    m.SetElement({3, 50}, Variant(350));
    Variant n = m;
    asked = 0;
    // Redim sets the last dimension's high bound: three rows of columns 0..1 remain, six cells,
    // and m keeps its column 50.
    n.Redim(1);
    EXPECT_LE(asked, 6 * sizeof(Variant));
    EXPECT_EQ(n.HighBound(2), 1);
    EXPECT_EQ(n.GetElement({2, 1}).AsInteger(), 21);
    EXPECT_EQ(m.GetElement({3, 50}).AsInteger(), 350);
}

} // namespace
