// Tick and label tables of the numeric, logarithmic, time-of-day and
// date-time scales, and the label-text routines, against values worked
// out by hand from the tick rules (1-2-5 steps, decades, time intervals,
// calendar levels).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/PlotScale.h"
#include "platform/rtl/DateTime.h"

namespace plot_scale_ticks_test {

using namespace chart;

namespace {

// Painting is suppressed before any setter runs, so the range and type changes that follow draw
// nothing and fire no render events; the tests in this file only read the plan that PlanTicks
// returns. The type is set before the range, and MinTicks last. The default of 3 is one its setter
// keeps unchanged.
std::unique_ptr<TScale> NewScale(TScaleType type, double lo, double hi, int minTicks = 3)
{
    auto s = std::make_unique<TScale>(nullptr);
    s->SetSuppressPaint(true);
    s->SetScaleType(type);
    s->SetRange(lo, hi);
    s->SetMinTicks(minTicks);
    return s;
}

// Keeps plan order, so a caller can compare the whole sequence of major, minor or announced
// positions against a hand-worked list, or take differences of neighbours to read the step.
std::vector<double> Values(const TTickPlan& p, TTickKind kind)
{
    std::vector<double> v;
    for (const TPlannedTick& t : p.Ticks)
        if (t.Kind == kind) v.push_back(t.Value);
    return v;
}

// Only major ticks carry the labels these tables check; minor and announced entries are skipped
// even when their Label field is set.
std::vector<std::string> Labels(const TTickPlan& p)
{
    std::vector<std::string> v;
    for (const TPlannedTick& t : p.Ticks)
        if (t.Kind == TTickKind::tkMajor) v.push_back(t.Label);
    return v;
}

// A linear search that returns the first major tick within tol of value. The pointer points into
// p.Ticks, so it is valid only while that plan lives. It is null when no major tick is close
// enough, which is why callers assert non-null before dereferencing it.
const TPlannedTick* MajorNear(const TTickPlan& p, double value, double tol)
{
    for (const TPlannedTick& t : p.Ticks)
        if (t.Kind == TTickKind::tkMajor && std::fabs(t.Value - value) < tol) return &t;
    return nullptr;
}

using Strings = std::vector<std::string>;

// ------------------------------------------------------------ label texts

TEST(LabelTexts, FormatNumber)
{
    // Non-negative decimals give fixed notation; -1 gives scientific notation with one decimal and
    // a blank in the sign column for values that are not negative. -0.001 rounded to 2 decimals
    // loses its minus sign. A value too large for the field becomes stars.
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {12.5, 2, "12.50"},   {-3.25, 1, "-3.2"},   {7, 0, "7"},
        {-0.001, 2, "0.00"},  {1500, -1, " 1.5E+03"}, {-0.00002, -1, "-2.0E-05"},
        {0, -1, " 0.0E+00"},  {9.96e99, -1, " 1.0E+100"}, {1e150, -1, "**********"},
    };
    for (const auto& c : cases) {
        std::string t = FormatNumber(c.v, c.decimals);
        // For 9.96e99 the table text only selects this branch: rounding to one decimal carries it
        // to a three-digit exponent, and the result must then consist of stars alone.
        if (std::string(c.text) == " 1.0E+100") {
            // Rounds into the three-digit exponents: stars.
            EXPECT_EQ(t.find_first_not_of('*'), std::string::npos) << t;
            continue;
        }
        EXPECT_EQ(t, c.text) << c.v << " " << c.decimals;
    }
}

TEST(LabelTexts, AutomaticDecimals)
{
    // For the automatic settings the count follows the magnitude of hi minus lo: span 1 gives 2,
    // span 10 gives 1, span 0.1 gives 3 and span 100 gives 0. Spans of 1e6 or 1e-4 fall to
    // scientific (-1). The descending 0 to 50 case behaves like a span of 50. Explicit counts (5)
    // and -1 are returned unchanged, and -3 on span 10 matches -2.
    const struct {
        int dp;
        double hi, lo;
        int out;
    } linear[] = {
        {-2, 1, 0, 2}, {-2, 10, 0, 1}, {-2, 0.1, 0, 3}, {-3, 10, 0, 1}, {-2, 100, 0, 0},
        {-2, 1e6, 0, -1}, {-2, 1e-4, 0, -1}, {-2, 0, 50, 0}, {5, 1, 0, 5}, {-1, 1, 0, -1},
    };
    for (const auto& c : linear) EXPECT_EQ(AutoDecimals(c.dp, c.hi, c.lo), c.out) << c.dp << " " << c.hi;

    // On logarithmic ranges the count depends on the lowest decade: 0.01..10 needs 3 decimals,
    // 0.1..5 needs 2 and 1..100 needs 0. Reaching 2e6 switches to scientific. -3 is kept as it is,
    // because it selects exponent labels, and a fixed 4 passes through.
    const struct {
        int dp;
        double lo, hi;
        int out;
    } log[] = {
        {-2, 0.01, 10, 3}, {-2, 1, 100, 0}, {-2, 0.1, 5, 2}, {-2, 1, 2e6, -1}, {-3, 0.01, 10, -3}, {4, 1, 10, 4},
    };
    for (const auto& c : log) EXPECT_EQ(AutoDecimalsLog(c.dp, c.lo, c.hi), c.out) << c.dp << " " << c.lo;
}

TEST(LabelTexts, SecondsToTimeText)
{
    // The first column holds the sign, blank or '-'. Hours do not wrap at 24 (360000 s reads as
    // 100 hours). The flag adds milliseconds, so -1.5 s reads as one second and 500 ms.
    EXPECT_EQ(SecondsToTimeText(3723, false), " 01:02:03");
    EXPECT_EQ(SecondsToTimeText(-1.5, true), "-00:00:01.500");
    EXPECT_EQ(SecondsToTimeText(0, false), " 00:00:00");
    EXPECT_EQ(SecondsToTimeText(360000, false), " 100:00:00");
    EXPECT_EQ(SecondsToTimeText(0.002, true), " 00:00:00.002");
    // Just below a whole second reads as that second, never ".1000".
    EXPECT_EQ(SecondsToTimeText(0.9999999, true), " 00:00:01.000");
}

TEST(LabelTexts, UserItemsAndInscriptions)
{
    const Strings abc = {"", "a", "b", "c", "c"};
    // Items separated by '|' are numbered from 1. Index 0 and negative indexes give an empty text,
    // and an index past the last item repeats the last item. Text without a separator answers its
    // only item, and an empty item between two separators stays empty.
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(UserTickItem("a|b|c", n), abc[n]) << n;
    EXPECT_EQ(UserTickItem("a|b|c", -2), "");
    EXPECT_EQ(UserTickItem("single", 3), "single");
    EXPECT_EQ(UserTickItem("a||c", 2), "");

    // The first '&' is replaced by the label and a second '&' stays literal. Without an '&' the
    // label is appended. An empty label gives an empty result whatever the inscription, and an
    // empty inscription leaves the bare label.
    EXPECT_EQ(InscribeLabel("& km", "5"), "5 km");
    EXPECT_EQ(InscribeLabel("x = ", "5"), "x = 5");
    EXPECT_EQ(InscribeLabel("(&)&", "5"), "(5)&");
    EXPECT_EQ(InscribeLabel("& km", ""), "");
    EXPECT_EQ(InscribeLabel("", "5"), "5");
}

// ----------------------------------------------------------- linear scales

TEST(LinearTicks, StepsMinorTicksAndAutomaticDecimals)
{
    // 0..100 with MinTicks 3 steps by 20, giving 6 majors. Minor ticks every 5 include the
    // positions under the majors: 100 / 5 + 1 = 21.
    auto s = NewScale(TScaleType::sctXB, 0, 100);
    TTickPlan p = s->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{"0", "20", "40", "60", "80", "100"}));
    const std::vector<double> minors = Values(p, TTickKind::tkMinor);
    ASSERT_EQ(minors.size(), 21u);
    for (std::size_t i = 0; i < minors.size(); ++i) EXPECT_NEAR(minors[i], 5.0 * i, 1e-9);
    // Horizontal scales with short ticks record the minor pass only.
    for (const TPlannedTick& t : p.Ticks) EXPECT_EQ(t.Record, t.Kind == TTickKind::tkMinor);

    // The span of 1 gives AutoDecimals 2, hence the two-decimal labels.
    auto u = NewScale(TScaleType::sctYL, 0, 1);
    EXPECT_EQ(Labels(u->PlanTicks()), (Strings{"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"}));

    // Descending ranges step downwards.
    auto d = NewScale(TScaleType::sctYL, 10, 0, 5);
    // With MinTicks 5 over a span of 10 the step is 1, and a span of 10 gives one decimal, as the
    // AutoDecimals table shows; stepping runs from RangeLow down to RangeHigh.
    EXPECT_EQ(Labels(d->PlanTicks()),
              (Strings{"10.0", "9.0", "8.0", "7.0", "6.0", "5.0", "4.0", "3.0", "2.0", "1.0", "0.0"}));
}

