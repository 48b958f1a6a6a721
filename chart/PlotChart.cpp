// The chart control: creation, properties, the standard layouts, the item
// methods, text labels and size limits.  Ranges and coordinates are in
// PlotChartRanges.cpp, painting in PlotChartPaint.cpp.

#include "chart/PlotChart.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace chart {

using gui::TAlignment;

namespace {

// One default colour per layer, indexed by layer minus 1. The constructor gives it to both the
// horizontal and the vertical scale of that layer.
constexpr TColor kLayerColors[MaxLayers] = {
    gui::clBlack, gui::clMaroon, gui::clGreen, gui::clOlive, gui::clNavy, gui::clPurple,
    gui::clTeal, gui::clGray, gui::clSilver, gui::clRed, gui::clLime, gui::clYellow,
    gui::clBlue, gui::clFuchsia, gui::clAqua, gui::clWhite};

// Entry i is loaded into screen slot crPlotHand + i. That maps the four names in order onto slots
// 1..4, matching crPlotHand, crPlotZoomWindow, crPlotZoomDrag and crPlotZoomPan.
constexpr const char* kCursorNames[4] = {"CURHAND", "CURZOOMW", "CURZOOMD", "CURZOOMP"};

// Loads the chart cursors into the screen's slots 1..4 once per program.
void LoadChartCursors()
{
    gui::TScreen* screen = gui::Screen;
    // The hand slot already holding a cursor means an earlier chart did the loading, so later
    // charts skip it. Without a screen nothing is loaded.
    if (!screen || screen->HasCursor(crPlotHand)) return;
    for (int i = 0; i < 4; ++i) {
        // Each cursor has its own try, so one missing resource does not keep the remaining ones
        // from loading.
        try {
            gui::TCursorImage cur = gui::LoadCursorResource(kCursorNames[i]);
            gui::TBitmap bmp;
            bmp.Assign(cur.Image.get());
            screen->SetCursorImage(crPlotHand + i, &bmp, cur.HotSpot);
        } catch (const rtl::Exception&) {
            // A program built without the chart cursors keeps the arrow.
        }
    }
}

} // namespace

// ---------------------------------------------------------------- creation

