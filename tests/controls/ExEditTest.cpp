// The typed edit: its value model under two locale settings, prefix and
// suffix, focus and error colours, the attached label, painting and the
// range list.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <filesystem>

#include "ControlsFixture.h"
#include "controls/ExEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/sys/DebugLog.h"
#include "HangGuard.h"

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::PixelAt;

namespace {

// Runs a test body under a decimal and thousand separator, restored after.
struct Separators {
    char oldDecimal, oldThousand;
    Separators(char decimal, char thousand)
        : oldDecimal(rtl::FormatSettings().DecimalSeparator), oldThousand(rtl::FormatSettings().ThousandSeparator)
    {
        rtl::FormatSettings().DecimalSeparator = decimal;
        rtl::FormatSettings().ThousandSeparator = thousand;
    }
    ~Separators()
    {
        rtl::FormatSettings().DecimalSeparator = oldDecimal;
        rtl::FormatSettings().ThousandSeparator = oldThousand;
    }
};

TExEdit* AddEdit(Host& h, int x = 100, int y = 50, int w = 80)
{
    auto* e = new TExEdit(&h.form);
    e->SetParent(&h.form);
    e->SetBounds(x, y, w, 19);
    return e;
}

// Swaps "." and "," for the comma-decimal setting.
std::string Swap(std::string s)
{
    for (char& c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return s;
}

} // namespace

TEST(ExEdit, ValueTableUnderBothSeparatorSettings)
{
    for (bool comma : {false, true}) {
        Separators sep(comma ? ',' : '.', comma ? '.' : ',');
        auto loc = [&](const std::string& s) { return comma ? Swap(s) : s; };
        Host h;
        auto* e = AddEdit(h);

        e->SetEditType(TExEditType::etFloat);
        e->SetPrecision(2);
        e->SetFloatValue(3.5);
        EXPECT_EQ(e->Text(), loc("3.50")) << comma;
        e->SetPrecisionDisplay(TPrecisionDisplay::pdShortest);
        EXPECT_EQ(e->Text(), loc("3.5")) << comma;
        EXPECT_DOUBLE_EQ(e->FloatValue(), 3.5);

        auto* m = AddEdit(h, 100, 80);
        m->SetEditType(TExEditType::etMoney);
        m->SetPrecision(2);
        m->SetFloatValue(1234567.8);
        EXPECT_EQ(m->Text(), loc("1,234,567.80")) << comma;
        EXPECT_DOUBLE_EQ(m->FloatValue(), 1234567.8);
        EXPECT_EQ(m->IntValue(), 1234567);

        auto* n = AddEdit(h, 100, 110);
        n->SetEditType(TExEditType::etNumeric);
        n->SetFloatValue(1234.6);
        EXPECT_EQ(n->Text(), loc("1,235")) << comma;
        // Thousand separators written by FloatValue read back as one number.
        EXPECT_EQ(n->IntValue(), 1235) << comma;
        // What reads before the stray letter, sign included: a negative
        // entry never comes back positive.
        n->SetText("-12a");
        EXPECT_EQ(n->IntValue(), -12);
        n->SetText("");
        EXPECT_EQ(n->Text(), "0");
        n->SetAllowNumericNullValue(true);
        n->SetText("");
        EXPECT_EQ(n->Text(), "");
        EXPECT_EQ(n->IntValue(), 0);
        n->SetIntValue(-42);
        EXPECT_EQ(n->Text(), "-42");
        EXPECT_TRUE(n->Modified());
    }
}

TEST(ExEdit, HexTypeAndTypeSwitches)
{
    Host h;
    auto* e = AddEdit(h);
    e->SetEditType(TExEditType::etHex);
    e->SetText("ff");
    EXPECT_EQ(e->Text(), "FF");
    EXPECT_EQ(e->IntValue(), 255);
    e->SetFloatValue(255.9);
    EXPECT_EQ(e->Text(), "FF");
    e->SetIntValue(4096);
    EXPECT_EQ(e->Text(), "1000");

    auto* s = AddEdit(h, 100, 80);
    s->SetText("abc");
    s->SetEditType(TExEditType::etNumeric);
    EXPECT_EQ(s->Text(), "0");
    s->SetText("17");
    s->SetEditType(TExEditType::etFloat);
    EXPECT_EQ(s->Text(), "17");

    s->SetVersion("9.9.9.9");
    EXPECT_EQ(s->Version(), "2.8.2.1");

    EXPECT_EQ(NumberTextKind("12"), TNumberTextKind::ntkInteger);
    EXPECT_EQ(NumberTextKind("1,234.5"), TNumberTextKind::ntkDecimal);
    EXPECT_EQ(NumberTextKind("1,23"), TNumberTextKind::ntkDecimal);
    EXPECT_EQ(NumberTextKind("1,2,3"), TNumberTextKind::ntkNone);
    EXPECT_EQ(NumberTextKind("1f"), TNumberTextKind::ntkHex);
    EXPECT_EQ(NumberTextKind("--1"), TNumberTextKind::ntkNone);
    EXPECT_EQ(NumberTextKind(""), TNumberTextKind::ntkNone);
    EXPECT_EQ(ProperCase("o'neil-smith"), "O'Neil-Smith");
    EXPECT_EQ(ProperCase("john mcdonald"), "John McDonald");
    EXPECT_EQ(ProperCase("henry iii"), "Henry III");
}

TEST(ExEdit, PrefixAndSuffixFrameTheValue)
{
    Host h;
    auto* e = AddEdit(h);
    e->SetEditType(TExEditType::etNumeric);
    e->SetPrefix("$");
    e->SetSuffix(" kg");
    e->SetIntValue(12);
    EXPECT_EQ(e->Caption(), "$12 kg");
    EXPECT_EQ(e->Text(), "12");
    e->SelectAll();
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 2);
    EXPECT_EQ(e->SelText(), "12");
}

// The caret goes either side of the decimal separator, counted in the
// edit's characters after a prefix and text of several bytes each.
TEST(ExEdit, SelectAroundTheDecimalCountsCharacters)
{
    Host h;
    auto* e = AddEdit(h);
    e->SetPrefix("\xE2\x82\xAC");  // euro sign
    e->SetText("\xC3\xB1\xC3\xB1" "1.5");
    ASSERT_EQ(e->Text(), "\xC3\xB1\xC3\xB1" "1.5");
    e->SelectBeforeDecimal();
    EXPECT_EQ(e->SelStart(), 4);
    EXPECT_EQ(e->SelLength(), 0);
    e->SelectAfterDecimal();
    EXPECT_EQ(e->SelStart(), 5);
    e->SetText("\xC3\xB1" "15");
    e->SelectBeforeDecimal();
    EXPECT_EQ(e->SelStart(), 1);
}