TEST(LinearTicks, ZeroRuleFixedDecimalsUserTextAndInscription)
{
    // A huge range writes its zero tick as "0.0", the others in scientific form.
    auto big = NewScale(TScaleType::sctXB, -4e6, 6e6, 4);
    // The span of 1e7 exceeds the fixed-notation limit, so every label except the zero tick is
    // scientific, with a blank sign column on the positive ones.
    big->SetShortTicks(false);
    EXPECT_EQ(Labels(big->PlanTicks()),
              (Strings{"-4.0E+06", "-2.0E+06", "0.0", " 2.0E+06", " 4.0E+06", " 6.0E+06"}));
    // A small one (at most 1e-4 wide) writes zero in the scientific form.
    auto small = NewScale(TScaleType::sctXB, -2e-5, 2e-5, 2);
    small->SetShortTicks(false);
    // The span is 4e-5, below the 1e-4 bound, so here even the zero tick keeps the scientific
    // form.
    const TTickPlan sp = small->PlanTicks();
    const TPlannedTick* zero = MajorNear(sp, 0, 1e-12);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->Label, " 0.0E+00");

    // A tick that sums to a hair off zero is written as zero.
    auto hair = NewScale(TScaleType::sctXB, -0.3, 0.3);
    // With explicit scientific labels, the tick reached by adding steps from -0.3 may sum to a
    // tiny nonzero value. It must still print as exact zero, while its neighbour at 0.1 prints
    // normally.
    hair->SetDecPlaces(-1);
    const TTickPlan hp0 = hair->PlanTicks();
    ASSERT_NE(MajorNear(hp0, 0, 1e-12), nullptr);
    EXPECT_EQ(MajorNear(hp0, 0, 1e-12)->Label, " 0.0E+00");
    EXPECT_EQ(MajorNear(hp0, 0.1, 1e-12)->Label, " 1.0E-01");

    // DecPlaces 0 leaves fractional ticks unlabelled (0 .. 7: step 0.5).
    auto half = NewScale(TScaleType::sctXB, 0, 7, 10);
    // 0..7 with MinTicks 10 steps by 0.5; with zero decimals only whole-number ticks get a label.
    half->SetDecPlaces(0);
    const TTickPlan hp = half->PlanTicks();
    ASSERT_NE(MajorNear(hp, 2.5, 1e-9), nullptr);
    EXPECT_EQ(MajorNear(hp, 2.5, 1e-9)->Label, "");
    EXPECT_EQ(MajorNear(hp, 3, 1e-9)->Label, "3");

    // User texts do not wrap: the last item repeats.
    auto user = NewScale(TScaleType::sctXB, 0, 4, 4);
    user->SetLabelType(TFigType::ftUserText);
    // 0..4 with MinTicks 4 gives five majors; the first two take the two items and the rest repeat
    // the last.
    user->SetUserTickText("Mon|Tue");
    EXPECT_EQ(Labels(user->PlanTicks()), (Strings{"Mon", "Tue", "Tue", "Tue", "Tue"}));

    auto ins = NewScale(TScaleType::sctXB, 0, 100);
    // The major at 20 is written "20" and then passed through the inscription. ftNoFigs blanks the
    // label even though an inscription is still set.
    ins->SetScaleInscript("& km");
    EXPECT_EQ(Labels(ins->PlanTicks())[1], "20 km");
    ins->SetLabelType(TFigType::ftNoFigs);
    EXPECT_EQ(Labels(ins->PlanTicks())[1], "");
}

