// The typed edit's key and clipboard filter, driven through synthetic key
// presses: what each edit type takes, the change notices per keystroke,
// prefix and suffix protection, paste checks, Esc undo and Enter forwarding.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "ControlsFixture.h"
#include "controls/ExEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/SystemInfo.h"
#include "HangGuard.h"

using namespace controls;
using namespace gui;
using controls_test::Host;

namespace {

struct Typing {
    Host h;
    TExEdit* e;
    TExEdit* next;
    int changes = 0;
    Typing()
    {
        e = new TExEdit(&h.form);
        e->SetParent(&h.form);
        e->SetBounds(20, 20, 120, 19);
        next = new TExEdit(&h.form);
        next->SetParent(&h.form);
        next->SetBounds(20, 60, 120, 19);
        e->OnChange = [this](rtl::TObject*) { ++changes; };
        h.Show();
        e->SetFocus();
        Application->ProcessMessages();
    }
    // Value, caret at the end.
    void Set(const std::string& v)
    {
        e->SetText(v);
        const int n = static_cast<int>(e->Caption().size());
        e->SetSelStart(n);
        changes = 0;
    }
    void Caret(int pos) { e->Perform(EM_SETSEL, static_cast<WPARAM>(pos), pos); }
    void Type(const std::string& s) { sim::TypeText(s, e); }
    void Key(uint16_t vk, TShiftState shift = {}) { sim::KeyPress(vk, shift, e); }
};

} // namespace

TEST(ExEditKeys, CharacterTable)
{
    struct Case {
        TExEditType type;
        bool isSigned;
        int precision;
        const char* start;
        int caret;  // -1: end
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {TExEditType::etNumeric, false, 0, "12", -1, "-.a3", "123"},
        {TExEditType::etNumeric, true, 0, "12", 1, "-", "-12"},
        {TExEditType::etNumeric, true, 0, "-12", -1, "-", "12"},
        {TExEditType::etFloat, false, 2, "1.25", -1, "9", "1.25"},
        {TExEditType::etFloat, false, 2, "1.25", 3, "7", "1.27"},
        {TExEditType::etFloat, false, 0, "12", -1, ".", "12"},
        {TExEditType::etFloat, false, 2, "1.25", 1, ".", "1.25"},
        {TExEditType::etRange, false, 0, "", 0, "-1-5,,7", "1-5,7"},
        {TExEditType::etAlphaNumeric, false, 0, "", 0, "a-b 1", "ab1"},
        {TExEditType::etUppercase, false, 0, "", 0, "abc", "ABC"},
        {TExEditType::etMixedCase, false, 0, "", 0, "o'neil-smith", "O'Neil-Smith"},
        {TExEditType::etHex, false, 0, "", 0, "1fg", "1f"},
    };
    for (const Case& c : cases) {
        Typing t;
        t.e->SetAllowNumericNullValue(true);
        t.e->SetEditType(c.type);
        t.e->SetSigned(c.isSigned);
        t.e->SetPrecision(c.precision);
        t.Set(c.start);
        if (c.caret >= 0) t.Caret(c.caret);
        t.Type(c.typed);
        EXPECT_EQ(t.e->Text(), c.result) << c.start << " + " << c.typed;
    }
}

// A digit typed behind the integer part's lone zero takes its place; a zero
// elsewhere (before the caret's digit, in the fraction, or inside a longer
// number) stays.
TEST(ExEditKeys, TypingBehindALoneZero)
{
    struct Case {
        TExEditType type;
        int precision;
        const char* start;
        int caret;  // -1: end
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {TExEditType::etNumeric, 0, "0", -1, "-20", "-20"},
        {TExEditType::etNumeric, 0, "0", -1, "20", "20"},
        {TExEditType::etNumeric, 0, "0", -1, "0", "0"},
        {TExEditType::etNumeric, 0, "0", 0, "5", "50"},
        {TExEditType::etNumeric, 0, "-0", -1, "7", "-7"},
        {TExEditType::etNumeric, 0, "10", -1, "0", "100"},
        // A float or money value is written with its decimals ("0" shows
        // "0.00"): the caret stands behind the integer zero.
        {TExEditType::etFloat, 2, "0", 1, "-3.5", "-3.50"},
        {TExEditType::etFloat, 2, "0.25", 1, "4", "4.25"},
        {TExEditType::etFloat, 2, "0", 2, "5", "0.50"},
        {TExEditType::etMoney, 2, "0", 1, "1234", "1,234.00"},
        {TExEditType::etMoney, 0, "0", -1, "-20", "-20"},
    };
    for (const Case& c : cases) {
        Typing t;
        t.e->SetEditType(c.type);
        t.e->SetSigned(true);
        t.e->SetPrecision(c.precision);
        t.Set(c.start);
        if (c.caret >= 0) t.Caret(c.caret);
        t.Type(c.typed);
        EXPECT_EQ(t.e->Text(), c.result) << c.start << " + " << c.typed;
    }
}

