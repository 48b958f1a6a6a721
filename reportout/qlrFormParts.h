// Building the report dialogs' forms in code: a control created with its
// owner, placed on its parent at the given bounds.
//
//     auto* ok = qlr::MakeControl<gui::TButton>(form, form, 10, 10, 75, 25);
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Classes.h"
#include "report/qlrRes.h"

namespace qlr {

template <class T>
T* MakeControl(rtl::TComponent* owner, gui::TWinControl* parent, int l, int t, int w, int h)
{
    T* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

// F1 anywhere in the dialog opens its help topic (the form sees the keys
// before its controls).
inline void HelpOnF1(gui::TForm* form)
{
    form->SetKeyPreview(true);
    form->OnKeyDown = [form](rtl::TObject*, uint16_t& key, gui::TShiftState) {
        if (key != gui::VK_F1) return;
        key = 0;
        GetResources().Help(form);
    };
}

} // namespace qlr
