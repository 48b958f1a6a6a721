// TExStringGrid: the quick configuration panel shown in the bottom-right
// corner while the grid is being designed (the designing state set): a
// close glyph, an "Allow edit" check box and a "Set look: " entry with a
// menu of looks.  Nothing of it runs otherwise.
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Destruction.h"

namespace grid {

namespace {
constexpr uint8_t kNoItem = 255;

void PanelFont(gui::TCanvas* c)
{
    c->Font()->SetName("Tahoma");
    c->Font()->SetSize(8);
}

std::string LookEntry(TGridLook look)
{
    std::string caption;
    TExStringGrid::LookToCaption(look, caption);
    return "Set look: " + caption;
}
} // namespace

// Returns 1 for "Allow edit", 2 for the look entry, 3 for the close glyph, or kNoItem. Text is
// measured on a 1×1 scratch bitmap with the panel font, so the test works outside painting and
// matches what PaintDesignHelper draws. Example: with a client rect of 400×300 and h = 13, the
// glyph takes y 246..260 and x above 384, "Allow edit" takes y 265..278, and the look entry takes
// y 280..293.
uint8_t TExStringGrid::DesignHelperHitTest(int x, int y)
{
    gui::TBitmap scratch;
    scratch.SetSize(1, 1);
    gui::TCanvas* c = scratch.Canvas();
    // This must be the same font as the painted panel, or the measured widths and heights drift
    // from the drawn text.
    PanelFont(c);
    const int h = c->TextHeight("gh");
    const gui::TRect cr = ClientRect();
    const int r = cr.Right, b = cr.Bottom;
    uint8_t item = kNoItem;
    // The close glyph's square sits just above the panel's top edge (b - 3h - 16), where
    // PaintDesignHelper draws GRDCLOSE.
    if (x > r - 16 && y > b - 3 * h - 16 && y < b - 3 * h) item = 3;
    if (x > r - 150) {
        if (x < r - 132 + c->TextWidth("Allow edit") && y > b - 2 * h - 10 && y < b - h - 8) item = 1;
        // The width of the look entry depends on the current look's caption, so the hot area grows
        // or shrinks with it.
        if (x < r - 150 + c->TextWidth(LookEntry(FLook)) && y > b - h - 8 && y < b - 6) item = 2;
    }
    return item;
}

void TExStringGrid::PaintDesignHelper()
{
    if (!Designing() || !ShowDesignHelper()) return;
    gui::TCanvas* c = Canvas();
    const gui::TRect cr = ClientRect();
    PanelFont(c);
    const int h = c->TextHeight("gh");
    // These corner coordinates are the ones DesignHelperHitTest tests against, so the drawing and
    // the hit areas agree.
    const gui::TRect panel{cr.Right - 150, cr.Bottom - 3 * h - 16, cr.Right, cr.Bottom};
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(gui::clInfoBk);
    c->Pen()->SetColor(0x808080);
    c->Pen()->SetWidth(1);
    c->Rectangle(panel.Left, panel.Top, panel.Right, panel.Bottom);
    c->Font()->SetColor(0x800000);
    c->Font()->SetStyle({gui::TFontStyle::fsUnderline});
    c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    const int line = h + 2;
    c->TextOut(panel.Left + 4, panel.Top + 4, "Quick config [v" + Version() + "]");
    DrawGridResource(c, "GRDCLOSE", cr.Right - 16, panel.Top + 2);
    const gui::TPoint mouse = ScreenToClient(gui::GetCursorPos());
    // The item under the mouse is underlined, so the panel shows which entry a click would take.
    const uint8_t hot = DesignHelperHitTest(mouse.X, mouse.Y);
    auto style = [&](uint8_t item) {
        c->Font()->SetStyle(hot == item ? gui::TFontStyles{gui::TFontStyle::fsUnderline} : gui::TFontStyles{});
    };
    DrawCheck(c, {panel.Left + 4, panel.Top + line + 2, panel.Left + 20, panel.Top + line + 18},
              Options().Contains(gui::TGridOption::goEditing), TControlStyle::csWinXP, true);
    style(1);
    c->TextOut(panel.Left + 22, panel.Top + line + 4, "Allow edit");
    style(2);
    c->TextOut(panel.Left + 4, panel.Top + 2 * line + 4, LookEntry(FLook));
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
}

void TExStringGrid::CMDesignHitTest(gui::TMessage& message)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TBaseGrid::Dispatch(message);
    if (self.Freed()) return;
    if (!Designing() || !ShowDesignHelper()) return;
    // The coordinates are cast through int16_t so that points left of or above the client area
    // come out negative.
    const int x = static_cast<int16_t>(gui::LOWORD(static_cast<gui::WPARAM>(message.LParam)));
    const int y = static_cast<int16_t>(gui::HIWORD(static_cast<gui::WPARAM>(message.LParam)));
    const uint8_t item = DesignHelperHitTest(x, y);
    // The corner is repainted only when the hovered item changes, which moves the underline.
    if (item != FLastDesignChoice) {
        const gui::TRect cr = ClientRect();
        InvalidateRect({cr.Right - 150, cr.Bottom - 70, cr.Right, cr.Bottom});
    }
    FLastDesignChoice = item;
    // The message result is set to 1 only over an item.
    if (item != kNoItem) message.Result = 1;
}

void TExStringGrid::DesignHelperClick(int x, int y)
{
    const uint8_t item = DesignHelperHitTest(x, y);
    switch (item) {
    case 1:
        if (Options().Contains(gui::TGridOption::goEditing))
            SetOptions(Options() - gui::TGridOptions{gui::TGridOption::goEditing});
        else
            SetOptions(Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        break;
    case 2: {
        // The looks with their command numbers (the look's value + 1).
        static const std::pair<const char*, int> kEntries[] = {
            {"Standard", 1}, {"Soft", 2}, {"Classic", 3}, {"KVR", 4}, {"ListView", 6},
            {"Office 2007", 9}, {"Windows XP", 5}, {"Windows Vista", 7}, {"Windows 7", 8}};
        // The menu is rebuilt on each click, and the previous one is freed first.
        delete FDesignMenu;
        FDesignMenu = new gui::TPopupMenu(this);
        for (const auto& [caption, command] : kEntries) {
            auto* mi = new gui::TMenuItem(FDesignMenu);
            mi->SetCaption(caption);
            // The look that is active now shows checked, because each command is the look's value
            // plus one.
            mi->SetChecked(static_cast<int>(FLook) == command - 1);
            const int n = command;
            mi->OnClick = [this, n](rtl::TObject*) {
                if (n > 0) SetLook(static_cast<TGridLook>(n - 1));
            };
            FDesignMenu->Items()->Add(mi);
        }
        const gui::TPoint at = ClientToScreen({x, y});
        FDesignMenu->Popup(at.X, at.Y);
        break;
    }
    case 3: SetShowDesignHelper(false); Invalidate(); break;
    // A click outside every item returns here and skips the form nudge below.
    default: return;
    }
    // The designer notices the change by the form's size.
    if (gui::TCustomForm* f = FindParentForm(this)) {
        // The width goes down and back up by one, so the form ends at its old size.
        f->SetWidth(f->Width() - 1);
        f->SetWidth(f->Width() + 1);
    }
}

} // namespace grid