// ------------------------------------------------------ logarithmic scales

TEST(LogTicks, DecadesDenseAndSparse)
{
    auto s = NewScale(TScaleType::sctYL, 1, 1000);
    s->SetLogarithmic(true);
    // Three decades with MinTicks 3 give majors at the decade values only, and no minor ticks.
    TTickPlan p = s->PlanTicks();   // 3 decades, MinTicks 3: not dense
    EXPECT_EQ(Values(p, TTickKind::tkMajor).size(), 4u);
    EXPECT_EQ(Labels(p), (Strings{"1", "10", "100", "1000"}));
    EXPECT_TRUE(Values(p, TTickKind::tkMinor).empty());

    // MinTicks 5 switches to 1-2-5 majors in each decade. The six remaining digits per decade
    // become minors: 3 decades x 6 = 18.
    s->SetMinTicks(5);              // dense
    p = s->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));
    EXPECT_EQ(Values(p, TTickKind::tkMinor).size(), 18u);   // 3, 4, 6, 7, 8, 9 per decade
    for (const TPlannedTick& t : p.Ticks) EXPECT_EQ(t.Length, 6);   // vertical: all 6 pixels

    // Horizontal without short ticks: those positions are only announced.
    auto h = NewScale(TScaleType::sctXB, 1, 1000, 5);
    // The same 18 positions are still in the plan, but as tkAnnounce entries instead of tkMinor.
    h->SetLogarithmic(true);
    h->SetShortTicks(false);
    p = h->PlanTicks();
    EXPECT_EQ(Values(p, TTickKind::tkAnnounce).size(), 18u);
    EXPECT_TRUE(Values(p, TTickKind::tkMinor).empty());

    // Exponent labels and trailing zeros.
    auto e = NewScale(TScaleType::sctXB, 0.01, 1000);
    // 0.01..1000 spans five decades, giving six majors. DecPlaces -3 writes each decade as its
    // exponent; -2 chooses 3 decimals (AutoDecimalsLog) and then trims zeros.
    e->SetLogarithmic(true);
    e->SetDecPlaces(-3);
    EXPECT_EQ(Labels(e->PlanTicks()), (Strings{"-2", "-1", "0", "1", "2", "3"}));
    e->SetDecPlaces(-2);            // 3 decimals, trailing zeros removed
    EXPECT_EQ(Labels(e->PlanTicks()), (Strings{"0.01", "0.1", "1", "10", "100", "1000"}));
}

