// Actions, action links and action lists; shortcut key texts.
#include "platform/gui/ActnList.h"

#include <algorithm>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace gui {

// ------------------------------------------------------------- shortcuts

TShortCut ShortCut(uint16_t key, TShiftState shift)
{
    // Only keys that fit the low byte make a shortcut, because the modifier bits sit at 0x2000 and
    // above; key 0 or anything above 0xFF gives scNone. For example, key 0x41 with Ctrl gives
    // 0x4041.
    if (key == 0 || key > 0xFF) return scNone;
    TShortCut sc = key;
    if (shift.Contains(TShiftStateItem::ssShift)) sc |= scShift;
    if (shift.Contains(TShiftStateItem::ssCtrl)) sc |= scCtrl;
    if (shift.Contains(TShiftStateItem::ssAlt)) sc |= scAlt;
    return sc;
}

// This is the inverse of ShortCut: the low byte becomes the key and each modifier bit becomes a
// shift flag. The shift set is cleared first, so flags the caller passed in do not survive.
void ShortCutToKey(TShortCut sc, uint16_t& key, TShiftState& shift)
{
    key = sc & 0xFF;
    shift.Clear();
    if (sc & scShift) shift.Include(TShiftStateItem::ssShift);
    if (sc & scCtrl) shift.Include(TShiftStateItem::ssCtrl);
    if (sc & scAlt) shift.Include(TShiftStateItem::ssAlt);
}

namespace {

// Pairs a virtual key with its display text, for keys whose text cannot be derived from a range.
struct KeyName {
    uint16_t vk;
    const char* name;
};
// KeyText searches this table in order, and only after the range checks for digits, letters, F
// keys and numpad digits.
constexpr KeyName kNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},
    {VK_HOME, "Home"}, {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DIVIDE, "Num /"},
    {VK_OEM_PLUS, "="}, {VK_OEM_COMMA, ","}, {VK_OEM_MINUS, "-"}, {VK_OEM_PERIOD, "."},
};

// Returns an empty string for a key with no name; callers treat that as "no text" rather than as a
// valid key.
std::string KeyText(uint16_t key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    // F keys are numbered by their offset from VK_F1: VK_F1 + 8 gives "F9". Numpad digits below
    // are named the same way.
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
    for (const KeyName& k : kNames)
        if (k.vk == key) return k.name;
    return {};
}

} // namespace

std::string ShortCutToText(TShortCut sc)
{
    // If the key has no name, the whole text is empty, so scNone gives "" and modifiers are never
    // printed on their own. Modifiers always come in the order Shift, Ctrl, Alt: 0x6041 gives
    // "Shift+Ctrl+A".
    const std::string key = KeyText(sc & 0xFF);
    if (key.empty()) return {};
    std::string s;
    if (sc & scShift) s += "Shift+";
    if (sc & scCtrl) s += "Ctrl+";
    if (sc & scAlt) s += "Alt+";
    return s + key;
}

// Modifier prefixes are stripped in any order, and a repeated prefix only sets its bit again. For
// example, "ctrl+alt+del" gives scCtrl | scAlt | VK_DELETE.
TShortCut TextToShortCut(const std::string& text)
{
    std::string rest = text;
    TShortCut mods = 0;
    for (;;) {
        // The upper-case copy is rebuilt on each pass because rest shrinks. The prefix test uses
        // the copy, while the cut is made on rest itself.
        const std::string up = rtl::UpperCase(rest);
        if (up.rfind("SHIFT+", 0) == 0) { mods |= scShift; rest = rest.substr(6); }
        else if (up.rfind("CTRL+", 0) == 0) { mods |= scCtrl; rest = rest.substr(5); }
        else if (up.rfind("ALT+", 0) == 0) { mods |= scAlt; rest = rest.substr(4); }
        else break;
    }
    const std::string key = rtl::UpperCase(rest);
    // Every key code from 1 to 0xFF is tried through KeyText, so only text that KeyText itself
    // produces is accepted. If two codes share a text, the lower code wins.
    for (int k = 1; k <= 0xFF; ++k) {
        const std::string t = KeyText(static_cast<uint16_t>(k));
        if (!t.empty() && rtl::UpperCase(t) == key) return static_cast<TShortCut>(k | mods);
    }
    return scNone;
}

// A single "&" is dropped, including a trailing one, and "&&" becomes one "&". For example, "Save
// &As && Close" gives "Save As & Close".
std::string StripHotkey(const std::string& caption)
{
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') { out += '&'; ++i; }
            continue;
        }
        out += caption[i];
    }
    return out;
}

