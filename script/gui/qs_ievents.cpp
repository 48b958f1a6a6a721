/*
 * Adapts the GUI's typed event slots to script handlers. Each Attach packs the event's arguments
 * into a variant vector, runs CallHandler on it, then copies the entries for by-reference
 * arguments back into them. A script handler can therefore change a key, a close action or a
 * resize size. Bind wraps the handler so that the installed slot holds only a weak reference to
 * the adapter's FAlive token. A slot that fires after the token is gone, or after it has been
 * cleared, does nothing.
 */
#include "script/gui/qs_ievents.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"

namespace qs {

namespace {

// Binds fn into the event slot of type F; fn gets the live adapter.
template <typename F, typename Adapter, typename Fn>
void Bind(Adapter* self, const rtl::TPropInfo* prop, const std::shared_ptr<TqsCustomEvent*>& aliveToken, Fn fn)
{
    // A weak copy, so the closure left in the control's slot does not keep the token alive.
    std::weak_ptr<TqsCustomEvent*> alive = aliveToken;
    prop->SetEvent<F>(self->Instance(), [alive, fn](auto&&... args) {
        auto token = alive.lock();
        // The event is dropped when the token has expired or now points to null.
        if (!token || !*token) return;
        // The token holds the base pointer; fn is given the concrete adapter that made this
        // binding.
        fn(static_cast<Adapter*>(*token), args...);
    });
}

Variant Sender(rtl::TObject* s) { return Variant::FromObject(s); }
// Shift keys are passed to the script as one integer bit mask.
Variant Mask(const gui::TShiftState& shift) { return Variant(static_cast<int32_t>(shift.ToMask())); }

} // namespace

void TqsMouseEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TMouseEvent>(this, Prop, FAlive,
                           [](TqsMouseEvent* self, rtl::TObject* sender, gui::TMouseButton button,
                              gui::TShiftState shift, int x, int y) {
                               // The button goes to the script as its enum's integer value.
                               std::vector<Variant> a{Sender(sender), Variant(static_cast<int32_t>(button)), Mask(shift),
                                                      Variant(x), Variant(y)};
                               self->CallHandler(a);
                           });
}

void TqsMouseMoveEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TMouseMoveEvent>(this, Prop, FAlive,
                               [](TqsMouseMoveEvent* self, rtl::TObject* sender, gui::TShiftState shift, int x, int y) {
                                   std::vector<Variant> a{Sender(sender), Mask(shift), Variant(x), Variant(y)};
                                   self->CallHandler(a);
                               });
}

void TqsKeyEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TKeyEvent>(this, Prop, FAlive,
                         [](TqsKeyEvent* self, rtl::TObject* sender, uint16_t& key, gui::TShiftState shift) {
                             std::vector<Variant> a{Sender(sender), Variant(static_cast<int32_t>(key)), Mask(shift)};
                             self->CallHandler(a);
                             // The script may replace the key: if the handler sets a[1] to 0, key
                             // becomes 0. The value is truncated to 16 bits, so 65537 becomes 1.
                             key = static_cast<uint16_t>(a[1].AsInteger());
                         });
}

void TqsKeyPressEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TKeyPressEvent>(this, Prop, FAlive, [](TqsKeyPressEvent* self, rtl::TObject* sender, char16_t& key) {
        // The key character is passed as a one-character string.
        std::vector<Variant> a{Sender(sender), Variant(std::u16string_view(&key, 1))};
        self->CallHandler(a);
        // Only the first UTF-16 unit of the returned string is kept: "ab" gives 'a'. An empty
        // string leaves the key unchanged.
        std::u16string s = rtl::UTF8ToUTF16(rtl::VarToStr(a[1]));
        if (!s.empty()) key = s[0];
    });
}

void TqsCloseEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TCloseEvent>(this, Prop, FAlive, [](TqsCloseEvent* self, rtl::TObject* sender, gui::TCloseAction& action) {
        std::vector<Variant> a{Sender(sender), Variant(static_cast<int32_t>(action))};
        self->CallHandler(a);
        int32_t v = a[1].AsInteger();
        // Values outside caNone..caMinimize are ignored and the action keeps what it had; 2
        // becomes caFree.
        if (v >= 0 && v <= static_cast<int32_t>(gui::TCloseAction::caMinimize)) action = static_cast<gui::TCloseAction>(v);
    });
}

void TqsCloseQueryEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TCloseQueryEvent>(this, Prop, FAlive, [](TqsCloseQueryEvent* self, rtl::TObject* sender, bool& canClose) {
        std::vector<Variant> a{Sender(sender), Variant(canClose)};
        self->CallHandler(a);
        // Whatever the handler leaves in a[1] decides whether the form may close.
        canClose = a[1].AsBoolean();
    });
}

void TqsCanResizeEvent::Attach(const rtl::TPropInfo* Prop)
{
    Bind<gui::TCanResizeEvent>(this, Prop, FAlive,
                               [](TqsCanResizeEvent* self, rtl::TObject* sender, int& w, int& h, bool& resize) {
                                   std::vector<Variant> a{Sender(sender), Variant(w), Variant(h), Variant(resize)};
                                   self->CallHandler(a);
                                   // All three by-reference values are written back
                                   // unconditionally, even when the handler did not touch them.
                                   w = a[1].AsInteger();
                                   h = a[2].AsInteger();
                                   resize = a[3].AsBoolean();
                               });
}

} // namespace qs