TEST(LogTicks, LessThanADecadeIsDrawnLinear)
{
    // 1..5 spans less than one decade, so the logarithmic plan equals the linear plan of the same
    // range, steps of 1 with one decimal.
    auto lg = NewScale(TScaleType::sctXB, 1, 5);
    lg->SetLogarithmic(true);
    ASSERT_TRUE(lg->Logarithmic());
    auto lin = NewScale(TScaleType::sctXB, 1, 5);
    EXPECT_EQ(Labels(lg->PlanTicks()), Labels(lin->PlanTicks()));
    EXPECT_EQ(Labels(lg->PlanTicks()), (Strings{"1.0", "2.0", "3.0", "4.0", "5.0"}));

    // A logarithmic flag taken while loading with a limit at 0 draws linear
    // ticks instead of counting decades forever.
    auto zero = NewScale(TScaleType::sctXB, 0, 100);
    // The scale never had Loaded() called, so the loading flag still lets the flag through despite
    // RangeLow 0. Planning must then fall back to linear ticks.
    zero->SetLogarithmic(true);
    ASSERT_TRUE(zero->Logarithmic());
    EXPECT_EQ(Labels(zero->PlanTicks()), (Strings{"0", "20", "40", "60", "80", "100"}));
}

// ----------------------------------------------------------- time of day

TEST(TimeTicks, IntervalsLabelsAndFallBack)
{
    // 0..3600 seconds with MinTicks 3 takes 1200-second majors and 200-second minors: 3600 / 200 +
    // 1 = 19 minor positions.
    auto s = NewScale(TScaleType::sctXB, 0, 3600);
    s->SetLabelType(TFigType::ftTime);
    TTickPlan p = s->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{" 00:00:00", " 00:20:00", " 00:40:00", " 01:00:00"}));
    const std::vector<double> minors = Values(p, TTickKind::tkMinor);
    ASSERT_EQ(minors.size(), 19u);
    EXPECT_DOUBLE_EQ(minors[1] - minors[0], 200);

    // A range of 10 ms steps by 2 ms; a step below a second turns on the millisecond part of the
    // labels.
    auto ms = NewScale(TScaleType::sctYL, 0, 0.01);
    ms->SetLabelType(TFigType::ftTime);
    EXPECT_EQ(Labels(ms->PlanTicks()), (Strings{" 00:00:00.000", " 00:00:00.002", " 00:00:00.004",
                                                " 00:00:00.006", " 00:00:00.008", " 00:00:00.010"}));

    // An interval of a day or more: numbers instead (with the 4 decimals
    // that the time label type sets).
    auto days = NewScale(TScaleType::sctXB, 0, 864000);
    // Ten days of seconds; the second major at 200000 shows a step beyond a day, where time labels
    // give way to numbers.
    days->SetLabelType(TFigType::ftTime);
    EXPECT_EQ(Labels(days->PlanTicks())[1], "200000.0000");
}

TEST(TimeAndDateTicks, MinTicksZeroDrawsNoTicksAndReturns)
{
    // MinTicks 0 must give an empty plan for both time types, including the descending 5..1 range,
    // and must return within the timing bound instead of stepping without end.
    for (TFigType type : {TFigType::ftTime, TFigType::ftDateTime}) {
        for (auto [lo, hi] : {std::pair{0.0, 3600.0}, {40000.0, 40001.0}, {5.0, 1.0}}) {
            auto s = NewScale(TScaleType::sctXB, lo, hi, 0);
            s->SetLabelType(type);
            const auto start = std::chrono::steady_clock::now();
            const TTickPlan p = s->PlanTicks();
            EXPECT_TRUE(p.Ticks.empty());
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
}

// ------------------------------------------------------------- date-time

double Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d); }
// A day serial plus the seconds of the day as a fraction of 86400.
double At(int y, int mo, int d, int h, int mi, int s = 0) { return Day(y, mo, d) + (h * 3600 + mi * 60 + s) / 86400.0; }

// The same unpainted scale, with date-time labels chosen after the range and MinTicks are set.
std::unique_ptr<TScale> DateScale(TScaleType type, double lo, double hi, int minTicks = 3)
{
    auto s = NewScale(type, lo, hi, minTicks);
    s->SetLabelType(TFigType::ftDateTime);
    return s;
}

