// The grid's drag and drop: the effect for the keys, the source's formats
// and data, the enumerator, which handler a drop reaches, and drags run
// over a registered grid stand-in with scripted pointer and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "gridbase/grddd.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

using namespace gridbase;
using gui::TShiftState;
using gui::TShiftStateItem;

namespace {

// Records the handlers a drop reaches.
struct Recorder : TGRDDropTarget {
    // One string per handler reached, in call order, so tests can compare whole sequences. Every
    // drop handler reports success.
    std::vector<std::string> Calls;
    bool DropText(gui::TPoint, const std::string& s) override { Calls.push_back("text:" + s); return true; }
    bool DropCol(gui::TPoint, int col) override { Calls.push_back("col:" + std::to_string(col)); return true; }
    bool DropRTF(gui::TPoint, const std::string& s) override { Calls.push_back("rtf:" + s); return true; }
    // CommaText joins the dropped file names with commas.
    bool DropFiles(gui::TPoint, rtl::TStringList* files) override { Calls.push_back("files:" + files->CommaText()); return true; }
    bool DropURL(gui::TPoint, const std::string& s) override { Calls.push_back("url:" + s); return true; }
    void DragMouseEnter() override { Calls.push_back("enter"); }
    void DragMouseLeave() override { Calls.push_back("leave"); }
};

struct Source : TGRDDropSource {
    int Ended = 0;
    // Counts completed drags. The tests expect no count after a cancelled drag.
    void DragEnded() override { ++Ended; }
};

// Turns the process-wide RTF drag switch on for one scope and always back off at its end. Other
// tests depend on RTF being refused while the switch is off.
struct RtfSwitch {
    explicit RtfSwitch(bool on) { SetRTFDragDrop(on); }
    ~RtfSwitch() { SetRTFDragDrop(false); }
};

const int kCopyMove = gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;

// The drag is entered first so the target has seen the data. The calls are then cleared, leaving
// only the handlers the drop itself reaches, and the drop's effect is returned.
int DropOn(Recorder& t, const gui::TDataObject& data, TShiftState shift = {}, int allowed = kCopyMove)
{
    t.Calls.clear();
    t.DragEnter(data, shift, {5, 5}, allowed);
    t.Calls.clear();
    return t.Drop(data, shift, {5, 5}, allowed);
}

} // namespace

TEST(GridDragDrop, EffectForKeys)
{
    const TShiftState none, ctrl{TShiftStateItem::ssCtrl}, shift{TShiftStateItem::ssShift},
        both{TShiftStateItem::ssCtrl, TShiftStateItem::ssShift};
    struct Case {
        TShiftState keys;
        int allowed, expected;
    };
    // Ctrl, with or without Shift, expects copy, even when only move is allowed. Without Ctrl, the
    // result is move unless copy is the only effect allowed; Shift alone changes nothing.
    for (const Case& c : {Case{none, kCopyMove, gui::DROPEFFECT_MOVE}, Case{ctrl, kCopyMove, gui::DROPEFFECT_COPY},
                          Case{shift, kCopyMove, gui::DROPEFFECT_MOVE}, Case{both, kCopyMove, gui::DROPEFFECT_COPY},
                          Case{none, gui::DROPEFFECT_COPY, gui::DROPEFFECT_COPY},
                          Case{ctrl, gui::DROPEFFECT_MOVE, gui::DROPEFFECT_COPY},
                          Case{none, gui::DROPEFFECT_MOVE, gui::DROPEFFECT_MOVE}})
        EXPECT_EQ(DropEffectForKeys(c.keys, c.allowed), c.expected);
}

