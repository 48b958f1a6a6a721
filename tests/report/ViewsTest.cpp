// Views drawn on a 96-dpi bitmap, checked at chosen pixels: background,
// frames on four sides and on two, the drop shadow; frame differences;
// TagStr expressions during a run.

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>

#include "platform/gui/Graphics.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/StdCtrls.h"
#include "report/qlrClass.h"

namespace views_test {

using namespace qlr;
using gui::clBlack;
using gui::clWhite;

namespace {

struct Canvas {
    gui::TBitmap bmp{60, 60};
    Canvas()
    {
        bmp.Canvas()->Brush()->SetColor(clWhite);
        bmp.Canvas()->FillRect(gui::TRect(0, 0, 60, 60));
    }
    gui::TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
};

// Writes the bitmap out as a PNG only when REPORT_TEST_PICTURES names a directory; otherwise it
// does nothing, so a normal run leaves no files behind.
void Keep(gui::TBitmap& bmp, const std::string& name)
{
    if (const char* dir = std::getenv("REPORT_TEST_PICTURES")) {
        gui::TPngImage png;
        png.Assign(&bmp);
        rtl::TFileStream f(std::string(dir) + "/" + name, rtl::fmCreate);
        png.SaveToStream(f);
    }
}

// Bounds are in report units. The view has no owner, so the returned unique_ptr is what frees it.
std::unique_ptr<TqlrView> MakeView(long double l, long double t, long double w, long double h)
{
    auto v = std::make_unique<TqlrView>(nullptr);
    v->SetBounds(l, t, w, h);
    return v;
}

} // namespace

TEST(ReportViews, BackgroundOnlyWithAColour)
{
    Canvas c;
    auto v = MakeView(10, 10, 20, 20);
    // The arguments after the canvas are x and y scale, then x and y offset. With no colour set,
    // nothing is filled and the centre pixel stays white.
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(c.At(20, 20), clWhite);
    v->SetColor(gui::clRed);
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    // Left 10 and width 20 fill pixels 10..29 inclusive, so 30 and 9 are already outside the fill.
    EXPECT_EQ(c.At(10, 10), gui::clRed);
    EXPECT_EQ(c.At(29, 29), gui::clRed);
    EXPECT_EQ(c.At(30, 30), clWhite);
    EXPECT_EQ(c.At(9, 9), clWhite);
    EXPECT_EQ(v->FDX, 20);
    // Scale and offset map report units to pixels.
    v->Draw(c.bmp.Canvas(), 2, 2, -5, 3);
    // Worked numbers: FX = 10·2 − 5 = 15, and FY1 = (10 + 20)·2 + 3 = 63.
    EXPECT_EQ(v->FX, 15);
    EXPECT_EQ(v->FY1, 63);
}

TEST(ReportViews, OnePixelFrames)
{
    Canvas c;
    auto v = MakeView(10, 10, 20, 20);
    v->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftRight, TqlrFrameType::ftTop,
                                      TqlrFrameType::ftBottom});
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    // Frame lines lie on the bound coordinates 10 and 30 themselves, unlike the fill, which stops
    // at 29. That is why both corners and both midpoints are black.
    for (auto [x, y] : {std::pair{10, 10}, {10, 20}, {10, 30}, {30, 10}, {30, 30}, {20, 10}, {20, 30}})
        EXPECT_EQ(c.At(x, y), clBlack) << x << "," << y;
    // A one-pixel frame leaves the pixel just inside the corner, and the pixels just outside each
    // side, untouched.
    EXPECT_EQ(c.At(11, 11), clWhite);
    EXPECT_EQ(c.At(31, 20), clWhite);
    EXPECT_EQ(c.At(9, 20), clWhite);

    Canvas d;
    auto w = MakeView(10, 10, 20, 20);
    w->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftTop});
    w->Draw(d.bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(d.At(10, 30), clBlack);  // the free end is not pulled in (1 div 2 = 0)
    EXPECT_EQ(d.At(30, 10), clBlack);
    // The sides that were not asked for stay undrawn, even though the left and top lines reach out
    // to 30.
    EXPECT_EQ(d.At(30, 20), clWhite);
    EXPECT_EQ(d.At(20, 30), clWhite);
}

