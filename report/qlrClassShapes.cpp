// The line (straight or diagonal, with arrow heads), picture (fitting and
// format sniffing), shape (with double frames) and sub-report views, and the
// kept graphic of formats without a decoder here.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gui/IconImage.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassProps.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"

namespace qlr {

using namespace props;

namespace {

int Round(long double x)
{
    return static_cast<int>(std::nearbyint(x));
}

// A line of w pixels as w parallel one-pixel lines with the current pen.
void WideLine(gui::TCanvas* canvas, int x1, int y1, int x2, int y2, int w)
{
    // A width of zero or less still draws one line.
    if (w <= 0) w = 1;
    // The strands are offset across the line's main direction: a line wider than it is tall is
    // thickened in y, and any other line in x.
    bool horizontal = std::abs(y2 - y1) < std::abs(x2 - x1);
    // The offsets are centred on the given line: w = 3 gives -1..1, and w = 4 gives -2..1, with
    // one more strand above or left than below or right.
    for (int i = -(w / 2); i <= w - 1 - w / 2; ++i) {
        if (horizontal) {
            canvas->MoveTo(x1, y1 + i);
            canvas->LineTo(x2, y2 + i);
        } else {
            canvas->MoveTo(x1 + i, y1);
            canvas->LineTo(x2 + i, y2);
        }
    }
}

gui::TPenStyle PenStyle(TqlrFrameStyle s)
{
    // Frame styles map onto pen styles: fsAltDot shares psDot, and every style not listed here,
    // fsDouble included, draws solid.
    switch (s) {
    case TqlrFrameStyle::fsDash: return gui::TPenStyle::psDash;
    case TqlrFrameStyle::fsDot:
    case TqlrFrameStyle::fsAltDot: return gui::TPenStyle::psDot;
    case TqlrFrameStyle::fsDashDot: return gui::TPenStyle::psDashDot;
    case TqlrFrameStyle::fsDashDotDot: return gui::TPenStyle::psDashDotDot;
    default: return gui::TPenStyle::psSolid;
    }
}

uint32_t ReadU32(const uint8_t* p)
{
    // Reads four bytes little-endian, lowest byte first, whatever the host's byte order.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// --- published properties --------------------------------------------------------------

RTL_PUBLISHED(TqlrCustomLineView)
{
    using L = TqlrCustomLineView;
    QLR_FIELD(L, ArrowEnd).Default(false);
    QLR_FIELD(L, ArrowLength).Default(20);
    QLR_FIELD(L, ArrowSolid).Default(false);
    QLR_FIELD(L, ArrowStart).Default(false);
    QLR_FIELD(L, ArrowWidth).Default(5);
    QLR_FIELD(L, Diagonal).Default(false);
}
RTL_PUBLISHED(TqlrLineView) {}

RTL_PUBLISHED(TqlrPictureView)
{
    using P = TqlrPictureView;
    c.Property("AutoSize", &P::AutoSize, &P::SetAutoSize).Default(false);
    c.Property("Center", &P::Center, &P::SetCenter).Default(false);
    c.Property("FileLink", [](P& p) { return p.FileLink(); }, &P::SetFileLink);
    // ImageIndex is written only while IsImageIndexStored is set, not by comparison with a
    // default.
    c.Property("ImageIndex", &P::ImageIndex, &P::SetImageIndex)
        .Stored([](P& p) { return p.IsImageIndexStored; });
    c.Property("KeepAspectRatio", &P::KeepAspectRatio, &P::SetKeepAspectRatio).Default(true);
    c.Property("Stretched", &P::Stretched, &P::SetStretched).Default(true);
    QLR_FIELD(P, HightQuality).Default(false);
    c.Property("Transparent", &P::Transparent, &P::SetTransparent).Default(false);
    c.Property("TransparentColor", &P::TransparentColor, &P::SetTransparentColor).Default(gui::clWhite);
}

RTL_PUBLISHED(TqlrShapeView)
{
    c.Property("Curve", &TqlrShapeView::Curve, &TqlrShapeView::SetCurve).Default(0);
    c.Property("Shape", &TqlrShapeView::Shape, &TqlrShapeView::SetShape).Default(TqlrShapeKind::skRectangle);
}

RTL_PUBLISHED(TqlrSubreport)
{
    c.Property("Page", &TqlrSubreport::Page, &TqlrSubreport::SetPage);
    QLR_FIELD(TqlrSubreport, PrintOnParent).Default(false);
}

// --- the kept graphic ---------------------------------------------------------------------

void TqlrKeptGraphic::SetSize(int w, int h)
{
    // Only the size reported for the graphic is recorded; the kept bytes are not touched.
    FWidth = w;
    FHeight = h;
}

void TqlrKeptGraphic::LoadFromStream(rtl::TStream& stream)
{
    // The whole remaining stream is kept as is, so SaveToStream can write it back unchanged. The
    // size is then read from fixed header offsets, and a format or length not matched below leaves
    // it at 0 x 0.
    FBytes = stream.ReadAll();
    FWidth = FHeight = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(FBytes.data());
    if (FExtension == "wmf" && FBytes.size() >= 22) {
        // The placeable header's bounding box in its units per inch.
        auto s16 = [p](int at) { return static_cast<int16_t>(p[at] | (p[at + 1] << 8)); };
        // Units per inch sit at bytes 14-15. With 1440 units per inch, a box from 0 to 1440 gives
        // 1440 * 96 / 1440 = 96 pixels. A zero value leaves the size at 0 instead of dividing by
        // it.
        int inch = p[14] | (p[15] << 8);
        if (inch > 0) {
            FWidth = (s16(10) - s16(6)) * 96 / inch;
            FHeight = (s16(12) - s16(8)) * 96 / inch;
        }
    } else if (FExtension == "emf" && FBytes.size() >= 24) {
        // The bounds are inclusive at both ends, hence the + 1: left 0 and right 99 give a width
        // of 100.
        FWidth = static_cast<int>(ReadU32(p + 16)) - static_cast<int>(ReadU32(p + 8)) + 1;
        FHeight = static_cast<int>(ReadU32(p + 20)) - static_cast<int>(ReadU32(p + 12)) + 1;
    } else if (FExtension == "gif" && FBytes.size() >= 10) {
        // Two 16-bit little-endian values, at bytes 6 and 8.
        FWidth = p[6] | (p[7] << 8);
        FHeight = p[8] | (p[9] << 8);
    } else if (FExtension == "ico" && FBytes.size() >= 8) {
        // A zero byte stands for 256, so 0 gives 256 and 48 gives 48.
        FWidth = p[6] ? p[6] : 256;
        FHeight = p[7] ? p[7] : 256;
    }
    // Changed is called even when no format matched, so listeners still learn of the new bytes.
    Changed();
}

void TqlrKeptGraphic::SaveToStream(rtl::TStream& stream) const
{
    // An empty graphic writes nothing at all.
    if (!FBytes.empty()) stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TqlrKeptGraphic::Draw(gui::TCanvas& canvas, const gui::TRect& r) const
{
    // No decoder for this format here: a framed placeholder with a cross.
    canvas.Pen()->SetColor(gui::clGray);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
    canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
    // A clear brush means only the frame and the two corner-to-corner diagonals appear, and the
    // diagonals end one pixel inside the right and bottom edges.
    canvas.Rectangle(r);
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Left, r.Bottom - 1);
}

void TqlrKeptGraphic::Assign(const rtl::TPersistent* source)
{
    // Only another kept graphic is copied field by field; any other source goes to the base
    // class's Assign.
    if (auto* s = dynamic_cast<const TqlrKeptGraphic*>(source)) {
        FExtension = s->FExtension;
        FBytes = s->FBytes;
        FWidth = s->FWidth;
        FHeight = s->FHeight;
        Changed();
        return;
    }
    gui::TGraphic::Assign(source);
}

// --- line ------------------------------------------------------------------------------------

TqlrCustomLineView::TqlrCustomLineView(rtl::TComponent* owner) : TqlrStretcheable(owner)
{
    FComponentStyle.Exclude(TqlrComponentStyleItem::csDefaultDiff);
    if (IsDesigning()) {
        // At design time FDesignFlags picks the variant: 0 gives a straight line, 1 a diagonal, 2
        // a diagonal with an end arrow, 3 one with a start arrow, and 4 one with both. Values
        // above 4 give a diagonal without arrows.
        Diagonal = FDesignFlags != 0;
        ArrowEnd = FDesignFlags == 2 || FDesignFlags == 4;
        ArrowStart = FDesignFlags == 3 || FDesignFlags == 4;
    }
}

std::string TqlrLineView::GetDescription() const
{
    return GetResources().Get("obLine");
}

namespace {

// A head reaching beyond the visible area is drawn shortened about its tip,
// length and width alike: its sides keep their slopes and its base stays
// outside, so what shows is the same and the points stay small.  A width
// still larger than any device is held at a million pixels.
void ClipArrowHead(gui::TCanvas* canvas, gui::TPoint t, double& L, double& W)
{
    const gui::TRect clip = canvas->ClipRect();
    // The reach is the distance from the tip to the farthest corner of the clip rectangle plus 2,
    // and never under 2. With a clip of 0..100 both ways and the tip at (0,0), it is about 143.4,
    // so a head of length 1000 and width 50 becomes about 143.4 by 7.2.
    double reach = 2;
    for (const int x : {clip.Left, clip.Right})
        for (const int y : {clip.Top, clip.Bottom})
            reach = std::max(reach, std::hypot(double(x) - t.X, double(y) - t.Y) + 2);
    if (std::abs(L) > reach) {
        const double k = reach / std::abs(L);
        L *= k;
        W *= k;
    }
    // The clamp applies whether or not the head was shortened.
    W = std::clamp(W, -1e6, 1e6);
}

} // namespace

void TqlrCustomLineView::DrawArrow(gui::TCanvas* canvas, gui::TPoint t, gui::TPoint s)
{
    // The head length and the half-width of its base are both scaled by FScaleX only, whatever the
    // line's direction.
    double L = ArrowLength * static_cast<double>(FScaleX);
    double W = ArrowWidth * static_cast<double>(FScaleX);
    ClipArrowHead(canvas, t, L, W);
    double bx, by;
    const double dx = s.X - t.X, dy = s.Y - t.Y;
    // When the two ends lie within 8 device pixels of each other horizontally, the line is treated
    // as vertical. This also keeps dx well away from zero in the atan below.
    const bool steep = std::abs(s.X - t.X) <= 8;
    if (!steep) {
        double len = std::hypot(dx, dy);
        // The base centre lies L along the line from the tip towards the other end: tip (0,0),
        // other end (100,0) and L = 20 give (20,0).
        bx = t.X + L * dx / len;
        by = t.Y + L * dy / len;
    } else {
        // Towards the other end, also when the head is longer than the line.
        bx = t.X;
        // When both ends also share y, the head points downwards, and a zero length puts the base
        // on the tip.
        if (s.Y != t.Y) by = s.Y < t.Y ? t.Y - L : t.Y + L;
        else by = L == 0 ? t.Y : t.Y + L;
    }
    double cx, cy;
    if (steep) {
        cx = W;
        cy = 0;
    } else {
        // The corners lie W to either side of the base centre, square to the line. In the
        // horizontal example theta is 0, so cx = 0 and cy = -W, and W = 5 gives corners (20,-5)
        // and (20,5). In the steep case they sit W left and right at the base's height.
        double theta = std::atan(dy / dx);
        cx = W * std::sin(theta);
        cy = -W * std::cos(theta);
    }
    gui::TPoint c1(static_cast<int>(std::lround(bx + cx)), static_cast<int>(std::lround(by + cy)));
    gui::TPoint c2(static_cast<int>(std::lround(bx - cx)), static_cast<int>(std::lround(by - cy)));
    // A solid head is filled in the frame colour, using the pen left by Draw. An open head is
    // drawn as its two sides only, with the pen widened to the scaled frame width.
    if (ArrowSolid) {
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(Frame()->Color());
        canvas->Polygon({t, c1, c2});
    } else {
        canvas->Pen()->SetWidth(Round(Frame()->Width() * FScaleX));
        canvas->Polyline({c1, t, c2});
    }
}

void TqlrCustomLineView::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                              long double offsetY)
{
    // A straight line is forced onto one axis before the device rectangle is prepared. A view not
    // wider than tall becomes a zero-width vertical line drawn by its left frame side; otherwise
    // it becomes a zero-height horizontal line drawn by its top side. This changes the view's
    // stored size and frame sides, not only the drawing.
    if (!Diagonal) {
        if (Width() <= Height()) {
            SetWidth(0);
            Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft});
        } else {
            SetHeight(0);
            Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
        }
    }
    PrepareDeviceRect(canvas, scaleX, scaleY, offsetX, offsetY);
    if (!Diagonal) {
        PaintFrame();
    } else {
        // A diagonal with no frame colour or a zero frame width draws nothing, and this return
        // also skips the arrow code below.
        if (Frame()->Color() == gui::clNone || Frame()->Width() == 0) return;
        canvas->Brush()->SetStyle(Color() == gui::clNone ? gui::TBrushStyle::bsClear : gui::TBrushStyle::bsSolid);
        if (Color() != gui::clNone) canvas->Brush()->SetColor(Color());
        canvas->Pen()->SetColor(Frame()->Color());
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetStyle(PenStyle(Frame()->Style()));
        // The diagonal is drawn as FFrameWidth one-pixel strands with a one-pixel pen, so each
        // strand carries the dash pattern.
        WideLine(canvas, FX, FY, FX1, FY1, FFrameWidth);
    }
    // Arrow heads use the frame colour and always a solid pen, whatever the frame style.
    canvas->Pen()->SetColor(Frame()->Color());
    canvas->Pen()->SetStyle(gui::TPenStyle::psSolid);
    // DrawArrow's first point is the tip: the start arrow points at (FX, FY), and the end arrow at
    // (FX1, FY1).
    if (ArrowStart) DrawArrow(canvas, gui::TPoint(FX, FY), gui::TPoint(FX1, FY1));
    if (ArrowEnd) DrawArrow(canvas, gui::TPoint(FX1, FY1), gui::TPoint(FX, FY));
}

