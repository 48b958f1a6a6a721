#include "dbgrids/UxFormPlacement.h"

#include <algorithm>
#include <cstdio>

#include "dbgrids/UxUtils.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowMenu.h"
#include "platform/gui/WindowPlacement.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace dbgrids {

using namespace gui;

namespace {

std::string Format4(int a, int b, int c, int d)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", a, b, c, d);
    return buf;
}

// A stored coordinate; a word that is no number, or lies beyond any
// screen (a damaged value, whose sums would overflow), gives def.
constexpr int64_t kMaxCoordinate = 1 << 20;

int Word(const std::string& s, int n, int def)
{
    int64_t v;
    return rtl::TryStrToInt64(NthWord(n, s, ", "), v) && v >= -kMaxCoordinate && v <= kMaxCoordinate
               ? static_cast<int>(v)
               : def;
}

std::string Join(const std::string& path, const std::string& name)
{
    return TUxCustomAppStorage::ConcatPaths({path, name});
}

} // namespace

// --- screen-specific values and the window placement ----------------------------

std::string ScreenSizeSuffix()
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%dx%d)", Screen ? Screen->Width() : 0, Screen ? Screen->Height() : 0);
    return buf;
}

void WriteScreenSpecificText(TUxCustomAppStorage* storage, const std::string& path, const std::string& value)
{
    storage->WriteString(path + ScreenSizeSuffix(), value);
    storage->WriteString(path, value);
}

std::string ReadScreenSpecificText(TUxCustomAppStorage* storage, const std::string& path)
{
    const std::string specific = path + ScreenSizeSuffix();
    if (storage->ValueStored(specific)) return storage->ReadString(specific, "");
    return storage->ReadString(path, "");
}

void StoreWindowPlacement(TCustomForm* form, TUxCustomAppStorage* storage, const std::string& path,
                          TPlacementOptions options)
{
    if (!form || !storage || options == TPlacementOptions{TPlacementOption::fpActiveControl}) return;
    TWindowPlacement p = GetWindowPlacement(form);
    if (Application && Application->MainForm() == form && Application->MainForm()->WindowState() == TWindowState::wsMinimized)
        p.ShowCmd = SW_SHOWMINIMIZED;
    if (form->FormStyle() == TFormStyle::fsMDIChild && form->WindowState() == TWindowState::wsMinimized)
        p.Flags |= 1;  // WPF_SETMINPOSITION
    if (options.Contains(TPlacementOption::fpState)) storage->WriteInteger(Join(path, "ShowCmd"), p.ShowCmd);
    if (options.Contains(TPlacementOption::fpSize) || options.Contains(TPlacementOption::fpLocation)) {
        storage->WriteInteger(Join(path, "Flags"), static_cast<int32_t>(p.Flags));
        storage->WriteInteger(Join(path, "PixelsPerInch"), Screen ? Screen->PixelsPerInch() : 96);
        WriteScreenSpecificText(storage, Join(path, "MinMaxPos"),
                                Format4(p.MinPosition.X, p.MinPosition.Y, p.MaxPosition.X, p.MaxPosition.Y));
        const TRect& r = p.NormalPosition;
        WriteScreenSpecificText(storage, Join(path, "NormPos"), Format4(r.Left, r.Top, r.Right, r.Bottom));
    }
}