// A value longer than 16 bits count: the caret, a selection, a paste and
// the character under a point are where they are (they came back modulo
// 65,536: a paste at the end landed at character 4,464).
TEST(ExEdit, PlacesPast65535CharactersAreWhole)
{
    Host h;
    auto* e = new TExEdit(&h.form);
    e->SetParent(&h.form);
    e->SetBounds(10, 10, 200, 19);
    e->SetMaxLength(100000);
    e->SetText(std::string(70000, 'a'));
    h.Show();
    e->SetFocus();
    e->SetSelStart(70000);
    Application->ProcessMessages();
    EXPECT_EQ(e->SelStart(), 70000);
    EXPECT_GT(e->CharFromPos({190, 9}), 65535);
    const TPoint p = e->PosFromChar(69995);   // shown: the end is scrolled to
    EXPECT_GE(p.X, 0);
    EXPECT_LT(p.X, 200);
    Clipboard()->SetAsText("ZZ");
    e->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(e->Text(), std::string(70000, 'a') + "ZZ");

    e->SetText(std::string(70000, 'b'));
    e->Perform(EM_SETSEL, 60000, 70000);
    EXPECT_EQ(e->SelStart(), 60000);
    EXPECT_EQ(e->SelLength(), 10000);
    e->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(e->Text(), std::string(60000, 'b') + "ZZ");
}

TEST(ExEdit, FocusErrorAndModifiedColours)
{
    Host h;
    auto* e = AddEdit(h);
    auto* other = AddEdit(h, 100, 100);
    e->SetEditType(TExEditType::etNumeric);
    e->SetFocusColor(clCream);
    e->SetShowError(true);
    e->OnValueValidate = [](rtl::TObject*, const std::string& v, bool& ok) { ok = v != "13"; };
    h.Show();
    e->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(e->Color(), clCream);
    sim::TypeText("13", e);
    EXPECT_EQ(e->Text(), "13");
    EXPECT_TRUE(e->IsError());
    EXPECT_EQ(e->Color(), clRed);
    EXPECT_EQ(e->Font()->Color(), clWhite);
    sim::TypeText("4", e);
    EXPECT_EQ(e->Text(), "134");
    EXPECT_FALSE(e->IsError());
    EXPECT_EQ(e->Color(), clCream);
    EXPECT_EQ(e->Font()->Color(), clWindowText);
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(e->Color(), clWindow);

    // Disabled shows the disabled colour and gives the normal one back.
    e->SetEnabled(false);
    EXPECT_EQ(e->Color(), clSilver);
    e->SetEnabled(true);
    EXPECT_EQ(e->Color(), clWindow);
}

namespace {
struct UrlEdit : TExEdit {
    using TExEdit::TExEdit;
    using TExEdit::IsURL;
};

// A shown, focused edit with the link look switched on.
UrlEdit* FocusedLinkEdit(Host& h)
{
    auto* e = new UrlEdit(&h.form);
    e->SetParent(&h.form);
    e->SetBounds(100, 50, 160, 19);
    e->SetShowURL(true);
    h.Show();
    e->SetFocus();
    Application->ProcessMessages();
    return e;
}
} // namespace

// The link look follows the typed value; SelectAll starts after the scheme;
// a click on a focused link asks OnURLClick before opening.
TEST(ExEdit, LinkLookFollowsTheValue)
{
    Host h;
    auto* e = FocusedLinkEdit(h);
    e->SetURLColor(clMaroon);
    struct Case {
        const char* text;
        bool url;
        int selStart;
    } cases[] = {
        {"http://a.b", true, 7},   // after "://"
        {"ftp://h", true, 6},
        {"mailto:x@y", true, 7},   // after "mailto:"
        {"a@b", true, 0},
        {"@ab", false, 0},         // "@" must follow the first character
        {"WWW.site", true, 0},     // any letter case
        {"plain", false, 0},
        {"\xC3\xB1" "and\xC3\xBA://site", true, 8},          // counted in characters, not bytes
        {"\xC3\xA9" "t\xC3\xA9 mailto:x@y", true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e->SetText(c.text);
        EXPECT_EQ(e->Text(), c.text);
        EXPECT_EQ(e->IsURL(), c.url);
        EXPECT_EQ(e->Font()->Style().Contains(TFontStyle::fsUnderline), c.url);
        EXPECT_EQ(e->Font()->Color(), c.url ? clMaroon : clWindowText);
        EXPECT_EQ(e->Cursor(), c.url ? crHandPoint : crDefault);
        e->SelectAll();
        EXPECT_EQ(e->SelStart(), c.selStart);
    }

    std::string clicked;
    e->OnURLClick = [&](rtl::TObject*, const std::string& url, bool& show) {
        clicked = url;
        show = false;   // no browser in a test
    };
    e->SetText("https://x.y");
    sim::Click(e, 5, 5);
    EXPECT_EQ(clicked, "https://x.y");
    // Without ShowURL the click is an ordinary click.
    clicked.clear();
    e->SetShowURL(false);
    sim::Click(e, 5, 5);
    EXPECT_EQ(clicked, "");
}

// A click on a link opens an address the desktop's opener takes: "www."
// and "x@y" values went to it as they stood, which it cannot open, and
// nothing happened.  An opener that fails is told to the user.
TEST(ExEdit, LinkClickOpensAnAddressAndTellsAFailure)
{
    Host h;
    auto* e = FocusedLinkEdit(h);
    auto service = std::make_unique<TScriptedDialogService>();
    TScriptedDialogService* dialogs = service.get();
    SetDialogService(std::move(service));
    std::string opened;
    bool opens = true;
    SetShellOpenHandler([&](const std::string& t) {
        opened = t;
        return opens;
    });
    const auto restore = rtl::OnScopeExit([] {
        SetShellOpenHandler(nullptr);
        SetDialogService(nullptr);
    });
    const struct {
        const char* Value;
        const char* Opened;
    } cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"WWW.Example.com/a", "http://WWW.Example.com/a"},
        {"user@example.com", "mailto:user@example.com"},
        {"https://example.com", "https://example.com"},
        // The link is found where SelectAll finds it: "mailto:" anywhere
        // (before "://"), a scheme after other words.
        {"Mail: mailto:x@y.org", "mailto:x@y.org"},
        {"see http://x.org/a", "http://x.org/a"},
        {"mailto:x@y?body=http://z", "mailto:x@y?body=http://z"},
        {"MAILTO:x@y", "MAILTO:x@y"},
    };
    for (const auto& c : cases) {
        e->SetText(c.Value);
        sim::Click(e, 5, 5);
        EXPECT_EQ(opened, c.Opened) << c.Value;
        // The selection is the address the click opens, without its scheme.
        e->SelectAll();
        const std::string sel = e->SelText();
        EXPECT_TRUE(!sel.empty() && opened.size() >= sel.size() && opened.compare(opened.size() - sel.size(), sel.size(), sel) == 0)
            << c.Value << " selects [" << sel << "]";
    }
    EXPECT_TRUE(dialogs->Calls.empty());
    opens = false;
    sim::Click(e, 5, 5);
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_NE(dialogs->Calls[0].Text.find("MAILTO:x@y"), std::string::npos) << dialogs->Calls[0].Text;
}

