// The preview window: tool bar, zoom and page boxes, status bar, menus and
// full screen.

#include "reportout/qlrPreviewForm.h"

#include <cmath>

#include "platform/gui/ImgList.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassPages.h"
#include "report/qlrDsgnIntf.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

namespace {

// The resource table is keyed by text, so the number is passed as its decimal digits: Res(100)
// looks up the key "100".
std::string Res(int id) { return GetResources().Get(std::to_string(id)); }

} // namespace

// Builds every control of the window in tool-bar order. The tool bar exists before any AddButton
// call, because each button is parented to it. The preview exists before the button lambdas
// capture it. Init later walks the buttons in this same order to build the right-click menu.
TqlrPreviewForm::TqlrPreviewForm(rtl::TComponent* owner) : gui::TForm(owner)
{
    SetCaption(Res(100));
    SetClientWidth(803);
    SetClientHeight(584);
    SetPosition(gui::TPosition::poScreenCenter);
    SetKeyPreview(true);
    SetShowHint(true);
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    auto* appEvents = new gui::TApplicationEvents(this);
    // When the program is activated again, ApplicationActivated restores a minimised main window
    // and brings this one back to the front.
    appEvents->OnActivate = [this](rtl::TObject*) { ApplicationActivated(); };

    ToolBar = new gui::TToolBar(this);
    ToolBar->SetParent(this);
    ToolBar->SetAlign(gui::TAlign::alTop);
    ToolBar->SetFlat(true);
    ToolBar->SetButtonHeight(23);
    ToolBar->SetHeight(29);
    ToolBar->SetImages(&GetResources().GetPreviewButtonImages());

    StatusBar = new gui::TStatusBar(this);
    StatusBar->SetParent(this);
    StatusBar->SetAlign(gui::TAlign::alBottom);
    // Panel 0 shows the page status (PageChanged), panel 1 the message text and panel 2 hints
    // (SetMessageText). Resize splits the remaining width between panels 1 and 2.
    for (int i = 0; i < 3; ++i) StatusBar->AddPanel();
    StatusBar->Panels(0)->SetWidth(200);
    // On screens above 96 pixels per inch the status bar is made taller.
    if (gui::Screen && gui::Screen->PixelsPerInch() > 96) StatusBar->SetHeight(24);

    FPreview = new TqlrPreview(this);
    FPreview->SetParent(this);
    FPreview->SetAlign(gui::TAlign::alClient);
    // The back-link lets the control reach its window; the destructor clears it again.
    FPreview->SetPreviewForm(this);

    ExportPopup = new gui::TPopupMenu(this);
    HiddenMenu = new gui::TPopupMenu(this);
    auto* showTemplate = new gui::TMenuItem(this);
    showTemplate->SetCaption("Show template");
    HiddenMenu->Items()->Add(showTemplate);
    RightMenu = new gui::TPopupMenu(this);
    // The menu shares the tool bar's image list, so a mirrored item can reuse its button's image
    // index.
    RightMenu->SetImages(ToolBar->Images());
    CollapseMI = new gui::TMenuItem(this);
    CollapseMI->SetCaption(Res(601));
    CollapseMI->SetImageIndex(13);
    CollapseMI->OnClick = [this](rtl::TObject*) { DrillDown(false); };
    ExpandMI = new gui::TMenuItem(this);
    ExpandMI->SetCaption(Res(600));
    ExpandMI->SetImageIndex(14);
    ExpandMI->OnClick = [this](rtl::TObject*) { DrillDown(true); };
    // CollapseMI, ExpandMI and this separator are the fixed head of RightMenu, at indexes 0 to 2.
    // Init keeps them and rebuilds everything after them; RefreshCommandStates shows them only
    // when the report has drill-down groups.
    N1 = new gui::TMenuItem(this);
    N1->SetCaption("-");
    RightMenu->Items()->Add(CollapseMI);
    RightMenu->Items()->Add(ExpandMI);
    RightMenu->Items()->Add(N1);

    // The buttons that call plain preview commands capture the control directly rather than the
    // window.
    TqlrPreview* p = FPreview;
    PrintB = AddButton(2, Res(101), Res(102), [this] { PrintClicked(); });
    OpenB = AddButton(0, Res(103), Res(104), [this] { OpenClicked(); });
    SaveB = AddButton(1, Res(105), Res(106), [p] { p->SaveToFile(); });
    ExportB = AddButton(3, Res(107), Res(108), nullptr);
    ExportB->SetStyle(gui::TToolButtonStyle::tbsDropDown);
    ExportB->SetDropdownMenu(ExportPopup);
    // ClientToScreen of (0, Height) is the button's bottom-left corner, so the export list drops
    // down just below the button.
    ExportB->OnClick = [this](rtl::TObject*) {
        const gui::TPoint pt = ExportB->ClientToScreen({0, ExportB->Height()});
        ExportPopup->Popup(pt.X, pt.Y);
    };
    // The two quick buttons use the watches that BuildExportMenu stores. Until then the pointers
    // are empty, so ExportWith gets nullptr, Registered answers nullptr and nothing is exported.
    PdfB = AddButton(24, "PdfB", Res(151), [this] { ExportWith(FPDFExport.get()); });
    EmailB = AddButton(23, "EmailB", Res(152), [this] { ExportWith(FEmailExport.get()); });
    FindB = AddButton(4, Res(109), Res(110), [p] { p->Find(); });
    Sep1 = ToolBar->AddSeparator();
    // The step is 0.25 either way. At a zoom of 0.25 the minus button asks for 0, which SetZoom
    // raises back to 0.25.
    ZoomPlusB = AddButton(15, Res(124), Res(125), [p] { p->SetZoom(p->Zoom() + 0.25L); });
    Sep3 = new TqlrTBPanel(this);
    Sep3->SetParent(ToolBar);
    Sep3->SetAlign(gui::TAlign::alNone);
    Sep3->SetParentBackground(false);
    Sep3->SetBounds(0, 0, 61, 23);
    Sep3->SetHint(Res(119));
    ZoomCB = new TqlrComboBox(this);
    ZoomCB->SetParent(Sep3);
    ZoomCB->SetBounds(1, 1, 59, 21);
    ZoomCB->SetListWidth(100);
    // The six percentages take indexes 0 to 5, so the page-width and whole-page entries land at 6
    // and 7, the indexes ZoomEntered tests.
    for (const char* z : {"25%", "50%", "75%", "100%", "150%", "200%"}) ZoomCB->Items()->Add(z);
    ZoomCB->Items()->Add(GetResources().Get("zmPageWidth"));
    ZoomCB->Items()->Add(GetResources().Get("zmWholePage"));
    ZoomCB->SetHint(Res(119));
    // A pick from the list (typing waits for Enter).
    ZoomCB->OnChange = [this](rtl::TObject*) {
        const int i = ZoomCB->ItemIndex();
        // The text equals the selected item only after a pick from the list. FShowingZoom is true
        // while ZoomChanged writes the box, so the program's own update does not loop back into
        // ZoomEntered.
        if (!FShowingZoom && i >= 0 && ZoomCB->Text() == ZoomCB->Items()->Strings(i)) ZoomEntered();
    };
    ZoomCB->Edit()->OnKeyDown = [this](rtl::TObject*, uint16_t& key, gui::TShiftState) {
        if (key == gui::VK_RETURN) {
            // Zeroing the key keeps Enter from any further handling once the zoom is applied.
            key = 0;
            ZoomEntered();
        }
    };
    ZoomMinusB = AddButton(16, Res(126), Res(127), [p] { p->SetZoom(p->Zoom() - 0.25L); });
    FullScreenBtn = AddButton(22, "F", Res(150), [this] { SwitchToFullScreen(); });
    Sep2 = ToolBar->AddSeparator();
    OutlineB = AddButton(12, Res(128), Res(129), nullptr);
    OutlineB->SetStyle(gui::TToolButtonStyle::tbsCheck);
    OutlineB->OnClick = [this, p](rtl::TObject*) { p->SetOutlineVisible(OutlineB->Down()); };
    ThumbB = AddButton(5, Res(130), Res(131), nullptr);
    ThumbB->SetStyle(gui::TToolButtonStyle::tbsCheck);
    ThumbB->OnClick = [this, p](rtl::TObject*) { p->SetThumbnailVisible(ThumbB->Down()); };
    // pump: the button's last step
    PageSettingsB = AddButton(7, Res(120), Res(121), [p] { p->PageSetupDlg(); });
    DesignerB = AddButton(21, Res(132), Res(133), [p] { p->Edit(); });
    Sep5 = ToolBar->AddSeparator();
    FirstB = AddButton(8, Res(134), Res(135), [p] { p->First(); });
    PriorB = AddButton(9, Res(136), Res(137), [p] { p->Prior(); });
    Sep4 = new TqlrTBPanel(this);
    Sep4->SetParent(ToolBar);
    Sep4->SetAlign(gui::TAlign::alNone);
    Sep4->SetParentBackground(false);
    Sep4->SetBounds(0, 0, 39, 23);
    Sep4->SetHint(Res(142));
    PageE = new gui::TEdit(this);
    PageE->SetParent(Sep4);
    PageE->SetBounds(1, 1, 37, 21);
    PageE->OnKeyPress = [](rtl::TObject*, char16_t& key) {
        // Control characters below 32, such as backspace, pass; any other non-digit is dropped, so
        // typing leaves only digits in the box.
        if (key >= 32 && (key < '0' || key > '9')) key = 0;
    };
    PageE->SetHint(Res(142));
    PageE->OnKeyDown = [this](rtl::TObject*, uint16_t& key, gui::TShiftState) {
        if (key == gui::VK_RETURN) {
            key = 0;
            PageEntered();
        }
    };
    NextB = AddButton(10, Res(138), Res(139), [p] { p->Next(); });
    LastB = AddButton(11, Res(140), Res(141), [p] { p->Last(); });
    frTBPanel1 = new TqlrTBPanel(this);
    frTBPanel1->SetParent(ToolBar);
    frTBPanel1->SetAlign(gui::TAlign::alNone);
    frTBPanel1->SetParentBackground(false);
    frTBPanel1->SetBounds(0, 0, 35, 23);
    CancelB = new gui::TButton(this);
    CancelB->SetParent(ToolBar);
    CancelB->SetBounds(0, 0, 68, 23);
    CancelB->SetCaption(GetResources().Get("clClose"));
    CancelB->OnClick = [this](rtl::TObject*) {
        // One button serves both cases: it stops the preview's running operation, or closes the
        // window when nothing runs. Escape reaches it through KeyDown.
        if (FPreview->Running())
            FPreview->Cancel();
        else
            Close();
    };
    FPreview->OnPageChanged = nullptr;
    SetActiveControl(nullptr);
    // Called once the status bar has its panels, so panels 1 and 2 get their initial widths.
    Resize();
}

