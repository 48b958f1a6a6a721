// The typed edit's drag and drop, driven by synthetic input queued for the
// modal drag loop: moving and copying a selection, dropping it on itself,
// text and files from elsewhere, Esc; and the source's format enumerator.

#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/ExEddd.h"
#include "controls/ExEdit.h"
#include "platform/gui/InputSim.h"

using namespace controls;
using namespace gui;
using controls_test::Host;

namespace {

// Fixture: an edit that is both drag source and drop target. It is shown and focused, and its text
// is set to "hello world" only after the queued messages have run.
struct Dragging {
    Host h;
    TExEdit* e;
    Dragging()
    {
        e = new TExEdit(&h.form);
        e->SetParent(&h.form);
        e->SetBounds(20, 20, 200, 21);
        e->SetOleDropSource(true);
        e->SetOleDropTarget(true);
        h.Show();
        e->SetFocus();
        Application->ProcessMessages();
        e->SetText("hello world");
    }
    // The horizontal pixel position of character `index`, taken from PosFromChar; y stays at 8
    // inside the 21-pixel-high edit.
    int X(int index) { return e->PosFromChar(index).X; }
    // Drags the selection from character `from` to character `to`.
    void Drag(int from, int to, TShiftState shift = {}, bool escape = false)
    {
        const int x0 = X(from), x1 = X(to);
        TShiftState held = shift;
        // Moves carry the held left button; the release gets only `shift`, so Ctrl there makes the
        // drop a copy (see ShiftStateToDropEffect below).
        held.Include(TShiftStateItem::ssLeft);
        QueueInMainThread([=, this] { sim::MouseMove(e, x1, 8, held); });
        if (escape) QueueInMainThread([=, this] { sim::KeyPress(VK_ESCAPE, {}, e); });
        QueueInMainThread([=, this] { sim::MouseUp(e, TMouseButton::mbLeft, x1, 8, shift); });
        sim::MouseDown(e, TMouseButton::mbLeft, x0, 8, shift);
        sim::MouseMove(e, x0 + 2, 8, held);
        Application->ProcessMessages();
    }
};

// A drag of other data over the edit, as from another window.
int DropFromOutside(TExEdit* e, const TDataObject& data, int x, int* effect)
{
    // The edit is not the source here, so a separate drop source drives DoDragDrop. The queued
    // move and release end the loop over the edit at `x`.
    TAEDropSource src;
    QueueInMainThread([=] { sim::MouseMove(e, x, 8, {TShiftStateItem::ssLeft}); });
    QueueInMainThread([=] { sim::MouseUp(e, TMouseButton::mbLeft, x, 8); });
    int eff = 0;
    sim::MouseDown(e->Parent(), TMouseButton::mbLeft, 1, 1);
    // Offers both copy and move. The return code is the caller's result, and `eff` receives the
    // effect the target chose.
    const int r = DoDragDrop(nullptr, data, DROPEFFECT_COPY | DROPEFFECT_MOVE, src, eff);
    if (effect) *effect = eff;
    return r;
}

} // namespace

TEST(ExEditDragDrop, MoveCopyAndDropOnItself)
{
    {
        Dragging d;
        d.e->Perform(EM_SETSEL, 0, 5);
        // Move: "hello" (0..5) leaves " world". Drop point 8 shifts back by 5 to 3, giving " wo" +
        // "hello" + "rld".
        d.Drag(2, 8);
        EXPECT_EQ(d.e->Text(), " wohellorld");
    }
    {
        Dragging d;
        d.e->Perform(EM_SETSEL, 0, 5);
        // Copy: "hello" is inserted at 8 of the unchanged text, giving "hello wo" + "hello" +
        // "rld".
        d.Drag(2, 8, {TShiftStateItem::ssCtrl});
        EXPECT_EQ(d.e->Text(), "hello wohellorld");
    }
    {
        Dragging d;
        d.e->Perform(EM_SETSEL, 0, 5);
        // A drop inside the dragged selection itself changes nothing.
        d.Drag(1, 3);
        EXPECT_EQ(d.e->Text(), "hello world");
    }
    {
        Dragging d;
        d.e->Perform(EM_SETSEL, 0, 5);
        // Esc, queued between the move and the release, cancels the drag.
        d.Drag(2, 8, {}, true);
        EXPECT_EQ(d.e->Text(), "hello world");
    }
}

