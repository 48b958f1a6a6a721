// Fuzz target of the markup engine: the input is rendered in both dialects
// on a bitmap canvas, measured, hit-tested and put through the text
// utilities.  Any crash, undefined behaviour or hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "htmltext/GrdHTMLE.h"
#include "htmltext/PictureContainer.h"
#include "platform/gui/Graphics.h"

using namespace htmltext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string m(reinterpret_cast<const char*>(data), size);
    // Long texts go through the text utilities and two layouts only (wrapped
    // and on one line): drawing them in every mode would only repeat the
    // same work.
    const bool longText = size > 4096;
    static gui::TBitmap* bmp = [] {
        auto* b = new gui::TBitmap(160, 120);
        b->Canvas()->Font()->SetName("Courier New");
        b->Canvas()->Font()->SetHeight(-13);
        return b;
    }();
    THTMLPictureCache cache;
    for (TMarkupDialect d : {TMarkupDialect::mdPanel, TMarkupDialect::mdGrid}) {
        TMarkupOptions o;
        o.PictureCache = &cache;
        o.PointX = size % 160;
        o.PointY = (size / 3) % 120;
        TMarkupResult r;
        DrawMarkupText(d, *bmp->Canvas(), m, gui::Rect(0, 0, 150, 110), o, r);
        if (longText) {
            // One line cut at the rectangle: the ellipsis of a long word.
            o.WordWrap = false;
            DrawMarkupText(d, *bmp->Canvas(), m, gui::Rect(0, 0, 150, 110), o, r);
            MarkupToPlainText(d, m);
            continue;
        }
        o.HotSpotCheck = true;
        o.WordWrap = false;
        o.HoverStyle = true;
        o.HoverIndex = 1;
        o.FocusIndex = 0;
        DrawMarkupText(d, *bmp->Canvas(), m, gui::Rect(5, 5, 60, 50), o, r);
        o.HeightCheck = true;
        DrawMarkupText(d, *bmp->Canvas(), m, gui::Rect(0, 0, 40, 10), o, r);
        MarkupToPlainText(d, m);
        std::string h = InsertTagAroundMatches(d, m, m.substr(0, size % 3), "hi", size & 1);
        RemoveTagPairs(d, h, "hi");
    }
    if (longText) return 0;
    std::string t = m;
    SetControlValue(t, "a", m);
    NextEditableControlID(m, "");
    DecodeHTMLEntities(EncodeHTMLEntities(m));
    return 0;
}

// Nesting, item counts and attribute numbers that mutation seldom reaches.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    add("deep-bold.txt", Nest("<b>", "</b>", kDeepNesting, "x"));
    add("deep-fonts.txt", Nest("<font color=clRed size=12>", "</font>", kDeepNesting / 10, "x"));
    add("deep-unclosed.txt", Repeat("<u><i>", kDeepNesting));
    add("many-lines.txt", Repeat("a<br>", kManyItems));
    add("many-entities.txt", Repeat("&amp;&#65;", kManyItems / 2));
    add("long-word.txt", std::string(16u << 20, 'w'));
    add("long-words.txt", Repeat(std::string(1u << 20, 'w') + " ", 16));
    add("long-lines.txt", Repeat("line<br>", 1u << 20));
    AddNumberVariants(add, "numbers.txt",
                      "<font size=12 color=#FF0000>a</font><ind x=20><img src=\"1\" width=10 height=10>"
                      "<hr><shad x=2 y=2>s</shad><a href=\"x\">l</a><control type=\"edit\" width=40 id=\"a\">");
}