// --- picture -----------------------------------------------------------------------------------

TqlrPictureView::TqlrPictureView(rtl::TComponent* owner)
    : TqlrView(owner), FPicture(std::make_unique<gui::TPicture>())
{
    FComponentStyle.Exclude(TqlrComponentStyleItem::csDefaultDiff);
    // Every change of the picture reaches the view through this handler.
    FPicture->OnChange = [this](rtl::TObject*) { PictureChangedHandler(); };
}

TqlrPictureView::~TqlrPictureView()
{
    // Members are destroyed after this body runs, so the handler is cleared first; a change fired
    // while FPicture is torn down then does not call into the view.
    FPicture->OnChange = nullptr;
}

std::string TqlrPictureView::GetDescription() const
{
    return GetResources().Get("obPicture");
}

void TqlrPictureView::PictureChangedHandler()
{
    // Re-applying the auto-size setting lets a new picture resize the view when AutoSize is on.
    // FPictureChanged stays set until Diff clears it.
    SetAutoSize(FAutoSize);
    FPictureChanged = true;
}

void TqlrPictureView::SetAutoSize(bool v)
{
    FAutoSize = v;
    gui::TGraphic* g = FPicture->Graphic();
    // Turning AutoSize on with no picture, or an empty one, leaves the size as it is, and turning
    // it off never restores an earlier size.
    if (v && g && !g->Empty()) {
        SetWidthDirect(g->Width());
        SetHeightDirect(g->Height());
    }
}