TEST(DateTimeTicks, InvalidRangesGiveTheMessage)
{
    // A lower limit of -700000, an upper limit past 3000000 days, and a descending range all count
    // as invalid.
    const std::pair<double, double> ranges[] = {{-700000, 0}, {0, 3000001}, {10, 5}};
    for (auto [lo, hi] : ranges) {
        auto v = DateScale(TScaleType::sctYL, lo, hi);
        // A vertical scale gets the message one word per line; a horizontal one gets it in a
        // single line.
        EXPECT_EQ(v->PlanTicks().Message, (Strings{"invalid", "DateTime", "scale"})) << lo << " " << hi;
        auto h = DateScale(TScaleType::sctXB, lo, hi);
        EXPECT_EQ(h->PlanTicks().Message, (Strings{"invalid DateTime scale"}));
    }
}

TEST(DateTimeTicks, SecondsHundredthsAndTooSmall)
{
    const double t0 = At(2024, 3, 15, 14, 5);
    // One minute upright gives majors every 20 seconds labelled with hours, minutes and seconds,
    // and minors every 5 seconds.
    auto v = DateScale(TScaleType::sctYL, t0, t0 + 60 / 86400.0);
    TTickPlan p = v->PlanTicks();
    ASSERT_NE(MajorNear(p, t0 + 20 / 86400.0, 1e-9), nullptr);
    EXPECT_EQ(MajorNear(p, t0 + 20 / 86400.0, 1e-9)->Label, "14:05:20");
    const std::vector<double> minors = Values(p, TTickKind::tkMinor);
    ASSERT_GE(minors.size(), 2u);
    EXPECT_NEAR((minors[1] - minors[0]) * 86400, 5, 1e-6);
    // The same range lying across also uses seconds.
    auto h = DateScale(TScaleType::sctXB, t0, t0 + 60 / 86400.0);
    EXPECT_NE(MajorNear(h->PlanTicks(), t0 + 40 / 86400.0, 1e-9), nullptr);

    // Two seconds: too small across, hundredths (milliseconds written) upright.
    auto h2 = DateScale(TScaleType::sctXB, t0, t0 + 2 / 86400.0);
    // Across, two seconds are too little for the second level, so only the message comes back.
    EXPECT_EQ(h2->PlanTicks().Message, (Strings{"DateTime range is below 1 second"}));
    auto v2 = DateScale(TScaleType::sctYL, t0, t0 + 2 / 86400.0);
    // Upright, the same range uses the hundredths level, and the half-second tick shows
    // milliseconds.
    p = v2->PlanTicks();
    EXPECT_TRUE(p.Message.empty());
    ASSERT_NE(MajorNear(p, t0 + 0.5 / 86400.0, 1e-10), nullptr);
    EXPECT_EQ(MajorNear(p, t0 + 0.5 / 86400.0, 1e-10)->Label, "14:05:00.500");
    // A hundredth of a second is below even the hundredths level, so the message comes back split
    // over four lines.
    auto tiny = DateScale(TScaleType::sctYL, t0, t0 + 0.01 / 86400.0);
    EXPECT_EQ(tiny->PlanTicks().Message, (Strings{"DateTime", "range is", "below 1", "second"}));
}

TEST(DateTimeTicks, YearsAndMonths)
{
    // Ten years take 2-year majors; the five odd years between them are minors, the first one a
    // year after RangeLow.
    auto ten = DateScale(TScaleType::sctXB, Day(2000, 1, 1), Day(2010, 1, 1));
    TTickPlan p = ten->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{"2000", "2002", "2004", "2006", "2008", "2010"}));
    EXPECT_EQ(Values(p, TTickKind::tkMinor).size(), 5u);   // the odd years
    EXPECT_DOUBLE_EQ(Values(p, TTickKind::tkMinor)[0], Day(2001, 1, 1));

    // Three years with MinTicks 2 (a = 1.5 years): yearly majors only; the
    // first tick is the year after RangeLow's, which lies after 1 January.
    // (Two years per three intervals would fall to the month level.)
    auto three = DateScale(TScaleType::sctXB, Day(2000, 6, 1), Day(2003, 6, 1), 2);
    p = three->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{"2001", "2002", "2003"}));
    EXPECT_TRUE(Values(p, TTickKind::tkMinor).empty());

    // Year 700 is written with three digits, not padded to four.
    auto old = DateScale(TScaleType::sctXB, Day(700, 1, 1), Day(1000, 1, 1));
    old->SetShortTicks(false);
    EXPECT_EQ(Labels(old->PlanTicks())[0], "700");   // no leading zero

    // A year of months with MinTicks 3: a = 3.997 months, so quarters (months
    // 1, 4, 7, 10) without short ticks; with them every month, quarters major.
    auto months = DateScale(TScaleType::sctXB, Day(2023, 1, 15), Day(2024, 1, 15));
    months->SetShortTicks(false);
    EXPECT_EQ(Labels(months->PlanTicks()), (Strings{"Apr-2023", "Jul-2023", "Oct-2023", "Jan-2024"}));
    months->SetShortTicks(true);
    p = months->PlanTicks();
    EXPECT_EQ(Labels(p), (Strings{"Apr-2023", "Jul-2023", "Oct-2023", "Jan-2024"}));
    // The range holds twelve month starts; four of them are the quarter majors, which leaves 8
    // minors.
    EXPECT_EQ(Values(p, TTickKind::tkMinor).size(), 8u);
}

