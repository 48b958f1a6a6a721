// The report object: preparing (with the template saved before the run and
// reloaded after it), printing, exporting and the error display.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/OwnerHold.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrRes.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

void TqlrReport::SetTemplateAside(std::unique_ptr<rtl::TStream>& saved, std::string& tempFile)
{
    try {
        if (FEngineOptions->UseFileCache) {
            tempFile = rtl::CreateTempFile(FEngineOptions->TempDir, "ql");
            saved = std::make_unique<rtl::TFileStream>(tempFile, rtl::fmOpenReadWrite);
        } else {
            saved = std::make_unique<rtl::TMemoryStream>();
        }
        WriteWhole(*saved);
        return;
    } catch (const rtl::Exception& e) {
        FErrors->Add(e.Message());
    } catch (const std::exception& e) {
        FErrors->Add(e.what());
    }
    saved.reset();
    if (!tempFile.empty()) rtl::DeleteFile(tempFile);
    tempFile.clear();
}

void TqlrReport::ReadTemplateAside(rtl::TStream& saved, TKeptInheritance& inheritance)
{
    const auto putBack = rtl::OnScopeExit([this, &inheritance] { PutBackInheritance(inheritance); });
    rtl::TRestoreOnExit reloading(FReloading, true);
    saved.SetPosition(0);
    LoadFromStream(saved);
}

// The engine and the pages are the ones an operation going on works with:
// replaced from one of its call-outs they would be freed under it.
void TqlrReport::SetEngine(std::unique_ptr<TqlrCustomEngine> engine)
{
    if (ChangeRefused("replaced", "its engine")) return;
    FEngine = std::move(engine);
    if (FEngine) FEngine->SetPreviewPages(FPreviewPages.get());
    if (FPreviewPages) FPreviewPages->SetEngine(FEngine.get());
}

void TqlrReport::SetPreviewPages(std::unique_ptr<TqlrCustomPreviewPages> pages)
{
    if (ChangeRefused("replaced", "its prepared pages")) return;
    FPreviewPages = std::move(pages);
    if (FPreviewPages) FPreviewPages->SetEngine(FEngine.get());
    if (FEngine) FEngine->SetPreviewPages(FPreviewPages.get());
}

void TqlrReport::DoBeforePrint(TqlrReportComponent* obj)
{
    if (const auto handler = OnBeforePrint) handler(obj);
}

void TqlrReport::DoAfterPrint(TqlrReportComponent* obj)
{
    if (const auto handler = OnAfterPrint) handler(obj);
}

void TqlrReport::ShowErrors()
{
    // A report deleted by a handler has nobody left to tell.
    if (LetGoByOwner()) return;
    ReportErrorHandler(this, GetResources().Get("clErrors") + "\r\n" + FErrors->Text());
}

void TqlrReport::TellRefusal(const std::string& message)
{
    FErrors->Add(message);
    FRefusals.push_back(message);
    // pump: the caller returns right after the box
    ReportErrorHandler(this, message);
}

bool TqlrReport::Refused(const TOperationRun& run, const char* what)
{
    return !run.Entered() && RefusedWhileRunning(what);
}

TqlrReport::TTemplateChange::TTemplateChange(TqlrReport* report, const char* what, const char* part)
    : FRefused(report->FRunningOperation && !report->FReloading && !report->FChangingTemplate),
      FChanging(report->FChangingTemplate, !FRefused)
{
    if (FRefused)
        report->TellRefusal(std::string("The report is being ") + report->FRunningOperation + ": " + part +
                            " cannot be " + what + " until that ends.");
}

