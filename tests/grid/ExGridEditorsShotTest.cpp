// A look at every special editor open on cell (2, 2) of a test grid, one
// tile per editor, classic faces and themed ones (two pictures).
#include <gtest/gtest.h>

#include "TestFormatSettings.h"
#include "TestPaths.h"
#include <functional>

#include "grid/ExControlEdit.h"
#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/Themes.h"

namespace ex_grid_editors_shot_test {

using namespace grid;

namespace {

// A minimal edit link for the "edit link" tile: one TEdit owned by the link, created on the first
// CreateEditor and reused after that.
struct LineEditLink : TEditLink {
    using TEditLink::TEditLink;
    gui::TEdit* Ed = nullptr;
    // Ed is created once; each later call only moves it to the parent the grid passes in.
    void CreateEditor(gui::TWinControl* parent) override
    {
        if (!Ed) Ed = new gui::TEdit(this);
        Ed->SetParent(parent);
    }
    gui::TWinControl* GetEditControl() override { return Ed; }
    // Returns an empty string before CreateEditor has run, so a value read before the editor
    // exists does not touch a null Ed.
    std::string GetEditorValue() override { return Ed ? Ed->Text() : std::string(); }
    // Called only once CreateEditor has made Ed, which is used here without a check.
    void SetEditorValue(const std::string& v) override { Ed->SetText(v); }
};

// Builds a form with a 4 x 5 grid, opens each editor kind in turn on (2, 2) and copies the area
// around that cell into one tile of a sheet bitmap. Then it opens four extras (inline edit, inline
// combo, transparent editor, edit link) the same way and saves the sheet as a PNG in the snapshot
// directory. themed sets the theme service state for the whole picture.
void Shoot(bool themed, const std::string& fileName)
{
    // The date tiles such as "12/08/2026" and "12/08/2026 17:46" are read with the separator and
    // format set below.
    ScopedFormatSettings saved;
    rtl::FormatSettings().DateSeparator = '/';
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    rtl::FormatSettings().TimeSeparator = ':';
    // The theme service is reset before the theme is switched, and reset again at the end, so each
    // picture starts from the state chosen here.
    gui::ResetThemeService();
    gui::SetThemeActive(themed);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 520, 200);
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 500, 180);
    g->SetColCount(4);
    g->SetRowCount(5);
    g->SetDefaultColWidth(150);
    g->SetDefaultRowHeight(26);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    TEditorType type = TEditorType::edNormal;
    // The lambda captures type by reference, so assigning type before each ShowInplaceEdit picks
    // the editor that opens; every cell gets the same type.
    g->OnGetEditorType = [&](rtl::TObject*, int, int, TEditorType& e) { e = type; };
    // The combo tiles open on "Annular" and "Total", which are among these items.
    for (const char* s : {"Total", "Annular", "Partial", "Hybrid"}) g->EditCombo()->Items()->Add(s);
    for (int c = 1; c < 4; ++c)
        for (int r = 1; r < 5; ++r) g->SetCells(c, r, "cell " + std::to_string(c) + "," + std::to_string(r));
    form.Show();
    g->SetFocus();
    struct Tile {
        const char* name;
        TEditorType type;
        const char* text;
    };
    const Tile tiles[] = {
        {"check box", TEditorType::edCheckBox, "Visible"},
        {"spin", TEditorType::edSpinEdit, "42"},
        {"float spin", TEditorType::edFloatSpinEdit, "12.5"},
        {"date spin", TEditorType::edDateSpinEdit, "12/08/2026"},
        {"combo edit", TEditorType::edComboEdit, "Annular"},
        {"combo list", TEditorType::edComboList, "Total"},
        {"date", TEditorType::edDateEdit, "12/08/2026"},
        {"time", TEditorType::edTimeEdit, "17:46:00"},
        {"date-time", TEditorType::edDateTimeEdit, "12/08/2026 17:46"},
        {"edit button", TEditorType::edEditBtn, "eclipses.csv"},
        {"unit edit", TEditorType::edUnitEditBtn, "1013 hPa"},
        {"button", TEditorType::edButton, "Compute"},
    };
    const int tileW = 340, tileH = 100, perRow = 3;
    gui::TBitmap sheet;
    // 12 tiles plus 4 extras make 16; (16 + 2) / 3 = 6 rows, so the sheet is 1020 x 600.
    const int rows = (static_cast<int>(std::size(tiles)) + 4 + perRow - 1) / perRow;
    sheet.SetSize(tileW * perRow, tileH * rows);
    sheet.Canvas()->Brush()->SetColor(gui::clWhite);
    sheet.Canvas()->FillRect({0, 0, sheet.Width(), sheet.Height()});
    int i = 0;
    for (const Tile& t : tiles) {
        type = t.type;
        g->SetCells(2, 2, t.text);
        g->MoveColRow(2, 2, true, false);
        g->SetFocus();
        g->ShowInplaceEdit();
        EXPECT_TRUE(g->SpecialEditorOpen()) << t.name;
        gui::Application->ProcessMessages();
        auto img = g->GetImage();
        const gui::TRect cell = g->CellRect(2, 2);
        // The source area is 330 x 78 (tileW - 10, tileH - 22) and starts 160 px left of and 30 px
        // above the cell, so the neighbouring cell and the row above show too.
        const gui::TRect src{cell.Left - 160, cell.Top - 30, cell.Left - 160 + tileW - 10, cell.Top - 30 + tileH - 22};
        // Tile i goes to column i % 3 and row i / 3; for example i = 4 lands at x = 340, y = 100.
        const int x = (i % perRow) * tileW, y = (i / perRow) * tileH;
        // The destination is also 330 x 78 (x + 5 to x + 335, y + 18 to y + 96), so the copy is
        // not scaled; the top 18 px of the tile hold the name.
        sheet.Canvas()->CopyRect({x + 5, y + 18, x + tileW - 5, y + tileH - 4}, img->Canvas(), src);
        sheet.Canvas()->Font()->SetColor(gui::clBlack);
        sheet.Canvas()->TextOut(x + 6, y + 2, t.name);
        // Each editor is closed before the next tile, so the next ShowInplaceEdit opens the new
        // type.
        g->HideInplaceEdit();
        ++i;
    }
    // The inline controls, the transparent editor and an edit link.
    type = TEditorType::edNormal;
    struct Extra {
        const char* name;
        std::function<void()> open;
    };
    // The link lives on Shoot's stack and is attached to the grid here; it is detached at the end,
    // before the function returns.
    LineEditLink link(nullptr);
    g->SetEditLink(&link);
    const Extra extras[] = {
        {"inline edit",
         [&] {
             // The markup puts an edit control in the cell; EditNextCellControl opens it.
             g->SetCells(2, 2, "Site <CONTROL TYPE=\"EDIT\" ID=\"s\" VALUE=\"Tromso\" WIDTH=\"80\">");
             g->EditNextCellControl(2, 2, "");
         }},
        {"inline combo",
         [&] {
             g->SetCells(2, 2, "Type <CONTROL TYPE=\"COMBO\" ID=\"t\" VALUE=\"Total\" WIDTH=\"90\">");
             g->EditNextCellControl(2, 2, "");
             // The list is closed so that only the control itself shows in the tile.
             g->InlineCombo()->SetDroppedDown(false);
         }},
        {"transparent editor",
         [&] {
             g->SetCells(2, 0, "Header");
             // The header row 0 is edited. Its capture at 494 is anchored on row 1, so that row 0
             // falls within the 30 px taken above the anchor.
             g->ShowTransparentEditor(2, 0);
         }},
        {"edit link",
         [&] {
             // edCustom is the type the grid serves through the link set at 462.
             type = TEditorType::edCustom;
             g->SetCells(2, 2, "linked");
             g->MoveColRow(2, 2, true, false);
             g->SetFocus();
             g->ShowInplaceEdit();
         }},
    };
    for (const Extra& e : extras) {
        e.open();
        gui::Application->ProcessMessages();
        auto img = g->GetImage();
        const bool header = std::string(e.name) == "transparent editor";
        const gui::TRect cell = g->CellRect(2, header ? 1 : 2);
        const gui::TRect src{cell.Left - 160, cell.Top - 30, cell.Left - 160 + tileW - 10, cell.Top - 30 + tileH - 22};
        const int x = (i % perRow) * tileW, y = (i / perRow) * tileH;
        sheet.Canvas()->CopyRect({x + 5, y + 18, x + tileW - 5, y + tileH - 4}, img->Canvas(), src);
        sheet.Canvas()->TextOut(x + 6, y + 2, e.name);
        // Every extra is closed the same way: focus back to the grid, any inline control ended,
        // any in-place editor hidden. This way the next extra starts with nothing open.
        g->SetFocus();
        g->InlineControlExit(nullptr);
        g->HideInplaceEdit();
        ++i;
    }
    g->SetEditLink(nullptr);
    gui::TPngImage png;
    png.Assign(&sheet);
    // RecordProperty adds the path to the test's result output, so the picture can be found from
    // the report.
    const std::string file = (tectest::SnapshotDir() / fileName).string();
    png.SaveToFile(file);
    testing::Test::RecordProperty("screenshot", file);
    gui::ResetThemeService();
}

} // namespace

TEST(GridEditorsShot, Classic) { Shoot(false, "grid-editors-classic.png"); }
TEST(GridEditorsShot, Themed) { Shoot(true, "grid-editors-themed.png"); }

} // namespace ex_grid_editors_shot_test