void LoadWindowPlacement(TCustomForm* form, TUxCustomAppStorage* storage, const std::string& path,
                         TPlacementOptions options)
{
    if (!form || !storage || options == TPlacementOptions{TPlacementOption::fpActiveControl}) return;
    TWindowPlacement p = GetWindowPlacement(form);
    if (!form->Visible()) p.ShowCmd = SW_HIDE;
    const bool size = options.Contains(TPlacementOption::fpSize);
    const bool location = options.Contains(TPlacementOption::fpLocation);
    // Every number is read before anything changes: a damaged one raises
    // with the form as it was.
    const bool state = options.Contains(TPlacementOption::fpState);
    const int32_t showCmd = state ? storage->ReadInteger(Join(path, "ShowCmd"), 0) : 0;
    const int ppi = Screen ? Screen->PixelsPerInch() : 96;
    const int32_t storedPpi = size || location ? storage->ReadInteger(Join(path, "PixelsPerInch"), ppi) : ppi;
    if (size || location) {
        bool found = false;
        p.Flags = static_cast<uint32_t>(storage->ReadInteger(Join(path, "Flags"), static_cast<int32_t>(p.Flags)));
        std::string s = ReadScreenSpecificText(storage, Join(path, "MinMaxPos"));
        if (!s.empty()) {
            found = true;
            if (location) p.MinPosition = {Word(s, 1, 0), Word(s, 2, 0)};
            if (size) p.MaxPosition = {Word(s, 3, 0), Word(s, 4, 0)};
        }
        s = ReadScreenSpecificText(storage, Join(path, "NormPos"));
        if (!s.empty()) {
            found = true;
            TRect& r = p.NormalPosition;
            r.Left = location ? Word(s, 1, form->Left()) : form->Left();
            r.Top = location ? Word(s, 2, form->Top()) : form->Top();
            if (size) {
                r.Right = Word(s, 3, form->Width()) + r.Left - Word(s, 1, form->Left());
                r.Bottom = Word(s, 4, form->Height()) + r.Top - Word(s, 2, form->Top());
            } else {
                r.Right = r.Left + form->Width();
                r.Bottom = r.Top + form->Height();
            }
        }
        if (found) found = storedPpi == ppi;
        if (found && p.NormalPosition.Left < p.NormalPosition.Right) {
            TPosition pos = form->Position();
            if (size && location) pos = TPosition::poDesigned;
            else if (size) { if (pos == TPosition::poDefault) pos = TPosition::poDefaultPosOnly; }
            else if (pos == TPosition::poDefault) pos = TPosition::poDefaultSizeOnly;
            else if (pos != TPosition::poDesigned) pos = TPosition::poDesigned;
            form->SetPosition(pos);
            TWindowPlacement bounds = p;
            bounds.ShowCmd = -1;  // the state follows below
            const rtl::TFreeWatch there(form);  // the form's OnResize may free it
            SetWindowPlacement(form, bounds);
            if (there.Gone()) return;
        }
    }
    if (state) {
        const bool isMain = !Application || !Application->MainForm() || Application->MainForm() == form;
        const bool maximizedByDefault =
            (isMain && form->FormStyle() == TFormStyle::fsMDIForm) ||
            (form->FormStyle() == TFormStyle::fsNormal && form->Position() == TPosition::poDefault);
        TWindowState state = maximizedByDefault ? TWindowState::wsMaximized : TWindowState::wsNormal;
        switch (showCmd) {
        case SW_SHOWNORMAL: case 5: case 9: state = TWindowState::wsNormal; break;
        case SW_SHOWMINIMIZED: case 6: case 7: state = TWindowState::wsMinimized; break;
        case SW_SHOWMAXIMIZED: state = TWindowState::wsMaximized; break;
        default: break;
        }
        if (state == TWindowState::wsMinimized && isMain) {
            // The main form minimizes the application, not itself; its own
            // state is only recorded as normal, so that no normal geometry
            // shows on screen before the application minimizes.
            form->SetWindowStateField(TWindowState::wsNormal);
            if (Application) Application->Minimize();
            return;
        }
        const rtl::TFreeWatch there(form);  // the form's OnResize may free it
        form->SetWindowState(state);
        if (there.Gone()) return;
    }
    form->Update();
}

// --- type information -----------------------------------------------------------------

RTL_PUBLISHED(TUxWinMinMaxInfo)
{
    c.Property("MaxPosLeft", &TUxWinMinMaxInfo::MaxPosLeft, &TUxWinMinMaxInfo::SetMaxPosLeft).Default(0);
    c.Property("MaxPosTop", &TUxWinMinMaxInfo::MaxPosTop, &TUxWinMinMaxInfo::SetMaxPosTop).Default(0);
    c.Property("MaxSizeHeight", &TUxWinMinMaxInfo::MaxSizeHeight, &TUxWinMinMaxInfo::SetMaxSizeHeight).Default(0);
    c.Property("MaxSizeWidth", &TUxWinMinMaxInfo::MaxSizeWidth, &TUxWinMinMaxInfo::SetMaxSizeWidth).Default(0);
    c.Property("MaxTrackHeight", &TUxWinMinMaxInfo::MaxTrackHeight, &TUxWinMinMaxInfo::SetMaxTrackHeight).Default(0);
    c.Property("MaxTrackWidth", &TUxWinMinMaxInfo::MaxTrackWidth, &TUxWinMinMaxInfo::SetMaxTrackWidth).Default(0);
    c.Property("MinTrackHeight", &TUxWinMinMaxInfo::MinTrackHeight, &TUxWinMinMaxInfo::SetMinTrackHeight).Default(0);
    c.Property("MinTrackWidth", &TUxWinMinMaxInfo::MinTrackWidth, &TUxWinMinMaxInfo::SetMinTrackWidth).Default(0);
}