bool TqlrReport::PrepareReport(bool clearLastReport)
{
    // Asked again while it runs (or prints), the run would rebuild the
    // pages and reload the template under the first one's feet.
    // The run lets window messages through: released there, the owner lets
    // the report go and the run stops as cancelled (see ServeMessages).
    const THeldOperation running(this, "prepared");
    if (Refused(running.Run(), "prepared")) return false;
    BeginPrepare(clearLastReport);

    bool completed = false;
    if (FErrors->Count() == 0) {
        // The template as it was, so that changes made to objects during
        // the run are undone afterwards.
        std::unique_ptr<rtl::TStream> saved;
        std::string tempFile;
        int splicingLine = FPrintOptions->SplicingLine;
        // The copy is saved without the password, which comes back when the
        // run ends, whether the save, the run or the reload fails.
        std::optional<rtl::TRestoreOnExit<std::string>> keepPassword;
        TKeptInheritance inheritance;
        if (FEngineOptions->DestroyForms) {
            keepPassword.emplace(FReportOptions->Password, std::string());
            SetTemplateAside(saved, tempFile);
            if (saved) inheritance = TakeInheritance();
        }

        if (FErrors->Count() == 0) completed = RunEngine();

        if (saved) {
            const std::string errorText = FErrors->Text();
            {
                // However the reload ends, the splicing line comes back and
                // the saved copy goes.
                auto restore = rtl::OnScopeExit([&] {
                    FPrintOptions->SplicingLine = splicingLine;
                    saved.reset();
                    if (!tempFile.empty()) rtl::DeleteFile(tempFile);
                });
                ReadTemplateAside(*saved, inheritance);
            }
            // Every item held its data set when the run began.
            FDataSets->DeleteUnbound();
            FErrors->SetText(errorText);
        }
    }

    if (ErrorsBeyondRefusals()) {
        ShowErrors();
        return false;
    }
    return completed;
}

void TqlrReport::BeginPrepare(bool clearLastReport)
{
    if (clearLastReport && FPreviewPages) {
        const TqlrCustomPreviewPages::TRunOwnCall own(FPreviewPages.get());
        FPreviewPages->ClearForRun();
    }
    FPrintOptions->Duplex = TqlrDuplexMode::dmNone;
    FErrors->Clear();
    FRefusals.clear();
    FTerminated = false;
    for (int i = 0; i < FDataSets->Count(); ++i)
        if (!FDataSets->Item(i)->DataSet())
            FErrors->Add(rtl::Format(GetResources().Get("clDSNotExist"), {FDataSets->Item(i)->DataSetName()}));
}

bool TqlrReport::Preparing() const
{
    return FRunningOperation && std::strcmp(FRunningOperation, "prepared") == 0;
}

bool TqlrReport::RefusedWhileRunning(const char* what)
{
    if (!FRunningOperation) return false;
    TellRefusal(std::string("The report is being ") + FRunningOperation + ": it cannot be " + what +
                " until that ends.");
    return true;
}

bool TqlrReport::RunEngine()
{
    bool completed = false;
    try {
        if (const auto handler = OnBeginDoc) handler(this);
        PrepareScript();
        bool ran = false;
        if (!FTerminated) {
            if (!FEngine) throw rtl::Exception("The report has no engine");
            // The engine's run writes the pages: its calls are the prepare's own.
            const TqlrCustomPreviewPages::TRunOwnCall own(FPreviewPages.get());
            ran = FEngine->Run();
        }
        // A run stopped by Cancel is not complete: the caller must not
        // print a cut-off report.
        if (ran && !FTerminated) {
            if (const auto handler = OnEndDoc) handler(this);
            completed = true;
        }
    } catch (const rtl::Exception& e) {
        FErrors->Add(e.Message());
    } catch (const std::exception& e) {
        FErrors->Add(e.what());
    } catch (...) {
        // A handler may raise anything: the run fails all the same.
        FErrors->Add("An event handler raised an error that is not an exception");
    }
    // A failed run closes the preview ShowReport opened; a cancelled one
    // leaves it open with the pages so far.
    if (!completed && !FTerminated) ClosePreviewForm();
    return completed;
}

bool TqlrReport::ErrorsBeyondRefusals() const
{
    for (int i = 0; i < FErrors->Count(); ++i)
        if (std::find(FRefusals.begin(), FRefusals.end(), FErrors->Strings(i)) == FRefusals.end()) return true;
    return false;
}

bool TqlrReport::Print()
{
    return FPreviewPages && FPreviewPages->Print();
}

bool TqlrReport::Export(TqlrCustomExportFilter* filter)
{
    return FPreviewPages && FPreviewPages->Export(filter);
}

} // namespace qlr