TEST(ExEditKeys, SeparatorInEmptyFloatAndMoneyGrouping)
{
    Typing t;
    t.e->SetAllowNumericNullValue(true);
    t.e->SetEditType(TExEditType::etFloat);
    t.e->SetPrecision(2);
    t.Set("");
    t.Type(".");
    EXPECT_EQ(t.e->Text(), "0.");
    EXPECT_EQ(t.e->SelStart(), 2);

    Typing m;
    m.e->SetAllowNumericNullValue(true);
    m.e->SetEditType(TExEditType::etMoney);
    m.Set("");
    m.Type("1234");
    EXPECT_EQ(m.e->Text(), "1,234");
    EXPECT_EQ(m.e->SelStart(), 5);
    // One change notice per keystroke: the regrouping is the edit's own.
    EXPECT_EQ(m.changes, 4);
}

TEST(ExEditKeys, ChangeNoticeForEveryUserEdit)
{
    Typing t;
    t.e->SetEditType(TExEditType::etNumeric);
    t.Set("55");
    // Typing over the auto-selected value is a change.
    t.e->SelectAll();
    t.Type("7");
    EXPECT_EQ(t.e->Text(), "7");
    EXPECT_EQ(t.changes, 1);
    // A dropped key changes nothing and hides nothing: the next key counts.
    t.e->SelectAll();
    t.Type("x");
    EXPECT_EQ(t.changes, 1);
    t.Caret(1);
    t.Type("8");
    EXPECT_EQ(t.e->Text(), "78");
    EXPECT_EQ(t.changes, 2);
    // Ctrl+C over the whole value, then a real key.
    t.e->SelectAll();
    t.Key('C', {TShiftStateItem::ssCtrl});
    t.Caret(2);
    t.Type("9");
    EXPECT_EQ(t.changes, 3);
    // Backspace.
    t.Key(VK_BACK);
    EXPECT_EQ(t.e->Text(), "78");
    EXPECT_EQ(t.changes, 4);
}

TEST(ExEditKeys, PrefixAndSuffixStopTheCaret)
{
    Typing t;
    t.e->SetEditType(TExEditType::etNumeric);
    t.e->SetPrefix("$");
    t.e->SetSuffix(" kg");
    t.Set("12");
    t.Key(VK_END);
    EXPECT_EQ(t.e->SelStart(), 3);
    t.Key(VK_RIGHT);
    EXPECT_EQ(t.e->SelStart(), 3);
    t.Key(VK_HOME);
    EXPECT_EQ(t.e->SelStart(), 1);
    t.Key(VK_LEFT);
    EXPECT_EQ(t.e->SelStart(), 1);
    t.Key(VK_BACK);
    EXPECT_EQ(t.e->Caption(), "$12 kg");
    t.Key(VK_END);
    t.Key(VK_DELETE);
    EXPECT_EQ(t.e->Caption(), "$12 kg");
    t.Key(VK_BACK);
    EXPECT_EQ(t.e->Caption(), "$1 kg");
}