TqlrPreviewForm::~TqlrPreviewForm()
{
    // The report, when one is attached, is told that its preview control is going, before the
    // control's link to this window is cleared.
    if (FPreview->Report) FPreview->Report->PreviewGone(FPreview);
    FPreview->SetPreviewForm(nullptr);
}

// The print's handlers and its dialogs may free the window (the preview
// control goes with it): the window is touched only while it stands.
void TqlrPreviewForm::PrintClicked()
{
    const rtl::TFreeWatch self(this);
    // The window is enabled again on every exit from the print, an exception included, but only
    // while it still exists.
    auto enable = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) SetEnabled(true);
    });
    FPreview->Print();
}

// As Print: the open dialog's loop, the load and its page change may free
// the window.
void TqlrPreviewForm::OpenClicked()
{
    const rtl::TFreeWatch self(this);
    FPreview->LoadFromFile();
    if (self.Gone()) return;
    // With no report, or a report without a name, the caption falls back to the default resource
    // text.
    const std::string name = Report() ? Report()->ReportOptions()->Name : "";
    SetCaption(name.empty() ? Res(100) : name);
}

// Buttons are appended to the tool bar in call order. Without an action no OnClick is set, and the
// caller attaches its own handler.
gui::TToolButton* TqlrPreviewForm::AddButton(int image, const std::string& caption, const std::string& hint,
                                             std::function<void()> action)
{
    auto* b = new gui::TToolButton(this);
    b->SetImageIndex(image);
    b->SetCaption(caption);
    b->SetHint(hint);
    if (action) b->OnClick = [action](rtl::TObject*) { action(); };
    b->SetParent(ToolBar);
    return b;
}