// With the link look, SelectAll (and the focus entry with AutoSelect)
// selects from behind "://" or "mailto:" to the value's end: counted from
// the prefix's end, in characters, never into the suffix.
TEST(ExEdit, LinkSelectionStaysInsideTheAffixes)
{
    struct Case {
        const char* prefix;
        const char* suffix;
        const char* text;
        const char* selected;
    } cases[] = {
        {"Link: ", " (home)", "http://abc", "abc"},
        {"Link: ", " (home)", "\xC3\xA9t\xC3\xA9 mailto:x@y", "x@y"},
        {"\xE2\x86\x92 ", "", "ftp://h\xC3\xA9", "h\xC3\xA9"},
        {"", " \xE2\x86\x90", "www.site", "www.site"},
        {"L ", " R", "a@b", "a@b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Host h;
        auto* e = AddEdit(h, 100, 50, 240);
        auto* other = AddEdit(h, 100, 90, 60);
        e->SetShowURL(true);
        e->SetPrefix(c.prefix);
        e->SetSuffix(c.suffix);
        e->SetText(c.text);
        h.Show();
        e->SelectAll();
        EXPECT_EQ(e->SelText(), c.selected);
        // The focus entry selects the same.
        e->SetSelStart(0);
        other->SetFocus();
        Application->ProcessMessages();
        e->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(e->SelText(), c.selected);
    }
}

TEST(ExEdit, LabelPositionsAndFollowing)
{
    Host h(400, 200);
    auto* e = AddEdit(h, 100, 60, 80);
    EXPECT_EQ(e->EditLabel(), nullptr);
    EXPECT_EQ(e->LabelCaption(), "");
    e->SetLabelCaption("Saros");
    TLabel* l = e->EditLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Parent(), &h.form);
    const int lw = l->Width(), lh = l->Height();
    TCanvas* lc = l->Canvas();
    lc->SetFont(l->Font());
    const int t = lc->TextWidth("Saros");
    const int middle = 60 + (19 - lh) / 2, centre = 100 + (80 - lw) / 2;
    using P = TExEdit::TLabelPosition;
    struct Case {
        P pos;
        int left, top;
    };
    const Case cases[] = {
        {P::lpLeftTop, 100 - t - 4, 60},         {P::lpLeftCenter, 100 - t - 4, middle},
        {P::lpLeftBottom, 100 - t - 4, 79 - lh}, {P::lpTopLeft, 100, 60 - lh - 4},
        {P::lpBottomLeft, 100, 83},              {P::lpLeftTopLeft, 96, 60},
        {P::lpLeftCenterLeft, 96, middle},       {P::lpLeftBottomLeft, 96, 79 - lh},
        {P::lpTopCenter, centre, 60 - lh - 4},   {P::lpBottomCenter, centre, 83},
        {P::lpRightTop, 184, 60},                {P::lpRightCenter, 184, middle},
        {P::lpRighBottom, 184, 79 - lh},
    };
    for (const Case& k : cases) {
        e->SetLabelPosition(k.pos);
        EXPECT_EQ(l->Left(), k.left) << static_cast<int>(k.pos);
        EXPECT_EQ(l->Top(), k.top) << static_cast<int>(k.pos);
    }

    e->SetLabelPosition(P::lpLeftCenter);
    e->SetBounds(150, 100, 80, 19);
    EXPECT_EQ(l->Left(), 150 - t - 4);
    EXPECT_EQ(l->Top(), 100 + (19 - lh) / 2);

    e->SetVisible(false);
    EXPECT_FALSE(l->Visible());
    e->SetVisible(true);
    EXPECT_TRUE(l->Visible());
    e->SetEnabled(false);
    EXPECT_FALSE(l->Enabled());
    e->SetEnabled(true);
    e->SetLabelAlwaysEnabled(true);
    e->SetEnabled(false);
    EXPECT_TRUE(l->Enabled());

    // The label font is the edit's while ParentFont holds.
    TFont big;
    big.SetSize(20);
    e->SetParentFont(true);
    const int before = l->Font()->Size();
    e->SetLabelFont(&big);
    EXPECT_EQ(l->Font()->Size(), before);
    e->SetParentFont(false);
    e->SetLabelFont(&big);
    EXPECT_EQ(l->Font()->Size(), 20);
}

// The label's clicks reach the edit's events with the edit as sender; its
// accelerator target is the edit; margin and transparency follow the edit.
TEST(ExEdit, LabelClicksMarginAndTransparency)
{
    Host h(400, 200);
    auto* e = AddEdit(h, 100, 60, 80);
    e->SetLabelPosition(TExEdit::TLabelPosition::lpLeftTopLeft);
    e->SetLabelCaption("Year");
    TLabel* l = e->EditLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->FocusControl(), e);
    EXPECT_EQ(l->Left(), 96);
    e->SetLabelMargin(30);
    EXPECT_EQ(l->Left(), 70);
    EXPECT_FALSE(l->Transparent());
    e->SetLabelTransparent(true);
    EXPECT_TRUE(l->Transparent());
    h.Show();
    std::vector<std::string> seen;
    e->OnLabelClick = [&](rtl::TObject* s) { seen.push_back(s == e ? "click" : "click from another"); };
    e->OnLabelDblClick = [&](rtl::TObject* s) { seen.push_back(s == e ? "dbl" : "dbl from another"); };
    sim::Click(l, 2, 2);
    sim::DblClick(l, 2, 2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "click");
    EXPECT_EQ(seen.back(), "dbl");
}

// Border3D: a sunken outer edge with a button-face frame inside it.
// FocusBorder: the same look while the mouse is over the edit, the standard
// border otherwise.
TEST(ExEdit, Border3DAndFocusBorderFollowTheMouse)
{
    Host h;
    auto* e = AddEdit(h, 20, 20, 100);
    auto* other = AddEdit(h, 20, 100, 100);
    e->SetBorder3D(true);
    other->SetFocusBorder(true);
    h.Show();
    other->SetFocus();
    e->SetFocus();
    Application->ProcessMessages();
    auto img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20, 20 + 9), ColorToRGB(clBtnShadow)) << "sunken outer edge";
    EXPECT_EQ(PixelAt(*img, 21, 20 + 9), ColorToRGB(clBtnFace)) << "button-face frame inside it";
    const TColor standard = PixelAt(*img, 20, 100 + 9);
    EXPECT_NE(standard, ColorToRGB(clBtnShadow)) << "no mouse: the standard border";
    sim::MouseMove(other, 30, 8);
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20, 100 + 9), ColorToRGB(clBtnShadow)) << "mouse inside: sunken edge";
    EXPECT_EQ(PixelAt(*img, 21, 100 + 9), ColorToRGB(clBtnFace));
    sim::MouseMove(e, 30, 8);
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20, 100 + 9), standard) << "mouse gone: the standard border again";
}

