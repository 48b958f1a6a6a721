// A line of text shaped once and drawn again and again from its kept glyphs.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <string>

class QPainter;

namespace gui {

class TCanvas;
struct TRect;

// The pixels of a canvas's image, within its clip, that already have the
// canvas's font colour exactly, kept up to date while many lines are drawn
// in that colour.  A colour whose every channel is full or empty, blended
// over itself, gives itself whatever a pixel's coverage (the blend of a
// channel lies between two equal values, exact at both ends of the scale):
// a glyph whose every pixel is final changes nothing and need not be
// drawn, nor a line whose every pixel in reach is.  Kept only where the
// canvas's painter blends plainly, by a translation, onto an image of 24 or
// 32-bit pixels; a pixel outside the clip counts as final (drawing cannot
// change it).  Usage:
//     auto final = TFinalPixels::Of(canvas);   // null: draw everything
//     line.Draw(canvas, x, y, final.get());
//     canvas.SetPixels(...); if (final) final->Reread(rect);
class TFinalPixels {
public:
    ~TFinalPixels();
    // The final pixels of canvas's image within its clip now, for its
    // font colour; null where they cannot be kept.
    static std::unique_ptr<TFinalPixels> Of(TCanvas& canvas);
    // Whether every pixel of r (logical) is final.
    bool Final(const TRect& r) const;
    // The pixels of r (logical) read again: they were changed otherwise
    // than by drawing a line.
    void Reread(const TRect& r);

private:
    friend class TGlyphLine;
    struct Impl;
    explicit TFinalPixels(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> FImpl;
};

// One line of text laid out in a canvas's font: its glyphs, their fonts and
// positions, kept so that drawing it again shapes nothing.  Drawing draws
// only the glyphs that can reach the canvas's clip, each where the whole
// line puts it: a long line costs what shows of it, and a line drawn in
// parts shows the same pixels as one drawn at once (also a right-to-left
// run, whose parts a shaped prefix would show in other places).
class TGlyphLine {
public:
    TGlyphLine() = default;
    // text laid out in canvas's font on its resolution.  Glyphs that start
    // more than keepWidth pixels from the line's start are not kept (they
    // are never drawn), nor those that cannot reach keepFrom; Width stays
    // the whole line's.  A line, or its start, of letters of scripts whose
    // letters stand alone (Latin, Greek, Cyrillic, Chinese characters...)
    // and signs, whose every pair the font sets side by side, is placed by
    // adding up their advances, exactly as shaping places them: only the
    // rest is shaped, from the last such place before keepFrom (unless a
    // right-to-left run or a tab ties the whole line together).
    TGlyphLine(const TCanvas& canvas, const std::string& text, int keepWidth = INT_MAX, int keepFrom = INT_MIN);

    bool Empty() const { return !FImpl; }
    // The advance of the whole line in pixels.
    int Width() const;
    // Glyphs kept.
    int Glyphs() const;
    // Every glyph that can reach x >= KeptFrom (pixels from the line's
    // start) is kept.
    int KeptFrom() const;
    // Memory the kept glyphs take.
    std::size_t Bytes() const;
    // Draws the line with its top-left at (x, y), in the canvas's font
    // colour on a clear background.  With final pixels of the canvas, a
    // glyph whose every pixel is final is not drawn (drawing would change
    // none), and those drawn are read again into them.
    void Draw(TCanvas& canvas, int x, int y, TFinalPixels* final = nullptr) const;

private:
    struct Impl;
    struct PlainGlyphs;
    struct Shaping;
    struct Pen;
    // Reads into pen the final columns of this plain line's band within
    // clip; true when every pixel it can reach is final.
    bool ReadFinalColumns(Pen& pen, const TRect& clip) const;
    void DrawPlain(Pen& pen, double left, double right) const;
    void DrawShaped(Pen& pen, double left, double right) const;
    std::shared_ptr<const Impl> FImpl;
};

// Texts shaped by this thread for drawing (each TextOut, each TGlyphLine
// made) since it started: what a paint that only copies kept glyphs leaves
// unchanged.
long long TextsShapedForDrawing();
// Glyphs those shapings gave.
long long GlyphsShapedForDrawing();
// Glyphs of TGlyphLine drawn by this thread since it started: a glyph that
// would leave every pixel it reaches as it is is not drawn.
long long GlyphsDrawnFromLines();

// Whether text holds a character written right to left or a control of the
// writing direction: laid out in parts, such a text shows other words than
// laid out whole.
bool HoldsRightToLeft(const std::string& text);

} // namespace gui
