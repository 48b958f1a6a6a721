// Character-printer page, text, line and command objects on the cell grid.

#include "report/qlrDMPClass.h"

#include <cmath>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassProps.h"
#include "report/qlrDsgnIntf.h"
#include "report/qlrRes.h"
#include "report/qlrXML.h"

namespace qlr {

using namespace props;

namespace {

long double Round(long double x)
{
    return std::nearbyint(x);
}

void ApplyStyles(gui::TFont* f, const TqlrDMPFontStyles& s)
{
    f->SetName("Courier New");
    f->SetSize(12);
    gui::TFontStyles st;
    if (s.Contains(TqlrDMPFontStyle::fsxBold)) st.Include(gui::TFontStyle::fsBold);
    if (s.Contains(TqlrDMPFontStyle::fsxItalic)) st.Include(gui::TFontStyle::fsItalic);
    if (s.Contains(TqlrDMPFontStyle::fsxUnderline)) st.Include(gui::TFontStyle::fsUnderline);
    f->SetStyle(st);
}

// How many character cells of the given size an extent holds, at most cap:
// none for a negative or NaN extent, cap for one beyond it (never a cast of
// a value the integers do not hold).
std::size_t CellsWithin(long double extent, long double cell, std::size_t cap)
{
    const long double cells = Round(extent / cell);
    if (!(cells > 0)) return 0;
    return cells >= static_cast<long double>(cap) ? cap : static_cast<std::size_t>(cells);
}

const TqlrDMPPage* DMPPageOf(const TqlrComponent* c)
{
    return dynamic_cast<const TqlrDMPPage*>(c->TqlrComponent::Page());
}

// An object that takes its parent's font holds its page's style.
void TakePageStyle(TqlrDMPFontStyles& style, const TqlrComponent* c)
{
    if (!c->ParentFont()) return;
    if (const TqlrDMPPage* page = DMPPageOf(c)) style = page->FontStyle();
}

} // namespace

RTL_PUBLISHED(TqlrDMPPage)
{
    c.Property("FontStyle", &TqlrDMPPage::FontStyle, &TqlrDMPPage::SetFontStyle).Default(TqlrDMPFontStyles());
}

RTL_PUBLISHED(TqlrDMPMemoView)
{
    c.Property("FontStyle", &TqlrDMPMemoView::FontStyle, &TqlrDMPMemoView::SetFontStyle)
        .Stored([](TqlrDMPMemoView& m) { return !m.ParentFont(); });
    QLR_FIELD(TqlrDMPMemoView, TruncOutboundText).Default(false);
}

RTL_PUBLISHED(TqlrDMPLineView)
{
    // Under ParentFont a line takes its dot-matrix page's style; on any
    // other page it keeps its own, which is then stored.
    c.Property("FontStyle", &TqlrDMPLineView::FontStyle, &TqlrDMPLineView::SetFontStyle)
        .Stored([](TqlrDMPLineView& m) { return !m.ParentFont() || !DMPPageOf(&m); });
    c.Property("ParentFont", [](TqlrDMPLineView& o) { return o.ParentFont(); },
               [](TqlrDMPLineView& o, bool v) { o.SetParentFont(v); })
        .Default(true);
}

RTL_PUBLISHED(TqlrDMPCommand)
{
    c.Property("Command", [](TqlrDMPCommand& o) { return o.Command(); }, &TqlrDMPCommand::SetCommand);
}

// --- page -----------------------------------------------------------------------------------

TqlrDMPPage::TqlrDMPPage(rtl::TComponent* owner) : TqlrReportPage(owner)
{
    ResetFontOptions();
}

void TqlrDMPPage::ResetFontOptions()
{
    ChangeFontQuietly([this](gui::TFont* f) { ApplyStyles(f, FFontStyle); });
}

void TqlrDMPPage::SetFontStyle(const TqlrDMPFontStyles& v)
{
    FFontStyle = v;
    PassFontStyleOn();
}

// The page takes its style's font, and so does every object on it that
// follows its parent's font.
void TqlrDMPPage::PassFontStyleOn()
{
    ResetFontOptions();
    for (TqlrComponent* c : AllObjects())
        if (c->ParentFont()) c->SetParentFont(true);
}

// A page that follows the report is linked to it again after a load: it
// keeps the font its constructor gave it, which it was saved with.
void TqlrDMPPage::SetParentFont(bool value)
{
    TqlrReportPage::SetParentFont(value);
    if (value) PassFontStyleOn();
}

void TqlrDMPPage::SnapPaper()
{
    long double w = Round(PaperWidth() * fr01cm / fr1CharX) * fr1CharX / fr01cm;
    long double h = Round(PaperHeight() * fr01cm / fr1CharY) * fr1CharY / fr01cm;
    SetSizeAndDimensions(PaperSize(), w, h);
}

void TqlrDMPPage::SetPaperWidth(long double v)
{
    TqlrReportPage::SetPaperWidth(v);
    SetSizeAndDimensions(PaperSize(), Round(PaperWidth() * fr01cm / fr1CharX) * fr1CharX / fr01cm, PaperHeight());
}

void TqlrDMPPage::SetPaperHeight(long double v)
{
    TqlrReportPage::SetPaperHeight(v);
    SetSizeAndDimensions(PaperSize(), PaperWidth(), Round(PaperHeight() * fr01cm / fr1CharY) * fr1CharY / fr01cm);
}

void TqlrDMPPage::SetPaperSize(int v)
{
    TqlrReportPage::SetPaperSize(v);
    SnapPaper();
}

void TqlrDMPPage::SetDefaults()
{
    TqlrReportPage::SetDefaults();
    SetLeftMargin(fr1CharX / fr01cm);
    SetRightMargin(fr1CharX / fr01cm);
    SetTopMargin(fr1CharY / fr01cm);
    SetBottomMargin(fr1CharY / fr01cm);
    long double w = std::trunc(PaperWidth() * fr01cm / fr1CharX) * fr1CharX / fr01cm;
    long double h = std::trunc(PaperHeight() * fr01cm / fr1CharY) * fr1CharY / fr01cm;
    SetSizeAndDimensions(PaperSize(), w, h);
}

// --- text object ---------------------------------------------------------------------------

// Made under a page, it takes the page's style with its font, as when it
// is put there later: a memo being read then keeps the gaps and spacing it
// reads when the report links its pages once more after reading.
TqlrDMPMemoView::TqlrDMPMemoView(rtl::TComponent* owner) : TqlrCustomMemoView(owner)
{
    TakePageStyle(FFontStyle, this);
    ResetFontOptions();
}

void TqlrDMPMemoView::ResetFontOptions()
{
    ChangeFontQuietly([this](gui::TFont* f) { ApplyStyles(f, FFontStyle); });
    SetCharSpacing(0);
    SetGapX(0);
    SetGapY(0);
    SetLineSpacing(1);
}

std::string TqlrDMPMemoView::GetDescription() const
{
    return GetResources().Get("obDMPText");
}

void TqlrDMPMemoView::SetFontStyle(const TqlrDMPFontStyles& v)
{
    FFontStyle = v;
    TqlrCustomMemoView::SetParentFont(false);
    TakeFontStyle(true);
}

void TqlrDMPMemoView::SetParentFont(bool value)
{
    TqlrCustomMemoView::SetParentFont(value);
    if (value)
        if (const TqlrDMPPage* page = DMPPageOf(this)) {
            const bool changed = !(FFontStyle == page->FontStyle());
            FFontStyle = page->FontStyle();
            TakeFontStyle(changed);
        }
}

// The font takes the style; a style set or changed also puts the gaps and
// spacing back to a new memo's, except in a memo being read, which keeps
// the ones its template holds.
void TqlrDMPMemoView::TakeFontStyle(bool styleSet)
{
    if (styleSet && !IsLoading()) ResetFontOptions();
    else ChangeFontQuietly([this](gui::TFont* f) { ApplyStyles(f, FFontStyle); });
}

void TqlrDMPMemoView::SetLeft(long double x)
{
    long double cells = Align() == TqlrAlign::baRight ? std::trunc(x / fr1CharX) : Round(x / fr1CharX);
    TqlrCustomMemoView::SetLeft(cells * fr1CharX);
}

void TqlrDMPMemoView::SetTop(long double y)
{
    TqlrCustomMemoView::SetTop(Round(y / fr1CharY) * fr1CharY);
}

void TqlrDMPMemoView::SetWidth(long double w)
{
    TqlrCustomMemoView::SetWidth(Round(w / fr1CharX) * fr1CharX);
}

void TqlrDMPMemoView::SetHeight(long double h)
{
    TqlrCustomMemoView::SetHeight(Round(h / fr1CharY) * fr1CharY);
}

void TqlrDMPMemoView::SetBoundsDirect(long double aLeft, long double aTop, long double aWidth, long double aHeight)
{
    TqlrCustomMemoView::SetLeft(aLeft);
    TqlrCustomMemoView::SetTop(aTop);
    TqlrCustomMemoView::SetWidth(aWidth);
    TqlrCustomMemoView::SetHeight(aHeight);
}

long double TqlrDMPMemoView::CalcHeight()
{
    return Round(TqlrCustomMemoView::CalcHeight() / fr1CharY) * fr1CharY;
}

long double TqlrDMPMemoView::CalcWidth()
{
    return Round(TqlrCustomMemoView::CalcWidth() / fr1CharX) * fr1CharX;
}

void TqlrDMPMemoView::PaintFrame()
{
    // The frame runs through the middle of the surrounding cells.
    int saved[4] = {FX, FY, FX1, FY1};
    FX = static_cast<int>(Round(FX - 4.8L * FScaleX));
    FX1 = static_cast<int>(Round(FX1 + 4.8L * FScaleX));
    FY = static_cast<int>(Round(FY - 8.5L * FScaleY));
    FY1 = static_cast<int>(Round(FY1 + 8.5L * FScaleY));
    TqlrCustomMemoView::PaintFrame();
    FX = saved[0];
    FY = saved[1];
    FX1 = saved[2];
    FY1 = saved[3];
}

std::string TqlrDMPMemoView::Diff(TqlrComponent* aComponent)
{
    std::string s = TqlrCustomMemoView::Diff(aComponent);
    auto* o = dynamic_cast<TqlrDMPMemoView*>(aComponent);
    if (o && o->FFontStyle != FFontStyle) s += " FontStyle=\"" + std::to_string(FFontStyle.ToMask()) + "\"";
    return s;
}

std::string TqlrDMPMemoView::GetoutBoundText() const
{
    std::vector<std::u16string> lines = Lines();
    const std::size_t rows = CellsWithin(Height(), fr1CharY, lines.size());
    std::size_t longest = 0;
    for (const std::u16string& line : lines) longest = std::max(longest, line.size());
    const std::size_t cols = CellsWithin(Width(), fr1CharX, longest);
    std::string result;
    for (std::size_t i = 0; i < rows; ++i) {
        // One cell per character: the two units of a character beyond 16
        // bits take one cell together.
        const std::u16string& line = lines[static_cast<std::size_t>(i)];
        std::size_t units = 0;
        for (std::size_t n = 0; n < cols && units < line.size(); ++n) {
            const bool pair = units + 1 < line.size() && line[units] >= 0xD800 && line[units] <= 0xDBFF &&
                              line[units + 1] >= 0xDC00 && line[units + 1] <= 0xDFFF;
            units += pair ? 2 : 1;
        }
        result += rtl::UTF16ToUTF8(line.substr(0, units)) + "\r\n";
    }
    return result;
}

// --- line -------------------------------------------------------------------------------------

std::string TqlrDMPLineView::GetDescription() const
{
    return GetResources().Get("obDMPLine");
}

void TqlrDMPLineView::SetFontStyle(const TqlrDMPFontStyles& v)
{
    FFontStyle = v;
    // A file holds a style under ParentFont only where the page gives none,
    // with ParentFont left at its default: reading it keeps ParentFont.
    if (!IsLoading()) TqlrCustomLineView::SetParentFont(false);
}

TqlrDMPLineView::TqlrDMPLineView(rtl::TComponent* owner) : TqlrCustomLineView(owner)
{
    TakePageStyle(FFontStyle, this);
}

void TqlrDMPLineView::SetParentFont(bool value)
{
    TqlrCustomLineView::SetParentFont(value);
    if (value) TakePageStyle(FFontStyle, this);
}

void TqlrDMPLineView::SetLeft(long double x)
{
    long double v;
    if (x < 0) v = std::trunc(x / fr1CharX) * fr1CharX - 4.8L;
    else if (Align() == TqlrAlign::baRight) v = Round(x / fr1CharX) * fr1CharX - 4.8L;
    else v = std::trunc(x / fr1CharX) * fr1CharX + 4.8L;
    TqlrCustomLineView::SetLeft(v);
}

void TqlrDMPLineView::SetTop(long double y)
{
    TqlrCustomLineView::SetTop(std::trunc(y / fr1CharY) * fr1CharY + 8.5L);
}

void TqlrDMPLineView::SetWidth(long double w)
{
    long double cells = Align() == TqlrAlign::baWidth ? std::trunc(w / fr1CharX) : Round(w / fr1CharX);
    TqlrCustomLineView::SetWidth(cells * fr1CharX);
}

std::string TqlrDMPLineView::Diff(TqlrComponent* aComponent)
{
    std::string s = TqlrCustomLineView::Diff(aComponent);
    auto* o = dynamic_cast<TqlrDMPLineView*>(aComponent);
    if (o && o->FFontStyle != FFontStyle) s += " FontStyle=\"" + std::to_string(FFontStyle.ToMask()) + "\"";
    return s;
}

// --- command -----------------------------------------------------------------------------------

std::string TqlrDMPCommand::GetDescription() const
{
    return GetResources().Get("obDMPCmd");
}

void TqlrDMPCommand::SetLeft(long double x)
{
    TqlrView::SetLeft(Round(x / fr1CharX) * fr1CharX);
}

void TqlrDMPCommand::SetTop(long double y)
{
    TqlrView::SetTop(Round(y / fr1CharY) * fr1CharY);
}

std::string TqlrDMPCommand::Diff(TqlrComponent* aComponent)
{
    std::string s = TqlrView::Diff(aComponent);
    auto* o = dynamic_cast<TqlrDMPCommand*>(aComponent);
    if (o && o->FCommand != FCommand) s += " Command=\"" + StrToXML(FCommand) + "\"";
    return s;
}

std::string TqlrDMPCommand::ToChr(const std::string& command)
{
    std::string result;
    if (!command.empty() && command[0] == '#') {
        std::string rest = command.substr(1) + "#";
        std::size_t start = 0;
        for (std::size_t at = rest.find('#'); at != std::string::npos; at = rest.find('#', start)) {
            result += static_cast<char>(rtl::StrToInt(rest.substr(start, at - start)));
            start = at + 1;
        }
        return result;
    }
    for (std::size_t i = 0; i + 1 < command.size(); i += 2)
        result += static_cast<char>(rtl::StrToInt("$" + command.substr(i, 2)));
    return result;
}

void RegisterDMPClasses()
{
    static const bool done = [] {
        rtl::RegisterClasses({&TqlrDMPPage::StaticClassInfo(), &TqlrDMPMemoView::StaticClassInfo(),
                              &TqlrDMPLineView::StaticClassInfo(), &TqlrDMPCommand::StaticClassInfo()});
        auto& objects = GetObjectCollection();
        const TqlrObjectCategories dmp{TqlrObjectCategory::ctDMP};
        objects.RegisterObject1(&TqlrDMPMemoView::StaticClassInfo(), nullptr, "", "", 0, 2, dmp);
        objects.RegisterObject1(&TqlrDMPLineView::StaticClassInfo(), nullptr, "", "", 0, 5, dmp);
        objects.RegisterObject1(&TqlrDMPCommand::StaticClassInfo(), nullptr, "", "", 0, 21, dmp);
        return true;
    }();
    (void)done;
}

} // namespace qlr