TEST(ExEdit, FlatLinesFramesAndHintText)
{
    Host h;
    auto* e = AddEdit(h, 20, 20, 100);
    auto* other = AddEdit(h, 20, 100, 100);
    e->SetFlat(true);
    h.Show();
    auto img = h.Image();
    // Flat underline along the bottom row, black; grey when disabled.
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20 + 18), clBlack);
    e->SetDisabledBorder(false);
    e->SetEnabled(false);
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20 + 18), clGray);
    // With the disabled border the frame is silver all round.
    e->SetDisabledBorder(true);
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20 + 18), clSilver);
    EXPECT_EQ(PixelAt(*img, 20, 20 + 9), clSilver);
    e->SetEnabled(true);

    // Soft border: a rectangle round the text area.
    e->SetSoftBorder(true);
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20 + 99, 20 + 10), clBlack);
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20 + 18), clBlack);
    e->SetFlat(false);
    e->SetSoftBorder(false);

    // Focus border colour only while focused.
    other->SetFocusBorderColor(clLime);
    e->SetFocus();
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_NE(PixelAt(*img, 20, 100 + 10), clLime);
    other->SetFocus();
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20, 100 + 10), clLime);
    e->SetFocus();
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_NE(PixelAt(*img, 20, 100 + 10), clLime);

    // EmptyText grey at (2, 2), only when empty and unfocused.
    other->SetEmptyText("MMMM");
    auto greyNear = [&](TBitmap& b) {
        for (int y = 100 + 2; y < 100 + 16; ++y)
            for (int x = 20 + 2; x < 20 + 30; ++x)
                if (PixelAt(b, x, y) == clGray) return true;
        return false;
    };
    img = h.Image();
    EXPECT_TRUE(greyNear(*img));
    other->SetFocus();
    Application->ProcessMessages();
    img = h.Image();
    EXPECT_FALSE(greyNear(*img));
    e->SetFocus();
    Application->ProcessMessages();
    other->SetText("1");
    img = h.Image();
    EXPECT_FALSE(greyNear(*img));
}

TEST(ExEdit, ErrorMarkerOfLengthZeroDrawsNothing)
{
    Host h;
    auto* e = AddEdit(h, 20, 20, 120);
    auto* other = AddEdit(h, 20, 100, 120);
    e->SetText("wrong word");
    h.Show();
    other->SetFocus();
    auto redIn = [&](TBitmap& b) {
        for (int y = 20; y < 39; ++y)
            for (int x = 20; x < 140; ++x)
                if (PixelAt(b, x, y) == clRed) return true;
        return false;
    };
    e->SetErrorMarkerPos(0);
    e->SetErrorMarkerLen(0);
    auto img = h.Image();
    EXPECT_FALSE(redIn(*img));
    e->SetErrorMarkerLen(5);
    img = h.Image();
    EXPECT_TRUE(redIn(*img));
}

TEST(RangeList, ParseAndFormatTable)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<int32_t> items;
        const char* formatted;
    };
    const Case cases[] = {
        {"1-3,5;7-8", true, {1, 2, 3, 5, 7, 8}, "1-3,5,7-8"},
        {"5-3", true, {}, ""},   // reversed: an empty range
        {"1,7-5;2", true, {1, 2}, "1-2"},
        {"1,,2", false, {1, 2}, "1-2"},
        {"1, ,2", false, {1, 2}, "1-2"},
        {"1,", true, {1}, "1"},   // a final separator ends the text, no empty element
        {" 5 - 7 , 9\t;\t1 ", true, {5, 6, 7, 9, 1}, "1,5-7,9"},   // blanks around numbers and separators
        {"5 ", true, {5}, "5"},
        {"5 6", false, {}, ""},
        {"- 3", false, {}, ""},
        {"5\xC2\xA0", false, {}, ""},   // a no-break space is no blank
        {"2,2,1-2", true, {2, 1}, "1-2"},
        {"x,4", false, {4}, "4"},
        {"3-y", false, {}, ""},
        {"99999999999,2", false, {2}, "2"},   // too large for 32 bits
        {"1-2-3", false, {}, ""},
        {" 7;$A;0x0B;+12", true, {7, 10, 11, 12}, "7,10-12"},
        {"-4", false, {}, ""},
        {"5--3", false, {}, ""},   // no negative bound
        {"1,-0x2", false, {1}, "1"},
        {"2147483646-2147483647", true, {2147483646, 2147483647}, "2147483646-2147483647"},
    };
    for (const Case& c : cases) {
        TRangeList l;
        EXPECT_EQ(l.StrToList(c.text), c.ok) << c.text;
        ASSERT_EQ(l.Count(), static_cast<int>(c.items.size())) << c.text;
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l.Items(i), c.items[static_cast<std::size_t>(i)]) << c.text;
        EXPECT_EQ(l.ToRangeStr(), c.formatted) << c.text;
    }
    TRangeList l;
    l.AddMultiple(10, 3);
    l.AddMultiple(20, 0);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_TRUE(l.InList(12));
    EXPECT_FALSE(l.InList(13));
    // A run that reaches the largest integer stops there, nothing wraps round.
    TRangeList top;
    top.AddMultiple(INT32_MAX - 1, 5);
    ASSERT_EQ(top.Count(), 2);
    EXPECT_EQ(top.Items(1), INT32_MAX);
    EXPECT_FALSE(top.InList(INT32_MIN));
}

TEST(RangeList, HugeRangeIsRefusedQuickly)
{
    TRangeList l;
    const auto start = tectest::CpuClock::now();
    EXPECT_FALSE(l.StrToList("0-2000000000,5"));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(ms, 1000);  // hang guard; the refusal itself is immediate
    EXPECT_EQ(l.Count(), 1);
    EXPECT_TRUE(l.InList(5));
    // A range at the limit still reads in full.
    EXPECT_TRUE(l.StrToList("1-" + std::to_string(TRangeList::MaxRangeLength)));
    EXPECT_EQ(l.Count(), TRangeList::MaxRangeLength);
}