TEST(DateTimeTicks, DaysAndTheYearlessLabel)
{
    auto s = DateScale(TScaleType::sctXB, Day(2024, 1, 1), Day(2024, 1, 21));
    // Without the year, every date label keeps its trailing separator.
    s->DateFormat()->SetYearLength(TYearLength::ylNone);
    const TTickPlan p = s->PlanTicks();   // s = 6.7 days: every 3 days
    const Strings labels = Labels(p);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0], "01-Jan-");
    for (const std::string& l : labels) EXPECT_EQ(l.back(), '-') << l;
    s->DateFormat()->SetYearLength(TYearLength::ylYYYY);
    // Four-digit year first and numeric months give an all-number date.
    s->DateFormat()->SetDateOrder(TDateOrder::doYYMMDD);
    s->DateFormat()->SetMonthName(false);
    EXPECT_EQ(Labels(s->PlanTicks())[0], "2024-01-01");
}

// Ranges may run past 31 December 9999 (to 3,000,000 days); the ticks of
// every level stop at the calendar's end, and every label is a date.
TEST(DateTimeTicks, TicksStopAtTheEndOfTheCalendar)
{
    // end is the first serial past the calendar's last day. Each case's range crosses it and
    // selects a different tick level.
    const double end = Day(9999, 12, 31) + 1;
    const struct {
        double lo, hi;
        TScaleType type;
    } cases[] = {
        {Day(9999, 12, 20), end + 40, TScaleType::sctXB},     // days
        {Day(9999, 12, 31) + 0.5, end + 1, TScaleType::sctXB},  // hours
        {end - 0.001, end + 0.002, TScaleType::sctYL},         // seconds
        {Day(9990, 1, 1), 3000000, TScaleType::sctXB},         // years
        {Day(9999, 1, 1), end + 200, TScaleType::sctXB},       // months
    };
    for (const auto& c : cases) {
        auto s = DateScale(c.type, c.lo, c.hi);
        const TTickPlan p = s->PlanTicks();
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        // Every level must still plan ticks without a message. Each tick must lie before end, and
        // no label or date line may show a year written as zeros.
        EXPECT_TRUE(p.Message.empty());
        EXPECT_FALSE(p.Ticks.empty());
        for (const TPlannedTick& t : p.Ticks) {
            EXPECT_LT(t.Value, end);
            EXPECT_EQ(t.Label.find("0000"), std::string::npos) << t.Label;
            EXPECT_EQ(t.DateLine.find("0000"), std::string::npos) << t.DateLine;
        }
    }
}

// A range wholly past the calendar, at every level: no tick outside the
// range and no label.
TEST(DateTimeTicks, RangesPastTheCalendarHaveNoTicksOutsideThemAndNoLabels)
{
    // Each length starts one day past end and selects a different level, from 20000 days down to
    // 0.002 day.
    const double end = Day(9999, 12, 31) + 1;
    for (double length : {20000.0, 2000.0, 400.0, 40.0, 1.0, 0.002}) {
        const double lo = end + 1, hi = lo + length;
        auto s = DateScale(TScaleType::sctXB, lo, hi);
        const TTickPlan p = s->PlanTicks();
        SCOPED_TRACE(length);
        // Such a range is valid, so no message comes back. Any ticks planned must lie within the
        // range, give or take 1e-6 day, and carry no text at all.
        EXPECT_TRUE(p.Message.empty());
        for (const TPlannedTick& t : p.Ticks) {
            EXPECT_GE(t.Value, lo - 1e-6);
            EXPECT_LE(t.Value, hi + 1e-6);
            EXPECT_EQ(t.Label, "");
            EXPECT_EQ(t.DateLine, "");
        }
    }
}

// Clock ticks are reached by adding the step, so the one meant for midnight
// after 31 December 9999 lands a hair short of it: it must not be planned,
// or it is labelled as a day past the calendar.
TEST(DateTimeTicks, ClockTicksNearTheCalendarsEndStayInsideIt)
{
    const double end = Day(9999, 12, 31) + 1;
    // Ranges centred on end, with several half-widths and MinTicks values, reach the hour, minute,
    // second and millisecond levels.
    for (double half : {0.25, 0.05, 0.001}) {
        for (int minTicks : {3, 4, 5, 7}) {
            auto s = DateScale(TScaleType::sctXB, end - half, end + half);
            s->SetMinTicks(minTicks);
            const TTickPlan p = s->PlanTicks();
            SCOPED_TRACE(std::to_string(half) + " " + std::to_string(minTicks));
            for (const TPlannedTick& t : p.Ticks) {
                // 0.5 / 86400000 day is half a millisecond: a tick closer to end than that would
                // print as the midnight past the calendar.
                EXPECT_LT(t.Value, end - 0.5 / 86400000.0);
                EXPECT_EQ(t.DateLine.find("0000"), std::string::npos) << t.DateLine;
                EXPECT_EQ(t.DateLine.find("PM-"), std::string::npos) << t.DateLine;
            }
        }
    }
}