uint32_t TqlrPictureView::LoadPictureFromStream(rtl::TStream& stream, bool resetStreamPos)
{
    // Reading starts at 0 when resetStreamPos is set, otherwise at the current position.
    const int64_t p0 = resetStreamPos ? 0 : stream.Position();
    stream.SetPosition(p0);
    int64_t start = p0;
    const int64_t size = stream.Size();
    if (size - p0 >= 8) {
        uint8_t h[8];
        stream.ReadBuffer(h, 8);
        // An optional 8-byte wrapper is skipped: a 16-bit count of 1, a 16-bit type 0x0100, and a
        // 32-bit length equal to the stream size less 8. Otherwise the data is read from p0
        // itself.
        uint16_t count = h[0] | (h[1] << 8), type = h[2] | (h[3] << 8);
        if (count == 1 && type == 0x0100 && ReadU32(h + 4) == static_cast<uint32_t>(size - 8)) start = p0 + 8;
        stream.SetPosition(start);
    }
    const int64_t left = size - start;
    // Up to 100 bytes are peeked for the format tests, and the position is put back, so the chosen
    // graphic reads from the start of its own data. Bytes past a short stream stay zero.
    uint8_t head[100] = {};
    int64_t got = std::min<int64_t>(left, 100);
    if (got > 0) stream.ReadBuffer(head, got);
    stream.SetPosition(start);
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::unique_ptr<gui::TGraphic> g;
    // The order matters. The icon test only checks that the 16-bit value at bytes 2-3 is 0 or 1,
    // so it comes after the tests with fixed signatures. GIF data has 'F' and '8' there, a value
    // far above 1, so it never falls into the icon branch. WMF and EMF are matched by a 32-bit
    // value at offset 0 and at offset 40, and are kept undecoded.
    if (left >= 14 && head[0] == 'B' && head[1] == 'M') g = std::make_unique<gui::TBitmap>();
    else if (left >= 2 && head[0] == 0xFF && head[1] == 0xD8) g = std::make_unique<gui::TJPEGImage>();
    else if (left >= 8 && std::memcmp(head, kPng, 8) == 0) g = std::make_unique<gui::TPngImage>();
    else if (left >= 22 && ReadU32(head) == 0x9AC6CDD7u) g = std::make_unique<TqlrKeptGraphic>("wmf");
    else if (left >= 100 && ReadU32(head + 40) == 0x464D4520u) g = std::make_unique<TqlrKeptGraphic>("emf");
    else if (left >= 6 && (head[2] | (head[3] << 8)) < 2)
        g = std::make_unique<gui::TIcon>();
    else if (left >= 6 && std::memcmp(head, "GIF8", 4) == 0) g = std::make_unique<gui::TGifImage>();
    // Unrecognised data clears the picture and returns the same non-zero code as a load failure; 0
    // means a graphic was loaded.
    if (!g) {
        FPicture->SetGraphic(nullptr);
        return 0x80070057u;
    }
    try {
        g->LoadFromStream(stream);
    } catch (const rtl::Exception&) {
        // Recognised by its first bytes but not readable: no picture.
        FPicture->SetGraphic(nullptr);
        return 0x80070057u;
    }
    FPicture->SetGraphic(g.get());
    return 0;
}