// A filter is answered only while its watch reports it alive and the filter still sits in the
// global collection, compared by pointer. A null watch, a freed filter or an unregistered one
// gives nullptr.
TqlrCustomExportFilter* TqlrPreviewForm::Registered(const rtl::TFreeWatch* filter)
{
    if (!filter || filter->Gone()) return nullptr;
    auto* f = static_cast<TqlrCustomExportFilter*>(filter->Watched());
    const TqlrExportFilterCollection& all = GetExportFilterCollection();
    for (int i = 0; i < all.Count(); ++i)
        if (all.GetItem(i) == f) return f;
    return nullptr;
}

void TqlrPreviewForm::ExportWith(const rtl::TFreeWatch* filter)
{
    if (TqlrCustomExportFilter* f = Registered(filter)) FPreview->Export(f);
}

void TqlrPreviewForm::BuildExportMenu(bool quick, bool email)
{
    // The menu and both quick buttons start empty, so every call rebuilds them from the current
    // collection. Each item's Tag is the filter's index there.
    ExportPopup->Items()->Clear();
    PdfB->SetVisible(false);
    EmailB->SetVisible(false);
    FPDFExport.reset();
    FEmailExport.reset();
    TqlrExportFilterCollection& filters = GetExportFilterCollection();
    for (int i = 0; i < filters.Count(); ++i) {
        TqlrCustomExportFilter* f = filters.GetItem(i);
        auto watch = std::make_shared<rtl::TFreeWatch>(f);
        auto* item = new gui::TMenuItem(this);
        item->SetCaption(f->GetDescription() + "...");
        item->SetTag(i);
        // Each item holds its own watch, so a filter freed after the menu was built is skipped by
        // Registered instead of being used.
        item->OnClick = [this, watch](rtl::TObject*) {
            const rtl::TFreeWatch self(this);
            ExportWith(watch.get());
            if (!self.Gone()) SetEnabled(true);
        };
        ExportPopup->Items()->Add(item);
        // Quick buttons are chosen by class name. With several filters of one class, the last one
        // found wins, and the button shows only when quick is asked.
        if (f->ClassName() == "TqlrPDFExport") {
            FPDFExport = watch;
            PdfB->SetVisible(quick);
        }
        if (email && f->ClassName() == "TqlrMailExport") {
            FEmailExport = watch;
            EmailB->SetVisible(quick);
        }
    }
}

