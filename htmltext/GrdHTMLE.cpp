// The markup renderer: DrawMarkupText lays markup out line by line.  Each
// line is laid out twice: a measuring pass decides where the line ends, how
// tall it is and tests the point against anchors; a second pass replays
// exactly the markup the first one took, placed by the line's alignment,
// and paints it (or, for a hot-spot check, measures it again in place).
//
// The engine walks the markup with offsets and copies no more than one
// line's markup at a time, so long texts stay linear.

#include "htmltext/GrdHTMLE.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "htmltext/PictureContainer.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/ShellIcons.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/SystemInfo.h"

namespace htmltext {

using gui::TColor;
using gui::TRect;
using gui::clNone;

namespace {

// Upper-cases ASCII letters only, so any other byte, UTF-8 included, passes unchanged; used for
// the one or two letters that select a tag.
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Replaces each non-overlapping match, scanning on from just after the last replacement; e.g.
// "a&lt;&lt;b" with "&lt;" to "<" gives "a<<b". With no match the input comes back as it was.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    std::size_t p = s.find(from);
    if (p == std::string::npos) return s;
    std::string out;
    std::size_t q = 0;
    while (p != std::string::npos) {
        out.append(s, q, p - q);
        out.append(to);
        q = p + from.size();
        p = s.find(from, q);
    }
    out.append(s, q, std::string::npos);
    return out;
}

// The first double-quoted value after position from of text; empty when
// either quote is missing.
std::string QuotedAfter(const std::string& text, std::size_t from)
{
    // A from of npos, which is what a failed find of the attribute letter gives, yields empty;
    // callers can therefore pass a find result directly. E.g. QuotedAfter("X=\"12\"", 0) gives
    // "12".
    if (from == std::string::npos) return {};
    std::size_t q1 = text.find('"', from);
    if (q1 == std::string::npos) return {};
    std::size_t q2 = text.find('"', q1 + 1);
    if (q2 == std::string::npos) return {};
    return text.substr(q1 + 1, q2 - q1 - 1);
}

// Font sizes far outside what any text uses are held in a sane range, so
// that hostile markup cannot ask the font engine for glyphs of a kilometre.
int SanePoints(int points) { return std::clamp(points, 1, 500); }

// A line's width and pen position grow by the width of each run, picture and
// control: held at half the int range, so that a line of hundreds of millions
// of characters, or of countless wide pictures, neither wraps round nor
// overflows an offset added later.
constexpr int kWidthCeiling = INT_MAX / 2;
// The sum is taken in 64 bits before clamping, so x + by cannot overflow int; e.g. Grown(INT_MAX /
// 2 - 5, 100) gives INT_MAX / 2.
int Grown(int x, int64_t by) { return static_cast<int>(std::clamp<int64_t>(x + by, -kWidthCeiling, kWidthCeiling)); }

// The desktop's theme service, bound at first use like a library loaded at
// run time; without it inline controls take their flat look.
struct ThemeService {
    gui::PFNOpenThemeData Open = nullptr;
    gui::PFNCloseThemeData Close = nullptr;
    gui::PFNDrawThemeBackground Draw = nullptr;
    gui::PFNIsThemeActive Active = nullptr;

    // Bound at the first call that finds the service installed; the library
    // handle is then held for the program's life.
    static ThemeService& Get()
    {
        // One instance for the program. While Active is null, because no service was found or one
        // lacked a function, each call tries to load the library again.
        static ThemeService s;
        if (!s.Active) {
            if (const gui::HTHEMELIB lib = gui::LoadThemeLibrary()) {
                s.Open = reinterpret_cast<gui::PFNOpenThemeData>(gui::FindThemeProc(lib, "OpenThemeData"));
                s.Close = reinterpret_cast<gui::PFNCloseThemeData>(gui::FindThemeProc(lib, "CloseThemeData"));
                s.Draw = reinterpret_cast<gui::PFNDrawThemeBackground>(gui::FindThemeProc(lib, "DrawThemeBackground"));
                s.Active = reinterpret_cast<gui::PFNIsThemeActive>(gui::FindThemeProc(lib, "IsThemeActive"));
                // With any function missing, the instance is reset to all null and the library is
                // freed, so Themed() answers false and DrawPart is never reached.
                if (!s.Open || !s.Close || !s.Draw || !s.Active) {
                    s = ThemeService();
                    gui::FreeThemeLibrary(lib);
                }
            }
        }
        return s;
    }
    // Asked at every call: a style can be switched off while the program runs.
    bool Themed() const { return Active && sys::SystemInfo().IsXPOrLater() && Active(); }
    // Opens the class's theme for the window, draws one part and closes it.
    bool DrawPart(const gui::TWinControl* window, const char* cls, gui::TCanvas& c, int part, int state,
                  const TRect& r) const
    {
        // Called only when Themed() was true at the start of rendering, so all four pointers are
        // set.
        const gui::HTHEME t = Open(window, cls);
        if (!t) return false;
        const bool ok = Draw(t, c, part, state, r, nullptr);
        Close(t);
        return ok;
    }
};

// Per-line values handed between the passes of one line.
struct LineVars {
    // Height by which a top or middle aligned picture raises the line's text above its base.
    int baseOffset = 0;
    // Room added above the line for superscript runs: a quarter of the tallest such run's font
    // height.
    int supRoom = 0;
    // Room kept below the base for subscript runs; the base sits this far above the line
    // rectangle's bottom.
    int subRoom = 0;
    // The tallest font, picture or control on the line. Run starts it at the height of "gh" and
    // adds the line spacing after measuring.
    int lineHeight = 0;
    // The pen's distance from the line's start. Hit tests compare it with the point, and it is the
    // line's width once the line ends.
    int lineWidth = 0;
};

// A resolved image source.
struct ImageSource {
    int listIndex = -1;              // image-list picture
    THTMLPicture* picture = nullptr; // container or cache picture
    bool shell = false;              // a desktop file icon ("SSYS:" small, "LSYS:" large)
    bool shellLarge = false;
    std::string shellName;           // file name or icon number
};

// One object per DrawMarkupText call, so all the state below lasts for that call only; the options
// and the result are held by reference.
class Renderer {
public:
    Renderer(TMarkupDialect d, gui::TCanvas& c, const TRect& fr, const TMarkupOptions& o, TMarkupResult& r)
        : dialect(d), canvas(c), opt(o), out(r), frame(fr)
    {
    }

    bool Run(const std::string& markup);

private:
    bool Grid() const { return dialect == TMarkupDialect::mdGrid; }
    bool Panel() const { return dialect == TMarkupDialect::mdPanel; }

