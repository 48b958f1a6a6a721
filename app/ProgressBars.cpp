/*
 * Shared look and running state for the progress bars; the bar starts at 0 without its percentage
 * text.
 */
#include "app/ProgressBars.h"

namespace app {

using namespace gui;

void SetUpProgressBar(controls::TExProgressBar* bar)
{
    bar->SetHeight(18);
    bar->SetCompletionSmooth(true);
    bar->SetLevel0Color(clNavy);
    bar->SetLevel0ColorTo(clNavy);
    bar->SetLevel1Perc(100);
    bar->SetLevel2Perc(100);
    bar->SetShowBorder(true);
    bar->PercentFont()->SetName("Verdana");
    bar->PercentFont()->SetColor(clGray);
    bar->SetShowPosition(false);
    bar->SetPosition(0);
}

void ShowProgressRunning(controls::TExProgressBar* bar, bool running)
{
    bar->SetShowPosition(running);
}

} // namespace app
