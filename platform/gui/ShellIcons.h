// The desktop's file icons, standing in for a shell's system image list: a
// process-wide list of icons that grows as files are asked for.  Its first
// entries are the desktop style's standard icons (0 a file, 1 a folder, then
// the rest of the style's set); the icon of a file type or of a folder is
// added at its first request and keeps its number for the process's life.
//
//     int i = gui::ShellIconIndex("/home/ann/eclipses.sec");   // existing file: its own type
//     int j = gui::ShellIconIndex("report.pdf");               // no such file: by the name alone
//     gui::TSize s = gui::ShellIconSize(false);                // 16 x 16
//     gui::DrawShellIcon(canvas, i, false, gui::Rect(x, y, x + s.cx, y + s.cy));
#pragma once

#include <string>

#include "platform/gui/Graphics.h"

namespace gui {

// The number of the icon for name: a name that is a decimal number is that
// number; an existing file or folder gives the icon of its type (read from
// the file); any other name the icon of files of that name's type, without
// touching the disk.  An empty name gives 0 (a file).
int ShellIconIndex(const std::string& name);
// Icons in the list now.
int ShellIconCount();
// The size of small or large icons in pixels.
TSize ShellIconSize(bool large);
// Draws icon index into r (stretched when r is not the icon size), its
// transparent parts left out.  False, drawing nothing, for a number not in
// the list.
bool DrawShellIcon(TCanvas& canvas, int index, bool large, const TRect& r);

} // namespace gui