// Delete moved every item after the one it took out: deleting a list of
// 100,000 from the front took 0.45 s, and the largest list about 45 s.
// The values leave in order and the set with them.
TEST(RangeList, DeletingEveryItemFromTheFrontOrTheMiddleKeepsTheRest)
{
    TRangeList l;
    ASSERT_TRUE(l.StrToList("0-" + std::to_string(TRangeList::MaxListCount - 1)));
    const auto start = tectest::CpuClock::now();
    for (int32_t k = 0; k < 500000; ++k) {
        if (k % 9973 == 0) {
            ASSERT_EQ(l.Items(0), k);
        }
        l.Delete(0);
    }
    EXPECT_FALSE(l.InList(499999));
    // From the middle: the values around the hole keep their order.
    std::vector<int32_t> model;
    for (int32_t v = 500000; v < TRangeList::MaxListCount; ++v) model.push_back(v);
    for (int k = 0; k < 2000; ++k) {
        const int mid = l.Count() / 2 + (k % 3) - 1;
        l.Delete(mid);
        model.erase(model.begin() + mid);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(ms, 60000);  // hang guard: well under a second when each call moves few items
    ASSERT_EQ(l.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l.Items(i), model[static_cast<size_t>(i)]) << i;
    EXPECT_FALSE(l.InList(750000));
}

// Many long ranges in a short text: the list's total is capped as each
// range is, so the text is refused at once instead of filling memory.
TEST(RangeList, ManyLongRangesAreRefusedQuickly)
{
    std::string text;
    for (int k = 0; k < 30; ++k)
        text += (text.empty() ? "" : ",") + std::to_string(k * 1000000) + "-" + std::to_string(k * 1000000 + 999999);
    TRangeList l;
    EXPECT_FALSE(l.StrToList(text));
    // The read stops at the cap: it visits no value past it, whatever the
    // ranges ask (counted, so a slow or loaded machine cannot fail it).
    EXPECT_LE(l.LastReadWork(), TRangeList::MaxListCount + 30);
    EXPECT_EQ(l.Count(), TRangeList::MaxListCount);
    EXPECT_TRUE(l.InList(999999));
    EXPECT_FALSE(l.InList(1000000));
    // Single values beyond the cap are refused too; values already in the
    // list are not new and read.
    EXPECT_FALSE(l.StrToList(text.substr(0, text.find(',')) + ",5,2000000000"));
    EXPECT_EQ(l.Count(), TRangeList::MaxListCount);
    EXPECT_FALSE(l.InList(2000000000));
}

// A range repeated or overlapping earlier ones walked its whole span each
// time: 10,000 copies of "0-499999" (90 KB of text) visited five billion
// values.  Only the parts not covered before are walked.
TEST(RangeList, OverlappingRangesAreWalkedOnce)
{
    std::string text;
    for (int k = 0; k < 10000; ++k) text += (k ? "," : "") + std::string(k % 2 ? "100-499999" : "0-499999");
    TRangeList l;
    EXPECT_TRUE(l.StrToList(text));
    EXPECT_EQ(l.Count(), 500000);
    EXPECT_LT(l.LastReadWork(), 500000 + 10000);
    EXPECT_EQ(l.ToRangeStr(), "0-499999");
}

// Random texts of overlapping, adjacent and nested ranges, reversed ranges
// and single values give the items, in their order, that adding every
// value of every element in turn gives; a reversed range adds nothing and
// is no error.
TEST(RangeList, OverlappingRangesMatchAddingEveryValue)
{
    std::mt19937 rng(125);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        std::vector<int32_t> want;
        std::set<int32_t> have;
        const int elements = 1 + static_cast<int>(rng() % 12);
        for (int e = 0; e < elements; ++e) {
            const int32_t a = static_cast<int32_t>(rng() % 60);
            const bool single = rng() % 3 == 0;
            const int32_t b = single ? a : std::max(0, a + static_cast<int32_t>(rng() % 25) - 3);
            text += (text.empty() ? "" : ",") + std::to_string(a) + (single ? "" : "-" + std::to_string(b));
            for (int32_t v = a; v <= b; ++v)
                if (have.insert(v).second) want.push_back(v);
        }
        TRangeList l;
        EXPECT_TRUE(l.StrToList(text)) << text;
        ASSERT_EQ(l.Count(), static_cast<int>(want.size())) << text;
        for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l.Items(i), want[static_cast<std::size_t>(i)]) << text;
    }
}

// The cap counted a range's whole span, values already in the list
// included: "0-500000,250000-750000" was refused with 750,001 values.  Only
// the new values count, for texts and for AddMultiple; a list at its cap
// refuses many long ranges quickly however they overlap it.
TEST(RangeList, CapCountsOnlyNewValues)
{
    TRangeList l;
    EXPECT_TRUE(l.StrToList("0-500000,250000-750000"));
    EXPECT_EQ(l.Count(), 750001);
    EXPECT_TRUE(l.StrToList("0-999999,1-999999"));
    EXPECT_EQ(l.Count(), TRangeList::MaxListCount);
    EXPECT_TRUE(l.AddMultiple(1000, 5000));
    EXPECT_FALSE(l.AddMultiple(999999, 2));
    EXPECT_EQ(l.Count(), TRangeList::MaxListCount);

    // Half the values scattered, then ranges each one value too many.
    std::string text;
    for (int v = 0; v < 1000000; v += 2) text += std::to_string(v) + ",";
    text += "0-999999";   // 500,000 new values: exactly the cap
    for (int k = 0; k < 100000; ++k) text += ",1000000-1000000,1-1000000";
    const auto start = tectest::CpuClock::now();
    EXPECT_FALSE(l.StrToList(text));
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(20));   // hang guard
    EXPECT_EQ(l.Count(), TRangeList::MaxListCount);
    EXPECT_FALSE(l.InList(1000000));
}

// A run added by a caller meets the same limits as a range in a text:
// refused as a whole, the list as it was.
TEST(RangeList, AddMultipleKeepsTheLimits)
{
    TRangeList l;
    EXPECT_TRUE(l.AddMultiple(0, static_cast<int>(TRangeList::MaxListCount)));
    ASSERT_FALSE(l.AddMultiple(2000000000, 10));
    ASSERT_EQ(l.Count(), TRangeList::MaxListCount);
    EXPECT_FALSE(l.InList(2000000000));
    TRangeList fresh;
    const auto start = tectest::CpuClock::now();
    EXPECT_FALSE(fresh.AddMultiple(0, INT32_MAX));
    EXPECT_FALSE(fresh.AddMultiple(INT32_MIN, INT32_MAX));
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(10));  // hang guard
    EXPECT_EQ(fresh.Count(), 0);
    // Emptying the list from the front leaves every value out of it.
    for (int i = 0; i < 1000; ++i) l.Delete(0);
    EXPECT_FALSE(l.InList(999));
    EXPECT_TRUE(l.InList(1000));
}

