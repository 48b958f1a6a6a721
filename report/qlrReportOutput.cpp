// The report object's side of output: the preview link, the progress
// notifications and window, the printer choice and preview clicks.
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/OwnerHold.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrClass.h"
#include "report/qlrOutputServices.h"
#include "report/qlrRes.h"

namespace qlr {

void TqlrReport::ServeMessages()
{
    if (FEngineOptions->EnableThreadSafe || !gui::Application) return;
    // Nested in the operation's own hold: never the one that frees.
    rtl::TOwnerHold hold(this);
    // What the messages call on the pages is not the run's own.  (The
    // operation keeps the pages: replacing them is refused while it runs.)
    const TqlrCustomPreviewPages::TRunOwnCall others(FRunningOperation ? FPreviewPages.get() : nullptr, false);
    gui::Application->ProcessMessages();
    if (hold.OwnerGone() || LetGoByOwner()) SetTerminated(true);
}

bool TqlrReport::LetGoByOwner() const { return rtl::IsLetGoByOwner(this); }

void TqlrReport::SetPreview(TqlrCustomPreview* v)
{
    if (!ChangeRefused("replaced", "its preview")) LinkPreview(v);
}

void TqlrReport::PreviewGone(TqlrCustomPreview* preview)
{
    if (FPreview == preview) LinkPreview(nullptr);
}

void TqlrReport::LinkPreview(TqlrCustomPreview* v)
{
    if (FPreview) {
        FPreview->Report = nullptr;
        FPreview->PreviewPages = nullptr;
    }
    FPreview = v;
    if (FPreview) {
        FPreview->Report = this;
        FPreview->PreviewPages = FPreviewPages.get();
        FPreview->Init();
    }
}

void TqlrReport::ClosePreviewForm()
{
    if (!FPreviewForm) return;
    std::unique_ptr<IqlrPreviewWindow> form = std::move(FPreviewForm);
    if (FPreview == form->Preview()) LinkPreview(nullptr);
    form->Close();
}

void TqlrReport::ShowReport(bool clearLastReport)
{
    // The pages of a run (or a print) going on are not cleared under it.
    if (RefusedWhileRunning("shown")) return;
    rtl::TOwnerHold hold(this);
    if (clearLastReport && FPreviewPages) FPreviewPages->Clear();
    if (FOldStyleProgress) {
        if (PrepareReport(false) && !LetGoByOwner()) ShowPreparedReport();
        return;
    }
    // The preview comes first; the run starts from the message loop, so
    // that the window is up and can follow it.
    if (!FTimer) {
        FTimer = std::make_unique<gui::TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetInterval(50);
        FTimer->OnTimer = [this](rtl::TObject*) {
            FTimer->SetEnabled(false);
            // A release of the owner during the run lets the report go; it
            // is freed from the message loop, after this timer's own call.
            rtl::HoldThroughOwner(this);
            auto hold = rtl::OnScopeExit([this] {
                if (rtl::EndHoldThroughOwner(this)) gui::QueueInMainThread([this] { delete this; });
            });
            PrepareReport(false);
        };
    }
    FTimer->SetEnabled(true);
    ShowPreparedReport();
}

void TqlrReport::ShowPreparedReport()
{
    if (ChangeRefused("shown", "its preview")) return;
    // A modal preview runs a message loop of its own.
    rtl::TOwnerHold hold(this);
    if (FPreview && (!FPreviewForm || FPreview != FPreviewForm->Preview())) {
        // A control the host placed.
        LinkPreview(FPreview);
        return;
    }
    ClosePreviewForm();
    std::unique_ptr<IqlrPreviewWindow> form = OutputServices().CreatePreviewWindow(this);
    if (!form) return;
    IqlrPreviewWindow* window = form.get();
    FPreviewForm = std::move(form);
    LinkPreview(window->Preview());
    // Each may call out to a handler that closes the preview again (or
    // opens another one): the window it let go is not shown.
    window->Init();
    if (FPreviewForm.get() != window) return;
    if (const auto handler = OnPreview) handler(this);
    if (FPreviewForm.get() != window) return;
    if (FPreviewOptions->Modal) {
        window->Show(true);
        if (FPreviewForm.get() == window) ClosePreviewForm();
    } else {
        window->Show(false);
    }
}

// A progress window serves printing and export, and preparation only in
// the old style; the preview control follows preparation itself.
static bool UsesProgressWindow(TqlrReport* r, TqlrProgressType type)
{
    return r->ShowProgress() && (r->OldStyleProgress() || type != TqlrProgressType::ptRunning);
}

void TqlrReport::InternalOnProgressStart(TqlrProgressType type)
{
    if (FEngineOptions->EnableThreadSafe) return;
    if (const auto handler = OnProgressStart) handler(this, type, 0);
    if (UsesProgressWindow(this, type)) {
        FProgress.reset();
        FProgress = OutputServices().CreateProgressWindow();
        if (FProgress) FProgress->Execute(0, "", false, true);
    }
    if (FPreview && type == TqlrProgressType::ptRunning) FPreview->InternalOnProgressStart(this, type, 0);
    ServeMessages();
}

void TqlrReport::InternalOnProgress(TqlrProgressType type, int progress)
{
    if (FEngineOptions->EnableThreadSafe) return;
    if (const auto handler = OnProgress) handler(this, type, progress);
    if (FProgress && UsesProgressWindow(this, type)) {
        std::string key;
        switch (type) {
        case TqlrProgressType::ptRunning:
            key = FEngine && !FEngine->FinalPass ? "prRunningFirst" : "prRunning";
            break;
        case TqlrProgressType::ptExporting: key = "prExporting"; break;
        case TqlrProgressType::ptPrinting: key = "prPrinting"; break;
        }
        FProgress->SetMessage(rtl::Format(GetResources().Get(key), {progress}));
        if (FProgress->Terminated()) SetTerminated(true);
    }
    if (FPreview && type == TqlrProgressType::ptRunning) FPreview->InternalOnProgress(this, type, progress - 1);
    ServeMessages();
}

void TqlrReport::InternalOnProgressStop(TqlrProgressType type)
{
    if (FEngineOptions->EnableThreadSafe) return;
    {
        // The progress window closes and the preview stops running however
        // the caller's handler ends.
        auto stop = rtl::OnScopeExitCallingOut([this, type] {
            if (UsesProgressWindow(this, type)) FProgress.reset();
            if (FPreview && type == TqlrProgressType::ptRunning) FPreview->InternalOnProgressStop(this, type, 0);
        });
        if (const auto handler = OnProgressStop) handler(this, type, 0);
    }
    ServeMessages();
}

void TqlrReport::SetProgressMessage(const std::string& value, bool isHint)
{
    if (FOldStyleProgress && FEngine && FEngine->Running && FShowProgress && FProgress) FProgress->SetMessage(value);
    if (FPreviewForm) FPreviewForm->SetMessageText(value, isHint);
    if (const auto handler = OnProgressMessage) handler(value, isHint);
    ServeMessages();
}

void TqlrReport::SelectPrinter()
{
    if (!FPrintOptions->Printer.empty()) OutputServices().SelectPrinter(FPrintOptions->Printer);
}

void TqlrReport::DoPreviewClick(TqlrView* view, gui::TMouseButton button, const rtl::Set<gui::TShiftStateItem, 8>& shift,
                                bool& modified, bool dblClick)
{
    if (dblClick) {
        if (const auto handler = OnDblClickObject) handler(view, button, shift, modified);
    } else if (OnClickObject) {
        OnClickObject(view, button, shift, modified);
    }
}

} // namespace qlr
