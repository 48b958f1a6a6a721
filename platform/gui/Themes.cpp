// The theme service on Qt: parts are drawn with the application style's
// primitives (bevel panels, arrows, check and radio indicators, title-bar
// buttons); the states map onto the style's enabled, hover and sunken flags.

#include "platform/gui/Themes.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <map>

#include "platform/gui/Controls.h"
#include "platform/gui/GraphicsQt.h"

namespace gui {

namespace {

// Numbered from 1; each open theme handle maps to one of these classes, which picks how DrawPart
// paints.
enum class ThemeClass { Button = 1, ComboBox, Spin, Window, Header };

// The state shared by every entry point here. Handle counters only grow from 1, so handles are
// never reused and 0 can stand for failure in OpenImpl and LoadThemeLibrary.
struct ServiceState {
    bool installed = true;
    std::string missingProc;   // a function the service does not export
    bool active = true;
    std::string scheme = "NormalColor";
    // Open theme handles and their class; a handle stays valid until CloseImpl erases it.
    std::map<HTHEME, ThemeClass> open;
    HTHEME nextTheme = 1;
    std::map<HTHEMELIB, bool> libraries;
    HTHEMELIB nextLibrary = 1;
};

// Never destroyed: theme bindings held in other units' statics close their
// libraries while the program exits, in an order no unit controls.
ServiceState& State()
{
    static ServiceState* s = new ServiceState;
    return *s;
}

// Matches the whole name, ignoring ASCII case only: "BUTTON" matches, but " button" with a space
// does not.
bool ClassOf(const std::string& name, ThemeClass& out)
{
    std::string n;
    // Adding 32 maps 'A'..'Z' onto 'a'..'z'; other bytes pass through unchanged.
    for (char ch : name) n += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (n == "button") out = ThemeClass::Button;
    else if (n == "combobox") out = ThemeClass::ComboBox;
    else if (n == "spin") out = ThemeClass::Spin;
    else if (n == "window") out = ThemeClass::Window;
    else if (n == "header") out = ThemeClass::Header;
    else return false;
    return true;
}

// State numbers shared by the parts drawn here: 1 normal, 2 hot, 3 pressed,
// 4 disabled (5 default or focused for push buttons).
QStyle::State StyleState(int stateId)
{
    // Traced: 3 gives Enabled|Sunken|On, 4 gives Raised without Enabled, 5 gives
    // Enabled|Raised|HasFocus. Any other number, 0 included, is treated as normal: Enabled|Raised.
    QStyle::State s = QStyle::State_None;
    if (stateId != 4) s |= QStyle::State_Enabled;
    if (stateId == 2) s |= QStyle::State_MouseOver;
    if (stateId == 3) s |= QStyle::State_Sunken | QStyle::State_On;
    else s |= QStyle::State_Raised;
    if (stateId == 5) s |= QStyle::State_HasFocus;
    return s;
}

void Bevel(QStyle* style, QPainter* p, const QRect& r, int stateId)
{
    QStyleOptionButton o;
    o.rect = r;
    o.state = StyleState(stateId);
    o.palette = QApplication::palette();
    style->drawControl(QStyle::CE_PushButtonBevel, &o, p, nullptr);
}

void Arrow(QStyle* style, QPainter* p, const QRect& r, int stateId, QStyle::PrimitiveElement arrow)
{
    QStyleOption o;
    // Inset 2 pixels on each side so the arrow sits inside the bevel; a pressed arrow shifts by
    // (1,1) to look pushed in.
    o.rect = r.adjusted(2, 2, -2, -2);
    if (stateId == 3) o.rect.translate(1, 1);
    o.state = StyleState(stateId);
    o.palette = QApplication::palette();
    style->drawPrimitive(arrow, &o, p, nullptr);
}

void DrawPart(ThemeClass cls, QPainter* p, const QRect& r, int partId, int stateId)
{
    QStyle* style = QApplication::style();
    switch (cls) {
    case ThemeClass::Button:
        if (partId == 2 || partId == 3) {
            // Radio button and check box: states 1-4 unchecked, 5-8 checked,
            // 9-12 (check box) mixed; each as normal, hot, pressed, disabled.
            QStyleOptionButton o;
            o.rect = r;
            // Folds the 12 states onto the four looks. For example, stateId 7 gives (6 % 4) + 1 =
            // 3, pressed and checked; stateId 10 on a check box gives 2, hot and mixed. On a radio
            // button, stateId 10 is drawn checked.
            const int s = (stateId - 1) % 4 + 1;
            // The pressed state sets State_On, which would mark the indicator as checked, so it is
            // cleared here and the check state is set on the next line.
            o.state = StyleState(s) & ~QStyle::State_On;
            o.state |= stateId > 8 && partId == 3 ? QStyle::State_NoChange
                       : stateId > 4              ? QStyle::State_On
                                                  : QStyle::State_Off;
            o.palette = QApplication::palette();
            // Disabled indicators take the palette's disabled colours, not only the missing
            // Enabled flag.
            if (s == 4) o.palette.setCurrentColorGroup(QPalette::Disabled);
            style->drawPrimitive(partId == 2 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                 &o, p, nullptr);
            if (s == 2) {
                // Hot: the outline in the highlight colour, drawn here since
                // a style need not have a hover look for these parts.
                p->save();
                // Antialiasing only for the radio's ellipse; the check box's rectangle stays on
                // whole pixels.
                p->setRenderHint(QPainter::Antialiasing, partId == 2);
                p->setPen(QPen(o.palette.color(QPalette::Highlight), 1));
                p->setBrush(Qt::NoBrush);
                // Shrunk by one so the 1-pixel pen stays inside r; the ellipse is also inset by
                // half a pixel so its pen is centred on pixels.
                const QRect f = r.adjusted(0, 0, -1, -1);
                if (partId == 2) p->drawEllipse(QRectF(f).adjusted(0.5, 0.5, -0.5, -0.5));
                else p->drawRect(f);
                p->restore();
            }
        } else {
            Bevel(style, p, r, stateId);
        }
        break;
    case ThemeClass::ComboBox:
        Bevel(style, p, r, stateId);
        Arrow(style, p, r, stateId, QStyle::PE_IndicatorArrowDown);
        break;
    case ThemeClass::Spin: {
        Bevel(style, p, r, stateId);
        const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
                                                   QStyle::PE_IndicatorArrowRight, QStyle::PE_IndicatorArrowLeft};
        // partId 1 to 4 choose up, down, right or left; any other partId falls back to up.
        Arrow(style, p, r, stateId, arrows[(partId >= 1 && partId <= 4 ? partId : 1) - 1]);
        break;
    }
    case ThemeClass::Window: {
        // 1 caption; 15 minimise, 17 maximise, 18 close, 21 restore; others
        // a plain bevel.
        if (partId == 1) {
            QStyleOptionTitleBar o;
            o.rect = r;
            o.state = StyleState(stateId) | QStyle::State_Active;
            o.palette = QApplication::palette();
            o.titleBarState = Qt::WindowActive;
            o.subControls = QStyle::SC_TitleBarLabel;
            style->drawComplexControl(QStyle::CC_TitleBar, &o, p, nullptr);
            break;
        }
        Bevel(style, p, r, stateId);
        QStyle::StandardPixmap sp = QStyle::SP_TitleBarCloseButton;
        if (partId == 15) sp = QStyle::SP_TitleBarMinButton;
        else if (partId == 17) sp = QStyle::SP_TitleBarMaxButton;
        else if (partId == 21) sp = QStyle::SP_TitleBarNormalButton;
        else if (partId != 18) break;
        const QIcon icon = style->standardIcon(sp);
        // The icon is square: the shorter side less 4, at least 1. For example, a 20x16 rectangle
        // gives d = 12, placed at offset (4, 2).
        const int d = std::max(1, std::min(r.width(), r.height()) - 4);
        icon.paint(p, QRect(r.x() + (r.width() - d) / 2, r.y() + (r.height() - d) / 2, d, d), Qt::AlignCenter,
                   stateId == 4 ? QIcon::Disabled : QIcon::Normal);
        break;
    }
    case ThemeClass::Header: {
        // Drawn here rather than by the style, whose header sections look
        // the same in every state: 0 the root (the area no item covers), 1
        // an item, in a light vertical gradient with its right and bottom
        // edges; hot items turn pale blue, pressed ones deeper blue.
        QColor top(0xFC, 0xFC, 0xFC), bottom(0xEA, 0xEA, 0xEA), edge(0xD5, 0xD5, 0xD5);
        // The hot and pressed colours apply only to items; the root keeps the grey gradient in
        // every state.
        if (partId != 0 && stateId == 2) top = QColor(0xE3, 0xF7, 0xFF), bottom = QColor(0xBD, 0xED, 0xFF);
        if (partId != 0 && stateId == 3) top = QColor(0xBC, 0xE4, 0xF9), bottom = QColor(0x8D, 0xD6, 0xF7);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p->fillRect(r, g);
        if (partId != 0) {
            p->setPen(edge);
            p->drawLine(r.right(), r.top(), r.right(), r.bottom());
            p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        break;
    }
    }
}

// Takes the first recognised name in a ';'-separated list, so "Foo;Spin;Button" opens Spin. It
// returns 0 when the service is not installed or not active, and also for an empty or wholly
// unknown list.
HTHEME OpenImpl(const TWinControl*, const std::string& classList)
{
    ServiceState& s = State();
    if (!s.installed || !s.active) return 0;
    std::size_t start = 0;
    // Using <= lets a final empty segment be tried; after the last segment start becomes size + 1
    // and the loop ends.
    while (start <= classList.size()) {
        std::size_t end = classList.find(';', start);
        if (end == std::string::npos) end = classList.size();
        ThemeClass cls;
        if (ClassOf(classList.substr(start, end - start), cls)) {
            // Every open yields a fresh handle, even for a class already open, so each handle
            // needs its own CloseImpl.
            HTHEME h = s.nextTheme++;
            s.open[h] = cls;
            return h;
        }
        start = end + 1;
    }
    return 0;
}

bool DrawImpl(HTHEME theme, TCanvas& canvas, int partId, int stateId, const TRect& r, const TRect* clip)
{
    auto it = State().open.find(theme);
    // An unknown or closed handle, or an empty rectangle, draws nothing and reports false.
    if (it == State().open.end() || r.Width() <= 0 || r.Height() <= 0) return false;
    if (!CanvasAccess::Begin(canvas)) return false;
    QPainter* p = canvas.Data().painter;
    // save/restore keeps this clip and the pens set in DrawPart from affecting the canvas's later
    // drawing.
    p->save();
    // IntersectClip narrows any clip the canvas already has, so drawing never reaches outside
    // either one.
    if (clip) p->setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()), Qt::IntersectClip);
    DrawPart(it->second, p, QRect(r.Left, r.Top, r.Width(), r.Height()), partId, stateId);
    p->restore();
    return true;
}

