// Private to the text sources of platform/gui (GraphicsText.cpp,
// GraphicsGlyphLine.cpp): what both count.
#pragma once

namespace gui {

// Counts one text shaped by this thread for drawing (TextsShapedForDrawing).
void CountTextShaped();

} // namespace gui