RTL_PUBLISHED(TUxFormPlacement)
{
    using P = TUxFormPlacement;
    c.Property("Active", &P::Active, &P::SetActive).Default(true);
    c.Property("AppStorage", &P::AppStorage, &P::SetAppStorage);
    c.Property("AppStoragePath", &P::AppStoragePath, &P::SetAppStoragePath)
        .Stored([](P& p) { return p.AppStoragePath() != "%FORM_NAME%\\"; });  // an emptied one too
    c.Property("Options", &P::Options, &P::SetOptions)
        .Default(TPlacementOptions{TPlacementOption::fpState, TPlacementOption::fpSize, TPlacementOption::fpLocation});
    c.Property("Version", &P::Version, &P::SetVersion).Default(0);
    c.Property("VersionCheck", &P::VersionCheck, &P::SetVersionCheck)
        .Default(TUxFormPlacementVersionCheck::fpvcCheckGreaterEqual);
    c.Property("PreventResize", &P::PreventResize, &P::SetPreventResize).Default(false);
    c.Property("MinMaxInfo", &P::MinMaxInfo, &P::SetMinMaxInfo);
    c.Event("OnSavePlacement", &P::OnSavePlacement);
    c.Event("OnRestorePlacement", &P::OnRestorePlacement);
    c.Event("BeforeSavePlacement", &P::BeforeSavePlacement);
    c.Event("AfterSavePlacement", &P::AfterSavePlacement);
    c.Event("BeforeRestorePlacement", &P::BeforeRestorePlacement);
    c.Event("AfterRestorePlacement", &P::AfterRestorePlacement);
}

namespace {
// A form stream naming the placement reads back.
const bool kPlacementClassRegistered = [] {
    rtl::RegisterClass<TUxFormPlacement>();
    return true;
}();
} // namespace

// --- TUxIniLink / TUxWinMinMaxInfo ----------------------------------------------------

TUxIniLink::~TUxIniLink()
{
    OnSave = nullptr;
    OnLoad = nullptr;
    SetStorage(nullptr);
}

void TUxIniLink::SetStorage(TUxFormPlacement* value)
{
    if (value == FStorage) return;
    if (FStorage) {
        auto& links = FStorage->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    FStorage = value;
    if (FStorage) FStorage->FLinks.push_back(this);
}

void TUxWinMinMaxInfo::SetValue(int index, int value)
{
    if (index < 0 || index > 7 || FValues[index] == value) return;
    FValues[index] = value;
    if (FOwner) FOwner->MinMaxChanged();
}

bool TUxWinMinMaxInfo::DefaultMinMaxInfo() const
{
    return std::all_of(std::begin(FValues), std::end(FValues), [](int v) { return v == 0; });
}

void TUxWinMinMaxInfo::Assign(const rtl::TPersistent* source)
{
    if (auto* other = dynamic_cast<const TUxWinMinMaxInfo*>(source)) {
        std::copy(std::begin(other->FValues), std::end(other->FValues), std::begin(FValues));
        if (FOwner) FOwner->MinMaxChanged();
        return;
    }
    rtl::TPersistent::Assign(source);
}

// --- TUxFormPlacement -----------------------------------------------------------------

TUxFormPlacement::TUxFormPlacement(rtl::TComponent* owner)
    : rtl::TComponent(owner), FWinMinMaxInfo(std::make_unique<TUxWinMinMaxInfo>(this))
{
    if (Form()) FOptions = {TPlacementOption::fpState, TPlacementOption::fpSize, TPlacementOption::fpLocation};
    FWinHook = new TUxWindowHook(this);
    FWinHook->SetAfterMessage([this](rtl::TObject* sender, TMessage& msg, bool& handled) {
        WndMessage(sender, msg, handled);
    });
}

TUxFormPlacement::~TUxFormPlacement()
{
    TCustomForm* form = Form();
    if (FEventsHooked && form) {
        form->OnShow = FSaveFormShow;
        form->OnCloseQuery = FSaveFormCloseQuery;
        form->OnDestroy = FSaveFormDestroy;
    }
    std::vector<TUxIniLink*> links = FLinks;
    for (TUxIniLink* link : links) link->SetStorage(nullptr);
    // Unhooked before the form's limits are asked for again.
    FWinHook->SetControl(nullptr);
    if (form && !form->IsDestroying()) rtl::CallOutWhileDestroying(this, [this, form] { UpdateSizeLimits(form); });
}

void TUxFormPlacement::SetAppStorage(TUxCustomAppStorage* value)
{
    if (value == FAppStorage) return;
    if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
    FAppStorage = value;
    if (FAppStorage) FAppStorage->FreeNotification(this);
}

void TUxFormPlacement::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FAppStorage) FAppStorage = nullptr;
}

