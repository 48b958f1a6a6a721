// A shown form with a styled page control and its pages, for the page
// control tests: the pages' tabs, clicks on them and pixels of the control.
#pragma once

#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "controls/ExPageControl.h"
#include "platform/gui/InputSim.h"

namespace controls_test {

constexpr int kLeft = 10, kTop = 10, kW = 300, kH = 200;
const gui::TColor kBorder = 0x808080;

struct PageHost : Host {
    controls::TExPageControl* pc;
    std::vector<controls::TExTabSheet*> sheets;
    explicit PageHost(int pages = 3) : Host(340, 240)
    {
        pc = new controls::TExPageControl(&form);
        pc->SetParent(&form);
        pc->SetBounds(kLeft, kTop, kW, kH);
        for (int i = 0; i < pages; ++i) Add("Page" + std::to_string(i + 1));
    }
    controls::TExTabSheet* Add(const std::string& caption)
    {
        auto* s = new controls::TExTabSheet(&form);
        s->SetName("Sheet" + std::to_string(sheets.size() + 1));
        s->SetExPageControl(pc);
        s->SetCaption(caption);
        sheets.push_back(s);
        return s;
    }
    // Centre of a page's tab, in the page control's client pixels.
    gui::TPoint TabCentre(int page) const
    {
        const gui::TRect r = pc->PageTabRect(page);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void ClickTab(int page)
    {
        const gui::TPoint p = TabCentre(page);
        gui::sim::Click(pc, p.X, p.Y);
    }
    // A pixel of the control, in its client coordinates.
    gui::TColor Px(gui::TBitmap& b, int x, int y) { return PixelAt(b, kLeft + x, kTop + y); }
    // Pixels of a colour inside a rectangle of the control.
    int Count(gui::TBitmap& b, const gui::TRect& r, gui::TColor c)
    {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += Px(b, x, y) == c;
        return n;
    }
};

} // namespace controls_test
