// ExGridCellPaint: what the layers of one painted cell hand to the text
// layer (grid/ExGridText.cpp).  The content layers themselves are drawn in
// grid/ExGridPaint.cpp, in their order.
#pragma once

#include "grid/ExCellGraphic.h"
#include "grid/ExGridTypes.h"

namespace grid {

// What the text layer of one cell works with.
struct TCellTextContext {
    gui::TCanvas* Canvas;
    int Col, RCol, Row;
    gui::TRect Rect;
    TGridDrawState State;
    TAlignment HAlign;
    TVAlignment VAlign;
    bool WordWrap;
    TColor UnselectedBrush, UnselectedFont;
    rtl::TObject* Graphic;
    // The cell's graphic with its size and place beside the text.
    TCellGraphicLayout Layout;
    // Pixels the text is scrolled up by in a cell holding a scroll bar.
    int ScrollOffset = 0;
};

} // namespace grid
