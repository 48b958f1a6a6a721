// A custom editor for the grid's edit link: a one-line edit whose keys go
// through the link (Enter, Esc, Tab end the edit).
//
//   gridtest::TLineEditLink link{nullptr};
//   grid->SetEditLink(&link);   // and OnGetEditorType answers edCustom
#pragma once

#include <string>

#include "grid/ExEditLink.h"
#include "platform/gui/StdCtrls.h"

namespace gridtest {

struct TLineEditLink : grid::TEditLink {
    using grid::TEditLink::TEditLink;
    gui::TEdit* Ed = nullptr;  // owned by the link, made at the first edit
    void CreateEditor(gui::TWinControl* parent) override
    {
        if (!Ed) {
            Ed = new gui::TEdit(this);
            Ed->OnKeyDown = [this](rtl::TObject* s, uint16_t& k, gui::TShiftState sh) { EditKeyDown(s, k, sh); };
        }
        Ed->SetParent(parent);
    }
    gui::TWinControl* GetEditControl() override { return Ed; }
    std::string GetEditorValue() override { return Ed ? Ed->Text() : std::string(); }
    void SetEditorValue(const std::string& v) override { Ed->SetText(v); }
};

} // namespace gridtest