void TqlrPictureView::DefineProperties(rtl::TFiler& filer)
{
    TqlrView::DefineProperties(filer);
    // No picture over an ancestor's picture is written as empty data, which
    // reads back as no picture.
    const auto* ancestor = dynamic_cast<const TqlrPictureView*>(filer.Ancestor());
    // PictureData is written only when IsPictureStored is set and either this view or its ancestor
    // has a picture.
    filer.DefineBinaryProperty(
        "PictureData",
        [this](rtl::TStream& s) {
            // The stored data is copied into its own memory stream and read from offset 0, so the
            // wrapper test compares against the size of this data alone.
            rtl::TMemoryStream ms;
            ms.CopyFrom(s, 0);
            ms.SetPosition(0);
            LoadPictureFromStream(ms, true);
        },
        [this](rtl::TStream& s) { SavePictureData(s); },
        IsPictureStored && (HasPicture() || (ancestor && ancestor->HasPicture())));
}

void TqlrPictureView::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                           long double offsetY)
{
    // The background is painted before the picture and the frame last, so the frame stays on top.
    PrepareDeviceRect(canvas, scaleX, scaleY, offsetX, offsetY);
    PaintBackground();
    gui::TGraphic* g = FPicture->Graphic();
    // A missing, empty or zero-sized graphic skips straight to the frame. The size test also keeps
    // the ratios below from dividing by zero.
    if (g && !g->Empty() && g->Width() > 0 && g->Height() > 0) {
        gui::TRect r(FX, FY, FX1, FY1);
        if (FStretched) {
            // The image is fitted on the smaller of the two scale factors, and the other side is
            // shrunk. A 200 x 100 area with a 100 x 100 picture gives kx = 2 and ky = 1, so the
            // width becomes 100, and centring moves it by (200 - 100) / 2 = 50. Without
            // KeepAspectRatio, the whole rectangle is filled.
            if (FKeepAspectRatio) {
                long double kx = static_cast<long double>(FDX) / g->Width();
                long double ky = static_cast<long double>(FDY) / g->Height();
                if (ky > kx) r.Bottom = r.Top + Round(g->Height() * kx);
                else r.Right = r.Left + Round(g->Width() * ky);
                if (FCenter) {
                    int mx = (FDX - r.Width()) / 2, my = (FDY - r.Height()) / 2;
                    r = gui::TRect(r.Left + mx, r.Top + my, r.Right + mx, r.Bottom + my);
                }
            }
            DrawGraphic(*canvas, r, g, FTransparentColor, FTransparent, HightQuality, IsPrinting());
        } else {
            // Unstretched, the picture is drawn at its own size times the view scale and clipped
            // to the view, and the saved state undoes the clip afterwards. A picture larger than
            // the view gives negative centring offsets, so its middle part shows.
            int saved = canvas->SaveDC();
            canvas->IntersectClipRect(r);
            int w = Round(scaleX * g->Width()), h = Round(scaleY * g->Height());
            if (FCenter) {
                r.Left += (FDX - w) / 2;
                r.Top += (FDY - h) / 2;
            }
            r.Right = r.Left + w;
            r.Bottom = r.Top + h;
            DrawGraphic(*canvas, r, g, FTransparentColor, FTransparent, HightQuality, IsPrinting());
            canvas->RestoreDC(saved);
        }
    }
    PaintFrame();
}