void TUxFormPlacement::SetAppStoragePath(const std::string& value)
{
    FAppStoragePath = value;
    if (!FAppStoragePath.empty() && FAppStoragePath.back() != '\\') FAppStoragePath += '\\';
    if (!ComponentState().Contains(rtl::TComponentStateItem::csLoading) &&
        !ComponentState().Contains(rtl::TComponentStateItem::csDesigning))
        ExpandFormName();
}

void TUxFormPlacement::ExpandFormName()
{
    const std::string macro = "%FORM_NAME%";
    std::size_t at = rtl::UpperCase(FAppStoragePath).find(macro);
    if (at == std::string::npos || !Owner()) return;
    std::string name;
    if (Form()) {
        name = Owner()->Name();
    } else {
        // A frame: the chain of named owners down to it.
        std::vector<std::string> chain;
        for (rtl::TComponent* c = Owner(); c; c = c->Owner())
            if (!c->Name().empty()) chain.insert(chain.begin(), c->Name());
        for (const std::string& n : chain) name += (name.empty() ? "" : ".") + n;
    }
    FAppStoragePath.replace(at, macro.size(), name);
}

void TUxFormPlacement::Loaded()
{
    rtl::TComponent::Loaded();
    ExpandFormName();
    if (!ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) HookFormEvents();
    UpdateWinHook();
}

std::string TUxFormPlacement::PathOf(const std::string& ident, bool reading)
{
    return TUxCustomAppStorage::ConcatPaths({FAppStoragePath, FAppStorage->TranslatePropertyName(this, ident, reading)});
}

std::string TUxFormPlacement::ReadString(const std::string& ident, const std::string& def)
{
    return FAppStorage && !ident.empty() ? FAppStorage->ReadString(PathOf(ident, true), def) : def;
}
void TUxFormPlacement::WriteString(const std::string& ident, const std::string& value)
{
    if (FAppStorage && !ident.empty()) FAppStorage->WriteString(PathOf(ident, false), value);
}
int32_t TUxFormPlacement::ReadInteger(const std::string& ident, int32_t def)
{
    return FAppStorage && !ident.empty() ? FAppStorage->ReadInteger(PathOf(ident, true), def) : def;
}
void TUxFormPlacement::WriteInteger(const std::string& ident, int32_t value)
{
    if (FAppStorage && !ident.empty()) FAppStorage->WriteInteger(PathOf(ident, false), value);
}
bool TUxFormPlacement::ReadBoolean(const std::string& ident, bool def)
{
    return FAppStorage && !ident.empty() ? FAppStorage->ReadBoolean(PathOf(ident, true), def) : def;
}
void TUxFormPlacement::WriteBoolean(const std::string& ident, bool value)
{
    if (FAppStorage && !ident.empty()) FAppStorage->WriteBoolean(PathOf(ident, false), value);
}
long double TUxFormPlacement::ReadFloat(const std::string& ident, long double def)
{
    return FAppStorage && !ident.empty() ? FAppStorage->ReadFloat(PathOf(ident, true), def) : def;
}
void TUxFormPlacement::WriteFloat(const std::string& ident, long double value)
{
    if (FAppStorage && !ident.empty()) FAppStorage->WriteFloat(PathOf(ident, false), value);
}

rtl::TDateTime TUxFormPlacement::ReadDateTime(const std::string& ident, rtl::TDateTime def)
{
    return FAppStorage && !ident.empty() ? FAppStorage->ReadDateTime(PathOf(ident, true), def) : def;
}
void TUxFormPlacement::WriteDateTime(const std::string& ident, rtl::TDateTime value)
{
    if (FAppStorage && !ident.empty()) FAppStorage->WriteDateTime(PathOf(ident, false), value);
}

void TUxFormPlacement::EraseSections()
{
    if (FAppStorage) FAppStorage->DeleteSubTree(FAppStoragePath);
}