    // -- canvas helpers
    TColor BrushOrNone() const
    {
        // A clear brush is reported as clNone, so SetBrushOrClear can bring back either state.
        return canvas.Brush()->Style() == gui::TBrushStyle::bsClear ? clNone : canvas.Brush()->Color();
    }
    void SetBrushOrClear(TColor c)
    {
        // The inverse of BrushOrNone: a saved clNone restores the clear brush.
        if (c == clNone) canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        else canvas.Brush()->SetColor(c);
    }
    void SetStyle(gui::TFontStyle s, bool on)
    {
        gui::TFontStyles st = canvas.Font()->Style();
        // Leaves the font untouched when the style already has the wanted state.
        if (st.Contains(s) == on) return;
        if (on) st.Include(s); else st.Exclude(s);
        canvas.Font()->SetStyle(st);
    }
    int TextH(const std::string& s) const { return canvas.TextHeight(s); }
    // The height of any one-line text in the current font (the canvas gives
    // one height whatever the characters); kept per font, since every run
    // asks for it and measuring a text costs a full shaping.
    int FontH()
    {
        const gui::TFont& f = *canvas.Font();
        // Colour is left out of the key because it does not change sizes. Any change of name,
        // height, style, pitch or charset measures "gh", a blank and "w" again.
        if (!fontHValid || f.Name() != fontHName || f.Height() != fontHHeight || !(f.Style() == fontHStyle) ||
            f.Pitch() != fontHPitch || f.Charset() != fontHCharset) {
            fontHName = f.Name();
            fontHHeight = f.Height();
            fontHStyle = f.Style();
            fontHPitch = f.Pitch();
            fontHCharset = f.Charset();
            fontH = canvas.TextHeight("gh");
            blankW = canvas.TextWidth(" ");
            letterW = canvas.TextWidth("w");
            fontHValid = true;
        }
        return fontH;
    }
    int BlankW() { FontH(); return blankW; }
    int LetterW() { FontH(); return letterW; }
    // The width of a run the line takes: the second pass of a line lays out
    // the very runs the first one measured, in the same fonts, and takes
    // their widths from it.
    int RunWidth(const std::string& run, std::size_t n, const TRect& r)
    {
        // Second pass: the next recorded run is used only when its markup length matches. The
        // first mismatch moves runIdx past the end, so the rest of the line is measured afresh.
        if (replay) {
            if (runIdx < runWidths.size() && runWidths[runIdx].first == n) return runWidths[runIdx++].second;
            runIdx = runWidths.size();
        }
        return MeasureRun(run, r, fmt);
    }
    // Whether text resting on bottom can show inside the canvas's clip;
    // runs that cannot are laid out but not painted.
    bool Visible(int bottom)
    {
        // An empty clip box, as height and hot-spot checks leave it, counts everything as visible.
        if (clipBox.Right <= clipBox.Left || clipBox.Bottom <= clipBox.Top) return true;
        // The margin covers the shadow copy drawn ShadowOffset away, plus 2 pixels.
        const int margin = std::abs(opt.ShadowOffset) + 2;
        return bottom + margin > clipBox.Top && bottom - FontH() - margin < clipBox.Bottom;
    }
    int TextW(const std::string& s) const { return canvas.TextWidth(s); }
    int MeasureRun(const std::string& run, const TRect& r, uint32_t flags) const
    {
        TRect m = r;
        // DT_CALCRECT makes DrawText compute the rectangle without drawing. The ellipsis flag is
        // removed so the measured width is the whole run, counted from r.Left.
        canvas.DrawText(run, m, (flags | gui::DT_CALCRECT) & ~gui::DT_END_ELLIPSIS);
        return m.Right - r.Left;
    }
    void DrawRun(const std::string& run, TRect r, uint32_t flags)
    {
        if (canvas.Font()->Orientation() != 0) {
            // A rotated run: drawn from the run's place, layout stays horizontal.
            canvas.TextOut(r.Left, r.Bottom - TextH(run), run);
            return;
        }
        if (Visible(r.Bottom)) canvas.DrawText(run, r, flags);
    }
    // Called after anchorCount has been raised for the anchor just opened, so HoverIndex counts
    // from 1; with HoverStyle off every anchor takes the hover look.
    bool HoverApplies() const { return !opt.HoverStyle || opt.HoverIndex == anchorCount; }
    // FocusIndex counts from 0, so the focused anchor is the one whose opening made anchorCount
    // equal FocusIndex + 1.
    bool InFocusedAnchor() const { return inAnchor && opt.FocusIndex >= 0 && anchorCount == opt.FocusIndex + 1; }
    // Scales a 96-DPI value to the canvas's resolution; e.g. 16 on a 144-DPI canvas gives 24.
    int ScaleX(int v) const { return static_cast<int>(std::lround(v * static_cast<double>(canvas.GetDeviceCaps(gui::LOGPIXELSX)) / 96.0)); }
    int ScaleY(int v) const { return static_cast<int>(std::lround(v * static_cast<double>(canvas.GetDeviceCaps(gui::LOGPIXELSY)) / 96.0)); }

    // -- one line
    void DrawLine(const std::string& src, std::size_t& pos, const TRect& lineRect, std::string* consumed,
                  int xOffset, LineVars& v);
    void DoTag(const std::string& src, std::size_t pos, std::size_t tagEnd, LineVars& v);
    void DoAnchor(const std::string& tag, LineVars& v);
    void DoCloseAnchor(LineVars& v);
    void DoFont(const std::string& tag);
    void DoParagraph(const std::string& tag, LineVars& v);
    void DoBody(const std::string& tag, LineVars& v);
    void DoImage(const std::string& tag, LineVars& v);
    void DoListItem(LineVars& v);
    void DoControl(const std::string& tag, LineVars& v);
    ImageSource Resolve(const std::string& source, bool cacheAndContainerOnly);
    void DrawListPicture(int index, int x, int y);
    // Size (scaled by the canvas resolution) of a desktop file icon; draws it
    // at x, y when draw is set (stretched by the resolution factor when printing).
    gui::TSize ShellIcon(const ImageSource& s, int x, int y, bool draw);
    void DrawErrorMark(int left, int right);

    TMarkupDialect dialect;
    gui::TCanvas& canvas;
    const TMarkupOptions& opt;
    TMarkupResult& out;
    TRect frame;
    // DrawText flags for runs, set in Run from the dialect and the wrap option.
    uint32_t fmt = 0;

    // The canvas's font, brush and pen at entry, restored when Run ends; closing tags also fall
    // back to the font's colour, name and height.
    gui::TFont startFont;
    TColor startBrush = clNone;       // none when the brush was clear
    TColor startBrushColor = gui::clWhite;
    TColor startPen = gui::clBlack;
    int startPenWidth = 1;

    // rendering state of the whole call
    bool inAnchor = false;
    bool anchorLink = false;
    std::string anchorTarget;
    int anchorCount = 0;
    // Where the open anchor began, by pen x, line top and line number; DoCloseAnchor builds
    // HoverRect from them.
    int anchorStartX = 0, anchorStartTop = 0, anchorStartLine = -1;
    bool hoverFound = false;
    bool hidden = false, shadow = false, sub = false, sup = false, errorMark = false, paraBg = false;
    TColor savedTextBg = clNone, savedParaBrush = clNone;
    TColor savedHiFont = clNone, savedHiBrush = clNone;
    TColor savedHoverBrush = clNone, savedHoverFont = clNone;
    int savedOrientation = 0;
    // hoveredImage is the number of the image the point was found on; DoImage then shows that
    // image's ALT source. lineOffset is the panel's OF offset, carried into the next line.
    int listLevel = 0, imageCount = 0, hoveredImage = -1, lineOffset = 0;
    // 0 left, 1 right, 2 centre, set by P tags. Both values stay until another P tag changes them.
    int alignment = 0, indent = 0;
    TRect focusRect;