void TqlrPictureView::GetData()
{
    TqlrView::GetData();
    if (!FFileLink.empty()) {
        // A link holding '[' is expanded first, and a link to a missing file clears the picture.
        // With no link, a blob field supplies the data, and any other field leaves the picture
        // unchanged.
        std::string file = FFileLink.find('[') != std::string::npos ? ExpandBrackets(FFileLink) : FFileLink;
        if (rtl::FileExists(file)) {
            rtl::TFileStream f(file, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
            LoadPictureFromStream(f, true);
        } else {
            FPicture->SetGraphic(nullptr);
        }
    } else if (IsDataField() && DataSet()->IsBlobField(DataField())) {
        rtl::TMemoryStream ms;
        DataSet()->AssignBlobToStream(DataField(), ms);
        LoadPictureFromStream(ms, true);
    }
}

std::string TqlrPictureView::Diff(TqlrComponent* aComponent)
{
    // OnAddPicture is told by the prepared pages once the band is filed:
    // its handler may delete the view.
    FPictureChanged = false;
    // ImageIndex is always written, even when it equals the source's.
    std::string s = " " + TqlrView::Diff(aComponent) + " ImageIndex=\"" + std::to_string(FImageIndex) + "\"";
    // Against the source picture the prepared one is read over (the
    // defaults when there is none), so that either value reads back.
    auto* o = dynamic_cast<TqlrPictureView*>(aComponent);
    // Transparent is compared with the source's value, or with false when the source is not a
    // picture view. TransparentColor is compared with the source's value, or with white.
    if (FTransparent != (o ? o->FTransparent : false)) s += FTransparent ? " Transparent=\"1\"" : " Transparent=\"0\"";
    if (FTransparentColor != (o ? o->FTransparentColor : gui::clWhite))
        s += " TransparentColor=\"" + std::to_string(FTransparentColor) + "\"";
    return s;
}

// --- shape --------------------------------------------------------------------------------------

TqlrShapeView::TqlrShapeView(rtl::TComponent* owner) : TqlrView(owner)
{
    FComponentStyle.Exclude(TqlrComponentStyleItem::csDefaultDiff);
    // At design time, FDesignFlags values 0 to 6 choose the shape kind by their numeric value;
    // other values keep the default.
    if (IsDesigning() && FDesignFlags >= 0 && FDesignFlags <= 6) FShape = static_cast<TqlrShapeKind>(FDesignFlags);
}

std::string TqlrShapeView::GetDescription() const
{
    return GetResources().Get("obShape");
}

std::string TqlrShapeView::Diff(TqlrComponent* aComponent)
{
    std::string s = TqlrView::Diff(aComponent);
    auto* o = dynamic_cast<TqlrShapeView*>(aComponent);
    // Shape is written only against another shape view whose kind differs; a source of any other
    // type adds nothing here.
    if (o && o->FShape != FShape) s += " Shape=\"" + std::to_string(static_cast<int>(FShape)) + "\"";
    return s;
}

void TqlrShapeView::PaintShape(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                               long double offsetY)
{
    PrepareDeviceRect(canvas, scaleX, scaleY, offsetX, offsetY);
    TqlrFrame* f = Frame();
    gui::TPen* pen = canvas->Pen();
    // With no frame colour, the pen style is psClear, so only the fill shows. The pen is always at
    // least one pixel wide.
    pen->SetColor(f->Color() == gui::clNone ? gui::clBlack : f->Color());
    pen->SetWidth(std::max(1, FFrameWidth));
    pen->SetStyle(f->Color() == gui::clNone ? gui::TPenStyle::psClear : PenStyle(f->Style()));
    canvas->SetBkMode(gui::OPAQUE);
    auto outline = [&]() {
        switch (FShape) {
        case TqlrShapeKind::skRectangle: canvas->Rectangle(FX, FY, FX1 + 1, FY1 + 1); break;
        case TqlrShapeKind::skRoundRectangle: {
            // A non-zero Curve gives a corner size of Curve * scaleX * 10, so Curve 2 at scale 1
            // gives 20. A zero Curve takes a quarter of the shorter side, 10 for an 80 x 40 shape.
            int corner = FCurve ? Round(FCurve * scaleX * 10) : std::min(FDX, FDY) / 4;
            canvas->RoundRect(FX, FY, FX1 + 1, FY1 + 1, corner, corner);
            break;
        }
        case TqlrShapeKind::skEllipse: canvas->Ellipse(FX, FY, FX1 + 1, FY1 + 1); break;
        case TqlrShapeKind::skTriangle:
            canvas->Polygon({gui::TPoint(FX1, FY1), gui::TPoint(FX, FY1), gui::TPoint(FX + FDX / 2, FY)});
            break;
        case TqlrShapeKind::skDiamond:
            canvas->Polygon({gui::TPoint(FX + FDX / 2, FY), gui::TPoint(FX1, FY + FDY / 2),
                             gui::TPoint(FX + FDX / 2, FY1), gui::TPoint(FX, FY + FDY / 2)});
            break;
        // The two diagonal kinds draw only lines, thickened with WideLine to the frame width.
        // skDiagonal1 runs from lower left to upper right.
        case TqlrShapeKind::skDiagonal1: WideLine(canvas, FX, FY1, FX1, FY, FFrameWidth); break;
        case TqlrShapeKind::skDiagonal2: WideLine(canvas, FX, FY, FX1, FY1, FFrameWidth); break;
        }
    };
    const gui::TBrushStyle bs = BrushStyle();
    // Solid and clear brushes fill once, with Color or not at all. A pattern brush first fills
    // with Color when one is set, then draws the outline again with the pattern in the frame
    // colour over it, so the outline is drawn twice.
    if (bs == gui::TBrushStyle::bsSolid || bs == gui::TBrushStyle::bsClear) {
        if (Color() == gui::clNone) canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        else {
            canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            canvas->Brush()->SetColor(Color());
        }
        outline();
    } else {
        if (Color() != gui::clNone) {
            canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            canvas->Brush()->SetColor(Color());
            outline();
        }
        canvas->Brush()->SetStyle(bs);
        canvas->Brush()->SetColor(f->Color());
        outline();
    }
}

void TqlrShapeView::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                         long double offsetY)
{
    TqlrFrame* f = Frame();
    if (f->Style() != TqlrFrameStyle::fsDouble) {
        PaintShape(canvas, scaleX, scaleY, offsetX, offsetY);
        return;
    }
    // Two solid outlines, the second inside the first.
    f->SetStyle(TqlrFrameStyle::fsSolid);
    PaintShape(canvas, scaleX, scaleY, offsetX, offsetY);
    const long double w = f->Width();
    const long double l = Left(), t = Top(), wd = Width(), h = Height();
    switch (FShape) {
    // The insets are multiples of the frame width w. For a rectangle with w = 1 at left 10 and
    // width 100, the inner one starts at 12 and is 96 wide. A triangle sits 4w in at the sides and
    // top but 2w at the bottom, a diamond 3w in each way, and a diagonal just moves 2w to the
    // right.
    case TqlrShapeKind::skTriangle: SetBounds(l + 4 * w, t + 4 * w, wd - 8 * w, h - 6 * w); break;
    case TqlrShapeKind::skDiamond: SetBounds(l + 3 * w, t + 3 * w, wd - 6 * w, h - 6 * w); break;
    case TqlrShapeKind::skDiagonal1:
    case TqlrShapeKind::skDiagonal2: SetLeft(l + 2 * w); break;
    default: SetBounds(l + 2 * w, t + 2 * w, wd - 4 * w, h - 4 * w); break;
    }
    PaintShape(canvas, scaleX, scaleY, offsetX, offsetY);
    f->SetStyle(TqlrFrameStyle::fsDouble);
    SetBounds(l, t, wd, h);
}