TEST(ExEditKeys, LengthLimitAndTabOnFullLength)
{
    Typing t;
    t.e->SetEditType(TExEditType::etNumeric);
    t.e->SetAllowNumericNullValue(true);
    t.e->SetLengthLimit(3);
    t.Set("");
    t.Type("1234");
    EXPECT_EQ(t.e->Text(), "123");
    EXPECT_TRUE(t.e->Focused());

    Typing u;
    u.e->SetEditType(TExEditType::etNumeric);
    u.e->SetAllowNumericNullValue(true);
    u.e->SetLengthLimit(3);
    u.e->SetTabOnFullLength(true);
    u.Set("");
    u.Type("123");
    Application->ProcessMessages();
    EXPECT_TRUE(u.next->Focused());

    // Delete may not join the integer part beyond the limit; a "-" counts
    // unless it is the sign of a signed number.
    const struct {
        TExEditType type;
        bool isSigned;
        const char* start;
        const char* result;
    } deletes[] = {
        {TExEditType::etString, false, "-12.5", "-12.5"},
        {TExEditType::etFloat, true, "-12.5", "-125"},
    };
    for (const auto& d : deletes) {
        Typing w;
        w.e->SetEditType(d.type);
        w.e->SetSigned(d.isSigned);
        w.e->SetPrecision(1);
        w.e->SetLengthLimit(3);
        w.Set(d.start);
        w.Caret(3);
        w.Key(VK_DELETE);
        EXPECT_EQ(w.e->Text(), d.result) << d.start << " " << int(d.type);
    }

    // Pasting the full length moves on to the next control too.
    Typing p;
    p.e->SetEditType(TExEditType::etNumeric);
    p.e->SetAllowNumericNullValue(true);
    p.e->SetLengthLimit(3);
    p.e->SetTabOnFullLength(true);
    p.Set("");
    Clipboard()->SetAsText("456");
    p.e->PasteFromClipboard();
    Application->ProcessMessages();
    EXPECT_EQ(p.e->Text(), "456");
    EXPECT_TRUE(p.next->Focused());
}

TEST(ExEditKeys, PasteTable)
{
    struct Case {
        TExEditType type;
        bool isSigned;
        const char* clip;
        const char* result;
    };
    const Case cases[] = {
        {TExEditType::etNumeric, false, "12a", "5"},   {TExEditType::etNumeric, false, "-5", "5"},
        {TExEditType::etNumeric, false, "-", "5"},     {TExEditType::etNumeric, false, "1-2", "5"},
        {TExEditType::etNumeric, false, "34", "534"},  {TExEditType::etAlphaNumeric, false, "abc1", "5abc1"},
        {TExEditType::etAlphaNumeric, false, "a b", "5"}, {TExEditType::etUppercase, false, "xy", "5XY"},
    };
    // The filter holds for the message and for every paste key alike.
    const std::pair<uint16_t, TShiftState> keys[] = {
        {0, {}}, {VK_INSERT, {TShiftStateItem::ssShift}}, {'V', {TShiftStateItem::ssCtrl}}};
    for (const auto& [vk, shift] : keys)
        for (const Case& c : cases) {
            Typing t;
            t.e->SetEditType(c.type);
            t.e->SetSigned(c.isSigned);
            t.Set("5");
            Clipboard()->SetAsText(c.clip);
            int events = 0;
            t.e->OnClipboardPaste = [&](rtl::TObject*, const std::string&, bool&) { ++events; };
            if (vk) t.Key(vk, shift);
            else t.e->PasteFromClipboard();
            EXPECT_EQ(t.e->Text(), c.result) << c.clip << " key " << vk;
            EXPECT_EQ(events, 1) << c.clip << " key " << vk;
        }
    // A sign pasted in front needs Signed.
    Typing s;
    s.e->SetEditType(TExEditType::etNumeric);
    s.e->SetSigned(true);
    s.Set("5");
    s.Caret(0);
    Clipboard()->SetAsText("-");
    s.e->PasteFromClipboard();
    EXPECT_EQ(s.e->Text(), "-5");
}