void TqlrPreviewForm::Init()
{
    // The preview's init, the window's size and the zoom call out (a
    // relayout, a page change): a handler may free the window.
    const rtl::TFreeWatch self(this);
    FPreview->Init();
    // The report is fetched only if the window survived the preview's init. Without a report the
    // options below are left untouched.
    TqlrReport* report = self.Gone() ? nullptr : Report();
    if (!report) return;
    TqlrPreviewOptions* o = report->PreviewOptions();
    if (o->Maximized) SetWindowState(gui::TWindowState::wsMaximized);
    // There are no MDI children here: MDIChild shows a normal window.
    if (!self.Gone()) FPreview->SetZoom(o->Zoom);
    if (!self.Gone()) FPreview->SetZoomMode(o->ZoomMode);
    if (self.Gone()) return;
    DesignerB->SetEnabled(o->AllowEdit);
    FPreview->Workspace()->SetRTLLanguage(o->RTLPreview);

    // Each button's visibility follows the report's preview options. The thumbnail button goes
    // with the outline flag, and the full-screen button needs the zoom flag and must not be
    // excluded.
    const auto has = [&](TqlrPreviewButton b) { return o->Buttons.Contains(b); };
    using B = TqlrPreviewButton;
    PrintB->SetVisible(has(B::pbPrint));
    OpenB->SetVisible(has(B::pbLoad));
    SaveB->SetVisible(has(B::pbSave));
    FindB->SetVisible(has(B::pbFind));
    const bool zoom = has(B::pbZoom);
    Sep1->SetVisible(zoom);
    ZoomPlusB->SetVisible(zoom);
    Sep3->SetVisible(zoom);
    ZoomMinusB->SetVisible(zoom);
    FullScreenBtn->SetVisible(zoom && !has(B::pbNoFullScreen));
    OutlineB->SetVisible(has(B::pbOutline));
    ThumbB->SetVisible(has(B::pbOutline));
    PageSettingsB->SetVisible(has(B::pbPageSetup));
    DesignerB->SetVisible(has(B::pbEdit));
    Sep2->SetVisible(PageSettingsB->Visible() || DesignerB->Visible());
    const bool nav = has(B::pbNavigator);
    Sep5->SetVisible(nav);
    FirstB->SetVisible(nav);
    PriorB->SetVisible(nav);
    Sep4->SetVisible(nav);
    NextB->SetVisible(nav);
    LastB->SetVisible(nav);
    CancelB->SetVisible(!has(B::pbNoClose));
    ToolBar->SetShowCaptions(o->ShowCaptions);

    // The export button appears only when it is asked for and at least one filter is registered.
    ExportB->SetVisible(has(B::pbExport) && GetExportFilterCollection().Count() > 0);
    BuildExportMenu(has(B::pbExportQuick), !has(B::pbNoEmail));
    if (!report->ReportOptions()->Name.empty()) SetCaption(report->ReportOptions()->Name);

    // The right-click menu mirrors the commands up to the second separator.
    while (RightMenu->Items()->Count() > 3) RightMenu->Items()->Delete(3);
    // Tracing the loop: the first separator met (Sep1) adds a menu line, and the second (Sep2)
    // ends the walk. Only the visible buttons with a hint from Print to FullScreen are mirrored. A
    // hidden separator still counts, because it is tested before visibility.
    FMirrored.clear();
    int separators = 0;
    for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
        gui::TToolButton* b = ToolBar->Buttons(i);
        if (b->Style() == gui::TToolButtonStyle::tbsSeparator) {
            if (++separators == 2) break;
            auto* line = new gui::TMenuItem(this);
            line->SetCaption("-");
            RightMenu->Items()->Add(line);
            continue;
        }
        if (b->Style() == gui::TToolButtonStyle::tbsCheck || !b->Visible() || b->Hint().empty()) continue;
        auto* item = new gui::TMenuItem(this);
        item->SetCaption(b->Hint());
        item->SetImageIndex(b->ImageIndex());
        // A drop-down button, here Export, gets a submenu copying its list's captions, tags and
        // click handlers. The copies share the handlers' watches, so they export exactly as the
        // list does.
        if (gui::TPopupMenu* drop = b->DropdownMenu()) {
            for (int k = 0; k < drop->Items()->Count(); ++k) {
                gui::TMenuItem* src = drop->Items()->Items(k);
                auto* sub = new gui::TMenuItem(this);
                sub->SetCaption(src->Caption());
                sub->SetTag(src->Tag());
                sub->OnClick = src->OnClick;
                item->Add(sub);
            }
        } else {
            // A plain item forwards to the button's Click. SetButtonEnabled keeps the item's
            // enabled state equal to the button's.
            item->OnClick = [b](rtl::TObject*) { b->Click(); };
        }
        RightMenu->Items()->Add(item);
        FMirrored.emplace_back(b, item);
    }
    SetPopupMenu(RightMenu);
    FPreview->SetPopupMenu(RightMenu);
    FPreview->Workspace()->SetPopupMenu(RightMenu);
    // The button states, page box, status bar and zoom box are filled from the preview as it
    // stands after init.
    RefreshCommandStates();
    PageChanged(FPreview->PageNo());
    ZoomChanged();
}

