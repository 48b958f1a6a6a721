// A handler that assigns its own event while it runs (another handler, or
// none) keeps what it captured until it returns: the controls call a copy of
// the event, never the slot the handler just emptied.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Exceptions.h"

namespace handler_copy {

using namespace gui;

// The captured token's last owner is the handler: after the handler empties
// its slot the token lives on only while a copy of the handler runs.
std::weak_ptr<int> gToken;
bool gCaptureLived = false;

template <class Slot, class... Args>
void ArmSelfClearing(Slot& slot)
{
    auto token = std::make_shared<int>(1);
    gToken = token;
    gCaptureLived = false;
    slot = [token, &slot](Args...) {
        slot = nullptr;
        gCaptureLived = !gToken.expired();
    };
}

struct TPages : TPageControl {
    using TPageControl::TPageControl;
    using TPageControl::CanChange;
};

} // namespace handler_copy

TEST(HandlerCopy, AHandlerEmptyingItsOwnEventKeepsItsCapturesToTheEnd)
{
    using namespace handler_copy;
    TForm form(nullptr);
    struct TCase {
        const char* Name;
        std::function<void()> Run;
    };
    auto* button = new TButton(&form);
    button->SetParent(&form);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* pages = new TPages(&form);
    pages->SetParent(&form);
    TPopupMenu menu(&form);
    auto* item = new TMenuItem(&menu);
    menu.Items()->Add(item);
    TAction action(&form);
    TApplicationEvents appEvents(&form);
    const auto raised = [] {
        try {
            throw rtl::Exception("raised");
        } catch (...) {
            Application->HandleException(nullptr);
        }
    };
    const auto keptException = Application->OnException;
    const TCase cases[] = {
        {"button click", [&] {
             ArmSelfClearing<rtl::TNotifyEvent, rtl::TObject*>(button->OnClick);
             button->Click();
         }},
        {"menu item click", [&] {
             ArmSelfClearing<rtl::TNotifyEvent, rtl::TObject*>(item->OnClick);
             item->Click();
         }},
        {"edit change", [&] {
             ArmSelfClearing<rtl::TNotifyEvent, rtl::TObject*>(edit->OnChange);
             edit->SetText("changed");
         }},
        {"page control changing", [&] {
             ArmSelfClearing<decltype(pages->OnChanging), rtl::TObject*, bool&>(pages->OnChanging);
             pages->CanChange();
         }},
        {"key down", [&] {
             ArmSelfClearing<decltype(edit->OnKeyDown), rtl::TObject*, uint16_t&, TShiftState>(edit->OnKeyDown);
             uint16_t key = VK_RETURN;
             edit->KeyDown(key, {});
         }},
        {"action execute", [&] {
             ArmSelfClearing<rtl::TNotifyEvent, rtl::TObject*>(action.OnExecute);
             action.Execute();
         }},
        {"action update", [&] {
             ArmSelfClearing<rtl::TNotifyEvent, rtl::TObject*>(action.OnUpdate);
             action.Update();
         }},
        {"application exception", [&] {
             ArmSelfClearing<decltype(Application->OnException), rtl::TObject*, const std::exception&>(
                 Application->OnException);
             raised();
         }},
        {"application events exception", [&] {
             Application->OnException = nullptr;
             ArmSelfClearing<decltype(appEvents.OnException), rtl::TObject*, const std::exception&>(
                 appEvents.OnException);
             raised();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Run();
        EXPECT_TRUE(gCaptureLived);
        EXPECT_TRUE(gToken.expired());  // the copy went when the call ended
    }
    Application->OnException = keptException;
}
