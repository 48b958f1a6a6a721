// A call refused while the report runs an operation, checked in every
// silent mode: the refusal's message is in the report's errors as the call
// returns (a silent caller finds it there), raised with simReThrow, shown in
// one box with simMessageBoxes, and nowhere else.
//
//   for (const auto& [modeName, mode] : refusalmodes::SilentModes)
//       refusalmodes::ExpectToldInMode(report, mode, message, [&](refusalmodes::TRefusedCall& refused) {
//           handler = [&] { refused.Make([&] { pages->Clear(); }); };
//           EXPECT_TRUE(report.Export(&filter));
//       });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrClass.h"

namespace refusalmodes {

inline const std::pair<const char*, qlr::TqlrSilentMode> SilentModes[] = {
    {"silent", qlr::TqlrSilentMode::simSilent},
    {"re-throw", qlr::TqlrSilentMode::simReThrow},
    {"boxes", qlr::TqlrSilentMode::simMessageBoxes}};

// The refused call, made from within the operation (a handler, a filter):
// what it raised and the report's errors as it returned.
class TRefusedCall {
public:
    explicit TRefusedCall(qlr::TqlrReport& report) : FReport(report) {}
    // Makes the call, once: later calls do nothing.
    void Make(const std::function<void()>& call)
    {
        if (Called) return;
        Called = true;
        try {
            call();
        } catch (const rtl::Exception& e) {
            Raised = e.Message();
        }
        ErrorsAfterCall = FReport.Errors()->Text();
    }
    bool Called = false;
    std::string Raised, ErrorsAfterCall;

private:
    qlr::TqlrReport& FReport;
};

// Runs operation with report in mode and the dialogs scripted; the call it
// makes through TRefusedCall::Make must tell message as the mode asks.
inline void ExpectToldInMode(qlr::TqlrReport& report, qlr::TqlrSilentMode mode, const std::string& message,
                             const std::function<void(TRefusedCall&)>& operation)
{
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* boxes = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    auto restore = rtl::OnScopeExit([&] { gui::SetDialogService(std::move(previous)); });
    report.EngineOptions()->NewSilentMode = mode;
    TRefusedCall refused(report);
    operation(refused);
    std::vector<std::string> shown;
    for (const auto& box : boxes->Calls) shown.push_back(box.Text);
    ASSERT_TRUE(refused.Called);
    EXPECT_NE(refused.ErrorsAfterCall.find(message), std::string::npos) << refused.ErrorsAfterCall;
    EXPECT_EQ(refused.Raised, mode == qlr::TqlrSilentMode::simReThrow ? message : std::string());
    EXPECT_EQ(shown, mode == qlr::TqlrSilentMode::simMessageBoxes ? std::vector<std::string>{message}
                                                                   : std::vector<std::string>{});
}

} // namespace refusalmodes