    // per line call
    bool measure = true;     // no painting
    bool replay = false;     // second pass: lays out exactly what the first took
    bool firstPass = true;   // the pass that feeds the plain text
    bool lineFull = false, overflow = false, textHit = false, imageHit = false, liMet = false;
    bool lineHasText = false, lineTextEndsBlank = false;
    bool themed = false;     // grid: inline controls drawn by the theme service
    TRect clipBox;           // the canvas's clip when rendering began
    bool fontHValid = false;
    std::string fontHName;
    int fontHHeight = 0, fontH = 0, blankW = 0, letterW = 0;
    std::vector<std::pair<std::size_t, int>> runWidths;   // length and width of each run the line took
    std::size_t runIdx = 0;
    gui::TFontStyles fontHStyle;
    gui::TFontPitch fontHPitch = gui::TFontPitch::fpDefault;
    uint8_t fontHCharset = 0;
    int runLeft = 0;
    int lineNo = 0;
    TRect lineBox;           // the line rectangle of this pass
    int base = 0;            // line base
};

// ------------------------------------------------------------------ entry

bool Renderer::Run(const std::string& markup)
{
    // Becomes true when the point lies on anchor text inside its vertical band, or on an anchored
    // picture or any control.
    bool result = false;
    // The saved fonts take the canvas's resolution, so that a height copied
    // back is the same size on a printer as on the screen.
    gui::TFont measureFont, drawFont;
    // startFont is restored at the end. measureFont and drawFont each carry the font that tags
    // left from one line into the next line's matching pass, so both passes of a line start from
    // the same font.
    for (gui::TFont* f : {&startFont, &measureFont, &drawFont}) {
        f->SetPixelsPerInch(canvas.Font()->PixelsPerInch());
        f->Assign(canvas.Font());
    }
    // The brush is saved, then cleared, so runs paint without a background unless a tag sets one.
    startBrush = BrushOrNone();
    startBrushColor = canvas.Brush()->Color();
    canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
    startPen = canvas.Pen()->Color();
    startPenWidth = canvas.Pen()->Width();

    // Decided once per call, for inline controls in the grid dialect only.
    if (Grid()) themed = ThemeService::Get().Themed();
    // Height and hot-spot checks paint nothing, so their clip box stays empty and Visible answers
    // true.
    if (!opt.HeightCheck && !opt.HotSpotCheck) clipBox = canvas.ClipRect();
    TRect lineRect = frame;
    lineRect.Left += 1;

    out.AnchorCount = 0;
    out.XSize = 0;
    out.YSize = 0;
    out.MouseLink = -1;
    out.PlainText.clear();
    out.FocusAnchorValue.clear();
    if (Grid()) {
        out.AnchorTitle.clear();
        out.ControlValue.clear();
        out.ControlType.clear();
    }
    out.ControlRect = TRect();
    // In a hot-spot check ControlID is an input: DoControl reports the control carrying that ID.
    if (!opt.HotSpotCheck) out.ControlID.clear();
    canvas.SetBkMode(gui::TRANSPARENT);

    fmt = gui::DT_BOTTOM | gui::DT_SINGLELINE | gui::DT_EXPANDTABS | gui::DT_EXTERNALLEADING;
    // DT_NOPREFIX keeps DrawText from taking an ampersand as an accelerator prefix, which would
    // underline the next character.
    if (Panel() && markup.find(" & ") != std::string::npos) fmt |= gui::DT_NOPREFIX;
    // Without wrapping, a run too long for the line is shortened with an ellipsis when painted;
    // MeasureRun removes the flag so widths stay whole.
    if (!opt.WordWrap) fmt |= gui::DT_END_ELLIPSIS;

    const std::string text = PrepareMarkup(dialect, markup);
    std::size_t pos = 0;
    int xOffset = 0;
    std::string consumed;
    // Each pass of the loop lays out one line: a measuring pass, then a replay of exactly the
    // markup it took.
    while (pos < text.size()) {
        const std::size_t before = pos;
        // Measuring pass.
        canvas.Font()->Assign(&measureFont);
        LineVars v;
        sub = sup = false;
        // Anchor state before the line; the measuring pass changes it, and it is put back at once
        // so the second pass sees the same anchors.
        const bool inA = inAnchor, linkA = anchorLink;
        const std::string targetA = anchorTarget;
        // Counters and flags before the line, restored only when the second pass runs, so both
        // passes number anchors and images alike.
        const int countA = anchorCount, levelA = listLevel, imagesA = imageCount, offsetA = lineOffset;
        const bool hiddenA = hidden, shadowA = shadow;
        const int minHeight = TextH("gh");
        v.lineHeight = minHeight;
        consumed.clear();
        runWidths.clear();
        measure = true;
        replay = false;
        firstPass = true;
        // Advances pos past the markup the line takes and copies that markup into consumed.
        DrawLine(text, pos, lineRect, &consumed, 0, v);
        // The next line's measuring pass starts from the font this one left, with any rotation
        // dropped.
        measureFont.Assign(canvas.Font());
        measureFont.SetOrientation(0);
        inAnchor = inA;
        anchorLink = linkA;
        anchorTarget = targetA;
        v.lineHeight += opt.LineSpacing;

        // Place the line.
        TRect placed = lineRect;
        // Right alignment ends the line at Right, but a line wider than the rectangle still starts
        // at Left. Centring adds half the spare room: Left 1, Right 201 and a width of 120 give
        // Left 41. A line with no spare room stays left.
        if (alignment == 1) placed.Left = std::max(placed.Left, placed.Right - v.lineWidth);
        else if (alignment == 2 && placed.Right - placed.Left - v.lineWidth > 0)
            placed.Left += (placed.Right - placed.Left - v.lineWidth) / 2;
        // The P tag's indent is added after alignment, so it shifts centred and right-aligned
        // lines as well.
        placed.Left += indent;
        placed.Bottom = placed.Top + v.lineHeight + v.subRoom + v.supRoom;

        // A height check runs only the measuring pass; YSize is its answer.
        if (!opt.HeightCheck) {
            canvas.Font()->Assign(&drawFont);
            anchorCount = countA;
            listLevel = levelA;
            imageCount = imagesA;
            lineOffset = offsetA;
            hidden = hiddenA;
            shadow = shadowA;
            sub = sup = false;
            // In a hot-spot check the second pass only measures, now at the placed position.
            measure = opt.HotSpotCheck;
            replay = true;
            firstPass = false;
            v.lineWidth = 0;
            std::size_t p2 = 0;
            runIdx = 0;
            // Replays the consumed markup from its start inside the placed rectangle; the panel's
            // offset from the previous line applies only here.
            DrawLine(consumed, p2, placed, nullptr, xOffset, v);
            // A hit on anchor text counts only within the text's band, from "gh" above the line's
            // raised bottom up to that bottom. E.g. Bottom 40, baseOffset 0 and a height of 16
            // take a PointY from 25 to 39.
            if (textHit) {
                int bottom = placed.Bottom - v.baseOffset;
                if (opt.PointY > bottom - TextH("gh") && opt.PointY < bottom) result = true;
            }
            if (imageHit) result = true;
            // An OF offset left open carries into the next line.
            if (Panel()) xOffset = lineOffset;
            drawFont.Assign(canvas.Font());
            drawFont.SetOrientation(0);
        }
        const int step = v.lineHeight + v.subRoom + v.supRoom;
        lineRect.Top += step;
        out.YSize += step;
        ++lineNo;
        if (pos == before) break;   // nothing taken: never loop on the same markup
        // Stops once another line would not fit; a height check measures all the markup.
        if (!opt.HeightCheck && lineRect.Top + TextH("gh") > lineRect.Bottom) break;
    }
    // Empty markup still reports the height of one line.
    if (out.YSize == 0) out.YSize = TextH("gh");
    out.AnchorCount = std::max(out.AnchorCount, anchorCount);

    // Restores the brush, font and, for the grid, the pen that Run saved at entry.
    SetBrushOrClear(startBrush);
    canvas.Font()->Assign(&startFont);
    if (Grid()) {
        canvas.Pen()->SetColor(startPen);
        canvas.Pen()->SetWidth(startPenWidth);
    }
    return result;
}

// ------------------------------------------------------------------ one line

void Renderer::DrawLine(const std::string& src, std::size_t& pos, const TRect& lineRect,
                        std::string* consumed, int xOffset, LineVars& v)
{
    lineBox = lineRect;
    // The base sits subRoom above the rectangle's bottom, leaving room under it for subscript
    // runs.
    base = lineBox.Bottom - v.subRoom;
    int trailingBlank = 0;
    lineFull = overflow = textHit = imageHit = liMet = false;
    lineHasText = lineTextEndsBlank = false;
    runLeft = lineBox.Left;
    // The panel's offset from the previous line applies only when painting; measuring starts at
    // the line's left.
    if (!measure) runLeft += xOffset;

    // While a solid paragraph background is active, each painted line fills its band across the
    // whole frame first. A gradient leaves the brush clear and is skipped here.
    if (!measure && paraBg && canvas.Brush()->Style() != gui::TBrushStyle::bsClear) {
        TColor pen = canvas.Pen()->Color();
        canvas.Pen()->SetColor(canvas.Brush()->Color());
        canvas.Rectangle(frame.Left, lineBox.Top, frame.Right, lineBox.Top + v.lineHeight);
        canvas.Pen()->SetColor(pen);
    }

    const std::size_t end = src.size();
    // The point's x relative to the line's start, compared below with lineWidth.
    const int mouseX = opt.PointX - lineBox.Left;
    while (pos < end && !lineFull && !overflow) {
        // The next run: a word with its trailing blank, or the text before a tag.
        std::size_t n = 0;
        if (src[pos] != '<') {
            // With wrapping, a run ends after the next blank or before the next tag; without
            // wrapping, only before a tag. E.g. "ab cd<b>" gives "ab " (n 3), then "cd".
            std::size_t q = src.find_first_of(opt.WordWrap ? "< " : "<", pos);
            if (q == std::string::npos) n = end - pos;
            else n = src[q] == ' ' ? q - pos + 1 : q - pos;
        }
        if (n > 0) {
            std::string run = src.substr(pos, n);
            // Entities are decoded in the copy only; n stays the length of the markup, so pos
            // moves over the raw text.
            if (run.find('&') != std::string::npos) {
                run = ReplaceAll(run, "&nbsp;", " ");
                run = ReplaceAll(run, "&lt;", "<");
                run = ReplaceAll(run, "&gt;", ">");
            }
            const int h = FontH();
            // Sub and superscript room is a quarter of the font height: a height of 16 gives 4.
            if (sub) v.subRoom = std::max(v.subRoom, h / 4);
            if (sup) v.supRoom = std::max(v.supRoom, h / 4);
            v.lineHeight = std::max(v.lineHeight, h);
            // Hidden text (Z tag) reaches the plain text in the first pass. It takes no width and
            // is not put into consumed, so the second pass never sees it.
            if (hidden) {
                if (firstPass) out.PlainText += run;
                pos += n;
            } else {
                int w = 0;
                if (measure) {
                    w = RunWidth(run, n, lineBox);
                    // The hit test takes the run's span [lineWidth, lineWidth + w], summed in 64
                    // bits so it cannot overflow.
                    if (inAnchor && mouseX >= v.lineWidth && mouseX <= int64_t{v.lineWidth} + w) {
                        textHit = true;
                        if (opt.PointY > lineBox.Top) {
                            out.AnchorValue = anchorTarget;
                            hoverFound = true;
                        }
                    }
                } else {
                    // The run's bottom: base, lowered by subRoom for a subscript, raised by
                    // supRoom for a superscript and by any baseOffset.
                    int bottom = base;
                    if (sub) bottom += v.subRoom;
                    if (sup) bottom -= v.supRoom;
                    bottom -= v.baseOffset;
                    TRect rr(runLeft, lineBox.Top, lineBox.Right, bottom);
                    auto paint = [&](const TRect& at, uint32_t flags) {
                        if (shadow) {
                            TColor c = canvas.Font()->Color();
                            canvas.Font()->SetColor(opt.ShadowColor);
                            TRect s = at;
                            gui::OffsetRect(s, opt.ShadowOffset, opt.ShadowOffset);
                            DrawRun(run, s, flags);
                            canvas.Font()->SetColor(c);
                        }
                        DrawRun(run, at, flags);
                    };
                    // The panel measures first and paints into a rectangle cut to the run's width.
                    // Without wrapping, runs starting within one letter width of the right edge
                    // are not painted.
                    if (Panel()) {
                        w = RunWidth(run, n, rr);
                        rr.Right = Grown(rr.Left, w);
                        if (opt.WordWrap || runLeft < lineBox.Right - LetterW())
                            paint(rr, fmt & ~gui::DT_EXTERNALLEADING);
                    } else {
                        // The grid paints into a rectangle reaching the line's right, where
                        // DT_END_ELLIPSIS can shorten the run, and measures afterwards.
                        paint(rr, fmt);
                        w = RunWidth(run, n, rr);
                    }
                    if (InFocusedAnchor()) out.FocusAnchorValue = anchorTarget;
                    if (errorMark) DrawErrorMark(runLeft, runLeft + w);
                    runLeft = Grown(runLeft, w);
                }
                v.lineWidth = Grown(v.lineWidth, w);

                // Does the run fit?  The second pass takes whatever the first took.
                const int avail = lineBox.Width() - (Panel() ? lineOffset : 0);
                // A run fits while the line stays narrower than avail, or when the run alone is at
                // least avail wide. E.g. avail 100, 90 so far and a run of 30: fits only if
                // wrapping is off.
                bool fits = v.lineWidth < avail || w >= avail;
                // Grid: a run that continues text ending without a blank, such as a word split by
                // a tag, stays on the line.
                if (!fits && Grid() && lineHasText && !lineTextEndsBlank) fits = true;
                if (replay) fits = true;
                if (fits || !opt.WordWrap) {
                    const bool wholeLine = !lineHasText;
                    if (consumed) consumed->append(src, pos, n);
                    if (firstPass) {
                        out.PlainText += run;
                        runWidths.emplace_back(n, w);
                    }
                    pos += n;
                    // Width of a final blank, taken off the line's width at the end, so a line
                    // ending in a blank is not counted wider.
                    trailingBlank = (run.size() >= n && run[n - 1] == ' ') ? BlankW() : 0;
                    lineHasText = true;
                    lineTextEndsBlank = !run.empty() && run.back() == ' ';
                    // Grid without wrapping: when the first run of a line does not fit, the rest
                    // of the markup is dropped, so layout ends with this line.
                    if (Grid() && firstPass && !opt.WordWrap && !fits && wholeLine) pos = end;
                } else {
                    // The run does not fit: its width is taken back and pos stays put, so the run
                    // opens the next line.
                    lineFull = true;
                    v.lineWidth = Grown(v.lineWidth, -int64_t{w});
                }
            }
        }
        // A "<" with at most one character after it at the end of the markup is dropped rather
        // than read as a tag.
        if (pos < end && src[pos] == '<' && end - pos <= 2) pos = end;
        if (lineFull || pos >= end || src[pos] != '<') continue;

        // A tag with no ">" runs to the end of the markup.
        std::size_t gt = src.find('>', pos);
        DoTag(src, pos, gt == std::string::npos ? end : gt, v);
        // When DoTag sets overflow (a picture, a control or a second LI that cannot fit), pos
        // stays on the "<". The tag is then kept out of consumed and opens the next line.
        if (gt == std::string::npos) {
            if (!overflow) pos = end;
        } else if (!overflow) {
            if (consumed) consumed->append(src, pos, gt - pos + 1);
            pos = gt + 1;
        }
    }

    // Makes XSize the widest line; the panel adds 2 pixels to it.
    v.lineWidth = Grown(v.lineWidth, -int64_t{trailingBlank});
    const int widest = Panel() ? Grown(v.lineWidth, 2) : v.lineWidth;
    if (out.XSize < v.lineWidth) out.XSize = widest;

    // A focused anchor going on past this line: its rectangle is drawn up to the pen, and the next
    // part starts at the left of the next line's base.
    if (!measure && InFocusedAnchor()) {
        focusRect.Right = runLeft;
        focusRect.Bottom = base;
        TRect f = focusRect;
        gui::InflateRect(f, 1, 0);
        canvas.DrawFocusRect(f);
        focusRect.Left = lineBox.Left + 1;
        focusRect.Top = base;
    }
}

// ------------------------------------------------------------------ tags

void Renderer::DoTag(const std::string& src, std::size_t pos, std::size_t tagEnd, LineVars& v)
{
    // tag: the text between "<" and ">" (or the end of the markup).
    const std::string tag = src.substr(pos + 1, tagEnd - pos - 1);
    if (tag.empty()) return;
    const bool closing = tag[0] == '/';
    const std::size_t k = closing ? 1 : 0;
    // c1 and c2 are the first two letters after an optional "/". ">" stands for "no further
    // letter", so "<b>" gives B and ">", and "<br>" gives B and R. An unclosed one-letter tag gets
    // "\0" as c2, so it does not apply.
    const char c1 = k < tag.size() ? Up(tag[k]) : '>';
    const char c2 = k + 1 < tag.size() ? Up(tag[k + 1]) : (tagEnd < src.size() ? '>' : '\0');
    const bool drawing = !measure;

    if (!closing) {
        switch (c1) {
        case 'A': DoAnchor(tag, v); break;
        case 'B':
            // BL: in the off phase the text takes the starting brush colour; BODY goes to DoBody.
            if (c2 == '>') SetStyle(gui::TFontStyle::fsBold, true);
            else if (c2 == 'L') { if (!opt.BlinkPhase) canvas.Font()->SetColor(startBrushColor); }
            else if (c2 == 'O' && rtl::UpperCase(tag.substr(0, 4)) == "BODY") DoBody(tag, v);
            else if (c2 == 'R') { lineFull = true; if (firstPass) out.PlainText += "\r"; }
            break;
        case 'C':
            if (Grid()) DoControl(tag, v);
            break;
        case 'E':
            if (drawing) errorMark = true;
            break;
        case 'F': DoFont(tag); break;
        case 'H':
            // HI saves the font and brush colours for its closing tag and switches to the
            // highlight colours.
            if (c2 == 'I') {
                if (drawing) {
                    savedHiFont = canvas.Font()->Color();
                    savedHiBrush = BrushOrNone();
                    canvas.Brush()->SetColor(gui::clHighlight);
                    canvas.Font()->SetColor(gui::clHighlightText);
                }
            } else if (c2 == 'R') {
                lineFull = true;
                if (drawing) {
                    TColor pen = canvas.Pen()->Color();
                    canvas.Pen()->SetColor(gui::clBlack);
                    canvas.MoveTo(lineBox.Left, base + 1);
                    canvas.LineTo(lineBox.Right, base + 1);
                    canvas.Pen()->SetColor(pen);
                }
            }
            break;
        case 'I':
            if (c2 == '>') SetStyle(gui::TFontStyle::fsItalic, true);
            else if (c2 == 'N') {
                std::string up = rtl::UpperCase(tag);
                bool valid = false;
                int x = ReadMarkupCoordinate(QuotedAfter(up, up.find('X')), &valid);
                if (valid && x > v.lineWidth) {
                    v.lineWidth = x;
                    runLeft = frame.Left + x;
                }
            } else if (c2 == 'M') DoImage(tag, v);
            break;
        case 'L': DoListItem(v); break;
        case 'O':
            // OF (panel only) moves the offset, the pen and the line width to X at once.
            if (c2 == 'F' && Panel()) {
                std::string up = rtl::UpperCase(tag);
                int x = ReadMarkupCoordinate(QuotedAfter(up, up.find('X')));
                lineOffset = x;
                runLeft = x;
                v.lineWidth = x;
            }
            break;
        case 'P': DoParagraph(tag, v); break;
        case 'R': {
            std::string up = rtl::UpperCase(tag);
            int angle = ReadMarkupNumber(QuotedAfter(up, up.find('A')));
            savedOrientation = canvas.Font()->Orientation();
            // The angle in degrees becomes tenths of a degree modulo a full turn, computed in 64
            // bits: 450 gives 4500 % 3600 = 900.
            canvas.Font()->SetOrientation(static_cast<int>((static_cast<int64_t>(angle) * 10) % 3600));
            break;
        }
        case 'S': {
            std::string up = rtl::UpperCase(tag.substr(0, 4));
            // S sets strike-out and SH shadow. SUB and SUP count only as exactly three-letter tags
            // closed by ">".
            if (c2 == '>') SetStyle(gui::TFontStyle::fsStrikeOut, true);
            else if (c2 == 'H') shadow = true;
            else if (up == "SUB" && tagEnd < src.size() && tag.size() == 3) sub = true;
            else if (up == "SUP" && tagEnd < src.size() && tag.size() == 3) sup = true;
            break;
        }
        case 'U':
            // U underlines; any other U tag opens a list level and ends the line.
            if (c2 == '>') SetStyle(gui::TFontStyle::fsUnderline, true);
            else { ++listLevel; lineFull = true; }
            break;
        case 'Z': hidden = true; break;
        default: break;
        }
        return;
    }

    switch (c1) {
    case 'A': DoCloseAnchor(v); break;
    case 'B':
        // B turns bold off; any other closing B tag (such as BL) restores the starting font
        // colour.
        if (c2 == '>') SetStyle(gui::TFontStyle::fsBold, false);
        else canvas.Font()->SetColor(startFont.Color());
        break;
    case 'E':
        if (drawing) errorMark = false;
        break;
    case 'F':
        // Closing FONT restores the starting name and height. Colour and background come back only
        // when painting and not selected.
        canvas.Font()->SetName(startFont.Name());
        canvas.Font()->SetHeight(startFont.Height());
        if (drawing && !opt.Selected) {
            canvas.Font()->SetColor(startFont.Color());
            SetBrushOrClear(savedTextBg);
        }
        break;
    case 'H':
        if (drawing) {
            canvas.Font()->SetColor(savedHiFont == clNone ? startFont.Color() : savedHiFont);
            SetBrushOrClear(savedHiBrush);
        }
        break;
    case 'I': SetStyle(gui::TFontStyle::fsItalic, false); break;
    // Closing LI ends the line.
    case 'L': lineFull = true; break;
    case 'O':
        if (Panel()) lineOffset = 0;
        break;
    // Closing P ends the line; the paragraph brush is restored and the per-line fill stops.
    // Alignment and indent stay.
    case 'P':
        lineFull = true;
        if (drawing) {
            SetBrushOrClear(savedParaBrush);
            paraBg = false;
        }
        break;
    case 'R': canvas.Font()->SetOrientation(savedOrientation); savedOrientation = 0; break;
    case 'S':
        // Closing SUB or SUP clears both; closing SH ends the shadow; any other closing S ends
        // strike-out.
        if (c2 == 'U') sub = sup = false;
        else if (c2 == 'H') shadow = false;
        else SetStyle(gui::TFontStyle::fsStrikeOut, false);
        break;
    case 'U':
        // At list level 0 even a closing UL only turns underline off.
        if (c2 == '>' || listLevel == 0) SetStyle(gui::TFontStyle::fsUnderline, false);
        else --listLevel;
        break;
    case 'Z': hidden = false; break;
    default: break;
    }
}

void Renderer::DoAnchor(const std::string& tag, LineVars& v)
{
    const bool drawing = !measure;
    // Tested before the count goes up, so anchorCount still equals FocusIndex for the anchor being
    // opened.
    if (drawing && opt.FocusIndex >= 0 && anchorCount == opt.FocusIndex) {
        focusRect.Left = runLeft;
        focusRect.Top = lineBox.Top;
    }
    ++anchorCount;
    out.AnchorCount = std::max(out.AnchorCount, anchorCount);
    if (HoverApplies() && drawing) {
        SetStyle(gui::TFontStyle::fsUnderline, true);
        if (opt.HoverColor != clNone) {
            savedHoverBrush = BrushOrNone();
            canvas.Brush()->SetColor(opt.HoverColor);
        }
        if (opt.HoverFontColor != clNone) {
            savedHoverFont = canvas.Font()->Color();
            canvas.Font()->SetColor(opt.HoverFontColor);
        }
    }
    // Unless the item is selected, the link colour is set. The one exception is the hovered anchor
    // with a hover font colour, which keeps that colour.
    if (!opt.Selected) {
        const bool keepHover = opt.HoverStyle && opt.HoverIndex == anchorCount && opt.HoverFontColor != clNone;
        if (!keepHover) canvas.Font()->SetColor(opt.LinkColor);
    }
    // Panel: the target is the first quoted value and the anchor always counts. Other dialects
    // take HREF and count the anchor only when the tag has one.
    if (Panel()) {
        anchorTarget = QuotedAfter(tag, 0);
        inAnchor = true;
    } else {
        std::string up = rtl::UpperCase(tag);
        bool hasHref = up.find("HREF") != std::string::npos;
        anchorTarget = TagAttribute(tag, "HREF", true);
        if (up.find("TITLE") != std::string::npos) out.AnchorTitle = TagAttribute(tag, "TITLE", true);
        inAnchor = hasHref;
    }
    anchorStartX = lineBox.Left + v.lineWidth;
    anchorStartTop = lineBox.Top;
    anchorStartLine = lineNo;
}

void Renderer::DoCloseAnchor(LineVars& v)
{
    const bool drawing = !measure;
    if (HoverApplies() && drawing) {
        SetStyle(gui::TFontStyle::fsUnderline, false);
        if (opt.HoverColor != clNone) SetBrushOrClear(savedHoverBrush);
        if (opt.HoverFontColor != clNone) canvas.Font()->SetColor(savedHoverFont);
    }
    if (!opt.Selected) canvas.Font()->SetColor(startFont.Color());
    // Worked out before inAnchor is cleared, since the test needs it.
    const bool focused = opt.FocusIndex >= 0 && anchorCount == opt.FocusIndex + 1 && inAnchor;
    inAnchor = false;
    // Set when the point was found on this anchor's text. An anchor that began on an earlier line
    // gives a rectangle starting at this line's left and top, ending at the pen and the base.
    if (hoverFound) {
        const bool earlier = anchorStartLine != lineNo;
        out.HoverRect = TRect(earlier ? lineBox.Left : anchorStartX, earlier ? lineBox.Top : anchorStartTop,
                            lineBox.Left + v.lineWidth, base);
        out.MouseLink = anchorCount;
        hoverFound = false;
    }
    // The focus rectangle ends at the pen, with its bottom at the raised base and a height of
    // "gh".
    if (focused) {
        focusRect.Right = runLeft;
        focusRect.Bottom = base - v.baseOffset;
        focusRect.Top = focusRect.Bottom - TextH("gh");
        TRect f = focusRect;
        gui::InflateRect(f, 1, 0);
        if (drawing) canvas.DrawFocusRect(f);
    }
}

void Renderer::DoFont(const std::string& tag)
{
    const bool drawing = !measure;
    std::string up = rtl::UpperCase(tag);
    std::string face = TagAttribute(tag, "FACE", false);
    if (!face.empty()) canvas.Font()->SetName(face);
    if (!opt.Selected) {
        std::string color = TagAttribute(tag, " COLOR", false);
        if (!color.empty()) canvas.Font()->SetColor(MarkupColor(color));
    }
    if (drawing && !opt.Selected) {
        std::string bg = TagAttribute(tag, "BGCOLOR", false);
        if (!bg.empty()) {
            savedTextBg = BrushOrNone();
            SetBrushOrClear(MarkupColor(bg));
        }
    }
    // SIZE 1 to 5 stands for 8, 10, 12, 14 or 16 points, and any other number for points
    // themselves. A leading quote is skipped. E.g. 3 gives 12, 40 gives 40, and 0 is held at 1.
    std::size_t p = up.find("SIZE");
    if (p != std::string::npos) {
        std::size_t eq = up.find('=', p);
        if (eq != std::string::npos) {
            std::string rest = up.substr(eq + 1);
            if (!rest.empty() && rest[0] == '"') rest.erase(0, 1);
            int n = ReadMarkupNumber(rest);
            static const int kSizes[] = {8, 10, 12, 14, 16};
            int points = (n >= 1 && n <= 5) ? kSizes[n - 1] : n;
            canvas.Font()->SetSize(SanePoints(points));
        }
    }
}

void Renderer::DoParagraph(const std::string& tag, LineVars& v)
{
    std::string up = rtl::UpperCase(tag);
    // Each word is tested in turn, so RIGHT, then LEFT, then CENTER wins when more than one
    // appears.
    if (up.find("ALIGN") != std::string::npos) {
        std::string a = TagAttribute(tag, "ALIGN", false);
        if (a.find("RIGHT") != std::string::npos) alignment = 1;
        if (a.find("LEFT") != std::string::npos) alignment = 0;
        if (a.find("CENTER") != std::string::npos) alignment = 2;
    }
    if (up.find("INDENT") != std::string::npos) indent = ReadMarkupCoordinate(TagAttribute(tag, "INDENT", false));
    // Alignment and indent matter to both passes; backgrounds are painted only when drawing.
    if (measure) return;
    std::string bg = TagAttribute(tag, "BGCOLOR", false);
    if (bg.empty()) return;
    TColor from = MarkupColor(bg);
    std::string toText = Panel() ? TagAttribute(tag, "BGCOLORTO", false) : std::string();
    if (from == clNone) return;
    paraBg = true;
    if (!toText.empty()) {
        canvas.Pen()->SetColor(from);
        // A panel gradient fills this line's band. paraBg is set but the brush is left clear, so
        // DrawLine does not refill later lines.
        DrawGradient(canvas, from, MarkupColor(toText), true, TRect(frame.Left, lineBox.Top, frame.Right, base + 2), 64, clNone);
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        return;
    }
    // A solid fill keeps its brush, so DrawLine refills each following line until the closing P.
    savedParaBrush = BrushOrNone();
    canvas.Brush()->SetColor(from);
    canvas.Pen()->SetColor(from);
    canvas.Rectangle(frame.Left, lineBox.Top, frame.Right, base);
    (void)v;
}

void Renderer::DoBody(const std::string& tag, LineVars& v)
{
    if (measure) return;
    if (Panel() && opt.Selected) return;
    std::string up = rtl::UpperCase(tag);
    // Background picture, tiled over the whole rectangle.
    std::string bgSrc = TagAttribute(tag, "BACKGROUND", true);
    if (!bgSrc.empty()) {
        // The grid takes background pictures from the cache and the container only.
        ImageSource s = Resolve(bgSrc, Grid());
        if (s.picture && !s.picture->Empty() && s.picture->Width() > 0 && s.picture->Height() > 0) {
            const int pw = s.picture->Width(), ph = s.picture->Height();
            // Only the tiles that meet the visible part are drawn.
            TRect vis;
            if (gui::IntersectRect(vis, frame, canvas.ClipRect())) {
                // Clipped to the frame so edge tiles stop at its border; the DC state is restored
                // after.
                int saved = canvas.SaveDC();
                canvas.IntersectClipRect(frame);
                // The first tile sits on a multiple of the tile size: pw 32 and a visible part 70
                // pixels in give x0 64.
                int x0 = (vis.Left - frame.Left) / pw * pw, y0 = (vis.Top - frame.Top) / ph * ph;
                for (int y = y0; y < frame.Height() && frame.Top + y < vis.Bottom; y += ph)
                    for (int x = x0; x < frame.Width() && frame.Left + x < vis.Right; x += pw)
                        canvas.Draw(frame.Left + x, frame.Top + y, s.picture);
                canvas.RestoreDC(saved);
            }
        } else if (Panel() && s.listIndex >= 0) {
            DrawListPicture(s.listIndex, runLeft, lineBox.Top);
        } else if (Panel() && s.shell) {
            ShellIcon(s, runLeft, lineBox.Top, true);
        }
    }
    if (Panel()) {
        for (const char* corner : {"BGTOPLEFT", "BGTOPRIGHT"}) {
            std::string src = TagAttribute(tag, corner, true);
            if (src.empty()) continue;
            // Index 5 is the letter after "BGTOP", which tells right from left.
            const bool right = corner[5] == 'R';
            ImageSource s = Resolve(src, false);
            if (s.picture && !s.picture->Empty()) {
                int saved = canvas.SaveDC();
                canvas.IntersectClipRect(frame);
                canvas.Draw(right ? frame.Right - s.picture->Width() : frame.Left, frame.Top, s.picture);
                canvas.RestoreDC(saved);
            } else if (s.listIndex >= 0 && opt.Images) {
                DrawListPicture(s.listIndex, right ? lineBox.Right - opt.Images->Width() : runLeft, lineBox.Top);
            } else if (s.shell && (!right || opt.Images)) {
                // The top-right corner is found by the image list's width, as
                // for its pictures.
                ShellIcon(s, right ? lineBox.Right - opt.Images->Width() : runLeft, lineBox.Top, true);
            }
        }
    }
    std::string bg = TagAttribute(tag, "BGCOLOR", false);
    TColor from = clNone;
    if (Grid()) {
        // Grid: a colour is read only from a "#" onward, or when the value contains "CL".
        if (bg.find('#') != std::string::npos) from = MarkupColor(bg.substr(bg.find('#')));
        else if (bg.find("CL") != std::string::npos) from = MarkupColor(bg);
    } else {
        from = MarkupColor(bg);
    }
    if (from == clNone) return;
    std::string toText = Panel() ? TagAttribute(tag, "BGCOLORTO", false) : std::string();
    if (!toText.empty()) {
        std::string dir = TagAttribute(tag, "DIR", false);
        canvas.Pen()->SetColor(from);
        // The gradient is horizontal when DIR is missing or "H".
        DrawGradient(canvas, from, MarkupColor(toText), dir.empty() || dir == "H", frame, 64, clNone);
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        return;
    }
    TColor pen = canvas.Pen()->Color();
    // Panel: the previous brush is saved for closing FONT. Grid: the body colour itself is saved,
    // so closing FONT returns to it.
    if (Panel()) savedTextBg = BrushOrNone();
    canvas.Brush()->SetColor(from);
    if (Grid()) savedTextBg = from;
    canvas.Pen()->SetColor(from);
    // The panel's fill reaches 2 pixels left of the frame.
    if (Panel()) canvas.Rectangle(frame.Left - 2, frame.Top, frame.Right, frame.Bottom);
    else canvas.Rectangle(frame);
    canvas.Pen()->SetColor(pen);
    (void)v;
    (void)up;
}

void Renderer::DrawListPicture(int index, int x, int y)
{
    if (!opt.Images || index < 0 || index >= opt.Images->Count()) return;
    // On screen the list draws at its own size; printing stretches its bitmap by ResolutionFactor,
    // so 16 pixels at 4.0 become 64.
    if (!opt.Printing) {
        opt.Images->Draw(&canvas, x, y, index, true);
        return;
    }
    gui::TBitmap bmp;
    if (!opt.Images->GetBitmap(index, &bmp)) return;
    canvas.StretchDraw(TRect(x, y, x + static_cast<int>(std::lround(opt.Images->Width() * opt.ResolutionFactor)),
                        y + static_cast<int>(std::lround(opt.Images->Height() * opt.ResolutionFactor))),
                  &bmp);
}

gui::TSize Renderer::ShellIcon(const ImageSource& s, int x, int y, bool draw)
{
    // Drawn unscaled on screen and by ResolutionFactor when printing; the size returned for layout
    // is scaled by the canvas resolution.
    const gui::TSize icon = gui::ShellIconSize(s.shellLarge);
    if (draw) {
        const int index = gui::ShellIconIndex(s.shellName);
        if (!opt.Printing) {
            gui::DrawShellIcon(canvas, index, s.shellLarge, TRect(x, y, x + icon.cx, y + icon.cy));
        } else {
            gui::DrawShellIcon(canvas, index, s.shellLarge,
                               TRect(x, y, x + static_cast<int>(std::lround(icon.cx * opt.ResolutionFactor)),
                                     y + static_cast<int>(std::lround(icon.cy * opt.ResolutionFactor))));
        }
    }
    return {ScaleX(icon.cx), ScaleY(icon.cy)};
}

ImageSource Renderer::Resolve(const std::string& source, bool cacheAndContainerOnly)
{
    ImageSource s;
    std::string rest = source;
    // IDX: and the desktop icon prefixes are honoured only when not limited to the cache and the
    // container.
    if (!cacheAndContainerOnly) {
        std::string up = rtl::UpperCase(rest);
        std::size_t p = up.find("IDX:");
        if (p != std::string::npos) {
            // The prefix is cut out wherever it stands, and the number is read from that place:
            // "idx:3" gives 3 when the list has more than three pictures.
            rest.erase(p, 4);
            int n = ReadMarkupNumber(rest.substr(p));
            if (opt.Images && n >= 0 && n < opt.Images->Count()) s.listIndex = n;
        }
        // A desktop file icon: the prefix goes, and the rest is still looked
        // up below; a picture found there is the one used.
        for (const char* pre : {"SSYS:", "LSYS:"}) {
            up = rtl::UpperCase(rest);
            p = up.find(pre);
            if (p != std::string::npos) {
                rest.erase(p, 5);
                s.shell = true;
                s.shellLarge = pre[0] == 'L';
                s.shellName = rest.substr(p);
            }
        }
    }
    // Names without ":" are looked up in the container; a picture found there overrides an
    // image-list or desktop icon choice.
    if (rest.find(':') == std::string::npos && opt.PictureContainer) {
        if (THTMLPicture* pic = opt.PictureContainer->FindPicture(rest)) {
            s.picture = pic;
            s.listIndex = -1;
            s.shell = false;
        }
    }
    if (rest.find("://") != std::string::npos && opt.PictureCache) {
        THTMLPicture* pic = opt.PictureCache->FindPicture(rest);
        if (!pic) {
            THTMLPicture* added = opt.PictureCache->AddPicture();
            added->SetAsynch(false);
            try {
                added->LoadFromURL(rest);
            } catch (const std::exception&) {
                // A resource that cannot be decoded stays an empty picture.
            }
            // Looked up again after loading, so pic is whatever the cache now holds under that
            // name.
            pic = opt.PictureCache->FindPicture(rest);
        }
        if (pic) {
            s.picture = pic;
            s.listIndex = -1;
            s.shell = false;
        }
    }
    return s;
}

void Renderer::DoImage(const std::string& tag, LineVars& v)
{
    // Images are numbered from 1 in each call; Run restores the count for the second pass, so both
    // passes number them alike.
    ++imageCount;
    const bool drawing = !measure;
    // Sources keep their letter case in both dialects: file paths are case
    // sensitive here, and the other lookups ignore case anyway.
    std::string src = TagAttribute(tag, "SRC", true);
    std::string alt = TagAttribute(tag, "ALT", true);
    // hoveredImage comes from an earlier hit in this call, such as the measuring pass, so the
    // painting pass shows the ALT source.
    if (!alt.empty() && hoveredImage == imageCount) src = alt;
    std::string up = rtl::UpperCase(tag);
    int width = up.find("WIDTH") != std::string::npos ? ReadMarkupCoordinate(TagAttribute(tag, "WIDTH", false)) : 0;
    int height = up.find("HEIGHT") != std::string::npos ? ReadMarkupCoordinate(TagAttribute(tag, "HEIGHT", false)) : 0;
    int w = 0, h = 0;
    ImageSource s = Resolve(src, false);
    if (s.listIndex >= 0) {
        w = ScaleX(opt.Images->Width());
        h = ScaleY(opt.Images->Height());
        if (drawing) DrawListPicture(s.listIndex, runLeft, lineBox.Top);
    } else if (s.shell && !(s.picture && !s.picture->Empty())) {
        const gui::TSize size = ShellIcon(s, runLeft, lineBox.Top, drawing);
        w = size.cx;
        h = size.cy;
    } else if (s.picture && !s.picture->Empty()) {
        THTMLPicture* pic = s.picture;
        const int frames = pic->FrameCount();
        // WIDTH and HEIGHT are used only as a pair of at least 1; otherwise the picture's largest
        // frame size is taken.
        if (width >= 1 && height >= 1) {
            w = ScaleX(width);
            h = ScaleY(height);
        } else {
            w = ScaleX(pic->MaxWidth());
            h = ScaleY(pic->MaxHeight());
        }
        if (drawing) {
            if (width < 1 || height < 1) {
                // A grid picture with more than one frame gets a rectangle in the starting brush
                // colour behind it, so an earlier frame does not show through.
                if (Grid() && frames > 1) {
                    TColor pen = canvas.Pen()->Color();
                    TColor bc = startBrushColor;
                    canvas.Pen()->SetColor(bc);
                    canvas.Brush()->SetColor(bc);
                    canvas.Rectangle(runLeft, lineBox.Top, runLeft + pic->MaxWidth(), lineBox.Top + pic->MaxHeight());
                    canvas.Pen()->SetColor(pen);
                    canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
                }
                canvas.Draw(runLeft + pic->FrameXPos(), lineBox.Top + pic->FrameYPos(), pic);
            } else {
                pic->SetStretch(true);
                canvas.StretchDraw(TRect(runLeft, lineBox.Top, runLeft + width, lineBox.Top + height), pic);
            }
        }
    }
    const int mouseX = opt.PointX - lineBox.Left;
    // The hit test uses strict bounds over the image's width and height from the line's top.
    if (inAnchor && mouseX > v.lineWidth && mouseX < v.lineWidth + w && opt.PointY > lineBox.Top &&
        opt.PointY < lineBox.Top + h) {
        imageHit = true;
        out.AnchorValue = anchorTarget;
        hoveredImage = imageCount;
    }
    // Overflow only when the image could fit an empty line; one wider than the line is placed
    // anyway. Width 100 with 80 used and a picture of 30 overflows; a picture of 120 does not.
    if (!replay && v.lineWidth + w > lineBox.Width() && w <= lineBox.Width()) {
        overflow = true;
        --imageCount;   // counted again on the next line
        return;
    }
    v.lineWidth = Grown(v.lineWidth, w);
    runLeft = Grown(runLeft, w);
    v.lineHeight = std::max(v.lineHeight, h);
    std::string align = TagAttribute(tag, "ALIGN", false);
    const int gh = TextH("gh");
    // TOP raises the text by lineHeight minus "gh", MIDDLE by half of that: 40 and 16 give 24 or
    // 12.
    if (align.rfind("TOP", 0) == 0) v.baseOffset = v.lineHeight - gh;
    else if (align.rfind("MIDDLE", 0) == 0) v.baseOffset = (v.lineHeight - gh) / 2;
    // Panel WRAP: the picture adds no height beyond one text line.
    if (Panel() && up.find("WRAP") != std::string::npos) {
        v.lineHeight = gh;
        v.baseOffset = 0;
    }
}

void Renderer::DoListItem(LineVars& v)
{
    // A second LI on a line in the first pass ends the line; the item then starts the next line.
    if (liMet && !replay) {
        overflow = true;
        return;
    }
    liMet = true;
    // Each level indents by 12. The bullet is drawn one step back from the new pen position, and
    // the pen then moves 12 past it; at level 2 both end up 24 further on.
    v.lineWidth = Grown(v.lineWidth, int64_t{listLevel} * 12);
    runLeft = Grown(runLeft, int64_t{listLevel} * 12 - 12);
    if (!measure && !(Panel() && hidden)) {
        std::string name = canvas.Font()->Name();
        canvas.Font()->SetName("Symbol");
        // The Symbol font shows a bullet at odd levels and a ring at even ones.
        canvas.TextOut(runLeft, lineBox.Top, (listLevel % 2) ? "\xE2\x80\xA2" : "o");
        canvas.Font()->SetName(name);
    }
    runLeft += 12;
}

void Renderer::DoControl(const std::string& tag, LineVars& v)
{
    // tag holds "CONTROL ..."; its attributes follow the name.
    TControlTag t = ParseControlTag(tag.size() > 7 ? tag.substr(7) : std::string());
    if (t.Width.empty()) return;
    const int gh = TextH("gh");
    int w = std::max(0, ReadMarkupCoordinate(t.Width));
    // The default height is "gh" plus 6. COMBO is 25 and BUTTON 18; CHECK and RADIO are fixed at
    // 16 by 16 whatever the width.
    int h = gh + 6;
    if (t.Type == "COMBO") h = 25;
    else if (t.Type == "BUTTON") h = 18;
    else if (t.Type == "CHECK" || t.Type == "RADIO") { w = 16; h = 16; }
    if (!measure) {
        const int lh = v.lineHeight;
        const int left = runLeft;
        const ThemeService& ts = ThemeService::Get();
        TColor pen = canvas.Pen()->Color();
        canvas.Pen()->SetColor(themed ? gui::RGB(127, 157, 185) : gui::RGB(128, 128, 128));
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        // The point counts as over the control inside its width and a band of about 25 pixels
        // ending 2 above the base.
        const bool hot = opt.PointX > left - 2 && opt.PointX < left + w - 2 && opt.PointY > base - (t.Type == "BUTTON" ? 24 : 25) - 2 &&
                         opt.PointY < base - 2;
        if (t.Type == "EDIT" || t.Type == "PASSWORD" || t.Type == "MASK" || t.Type == "COMBO") {
            canvas.Rectangle(left, base - lh + 3, left + w, base + 1);
            // A password shows one star for each UTF-8 character.
            std::string shown = t.Type == "PASSWORD" ? std::string(static_cast<std::size_t>(rtl::UTF8Length(t.Value)), '*') : t.Value;
            TRect tr = t.Type == "COMBO" ? TRect(left + 2, base - lh + 6, left + w - 17, base)
                                         : TRect(left + 2, base - lh + 4, left + w, base);
            canvas.DrawText(shown, tr, 0);
            if (t.Type == "COMBO") {
                TRect br(left + w - 19, base - lh + 6, left + w - 3, base - 2);
                // The theme draws the part when it is active; otherwise, or when theme drawing
                // fails, the classic frame control is drawn.
                if (!themed || !ts.DrawPart(opt.Window, "combobox", canvas, 1, hot ? 2 : 1, br))
                    canvas.DrawFrameControl(br, gui::DFC_SCROLL, gui::DFCS_SCROLLCOMBOBOX);
            }
        } else if (t.Type == "CHECK" || t.Type == "RADIO") {
            const bool radio = t.Type == "RADIO";
            // Checked only for the value TRUE, in any letter case.
            const bool checked = rtl::UpperCase(t.Value) == "TRUE";
            TRect br = radio ? TRect(left + 2, base - 14, left + 14, base) : TRect(left + 2, base - 15, left + 15, base);
            if (!themed || !ts.DrawPart(opt.Window, "button", canvas, radio ? 2 : 3, checked ? 5 : 1, br)) {
                uint32_t state = (radio ? gui::DFCS_BUTTONRADIO : gui::DFCS_BUTTONCHECK) | gui::DFCS_FLAT;
                if (checked) state |= gui::DFCS_CHECKED;
                canvas.DrawFrameControl(br, gui::DFC_BUTTON, state);
            }
        } else if (t.Type == "BUTTON") {
            TRect br(left + 2, base - 20, left + w - 2, base);
            const bool pressed = hot && opt.MouseDown;
            if (!themed || !ts.DrawPart(opt.Window, "button", canvas, 1, pressed ? 3 : hot ? 2 : 1, br))
                canvas.DrawFrameControl(br, gui::DFC_BUTTON, gui::DFCS_BUTTONPUSH | (pressed ? static_cast<uint32_t>(gui::DFCS_PUSHED) : 0u));
            TRect tr = br;
            gui::InflateRect(tr, -2, -2);
            canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
            canvas.DrawText(t.Value, tr, gui::DT_CENTER | gui::DT_SINGLELINE | gui::DT_VCENTER | gui::DT_NOPREFIX);
        }
        canvas.Pen()->SetColor(pen);
    }
    const int mouseX = opt.PointX - lineBox.Left;
    const bool pointOn = mouseX > v.lineWidth && mouseX < v.lineWidth + w && opt.PointY > lineBox.Top && opt.PointY < lineBox.Top + h;
    // A control is reported when the point lies on it, or, in a hot-spot check, when it carries
    // the ID the caller gave. Its value, ID, type and rectangle go into the result.
    if (pointOn || (opt.HotSpotCheck && !out.ControlID.empty() && t.ID == out.ControlID)) {
        imageHit = true;
        out.AnchorValue = "ctrl";
        out.ControlRect = TRect(lineBox.Left + v.lineWidth, lineBox.Top, lineBox.Left + v.lineWidth + w, lineBox.Top + h);
        out.ControlValue = t.Value;
        out.ControlID = t.ID;
        out.ControlType = t.Type;
    }
    // The same overflow rule as for images.
    if (!replay && v.lineWidth + w > lineBox.Width() && w <= lineBox.Width()) {
        overflow = true;
        return;
    }
    v.lineWidth = Grown(v.lineWidth, w);
    runLeft = Grown(runLeft, w);
    v.lineHeight = std::max(v.lineHeight, h);
}

void Renderer::DrawErrorMark(int left, int right)
{
    TColor pen = canvas.Pen()->Color();
    int width = canvas.Pen()->Width();
    canvas.Pen()->SetColor(gui::RGB(255, 0, 0));
    canvas.Pen()->SetWidth(1);
    // A zigzag of 2-pixel steps from left rounded down to even. The first phase comes from x
    // modulo 4, so marks of adjacent runs join up; left 7 gives x 6 and phase 0.
    int x = left / 2 * 2;
    int p = (x % 4 == 0) ? 2 : 0;
    canvas.MoveTo(x, base + p - 1);
    while (x < right) {
        p = p == 0 ? 2 : 0;
        canvas.LineTo(x + 2, base + p - 1);
        x += 2;
    }
    canvas.Pen()->SetColor(pen);
    canvas.Pen()->SetWidth(width);
}

} // namespace

// Returns whether the point fell on anchor text, an anchored picture or a control; the rest of the
// answer goes into result.
bool DrawMarkupText(TMarkupDialect dialect, gui::TCanvas& canvas, const std::string& markup,
                    const gui::TRect& rect, const TMarkupOptions& options, TMarkupResult& result)
{
    Renderer r(dialect, canvas, rect, options, result);
    return r.Run(markup);
}

} // namespace htmltext