// False for a handle that is not open, including a second close of the same handle.
bool CloseImpl(HTHEME theme) { return State().open.erase(theme) > 0; }

bool ActiveImpl() { return State().installed && State().active; }

bool NameImpl(std::string& fileName, std::string& colorName, std::string& sizeName)
{
    // When inactive, the outputs are left untouched.
    if (!ActiveImpl()) return false;
    fileName = "Tolmira.style";
    colorName = State().scheme;
    sizeName = "NormalSize";
    return true;
}

} // namespace

HTHEME OpenThemeData(const TWinControl* window, const std::string& classList) { return OpenImpl(window, classList); }
bool DrawThemeBackground(HTHEME theme, TCanvas& canvas, int partId, int stateId, const TRect& r, const TRect* clip)
{
    return DrawImpl(theme, canvas, partId, stateId, r, clip);
}
bool CloseThemeData(HTHEME theme) { return CloseImpl(theme); }
bool IsThemeActive() { return ActiveImpl(); }
bool GetCurrentThemeName(std::string& fileName, std::string& colorName, std::string& sizeName)
{
    return NameImpl(fileName, colorName, sizeName);
}

// Each call returns a new handle that counts towards ThemeLibraryRefCount until FreeThemeLibrary
// removes it.
HTHEMELIB LoadThemeLibrary()
{
    ServiceState& s = State();
    if (!s.installed) return 0;
    HTHEMELIB h = s.nextLibrary++;
    s.libraries[h] = true;
    return h;
}