TEST(ReportViews, WideFramePullsInFreeEnds)
{
    Canvas c;
    auto v = MakeView(10, 10, 30, 30);
    v->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft});
    v->Frame()->SetWidth(4);
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    // Four pixels wide around x = 10 (8..11), ends pulled in by 2 and
    // capped by 2 again: y from 10 to 40.
    EXPECT_EQ(c.At(8, 20), clBlack);
    EXPECT_EQ(c.At(11, 20), clBlack);
    // The band is exactly four pixels, so the first pixel on each side of 8..11 is clear.
    EXPECT_EQ(c.At(12, 20), clWhite);
    EXPECT_EQ(c.At(7, 20), clWhite);
    // The top end stops at y 10: the pull-in of 2 and the cap of 2 cancel out.
    EXPECT_EQ(c.At(9, 10), clBlack);
    EXPECT_EQ(c.At(9, 9), clWhite);
}

TEST(ReportViews, DropShadow)
{
    Canvas c;
    auto v = MakeView(10, 10, 20, 20);
    v->SetColor(gui::clBlue);
    v->Frame()->SetDropShadow(true);
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    // The drop shadow takes room from inside the bounds. The right and bottom edges move from 30
    // to 26, which leaves strips 26..29 for the shadow.
    EXPECT_EQ(v->FX1, 26);
    EXPECT_EQ(v->FY1, 26);
    // The body colour now ends at 25, one pixel before the shadow strips begin.
    EXPECT_EQ(c.At(25, 25), gui::clBlue);
    EXPECT_EQ(c.At(27, 20), clBlack);   // right strip 26..29 from y 14
    EXPECT_EQ(c.At(27, 12), clWhite);
    EXPECT_EQ(c.At(20, 28), clBlack);   // bottom strip 26..29 from x 14
    EXPECT_EQ(c.At(12, 28), clWhite);
    EXPECT_EQ(c.At(29, 29), clBlack);
    EXPECT_EQ(c.At(30, 30), clWhite);
}

TEST(ReportViews, DashedFrameUsesOnePixelLines)
{
    Canvas c;
    auto v = MakeView(10, 10, 40, 20);
    v->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
    v->Frame()->SetStyle(TqlrFrameStyle::fsDash);
    v->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    int black = 0, white = 0;
    // Counts inked and clear pixels along the top edge. Both counts must pass a threshold, which
    // shows a broken line without pinning down the dash lengths.
    for (int x = 10; x <= 50; ++x) (c.At(x, 10) == clBlack ? black : white)++;
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 3);
}

TEST(ReportViews, FrameDiffListsOnlyDeviatingLines)
{
    // Diff compares against a frame left at its defaults. It lists only the properties that
    // differ, each with a leading space as Name="value", and colours are written as plain
    // integers.
    TqlrFrame a, b;
    a.SetColor(gui::clRed);
    EXPECT_EQ(a.Diff(&b), " Frame.Color=\"255\"");
    a.TopLine()->SetColor(gui::clBlue);
    // A change to one line of the frame adds that line's property after the frame-wide ones.
    EXPECT_EQ(a.Diff(&b), " Frame.Color=\"255\" Frame.TopLine.Color=\"16711680\"");
    TqlrFrame c;
    c.SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftBottom});
    c.BottomLine()->SetWidth(3);
    // The set of sides is written as a single number. A line's width counts as a difference when
    // it strays from the default.
    EXPECT_EQ(c.Diff(&b), " Frame.Typ=\"9\" Frame.BottomLine.Width=\"3\"");
}

TEST(ReportViews, TagStrExpressionsDuringARun)
{
    TqlrReport report(nullptr);
    // This calculator gives 2 for "1+1" and returns any other expression as its own text, so "[x]"
    // comes out as "x".
    report.OnCalc = [](const std::string& expr) {
        return expr == "1+1" ? rtl::Variant(2) : rtl::Variant(expr);
    };
    auto* page = new TqlrReportPage(&report);
    auto* memo = new TqlrMemoView(page);
    memo->SetTagStr("[1+1] items");
    memo->SetURL("#[x]");
    // BeforePrint marks the memo as the report's current object. GetData then replaces each
    // bracketed expression in both TagStr and URL.
    memo->BeforePrint();
    EXPECT_EQ(report.CurObject, memo);
    memo->GetData();
    EXPECT_EQ(memo->TagStr(), "2 items");
    EXPECT_EQ(memo->URL(), "#x");
    // AfterPrint puts back the bracketed templates, so the next run evaluates them again and not
    // the text left by the last run.
    memo->AfterPrint();
    EXPECT_EQ(memo->TagStr(), "[1+1] items");
    EXPECT_EQ(memo->URL(), "#[x]");

    auto view = MakeView(0, 0, 1, 1);
    auto copy = MakeView(0, 0, 1, 1);
    view->SetColor(gui::clRed);
    view->SetTagStr("a&b");
    view->SetPrintable(false);
    // Properties come out in the order Color, Printable, TagStr. False is written as "0", and the
    // ampersand is escaped as &#38;.
    EXPECT_EQ(view->Diff(copy.get()), " Color=\"255\" Printable=\"0\" TagStr=\"a&#38;b\"");
}