void TqlrPreviewForm::SetButtonEnabled(gui::TToolButton* b, bool enabled)
{
    b->SetEnabled(enabled);
    // Clearing Down releases a pressed look together with the enable change; the button's mirrored
    // menu items follow its enabled state.
    b->SetDown(false);
    for (auto& [button, item] : FMirrored)
        if (button == b) item->SetEnabled(enabled);
}

bool TqlrPreviewForm::HasDrillDown() const
{
    // Answers true as soon as any group header of the report has DrillDown set; false without a
    // report.
    TqlrReport* r = FPreview->Report;
    if (!r) return false;
    for (TqlrComponent* c : r->AllObjects())
        if (auto* g = dynamic_cast<TqlrGroupHeader*>(c); g && g->DrillDown) return true;
    return false;
}

void TqlrPreviewForm::RefreshCommandStates()
{
    // While pages are coming in, every command is off, and with no pages the page commands stay
    // off. The designer button needs only an idle preview and AllowEdit.
    const bool idle = !FPreview->Filling();
    const bool commands = idle && FPreview->PageCount() > 0;
    for (gui::TToolButton* b : {PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB})
        SetButtonEnabled(b, commands);
    SetButtonEnabled(DesignerB, idle && Report() && Report()->PreviewOptions()->AllowEdit);
    const bool drill = idle && HasDrillDown();
    ExpandMI->SetVisible(drill);
    CollapseMI->SetVisible(drill);
    N1->SetVisible(drill);
}