// Freeing an unknown or already freed handle changes nothing.
void FreeThemeLibrary(HTHEMELIB library) { State().libraries.erase(library); }

// The returned pointer is one of the Impl functions cast to ThemeProc, so a caller must cast it
// back to that function's own signature before calling it.
ThemeProc FindThemeProc(HTHEMELIB library, const std::string& name)
{
    if (!State().libraries.count(library)) return nullptr;
    // A name set through SetThemeProcMissing is withheld as if the library lacked it; an empty
    // name withholds nothing.
    if (!State().missingProc.empty() && name == State().missingProc) return nullptr;
    if (name == "OpenThemeData") return reinterpret_cast<ThemeProc>(&OpenImpl);
    if (name == "CloseThemeData") return reinterpret_cast<ThemeProc>(&CloseImpl);
    if (name == "DrawThemeBackground") return reinterpret_cast<ThemeProc>(&DrawImpl);
    if (name == "IsThemeActive") return reinterpret_cast<ThemeProc>(&ActiveImpl);
    if (name == "GetCurrentThemeName") return reinterpret_cast<ThemeProc>(&NameImpl);
    return nullptr;
}

int ThemeLibraryRefCount() { return static_cast<int>(State().libraries.size()); }

namespace {
// Windows learn of a change of the active style or its colour scheme.
void NoticeThemeChange(bool changed)
{
    // Windows are sent WM_THEMECHANGED only on a real change, so repeated settings to the same
    // value send nothing.
    if (changed) SendMessageToAllWindows(WM_THEMECHANGED);
}
} // namespace

void SetThemeServiceInstalled(bool installed) { State().installed = installed; }
// An empty name clears the setting, so every procedure is found again.
void SetThemeProcMissing(const std::string& name) { State().missingProc = name; }
void SetThemeActive(bool active)
{
    const bool changed = State().active != active;
    State().active = active;
    NoticeThemeChange(changed);
}
void SetThemeColorScheme(const std::string& name)
{
    const bool changed = State().scheme != name;
    State().scheme = name;
    // While themes are inactive a new scheme changes nothing drawn, so no message is sent.
    NoticeThemeChange(changed && State().active);
}
void ResetThemeService()
{
    // Only the active flag and the scheme decide whether windows are told; restoring installed or
    // missingProc alone sends no message.
    const bool changed = !State().active || State().scheme != "NormalColor";
    State().installed = true;
    State().missingProc.clear();
    State().active = true;
    State().scheme = "NormalColor";
    NoticeThemeChange(changed);
}

} // namespace gui
