/*
 * Gives scripts the colour constants, the pen, brush and font enums, and the canvas, font, pen,
 * brush, graphic, picture, metafile and bitmap classes. Drawing, loading and saving calls go to
 * CallMethod, which dispatches on class pointer and upper-case method name. Bitmap pixel memory is
 * counted against the value budget under the part name kPixelsPart. Width and Height assignments
 * are checked through GuardBitmapSides before they are stored. After each store and after each
 * load, the charge is set to the bitmap's actual size. File names used for loading and saving must
 * name regular files.
 */
#include "script/gui/qs_igraphicsrtti.h"

#include <algorithm>
#include <functional>

#include "platform/gui/Graphics.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/gui/Metafile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HeldObjects.h"
#include "platform/rtl/TypInfo.h"
#include "script/qs_iexpression.h"

namespace qs {

namespace {

using rtl::TClassInfo;
using rtl::TObject;

// Class record for T; CallMethod compares these pointers.
template <typename T>
const TClassInfo* Cls()
{
    return &rtl::typinfo_detail::ExternalClassInfo(typeid(T));
}

// Null when the parameter is nil or is not a T.
template <typename T>
T* ObjParam(TqsMethodHelper* c, int i)
{
    return dynamic_cast<T*>(c->GetParam(i).AsObject());
}
int32_t IntParam(TqsMethodHelper* c, int i) { return c->GetParam(i).AsInteger(); }
std::string StrParam(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

// A file name a picture is read from or saved to: a device or a pipe
// there could hold the script up, and is refused.
std::string RegularFileParam(TqsMethodHelper* c, int i, bool creating)
{
    std::string fileName = StrParam(c, i);
    // creating is true for saves and false for loads.
    rtl::RefuseNonRegularFile(fileName, creating);
    return fileName;
}

struct TColorName {
    const char* Name;
    gui::TColor Value;
};

// The platform's colour names with their values.
const TColorName kColors[] = {
    {"clBlack", gui::clBlack}, {"clMaroon", gui::clMaroon}, {"clGreen", gui::clGreen}, {"clOlive", gui::clOlive},
    {"clNavy", gui::clNavy}, {"clPurple", gui::clPurple}, {"clTeal", gui::clTeal}, {"clGray", gui::clGray},
    {"clSilver", gui::clSilver}, {"clRed", gui::clRed}, {"clLime", gui::clLime}, {"clYellow", gui::clYellow},
    {"clBlue", gui::clBlue}, {"clFuchsia", gui::clFuchsia}, {"clAqua", gui::clAqua}, {"clWhite", gui::clWhite},
    {"clMoneyGreen", gui::clMoneyGreen}, {"clSkyBlue", gui::clSkyBlue}, {"clCream", gui::clCream},
    {"clMedGray", gui::clMedGray}, {"clActiveBorder", gui::clActiveBorder}, {"clActiveCaption", gui::clActiveCaption},
    {"clAppWorkSpace", gui::clAppWorkSpace}, {"clBackground", gui::clBackground}, {"clBtnFace", gui::clBtnFace},
    {"clBtnHighlight", gui::clBtnHighlight}, {"clBtnShadow", gui::clBtnShadow}, {"clBtnText", gui::clBtnText},
    {"clCaptionText", gui::clCaptionText}, {"clDefault", gui::clDefault},
    {"clGradientActiveCaption", gui::clGradientActiveCaption},
    {"clGradientInactiveCaption", gui::clGradientInactiveCaption}, {"clGrayText", gui::clGrayText},
    {"clHighlight", gui::clHighlight}, {"clHighlightText", gui::clHighlightText}, {"clHotLight", gui::clHotLight},
    {"clInactiveBorder", gui::clInactiveBorder}, {"clInactiveCaption", gui::clInactiveCaption},
    {"clInactiveCaptionText", gui::clInactiveCaptionText}, {"clInfoBk", gui::clInfoBk}, {"clInfoText", gui::clInfoText},
    {"clMenu", gui::clMenu}, {"clMenuBar", gui::clMenuBar}, {"clMenuHighlight", gui::clMenuHighlight},
    {"clMenuText", gui::clMenuText}, {"clNone", gui::clNone}, {"clScrollBar", gui::clScrollBar},
    {"cl3DDkShadow", gui::cl3DDkShadow}, {"cl3DLight", gui::cl3DLight}, {"clWindow", gui::clWindow},
    {"clWindowFrame", gui::clWindowFrame}, {"clWindowText", gui::clWindowText}};

// A bitmap's pixels count in the value budget while it holds them, four
// bytes a pixel: a size whose pixels would take the values held past the
// budget is refused before they are made.
const char kPixelsPart[] = "pixels";

// Negative sides count as 0. The product is taken in 64 bits: 100000 x 100000 gives 40000000000
// bytes without overflowing. For 100 x 50 the result is 20000.
uint64_t PixelBytes(int64_t width, int64_t height)
{
    return static_cast<uint64_t>(std::max<int64_t>(width, 0)) * static_cast<uint64_t>(std::max<int64_t>(height, 0)) * 4;
}

// Records the bitmap's current pixel bytes as its charge, and 0 when it is empty. Other graphics
// are left alone.
void ChargePixels(gui::TGraphic* graphic)
{
    auto* b = dynamic_cast<gui::TBitmap*>(graphic);
    if (b) rtl::ChargeHeldPart(b, kPixelsPart, b->Empty() ? 0 : PixelBytes(b->Width(), b->Height()));
}

// Width or Height of a bitmap, stored once its pixels fit the budget.
void StoreBitmapSide(bool width, TObject* instance, const Variant& value, const std::function<void()>& store)
{
    // Only bitmaps are guarded; any other graphic stores the value directly.
    auto* b = dynamic_cast<gui::TBitmap*>(instance);
    if (!b) return store();
    const int64_t side = value.AsInteger();
    const uint64_t bytes = width ? PixelBytes(side, b->Height()) : PixelBytes(b->Width(), side);
    const uint64_t held = rtl::ChargedHeldPart(b, kPixelsPart);
    // Only growth beyond the current charge is checked. Setting Width to 200 on a 100 x 100 bitmap
    // checks 80000 - 40000 = 40000 bytes, and shrinking checks nothing.
    if (bytes > held) qsCheckValueBudget(bytes - held);
    store();
    // The charge is re-recorded from the bitmap's actual size after the store.
    ChargePixels(b);
}

void GuardBitmapSides(TqsClassVariable* c)
{
    // A side whose property is missing, or is not a property helper, is left unguarded.
    for (bool width : {true, false})
        if (auto* h = dynamic_cast<TqsPropertyHelper*>(c->Find(width ? "Width" : "Height")))
            h->OnStorePublished = [width](TObject* i, const Variant& v, const std::function<void()>& store) {
                StoreBitmapSide(width, i, v, store);
            };
}

} // namespace

TqsGraphicsFunctions::TqsGraphicsFunctions(TqsScript* AScript) : TqsRTTIModule(AScript)
{
    gui::DescribeGuiClasses();
    TqsScript* s = AScript;
    auto call = [this](TObject* i, const TClassInfo* c, const std::string& n, TqsMethodHelper* h) {
        return CallMethod(i, c, n, h);
    };
    // Colour values are registered as 32-bit integers.
    for (const TColorName& c : kColors) s->AddConst(c.Name, "Integer", Variant(static_cast<int32_t>(c.Value)));
    s->AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
    s->AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
    s->AddEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
    s->AddEnum("TPenMode", "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                           "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
    s->AddEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");

    // Font, pen and brush each get a Create constructor served by CallMethod.
    for (auto [cls, name] : {std::pair{Cls<gui::TFont>(), "TFont"}, {Cls<gui::TPen>(), "TPen"}, {Cls<gui::TBrush>(), "TBrush"}})
        if (auto* c = s->AddClass(cls, "TPersistent")) c->AddConstructor("constructor Create", call);
    if (auto* c = s->AddClass(Cls<gui::TCanvas>(), "TPersistent")) {
        c->AddConstructor("constructor Create", call);
        for (const char* d : {"procedure Draw(X, Y: Integer; Graphic: TGraphic)",
                              "procedure Ellipse(X1, Y1, X2, Y2: Integer)", "procedure LineTo(X, Y: Integer)",
                              "procedure MoveTo(X, Y: Integer)", "procedure Rectangle(X1, Y1, X2, Y2: Integer)",
                              "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
                              "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
                              "function TextHeight(const Text: string): Integer",
                              "procedure TextOut(X, Y: Integer; const Text: string)",
                              "function TextWidth(const Text: string): Integer"})
            c->AddMethod(d, call);
        // Served by CallMethod under the names PIXELS.GET and PIXELS.SET; the colour is the third
        // parameter.
        c->AddIndexProperty("Pixels", "Integer, Integer", "TColor", call);
    }
    if (auto* c = s->AddClass(Cls<gui::TGraphic>(), "TPersistent")) {
        // The guard is installed on TGraphic and again on TBitmap below.
        GuardBitmapSides(c);
        c->AddConstructor("constructor Create", call);
        c->AddMethod("procedure LoadFromFile(const Filename: string)", call);
        c->AddMethod("procedure SaveToFile(const Filename: string)", call);
        // Height and Width are published properties of the graphic.
    }
    if (auto* c = s->AddClass(Cls<gui::TPicture>(), "TPersistent")) {
        c->AddMethod("procedure LoadFromFile(const Filename: string)", call);
        c->AddMethod("procedure SaveToFile(const Filename: string)", call);
    }
    s->AddClass(Cls<gui::TMetafile>(), "TGraphic");
    if (auto* c = s->AddClass(Cls<gui::TMetafileCanvas>(), "TCanvas"))
        c->AddConstructor("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)", call);
    if (auto* c = s->AddClass(Cls<gui::TBitmap>(), "TGraphic")) GuardBitmapSides(c);   // Canvas is published
}

Variant TqsGraphicsFunctions::CallMethod(TObject* Instance, const TClassInfo* ClassType, const std::string& MethodName,
                                         TqsMethodHelper* Caller)
{
    const std::string& n = MethodName;
    Variant result(0);
    if (ClassType == Cls<gui::TFont>() || ClassType == Cls<gui::TPen>() || ClassType == Cls<gui::TBrush>() ||
        ClassType == Cls<gui::TGraphic>()) {
        // The class the script named builds the instance (a TBitmap for
        // TBitmap.Create).
        if (n == "CREATE") {
            // ConstructedClass is the class the script named; if it gives none, Create returns 0.
            // The new object is created with no owner.
            const TClassInfo* cls = Caller->ConstructedClass();
            return cls ? Variant::FromObject(cls->Create(nullptr)) : result;
        }
        auto* g = dynamic_cast<gui::TGraphic*>(Instance);
        if (g && n == "LOADFROMFILE") {
            g->LoadFromFile(RegularFileParam(Caller, 0, false));
            // The loaded picture's size is charged right after the load.
            ChargePixels(g);
        }
        else if (g && n == "SAVETOFILE") g->SaveToFile(RegularFileParam(Caller, 0, true));
    } else if (ClassType == Cls<gui::TCanvas>()) {
        // A new canvas is made directly, whatever class is named.
        if (n == "CREATE") return Variant::FromObject(new gui::TCanvas());
        auto* cv = dynamic_cast<gui::TCanvas*>(Instance);
        if (!cv) return result;
        auto p = [Caller](int i) { return IntParam(Caller, i); };
        if (n == "DRAW") cv->Draw(p(0), p(1), ObjParam<gui::TGraphic>(Caller, 2));
        else if (n == "ELLIPSE") cv->Ellipse(p(0), p(1), p(2), p(3));
        else if (n == "LINETO") cv->LineTo(p(0), p(1));
        else if (n == "MOVETO") cv->MoveTo(p(0), p(1));
        else if (n == "RECTANGLE") cv->Rectangle(p(0), p(1), p(2), p(3));
        else if (n == "ROUNDRECT") cv->RoundRect(p(0), p(1), p(2), p(3), p(4), p(5));
        else if (n == "STRETCHDRAW") cv->StretchDraw(gui::TRect{p(0), p(1), p(2), p(3)}, ObjParam<gui::TGraphic>(Caller, 4));
        else if (n == "TEXTHEIGHT") result = Variant(cv->TextHeight(StrParam(Caller, 0)));
        else if (n == "TEXTOUT") cv->TextOut(p(0), p(1), StrParam(Caller, 2));
        else if (n == "TEXTWIDTH") result = Variant(cv->TextWidth(StrParam(Caller, 0)));
        else if (n == "PIXELS.GET") result = Variant(static_cast<int32_t>(cv->Pixels(p(0), p(1))));
        else if (n == "PIXELS.SET") cv->SetPixels(p(0), p(1), static_cast<gui::TColor>(Caller->GetParam(2).AsInt64()));
    } else if (ClassType == Cls<gui::TPicture>()) {
        auto* pic = dynamic_cast<gui::TPicture*>(Instance);
        if (pic && n == "LOADFROMFILE") {
            pic->LoadFromFile(RegularFileParam(Caller, 0, false));
            // The picture's graphic may not be a bitmap, in which case nothing is charged.
            ChargePixels(pic->Graphic());
        }
        else if (pic && n == "SAVETOFILE") pic->SaveToFile(RegularFileParam(Caller, 0, true));
    } else if (ClassType == Cls<gui::TMetafileCanvas>()) {
        if (n == "CREATE") {
            auto* mf = ObjParam<gui::TMetafile>(Caller, 0);
            // A nil argument, or one that is not a TMetafile, raises an error.
            if (!mf) throw rtl::EInvalidOperation("A metafile is expected");
            // The recording keeps the metafile's size; an empty one records
            // on a page of the screen's usual size.
            int w = mf->Width() > 0 ? mf->Width() : 1024, h = mf->Height() > 0 ? mf->Height() : 768;
            return Variant::FromObject(new gui::TMetafileCanvas(mf, w, h));
        }
    }
    return result;
}

} // namespace qs