// A range that ends (or starts) a hair, under half a millisecond, before
// (after) a tick at every level: the tick meant for that end stays inside
// the range, never past it.
TEST(DateTimeTicks, TicksStayInsideTheRangeAtEitherEnd)
{
    // 5e-9 day is about 0.43 ms, under the half millisecond used for rounding labels.
    const double hair = 5e-9;
    const struct {
        double lo, hi;
        const char* level;
    } cases[] = {
        {At(2024, 3, 15, 0, 0), At(2024, 3, 15, 12, 0), "hours"},
        {At(2024, 3, 15, 10, 0), At(2024, 3, 15, 10, 30), "minutes"},
        {At(2024, 3, 15, 10, 0, 0), At(2024, 3, 15, 10, 0, 30), "seconds"},
        {Day(2024, 3, 1), Day(2024, 3, 29), "days"},
        {Day(2024, 1, 1), Day(2025, 1, 1), "months"},
        {Day(2000, 1, 1), Day(2040, 1, 1), "years"},
    };
    for (const auto& c : cases) {
        // Each case is shifted three ways: both ends a hair inside; the low end a hair outside;
        // the high end a hair outside.
        for (const auto& [lo, hi] : {std::pair{c.lo + hair, c.hi - hair}, std::pair{c.lo - hair, c.hi - hair},
                                     std::pair{c.lo + hair, c.hi + hair}}) {
            auto s = DateScale(TScaleType::sctXB, lo, hi);
            const TTickPlan p = s->PlanTicks();
            SCOPED_TRACE(std::string(c.level) + " " + std::to_string(lo - c.lo) + " " + std::to_string(hi - c.hi));
            EXPECT_TRUE(p.Message.empty());
            // Every shifted range must still give at least two ticks, each one within lo..hi with
            // no tolerance.
            EXPECT_GE(p.Ticks.size(), 2u);
            for (const TPlannedTick& t : p.Ticks) {
                EXPECT_GE(t.Value, lo) << t.Label;
                EXPECT_LE(t.Value, hi) << t.Label;
            }
        }
    }
}

TEST(DateTimeTicks, HourlyDateLinesOnePerDay)
{
    // Five hours upright give hourly majors. By default a date line appears only on the first tick
    // and on the tick at midnight.
    auto s = DateScale(TScaleType::sctYL, At(2024, 3, 15, 22, 0), At(2024, 3, 16, 3, 0));
    const TTickPlan p = s->PlanTicks();
    Strings labels, dateLines;
    for (const TPlannedTick& t : p.Ticks)
        if (t.Kind == TTickKind::tkMajor) {
            labels.push_back(t.Label);
            dateLines.push_back(t.DateLine);
        }
    EXPECT_EQ(labels, (Strings{"22:00", "23:00", "00:00", "01:00", "02:00", "03:00"}));
    EXPECT_EQ(dateLines, (Strings{"15-Mar-2024", "", "16-Mar-2024", "", "", ""}));

    s->DateFormat()->SetTimeFormat(TTimeFormat::tfAMPM);
    // One date per chart keeps only the first tick's date line, even at midnight. The AM/PM format
    // writes whole hours as "10pm".
    s->DateFormat()->SetDateForTime(TDateForTime::dtOnePerChart);
    const TTickPlan q = s->PlanTicks();
    EXPECT_EQ(q.Ticks[0].Label, "10pm");
    EXPECT_EQ(q.Ticks[0].DateLine, "15-Mar-2024");
    EXPECT_EQ(MajorNear(q, At(2024, 3, 16, 0, 0), 1e-9)->DateLine, "");
}