// A paste is taken whole or refused: what the window holds (MaxLength, or
// its default limit) counts the affixes too, and the window never cuts it.
TEST(ExEditKeys, PasteThatDoesNotFitIsRefusedWhole)
{
    struct Case {
        const char* prefix;
        const char* suffix;
        int maxLength;
        std::string clip;
        const char* result;
    };
    const Case cases[] = {
        {"$", "", 5, "de", "abc"},        // "$abcde" is six characters
        {"$", "", 5, "d", "abcd"},        // exactly five
        {"", " kg", 6, "d", "abc"},
        {"\xE2\x82\xAC", "", 5, "\xC3\xA9", "abc\xC3\xA9"},   // counted in characters
        {"", "", 0, std::string(TCustomEdit::DefaultTextLimit, 'x'), "abc"},
        {"", "", 0, std::string(TCustomEdit::DefaultTextLimit - 3, 'x'), nullptr},   // fits exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "|" + c.suffix + "|" + c.clip.substr(0, 8));
        Typing t;
        t.e->SetPrefix(c.prefix);
        t.e->SetSuffix(c.suffix);
        t.e->SetMaxLength(c.maxLength);
        t.Set("abc");
        t.Caret(static_cast<int>(rtl::UTF8ToUTF16(c.prefix).size()) + 3);
        Clipboard()->SetAsText(c.clip);
        t.e->PasteFromClipboard();
        EXPECT_EQ(t.e->Text(), c.result ? std::string(c.result) : "abc" + c.clip);
    }
}

