// grddd: the grid's drop target, drop source, source data and the drag loop.
#include "gridbase/grddd.h"

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

namespace {

// Off until SetRTFDragDrop turns it on. It controls both offering rich text (QueryGetData) and
// taking it (DragEnter, Deliver).
bool gRTFDragDrop = false;

// Registered before any drag can start, so no drag offers format 0.
const gui::TClipboardFormat gColFormat = gui::RegisterClipboardFormat("Grid Column");
const gui::TClipboardFormat gRTFFormat = gui::RegisterClipboardFormat("Rich Text Format");
const gui::TClipboardFormat gURLFormat = gui::RegisterClipboardFormat("UniformResourceLocator");

// Maps each registered grid window to its drop target. The drag loop finds targets here, and a
// target missing from the map gets no further calls.
std::map<gui::TWinControl*, TGRDDropTarget*>& Targets()
{
    static std::map<gui::TWinControl*, TGRDDropTarget*> targets;
    return targets;
}

// Copies the bytes and appends a single 0, so "ab" becomes the three bytes a, b, 0.
std::vector<uint8_t> ZeroTerminated(const std::string& s)
{
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

} // namespace

// Uses the format registered at start, and registers it again when that value is 0.
gui::TClipboardFormat CF_GRIDCOLUMN() { return gColFormat ? gColFormat : gui::RegisterClipboardFormat("Grid Column"); }
gui::TClipboardFormat CF_RICHTEXT() { return gRTFFormat ? gRTFFormat : gui::RegisterClipboardFormat("Rich Text Format"); }
gui::TClipboardFormat CF_URL()
{
    return gURLFormat ? gURLFormat : gui::RegisterClipboardFormat("UniformResourceLocator");
}

void SetRTFDragDrop(bool value) { gRTFDragDrop = value; }
bool RTFDragDrop() { return gRTFDragDrop; }

// Ctrl forces a copy. Without Ctrl, COPY|MOVE gives MOVE and COPY alone gives COPY. COPY comes
// back even when the allowed set lacks it, and RunDrag masks the result with okEffects.
int DropEffectForKeys(gui::TShiftState shift, int allowed)
{
    if (shift.Contains(gui::TShiftStateItem::ssCtrl)) return gui::DROPEFFECT_COPY;
    if (allowed & gui::DROPEFFECT_MOVE) return gui::DROPEFFECT_MOVE;
    return gui::DROPEFFECT_COPY;
}

// --- source format enumerator -------------------------------------------------

HRESULT TSourceEnumFormatEtc::Next(int count, TFormatEtc* formats, int* fetched)
{
    // The order fixes what each index means. A non-column object stops after three entries. Rich
    // text is listed whatever the RTF switch says; ToDataObject skips any format GetData refuses.
    const gui::TClipboardFormat list[4] = {gui::CF_TEXT, gui::CF_UNICODETEXT, CF_RICHTEXT(), CF_GRIDCOLUMN()};
    int n = 0;
    // Example: count 2 with FIndex at 2 of 3 fills one entry, sets fetched to 1 and returns
    // S_FALSE.
    while (n < count && FIndex < EntryCount()) {
        formats[n] = TFormatEtc{};
        formats[n].cfFormat = list[FIndex];
        ++n;
        ++FIndex;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT TSourceEnumFormatEtc::Skip(int count)
{
    // Skipping past the end clamps the position to the end and reports S_FALSE.
    FIndex += count;
    if (FIndex > EntryCount()) {
        FIndex = EntryCount();
        return S_FALSE;
    }
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Reset()
{
    FIndex = 0;
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Clone(std::unique_ptr<TSourceEnumFormatEtc>& enumFmt) const
{
    // The clone starts at this enumerator's current position.
    enumFmt = std::make_unique<TSourceEnumFormatEtc>(FHasCol, FIndex);
    return S_OK;
}

// --- source data ---------------------------------------------------------------

TSourceDataObject::TSourceDataObject(std::string text, std::string rtf, int colIndex)
    : textdata(std::move(text)), rtfdata(std::move(rtf)), scolidx(colIndex)
{
}

HRESULT TSourceDataObject::QueryGetData(const TFormatEtc& f) const
{
    // Only the content aspect in a memory block is served; anything else is refused before the
    // format is looked at.
    if (f.dwAspect != DVASPECT_CONTENT || f.tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
    // Empty text offers no text format at all, so a column drag, built with empty text, answers
    // only the column format.
    if (!textdata.empty()) {
        if (f.cfFormat == gui::CF_TEXT || f.cfFormat == gui::CF_UNICODETEXT) return S_OK;
        if (f.cfFormat == CF_RICHTEXT() && gRTFDragDrop) return S_OK;
    }
    // -1 marks an object without a column.
    if (scolidx != -1 && f.cfFormat == CF_GRIDCOLUMN()) return S_OK;
    return DV_E_FORMATETC;
}

HRESULT TSourceDataObject::GetData(const TFormatEtc& f, TStgMedium& medium) const
{
    // The medium is cleared first, so a refused request leaves it empty.
    medium = TStgMedium{};
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    std::vector<uint8_t> block;
    if (f.cfFormat == gui::CF_TEXT) {
        block = ZeroTerminated(textdata);
    } else if (f.cfFormat == gui::CF_UNICODETEXT) {
        // The UTF-8 text is converted to UTF-16. The block holds two bytes per unit plus a
        // two-byte zero, so "ab" gives 6 bytes.
        const std::u16string w = rtl::UTF8ToUTF16(textdata);
        block.resize(2 * (w.size() + 1), 0);
        std::memcpy(block.data(), w.data(), 2 * w.size());
    } else if (f.cfFormat == CF_RICHTEXT()) {
        block = ZeroTerminated(rtfdata);
    } else {
        // The index is copied as 4 bytes in the machine's byte order; TEnumFormats::Col reads it
        // back the same way.
        const int32_t col = scolidx;
        block.resize(4);
        std::memcpy(block.data(), &col, 4);
    }
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = std::move(block);
    return S_OK;
}

HRESULT TSourceDataObject::GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc& out) const
{
    // The output's ptd is cleared even though the call answers not implemented.
    out.ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT TSourceDataObject::EnumFormatEtc(int direction, std::unique_ptr<TSourceEnumFormatEtc>& enumFormatEtc) const
{
    // Only reading directions are enumerated; any other direction yields no enumerator.
    if (direction != DATADIR_GET) {
        enumFormatEtc.reset();
        return E_NOTIMPL;
    }
    enumFormatEtc = std::make_unique<TSourceEnumFormatEtc>(scolidx != -1);
    return S_OK;
}

HRESULT TSourceDataObject::EnumDAdvise(void*& enumAdvise) const
{
    enumAdvise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

gui::TDataObject TSourceDataObject::ToDataObject() const
{
    gui::TDataObject data;
    std::unique_ptr<TSourceEnumFormatEtc> formats;
    EnumFormatEtc(DATADIR_GET, formats);
    TFormatEtc f;
    // Walks the formats one at a time and skips any that GetData refuses. Both text formats go
    // through SetText, as the UTF-8 string rather than as their blocks. Rich text goes as its
    // zero-terminated bytes and the column as its 4-byte block.
    while (formats->Next(1, &f, nullptr) == S_OK) {
        TStgMedium m;
        if (GetData(f, m) != S_OK) continue;
        if (f.cfFormat == gui::CF_TEXT || f.cfFormat == gui::CF_UNICODETEXT) data.SetText(textdata);
        else if (f.cfFormat == CF_RICHTEXT()) data.SetData(f.cfFormat, ZeroTerminated(rtfdata));
        else data.SetData(f.cfFormat, m.hGlobal);
    }
    return data;
}

// --- target-side reader ----------------------------------------------------------

TEnumFormats::TEnumFormats(const gui::TDataObject& data) : FData(data) {}

bool TEnumFormats::HasText() const
{
    if (!FData.HasText()) return false;
    // With no files in the drag, any text counts.
    if (!FData.HasFiles()) return true;
    // A file drag shows its file addresses as text too; that is no text.
    const std::string text = FData.Text();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line counts as text unless it is empty or starts with "file:". A trailing carriage
        // return is stripped first, so lines ending in CR LF are read correctly. One file line
        // followed by a line "hello" therefore counts as text.
        if (!line.empty() && line.rfind("file:", 0) != 0) return true;
        start = end + 1;
    }
    return false;
}
bool TEnumFormats::HasFile() const { return FData.HasFiles(); }
bool TEnumFormats::HasRTF() const { return FData.HasFormat(CF_RICHTEXT()); }
bool TEnumFormats::HasCol() const { return FData.HasFormat(CF_GRIDCOLUMN()); }
bool TEnumFormats::HasURL() const { return FData.HasFormat(CF_URL()); }

std::string TEnumFormats::Text() const { return HasText() ? FData.Text() : std::string(); }

std::string TEnumFormats::RTF() const
{
    if (!HasRTF()) return {};
    const std::vector<uint8_t> b = FData.Data(CF_RICHTEXT());
    std::string s(b.begin(), b.end());
    // The block is cut at its first zero byte, which drops the terminator and anything after it.
    const std::size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

int TEnumFormats::Col() const
{
    if (!HasCol()) return -1;
    const std::vector<uint8_t> b = FData.Data(CF_GRIDCOLUMN());
    // A block shorter than four bytes is unreadable and answers -1, the same as a missing format.
    if (b.size() < 4) return -1;
    int32_t col = 0;
    std::memcpy(&col, b.data(), 4);
    return col;
}

bool TEnumFormats::FormatFiles()
{
    FFiles.Clear();
    for (const std::string& f : FData.Files()) {
        // An empty name ends the list, and any names after it are not taken.
        if (f.empty()) break;
        FFiles.Add(f);
    }
    return FFiles.Count() > 0;
}

// --- drop target -------------------------------------------------------------------

int TGRDDropTarget::DragEnter(const gui::TDataObject& data, gui::TShiftState shift, gui::TPoint, int allowed)
{
    TEnumFormats formats(data);
    // A drag is acceptable when any offered format matches a kind this target takes. Rich text
    // counts only when the RTF switch is on and text is accepted.
    FOk = (formats.HasText() && FAcceptText) || (formats.HasFile() && FAcceptFiles) ||
          (formats.HasRTF() && gRTFDragDrop && FAcceptText) || (formats.HasCol() && FAcceptCols) ||
          (formats.HasURL() && FAcceptURLs);
    // The offered formats are recorded whether or not the drag is accepted, so that DragMouseMove
    // can see them.
    FDropFormats = {};
    if (formats.HasText()) FDropFormats.Include(TDropFormat::dfText);
    if (formats.HasFile()) FDropFormats.Include(TDropFormat::dfFile);
    if (formats.HasRTF()) FDropFormats.Include(TDropFormat::dfRTF);
    if (formats.HasCol()) FDropFormats.Include(TDropFormat::dfCol);
    if (formats.HasURL()) FDropFormats.Include(TDropFormat::dfURL);
    const int effect = FOk ? DropEffectForKeys(shift, allowed) : gui::DROPEFFECT_NONE;
    DragMouseEnter();
    return effect;
}

int TGRDDropTarget::DragOver(gui::TShiftState shift, gui::TPoint pt, int allowed)
{
    // The handler can veto through allow. Since allow starts false when FOk is false, a handler
    // cannot make an unacceptable drag acceptable. A veto leaves FOk alone, so a later move can
    // allow the drop again.
    const int effect = FOk ? DropEffectForKeys(shift, allowed) : gui::DROPEFFECT_NONE;
    bool allow = effect != gui::DROPEFFECT_NONE;
    DragMouseMove(pt, allow, FDropFormats);
    return allow ? effect : gui::DROPEFFECT_NONE;
}

void TGRDDropTarget::DragLeave() { DragMouseLeave(); }

int TGRDDropTarget::Drop(const gui::TDataObject& data, gui::TShiftState shift, gui::TPoint pt, int allowed)
{
    // Whether the drag is acceptable was settled in DragEnter; an unacceptable drag delivers
    // nothing.
    if (!FOk) return gui::DROPEFFECT_NONE;
    TEnumFormats formats(data);
    // A handler a delivery calls may free the window and this target with
    // it: nothing more is delivered, and the source keeps its data.
    const std::shared_ptr<const bool> freed = FFreed;
    const bool taken = Deliver(formats, pt);
    // The shared flag stays readable after the target is destroyed, so a handler that freed it
    // yields no effect.
    return taken && !*freed ? DropEffectForKeys(shift, allowed) : gui::DROPEFFECT_NONE;
}

// A column goes to a target that takes columns.  Otherwise the text that
// made the drag acceptable arrives, then the files; a URL goes to a target
// that takes URLs as a URL only (not delivered as text first).
bool TGRDDropTarget::Deliver(TEnumFormats& formats, gui::TPoint pt)
{
    const std::shared_ptr<const bool> freed = FFreed;
    // A column returns at once, and no other format is delivered with it.
    if (formats.HasCol() && FAcceptCols) return DropCol(pt, formats.Col());
    const bool url = formats.HasURL() && FAcceptURLs;
    bool taken = false;
    // Rich text is preferred over plain text when the switch is on. A URL the target takes
    // suppresses both.
    if (!url && formats.HasRTF() && gRTFDragDrop) taken = DropRTF(pt, formats.RTF());
    else if (!url && formats.HasText()) taken = DropText(pt, formats.Text());
    if (*freed) return false;
    // Files come after the text. The handler is called before the ||, so it runs even when the
    // text was already taken.
    if (formats.HasFile() && formats.FormatFiles()) taken = DropFiles(pt, formats.Files()) || taken;
    if (*freed) return false;
    // The URL handler receives the drag's text. Text() is empty when HasText finds only file
    // lines.
    if (url) taken = DropURL(pt, formats.Text()) || taken;
    return taken && !*freed;
}

// --- drop source ---------------------------------------------------------------------

HRESULT TGRDDropSource::QueryContinueDrag(bool escapePressed, gui::TShiftState keys)
{
    HRESULT result = S_OK;
    // Escape cancels before anything else is checked. A released left button drops, after
    // DragEnded; otherwise the drag goes on. QueryDrag runs in all three cases.
    if (escapePressed) {
        result = DRAGDROP_S_CANCEL;
    } else if (!keys.Contains(gui::TShiftStateItem::ssLeft)) {
        DragEnded();
        result = DRAGDROP_S_DROP;
    }
    QueryDrag();
    return result;
}

HRESULT TGRDDropSource::GiveFeedback(int effect)
{
    // Remembered for RunDrag, which reports a cancel when the last feedback showed no acceptable
    // target.
    FNoAccept = effect == gui::DROPEFFECT_NONE;
    CurrentEffect(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// --- registration and the drag loop ---------------------------------------------------

void RegisterGridDropTarget(gui::TWinControl* window, TGRDDropTarget* target)
{
    // Registering a window again replaces its target in the map.
    Targets()[window] = target;
    gui::RegisterDragDrop(window, target);  // drags from other programs
}

void RevokeGridDropTarget(gui::TWinControl* window)
{
    // Only a window found in the map is revoked, so an unknown window changes nothing.
    if (Targets().erase(window)) gui::RevokeDragDrop(window);
}

TDragInputState TDragInput::Poll()
{
    TDragInputState s;
    // Handling messages can free the source, so it is watched across ProcessMessages. A null
    // Source is never reported as gone.
    const rtl::TFreeWatch source(Source);
    gui::Application->ProcessMessages();
    if (Source && source.Gone()) {
        Source = nullptr;
        s.SourceGone = true;
        return s;
    }
    // The pointer and keys are read about a hundred times a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s.ScreenPos = gui::GetCursorPos();
    // GetKeyState returns a negative value while the key is down.
    s.LeftDown = gui::GetKeyState(gui::VK_LBUTTON) < 0;
    s.Escape = gui::GetKeyState(gui::VK_ESCAPE) < 0;
    s.Shift = gui::GetShiftState();
    return s;
}

namespace {

// Whether the target is still registered (its window was not freed).
bool Registered(const TGRDDropTarget* target)
{
    // A linear search by value, because the map is keyed by window, not by target.
    for (const auto& [window, t] : Targets())
        if (t == target) return true;
    return false;
}

// The registered window under the point, and the point in its client area.
TGRDDropTarget* TargetAt(gui::TPoint screen, gui::TPoint& client)
{
    // Climbs from the control under the point through its parents, skipping controls that are not
    // windows. A child control of a registered grid therefore finds the grid's target.
    for (gui::TControl* c = gui::FindDragTarget(screen, false); c; c = c->Parent()) {
        auto* win = dynamic_cast<gui::TWinControl*>(c);
        if (!win) continue;
        auto it = Targets().find(win);
        if (it != Targets().end()) {
            client = win->ScreenToClient(screen);
            return it->second;
        }
    }
    return nullptr;
}

// Each step polls the input and forgets a current target that was revoked. It ends the drag if the
// source was freed, then asks the source whether to go on. It either drops, or sends enter, leave
// or over to the target under the pointer.
HRESULT RunDrag(TGRDDropSource* source, const TSourceDataObject& object, int okEffects, int& effect,
                TDragInput* input)
{
    TDragInput standard;
    if (!input) input = &standard;
    const gui::TDataObject data = object.ToDataObject();
    TGRDDropTarget* current = nullptr;
    int lastEffect = gui::DROPEFFECT_NONE;
    HRESULT result = DRAGDROP_S_CANCEL;
    effect = gui::DROPEFFECT_NONE;
    // Handling the messages (or the input's own steps) may close windows:
    // the source's control, or the target under the pointer.
    rtl::TComponent* sourceControl = source ? source->SourceControl() : nullptr;
    const rtl::TFreeWatch sourceAlive(sourceControl);
    // A drag without a source control never ends this way.
    auto sourceGone = [&] { return sourceControl && sourceAlive.Gone(); };
    for (;;) {
        input->Source = sourceControl;
        const TDragInputState st = input->Poll();
        // A target revoked while messages ran gets no further calls, not even DragLeave.
        if (current && !Registered(current)) current = nullptr;
        if (st.SourceGone || sourceGone()) {
            input->Source = nullptr;
            if (current) current->DragLeave();
            return DRAGDROP_S_CANCEL;
        }
        gui::TShiftState keys = st.Shift;
        // The left-button bit is rebuilt from this step's poll, so QueryContinueDrag sees the
        // button as it was read now.
        if (st.LeftDown) keys.Include(gui::TShiftStateItem::ssLeft);
        else keys.Exclude(gui::TShiftStateItem::ssLeft);
        const HRESULT query = source ? source->QueryContinueDrag(st.Escape, keys) : S_OK;
        if (query == DRAGDROP_S_CANCEL) {
            if (current) current->DragLeave();
            result = DRAGDROP_S_CANCEL;
            break;
        }
        gui::TPoint client;
        TGRDDropTarget* target = TargetAt(st.ScreenPos, client);
        if (query == DRAGDROP_S_DROP) {
            // Only the target the pointer stayed over, whose last answer allowed an effect, gets
            // Drop. A release over another window, or after a NONE answer, only sends DragLeave.
            // The returned effect is masked by okEffects.
            if (current && current == target && lastEffect != gui::DROPEFFECT_NONE) {
                effect = current->Drop(data, keys, client, okEffects) & okEffects;
                result = DRAGDROP_S_DROP;
            } else if (current) {
                current->DragLeave();
            }
            break;
        }
        int e = gui::DROPEFFECT_NONE;
        // Moving to a new target sends DragLeave to the old one before DragEnter to the new one;
        // staying on the same target sends DragOver.
        if (target != current) {
            if (current) current->DragLeave();
            current = target;
            if (current) e = current->DragEnter(data, keys, client, okEffects);
        } else if (current) {
            e = current->DragOver(keys, client, okEffects);
        }
        // Masking keeps effects outside okEffects out of the feedback: MOVE from DragEnter with
        // okEffects COPY becomes NONE.
        lastEffect = e & okEffects;
        if (source) source->GiveFeedback(lastEffect);
    }
    // Cleared so the input stops watching the source once the loop is over.
    input->Source = nullptr;
    if (source && !sourceGone() && source->NoAccept()) return DRAGDROP_S_CANCEL;
    return result;
}

} // namespace

HRESULT RunTextDragDrop(TGRDDropSource* dropSource, const std::string& text, const std::string& rtf, int okEffects,
                        int& effect, TDragInput* input)
{
    // -1 marks no column, so only the text formats are offered.
    return RunDrag(dropSource, TSourceDataObject(text, rtf, -1), okEffects, effect, input);
}

HRESULT RunColumnDragDrop(TGRDDropSource* dropSource, int column, int okEffects, int& effect, TDragInput* input)
{
    // Empty text and rich text leave the column format as the only one offered.
    return RunDrag(dropSource, TSourceDataObject("", "", column), okEffects, effect, input);
}

} // namespace gridbase