TCustomPlotChart::TCustomPlotChart(rtl::TComponent* owner) : gui::TCustomControl(owner)
{
    // Painting stays suppressed for the whole setup. It is cleared only after FConstructed is set
    // at the end.
    FSuppressPaint = true;
    FArea.MarginLeft = 50;
    FArea.MarginRight = 10;
    FArea.MarginTop = 16;
    FArea.MarginBottom = 32;
    // All layers start visible, the mouse affects layer 1 only, and every item class (0..255) is
    // visible.
    FLayerVisib.set();
    FMouseAffLayer.reset();
    FMouseAffLayer.set(1);
    FItClassVisib.set();

    // The arrays are sized Max + 1 and used from index 1, so slot 0 of the cross-hairs, labels and
    // scales stays empty.
    for (int i = 1; i <= MaxCrossHairs; ++i) {
        FCrossHairs[i] = std::make_unique<TCrossHair>();
        FCrossHairs[i]->SetLayer(i);
        // A change of any cross-hair goes through RepaintByRule, which ignores it until
        // FConstructed is true.
        FCrossHairs[i]->OnChange = [this](rtl::TObject*) { RepaintByRule(); };
    }
    // Every label starts hidden with mode tlOff, which is what AddTextLabel treats as free.
    for (int i = 1; i <= MaxTextLabels; ++i) {
        auto label = std::make_unique<TTextLabel>();
        label->SetPosX(0);
        label->SetPosY(0);
        label->SetLayer(1);
        label->SetAttachToData(TTxtLblAttachMode::tlamBoth);
        label->SetAlignment(TAlignment::taCenter);
        label->SetVerticalAlignment(TVerticalAlignment::vaBottom);
        label->SetColorBkg(gui::clWhite);
        label->SetColorBorder(gui::clBlack);
        label->SetShadowDx(3);
        label->SetShadowDy(3);
        label->SetColorShadow(0x808080);
        label->SetTransparent(false);
        label->SetFont(Font());
        label->SetVisible(false);
        label->SetMode(TTxtLblMode::tlOff);
        label->OnChange = [this](rtl::TObject*) { RepaintByRule(); };
        FTextLabels[i] = std::move(label);
    }
    FBackGround = std::make_unique<TBakGndImg>();
    FBackGround->OnChange = [this](rtl::TObject*) { RepaintByRule(); };
    FJointLayers = std::make_unique<TJointLayers>(this);
    FJointLayers->OnChange = [this](rtl::TObject*) { RepaintByRule(); };

    LoadChartCursors();

    FGrafBmp = std::make_unique<gui::TBitmap>();
    // Width() or Height() may still be 0 here, so the chart bitmap is made at least 1 x 1.
    FChartBmp = std::make_unique<gui::TBitmap>(std::max(Width(), 1), std::max(Height(), 1));
    FAuxBmp = std::make_unique<gui::TBitmap>(10, 10);
    // The device aspect of a small helper bitmap feeds the isometric factor. A non-positive answer
    // on either axis falls back to 1:1.
    FXAsp = FAuxBmp->Canvas()->GetDeviceCaps(gui::ASPECTX);
    FYAsp = FAuxBmp->Canvas()->GetDeviceCaps(gui::ASPECTY);
    if (FXAsp <= 0 || FYAsp <= 0) FXAsp = FYAsp = 1;

    for (int i = 1; i <= MaxLayers; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            const bool horizontal = axis == 0;
            // The scales are made with the chart as owner and held as raw pointers. Each one draws
            // into the chart bitmap's canvas rather than its own window.
            auto* scale = new TScale(this);
            scale->SetName((horizontal ? "RC_FScale_X_" : "RC_FScale_Y_") + std::to_string(i));
            scale->SetSuppressPaint(true);
            scale->SetIsHelperComponent(true);
            scale->UseForeignCanvas(FChartBmp->Canvas(), 0, 0);
            scale->OnScaleTickDrawn = [this](rtl::TObject*, gui::TCanvas*& canvas, TScaleType type, double pos,
                                             int cx, int cy) {
                // From a copy: the handler may free the chart, and the event with it.
                if (const TScaleTickDrawnEvent handler = OnScaleTickDrawn) handler(this, canvas, type, pos, cx, cy);
            };
            (horizontal ? FScalesX : FScalesY)[i] = scale;
        }
        // The visible scale options live in these property objects. The TScale controls above are
        // the helpers that draw them.
        auto px = std::make_unique<TScalePropsHoriz>();
        auto py = std::make_unique<TScalePropsVert>();
        px->SetColorScale(kLayerColors[i - 1]);
        py->SetColorScale(kLayerColors[i - 1]);
        // Odd layers get the top X and right Y scale, even layers the bottom X and left Y scale.
        // Each pair of layers moves 30 px (X) or 50 px (Y) further out. For example, layer 3 has
        // (3 - 1) / 2 = 1, giving sctXT at 30 and sctYR at 50.
        px->SetScaleType(i % 2 ? TScaleType::sctXT : TScaleType::sctXB);
        px->SetScalePos((i - 1) / 2 * 30);
        py->SetScaleType(i % 2 ? TScaleType::sctYR : TScaleType::sctYL);
        py->SetScalePos((i - 1) / 2 * 50);
        px->OnChange = [this](rtl::TObject*) { ScalePropsChanged(); };
        py->OnChange = [this](rtl::TObject*) { ScalePropsChanged(); };
        // A property object may have no date format, so its handler is set only when one exists.
        if (px->DateFormat()) px->DateFormat()->OnChange = [this](rtl::TObject*) { ScalePropsChanged(); };
        if (py->DateFormat()) py->DateFormat()->OnChange = [this](rtl::TObject*) { ScalePropsChanged(); };
        FScalePropsX[i] = std::move(px);
        FScalePropsY[i] = std::move(py);
    }

    // The base SetBounds is called, not the override. That means no minimum size is applied and
    // FArea.Width/Height are not written by this call.
    gui::TCustomControl::SetBounds(Left(), Top(), 280, 200);
    // The default layout sets the margins, the caption position and the rows of scales 1..16.
    SetStandardLayout(TrcLayout::rcl_X1Bottom_Y1Left);
    for (int i = 1; i <= MaxLayers; ++i) {
        // After the layout, every scale is drawn transparent on the window colour, without a
        // frame. SetWindColor later keeps that background in step.
        for (TScale* s : {FScalesX[i], FScalesY[i]}) {
            s->SetTransparent(true);
            s->SetColorBackGnd(FWindColor);
            s->SetFrameStyle(TFrameStyle::fsNone);
        }
    }
    PlaceScales();
    ClearZoomHistory();
    // From here on, RepaintByRule stops ignoring calls.
    FConstructed = true;
    // The window exists from construction on this platform, so painting
    // is allowed from now on.
    FSuppressPaint = false;
    // From here the scale properties are loading only while the form
    // loader reads this chart; a chart made in code is not loading.
    for (int i = 1; i <= MaxLayers; ++i)
        for (TScaleProps* p : {static_cast<TScaleProps*>(FScalePropsX[i].get()),
                               static_cast<TScaleProps*>(FScalePropsY[i].get())})
            p->OwnerLoading = [this] { return IsLoading(); };
}

