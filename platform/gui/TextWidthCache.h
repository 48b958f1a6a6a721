// Plain Latin text lines are measured from per-character advances kept per
// font wherever those add up to the shaped width exactly; every other text
// is shaped (GraphicsTextWidths.cpp).  On by default; off, every text is
// shaped (to compare the two).
#pragma once

namespace gui {

void SetTextWidthCacheEnabled(bool on);
bool TextWidthCacheEnabled();

} // namespace gui