TEST(ExEditDragDrop, IntoAnotherEditMovesOrCopies)
{
    for (bool copy : {false, true}) {
        Dragging d;
        auto* other = new TExEdit(&d.h.form);
        other->SetParent(&d.h.form);
        other->SetBounds(20, 80, 200, 21);
        other->SetOleDropTarget(true);
        other->SetText("ab");
        Application->ProcessMessages();
        d.e->SetFocus();
        d.e->Perform(EM_SETSEL, 6, 11);   // "world"
        // x1 lies between "a" and "b" of the other edit, so "world" lands there.
        const int x0 = d.X(8), x1 = other->PosFromChar(1).X;
        TShiftState shift;
        if (copy) shift.Include(TShiftStateItem::ssCtrl);
        TShiftState held = shift;
        held.Include(TShiftStateItem::ssLeft);
        QueueInMainThread([=] { sim::MouseMove(other, x1, 8, held); });
        QueueInMainThread([=] { sim::MouseUp(other, TMouseButton::mbLeft, x1, 8, shift); });
        sim::MouseDown(d.e, TMouseButton::mbLeft, x0, 8, shift);
        sim::MouseMove(d.e, x0 + 2, 8, held);
        Application->ProcessMessages();
        EXPECT_EQ(other->Text(), "aworldb") << copy;
        // Moving removes "world" from the source, leaving "hello " with its space.
        EXPECT_EQ(d.e->Text(), copy ? "hello world" : "hello ") << copy;
    }
}

TEST(ExEditDragDrop, TextAndFilesFromOutside)
{
    Dragging d;
    TDataObject lines;
    lines.SetText("first\r\nsecond");
    int effect = 0;
    // Only the first line, "first", is inserted at position 6. A drop without Ctrl reports a move.
    EXPECT_EQ(DropFromOutside(d.e, lines, d.X(6), &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(d.e->Text(), "hello firstworld");

    TDataObject files;
    files.SetFiles({"/tmp/a.txt"});
    // A file list inserts no text, though the effect is still reported as a move.
    EXPECT_EQ(DropFromOutside(d.e, files, d.X(2), &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(d.e->Text(), "hello firstworld");

    // Behind the last character: appended.
    TDataObject tail;
    tail.SetText("!");
    // Pixel 190 lies past the last character.
    DropFromOutside(d.e, tail, 190, &effect);
    EXPECT_EQ(d.e->Text(), "hello firstworld!");

    // A drop the window cannot hold whole is refused, never cut.
    d.e->SetMaxLength(20);
    TDataObject longer;
    longer.SetText("abcd");
    DropFromOutside(d.e, longer, d.X(2), &effect);
    EXPECT_EQ(d.e->Text(), "hello firstworld!");
    longer.SetText("abc");
    DropFromOutside(d.e, longer, 190, &effect);
    EXPECT_EQ(d.e->Text(), "hello firstworld!abc");
    d.e->SetMaxLength(0);

    // No longer a drop target: the edit takes nothing.
    d.e->SetOleDropTarget(false);
    DropFromOutside(d.e, lines, d.X(2), &effect);
    // Once the edit is no longer a drop target, the drag ends with no effect.
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(d.e->Text(), "hello firstworld!abc");
}

TEST(ExEditDragDrop, SourceFormatsAndData)
{
    TSourceDataObject data("abc", "");
    int result = 0;
    // Only the get direction is enumerated. Asking for set yields no enumerator and E_NOTIMPL.
    EXPECT_EQ(data.EnumFormatEtc(DATADIR_SET, &result), nullptr);
    EXPECT_EQ(result, E_NOTIMPL);
    auto e = data.EnumFormatEtc(DATADIR_GET);
    TFormatEtc f[4];
    int n = 0;
    EXPECT_EQ(e->Next(3, f, &n), S_OK);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(f[0].cfFormat, static_cast<TClipboardFormat>(CF_TEXT));
    EXPECT_EQ(f[1].cfFormat, static_cast<TClipboardFormat>(CF_UNICODETEXT));
    EXPECT_EQ(f[2].cfFormat, RegisterClipboardFormat("Rich Text Format"));
    EXPECT_EQ(f[2].lindex, -1);
    e->Reset();
    // Asking for four of three formats gives three and S_FALSE.
    EXPECT_EQ(e->Next(4, f, &n), S_FALSE);
    EXPECT_EQ(n, 3);
    e->Reset();
    EXPECT_EQ(e->Skip(2), S_OK);
    // Skipping 2 past position 2 runs off the end, so S_FALSE.
    EXPECT_EQ(e->Skip(2), S_FALSE);

    std::vector<uint8_t> medium;
    EXPECT_EQ(data.GetData(f[1], medium), S_OK);
    // Unicode text is UTF-16 little-endian with a two-byte terminator; plain text has a single
    // zero byte.
    EXPECT_EQ(medium, (std::vector<uint8_t>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
    EXPECT_EQ(data.GetData(f[0], medium), S_OK);
    EXPECT_EQ(medium, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    // Rich text is never delivered; other media are refused.
    EXPECT_EQ(data.QueryGetData(f[2]), DV_E_FORMATETC);
    TFormatEtc stream = f[0];
    // The same format on another medium is refused.
    stream.tymed = 4;
    EXPECT_EQ(data.QueryGetData(stream), DV_E_FORMATETC);
    EXPECT_EQ(ShiftStateToDropEffect({TShiftStateItem::ssCtrl}), DROPEFFECT_COPY);
    EXPECT_EQ(ShiftStateToDropEffect({}), DROPEFFECT_MOVE);
}