// The active control is stored only beside other options: with
// fpActiveControl alone nothing of the form is written.
void TUxFormPlacement::SaveWindowState()
{
    // A link's handler may free another link, or the form and this placement
    // with it.  Freed, not destroying: a save also runs from the form's
    // OnDestroy.
    const rtl::TFreeWatch self(this);
    TCustomForm* form = Form();
    if (form && FOptions != TPlacementOptions{TPlacementOption::fpActiveControl}) {
        StoreWindowPlacement(form, FAppStorage, FAppStoragePath, FOptions);
        if (self.Freed()) return;
        if (FOptions.Contains(TPlacementOption::fpActiveControl) && form->ActiveControl())
            WriteString("ActiveControl", form->ActiveControl()->Name());
        if (self.Freed()) return;
    }
    CallLinks(&TUxIniLink::SaveSettings, [&self] { return self.Freed(); });
}

void TUxFormPlacement::RestoreWindowState()
{
    // The form's handlers, or a link's, may free the form and this
    // placement with it: each next step only while it stands.
    const rtl::TFreeWatch self(this);
    if (TCustomForm* form = Form()) LoadWindowPlacement(form, FAppStorage, FAppStoragePath, FOptions);
    if (self.Gone()) return;
    CallLinks(&TUxIniLink::LoadSettings, [&self] { return self.Gone(); });
}

// Each link that is still tied to this placement when its turn comes (a
// link's handler may free another link), until stopped() tells that this
// placement is freed.  A freed link has left FLinks in its destructor.
void TUxFormPlacement::CallLinks(void (TUxIniLink::*step)(), const std::function<bool()>& stopped)
{
    const std::vector<TUxIniLink*> links = FLinks;
    for (TUxIniLink* link : links) {
        if (stopped()) return;
        if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) continue;
        (link->*step)();
    }
}

void TUxFormPlacement::DoSavePlacement()
{
    if (const auto handler = OnSavePlacement) handler(this);
}

void TUxFormPlacement::DoRestorePlacement()
{
    if (const auto handler = OnRestorePlacement) handler(this);
}

void TUxFormPlacement::SaveFormPlacement()
{
    if (!FAppStorage) return;
    ExpandFormName();
    // A caller's handler (these events, a link's) may free the form and this
    // placement with it: each next step only while it is not freed.
    const rtl::TFreeWatch self(this);
    // Saved whole or not at all: a raising handler or step (the caller's,
    // a linked component's) leaves the storage as it was.
    TUxCustomAppStorage::InWriteTransaction([this, &self] { SaveSteps(self); });
    if (self.Freed()) return;
    FSaved = true;
    if (AfterSavePlacement) AfterSavePlacement(this);
}

void TUxFormPlacement::SaveSteps(const rtl::TFreeWatch& self)
{
    if (BeforeSavePlacement) BeforeSavePlacement(this);
    if (self.Freed()) return;
    if (FVersionCheck != TUxFormPlacementVersionCheck::fpvcNocheck) WriteInteger("FormVersion", FVersion);
    if (self.Freed()) return;
    DoSavePlacement();
    if (self.Freed()) return;
    SaveWindowState();
}

void TUxFormPlacement::RestoreFormPlacement()
{
    if (FAppStorage) {
        ExpandFormName();
        FSaved = false;
        // A caller's handler (the storage's, these events, the form's as it
        // is placed, a link's) may free the form and this placement with it:
        // each next step only while it stands.
        const rtl::TFreeWatch self(this);
        const int stored = ReadInteger("FormVersion", 0);
        if (self.Gone()) return;
        bool proceed = FVersionCheck == TUxFormPlacementVersionCheck::fpvcNocheck ||
                       (FVersionCheck == TUxFormPlacementVersionCheck::fpvcCheckGreaterEqual && stored >= FVersion) ||
                       (FVersionCheck == TUxFormPlacementVersionCheck::fpvcCheckEqual && stored == FVersion);
        if (proceed) {
            if (BeforeRestorePlacement) BeforeRestorePlacement(this);
            if (self.Gone()) return;
            // A restore that began is done, also when a step or a linked
            // component's handler raised after the form was placed: the
            // form's next show does not place it again.
            auto restored = rtl::OnScopeExit([this, &self] {
                if (!self.Gone()) FRestored = true;
            });
            RestoreWindowState();
            if (self.Gone()) return;
            FRestored = true;
            DoRestorePlacement();
            if (self.Gone()) return;
            TCustomForm* form = Form();
            if (FOptions.Contains(TPlacementOption::fpActiveControl) && form) {
                auto* control = dynamic_cast<TWinControl*>(form->FindComponent(ReadString("ActiveControl", "")));
                if (control && control->CanFocus()) form->SetActiveControl(control);
                if (self.Gone()) return;
            }
            if (AfterRestorePlacement) AfterRestorePlacement(this);
            if (self.Gone()) return;
        }
        FRestored = true;
    }
    ResetMaximizedPosition();
}