void TqlrPreviewForm::SetMessageText(const std::string& value, bool isHint)
{
    if (isHint) {
        // An empty hint is written only when it clears a non-empty panel, so repeated empty hints
        // change nothing.
        if (!(value.empty() && StatusBar->Panels(2)->Text().empty())) StatusBar->Panels(2)->SetText(value);
    } else {
        StatusBar->Panels(1)->SetText(value);
    }
    // pump: the last step; closing the window there frees it, and nothing of it is touched after.
    if (gui::Application) gui::Application->ProcessMessages();
}

void TqlrPreviewForm::DrillDown(bool expand)
{
    TqlrReport* r = Report();
    // The refusal is told by RefusedWhileRunning, and the method returns at once, since telling it
    // may free the window.
    if (!r || FPreview->RefusedWhileRunning(expand ? "expand the groups" : "collapse the groups")) return;
    FPreview->Lock();
    for (TqlrComponent* c : r->AllObjects())
        if (auto* g = dynamic_cast<TqlrGroupHeader*>(c); g && g->DrillDown) g->ExpandDrillDown = expand;
    r->DrillState()->Clear();
    // The run's handlers may free the window.
    const rtl::TFreeWatch self(this);
    FPreview->RefreshReport();
    // After a collapse the view goes back to position (0, 0), and only while the window still
    // exists.
    if (!expand && !self.Gone()) FPreview->SetPosition(0, 0);
}