char16_t GetHotkey(const std::string& caption)
{
    // The loop stops one character before the end, so a trailing "&" has no character after it and
    // yields 0. A "&&" pair is skipped as a unit, and the first single "&" decides the hotkey.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') { ++i; continue; }
        const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        // Only ASCII is upper-cased; any other byte is returned as it stands.
        return static_cast<char16_t>(c < 0x80 ? std::toupper(c) : c);
    }
    return 0;
}

bool IsAccel(char16_t ch, const std::string& caption)
{
    const char16_t h = GetHotkey(caption);
    if (!h) return false;
    // The character is upper-cased on the same ASCII-only rule as GetHotkey, so that "&save"
    // matches both 's' and 'S'.
    char16_t u = ch < 0x80 ? static_cast<char16_t>(std::toupper(ch)) : ch;
    return u == h;
}

// ---------------------------------------------------------------- links

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// Keeps the action's FClients list in step with the link: the link leaves the old action's list
// before joining the new one. Because setting the same action returns early, a link is never
// listed twice.
void TBasicActionLink::SetAction(TBasicAction* action)
{
    if (FAction == action) return;
    if (FAction) {
        auto& v = FAction->FClients;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FAction = action;
    if (FAction) FAction->FClients.push_back(this);
}

// OnExecute may free the action, or the link with its client (a "close"
// action freeing its form): nothing of the link is read after the call,
// and the action only while it stands.
bool TBasicActionLink::Execute(rtl::TComponent* sender)
{
    if (!FAction) return false;
    TBasicAction* action = FAction;
    const rtl::TFreeWatch acting(action);
    // The sender is readable as ActionComponent while the handlers run. The scope guard clears it
    // afterwards even when Execute throws.
    action->SetActionComponent(sender);
    auto done = rtl::OnScopeExit([&] {
        if (!acting.Gone()) action->SetActionComponent(nullptr);
    });
    return action->Execute();
}

void TControlActionLink::Changed()
{
    // A link with no action passes nothing on to its client.
    if (FAction) FClient->ActionChange(FAction, false);
}

// --------------------------------------------------------------- actions

TBasicAction::TBasicAction(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TBasicAction::~TBasicAction()
{
    // Iterates over a copy because SetAction(nullptr) erases the link from FClients during the
    // loop; detaching every link this way leaves no link pointing at the freed action.
    std::vector<TBasicActionLink*> clients = FClients;
    for (TBasicActionLink* l : clients) l->SetAction(nullptr);
}

bool TBasicAction::Execute()
{
    // The handler is copied before the call, so a handler that reassigns OnExecute does not
    // destroy the function object while it is still running.
    const auto handler = OnExecute;
    if (!handler) return false;
    handler(this);
    return true;
}

bool TBasicAction::Update()
{
    const auto handler = OnUpdate;
    if (!handler) return false;
    handler(this);
    return true;
}

void TBasicAction::Change()
{
    // Iterates over a copy because a client's Changed may attach or detach links while the loop
    // runs.
    std::vector<TBasicActionLink*> clients = FClients;
    for (TBasicActionLink* l : clients) l->Changed();
}

TContainedAction::~TContainedAction()
{
    if (FActionList) FActionList->RemoveAction(this);
}

void TContainedAction::SetActionList(TCustomActionList* list)
{
    if (FActionList == list) return;
    // AddAction also leaves the old list; this step covers a null list, which only detaches the
    // action.
    if (FActionList) FActionList->RemoveAction(this);
    if (list) list->AddAction(this);
}

int TContainedAction::Index() const
{
    // Returns -1 both when there is no list and when the action is not found in it.
    if (!FActionList) return -1;
    auto& v = FActionList->FActions;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// The list's handler may free the action: its own handler is then not asked.
bool TContainedAction::Execute()
{
    const rtl::TFreeWatch self(this);
    // The list's OnExecute is asked first; if it reports handled, the action's own OnExecute does
    // not run.
    if (FActionList && FActionList->ExecuteAction(this)) return true;
    return !self.Gone() && TBasicAction::Execute();
}

bool TContainedAction::Update()
{
    const rtl::TFreeWatch self(this);
    if (FActionList && FActionList->UpdateAction(this)) return true;
    return !self.Gone() && TBasicAction::Update();
}

void TCustomAction::SetCaption(const std::string& v)
{
    if (FCaption == v) return;
    FCaption = v;
    Change();
}

void TCustomAction::SetChecked(bool v)
{
    if (FChecked == v) return;
    FChecked = v;
    // Only checking an action (not unchecking it) within a group above 0 in a list clears the
    // other members of the same group. Each recursive SetChecked(false) stops before this loop,
    // and each cleared action notifies its own clients.
    if (v && FGroupIndex > 0 && ActionList()) {
        for (int i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* a = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (a && a != this && a->FGroupIndex == FGroupIndex) a->SetChecked(false);
        }
    }
    Change();
}

void TCustomAction::SetEnabled(bool v)
{
    if (FEnabled == v) return;
    FEnabled = v;
    Change();
}

void TCustomAction::SetVisible(bool v)
{
    if (FVisible == v) return;
    FVisible = v;
    Change();
}

void TCustomAction::SetHint(const std::string& v)
{
    if (FHint == v) return;
    FHint = v;
    Change();
}

void TCustomAction::SetShortCut(TShortCut v)
{
    if (FShortCut == v) return;
    FShortCut = v;
    Change();
}

void TCustomAction::SetImageIndex(int v)
{
    if (FImageIndex == v) return;
    FImageIndex = v;
    Change();
}

bool TCustomAction::Execute()
{
    // A list in any state other than asNormal blocks execution, and the method reports false.
    if (ActionList() && ActionList()->State() != TActionListState::asNormal) return false;
    // OnUpdate, and the checked state's change, may free the action.
    const rtl::TFreeWatch self(this);
    // Update runs first so that OnUpdate can set Enabled before it is tested. AutoCheck toggles
    // the checked state before OnExecute runs, so the handler sees the new state.
    Update();
    if (self.Gone() || !FEnabled) return false;
    if (FAutoCheck) SetChecked(!FChecked);
    return !self.Gone() && TContainedAction::Execute();
}

// ---------------------------------------------------------- action lists

TCustomActionList::~TCustomActionList()
{
    // Iterates over a copy because RemoveAction erases entries; the actions are only detached from
    // the list, not freed.
    std::vector<TContainedAction*> list = FActions;
    for (TContainedAction* a : list) RemoveAction(a);
}

void TCustomActionList::AddAction(TContainedAction* action)
{
    // Adding an action that is already in this list removes it first and appends it again, which
    // moves it to the end without creating a duplicate.
    if (action->FActionList) action->FActionList->RemoveAction(action);
    FActions.push_back(action);
    action->FActionList = this;
}

void TCustomActionList::RemoveAction(TContainedAction* action)
{
    FActions.erase(std::remove(FActions.begin(), FActions.end(), action), FActions.end());
    // FActionList is reset only when it points at this list, so removing an action that belongs to
    // another list leaves its link alone.
    if (action->FActionList == this) action->FActionList = nullptr;
}

bool TCustomActionList::IsShortCut(TMessage& keyMsg)
{
    if (FState != TActionListState::asNormal) return false;
    // The key code comes from WParam and the shift state from LParam; keys that ShortCut rejects
    // are not looked up.
    const TShortCut sc = ShortCut(static_cast<uint16_t>(keyMsg.WParam), KeyDataToShiftState(keyMsg.LParam));
    if (sc == scNone) return false;
    std::vector<TContainedAction*> list = FActions;
    for (TContainedAction* a : list) {
        auto* ca = dynamic_cast<TCustomAction*>(a);
        if (!ca) continue;
        const auto& sec = ca->SecondaryShortCuts();
        // The first action in list order whose main or secondary shortcut matches ends the search,
        // and its HandleShortCut result is returned even when that result is false.
        if (ca->ShortCut() == sc || std::find(sec.begin(), sec.end(), sc) != sec.end())
            return ca->HandleShortCut();
    }
    return false;
}

void TCustomActionList::UpdateActions()
{
    if (FState != TActionListState::asNormal) return;
    // An update handler may free an action, the list or its form: the walk
    // stops where its list went.
    const rtl::TFreeWatch self(this);
    std::vector<TContainedAction*> list = FActions;
    for (TContainedAction* a : list) {
        // Skips an action that an earlier handler in this walk removed from the list.
        if (std::find(FActions.begin(), FActions.end(), a) == FActions.end()) continue;
        a->Update();
        if (self.Gone()) return;
    }
}

bool TCustomActionList::ExecuteAction(TBasicAction* action)
{
    bool handled = false;
    // handled starts out false, so a list without a handler, or a handler that leaves it unset,
    // lets the action's own handler run.
    if (const auto handler = OnExecute) handler(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action)
{
    bool handled = false;
    if (const auto handler = OnUpdate) handler(action, handled);
    return handled;
}

} // namespace gui
