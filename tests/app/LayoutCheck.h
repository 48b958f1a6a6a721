// Layout faults of a window as a user sees them: a visible control that
// reaches over its parent's edge or comes closer to it than a margin, and
// visible siblings that overlap.
//
//   EXPECT_EQ(apptest::LayoutFaults(&dialog), std::vector<std::string>{});
//
// Aligned controls (they fill an edge by design) and the pages of a page
// control (placed by it) are exempt from the margin; their children are
// checked like any others.  The parts a control makes for itself (owned by
// it, such as an edit's button) are its own business and not looked at.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "controls/ExPageControl.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

namespace apptest {

inline std::string Describe(const gui::TControl* c)
{
    std::string caption = c->Caption();
    if (caption.size() > 30) caption = caption.substr(0, 30) + "...";
    return std::string(typeid(*c).name()) + " \"" + caption + "\" (" + std::to_string(c->Left()) + "," +
           std::to_string(c->Top()) + " " + std::to_string(c->Width()) + "x" + std::to_string(c->Height()) + ")";
}

inline void CollectLayoutFaults(const gui::TWinControl* parent, int margin, std::vector<std::string>& faults)
{
    // A form owns its controls; any other control owns only its own parts.
    const bool form = dynamic_cast<const gui::TCustomForm*>(parent) != nullptr;
    std::vector<const gui::TControl*> shown;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (parent->Controls(i)->Visible() && (form || parent->Controls(i)->Owner() != parent))
            shown.push_back(parent->Controls(i));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const gui::TControl* c = shown[i];
        const bool placed = c->Align() != gui::TAlign::alNone || dynamic_cast<const controls::TExTabSheet*>(c);
        if (!placed && (c->Left() < margin || c->Top() < margin ||
                        c->Left() + c->Width() > parent->ClientWidth() - margin ||
                        c->Top() + c->Height() > parent->ClientHeight() - margin))
            faults.push_back(Describe(c) + " at the edge of " + Describe(parent));
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const gui::TControl* d = shown[j];
            if (c->Left() < d->Left() + d->Width() && d->Left() < c->Left() + c->Width() &&
                c->Top() < d->Top() + d->Height() && d->Top() < c->Top() + c->Height())
                faults.push_back(Describe(c) + " overlaps " + Describe(d));
        }
        if (auto* w = dynamic_cast<const gui::TWinControl*>(c)) CollectLayoutFaults(w, margin, faults);
    }
}

inline std::vector<std::string> LayoutFaults(const gui::TWinControl* window, int margin = 2)
{
    std::vector<std::string> faults;
    CollectLayoutFaults(window, margin, faults);
    return faults;
}

} // namespace apptest