void TqlrPreviewForm::SwitchToFullScreen()
{
    // Entering full screen saves the border style and window state first; leaving puts them back
    // before the bars show again.
    if (!FFullScreen) {
        StatusBar->SetVisible(false);
        ToolBar->SetVisible(false);
        FOldBS = BorderStyle();
        FOldState = WindowState();
        SetBorderStyle(gui::TBorderStyle::bsNone);
        SetWindowState(gui::TWindowState::wsMaximized);
        FFullScreen = true;
    } else {
        SetWindowState(FOldState);
        SetBorderStyle(FOldBS);
        FFullScreen = false;
        StatusBar->SetVisible(true);
        ToolBar->SetVisible(true);
    }
}

void TqlrPreviewForm::PageChanged(int pageNo)
{
    TqlrReport* r = Report();
    TqlrCustomEngine* engine = r ? r->Engine() : nullptr;
    // During a first pass the total is not known yet, so the status shows the page count so far
    // instead of "page N of M".
    if (FPreview->Running() && engine && !engine->FinalPass)
        StatusBar->Panels(0)->SetText(GetResources().Get("clFirstPass") + " " +
                                      std::to_string(FPreview->PageCount()));
    else
        StatusBar->Panels(0)->SetText(
            rtl::Format(GetResources().Get("clPageOf"), {pageNo, FPreview->PageCount()}));
    PageE->SetText(std::to_string(pageNo));
}

void TqlrPreviewForm::ZoomChanged()
{
    // FShowingZoom stays true until the function returns, which keeps the combo box's OnChange
    // from treating this write as a user pick.
    rtl::TRestoreOnExit showing(FShowingZoom, true);
    // The zoom is rounded to whole percent: 1.5 shows "150%", 0.333 shows "33%".
    ZoomCB->SetText(std::to_string(static_cast<int>(std::lround(FPreview->Zoom() * 100))) + "%");
}

void TqlrPreviewForm::PanelsChanged()
{
    OutlineB->SetDown(FPreview->OutlineVisible());
    ThumbB->SetDown(FPreview->ThumbnailVisible());
}

void TqlrPreviewForm::ZoomEntered()
{
    // The focus change and the zoom's page change call out, and their
    // handlers may free the window.
    const rtl::TFreeWatch self(this);
    if (FPreview->CanFocus()) FPreview->SetFocus();
    if (self.Gone()) return;
    const int index = ZoomCB->ItemIndex();
    const std::string text = ZoomCB->Text();
    // Index 6 or 7 with its exact text selects a fit mode. Any other text is read as a percentage.
    if (index == 6 && text == ZoomCB->Items()->Strings(6)) {
        FPreview->SetZoomMode(TqlrZoomMode::zmPageWidth);
    } else if (index == 7 && text == ZoomCB->Items()->Strings(7)) {
        FPreview->SetZoomMode(TqlrZoomMode::zmWholePage);
    } else {
        std::string s = text;
        // The percent sign and all spaces are removed: " 150 % " becomes "150", giving a zoom of
        // 1.5. Empty text leaves the zoom unchanged.
        if (const auto pos = s.find('%'); pos != std::string::npos) s[pos] = ' ';
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        if (!s.empty()) FPreview->SetZoom(StrToFloatLenient(s) / 100);
    }
    // Posting defers ZoomChanged until the current handling ends, so the box then shows the zoom
    // actually applied, for example 25% after 10% was entered.
    if (!self.Gone()) gui::PostMessage(Handle(), WM_UPDATEZOOM);
}

void TqlrPreviewForm::PageEntered()
{
    // The page change's handler may free the window.
    const rtl::TFreeWatch self(this);
    // The page number goes straight to SetPageNo, whose range rule decides the page shown.
    FPreview->SetPageNo(rtl::StrToInt(PageE->Text()));
    if (!self.Gone() && FPreview->CanFocus()) FPreview->SetFocus();
}