TCustomPlotChart::~TCustomPlotChart()
{
    // Leaving the sharing group here keeps the other charts of the group
    // working on their own copy of the items (the store's destructor).
    if (FUseDataOf) std::erase(FUseDataOf->FDataUsers, this);
    // Each chart that used this one's items forgets it, so none keeps a pointer to the freed
    // chart.
    for (TCustomPlotChart* u : FDataUsers) u->FUseDataOf = nullptr;
    FUseDataOf = nullptr;
    for (int i = 1; i <= MaxLayers; ++i) {
        for (TScale* s : {FScalesX[i], FScalesY[i]}) {
            // The scales are detached from FChartBmp's canvas, which is destroyed with the chart's
            // members after this body runs.
            if (s) s->UseForeignCanvas(nullptr, 0, 0);
        }
    }
}

// ----------------------------------------------------------- repaint rules

void TCustomPlotChart::RepaintByRule()
{
    // Repaint requests made during construction, such as those from the constructor's setters and
    // OnChange handlers, are dropped.
    if (!FConstructed) return;
    // With AutoRedraw off and outside the designer, a change shows only at the next ShowGraf or
    // repaint.
    if (FAutoRedraw || IsDesigning()) Paint();
}

void TCustomPlotChart::Changed() { RepaintByRule(); }

void TCustomPlotChart::RepaintIfAutoRedraw()
{
    // While the form loader is reading the chart, nothing is repainted; Loaded finishes the chart
    // afterwards.
    if (!IsLoading()) RepaintByRule();
}

void TCustomPlotChart::SetSuppressPaint(bool v)
{
    // Setting the same value does nothing, so clearing the flag twice repaints only once.
    if (v == FSuppressPaint) return;
    FSuppressPaint = v;
    // Only clearing the flag repaints, and only once the chart is constructed. Setting it to true
    // just stops later paints.
    if (!v && FConstructed) Paint();
}

// --------------------------------------------------------------- properties

void TCustomPlotChart::SetActiveLayer(int v)
{
    // A layer outside 1..MaxLayers is ignored; the active layer and the picture stay as they were.
    if (v < 1 || v > MaxLayers) return;
    FActiveLayer = v;
    RepaintByRule();
}

void TCustomPlotChart::SetClassDefault(uint8_t v)
{
    // A refused 255 leaves the previous default class in place for later items.
    if (v != 255) FClassDefault = v;
}

void TCustomPlotChart::SetShadowStyle(TShadowStyle v)
{
    FShadowStyle = v;
    RepaintByRule();
}