TEST(RangeList, IndexErrorsAreListErrors)
{
    TRangeList l;
    l.Add(4);
    for (int i : {-1, 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(l.Items(i), rtl::EListError);
        EXPECT_THROW(l.Delete(i), rtl::EListError);
    }
    EXPECT_EQ(l.Items(0), 4);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(l.InList(4));
}

// The range text goes between the affixes, and reads back as the list.
TEST(RangeList, EditConvertsItsText)
{
    for (const auto& [prefix, suffix] : {std::pair<std::string, std::string>{"", ""}, {"Pages ", " pp"}}) {
        SCOPED_TRACE(prefix);
        Host h;
        auto* e = AddEdit(h);
        e->SetEditType(TExEditType::etRange);
        e->SetPrefix(prefix);
        e->SetSuffix(suffix);
        e->SetText("7-8;1");
        TRangeList l;
        ASSERT_TRUE(e->RangeStrToList(l));
        l.Add(9);
        e->ListToRangeStr(l);
        EXPECT_EQ(e->Text(), "1,7-9");
        EXPECT_EQ(e->Caption(), prefix + "1,7-9" + suffix);
        TRangeList back;
        EXPECT_TRUE(e->RangeStrToList(back));
        back.Sort();
        EXPECT_EQ(back.ToRangeStr(), "1,7-9");
    }
    Host h;
    auto* e = AddEdit(h);
    e->SetEditType(TExEditType::etRange);
    e->SetPrefix("Pages ");
    e->SetText("1");
    // A list the text cannot express is refused, the text kept.
    TRangeList negative;
    negative.AddMultiple(-5, 3);
    EXPECT_THROW(e->ListToRangeStr(negative), rtl::EConvertError);
    EXPECT_EQ(e->Caption(), "Pages 1");
}

// A text longer than the window holds (32,767 characters, or MaxLength), or
// one of bytes that are no UTF-8, is refused whole with ERangeError from
// every writer, the edit as before: the window would cut or change it, a
// cut range text reading back values never written and a cut suffix taking
// characters of the value.
TEST(ExEdit, TextTheWindowCannotHoldIsRefusedWhole)
{
    const int limit = TCustomEdit::DefaultTextLimit;
    TRangeList many;   // 20,000 values, about 180,000 characters of text
    for (int i = 0; i < 20000; ++i) many.Add(10000000 + i * 2);
    std::string accents;   // characters of two bytes, counted once each
    for (int i = 0; i < limit; ++i) accents += "\xC3\xA9";
    const auto none = [](TExEdit*) {};
    struct Case {
        const char* name;
        std::function<void(TExEdit*)> setup, write;
    } cases[] = {
        {"value with a suffix", [](TExEdit* e) { e->SetSuffix(" kg"); }, [&](TExEdit* e) { e->SetText(std::string(limit - 1, '7')); }},
        {"range text", [](TExEdit* e) { e->SetEditType(TExEditType::etRange); }, [&](TExEdit* e) { e->ListToRangeStr(many); }},
        {"prefix too long for the value", [&](TExEdit* e) { e->SetText(std::string(limit - 2, '7')); },
         [](TExEdit* e) { e->SetPrefix("abc"); }},
        {"suffix too long for the value", [&](TExEdit* e) { e->SetText(std::string(limit - 2, '7')); },
         [](TExEdit* e) { e->SetSuffix("abc"); }},
        {"characters past the limit", none, [&](TExEdit* e) { e->SetText(accents + "\xC3\xA9"); }},
        {"MaxLength with a prefix", [](TExEdit* e) { e->SetMaxLength(5); e->SetPrefix("$"); },
         [](TExEdit* e) { e->SetText("abcde"); }},
        {"money grouped past MaxLength", [](TExEdit* e) { e->SetEditType(TExEditType::etMoney); e->SetMaxLength(8); },
         [](TExEdit* e) { e->SetFloatValue(1234567); }},   // "1,234,567": nine characters
        // Bytes that are no UTF-8 came back from Text() as U+FFFD.
        {"stray bytes in a link", [](TExEdit* e) { e->SetShowURL(true); }, [](TExEdit* e) { e->SetText("\xFF\xFE://ab"); }},
        {"a cut sequence", none, [](TExEdit* e) { e->SetText("a\xC3://ab"); }},
        {"a lone surrogate half", none, [](TExEdit* e) { e->SetText("\xED\xA0\x80"); }},
        {"a prefix of stray bytes", none, [](TExEdit* e) { e->SetPrefix("\x80 "); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        auto* e = AddEdit(h);
        e->SetText("1");
        c.setup(e);
        const std::string caption = e->Caption(), prefix = e->Prefix(), suffix = e->Suffix();
        EXPECT_THROW(c.write(e), rtl::ERangeError);
        EXPECT_EQ(e->Caption(), caption);
        EXPECT_EQ(e->Prefix(), prefix);
        EXPECT_EQ(e->Suffix(), suffix);
    }
    // At the limit, everything is kept and read back.
    Host h;
    auto* e = AddEdit(h);
    e->SetText(accents);
    EXPECT_EQ(e->Text(), accents);
    e->SetText("");
    e->SetSuffix(" kg");
    e->SetText(std::string(limit - 3, '7'));
    EXPECT_EQ(e->Text(), std::string(limit - 3, '7'));
    const std::string replacementAndEmoji = "\xEF\xBF\xBD\xF0\x9F\x98\x80";
    e->SetText(replacementAndEmoji);
    EXPECT_EQ(e->Text(), replacementAndEmoji);
}

// A lower MaxLength leaves the value and its affixes whole: it only limits
// what is typed later.
TEST(ExEdit, LowerMaxLengthKeepsValueAndAffixes)
{
    Host h;
    auto* e = AddEdit(h);
    e->SetPrefix("EUR ");
    e->SetSuffix(" net");
    e->SetText("12345");
    e->SetMaxLength(6);
    EXPECT_EQ(e->Text(), "12345");
    EXPECT_EQ(e->Caption(), "EUR 12345 net");
}

// Precision is a 16-bit number: beyond it the setter refuses at once (no
// text of two thousand million decimals); one the window cannot show with
// the value is refused too; either way the old precision and text stay.
TEST(ExEdit, PrecisionIsBoundedAndKeptWhenRefused)
{
    Host h;
    auto* e = AddEdit(h);
    e->SetEditType(TExEditType::etFloat);
    e->SetPrecision(2);
    e->SetText("1.5");
    ASSERT_EQ(e->Text(), "1.50");
    const auto start = tectest::CpuClock::now();
    for (int p : {INT_MAX, INT_MIN, TExEdit::MaxPrecision + 1, TExEdit::MinPrecision - 1, TExEdit::MaxPrecision}) {
        SCOPED_TRACE(p);
        EXPECT_THROW(e->SetPrecision(p), rtl::ERangeError);
        EXPECT_EQ(e->Precision(), 2);
        EXPECT_EQ(e->Text(), "1.50");
    }
    EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(5)));
    // A precision the window can show is taken whole.
    e->SetPrecision(30000);
    EXPECT_EQ(e->Text().size(), 30002u);
    EXPECT_EQ(e->Text().substr(0, 5), "1.500");
    e->SetPrecision(-1);
    EXPECT_EQ(e->Text(), "1.5");
}

namespace {
// An edit that keeps its text and lookup history in the given ini file.
TExEdit* PersistingEdit(Host& h, const std::string& ini)
{
    auto* e = AddEdit(h);
    e->SetName("Edit1");
    e->Persistence()->Enable = true;
    e->Persistence()->Key = ini;
    e->Lookup()->Enabled = true;
    e->Lookup()->History = true;
    return e;
}

std::string FreshIni(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "exedit-persist";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / name);
    return (dir / name).string();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
} // namespace

TEST(ExEditPersistence, IniEntriesRoundTripAndTheAtSign)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "exedit-persist").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string ini = dir + "/prog.INI";
    {
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->Lookup()->DisplayList()->Add("a");
        e->Lookup()->DisplayList()->Add("b");
        e->Lookup()->ValueList()->Add("x");
        e->Lookup()->ValueList()->Add("y");
        e->SetPrefix("$");
        e->SetText("12");
        delete e;
    }
    rtl::TStringList lines;
    lines.LoadFromFile(ini);
    EXPECT_EQ(lines.Text(), "[Edit1]\nEdit1=$12\nLOOKUPCOUNT=2\nLOOKUPDISPL1=a\nLOOKUPVAL1=x\nLOOKUPDISPL2=b\nLOOKUPVAL2=y\n\n");
    {
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->LoadPersist();
        EXPECT_EQ(e->Caption(), "$12");
        EXPECT_EQ(e->Lookup()->DisplayList()->Count(), 2);
        // Loading again appends to the lists.
        e->LoadPersist();
        EXPECT_EQ(e->Lookup()->DisplayList()->Count(), 4);
        EXPECT_EQ(e->Lookup()->ValueList()->Strings(3), "y");
        e->Persistence()->Enable = false;
    }
    // "@" is the absent mark: never restored.
    {
        rtl::TIniFile f(ini);
        f.WriteString("Edit1", "Edit1", "@");
    }
    {
        Host h;
        auto* e = AddEdit(h);
        e->SetName("Edit1");
        e->SetText("keep");
        e->Persistence()->Enable = true;
        e->Persistence()->Key = ini;
        e->LoadPersist();
        EXPECT_EQ(e->Text(), "keep");
        e->Persistence()->Enable = false;
    }
    // The registry stand-in keeps key and subkey as one section.
    {
        Host h;
        auto* e = AddEdit(h);
        e->SetName("Edit2");
        e->Persistence()->Enable = true;
        e->Persistence()->Location = TPersistenceLocation::plRegistry;
        e->Persistence()->Key = "Software\\Tolmira\\Test";
        e->Persistence()->Section = "Edits";
        e->SetText("reg");
        e->SavePersist();
        e->SetText("other");
        e->LoadPersist();
        EXPECT_EQ(e->Text(), "reg");
        rtl::TIniFile f(PersistenceRegistryFile());
        EXPECT_EQ(f.ReadString("Software\\Tolmira\\Test\\Edits", "Edit2", ""), "reg");
        f.EraseSection("Software\\Tolmira\\Test\\Edits");
        e->Persistence()->Enable = false;
    }
}


