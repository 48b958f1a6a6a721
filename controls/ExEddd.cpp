// The typed edit's drag and drop objects, and the edit's part: starting a
// drag from its selection and taking dropped text at the mouse.

#include "controls/ExEddd.h"

#include "controls/ExEdit.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"

namespace controls {

using namespace gui;

namespace {
// Registered when the module starts, so both sides of a drag know it.
const TClipboardFormat gRtfFormat = RegisterClipboardFormat("Rich Text Format");
} // namespace

// Always false, so QueryGetData refuses the RTF format and GetData is never asked for it, though
// the enumerator still lists it.
bool RichTextDrops() { return false; }
TClipboardFormat CF_RTF() { return gRtfFormat; }

int ShiftStateToDropEffect(TShiftState shift)
{
    // Ctrl held gives a copy; any other key state gives a move.
    return shift.Contains(TShiftStateItem::ssCtrl) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// ------------------------------------------------------------ enumerator

static TFormatEtc EntryAt(int i)
{
    TFormatEtc f;
    // Index 0 is ANSI text, 1 is Unicode text and any other index is RTF; Next only asks for 0 to
    // 2.
    f.cfFormat = i == 0 ? static_cast<TClipboardFormat>(CF_TEXT) : i == 1 ? static_cast<TClipboardFormat>(CF_UNICODETEXT) : CF_RTF();
    return f;
}

int TSourceEnumFormatEtc::Next(int count, TFormatEtc* out, int* fetched)
{
    // Hands out the three entries in order, from FIndex on. For example, with FIndex 2 and count
    // 3, one entry is written and *fetched is 1.
    int n = 0;
    while (n < count && FIndex < 3) out[n++] = EntryAt(FIndex++);
    if (fetched) *fetched = n;
    // S_FALSE tells the caller that fewer entries than asked were left.
    return n == count ? S_OK : S_FALSE;
}

int TSourceEnumFormatEtc::Skip(int count)
{
    // Skipping past the end clamps FIndex to 3 and reports S_FALSE. For example, FIndex 1 with
    // count 5 ends at 3.
    FIndex += count;
    if (FIndex <= 3) return S_OK;
    FIndex = 3;
    return S_FALSE;
}

int TSourceEnumFormatEtc::Reset()
{
    FIndex = 0;
    return S_OK;
}

// ----------------------------------------------------------- data object

std::unique_ptr<TSourceEnumFormatEtc> TSourceDataObject::EnumFormatEtc(int direction, int* result) const
{
    // Only the get direction is enumerated; any other direction gets E_NOTIMPL and no enumerator.
    if (direction != DATADIR_GET) {
        if (result) *result = E_NOTIMPL;
        return nullptr;
    }
    if (result) *result = S_OK;
    return std::make_unique<TSourceEnumFormatEtc>();
}

int TSourceDataObject::QueryGetData(const TFormatEtc& f) const
{
    const bool format = f.cfFormat == CF_TEXT || f.cfFormat == CF_UNICODETEXT || (RichTextDrops() && f.cfFormat == CF_RTF());
    // All three parts must match: content aspect, a known format and a global-memory medium.
    return f.dwAspect == DVASPECT_CONTENT && format && f.tymed == TYMED_HGLOBAL ? int32_t(S_OK) : int32_t(DV_E_FORMATETC);
}

int TSourceDataObject::GetData(const TFormatEtc& f, std::vector<uint8_t>& medium) const
{
    medium.clear();
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    // UTF-16 code units are written low byte first, then two zero bytes end the string. For
    // example, "é" gives E9 00 00 00.
    if (f.cfFormat == CF_UNICODETEXT) {
        const std::u16string u = rtl::UTF8ToUTF16(textdata);
        for (char16_t c : u) {
            medium.push_back(static_cast<uint8_t>(c & 0xFF));
            medium.push_back(static_cast<uint8_t>(c >> 8));
        }
        medium.push_back(0);
        medium.push_back(0);
    } else if (f.cfFormat == CF_TEXT) {
        // The ANSI code page: characters outside it become "?".
        for (char16_t c : rtl::UTF8ToUTF16(textdata)) medium.push_back(c < 0x100 ? static_cast<uint8_t>(c) : '?');
        medium.push_back(0);
    } else {
        // The RTF bytes as stored, ended by one zero byte.
        medium.assign(rtfdata.begin(), rtfdata.end());
        medium.push_back(0);
    }
    return S_OK;
}

TDataObject TSourceDataObject::ToDataObject() const
{
    TDataObject d;
    // Only the plain text goes into the object DoDragDrop gets; rtfdata is not passed on.
    d.SetText(textdata);
    return d;
}

TEnumFormats::TEnumFormats(const TDataObject& data) : FData(data) {}

// ------------------------------------------------------------ drop target

int TAEDropTarget::DragEnter(const TDataObject& data, TShiftState shift, TPoint, int)
{
    const TEnumFormats f(data);
    FKeys = shift;
    // Decided once, on entry: FOk then gates every DragOver and the Drop of this drag.
    FOk = f.HasText() || f.HasFile() || f.HasRTF();
    return FOk ? ShiftStateToDropEffect(shift) : DROPEFFECT_NONE;
}

int TAEDropTarget::DragOver(TShiftState shift, TPoint pos, int)
{
    FKeys = shift;
    int effect = FOk ? ShiftStateToDropEffect(shift) : DROPEFFECT_NONE;
    bool allow = true;
    // The edit's handler may veto the drop here, turning the effect to none.
    DragMouseMove(pos, allow);
    if (!allow) effect = DROPEFFECT_NONE;
    return effect;
}

int TAEDropTarget::Drop(const TDataObject& data, TShiftState shift, TPoint pos, int)
{
    FKeys = shift;
    if (!FOk) return DROPEFFECT_NONE;
    const TEnumFormats f(data);
    // When both are offered, files take precedence over text.
    if (f.HasFile()) DropFiles(pos, f.Files());
    else if (f.HasText()) DropText(pos, f.Text());
    return ShiftStateToDropEffect(shift);
}

// ------------------------------------------------------------ drop source

int TAEDropSource::QueryContinueDrag(bool escapePressed, TShiftState keys)
{
    if (escapePressed) return DRAGDROP_S_CANCEL;
    // Releasing the left button drops, Esc cancels, and anything else keeps dragging.
    if (!keys.Contains(TShiftStateItem::ssLeft)) return DRAGDROP_S_DROP;
    return S_OK;
}

int TAEDropSource::GiveFeedback(int effect)
{
    // Remembers whether the last target refused. StartTextDrag uses this to turn such an ending
    // into a cancel.
    fNoAccept = effect == DROPEFFECT_NONE;
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

int StartTextDrag(TWinControl* source, const std::string& text, const std::string& rtf, int okEffects, int& effect)
{
    TAEDropSource src;
    const TSourceDataObject data(text, rtf);
    const int r = DoDragDrop(source, data.ToDataObject(), okEffects, src, effect);
    // A drag whose last feedback showed no target accepting counts as cancelled, so the caller
    // keeps its selection.
    return src.NoAccept() ? DRAGDROP_S_CANCEL : r;
}

// ------------------------------------------------------------- the edit

void TEditDropTarget::DragMouseMove(TPoint pt, bool& allow)
{
    allow = true;
    TExEdit* e = FExEdit;
    const int c = e->CharFromPos(pt);
    const TPoint p = e->PosFromChar(c);
    // The drop caret snaps to the character under the mouse; the edit is repainted only when that
    // position changes.
    if (p.X != e->FCaretPos.X || p.Y != e->FCaretPos.Y) {
        e->FCaretPos = p;
        e->Invalidate();
    }
}

void TEditDropTarget::DropText(TPoint pt, const std::string& text)
{
    TExEdit* e = FExEdit;
    std::string s = text;
    // Only the first line is dropped: the text is cut at its first CR, then at its first LF. For
    // example, "ab\r\ncd" becomes "ab".
    if (const std::size_t cr = s.find('\r'); cr != std::string::npos) s.erase(cr);
    if (const std::size_t lf = s.find('\n'); lf != std::string::npos) s.erase(lf);
    int at = e->CharFromPos(pt);
    const int ss = e->SelStart(), sl = e->SelLength();
    // A drop inside the edit's own selection, ends included, changes nothing. It only sets
    // FDroppedOnSelf, so that WMMouseMove does not delete the selection.
    if (e->FIsDragSource && at >= ss && at <= ss + sl) {
        e->FDroppedOnSelf = true;
        return;
    }
    const bool move = e->FIsDragSource && !FKeys.Contains(TShiftStateItem::ssCtrl);
    // A drop the window cannot hold whole is refused: the window would cut it.
    const std::size_t kept = rtl::UTF8ToUTF16(e->GetText()).size() - (move ? static_cast<std::size_t>(sl) : 0);
    if (kept + rtl::UTF8ToUTF16(s).size() > static_cast<std::size_t>(e->TextLimit())) {
        e->FCaretPos = {-1, -1};
        e->Invalidate();
        return;
    }
    if (move) {
        e->SetSelText("");
        // Removing the selection shifts later positions left by its length. For example, ss 2, sl
        // 3 and at 7 give 4.
        if (at > ss) at -= sl;
    }
    e->FCaretPos = {-1, -1};
    // Collapses the selection at the drop point, so SetSelText inserts there.
    e->Perform(EM_SETSEL, static_cast<WPARAM>(at), at);
    e->SetSelText(s);
    e->Invalidate();
}

void TExEdit::SetOleDropTarget(bool v)
{
    FOleDropTarget = v;
    if (Designing()) return;
    if (v) {
        // Created on first use and reused each time the property is switched on again.
        if (!FDropTarget) FDropTarget = std::make_unique<TEditDropTarget>(this);
        RegisterDragDrop(this, FDropTarget.get());
        FOleDropTargetAssigned = true;
    } else if (FOleDropTargetAssigned) {
        RevokeDragDrop(this);
        FOleDropTargetAssigned = false;
    }
}

void TExEdit::WMLButtonDown(TMessage& m)
{
    const int sl = SelLength();
    if (sl > 0 && Focused()) {
        const int c = CharFromPos({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        const int ss = SelStart();
        // A press inside the focused selection, ends included, is held back from the native edit
        // so the selection stays. FButtonDown marks a drag that may follow.
        if (c >= ss && c <= ss + sl) {
            FButtonDown = true;
            return;
        }
    }
    TCustomEdit::Dispatch(m);
}

void TExEdit::WMMouseMove(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    // While a press inside the selection waits to become a drag, the native
    // edit must not take the move for a selecting drag of its own.
    if (!FButtonDown) TCustomEdit::Dispatch(m);
    if (self.Freed()) return;
    if (SelLength() > 0 && FButtonDown && FOleDropSource) {
        const std::string text = SelText();
        // Cleared before each drag; DropText sets it when the drop lands on this edit's own
        // selection.
        FDroppedOnSelf = false;
        int effect = DROPEFFECT_NONE;
        int r;
        {
            // FIsDragSource is true only while the drag runs, which tells DropText that the data
            // comes from this edit.
            rtl::TRestoreWhileThere dragging(self, FIsDragSource, true);
            r = StartTextDrag(this, text, "", DROPEFFECT_COPY | DROPEFFECT_MOVE, effect);
        }
        if (self.Gone()) return;   // a drop handler freed the edit
        // The source text goes only after a move that was dropped somewhere other than its own
        // selection.
        if (r == DRAGDROP_S_DROP && effect != DROPEFFECT_COPY && !FDroppedOnSelf) {
            SetSelText("");
            FCaretPos = {-1, -1};
            Invalidate();
        }
        // The pending press ends with the drag, whatever its outcome.
        FButtonDown = false;
    }
}

} // namespace controls
