// Text measured from the per-font advance tables gives exactly what shaping
// every text gives: widths, heights, wrapped and cut-off layouts, for a
// table of texts (pairs that fonts kern or join, other scripts, combining
// marks, tabs) in several fonts, styles and sizes, on a bitmap and off any
// surface; and a font changed back and forth keeps measuring as it should.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TextWidthCache.h"

using namespace gui;

namespace {

const char* const kTexts[] = {
    "", " ", "AV", "To", "WAVE", "Ta", "Yo", "LT", "P.", "fi", "fl", "ff", "ffi", "office", "Th", "ij",
    "-->", "!=", "<=", "www", "0123456789", "1,234.50", "-12.0", "Lisbon 38.7", "Foxtrot 45678",
    "  trailing  ", "x\ty", "\tlead", "Stra\u00dfe", "caf\u00e9", "cafe\u0301", "\u0141\u00f3d\u017a", "na\u00efve \u00bd",
    "\u0391\u03bb\u03c6\u03b1 \u03b2", "\u041f\u0440\u0438\u0432\u0435\u0442", "\u6f22\u5b57 CJK", "A\u0308V",
    "soft\u00adhyphen", "a\u200bb", "The quick brown fox jumps over the lazy dog",
    "AVAVAVAV WAVE To Ta Yo ffi office",
};

struct FontCase {
    const char* name;
    int size;
    TFontStyles style;
};

const FontCase kFonts[] = {
    {"Tahoma", 8, {}},
    {"Arial", 10, {}},
    {"Arial", 10, {TFontStyle::fsBold}},
    {"Times New Roman", 12, {TFontStyle::fsItalic}},
    {"Courier New", 9, {}},
    {"DejaVu Serif", 14, {TFontStyle::fsBold, TFontStyle::fsItalic}},
    {"URW Bookman", 11, {}},
    {"C059", 10, {}},
    {"Z003", 16, {}},
    {"Nimbus Sans", 7, {TFontStyle::fsUnderline}},
    {"Symbol", 10, {}},
    {"Liberation Sans", 30, {}},
};

// Everything a caller reads of one text in the canvas's font.
struct Measured {
    int width = 0, height = 0;
    std::vector<int> wrapped;   // CALCRECT of word-broken text: right, bottom per width
    int ellipsis = 0;
    bool operator==(const Measured&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Measured& m)
{
    os << "width " << m.width << ", height " << m.height << ", ellipsis " << m.ellipsis << ", wrapped";
    for (int v : m.wrapped) os << ' ' << v;
    return os;
}

Measured Measure(TCanvas& cv, const std::string& text)
{
    Measured m;
    m.width = cv.TextWidth(text);
    m.height = cv.TextHeight(text);
    for (int width : {1, 20, 45, 90, 400}) {
        TRect r{0, 0, width, 10};
        const int h = cv.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        m.wrapped.insert(m.wrapped.end(), {r.Right, r.Bottom, h});
        TRect t{0, 0, width, 10};
        cv.DrawText(text, t, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        m.wrapped.insert(m.wrapped.end(), {t.Right, t.Bottom});
    }
    TRect e{0, 0, 30, 20};
    cv.DrawText(text, e, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    m.ellipsis = e.Right;
    return m;
}

std::string Describe(const FontCase& f, const std::string& text)
{
    return std::string(f.name) + " " + std::to_string(f.size) + ": \"" + text + "\"";
}

void ExpectTablesMeasureAsShaping(TCanvas& cv)
{
    for (const FontCase& f : kFonts) {
        cv.Font()->SetName(f.name);
        cv.Font()->SetSize(f.size);
        cv.Font()->SetStyle(f.style);
        for (const char* text : kTexts) {
            SetTextWidthCacheEnabled(false);
            const Measured shaped = Measure(cv, text);
            SetTextWidthCacheEnabled(true);
            const Measured first = Measure(cv, text);
            const Measured again = Measure(cv, text);   // from tables filled by the first
            EXPECT_EQ(first, shaped) << Describe(f, text);
            EXPECT_EQ(again, shaped) << Describe(f, text);
        }
    }
}

} // namespace

TEST(TextWidths, MeasureEveryTextAsShapingDoes)
{
    SCOPED_TRACE("on a bitmap");
    auto bmp = guitest::NewBitmap(50, 50);
    ExpectTablesMeasureAsShaping(*bmp->Canvas());
    SCOPED_TRACE("off any surface");
    TCanvas plain;
    ExpectTablesMeasureAsShaping(plain);
    SetTextWidthCacheEnabled(true);
}

TEST(TextWidths, FontChangesAreFollowed)
{
    auto bmp = guitest::NewBitmap(50, 50);
    TCanvas* cv = bmp->Canvas();
    cv->Font()->SetName("Arial");
    cv->Font()->SetSize(10);
    const std::string text = "bold bold bold WAVE";
    const int normal = cv->TextWidth(text);
    const TTextMetric normalMetric = cv->GetTextMetrics();
    cv->Font()->SetStyle({TFontStyle::fsBold});
    const int bold = cv->TextWidth(text);
    EXPECT_GT(bold, normal);
    cv->Font()->SetSize(20);
    EXPECT_GT(cv->TextWidth(text), bold * 3 / 2);
    EXPECT_GT(cv->GetTextMetrics().tmHeight, normalMetric.tmHeight * 3 / 2);
    // Back to the first font (as a grid does for every cell): the first widths.
    cv->Font()->SetSize(10);
    cv->Font()->SetStyle({});
    cv->Font()->SetColor(clRed);
    EXPECT_EQ(cv->TextWidth(text), normal);
    EXPECT_EQ(cv->GetTextMetrics().tmHeight, normalMetric.tmHeight);
    EXPECT_EQ(cv->GetTextMetrics().tmAveCharWidth, normalMetric.tmAveCharWidth);
    cv->Font()->SetName("Courier New");
    EXPECT_EQ(cv->TextWidth("iiiii"), cv->TextWidth("WWWWW"));
}

// A line far longer than any device shows: its width does not wrap round
// past the largest int, and it is measured and drawn (its visible start)
// instead of failing inside the graphics library, which shapes a string
// whole.
TEST(TextWidths, LinesOfHundredsOfMillionsOfCharacters)
{
    TBitmap bmp(200, 40, TPixelFormat::pf24bit);
    TCanvas* c = bmp.Canvas();
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetHeight(-1000);
    EXPECT_GT(c->TextExtent(std::string(3000000, 'W')).cx, 0);
    c->Font()->SetHeight(-20);
    const std::string line(300u << 20, 'w');
    EXPECT_GT(c->TextExtent(line).cx, 0);
    TRect r(0, 0, 200, 40);
    c->DrawText(line, r, DT_SINGLELINE | DT_NOPREFIX);
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) dark += c->Pixels(x, y) != clWhite;
    EXPECT_GT(dark, 20);
}