void TUxFormPlacement::HookFormEvents()
{
    TCustomForm* form = Form();
    if (!form || FEventsHooked) return;
    FEventsHooked = true;
    FSaveFormShow = form->OnShow;
    FSaveFormCloseQuery = form->OnCloseQuery;
    FSaveFormDestroy = form->OnDestroy;
    FDefMaximize = form->BorderIcons().Contains(TBorderIcon::biMaximize);
    // The handlers only call members: a placement freed meanwhile puts the
    // form's own handlers back, which frees these closures while they run.
    form->OnShow = [this](rtl::TObject* sender) { FormShow(sender); };
    form->OnCloseQuery = [this](rtl::TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    form->OnDestroy = [this](rtl::TObject* sender) { FormDestroy(sender); };
    if (FPreventResize) ApplyPreventResize();
}

namespace {
// A step the form's events run: a raise from it goes to the application,
// named by the placement while it is not freed, and the event goes on.
template <typename Step>
void RunReporting(const rtl::TFreeWatch& placement, Step&& step)
{
    try {
        step();
    } catch (...) {
        if (Application) Application->HandleException(placement.Watched());
    }
}
} // namespace

// The restore's handlers may free this placement alone (the form's own
// handler is back in its place then: it still runs) or the form with it
// (nothing more runs).
void TUxFormPlacement::FormShow(rtl::TObject* sender)
{
    const rtl::TFreeWatch self(this);
    const rtl::TFreeWatch form(Form());
    const rtl::TNotifyEvent formShow = FSaveFormShow;
    if (IsActive() && !FRestored) RunReporting(self, [this] { RestoreFormPlacement(); });
    if (form.Gone()) return;
    if (formShow) formShow(sender);
}

void TUxFormPlacement::FormCloseQuery(rtl::TObject* sender, bool& canClose)
{
    const rtl::TFreeWatch self(this);
    const rtl::TFreeWatch form(Form());
    const gui::TCloseQueryEvent formCloseQuery = FSaveFormCloseQuery;
    if (formCloseQuery) formCloseQuery(sender, canClose);
    if (self.Gone() || form.Gone()) return;
    if (canClose && IsActive() && Form() && Form()->HandleAllocated())
        RunReporting(self, [this] { SaveFormPlacement(); });
}

// The form is on its way out here (and this placement with it): only a
// handler that deletes the placement itself frees it.
void TUxFormPlacement::FormDestroy(rtl::TObject* sender)
{
    const rtl::TFreeWatch self(this);
    const rtl::TNotifyEvent formDestroy = FSaveFormDestroy;
    if (IsActive() && !FSaved) RunReporting(self, [this] { SaveFormPlacement(); });
    if (formDestroy) formDestroy(sender);
}

void TUxFormPlacement::SetPreventResize(bool value)
{
    TCustomForm* form = Form();
    if (!form || value == FPreventResize) return;
    FPreventResize = value;
    // A streamed value is applied by Loaded, once the form's own border
    // icons are known (they tell whether the form had its maximize button).
    if (ComponentState().Contains(rtl::TComponentStateItem::csLoading)) return;
    // The form's handlers (its OnResize as it is placed) may free it and
    // this placement with it.
    const rtl::TFreeWatch self(this);
    ResetMaximizedPosition();
    if (!self.Gone()) ApplyPreventResize();
}

void TUxFormPlacement::ApplyPreventResize()
{
    TCustomForm* form = Form();
    if (!form || ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    if (FPreventResize) FDefMaximize = form->BorderIcons().Contains(TBorderIcon::biMaximize);
    const bool active = FActive;
    FActive = false;
    TBorderIcons icons = form->BorderIcons();
    if (FPreventResize || !FDefMaximize || form->BorderStyle() == TBorderStyle::bsDialog)
        icons.Exclude(TBorderIcon::biMaximize);
    else
        icons.Include(TBorderIcon::biMaximize);
    const rtl::TFreeWatch self(this);
    form->SetBorderIcons(icons);
    if (self.Gone()) return;
    FActive = active;
    if (!ComponentState().Contains(rtl::TComponentStateItem::csLoading)) UpdateWinHook();
}

void TUxFormPlacement::MinMaxChanged()
{
    const rtl::TFreeWatch self(this);
    ResetMaximizedPosition();
    if (!self.Gone() && !ComponentState().Contains(rtl::TComponentStateItem::csLoading)) UpdateWinHook();
}

void TUxFormPlacement::UpdateWinHook()
{
    TCustomForm* form = Form();
    if (!form || ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    const bool hook = FPreventResize || !FWinMinMaxInfo->DefaultMinMaxInfo();
    FWinHook->SetControl(hook ? form : nullptr);
    // The form asks its window procedure again: limits and maximised place.
    UpdateSizeLimits(form);
}

void TUxFormPlacement::WndMessage(rtl::TObject*, TMessage& msg, bool&)
{
    TCustomForm* form = Form();
    if (!form) return;
    if (FPreventResize) PreventResizeMessage(form, msg);
    else if (msg.Msg == WM_GETMINMAXINFO && msg.LParam) MinMaxInfoMessage(*reinterpret_cast<TMinMaxInfo*>(msg.LParam), msg);
}

void TUxFormPlacement::PreventResizeMessage(TCustomForm* form, TMessage& msg)
{
    switch (msg.Msg) {
    case WM_GETMINMAXINFO:
        // The size the form shows with.
        if (msg.LParam && form->HandleAllocated() && form->Visible()) {
            auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
            info->ptMinTrackSize = info->ptMaxTrackSize = TPoint(form->Width(), form->Height());
            msg.Result = 1;
        }
        break;
    case WM_NCHITTEST:
        // A fixed-size form offers no sizing border.
        if (msg.Result >= HTLEFT && msg.Result <= HTBOTTOMRIGHT) msg.Result = HTNOWHERE;
        break;
    case WM_INITMENUPOPUP:
        // The window menu (not a popup of the form's own menus).  The main
        // menu has nothing to add to it: its menus update their commands
        // themselves as they open.
        if (msg.LParamHi() != 0) {
            auto* menu = reinterpret_cast<HMENU>(msg.WParam);
            EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
            msg.Result = 1;
        }
        break;
    default: break;
    }
}

void TUxFormPlacement::MinMaxInfoMessage(TMinMaxInfo& info, TMessage& msg)
{
    const TUxWinMinMaxInfo& m = *FWinMinMaxInfo;
    if (m.DefaultMinMaxInfo()) {
        info.ptMaxPosition = TPoint(0, 0);
    } else {
        auto set = [](int value, int& target) { if (value != 0) target = value; };
        set(m.MinTrackWidth(), info.ptMinTrackSize.X);
        set(m.MinTrackHeight(), info.ptMinTrackSize.Y);
        set(m.MaxTrackWidth(), info.ptMaxTrackSize.X);
        set(m.MaxTrackHeight(), info.ptMaxTrackSize.Y);
        set(m.MaxSizeWidth(), info.ptMaxSize.X);
        set(m.MaxSizeHeight(), info.ptMaxSize.Y);
        set(m.MaxPosLeft(), info.ptMaxPosition.X);
        set(m.MaxPosTop(), info.ptMaxPosition.Y);
    }
    msg.Result = 1;
}

void TUxFormPlacement::ResetMaximizedPosition()
{
    TCustomForm* form = Form();
    if (!form || !form->HandleAllocated() || ComponentState().Contains(rtl::TComponentStateItem::csLoading) ||
        FPreventResize || !FWinMinMaxInfo->DefaultMinMaxInfo())
        return;
    TWindowPlacement p = GetWindowPlacement(form);
    p.ShowCmd = -1;  // the state stays as it is
    TPoint border(0, 0);
    switch (form->BorderStyle()) {
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsToolWindow: border = TPoint(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)); break;
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin: border = TPoint(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)); break;
    case TBorderStyle::bsDialog: border = TPoint(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)); break;
    default: break;
    }
    p.MaxPosition = TPoint(-border.X, -border.Y);
    p.NormalPosition = TRect();  // the bounds stay too
    SetWindowPlacement(form, p);
}

} // namespace dbgrids
