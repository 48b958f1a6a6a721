// Type information of the control enumerations that classes outside the
// control library publish (the text alignment), for published properties
// that use them.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/rtl/TypInfo.h"

namespace gui {

RTL_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")

} // namespace gui