TEST(ReportViews, DialogComponentIsAnIconOutsideThePreview)
{
    TqlrUserDataSet ds(nullptr);
    // The data set's width stays 28 even after SetBounds asks for 50. It is drawn as an icon of
    // fixed size filled with the button-face colour.
    EXPECT_EQ(ds.Width(), 28);
    // This style flag is absent for the data set, which matches the test's name: the component is
    // not shown in the preview.
    EXPECT_FALSE(ds.qlComponentStyle().Contains(TqlrComponentStyleItem::csPreviewVisible));
    TqlrView view(nullptr);
    // A plain view has csDefaultDiff in its style, while a memo view does not.
    EXPECT_TRUE(view.qlComponentStyle().Contains(TqlrComponentStyleItem::csDefaultDiff));
    TqlrMemoView memo(nullptr);
    EXPECT_FALSE(memo.qlComponentStyle().Contains(TqlrComponentStyleItem::csDefaultDiff));
    gui::TBitmap bmp(80, 80);
    ds.SetName("Data1");
    ds.SetBounds(10, 10, 50, 50);
    ds.Draw(bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(ds.Width(), 28);
    EXPECT_EQ(bmp.Canvas()->Pixels(24, 24), gui::ColorToRGB(gui::clBtnFace));
}

namespace {

// A dialog control wrapping a push button.
class TqlrButtonControl : public TqlrDialogControl {
    RTL_CLASS(TqlrButtonControl, TqlrDialogControl)
public:
    explicit TqlrButtonControl(rtl::TComponent* owner) : TqlrDialogControl(owner)
    {
        // The wrapped button is handed over by unique_ptr, so the dialog control owns it.
        SetControl(std::make_unique<gui::TButton>(nullptr));
    }
};

RTL_PUBLISHED(TqlrButtonControl) {}

} // namespace

// Only a control that shows its name as caption (a button) has its caption
// follow a rename, and not while the template loads.
TEST(ReportViews, DialogControlCaptionFollowsItsName)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDialogPage(&report);
    auto* button = new TqlrButtonControl(page);
    EXPECT_EQ(button->BaseName(), "Button");
    button->SetName("Button1");
    // The caption equals the old name, and so it follows the rename, both on the dialog control
    // and on the wrapped button.
    button->SetCaption("Button1");
    button->SetName("OkButton");
    EXPECT_EQ(button->Caption(), "OkButton");
    EXPECT_EQ(button->Control()->Caption(), "OkButton");
    // While the template is loading, a rename leaves the caption as it is.
    button->SetIsLoading(true);
    button->SetName("Other");
    EXPECT_EQ(button->Caption(), "OkButton");
    button->SetIsLoading(false);

    auto* plain = new TqlrDialogControl(page);   // wraps no control
    plain->SetName("Plain1");
    plain->SetCaption("Plain1");
    plain->SetName("Plain2");
    // Without a wrapped control, the caption keeps the old name after the rename.
    EXPECT_EQ(plain->Caption(), "Plain1");
}