// A key whose result the window cannot hold (a sign, or the separator a
// money value's regrouping adds) is refused like any key into a full edit.
TEST(ExEditKeys, KeysThatDoNotFitAreRefused)
{
    struct Case {
        TExEditType type;
        int maxLength;
        const char* value;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {TExEditType::etMoney, 4, "999", "9", "999"},      // "9,999" is five characters
        {TExEditType::etMoney, 5, "999", "9", "9,999"},
        {TExEditType::etNumeric, 3, "123", "-", "123"},
        {TExEditType::etNumeric, 3, "12", "-", "-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " + " + c.typed);
        Typing t;
        t.e->SetEditType(c.type);
        t.e->SetSigned(true);
        t.e->SetMaxLength(c.maxLength);
        t.Set(c.value);
        EXPECT_NO_THROW(t.Type(c.typed));
        EXPECT_EQ(t.e->Text(), c.result);
    }
}

TEST(ExEditKeys, EscUndoesAndEnterIsForwarded)
{
    Typing t;
    t.next->SetFocus();
    t.e->SetEditType(TExEditType::etNumeric);
    t.e->SetText("5");
    t.e->SetFocus();
    Application->ProcessMessages();
    t.Type("77");
    EXPECT_EQ(t.e->Text(), "77");
    EXPECT_TRUE(t.e->Modified());
    t.Key(VK_ESCAPE);
    EXPECT_EQ(t.e->Text(), "5");
    EXPECT_FALSE(t.e->Modified());

    int enters = 0;
    t.h.form.OnKeyDown = [&](rtl::TObject*, uint16_t& key, TShiftState) {
        if (key == VK_RETURN) ++enters;
    };
    t.e->SetDefaultHandling(false);
    t.Key(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(enters, 1);
}

TEST(ExEditLookup, ShowsSortedMatchesAfterNumChars)
{
    Typing t;
    TLookupSettings* l = t.e->Lookup();
    l->Enabled = true;
    for (const char* s : {"beta", "alpha", "bet", "gamma", "Betamax"}) l->DisplayList()->Add(s);
    l->ValueList()->Add("B");
    t.Set("");
    t.Type("b");
    EXPECT_FALSE(t.e->LookupVisible());
    t.Type("e");
    ASSERT_TRUE(t.e->LookupVisible());
    TListBox* list = t.e->LookupListBox();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Items()->Strings(0), "bet");
    EXPECT_EQ(list->Items()->Strings(1), "beta");
    EXPECT_EQ(list->Items()->Strings(2), "Betamax");
    EXPECT_EQ(list->ItemIndex(), 0);
    // Backspace keeps the rows; the next accepted key refreshes them.
    t.Key(VK_BACK);
    EXPECT_EQ(list->Count(), 3);
    t.Type("ex");
    EXPECT_FALSE(t.e->LookupVisible());
    // Down and Enter take "beta", whose index has a value: "B".
    t.Set("");
    t.Type("bet");
    t.Key(VK_DOWN);
    t.Key(VK_DOWN);
    t.Key(VK_UP);
    EXPECT_EQ(list->ItemIndex(), 1);
    t.Key(VK_RETURN);
    EXPECT_FALSE(t.e->LookupVisible());
    EXPECT_EQ(t.e->Text(), "B");
    // An entry without a value gives its own text.
    t.Set("");
    t.Type("ga");
    t.Key(VK_RETURN);
    EXPECT_EQ(t.e->Text(), "gamma");
    l->SetNumChars(0);
    EXPECT_EQ(l->NumChars(), 2);
}

TEST(ExEditLookup, MultiModeCompletesTheLastItem)
{
    Typing t;
    TLookupSettings* l = t.e->Lookup();
    l->Enabled = true;
    l->Multi = true;
    for (const char* s : {"alpha", "beta"}) l->DisplayList()->Add(s);
    t.Set("alpha;");
    t.Type("be");
    ASSERT_TRUE(t.e->LookupVisible());
    EXPECT_EQ(t.e->LookupListBox()->Count(), 1);
    t.Key(VK_RETURN);
    EXPECT_EQ(t.e->Text(), "alpha;beta;");
    EXPECT_EQ(t.e->SelStart(), 11);
    EXPECT_EQ(t.e->SelLength(), 0);
}

// The select events may change the value taken; case-sensitive matching,
// the visible row count and the history of left values.
// The keystroke that opens the popup hands each matching entry to the list
// box once: the rows the box's window receives grow with the entries, not
// with their square (counted at ten-fold steps, the time only a hang guard).
TEST(ExEditLookup, KeystrokeWorkGrowsWithTheEntries)
{
    Typing t;
    TLookupSettings* l = t.e->Lookup();
    l->Enabled = true;
    l->SetNumChars(1);
    l->DisplayList()->Add("a0");
    t.Set("");
    t.Type("a");
    ASSERT_TRUE(t.e->LookupVisible());
    rtl::TStringList* items = t.e->LookupListBox()->Items();
    long long rows = 0;
    const rtl::TNotifyEvent windowUpdate = items->OnChange;
    items->OnChange = [&, windowUpdate](rtl::TObject* sender) {
        rows += items->Count();
        windowUpdate(sender);
    };
    for (int n : {1000, 10000, 100000}) {
        SCOPED_TRACE(n);
        l->DisplayList()->Clear();
        for (int i = 0; i < n; ++i) l->DisplayList()->Add("a" + std::to_string(i * 7919 % n));
        t.Set("");
        rows = 0;
        const auto start = tectest::CpuClock::now();
        t.Type("a");
        EXPECT_LT(tectest::CpuClock::now() - start, std::chrono::duration<double>(tectest::HangGuardSeconds(60)));
        ASSERT_EQ(rows, n);
        ASSERT_EQ(t.e->LookupListBox()->Count(), n);
        EXPECT_EQ(items->Strings(0), "a0");
    }
}

TEST(ExEditLookup, EventsCaseRowsAndHistory)
{
    Typing t;
    TLookupSettings* l = t.e->Lookup();
    l->Enabled = true;
    for (const char* s : {"beta", "bet", "Betamax", "bets"}) l->DisplayList()->Add(s);
    std::string picked;
    int pickedIndex = -2;
    t.e->OnLookupSelect = [&](rtl::TObject* s, std::string& v) {
        EXPECT_EQ(s, t.e);
        picked = v;
        v += "!";
    };
    t.e->OnLookupIndexSelect = [&](rtl::TObject*, int i, std::string& v) {
        pickedIndex = i;
        v += "?";
    };
    l->DisplayCount = 2;
    t.Set("");
    t.Type("be");
    ASSERT_TRUE(t.e->LookupVisible());
    TListBox* list = t.e->LookupListBox();
    ASSERT_EQ(list->Count(), 4);
    // Two rows shown: the popup is shorter than the four rows need.
    EXPECT_LT(t.e->LookupListBox()->Height(), 4 * list->ItemHeight());
    EXPECT_GE(t.e->LookupListBox()->Height(), 2 * list->ItemHeight());
    t.Key(VK_END);
    EXPECT_EQ(list->ItemIndex(), 3);
    t.Key(VK_HOME);
    t.Key(VK_NEXT);
    EXPECT_EQ(list->ItemIndex(), 2);
    t.Key(VK_RETURN);
    EXPECT_EQ(picked, "Betamax");   // sorted without case: bet, beta, Betamax, bets
    EXPECT_EQ(pickedIndex, 2);
    EXPECT_EQ(t.e->Text(), "Betamax!?");

    l->CaseSensitive = true;
    t.Set("");
    t.Type("Be");
    ASSERT_TRUE(t.e->LookupVisible());
    EXPECT_EQ(t.e->LookupListBox()->Count(), 1);

    // History: a value left in the edit joins the display list once, trimmed.
    l->History = true;
    t.Key(VK_ESCAPE);
    t.Set("  gamma ");
    t.next->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(l->DisplayList()->IndexOf("gamma"), 4);
    t.e->SetFocus();
    t.next->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(l->DisplayList()->Count(), 5);
    // Present means the same text, letter case included.
    const auto leave = [&](const char* v) {
        t.e->SetFocus();
        t.Set(v);
        t.next->SetFocus();
        Application->ProcessMessages();
    };
    leave("GAMMA");
    ASSERT_EQ(l->DisplayList()->Count(), 6);
    EXPECT_EQ(l->DisplayList()->Strings(5), "GAMMA");
    // A sorted list that refuses duplicates without case keeps its entry,
    // and leaving the edit raises nothing.
    std::vector<std::string> reported;
    auto saved = Application->OnException;
    Application->OnException = [&](rtl::TObject*, const std::exception& x) { reported.push_back(x.what()); };
    const auto restore = rtl::OnScopeExit([&] { Application->OnException = saved; });
    l->DisplayList()->SetSorted(true);
    l->DisplayList()->SetDuplicates(rtl::TDuplicates::dupError);
    EXPECT_NO_THROW(leave("BETS"));
    EXPECT_EQ(l->DisplayList()->Count(), 6);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// More matches than rows: the popup widens by the width of a horizontal
// scroll bar's arrow, not by a vertical bar's width (the two differ here).
TEST(ExEditLookup, MoreMatchesThanRowsWidenByTheArrowWidth)
{
    sys::TSystemInfo info;
    info.ScrollBarExtent = 10;
    info.ScrollArrowExtent = 30;
    sys::SetSystemInfo(info);
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 10);
    ASSERT_EQ(GetSystemMetrics(SM_CXHSCROLL), 30);
    for (int rows : {2, 3}) {
        Typing t;
        sys::SetSystemInfo(info);   // the fixture's host starts from a clean record
        TLookupSettings* l = t.e->Lookup();
        l->Enabled = true;
        for (const char* s : {"ab1", "ab2", "ab3"}) l->DisplayList()->Add(s);
        l->DisplayCount = rows;
        t.Set("");
        t.Type("ab");
        ASSERT_TRUE(t.e->LookupVisible());
        // The entries are narrower than the least width, 50.
        EXPECT_EQ(t.e->LookupListBox()->Parent()->Width(), rows == 2 ? 50 + 30 + 10 : 50 + 10) << rows;
    }
}

TEST(ExEditKeys, KeypadDecimalTypesTheLocaleSeparator)
{
    const char oldDecimal = rtl::FormatSettings().DecimalSeparator, oldThousand = rtl::FormatSettings().ThousandSeparator;
    rtl::FormatSettings().DecimalSeparator = ',';
    rtl::FormatSettings().ThousandSeparator = '.';
    {
        Typing t;
        t.e->SetAllowNumericNullValue(true);
        t.e->SetEditType(TExEditType::etFloat);
        t.e->SetPrecision(2);
        t.e->SetExcelStyleDecimalSeparator(true);
        t.Set("");
        t.Type("3");
        // The keypad's "." carries the keypad flag in its key data.
        t.Key(VK_DECIMAL);
        t.Type("5");
        EXPECT_EQ(t.e->Text(), "3,5");
    }
    rtl::FormatSettings().DecimalSeparator = oldDecimal;
    rtl::FormatSettings().ThousandSeparator = oldThousand;
}

// Large numbers keep every digit typed, in the display and through the
// focus-loss re-format; IntValue gives the nearest end of the 32-bit range
// for a value beyond it, never a number with a digit dropped.
TEST(ExEditKeys, LargeNumbersTable)
{
    struct Case {
        TExEditType type;
        int precision;
        const char* typed;
        const char* shown;     // after typing
        const char* left;      // after the focus left
        int32_t intValue;
    };
    const Case cases[] = {
        {TExEditType::etMoney, 0, "12345678901234567890", "12,345,678,901,234,567,890", "12,345,678,901,234,567,890", INT32_MAX},
        {TExEditType::etMoney, 2, "99999999999999999999", "99,999,999,999,999,999,999", "99,999,999,999,999,999,999.00", INT32_MAX},
        {TExEditType::etMoney, 2, "-123456789012.5", "-123,456,789,012.5", "-123,456,789,012.50", INT32_MIN},
        {TExEditType::etNumeric, 0, "2147483648", "2147483648", "2147483648", INT32_MAX},
        {TExEditType::etNumeric, 0, "2147483647", "2147483647", "2147483647", INT32_MAX},
        {TExEditType::etNumeric, 0, "-2147483649", "-2147483649", "-2147483649", INT32_MIN},
        {TExEditType::etNumeric, 0, "99999999999999999999", "99999999999999999999", "99999999999999999999", INT32_MAX},
        {TExEditType::etFloat, 2, "12345678901234567890.5", "12345678901234567890.5", "12345678901234567890.50", INT32_MAX},
        {TExEditType::etFloat, 2, "-1.999", "-1.99", "-1.99", -1},
    };
    for (const Case& c : cases) {
        Typing t;
        t.e->SetEditType(c.type);
        t.e->SetSigned(true);
        t.e->SetPrecision(c.precision);
        t.Set("");
        t.e->SelectAll();
        t.Type(c.typed);
        EXPECT_EQ(t.e->Text(), c.shown) << c.typed;
        EXPECT_EQ(t.e->IntValue(), c.intValue) << c.typed;
        t.next->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(t.e->Text(), c.left) << c.typed;
        EXPECT_EQ(t.e->IntValue(), c.intValue) << c.typed;
    }
}

// Values set by the program: fixed notation at every size, hexadecimal
// clamped to its 32 bits, and no text for NaN or infinity (refused, the
// text kept).
TEST(ExEditKeys, LargeValuesSetByTheProgram)
{
    Typing t;
    struct Case {
        TExEditType type;
        int precision;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {TExEditType::etFloat, 0, 1e20, "100000000000000000000"},
        {TExEditType::etFloat, 2, -1e19, "-10000000000000000000.00"},
        {TExEditType::etNumeric, 0, 1e20, "100,000,000,000,000,000,000"},
        {TExEditType::etMoney, 0, 1e20, "100,000,000,000,000,000,000"},
        {TExEditType::etHex, 0, 1e20, "7FFFFFFF"},
        {TExEditType::etHex, 0, -1e20, "80000000"},
        {TExEditType::etHex, 0, -1, "FFFFFFFF"},
    };
    for (const Case& c : cases) {
        t.e->SetEditType(TExEditType::etString);
        t.e->SetPrecision(0);
        t.e->SetEditType(c.type);
        t.e->SetPrecision(c.precision);
        t.e->SetFloatValue(c.value);
        EXPECT_EQ(t.e->Text(), c.text) << c.value;
    }
    t.e->SetEditType(TExEditType::etMoney);
    t.e->SetPrecision(2);
    t.e->SetText("12345678901234567890");
    EXPECT_EQ(t.e->Text(), "12,345,678,901,234,567,890.00");
    t.e->SetPrecision(0);
    for (TExEditType type : {TExEditType::etHex, TExEditType::etFloat, TExEditType::etNumeric}) {
        t.e->SetEditType(type);
        t.e->SetIntValue(12);
        const std::string before = t.e->Text();
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            EXPECT_THROW(t.e->SetFloatValue(bad), rtl::EConvertError);
            EXPECT_EQ(t.e->Text(), before);
        }
    }
}
