// Private to the text sources of platform/gui (GraphicsText.cpp,
// GraphicsGlyphLine.cpp): what both count and how both lay out marks.
#pragma once

class QFont;
class QPaintDevice;
class QString;

namespace gui {

// Counts one text shaped by this thread for drawing (TextsShapedForDrawing).
void CountTextShaped();

// The font engine places a combining mark from outlines that it reads where
// it last rasterised a glyph anew, within the pixel: every drawing moves the
// marks of the next layout by a fraction of a pixel, by what this thread
// drew before.  This puts the fonts s is laid out in with font on device
// back as never drawn when s holds a mark, so that its layout that follows
// is the same on every thread whatever each drew before.
void ResetMarkPlacement(const QString& s, const QFont& font, QPaintDevice* device);

} // namespace gui
