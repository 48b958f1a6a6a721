// The progress bars of the main window and the two eclipse-list dialogs.
//
//   SetUpProgressBar(bar);           // once, after creating the bar
//   ShowProgressRunning(bar, true);  // a job starts: the percentage shows
//   bar->SetPosition(...);           // while it runs
//   ShowProgressRunning(bar, false); // it ends
//   bar->SetPosition(0);             // and the bar is back at rest
//
// A bar at rest stands at 0.  Its text would read "0%" after every job,
// which says that nothing was done: the text shows only while a job runs.
#pragma once

#include "controls/ExProgressBar.h"

namespace app {

// One smooth navy bar, 18 pixels high, its percentage in grey Verdana,
// the level-3 colours only at 100 %; at 0 without text.
void SetUpProgressBar(controls::TExProgressBar* bar);

// Shows the percentage exactly while a job runs.
void ShowProgressRunning(controls::TExProgressBar* bar, bool running);

} // namespace app
