// A custom editor for the grid's edit link: a one-line edit whose keys go
// through the link (Enter, Esc, Tab end the edit); and a shown grid whose
// every cell opens the editor type Type, that link among them.
//
//   gridtest::TLineEditLink link{nullptr};
//   grid->SetEditLink(&link);   // and OnGetEditorType answers edCustom
//
//   struct Fixture : testing::Test, gridtest::TEditorGrid {
//       Fixture() : TEditorGrid(6) { Show(); }
//   };
#pragma once

#include <string>

#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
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

// A grid of 6 columns and rows rows on a form, editing on, the combos
// holding "alpha" and "beta", beeps silenced; Show() shows and focuses it.
struct TEditorGrid {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G;
    grid::TEditorType Type = grid::TEditorType::edNormal;
    TLineEditLink Link{nullptr};
    explicit TEditorGrid(int rows)
    {
        gui::SetMessageBeepHandler([](uint32_t) {});
        Form.SetBounds(0, 0, 700, 400);
        G = new grid::TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 620, 300);
        G->SetColCount(6);
        G->SetRowCount(rows);
        G->SetDefaultColWidth(100);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        G->OnGetEditorType = [this](rtl::TObject*, int, int, grid::TEditorType& e) { e = Type; };
        G->SetEditLink(&Link);
        G->EditCombo()->Items()->Clear();
        for (const char* t : {"alpha", "beta"}) G->EditCombo()->Items()->Add(t);
    }
    ~TEditorGrid()
    {
        G->SetEditLink(nullptr);
        gui::SetMessageBeepHandler(nullptr);
    }
    TEditorGrid(const TEditorGrid&) = delete;
    TEditorGrid& operator=(const TEditorGrid&) = delete;
    void Show()
    {
        Form.Show();
        G->SetFocus();
        gui::Application->ProcessMessages();
    }
};

} // namespace gridtest