// Random lookup lists (empty entries, separators, "=", non-Latin text,
// line breaks, blanks at either end, quotes and backslashes, a value list
// shorter than the display list) saved and loaded into a fresh edit: every
// display keeps its own value, and every entry comes back whole.
TEST(ExEditPersistence, LookupPairsSurviveARoundTrip)
{
    const std::string ini = FreshIni("pairs.INI");
    const std::vector<std::string> pieces = {"", "a", "Z", ";", ",", "=", "x=y", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE9\x98\xB4",
                                             "\xF0\x9F\x8C\x92", "1-3", "[s]", "two words", "@",
                                             " ", "\t", "\r\n", "\n", "\r", "\"", "\\", "\\n", "\\r"};
    std::mt19937 rng(125);
    auto randomText = [&] {
        std::string t;
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) t += pieces[rng() % pieces.size()];
        return t;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> display, value;
        for (int n = static_cast<int>(rng() % 8); n > 0; --n) display.push_back(randomText());
        for (std::size_t n = display.empty() ? 0 : rng() % (display.size() + 1); n > 0; --n) value.push_back(randomText());
        if (round == 0) display = {"first", "second"}, value = {"", "v2"};
        std::filesystem::remove(ini);
        {
            Host h;
            auto* e = PersistingEdit(h, ini);
            for (const auto& d : display) e->Lookup()->DisplayList()->Add(d);
            for (const auto& v : value) e->Lookup()->ValueList()->Add(v);
            e->SavePersist();
            e->Persistence()->Enable = false;
        }
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->LoadPersist();
        e->Persistence()->Enable = false;
        EXPECT_EQ(e->Lookup()->DisplayList()->ToVector(), display);
        EXPECT_EQ(e->Lookup()->ValueList()->ToVector(), value);
    }
}

// A stored pair whose value entry is missing between others keeps the
// values that follow on their own displays (taking it gives its display).
// The edit's text was stored up to its first line break, and without the
// blanks at either end, silently: "a\nb" came back as "a".  Every text now
// comes back whole in a fresh edit; texts a line holds as they are stay
// plain in the file, and plain values of older files read as they are.
TEST(ExEditPersistence, TextComesBackWhole)
{
    const std::string ini = FreshIni("whole.INI");
    struct Case {
        std::string text;
        const char* stored;   // the file's value
    };
    const Case cases[] = {
        {"a\nb", "\"a\\nb\""},
        {"a\r\nb\r", "\"a\\r\\nb\\r\""},
        {"  padded  ", "\"  padded  \""},
        {"\tx", "\"\tx\""},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"C:\\new\\n", "C:\\new\\n"},
        {"back\\\nslash\\", "\"back\\\\\\nslash\\\\\""},
        {"say \"hi\"", "say \"hi\""},
        {" @", "\" @\""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ini);
        {
            Host h;
            auto* e = PersistingEdit(h, ini);
            e->SetText(c.text);
            e->SavePersist();
            e->Persistence()->Enable = false;
        }
        EXPECT_EQ(rtl::TIniFile(ini).ReadString("Edit1", "Edit1", "?"), c.stored) << c.text;
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->SetText("other");
        e->LoadPersist();
        e->Persistence()->Enable = false;
        EXPECT_EQ(e->Text(), c.text);
    }
    WriteFile(ini, "[Edit1]\nEdit1=C:\\dir\\name\n");
    Host h;
    auto* e = PersistingEdit(h, ini);
    e->LoadPersist();
    e->Persistence()->Enable = false;
    EXPECT_EQ(e->Text(), "C:\\dir\\name");
}

TEST(ExEditPersistence, MissingValueEntryMovesNoOtherValue)
{
    const std::string ini = FreshIni("gap.INI");
    WriteFile(ini, "[Edit1]\nLOOKUPCOUNT=3\nLOOKUPDISPL1=a\nLOOKUPDISPL2=b\nLOOKUPVAL2=vb\nLOOKUPVAL3=vc\n");
    Host h;
    auto* e = PersistingEdit(h, ini);
    e->LoadPersist();
    e->Persistence()->Enable = false;
    EXPECT_EQ(e->Lookup()->DisplayList()->ToVector(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e->Lookup()->ValueList()->ToVector(), (std::vector<std::string>{"a", "vb"}));
}

TEST(ExEditPersistence, DamagedStoreLoadsWhatIsThere)
{
    const std::string ini = FreshIni("damaged.INI");
    struct Case {
        const char* name;
        std::string file;
        const char* text;      // the text after loading ("keep": unchanged)
        std::vector<std::string> display;
    };
    const Case cases[] = {
        // A count far beyond the entries (a hand edit, a damaged file) reads
        // the entries that are there, at once.
        {"huge count", "[Edit1]\nEdit1=5\nLOOKUPCOUNT=2147483647\nLOOKUPDISPL1=a\nLOOKUPDISPL2=b\n", "5", {"a", "b"}},
        {"sparse entries", "[Edit1]\nLOOKUPCOUNT=9\nLOOKUPDISPL3=c\nLOOKUPDISPL9=z\n", "keep", {"c", "z"}},
        {"negative count", "[Edit1]\nLOOKUPCOUNT=-4\nLOOKUPDISPL1=a\n", "keep", {}},
        {"count not a number", "[Edit1]\nLOOKUPCOUNT=two\nLOOKUPDISPL1=a\n", "keep", {}},
        {"no section header", "Edit1=9\nLOOKUPCOUNT=1\nLOOKUPDISPL1=a\n", "keep", {}},
        {"binary junk", std::string("\0\xff\xfe[Ed\x01it1\n=\x80\x81\n\0\0", 17), "keep", {}},
        {"bad bytes in the text", "[Edit1]\nEdit1=a\xff\xc3z\n", nullptr, {}},
    };
    for (const Case& c : cases) {
        WriteFile(ini, c.file);
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->SetText("keep");
        const auto start = tectest::CpuClock::now();
        EXPECT_NO_THROW(e->LoadPersist()) << c.name;
        EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(10)) << c.name;   // hang guard
        if (c.text) EXPECT_EQ(e->Text(), c.text) << c.name;
        else EXPECT_FALSE(e->Text().empty()) << c.name;
        std::vector<std::string> display;
        for (int i = 0; i < e->Lookup()->DisplayList()->Count(); ++i) display.push_back(e->Lookup()->DisplayList()->Strings(i));
        EXPECT_EQ(display, c.display) << c.name;
        e->Persistence()->Enable = false;
    }
}