void TqlrPreviewForm::Dispatch(gui::TMessage& message)
{
    // The posted zoom update only rewrites the box; it needs no default handling.
    if (message.Msg == WM_UPDATEZOOM) {
        ZoomChanged();
        return;
    }
    // Minimising a modal preview (not an MDI child) minimises the whole
    // program: a modal window alone on the task bar could not be brought
    // back past its disabled owner.
    if (message.Msg == gui::WM_SYSCOMMAND && (message.WParam & 0xFFF0) == gui::SC_MINIMIZE &&
        FormState().Contains(gui::TFormStateItem::fsModal) && FormStyle() != gui::TFormStyle::fsMDIChild &&
        gui::Application) {
        // Minimising the whole program replaces the window's own minimise, so the message is not
        // passed on.
        gui::Application->Minimize();
        return;
    }
    gui::TForm::Dispatch(message);
}

// The program comes back from being minimised: its main window is
// restored and this window made the active one again.
void TqlrPreviewForm::ApplicationActivated()
{
    // Acts only when this window is visible and the main window is a different, minimised one.
    if (!gui::Application || !Visible()) return;
    gui::TCustomForm* main = gui::Application->MainForm();
    if (!main || main == this || main->WindowState() != gui::TWindowState::wsMinimized) return;
    // The main window's restore calls out to its handlers, which may free this one.
    const rtl::TFreeWatch self(this);
    gui::Application->Restore();
    if (self.Gone()) return;
    BringToFront();
    if (CanFocus()) SetFocus();
}

bool TqlrPreviewForm::CloseQuery()
{
    // A refused close returns false at once, since telling the refusal may free the window.
    if (FPreview->RefusedWhileRunning("close its window")) return false;
    return gui::TForm::CloseQuery();
}

void TqlrPreviewForm::DoClose(gui::TCloseAction& action)
{
    // OnClose may free the window.
    const rtl::TFreeWatch self(this);
    gui::TForm::DoClose(action);
    if (self.Gone()) return;
    // FreeOnClose overrides whatever close action the base class and OnClose chose.
    if (FreeOnClose) action = gui::TCloseAction::caFree;
    if (TqlrReport* report = Report(); report) {
        // The handler is copied before the call, and it receives this window.
        if (const auto handler = report->OnClosePreview) handler(this);
    }
}

void TqlrPreviewForm::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    // Escape acts like the close button: it stops a running operation or closes the window. Each
    // handled key is zeroed so it goes no further.
    if (key == gui::VK_ESCAPE) {
        key = 0;
        CancelB->Click();
        return;
    }
    if (key == gui::VK_F11) {
        key = 0;
        SwitchToFullScreen();
        return;
    }
    if (key == gui::VK_F1) {
        key = 0;
        GetResources().Help(this);
        return;
    }
    gui::TForm::KeyDown(key, shift);
}

bool TqlrPreviewForm::DoMouseWheel(gui::TShiftState shift, int wheelDelta, gui::TPoint)
{
    // Ctrl with the wheel zooms, otherwise the wheel scrolls. Returning true marks the wheel as
    // handled.
    FPreview->MouseWheelScroll(wheelDelta, false, shift.Contains(gui::TShiftStateItem::ssCtrl));
    return true;
}

void TqlrPreviewForm::Resize()
{
    const rtl::TFreeWatch self(this);   // OnResize may free the control
    gui::TForm::Resize();
    if (self.Gone()) return;
    // The split is skipped while the status bar or its three panels do not exist yet.
    if (!StatusBar || StatusBar->PanelCount() < 3) return;
    // Panels 1 and 2 share the width left after panel 0. For a 803-pixel client: (803 - 200) / 2 =
    // 301.5, which rounds to 302 each.
    const int rest = std::lround((ClientWidth() - StatusBar->Panels(0)->Width()) / 2.0);
    StatusBar->Panels(1)->SetWidth(rest);
    StatusBar->Panels(2)->SetWidth(rest);
}

} // namespace qlr