void TCustomPlotChart::SetShadowColor(TColor v)
{
    FShadowColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetShadowBakColor(TColor v)
{
    FShadowBakColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetChartColor(TColor v)
{
    FChartColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetChartFrameColor(TColor v)
{
    FChartFrameColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetGridStyle(GridStyleType v)
{
    FGridStyle = v;
    RepaintByRule();
}

void TCustomPlotChart::SetGridColor(TColor v)
{
    FGridColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaptionPosX(int v)
{
    FCaptionPosX = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaptionPosY(int v)
{
    FCaptionPosY = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaptionAlignment(gui::TAlignment v)
{
    FCaptionAlignment = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaptionAnchorHoriz(TCaptionAnchorHoriz v)
{
    FCaptionAnchorHoriz = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaptionAnchorVert(TCaptionAnchorVert v)
{
    FCaptionAnchorVert = v;
    RepaintByRule();
}

void TCustomPlotChart::SetTextFontStyle(gui::TFontStyles v)
{
    FTextFontStyle = v;
    RepaintByRule();
}

void TCustomPlotChart::SetTextBkStyle(TTextBkg v)
{
    FTextBkStyle = v;
    RepaintByRule();
}

void TCustomPlotChart::SetTextBkColor(TColor v)
{
    FTextBkColor = v;
    RepaintByRule();
}

void TCustomPlotChart::SetTextAlignment(gui::TAlignment v)
{
    FTextAlignment = v;
    RepaintByRule();
}

void TCustomPlotChart::SetCaption(const std::string& v)
{
    FCaption = v;
    RepaintByRule();
}

void TCustomPlotChart::SetWindColor(TColor v)
{
    FWindColor = v;
    // The scale backgrounds follow the window colour, as the constructor set them, so the scales
    // blend into the area around the plot.
    for (int i = 1; i <= MaxLayers; ++i) {
        FScalesX[i]->SetColorBackGnd(v);
        FScalesY[i]->SetColorBackGnd(v);
    }
    RepaintByRule();
}

void TCustomPlotChart::SetGridDx(double v)
{
    // Values below -3 are dropped without a repaint; -3 itself is accepted.
    if (v < -3) return;
    FGridDx = v;
    RepaintByRule();
}

void TCustomPlotChart::SetGridDy(double v)
{
    if (v < -3) return;
    FGridDy = v;
    RepaintByRule();
}

void TCustomPlotChart::SetBackGroundImg(const TBakGndImg* value)
{
    // The owned image object is never replaced, only given the other one's settings. Its OnChange
    // handler therefore stays connected. A null value or the chart's own object does nothing.
    if (value && value != FBackGround.get()) FBackGround->Assign(value);
}

void TCustomPlotChart::SetJointLayers(const TJointLayers* value)
{
    if (value && value != FJointLayers.get()) FJointLayers->Assign(value);
}

TCrossHair* TCustomPlotChart::CrossHair(int index) const
{
    // Indices are 1-based; 0 or anything above MaxCrossHairs gives nullptr.
    return index >= 1 && index <= MaxCrossHairs ? FCrossHairs[index].get() : nullptr;
}

void TCustomPlotChart::SetCrossHair(int index, const TCrossHair* value)
{
    TCrossHair* ch = CrossHair(index);
    // The target keeps its own OnChange handler; only the seven listed settings, layer included,
    // are taken from value.
    if (!ch || !value || value == ch) return;
    ch->SetPosX(value->PosX());
    ch->SetPosY(value->PosY());
    ch->SetColor(value->Color());
    ch->SetMode(value->Mode());
    ch->SetLineType(value->LineType());
    ch->SetLineWid(value->LineWid());
    ch->SetLayer(value->Layer());
}

TScalePropsHoriz* TCustomPlotChart::ScaleX(int layer) const
{
    // Unlike ClampLayer, an out-of-range layer falls back to layer 1. For example, ScaleX(17)
    // returns layer 1's properties, while ScaleControlX(17) returns layer 16's control.
    return FScalePropsX[layer >= 1 && layer <= MaxLayers ? layer : 1].get();
}

TScalePropsVert* TCustomPlotChart::ScaleY(int layer) const
{
    return FScalePropsY[layer >= 1 && layer <= MaxLayers ? layer : 1].get();
}

void TCustomPlotChart::SetScaleX(int layer, const TScalePropsHoriz* value)
{
    TScalePropsHoriz* p = ScaleX(layer);
    if (value && value != p) p->Assign(value);
    // A repaint is made here only in the designer; at run time nothing is repainted by this
    // setter.
    if (IsDesigning()) RepaintByRule();
}

void TCustomPlotChart::SetScaleY(int layer, const TScalePropsVert* value)
{
    TScalePropsVert* p = ScaleY(layer);
    if (value && value != p) p->Assign(value);
    if (IsDesigning()) RepaintByRule();
}

void TCustomPlotChart::SetUseDataOf(TCustomPlotChart* q)
{
    // Sharing with itself is refused with a box and changes nothing.
    if (q == this) {
        // pump: the call returns right after the box
        gui::MessageDlg("PlotChart: Cannot share data with myself", gui::TMsgDlgType::mtInformation,
                        {gui::TMsgDlgBtn::mbOK});
        return;
    }
    // The item store decides whether sharing is allowed. A non-empty string is the reason shown to
    // the user, and a null q asks to stop sharing.
    const std::string refusal = FItems.SetUseDataOf(q ? &q->FItems : nullptr);
    if (!refusal.empty()) {
        // pump: the call returns right after the box
        gui::MessageDlg(refusal, gui::TMsgDlgType::mtInformation, {gui::TMsgDlgBtn::mbOK});
        return;
    }
    // The chart already used: nothing changes, nothing is repainted.
    if (q && q == FUseDataOf) return;
    // The chart registered as owner is the one holding the items. If q itself uses another chart,
    // this chart joins that one instead, so the group stays one level deep. For example, with B
    // using A, a call with q = B records A as owner.
    TCustomPlotChart* owner = q ? (q->FUseDataOf ? q->FUseDataOf : q) : nullptr;
    if (owner != FUseDataOf) {
        // The chart moves from the old owner's user list to the new one's, so each chart appears
        // in at most one list.
        if (FUseDataOf) std::erase(FUseDataOf->FDataUsers, this);
        FUseDataOf = owner;
        if (owner) owner->FDataUsers.push_back(this);
    }
    RepaintByRule();
}

// ------------------------------------------------------------ item methods

void TCustomPlotChart::AppendItem(TrcItem kind, double x, double y, double x2, double y2,
                                  const std::function<void(TrcChartItem&)>& complete)
{
    // Value-initialised, so every field not set below starts at zero.
    TrcChartItem it{};
    it.ItemKind = kind;
    it.x = x;
    it.y = y;
    it.x2 = x2;
    it.y2 = y2;
    it.Color = FDataColor;
    // Only these outline-bearing kinds take the current fill colour; marks, moves and texts keep
    // 0.
    switch (kind) {
    case TrcItem::tkLine: case TrcItem::tkLineto: case TrcItem::tkRect: case TrcItem::tkRectFrame:
    case TrcItem::tk3DBar: case TrcItem::tkEllipse: case TrcItem::tkLineRelPix: case TrcItem::tkArrow:
    case TrcItem::tkRectRelPix:
        it.FillColor = FFillColor;
        break;
    default: break;
    }
    // Only these kinds take the transparency flag.
    switch (kind) {
    case TrcItem::tkRect: case TrcItem::tkRectRelPix: case TrcItem::tkEllipse: case TrcItem::tkArrow:
        it.Transp = FTransparentItems ? 1 : 0;
        break;
    default: break;
    }
    it.PenStyle = static_cast<uint8_t>(FPenStyle);
    it.Tag = FDataTag;
    it.LWid = FLineWidth;
    it.ItemClass = FClassDefault;
    // The item goes to the layer active now, so the active layer must be switched before appending
    // to another layer's coordinates.
    it.Layer = FActiveLayer;
    // complete runs after the defaults and may override them. RectFrame, for instance, forces LWid
    // to 1 whatever LineWidth is.
    if (complete) complete(it);
    FItems.Append(it);
}

void TCustomPlotChart::MoveTo(double x, double y) { AppendItem(TrcItem::tkMoveTo, x, y, 0, 0); }
void TCustomPlotChart::DrawTo(double x, double y) { AppendItem(TrcItem::tkLineto, x, y, 0, 0); }
// The pixel offsets travel in the item's x and y fields as doubles.
void TCustomPlotChart::MoveToRelPix(int dx, int dy) { AppendItem(TrcItem::tkMoveRelPix, dx, dy, 0, 0); }
void TCustomPlotChart::DrawToRelPix(int dx, int dy) { AppendItem(TrcItem::tkLineRelPix, dx, dy, 0, 0); }

void TCustomPlotChart::Line(double x1, double y1, double x2, double y2)
{
    AppendItem(TrcItem::tkLine, x1, y1, x2, y2);
}

void TCustomPlotChart::MarkAt(double x, double y, uint8_t mark)
{
    AppendItem(TrcItem::tkMarkAt, x, y, 0, 0, [&](TrcChartItem& it) { it.MarkOrAlign = mark; });
}

void TCustomPlotChart::Rectangle(double x1, double y1, double x2, double y2)
{
    AppendItem(TrcItem::tkRect, x1, y1, x2, y2);
}

// The centre is in layer coordinates; the pixel sizes dx and dy are stored in x2 and y2.
void TCustomPlotChart::RectangleRelPix(double cx, double cy, int dx, int dy)
{
    AppendItem(TrcItem::tkRectRelPix, cx, cy, dx, dy);
}

void TCustomPlotChart::RectFrame(double x1, double y1, double x2, double y2, TFrameStyle frameStyle,
                                 TColor shadowColor, TColor hiLightColor)
{
    AppendItem(TrcItem::tkRectFrame, x1, y1, x2, y2, [&](TrcChartItem& it) {
        it.FrameStyle = static_cast<uint8_t>(frameStyle);
        it.ShadowColor = shadowColor;
        it.HiLightColor = hiLightColor;
        it.LWid = 1;
    });
}

void TCustomPlotChart::Bar3D(double llx, double lly, double urx, double ury, int depth, int angle)
{
    AppendItem(TrcItem::tk3DBar, llx, lly, urx, ury, [&](TrcChartItem& it) {
        it.Depth = depth;
        // The angle is clamped, so 200 becomes 180 and -10 becomes 0. The depth is stored as
        // given.
        it.SizeOrAngle = std::clamp(angle, 0, 180);
    });
}

// The half axes are stored in x2 and y2 of the item.
void TCustomPlotChart::Ellipse(double cx, double cy, double horizHalfAxis, double vertHalfAxis)
{
    AppendItem(TrcItem::tkEllipse, cx, cy, horizHalfAxis, vertHalfAxis);
}

void TCustomPlotChart::Arrow(double x1, double y1, double x2, double y2, int headSize)
{
    AppendItem(TrcItem::tkArrow, x1, y1, x2, y2, [&](TrcChartItem& it) { it.SizeOrAngle = headSize; });
}

void TCustomPlotChart::Text(double x, double y, int size, const std::string& txt)
{
    AppendItem(TrcItem::tkText, x, y, 0, 0, [&](TrcChartItem& it) {
        it.SizeOrAngle = size;
        // This overload takes its alignment from the TextAlignment property; the other one takes
        // its alignment from its argument.
        it.MarkOrAlign = static_cast<uint8_t>(FTextAlignment);
        // The text is converted to the ANSI code page before the length limit is applied, so the
        // 15 counts single-byte characters.
        SetItemText(it, rtl::UTF8ToCodePage(txt, rtl::AnsiCodePage()), 15);
    });
}

void TCustomPlotChart::Text(double x, double y, int size, const std::string& txt, int dx, int dy,
                            gui::TAlignment alignment)
{
    // The pixel offset dx, dy of the text is stored in x2 and y2.
    AppendItem(TrcItem::tkTextOfs, x, y, dx, dy, [&](TrcChartItem& it) {
        it.SizeOrAngle = size;
        it.MarkOrAlign = static_cast<uint8_t>(alignment);
        SetItemText(it, rtl::UTF8ToCodePage(txt, rtl::AnsiCodePage()), 15);
    });
}

// ------------------------------------------------------------- text labels

TTextLabel* TCustomPlotChart::TextLabel(int index) const
{
    return index >= 1 && index <= MaxTextLabels ? FTextLabels[index].get() : nullptr;
}

int TCustomPlotChart::AddTextLabel(double posX, double posY, TColor txtColor, const std::string& txt,
                                   int propertyTemplate)
{
    for (int i = 1; i <= MaxTextLabels; ++i) {
        // A label hidden by AllTextLabelsOff keeps its mode, so it still counts as taken here.
        if (FTextLabels[i]->Mode() == TTxtLblMode::tlOff) {
            SetTextLabel(i, posX, posY, txtColor, txt, propertyTemplate);
            return i;
        }
    }
    // 0 is never a valid label index, and TextLabel(0) gives nullptr. A caller passing the result
    // on to SetTextLabel therefore changes nothing when no label was free.
    return 0;
}

void TCustomPlotChart::SetTextLabel(int index, double posX, double posY, TColor txtColor,
                                    const std::string& txt, int propertyTemplate)
{
    TTextLabel* l = TextLabel(index);
    if (!l) return;
    l->SetPosX(posX);
    l->SetPosY(posY);
    // The label is placed in the active layer's coordinates.
    l->SetLayer(FActiveLayer);
    l->SetCaption(txt);
    l->Font()->SetColor(txtColor);
    l->SetVisible(true);
    // propertyTemplate is another label's index, and it may be the label itself. An invalid index
    // such as 0 gives the defaults below.
    if (const TTextLabel* t = TextLabel(propertyTemplate)) {
        l->SetAttachToData(t->AttachToData());
        l->SetAlignment(t->Alignment());
        l->SetShadowDx(t->ShadowDx());
        l->SetShadowDy(t->ShadowDy());
        l->SetColorShadow(t->ColorShadow());
        l->SetColorBkg(t->ColorBkg());
        l->SetColorBorder(t->ColorBorder());
        l->SetTransparent(t->Transparent());
        // A template that is switched off still yields tlsimple, so the filled label never counts
        // as free.
        l->SetMode(t->Mode() == TTxtLblMode::tlOff ? TTxtLblMode::tlsimple : t->Mode());
    } else {
        l->SetAttachToData(TTxtLblAttachMode::tlamBoth);
        l->SetAlignment(TAlignment::taCenter);
        l->SetShadowDx(0);
        l->SetShadowDy(0);
        l->SetColorShadow(0x808080);
        // Without a template the label takes the chart's plot and frame colours and casts no
        // shadow.
        l->SetColorBkg(FChartColor);
        l->SetColorBorder(FChartFrameColor);
        l->SetTransparent(false);
        l->SetMode(TTxtLblMode::tlsimple);
    }
}

void TCustomPlotChart::AllTextLabelsOff()
{
    for (int i = 1; i <= MaxTextLabels; ++i) FTextLabels[i]->SetVisible(false);
}

// ------------------------------------------------------------------ layouts

void TCustomPlotChart::ApplyLayoutRow(int scale, bool horizontal, int capX, int capY, TAlignment alignment,
                                      TScaleUnitAnchor anchor, int scalePos, bool visible,
                                      bool secondLocation)
{
    // The common caption and position settings go through the base type; only the location needs
    // the concrete horizontal or vertical type.
    TScaleProps* p = horizontal ? static_cast<TScaleProps*>(FScalePropsX[scale].get())
                                : static_cast<TScaleProps*>(FScalePropsY[scale].get());
    if (horizontal)
        FScalePropsX[scale]->SetScaleLocation(secondLocation ? TScaleLocationHoriz::slTop
                                                             : TScaleLocationHoriz::slBottom);
    else
        FScalePropsY[scale]->SetScaleLocation(secondLocation ? TScaleLocationVert::slRight
                                                             : TScaleLocationVert::slLeft);
    p->SetCaptionPosX(capX);
    p->SetCaptionPosY(capY);
    p->SetCaptionAlignment(alignment);
    p->SetCaptionAnchor(anchor);
    p->SetScalePos(scalePos);
    p->SetVisible(visible);
}

void TCustomPlotChart::SetStandardLayout(TrcLayout layout)
{
    using A = TAlignment;
    using U = TScaleUnitAnchor;
    // FSuppressPaint is held true while the margins and scale rows change, so those setters do not
    // paint a half-built layout.
    rtl::TRestoreOnExit suppress(FSuppressPaint, true);
    FLayout = layout;
    struct TMargins { int L, R, T, B; };
    // These are the margins of rcl_X1Bottom_Y1Left; the cases below override them.
    TMargins m{50, 20, 20, 40};
    int capY = -16;
    A capAlign = A::taRightJustify;
    TCaptionAnchorHoriz capAnchor = TCaptionAnchorHoriz::cahChartRight;
    int visibleY = 1;   // Y scales 1..visibleY shown on the left
    switch (layout) {
    case TrcLayout::rcl_X1Bottom_Y1Left: break;
    // The left margin grows by 50 px per visible left Y scale: 100, 150 and 200 for two, three and
    // four scales.
    case TrcLayout::rcl_X1Bottom_Y2Left: m = {100, 20, 24, 40}; visibleY = 2; break;
    case TrcLayout::rcl_X1Bottom_Y3Left: m = {150, 20, 24, 40}; visibleY = 3; break;
    case TrcLayout::rcl_X1Bottom_Y4Left: m = {200, 20, 24, 40}; visibleY = 4; break;
    case TrcLayout::rcl_X1Bottom_Y2Both:
        m = {50, 50, 24, 40};
        capY = -20;
        capAlign = A::taCenter;
        capAnchor = TCaptionAnchorHoriz::cahChartCenter;
        break;
    // The bottom margin of 70 leaves room for the second X scale placed 30 px below the first.
    case TrcLayout::rcl_X2Bottom_Y2Left: m = {100, 20, 24, 70}; visibleY = 2; break;
    case TrcLayout::rcl_X2Both_Y2Both:
        m = {50, 50, 48, 40};
        capY = -46;
        capAlign = A::taCenter;
        capAnchor = TCaptionAnchorHoriz::cahChartCenter;
        break;
    }
    SetMarginLeft(m.L);
    SetMarginRight(m.R);
    SetMarginTop(m.T);
    SetMarginBottom(m.B);
    // The caption fields are written directly, so no repaint is asked for each one.
    FCaptionPosX = 0;
    FCaptionPosY = capY;
    FCaptionAlignment = capAlign;
    FCaptionAnchorHoriz = capAnchor;
    FCaptionAnchorVert = TCaptionAnchorVert::cavChartTop;

    // Hidden rows first; the layout's own rows below override them.
    for (int s = 2; s <= 4; ++s) {
        // Scales 2..4 get their default rows and are hidden. Layer 1 is always set by the switch
        // below, and layers 5..16 are only hidden, keeping their other settings.
        ApplyLayoutRow(s, true, 10, 100, A::taCenter, U::uaSclCenter, 0, false, false);
        ApplyLayoutRow(s, false, 10, 100, A::taRightJustify, U::uaSclTopLft, 0, false, false);
    }
    for (int s = 5; s <= MaxLayers; ++s) {
        FScalePropsX[s]->SetVisible(false);
        FScalePropsY[s]->SetVisible(false);
    }
    switch (layout) {
    case TrcLayout::rcl_X1Bottom_Y1Left:
        ApplyLayoutRow(1, true, 0, 22, A::taCenter, U::uaSclCenter, 0, true, false);
        ApplyLayoutRow(1, false, 0, -16, A::taLeftJustify, U::uaSclTopLft, 0, true, false);
        break;
    case TrcLayout::rcl_X1Bottom_Y2Left:
    case TrcLayout::rcl_X1Bottom_Y3Left:
    case TrcLayout::rcl_X1Bottom_Y4Left:
        ApplyLayoutRow(1, true, 0, 22, A::taCenter, U::uaSclCenter, 0, true, false);
        for (int s = 1; s <= visibleY; ++s)
            ApplyLayoutRow(s, false, 0, -23, A::taRightJustify, U::uaSclTopLft, (s - 1) * 50, true, false);
        break;
    case TrcLayout::rcl_X1Bottom_Y2Both:
        ApplyLayoutRow(1, true, 0, 22, A::taCenter, U::uaSclCenter, 0, true, false);
        ApplyLayoutRow(1, false, 0, -23, A::taRightJustify, U::uaSclTopLft, 0, true, false);
        // The last argument true puts Y scale 2 on the right side of the plot.
        ApplyLayoutRow(2, false, 0, -23, A::taLeftJustify, U::uaSclTopLft, 0, true, true);
        break;
    case TrcLayout::rcl_X2Bottom_Y2Left:
        ApplyLayoutRow(1, true, -20, 7, A::taRightJustify, U::uaSclTopLft, 0, true, false);
        ApplyLayoutRow(2, true, -20, 7, A::taRightJustify, U::uaSclTopLft, 30, true, false);
        ApplyLayoutRow(1, false, 0, -23, A::taRightJustify, U::uaSclTopLft, 0, true, false);
        ApplyLayoutRow(2, false, 0, -23, A::taRightJustify, U::uaSclTopLft, 50, true, false);
        break;
    case TrcLayout::rcl_X2Both_Y2Both:
        ApplyLayoutRow(1, true, -20, 7, A::taRightJustify, U::uaSclTopLft, 0, true, false);
        ApplyLayoutRow(2, true, -20, -24, A::taRightJustify, U::uaSclTopLft, 0, true, true);
        ApplyLayoutRow(1, false, 0, -40, A::taRightJustify, U::uaSclTopLft, 0, true, false);
        ApplyLayoutRow(2, false, 0, -40, A::taLeftJustify, U::uaSclTopLft, 0, true, true);
        for (int s = 3; s <= 4; ++s)
            ApplyLayoutRow(s, false, 0, -23, A::taRightJustify, U::uaSclTopLft, 0, false, false);
        break;
    }
    SyncAllScales();
}

// --------------------------------------------------------- size and loading

void TCustomPlotChart::SetBounds(int left, int top, int width, int height)
{
    rtl::TRestoreOnExit suppress(FSuppressPaint, true);
    // The size is raised to fit the margins, the shadow and a minimum plot. With margins
    // 50/20/20/40 and no shadow, the smallest chart is 150 x 80.
    height = std::max(height, FArea.MarginTop + FArea.MarginBottom + FArea.ShadowWidth + 20);
    width = std::max(width, FArea.MarginLeft + FArea.MarginRight + FArea.ShadowWidth + 80);
    gui::TCustomControl::SetBounds(left, top, width, height);
    FArea.Width = Width();
    FArea.Height = Height();
    // Before construction ends, only the size is recorded.
    if (FConstructed) {
        // The isometric ranges depend on the plot size, so they are recomputed before the scales
        // are placed and the coefficients derived.
        if (FIsometric) RecomputeIsometricRanges(false);
        PlaceScales();
        gui::TCustomControl::SetBounds(left, top, width, height);
        CalcScaleCoefficients();
    }
}

void TCustomPlotChart::Loaded()
{
    gui::TCustomControl::Loaded();
    for (int i = 1; i <= MaxLayers; ++i) {
        // The scale properties leave the loading state first, then the scales are synchronised and
        // loaded, and finally the coefficients are computed from the loaded ranges.
        FScalePropsX[i]->SetLoading(false);
        FScalePropsY[i]->SetLoading(false);
    }
    SyncAllScales();
    for (int i = 1; i <= MaxLayers; ++i) {
        FScalesX[i]->Loaded();
        FScalesY[i]->Loaded();
    }
    CalcScaleCoefficients();
    Invalidate();
}

void TCustomPlotChart::Dispatch(gui::TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    // Mouse moves skip the base call here because MouseMoveMessage makes it itself.
    if (m.Msg == gui::WM_MOUSEMOVE) {
        MouseMoveMessage(m);
        return;
    }
    gui::TCustomControl::Dispatch(m);
    // If a handler freed the control during the base dispatch, no member is touched afterwards.
    if (self.Freed()) return;
    if (m.Msg == gui::WM_GETDLGCODE) m.Result = 3;   // arrow keys and Tab reach the chart in dialogs
}

void TCustomPlotChart::MouseMoveMessage(gui::TMessage& m)
{
    // A gesture's handlers reached from the move may free the chart.
    const rtl::TFreeWatch alive(this);
    gui::TCustomControl::Dispatch(m);
    // This stops when the chart was freed during the base handling, or when no handler is set.
    if (alive.Gone() || !OnMouseMoveInChart) return;
    // The mouse position is read as signed client coordinates from LParam.
    const int x = gui::GET_X_LPARAM(m.LParam), y = gui::GET_Y_LPARAM(m.LParam);
    double rx = 0, ry = 0;
    // The point is converted in the active layer even when it lies outside the plot; InPlot tells
    // the handler which case applies.
    M2R(FActiveLayer, x, y, rx, ry);
    // The handler is called from a copy, so freeing the chart inside it does not destroy the
    // function being run.
    if (const auto handler = OnMouseMoveInChart) handler(this, InPlot(x, y), gui::KeysToShiftState(static_cast<uint32_t>(m.WParam)), rx, ry);
}

} // namespace chart