TEST(ExEditPersistence, LongHistoryAndEntriesOfSeveralLines)
{
    const std::string ini = FreshIni("history.INI");
    {
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->SetText("kept");
        // A list entry of several lines is kept whole and does not stop
        // the rest from being saved.
        e->Lookup()->DisplayList()->Add("two\nlines");
        for (int i = 1; i < 10000; ++i) e->Lookup()->DisplayList()->Add("d" + std::to_string(i));
        const auto start = tectest::CpuClock::now();
        delete e;
        EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::seconds(20));   // hang guard
    }
    Host h;
    auto* e = PersistingEdit(h, ini);
    e->LoadPersist();
    EXPECT_EQ(e->Text(), "kept");
    ASSERT_EQ(e->Lookup()->DisplayList()->Count(), 10000);
    EXPECT_EQ(e->Lookup()->DisplayList()->Strings(0), "two\nlines");
    EXPECT_EQ(e->Lookup()->DisplayList()->Strings(9999), "d9999");
    e->Persistence()->Enable = false;
}

// Loading goes on whatever was stored: a text longer than the edit now
// holds (saved by another edit of this name, or under an older MaxLength)
// raised out of Loaded(), and a stored entry a sorted lookup list refuses
// raised (dupError) or, dropped while the value list was padded, hung.
TEST(ExEditPersistence, StoredValuesTheEditCannotTakeNeverStopLoading)
{
    const std::string ini = FreshIni("untaken.INI");
    using List = std::vector<std::string>;
    const auto sortedRefusing = [](rtl::TStringList* l, rtl::TDuplicates d) {
        l->SetSorted(true);
        l->SetDuplicates(d);
    };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(TExEdit*)> setup;
        const char* text;
        List display, value;
    } cases[] = {
        {"text past MaxLength", "[Edit1]\nEdit1=a value of thirty characters..\n",
         [](TExEdit* e) { e->SetMaxLength(10); }, "keep", {}, {}},
        {"text at MaxLength", "[Edit1]\nEdit1=1234567890\n", [](TExEdit* e) { e->SetMaxLength(10); }, "1234567890", {}, {}},
        {"display list refusing an entry it holds",
         "[Edit1]\nLOOKUPCOUNT=2\nLOOKUPDISPL1=A\nLOOKUPVAL1=x\nLOOKUPDISPL2=b\nLOOKUPVAL2=y\n",
         [&](TExEdit* e) {
             sortedRefusing(e->Lookup()->DisplayList(), rtl::TDuplicates::dupError);
             e->Lookup()->DisplayList()->Add("a");
         },
         "keep", {"a", "b"}, {"a", "y"}},
        {"value list dropping its padding", "[Edit1]\nLOOKUPCOUNT=1\nLOOKUPDISPL1=c\nLOOKUPVAL1=z\n",
         [&](TExEdit* e) {
             e->Lookup()->DisplayList()->Add("p");
             e->Lookup()->DisplayList()->Add("q");
             sortedRefusing(e->Lookup()->ValueList(), rtl::TDuplicates::dupIgnore);
             e->Lookup()->ValueList()->Add("q");
         },
         "keep", {"p", "q", "c"}, {"q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(ini, c.file);
        Host h;
        auto* e = PersistingEdit(h, ini);
        e->SetText("keep");
        c.setup(e);
        e->BeginLoading();
        EXPECT_NO_THROW(e->EndLoading());
        e->Persistence()->Enable = false;
        EXPECT_EQ(e->Text(), c.text);
        EXPECT_EQ(e->Lookup()->DisplayList()->ToVector(), c.display);
        EXPECT_EQ(e->Lookup()->ValueList()->ToVector(), c.value);
    }
}

// An edit without a Name has no entry to keep its text under: it neither
// saves nor loads, and going raises nothing (the file refused the entry
// name "" and the application showed the error as the edit was freed).
TEST(ExEditPersistence, UnnamedEditKeepsNothing)
{
    const std::string ini = FreshIni("unnamed.INI");
    std::vector<std::string> reported;
    auto saved = Application->OnException;
    Application->OnException = [&](rtl::TObject*, const std::exception& e) { reported.push_back(e.what()); };
    const auto restore = rtl::OnScopeExit([&] { Application->OnException = saved; });
    Host h;
    auto* e = AddEdit(h);
    e->Persistence()->Enable = true;
    e->Persistence()->Key = ini;
    e->SetText("value");
    EXPECT_NO_THROW(e->SavePersist());
    EXPECT_NO_THROW(e->LoadPersist());
    EXPECT_EQ(e->Text(), "value");
    delete e;
    EXPECT_TRUE(reported.empty()) << reported.front();
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST(RangeList, ShowWritesEachItemToTheDebugLog)
{
    std::vector<std::string> lines;
    sys::SetDebugLogHandler([&](const std::string& s) { lines.push_back(s); });
    TRangeList l;
    l.StrToList("3,1-2");
    l.Show();
    sys::SetDebugLogHandler(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"3", "1", "2"}));
}

TEST(ExEdit, LongValueShowsWholeInTheHint)
{
    Host h;
    auto* e = AddEdit(h, 20, 20, 40);
    e->SetHintShowLargeText(true);
    e->SetHint("short");
    e->SetText("a value far wider than forty pixels");
    THintInfo info;
    info.HintStr = "short";
    e->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "a value far wider than forty pixels");
    EXPECT_EQ(info.HintPos, e->ClientToScreen({0, 0}));
    e->SetText("x");
    info.HintStr = "short";
    e->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "short");
}

TEST(ExEdit, TransparentShowsTheParent)
{
    Host h;
    h.form.SetColor(clYellow);
    auto* e = AddEdit(h, 20, 20, 120);
    h.Show();
    auto img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20 + 60, 20 + 9), clWhite);
    e->SetTransparent(true);
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20 + 60, 20 + 9), clYellow);
}

TEST(ExEdit, FocusWidensRealignsAndBoldsTheLabel)
{
    Host h;
    auto* e = AddEdit(h, 100, 20, 80);
    auto* other = AddEdit(h, 100, 100, 80);
    e->SetFocusWidthInc(20);
    e->SetFocusAlign(TEditAlign::eaRight);
    e->SetFocusLabel(true);
    e->SetLabelCaption("Year");
    h.Show();
    other->SetFocus();
    Application->ProcessMessages();
    e->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(e->Width(), 100);
    EXPECT_EQ(e->EditAlign(), TEditAlign::eaRight);
    EXPECT_TRUE(e->EditLabel()->Font()->Style().Contains(TFontStyle::fsBold));
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(e->Width(), 80);
    EXPECT_EQ(e->EditAlign(), TEditAlign::eaLeft);
    EXPECT_FALSE(e->EditLabel()->Font()->Style().Contains(TFontStyle::fsBold));
}