// --- sub-report ----------------------------------------------------------------------------------

TqlrSubreport::TqlrSubreport(rtl::TComponent* owner) : TqlrView(owner)
{
    // A sub-report is left out of the preview, and it is framed on all four sides.
    FComponentStyle.Exclude(TqlrComponentStyleItem::csPreviewVisible);
    Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftRight, TqlrFrameType::ftTop,
                                   TqlrFrameType::ftBottom});
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    SetColor(gui::clSilver);
}

TqlrSubreport::~TqlrSubreport()
{
    // The page is unlinked, so it no longer refers to this view. If the page was destroyed first,
    // Notification has already set FPage to null.
    if (FPage) {
        FPage->SetSubReport(nullptr);
        FPage->RemoveFreeNotification(this);
    }
}

std::string TqlrSubreport::GetDescription() const
{
    return GetResources().Get("obSubRep");
}

void TqlrSubreport::SetPage(TqlrReportPage* v)
{
    // Setting the same page again unlinks and relinks it, and nullptr only unlinks.
    if (FPage) {
        FPage->SetSubReport(nullptr);
        FPage->RemoveFreeNotification(this);
    }
    FPage = v;
    if (FPage) {
        FPage->SetSubReport(this);
        FPage->FreeNotification(this);
    }
}

void TqlrSubreport::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrView::Notification(component, operation);
    // Forgetting a page that is going away keeps the destructor and SetPage from touching it.
    if (operation == rtl::TOperation::opRemove && component == FPage) FPage = nullptr;
}

void TqlrSubreport::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                         long double offsetY)
{
    // The base view draws first, then the view's name is written 2 pixels inside its top-left
    // corner on a transparent background.
    TqlrView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    canvas->Font()->Assign(Font());
    canvas->SetBkMode(gui::TRANSPARENT);
    canvas->TextOut(FX + 2, FY + 2, Name());
}

} // namespace qlr