TEST(GridDragDrop, SourceFormatsAndEnumerator)
{
    EXPECT_NE(CF_GRIDCOLUMN(), 0u);
    // Registering the same name again returns the same format number, so these calls check the
    // names the grid registered.
    EXPECT_EQ(CF_GRIDCOLUMN(), gui::RegisterClipboardFormat("Grid Column"));
    EXPECT_EQ(CF_RICHTEXT(), gui::RegisterClipboardFormat("Rich Text Format"));

    TSourceDataObject text("ab", "{\\rtf1 ab}", -1);
    std::unique_ptr<TSourceEnumFormatEtc> e;
    ASSERT_EQ(text.EnumFormatEtc(DATADIR_GET, e), S_OK);
    TFormatEtc f[4];
    int fetched = -1;
    ASSERT_EQ(e->Reset(), S_OK);
    TFormatEtc first;
    // One entry is consumed before cloning. Asking the clone for four entries returns the
    // remaining two with S_FALSE, starting at Unicode text.
    EXPECT_EQ(e->Next(1, &first, nullptr), S_OK);
    std::unique_ptr<TSourceEnumFormatEtc> clone;
    e->Clone(clone);
    EXPECT_EQ(clone->Next(4, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2);  // the clone continues at the second entry
    EXPECT_EQ(f[0].cfFormat, gui::CF_UNICODETEXT);
    e->Reset();
    // A text source lists three formats: text, Unicode text and rich text with lindex -1. After a
    // reset all three come back, and Skip at the end reports S_FALSE.
    EXPECT_EQ(e->Next(4, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3);
    EXPECT_EQ(f[0].cfFormat, gui::CF_TEXT);
    EXPECT_EQ(f[2].cfFormat, CF_RICHTEXT());
    EXPECT_EQ(f[2].lindex, -1);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    // Only the get direction is enumerated. The set direction fails and empties the enumerator
    // pointer.
    EXPECT_EQ(text.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
    EXPECT_EQ(e, nullptr);

    // A column index other than -1 adds a fourth format, the grid column, at index 3.
    TSourceDataObject column("", "", 7);
    column.EnumFormatEtc(DATADIR_GET, e);
    EXPECT_EQ(e->Next(4, f, &fetched), S_OK);
    EXPECT_EQ(f[3].cfFormat, CF_GRIDCOLUMN());
}

TEST(GridDragDrop, SourceDataAnswers)
{
    TSourceDataObject text("ab", "{\\rtf1 ab}", -1);
    TSourceDataObject column("", "", 7);
    auto fmt = [](gui::TClipboardFormat cf, uint32_t aspect = DVASPECT_CONTENT, uint32_t tymed = TYMED_HGLOBAL) {
        TFormatEtc f;
        f.cfFormat = cf;
        f.dwAspect = aspect;
        f.tymed = tymed;
        return f;
    };
    EXPECT_EQ(text.QueryGetData(fmt(gui::CF_TEXT)), S_OK);
    EXPECT_EQ(text.QueryGetData(fmt(gui::CF_UNICODETEXT)), S_OK);
    EXPECT_EQ(text.QueryGetData(fmt(CF_RICHTEXT())), DV_E_FORMATETC);  // switch off
    EXPECT_EQ(text.QueryGetData(fmt(CF_GRIDCOLUMN())), DV_E_FORMATETC);
    // An aspect other than content, or a medium other than HGLOBAL, is refused even for plain
    // text.
    EXPECT_EQ(text.QueryGetData(fmt(gui::CF_TEXT, 2)), DV_E_FORMATETC);
    EXPECT_EQ(text.QueryGetData(fmt(gui::CF_TEXT, DVASPECT_CONTENT, 4)), DV_E_FORMATETC);
    EXPECT_EQ(column.QueryGetData(fmt(gui::CF_TEXT)), DV_E_FORMATETC);
    EXPECT_EQ(column.QueryGetData(fmt(CF_GRIDCOLUMN())), S_OK);
    {
        RtfSwitch on(true);
        EXPECT_EQ(text.QueryGetData(fmt(CF_RICHTEXT())), S_OK);
        TStgMedium m;
        ASSERT_EQ(text.GetData(fmt(CF_RICHTEXT()), m), S_OK);
        // The RTF comes with its terminating zero: ten characters plus one.
        EXPECT_EQ(std::string(m.hGlobal.begin(), m.hGlobal.end()), std::string("{\\rtf1 ab}\0", 11));
    }
    TStgMedium m;
    ASSERT_EQ(text.GetData(fmt(gui::CF_TEXT), m), S_OK);
    EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(m.hGlobal, (std::vector<uint8_t>{'a', 'b', 0}));
    ASSERT_EQ(text.GetData(fmt(gui::CF_UNICODETEXT), m), S_OK);
    // Unicode text uses two bytes per character, so "ab" and its terminator take six bytes.
    EXPECT_EQ(m.hGlobal, (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0}));
    ASSERT_EQ(column.GetData(fmt(CF_GRIDCOLUMN()), m), S_OK);
    int32_t col = 0;
    ASSERT_EQ(m.hGlobal.size(), 4u);
    std::memcpy(&col, m.hGlobal.data(), 4);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(column.GetData(fmt(gui::CF_TEXT), m), DV_E_FORMATETC);
    // A failed GetData leaves the medium empty.
    EXPECT_TRUE(m.hGlobal.empty());
    EXPECT_EQ(text.GetDataHere(fmt(gui::CF_TEXT), m), DV_E_FORMATETC);
    EXPECT_EQ(text.DAdvise(), OLE_E_ADVISENOTSUPPORTED);
}

TEST(GridDragDrop, DropPrecedence)
{
    Recorder t;
    gui::TDataObject textAndCol = TSourceDataObject("", "", 3).ToDataObject();
    textAndCol.SetText("hello");

    // When columns are accepted, the column wins over the text carried in the same data.
    t.SetAcceptCols(true);
    EXPECT_EQ(DropOn(t, textAndCol), gui::DROPEFFECT_MOVE);
    EXPECT_EQ(t.Calls, std::vector<std::string>{"col:3"});
    // Without columns the text made the drag acceptable, and the text arrives.
    t.SetAcceptCols(false);
    DropOn(t, textAndCol);
    EXPECT_EQ(t.Calls, std::vector<std::string>{"text:hello"});

    gui::TDataObject rich;
    rich.SetText("plain");
    // Without the RTF switch, rich text yields to the plain text beside it.
    rich.SetData(CF_RICHTEXT(), {'{', 'r', '}', 0});
    DropOn(t, rich);
    EXPECT_EQ(t.Calls, std::vector<std::string>{"text:plain"});
    {
        RtfSwitch on(true);
        DropOn(t, rich);
        EXPECT_EQ(t.Calls, std::vector<std::string>{"rtf:{r}"});
    }

    gui::TDataObject mixed;
    mixed.SetFiles({"/tmp/a.txt", "/tmp/b.txt"});
    // Files and a URL are both delivered, files first. The single zero byte arrives as an empty
    // URL.
    mixed.SetData(CF_URL(), {0});
    DropOn(t, mixed);
    EXPECT_EQ(t.Calls, (std::vector<std::string>{"files:/tmp/a.txt,/tmp/b.txt", "url:"}));
}

TEST(GridDragDrop, RefusedDragsReachNoDropHandler)
{
    Recorder t;
    gui::TDataObject richOnly;
    richOnly.SetData(CF_RICHTEXT(), {'{', '}', 0});
    // With the switch off, data holding only RTF is refused on entry and on every move, and the
    // drop reaches no handler.
    EXPECT_EQ(t.DragEnter(richOnly, {}, {1, 1}, kCopyMove), gui::DROPEFFECT_NONE);
    EXPECT_EQ(t.DragOver({}, {2, 2}, kCopyMove), gui::DROPEFFECT_NONE);
    t.Calls.clear();
    EXPECT_EQ(t.Drop(richOnly, {}, {2, 2}, kCopyMove), gui::DROPEFFECT_NONE);
    EXPECT_TRUE(t.Calls.empty());
    {
        RtfSwitch on(true);
        EXPECT_EQ(t.DragEnter(richOnly, {}, {1, 1}, kCopyMove), gui::DROPEFFECT_MOVE);
        // Once RTF is allowed, the formats found on entry hold RTF and nothing else.
        EXPECT_TRUE(t.DropFormats().Contains(TDropFormat::dfRTF));
        EXPECT_FALSE(t.DropFormats().Contains(TDropFormat::dfText));
    }
    gui::TDataObject text;
    text.SetText("x");
    t.SetAcceptText(false);
    EXPECT_EQ(t.DragEnter(text, {}, {1, 1}, kCopyMove), gui::DROPEFFECT_NONE);
}

namespace {

// Plays a list of input states, then keeps the last one.
struct Script : TDragInput {
    std::deque<TDragInputState> Steps;
    TDragInputState Last;
    TDragInputState Poll() override
    {
        // When the steps run out, the last state keeps coming back, so a drag loop that keeps
        // polling sees the final button and keys again.
        if (!Steps.empty()) {
            Last = Steps.front();
            Steps.pop_front();
        }
        return Last;
    }
    // Positions are in screen coordinates, matching what RunTextDragDrop hit-tests against the
    // registered window.
    void Add(gui::TPoint p, bool down, TShiftState shift = {}, bool esc = false)
    {
        TDragInputState s;
        s.ScreenPos = p;
        s.LeftDown = down;
        s.Shift = shift;
        s.Escape = esc;
        Steps.push_back(s);
    }
};

struct DragFixture : testing::Test {
    gui::TForm Form{nullptr};
    gui::TPanel* Grid;
    Recorder Target;
    Source Src;
    DragFixture()
    {
        // The panel stands in for the grid, 10 pixels inside a form at 100, 100. Once registered,
        // drags over the panel reach Target, and the destructor unregisters it before the form
        // goes away.
        Form.SetBounds(100, 100, 300, 200);
        Grid = new gui::TPanel(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(10, 10, 200, 150);
        Form.Show();
        RegisterGridDropTarget(Grid, &Target);
    }
    ~DragFixture() override { RevokeGridDropTarget(Grid); }
    // Turns a panel-client point into the screen point the script needs.
    gui::TPoint At(int x, int y) { return Grid->ClientToScreen({x, y}); }
};

} // namespace

TEST_F(DragFixture, TextDragWithinTheGridMovesAndCopiesWithCtrl)
{
    struct Case {
        TShiftState keys;
        int effect;
    };
    for (const Case& c : {Case{{}, gui::DROPEFFECT_MOVE}, Case{{TShiftStateItem::ssCtrl}, gui::DROPEFFECT_COPY}}) {
        Script s;
        // Press, move within the panel, then release: the drop succeeds with move, or with copy
        // while Ctrl is held.
        s.Add(At(20, 20), true, c.keys);
        s.Add(At(60, 40), true, c.keys);
        s.Add(At(60, 40), false, c.keys);
        Target.Calls.clear();
        int effect = -1;
        EXPECT_EQ(RunTextDragDrop(&Src, "cell", "", kCopyMove, effect, &s), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "text:cell"}));
    }
    // One drag end per completed drop, two in all.
    EXPECT_EQ(Src.Ended, 2);
}

TEST_F(DragFixture, EscapeCancelsAndAReleaseOutsideDropsNothing)
{
    Script s;
    s.Add(At(20, 20), true);
    // Escape on the second poll cancels the drag. The effect is none, the drag-end hook is not
    // called, and the target sees entry and then leave.
    s.Add(At(30, 30), true, {}, true);
    int effect = -1;
    EXPECT_EQ(RunTextDragDrop(&Src, "cell", "", kCopyMove, effect, &s), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, gui::DROPEFFECT_NONE);
    EXPECT_EQ(Src.Ended, 0);
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "leave"}));

    Script out;
    out.Add(At(20, 20), true);
    // x 250 lies past the panel's 200-pixel width, over the form, which has no registered target.
    out.Add(At(250, 20), true);  // off the grid, on the form
    out.Add(At(250, 20), false);
    Target.Calls.clear();
    EXPECT_EQ(RunColumnDragDrop(&Src, 2, kCopyMove, effect, &out), DRAGDROP_S_CANCEL);
    EXPECT_TRUE(Src.NoAccept());
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "leave"}));  // columns are not taken here
}