// Colour, tab stop and font reach the wrapped control; a control off a
// dialog page still gets a (hidden) window to live in.
TEST(ReportViews, DialogControlHandsItsSettingsToTheControl)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDialogPage(&report);
    auto* button = new TqlrButtonControl(page);
    // A dynamic_cast is used here to reach the TButton's own properties. The ASSERT stops the test
    // if the wrapped control is of another type.
    auto* control = dynamic_cast<gui::TButton*>(button->Control());
    ASSERT_NE(control, nullptr);

    button->SetColor(gui::clRed);
    EXPECT_EQ(control->Color(), gui::clRed);
    EXPECT_EQ(button->Color(), gui::clRed);
    EXPECT_TRUE(button->TabStop());
    button->SetTabStop(false);
    EXPECT_FALSE(control->TabStop());
    EXPECT_FALSE(button->TabStop());
    TqlrDialogControl bare(nullptr);
    bare.SetTabStop(false);
    // With no window to hold the flag, SetTabStop(false) has no effect and TabStop still reads
    // true.
    EXPECT_TRUE(bare.TabStop());   // no window, no tab stop to clear

    button->Font()->SetSize(17);
    button->Font()->SetName("Courier New");
    // Font changes made through the dialog control's Font reach the wrapped button's font.
    EXPECT_EQ(control->Font()->Size(), 17);
    EXPECT_EQ(control->Font()->Name(), "Courier New");
    button->SetRunAlways(true);
    EXPECT_TRUE(button->RunAlways());

    auto* reportPage = new TqlrReportPage(&report);
    auto* off = new TqlrButtonControl(reportPage);
    off->SetParent(reportPage);
    // A control placed on a report page, not a dialog page, is parented to the shared
    // DialogParentForm. That form stays hidden.
    ASSERT_NE(off->Control()->Parent(), nullptr);
    EXPECT_EQ(off->Control()->Parent(), DialogParentForm());
    EXPECT_FALSE(DialogParentForm()->Visible());
    // Reparenting onto a dialog page moves the wrapped control onto that page's DialogForm.
    off->SetParent(page);
    EXPECT_EQ(off->Control()->Parent(), page->DialogForm());
}

TEST(ReportViews, PatternFramesOnGeometricPens)
{
    Canvas sq;
    auto v = MakeView(8, 20, 40, 20);
    v->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
    v->Frame()->SetStyle(TqlrFrameStyle::fsSquare);
    v->Frame()->SetWidth(4);
    v->Draw(sq.bmp.Canvas(), 1, 1, 0, 0);
    // Squares of 4 every 8 pixels, 4 high, centred on y = 20, flat ends.
    EXPECT_EQ(sq.At(9, 20), clBlack);
    EXPECT_EQ(sq.At(11, 18), clBlack);
    EXPECT_EQ(sq.At(13, 20), clWhite);
    EXPECT_EQ(sq.At(17, 21), clBlack);
    EXPECT_EQ(sq.At(21, 20), clWhite);
    EXPECT_EQ(sq.At(10, 23), clWhite);

    Canvas thin;
    auto t = MakeView(10, 20, 20, 20);
    t->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
    t->Frame()->SetStyle(TqlrFrameStyle::fsAltDot);
    t->Draw(thin.bmp.Canvas(), 1, 1, 0, 0);
    // One pixel on, one off.
    EXPECT_EQ(thin.At(10, 20), clBlack);
    EXPECT_EQ(thin.At(11, 20), clWhite);
    EXPECT_EQ(thin.At(12, 20), clBlack);

    Canvas dots;
    auto d = MakeView(8, 20, 40, 20);
    d->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
    d->Frame()->SetStyle(TqlrFrameStyle::fsAltDot);
    d->Frame()->SetWidth(6);
    d->Draw(dots.bmp.Canvas(), 1, 1, 0, 0);
    // Round dots of diameter 6 every 12 pixels: the centre inked, the gap
    // between two dots clear.
    EXPECT_NE(dots.At(8, 20), clWhite);
    EXPECT_EQ(dots.At(14, 20), clWhite);
    EXPECT_NE(dots.At(20, 20), clWhite);
    EXPECT_EQ(dots.At(8, 24), clWhite);

    // All styles on four sides, to look at.
    gui::TBitmap all(330, 60);
    all.Canvas()->Brush()->SetColor(clWhite);
    all.Canvas()->FillRect(gui::TRect(0, 0, 330, 60));
    // Eight views, 32 wide and 40 apart, one for each style value 0..7. All use width 3 except k =
    // 5, which uses 1.
    for (int k = 0; k < 8; ++k) {
        auto f = MakeView(5 + 40 * k, 10, 32, 40);
        f->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftRight, TqlrFrameType::ftTop,
                                          TqlrFrameType::ftBottom});
        f->Frame()->SetStyle(static_cast<TqlrFrameStyle>(k));
        f->Frame()->SetWidth(k == 5 ? 1 : 3);
        f->Draw(all.Canvas(), 1, 1, 0, 0);
    }
    // The strip is written to disk only when REPORT_TEST_PICTURES is set. Nothing here checks its
    // pixels.
    Keep(all, "frame_styles.png");
}

} // namespace views_test