// The time label of each clock level in each time format, and the date
// line in each date order with and without the year.
TEST(DateTimeTicks, ClockLabelsAndDateLinePatterns)
{
    const double t0 = At(2024, 3, 15, 14, 5);
    const struct {
        // Each row's range picks a level (hours, 10-minute steps, seconds, milliseconds) and names
        // one major tick whose label is checked in one time format.
        double lo, hi, tick;   // a range choosing the level, and one major tick in it
        TTimeFormat format;
        const char* label;
    } cases[] = {
        {At(2024, 3, 15, 22, 0), At(2024, 3, 16, 3, 0), At(2024, 3, 15, 22, 0), TTimeFormat::tfHHMMSS, "22:00"},
        {At(2024, 3, 15, 22, 0), At(2024, 3, 16, 3, 0), At(2024, 3, 15, 22, 0), TTimeFormat::tfHHhMM, "22h"},
        {At(2024, 3, 15, 22, 0), At(2024, 3, 16, 3, 0), At(2024, 3, 15, 22, 0), TTimeFormat::tfAMPM, "10pm"},
        {At(2024, 3, 15, 14, 0), At(2024, 3, 15, 14, 30), At(2024, 3, 15, 14, 10), TTimeFormat::tfHHMMSS, "14:10"},
        {At(2024, 3, 15, 14, 0), At(2024, 3, 15, 14, 30), At(2024, 3, 15, 14, 10), TTimeFormat::tfHHhMM, "14h10"},
        {At(2024, 3, 15, 14, 0), At(2024, 3, 15, 14, 30), At(2024, 3, 15, 14, 10), TTimeFormat::tfAMPM, "2:10pm"},
        {t0, t0 + 60 / 86400.0, t0 + 20 / 86400.0, TTimeFormat::tfHHhMM, "14h05:20"},
        {t0, t0 + 60 / 86400.0, t0 + 20 / 86400.0, TTimeFormat::tfAMPM, "2:05.20pm"},
        {t0, t0 + 2 / 86400.0, t0 + 0.5 / 86400.0, TTimeFormat::tfHHhMM, "14h05:00.500"},
        {t0, t0 + 2 / 86400.0, t0 + 0.5 / 86400.0, TTimeFormat::tfAMPM, "2:05.00.500pm"},
    };
    for (const auto& c : cases) {
        auto s = DateScale(TScaleType::sctYL, c.lo, c.hi);
        s->DateFormat()->SetTimeFormat(c.format);
        const TTickPlan p = s->PlanTicks();
        const TPlannedTick* t = MajorNear(p, c.tick, 1e-10);
        ASSERT_NE(t, nullptr) << c.label;
        EXPECT_EQ(t->Label, c.label);
    }

    const struct {
        TDateOrder order;
        TYearLength year;
        const char* line;
    } lines[] = {
        {TDateOrder::doDDMMYY, TYearLength::ylNone, "15-Mar"},
        {TDateOrder::doYYMMDD, TYearLength::ylYY, "24-Mar-15"},
        {TDateOrder::doYYMMDD, TYearLength::ylNone, "Mar-15"},
        {TDateOrder::doMMDDYY, TYearLength::ylYYYY, "Mar-15-2024"},
        {TDateOrder::doMMDDYY, TYearLength::ylNone, "Mar-15"},
    };
    for (const auto& l : lines) {
        auto s = DateScale(TScaleType::sctYL, At(2024, 3, 15, 22, 0), At(2024, 3, 16, 3, 0));
        // dtAllTicks puts the date line on every major tick; each row varies the date order and
        // the year length.
        s->DateFormat()->SetDateForTime(TDateForTime::dtAllTicks);
        s->DateFormat()->SetDateOrder(l.order);
        s->DateFormat()->SetYearLength(l.year);
        const TTickPlan p = s->PlanTicks();
        EXPECT_EQ(p.Ticks.at(0).DateLine, l.line);
        EXPECT_EQ(MajorNear(p, At(2024, 3, 15, 23, 0), 1e-9)->DateLine, l.line);   // on every tick
    }
}

TEST(DateTimeTicks, NegativeDatesKeepTheirTimeOfDay)
{
    // A negative scale value with a fraction maps to the integral part minus the fraction: -1.25
    // is -2 + 0.75 and becomes -2.75, keeping 0.75 day (18:00) as the time of day. Whole numbers
    // and positive values pass through unchanged.
    EXPECT_DOUBLE_EQ(DateTimeScaleValueToDateTime(-1.25), -2.75);
    EXPECT_DOUBLE_EQ(DateTimeScaleValueToDateTime(-2.0), -2.0);
    EXPECT_DOUBLE_EQ(DateTimeScaleValueToDateTime(3.5), 3.5);
    // 1899-12-28 12:00 to 1899-12-29 00:00, every 3 hours.
    auto s = DateScale(TScaleType::sctYL, -1.5, -1.0);
    s->DateFormat()->SetDateForTime(TDateForTime::dtAllTicks);
    const TTickPlan p = s->PlanTicks();
    const TPlannedTick* six = MajorNear(p, -1.25, 1e-9);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->Label, "18:00");
    EXPECT_EQ(six->DateLine, "28-Dec-1899");
    ASSERT_NE(MajorNear(p, -1.0, 1e-9), nullptr);
    EXPECT_EQ(MajorNear(p, -1.0, 1e-9)->Label, "00:00");
    EXPECT_EQ(MajorNear(p, -1.0, 1e-9)->DateLine, "29-Dec-1899");
}

} // namespace

} // namespace plot_scale_ticks_test
