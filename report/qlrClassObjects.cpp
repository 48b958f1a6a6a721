// Pages, bands, the memo and picture views as far as a template holds
// them, the report root, and the published properties and registration of
// every report class.

#include "platform/gui/Cursors.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrPropEditors.h"
#include "report/qlrClassProps.h"
#include "report/qlrDMPClass.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrEngine.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/OwnerHold.h"

namespace qlr {

using gui::TColor;
using namespace props;

namespace {

// Whether the object is being written into form data (the component
// stream), not as a template text of the serializer.
bool WritingFormData(const TqlrComponent& c)
{
    // True only while the component stream is writing this object and the object's own writing
    // flag is off, so a serializer pass that sets that flag never counts as form data.
    return c.ComponentState().Contains(rtl::TComponentStateItem::csWriting) && !c.IsWriting();
}

// A report whose template is not kept in form data (StoreInDFM off) writes
// there neither its script nor its lists.
bool LeavesTemplateOutOfFormData(const TqlrReport& r)
{
    // Both conditions must hold: a report being written by the serializer, or one with StoreInDFM
    // on, keeps its script and lists.
    return WritingFormData(r) && !r.StoreInDFM();
}

} // namespace

// --- published properties ----------------------------------------------------------

RTL_PUBLISHED(TqlrComponent) {}

// The event properties are plain texts held in public fields, read and assigned directly with no
// setter.
RTL_PUBLISHED(TqlrReportComponent)
{
    c.Property("Description", [](TqlrReportComponent& o) { return o.Description(); },
               &TqlrReportComponent::SetDescription);
    c.Property("OnAfterData", [](TqlrReportComponent& o) { return o.OnAfterData; },
               [](TqlrReportComponent& o, std::string v) { o.OnAfterData = v; });
    c.Property("OnAfterPrint", [](TqlrReportComponent& o) { return o.OnAfterPrint; },
               [](TqlrReportComponent& o, std::string v) { o.OnAfterPrint = v; });
    c.Property("OnBeforePrint", [](TqlrReportComponent& o) { return o.OnBeforePrint; },
               [](TqlrReportComponent& o, std::string v) { o.OnBeforePrint = v; });
    c.Property("OnPreviewClick", [](TqlrReportComponent& o) { return o.OnPreviewClick; },
               [](TqlrReportComponent& o, std::string v) { o.OnPreviewClick = v; });
    c.Property("OnPreviewDblClick", [](TqlrReportComponent& o) { return o.OnPreviewDblClick; },
               [](TqlrReportComponent& o, std::string v) { o.OnPreviewDblClick = v; });
}

RTL_PUBLISHED(TqlrFrameLine)
{
    // Each line value is written only when the line's own IsXStored test says so.
    c.Property("Color", &TqlrFrameLine::Color, &TqlrFrameLine::SetColor).StoredUnlessDefault(&TqlrFrameLine::IsColorStored);
    c.Property("Style", &TqlrFrameLine::Style, &TqlrFrameLine::SetStyle).StoredUnlessDefault(&TqlrFrameLine::IsStyleStored);
    c.Property("Width", &TqlrFrameLine::Width, &TqlrFrameLine::SetWidth).StoredUnlessDefault(&TqlrFrameLine::IsWidthStored);
}

RTL_PUBLISHED(TqlrFrame)
{
    c.Property("Color", &TqlrFrame::Color, &TqlrFrame::SetColor).Default(gui::clBlack);
    c.Property("DropShadow", &TqlrFrame::DropShadow, &TqlrFrame::SetDropShadow).Default(false);
    c.Property("ShadowColor", &TqlrFrame::ShadowColor, &TqlrFrame::SetShadowColor).Default(gui::clBlack);
    // A shadow width of 4 is left out of the stream; any other value, 0 included, is written.
    c.Property("ShadowWidth", &TqlrFrame::ShadowWidth, &TqlrFrame::SetShadowWidth)
        .StoredUnlessDefault([](TqlrFrame& f) { return f.ShadowWidth() != 4; });
    c.Property("Style", &TqlrFrame::Style, &TqlrFrame::SetStyle).Default(TqlrFrameStyle::fsSolid);
    // The default is the empty set, so a frame with no sides chosen writes no Typ.
    c.Property("Typ", [](TqlrFrame& f) { return f.Typ(); }, [](TqlrFrame& f, TqlrFrameTypes t) { f.SetTyp(t); })
        .Default(TqlrFrameTypes());
    // A width of 1 is left out; 2 or 0.5 is written.
    c.Property("Width", &TqlrFrame::Width, &TqlrFrame::SetWidth).StoredUnlessDefault([](TqlrFrame& f) { return f.Width() != 1; });
    // The four side lines have no stored test, so each is written as a nested object with its own
    // stored rules.
    c.Property("LeftLine", &TqlrFrame::LeftLine, &TqlrFrame::SetLeftLine);
    c.Property("TopLine", &TqlrFrame::TopLine, &TqlrFrame::SetTopLine);
    c.Property("RightLine", &TqlrFrame::RightLine, &TqlrFrame::SetRightLine);
    c.Property("BottomLine", &TqlrFrame::BottomLine, &TqlrFrame::SetBottomLine);
}

RTL_PUBLISHED(TqlrHighlight)
{
    c.Property("Active", &TqlrHighlight::Active, &TqlrHighlight::SetActive).Default(false);
    c.Property("Font", &TqlrHighlight::Font, &TqlrHighlight::SetFont);
    c.Property("Color", &TqlrHighlight::Color, &TqlrHighlight::SetColor).Default(gui::clNone);
    c.Property("Condition", [](TqlrHighlight& h) { return h.Condition(); }, &TqlrHighlight::SetCondition);
}

RTL_PUBLISHED(TqlrFormat)
{
    c.Property("DecimalSeparator", [](TqlrFormat& f) { return f.DecimalSeparator(); },
               &TqlrFormat::SetDecimalSeparator);
    c.Property("ThousandSeparator", [](TqlrFormat& f) { return f.ThousandSeparator(); },
               &TqlrFormat::SetThousandSeparator);
    c.Property("FormatStr", [](TqlrFormat& f) { return f.FormatStr(); }, &TqlrFormat::SetFormatStr);
    c.Property("Kind", &TqlrFormat::Kind, &TqlrFormat::SetKind).Default(TqlrFormatKind::fkText);
}


// Bounds and CommonProps add property groups that other classes share, at this point in the order.
RTL_PUBLISHED(TqlrView)
{
    c.Property("Align", &TqlrView::Align, &TqlrView::SetAlign).Default(TqlrAlign::baNone);
    c.Property("Printable", &TqlrView::Printable, &TqlrView::SetPrintable).Default(true);
    c.Property("ShiftMode", &TqlrView::ShiftMode, &TqlrView::SetShiftMode).Default(TqlrShiftMode::smAlways);
    Bounds(c);
    CommonProps(c);
    c.Property("Hint", [](TqlrView& v) { return v.Hint(); }, &TqlrView::SetHint);
    c.Property("ShowHint", &TqlrView::ShowHint, &TqlrView::SetShowHint).Default(false);
    c.Property("BrushStyle", &TqlrView::BrushStyle, &TqlrView::SetBrushStyle).Default(gui::TBrushStyle::bsSolid);
    c.Property("Color", &TqlrView::Color, &TqlrView::SetColor).Default(gui::clNone);
    c.Property("DataField", [](TqlrView& v) { return v.DataField(); }, &TqlrView::SetDataField);
    // The name is written where the reference cannot find the data set
    // again (no owner, or a plain component's): reading the name relinks it
    // through FindDataSet, so a reloaded template stays bound.
    c.Property("DataSet", &TqlrView::DataSet, &TqlrView::SetDataSet);
    // With a data set owned by a report component, DataSetFoundByReference is true and no name is
    // written. With an owner that yields no full name, the name is written.
    c.Property("DataSetName", &TqlrView::DataSetName, &TqlrView::SetDataSetName)
        .Stored([](TqlrView& v) { return !DataSetFoundByReference(v.DataSet(), v.Report()); });
    c.Property("Frame", &TqlrView::Frame, &TqlrView::SetFrame);
    c.Property("PlainText", &TqlrView::PlainText, &TqlrView::SetPlainText).Default(false);
    c.Property("Cursor", &TqlrView::Cursor, &TqlrView::SetCursor).Default(0);
    c.Property("TagStr", [](TqlrView& v) { return v.TagStr(); }, &TqlrView::SetTagStr);
    c.Property("URL", [](TqlrView& v) { return v.URL(); }, &TqlrView::SetURL);
}

RTL_PUBLISHED(TqlrStretcheable)
{
    c.Property("StretchMode", &TqlrStretcheable::StretchMode, &TqlrStretcheable::SetStretchMode)
        .Default(TqlrStretchMode::smDontStretch);
}

RTL_PUBLISHED(TqlrDialogComponent) {}

RTL_PUBLISHED(TqlrDialogControl)
{
    Bounds(c);
    FontProps(c);
    c.Property("GroupIndex", [](TqlrDialogControl& o) { return o.GroupIndex(); },
               [](TqlrDialogControl& o, int v) { o.SetGroupIndex(v); })
        .Default(0);
    c.Property("Enabled", &TqlrDialogControl::Enabled, &TqlrDialogControl::SetEnabled).Default(true);
    c.Property("Hint", [](TqlrDialogControl& o) { return o.Hint(); }, &TqlrDialogControl::SetHint);
    c.Property("ShowHint", &TqlrDialogControl::ShowHint, &TqlrDialogControl::SetShowHint).Default(false);
    c.Property("Visible", [](TqlrDialogControl& o) { return o.Visible(); },
               [](TqlrDialogControl& o, bool v) { o.SetVisible(v); })
        .Default(true);
}

// The range defaults, first record to last with a count of 0, are left out of the stream.
RTL_PUBLISHED(TqlrDataSet)
{
    c.Property("Enabled", &TqlrDataSet::Enabled, &TqlrDataSet::SetEnabled).Default(true);
    c.Property("RangeBegin", &TqlrDataSet::RangeBegin, &TqlrDataSet::SetRangeBegin).Default(TqlrRangeBegin::rbFirst);
    c.Property("RangeEnd", &TqlrDataSet::RangeEnd, &TqlrDataSet::SetRangeEnd).Default(TqlrRangeEnd::reLast);
    // A count of 0 is the default and is not written.
    c.Property("RangeEndCount", &TqlrDataSet::RangeEndCount, &TqlrDataSet::SetRangeEndCount).Default(0);
    c.Property("UserName", [](TqlrDataSet& d) { return d.UserName(); },
               [](TqlrDataSet& d, std::string v) { d.SetUserName(v); });
    c.Property("OnCheckEOF", [](TqlrDataSet& d) { return d.OnCheckEOFName; },
               [](TqlrDataSet& d, std::string v) { d.OnCheckEOFName = v; });
    c.Property("OnFirst", [](TqlrDataSet& d) { return d.OnFirstName; },
               [](TqlrDataSet& d, std::string v) { d.OnFirstName = v; });
    c.Property("OnNext", [](TqlrDataSet& d) { return d.OnNextName; },
               [](TqlrDataSet& d, std::string v) { d.OnNextName = v; });
    c.Property("OnPrior", [](TqlrDataSet& d) { return d.OnPriorName; },
               [](TqlrDataSet& d, std::string v) { d.OnPriorName = v; });
}

RTL_PUBLISHED(TqlrUserDataSet)
{
    c.Property("Fields", &TqlrUserDataSet::Fields, &TqlrUserDataSet::SetFields);
}

RTL_PUBLISHED(TqlrCustomDBDataSet)
{
    c.Property("CloseDataSource", &TqlrCustomDBDataSet::CloseDataSource, &TqlrCustomDBDataSet::SetCloseDataSource)
        .Default(false);
    c.Property("FieldAliases", &TqlrCustomDBDataSet::FieldAliases, &TqlrCustomDBDataSet::SetFieldAliases);
    c.Property("OpenDataSource", &TqlrCustomDBDataSet::OpenDataSource, &TqlrCustomDBDataSet::SetOpenDataSource)
        .Default(true);
}

RTL_PUBLISHED(TqlrCustomDatabase) {}

// Declares an empty property list for classes that publish nothing of their own; the #undef keeps
// the macro from reaching past these two uses.
#define QLR_NO_PROPS(Class) RTL_PUBLISHED(Class) {}
QLR_NO_PROPS(TqlrMemoView)
QLR_NO_PROPS(TqlrSysMemoView)
#undef QLR_NO_PROPS

RTL_PUBLISHED(TqlrCustomMemoView)
{
    using M = TqlrCustomMemoView;
    // Memo properties; each Default or StoredUnlessDefault test keeps values at those settings out
    // of the stream.
    c.Property("AutoWidth", &M::AutoWidth, &M::SetAutoWidth).Default(false);
    c.Property("AllowExpressions", &M::AllowExpressions, &M::SetAllowExpressions).Default(true);
    c.Property("AllowHTMLTags", &M::AllowHTMLTags, &M::SetAllowHTMLTags).Default(false);
    c.Property("CharSpacing", &M::CharSpacing, &M::SetCharSpacing).StoredUnlessDefault([](M& m) { return m.CharSpacing() != 0; });
    c.Property("Clipped", &M::Clipped, &M::SetClipped).Default(true);
    c.Property("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat);
    // Only delimiters other than the exact text "[,]" are written, so "{,}" is stored and "[,]" is
    // not.
    c.Property("ExpressionDelimiters", [](M& m) { return m.ExpressionDelimiters(); }, &M::SetExpressionDelimiters)
        .StoredUnlessDefault([](M& m) { return m.ExpressionDelimiters() != "[,]"; });
    c.Property("FlowTo", &M::FlowTo, &M::SetFlowTo);
    FontProps(c);
    c.Property("GapX", &M::GapX, &M::SetGapX).StoredUnlessDefault([](M& m) { return m.GapX() != 2; });
    c.Property("GapY", &M::GapY, &M::SetGapY).StoredUnlessDefault([](M& m) { return m.GapY() != 1; });
    c.Property("HAlign", &M::HAlign, &M::SetHAlign).Default(TqlrHAlign::haLeft);
    c.Property("HideZeros", &M::HideZeros, &M::SetHideZeros).Default(false);
    // The highlight is written only when its condition has text after trimming. A condition of
    // spaces leaves out the whole object, its font and colour included.
    c.Property("Highlight", &M::Highlight, &M::SetHighlight)
        .StoredUnlessDefault([](M& m) { return !rtl::Trim(m.Highlight()->Condition()).empty(); });
    // A line spacing of 2 is left out; 0 is written, since 0 differs from 2.
    c.Property("LineSpacing", &M::LineSpacing, &M::SetLineSpacing).StoredUnlessDefault([](M& m) { return m.LineSpacing() != 2; });
    c.Property("ParagraphGap", &M::ParagraphGap, &M::SetParagraphGap)
        .StoredUnlessDefault([](M& m) { return m.ParagraphGap() != 0; });
    c.Property("Rotation", &M::Rotation, &M::SetRotation).Default(0);
    c.Property("RTLReading", &M::RTLReading, &M::SetRTLReading).Default(false);
    c.Property("Style", [](M& m) { return m.Style(); }, &M::SetStyle);
    c.Property("SuppressRepeated", &M::SuppressRepeated, &M::SetSuppressRepeated).Default(false);
    c.Property("Underlines", &M::Underlines, &M::SetUnderlines).Default(false);
    c.Property("UseDefaultCharset", &M::UseDefaultCharset, &M::SetUseDefaultCharset).Default(false);
    c.Property("WordBreak", &M::WordBreak, &M::SetWordBreak).Default(false);
    c.Property("WordWrap", &M::WordWrap, &M::SetWordWrap).Default(true);
    c.Property("Wysiwyg", &M::Wysiwyg, &M::SetWysiwyg).Default(true);
    c.Property("VAlign", &M::VAlign, &M::SetVAlign).Default(TqlrVAlign::vaTop);
}

// QLR_FIELD publishes a plain data member of the options object under its own name.
RTL_PUBLISHED(TqlrEngineOptions)
{
    using O = TqlrEngineOptions;
    QLR_FIELD(O, ConvertNulls).Default(true);
    QLR_FIELD(O, DoublePass).Default(false);
    QLR_FIELD(O, MaxMemSize).Default(10);
    QLR_FIELD(O, PrintIfEmpty).Default(true);
    // SilentMode is never written; only NewSilentMode reaches the stream, so a template carries
    // the silent mode in that form alone.
    c.Property("SilentMode", &O::SilentMode, &O::SetSilentMode).Stored(false);
    QLR_FIELD(O, NewSilentMode).Default(TqlrSilentMode::simMessageBoxes);
    QLR_FIELD(O, TempDir);
    QLR_FIELD(O, UseFileCache).Default(false);
    QLR_FIELD(O, IgnoreDevByZero).Default(false);
}

RTL_PUBLISHED(TqlrPreviewOptions)
{
    using O = TqlrPreviewOptions;
    QLR_FIELD(O, AllowEdit).Default(true);
    QLR_FIELD(O, Buttons).Default(TqlrPreviewButtons::FromMask(0x0FFF));
    QLR_FIELD(O, DoubleBuffered).Default(true);
    QLR_FIELD(O, Maximized).Default(true);
    QLR_FIELD(O, MDIChild).Default(false);
    QLR_FIELD(O, Modal).Default(true);
    QLR_FIELD(O, OutlineExpand).Default(true);
    QLR_FIELD(O, OutlineVisible).Default(false);
    QLR_FIELD(O, OutlineWidth).Default(120);
    QLR_FIELD(O, PagesInCache).Default(50);
    QLR_FIELD(O, ShowCaptions).Default(false);
    QLR_FIELD(O, ThumbnailVisible).Default(false);
    // A zoom of 1 is left out; 1.5 is written.
    QLR_FIELD(O, Zoom).StoredUnlessDefault([](O& o) { return o.Zoom != 1; });
    QLR_FIELD(O, ZoomMode).Default(TqlrZoomMode::zmDefault);
    QLR_FIELD(O, PictureCacheInFile).Default(false);
    QLR_FIELD(O, RTLPreview).Default(false);
}

RTL_PUBLISHED(TqlrPrintOptions)
{
    using O = TqlrPrintOptions;
    QLR_FIELD(O, Copies).Default(1);
    QLR_FIELD(O, Collate).Default(true);
    QLR_FIELD(O, PageNumbers);
    QLR_FIELD(O, PagesOnSheet).Default(0);
    // The printer name is compared with the resource text "prDefault" at write time, so a name
    // equal to that text is not stored.
    QLR_FIELD(O, Printer).StoredUnlessDefault([](O& o) { return o.Printer != GetResources().Get("prDefault"); });
    QLR_FIELD(O, PrintMode).Default(TqlrPrintMode::pmDefault);
    QLR_FIELD(O, PrintOnSheet).Default(0);
    QLR_FIELD(O, PrintPages).Default(TqlrPrintPages::ppAll);
    QLR_FIELD(O, Reverse).Default(false);
    QLR_FIELD(O, ShowDialog).Default(true);
    QLR_FIELD(O, SwapPageSize).Default(false);
    QLR_FIELD(O, PrnOutFileName);
    QLR_FIELD(O, Duplex).Default(TqlrDuplexMode::dmNone);
    QLR_FIELD(O, SplicingLine).Default(3);
}

RTL_PUBLISHED(TqlrReportOptions)
{
    using O = TqlrReportOptions;
    QLR_FIELD(O, Author);
    QLR_FIELD(O, Compressed).Default(false);
    // Reading goes straight to the field while assigning goes through SetConnectionName, so
    // whatever that setter does also runs on load.
    c.Property("ConnectionName", [](O& o) { return o.ConnectionName; },
               [](O& o, const std::string& v) { o.SetConnectionName(v); });
    // The date is kept as a double; tagging it as date-time makes the stream treat it as a
    // date-time value.
    c.Property("CreateDate", [](O& o) { return o.CreateDate; }, [](O& o, double v) { o.CreateDate = v; })
        .As(rtl::TypeInfoDateTime());
    c.Property("Description", &O::Description, &O::SetDescription);
    QLR_FIELD(O, InitString);
    QLR_FIELD(O, Name);
    c.Property("LastChange", [](O& o) { return o.LastChange; }, [](O& o, double v) { o.LastChange = v; })
        .As(rtl::TypeInfoDateTime());
    // The template keeps the password shifted: each character code less 10.
    c.Property("Password",
               [](O& o) {
                   // Writing takes 10 off each character, so "b" (98) is stored as "X" (88).
                   std::string s = o.Password;
                   for (char& ch : s) ch = static_cast<char>(ch - 10);
                   return s;
               },
               [](O& o, std::string v) {
                   // Reading adds the 10 back, so "X" becomes "b" again before it lands in the
                   // field.
                   for (char& ch : v) ch = static_cast<char>(ch + 10);
                   o.Password = v;
               });
    QLR_FIELD(O, VersionBuild);
    QLR_FIELD(O, VersionMajor);
    QLR_FIELD(O, VersionMinor);
    QLR_FIELD(O, VersionRelease);
}

RTL_PUBLISHED(TqlrStyleItem)
{
    c.Property("Name", [](TqlrStyleItem& i) { return i.Name(); }, &TqlrStyleItem::SetName);
    c.Property("Color", &TqlrStyleItem::Color, &TqlrStyleItem::SetColor).Default(gui::clNone);
    c.Property("Font", &TqlrStyleItem::Font, &TqlrStyleItem::SetFont);
    c.Property("Frame", &TqlrStyleItem::Frame, &TqlrStyleItem::SetFrame);
}
RTL_PUBLISHED(TqlrStyles) {}

RTL_PUBLISHED(TqlrReport)
{
    // First, so that a template is read over its ancestor.
    c.Property("ParentReport", &TqlrReport::ParentReport, &TqlrReport::SetParentReport);
    // The four option objects are published with getters only: the stream fills the existing
    // objects in place and never replaces them.
    c.Property("EngineOptions", &TqlrReport::EngineOptions);
    c.Property("PreviewOptions", &TqlrReport::PreviewOptions);
    c.Property("PrintOptions", &TqlrReport::PrintOptions);
    c.Property("ReportOptions", &TqlrReport::ReportOptions);
    // With StoreInDFM off, the script text and the lists are kept out of form data (see
    // LeavesTemplateOutOfFormData).
    c.Property("StoreInDFM", &TqlrReport::StoreInDFM, &TqlrReport::SetStoreInDFM).Default(true);
    // Stored only when they are not those of a cleared report.
    c.Property("ScriptLanguage", &TqlrReport::ScriptLanguage, &TqlrReport::SetScriptLanguage)
        .StoredUnlessDefault([](TqlrReport& r) { return r.ScriptLanguage() != "PascalScript"; });
    // The script is written unless the template is kept out of form data or the text is exactly
    // the three lines "begin", "", "end.".
    c.Property("ScriptText", &TqlrReport::ScriptText, &TqlrReport::SetScriptText)
        .StoredUnlessDefault([](TqlrReport& r) {
            if (LeavesTemplateOutOfFormData(r)) return false;
            const rtl::TStringList* t = r.ScriptText();
            return !(t->Count() == 3 && t->Strings(0) == "begin" && t->Strings(1).empty() &&
                     t->Strings(2) == "end.");
        });
}

// --- the report ------------------------------------------------------------------

namespace {

// The report's screen cursors, set up once per program: the hand (150) and
// the zoom glass (151) from their pictures, the format painter (152) as the
// stock pointing hand.  A program without the pictures keeps stock shapes.
void LoadReportCursors()
{
    // The flag is set only once a screen exists, so a call made before the screen is created
    // leaves the cursors to a later call.
    static bool done = false;
    gui::TScreen* screen = gui::Screen;
    if (done || !screen) return;
    done = true;
    const std::pair<gui::TCursor, const char*> pictures[] = {{150, "qlrHAND"}, {151, "qlrZOOM"}};
    for (const auto& [index, name] : pictures) {
        try {
            // A failed load of either picture is caught per cursor: 150 falls back to the stock
            // hand point and 151 to the stock cross.
            gui::TCursorImage cur = gui::LoadCursorResource(name);
            gui::TBitmap bmp;
            // The cursor's image is copied into a local bitmap, which is what the screen's setter
            // takes, together with the hot spot.
            bmp.Assign(cur.Image.get());
            screen->SetCursorImage(index, &bmp, cur.HotSpot);
        } catch (const rtl::Exception&) {
            screen->SetCursorToStock(index, index == 150 ? gui::crHandPoint : gui::crCross);
        }
    }
    // Cursor 152 needs no picture and is set to the stock shape on every first run.
    screen->SetCursorToStock(152, gui::crHandPoint);
}

} // namespace

// Every owned list and options object is made in the initializer list, before the body, which
// relies on them existing.
TqlrReport::TqlrReport(rtl::TComponent* owner)
    : TqlrComponent(owner), FDataSets(std::make_unique<TqlrReportDataSets>(this)),
      FErrors(std::make_unique<rtl::TStringList>()), FVariables(std::make_unique<TqlrVariables>()),
      FScript(std::make_unique<qs::TqsScript>(nullptr)), FScriptText(std::make_unique<rtl::TStringList>()),
      FSysVariables(std::make_unique<rtl::TStringList>()), FStyles(std::make_unique<TqlrStyles>(this)),
      FEngineOptions(std::make_unique<TqlrEngineOptions>()), FPreviewOptions(std::make_unique<TqlrPreviewOptions>()),
      FPrintOptions(std::make_unique<TqlrPrintOptions>()), FReportOptions(std::make_unique<TqlrReportOptions>(this))
{
    // The data-set list holds data sets without asking about each: the
    // report hears of every component its owner loses.
    HearOwnerNotifications();
    // These three calls guard themselves and do their work on the first report only; later reports
    // pass through them.
    RegisterReportClasses();
    RegisterReportScriptModules();
    LoadReportCursors();
    // The script is set up before the expression cache, which is given a raw pointer to it; the
    // report owns both.
    FScript->SetExtendedCharset(true);
    FScript->AddRTTI();
    FExpressionCache = std::make_unique<TqlrExpressionCache>(FScript.get());
    // Sorted with duplicates ignored, the error list keeps one entry per message: adding the same
    // text twice leaves one line.
    FErrors->SetSorted(true);
    FErrors->SetDuplicates(rtl::TDuplicates::dupIgnore);
    // The preview pages and the engine are handed to the report's setters, which take ownership of
    // them.
    SetPreviewPages(std::make_unique<TqlrPreviewPages>(this));
    SetEngine(std::make_unique<TqlrEngine>(this));
    // Clear runs last, once every member it may touch exists.
    Clear();
}

// The report's own styles object is refilled with copies of the given items and never adopts the
// argument. A null argument leaves it empty with its old name.
void TqlrReport::SetStyles(TqlrStyles* styles)
{
    FStyles->Clear();
    if (styles) {
        FStyles->SetName(styles->Name());
        for (int i = 0; i < styles->Count(); ++i) FStyles->Add()->Assign(styles->Item(i));
    }
    // Apply runs in both cases, so clearing the styles also takes effect.
    FStyles->Apply();
}

// A function-local static built on the first call and shared by every report in the program.
TqlrVariables& GlobalVariables()
{
    static TqlrVariables globals;
    return globals;
}

// A report still held through its owner is not destroyed here. It is marked as let go and flagged
// terminated, and its memory stays. Otherwise the destructor runs and the memory is freed.
void TqlrReport::operator delete(TqlrReport* report, std::destroying_delete_t)
{
    if (rtl::IsHeldThroughOwner(report)) {
        rtl::MarkLetGoByOwner(report);
        report->SetTerminated(true);
        return;
    }
    report->~TqlrReport();
    ::operator delete(report);
}

TqlrReport::~TqlrReport()
{
    // The timer goes first, so no timer event can reach a report being taken apart.
    FTimer.reset();
    // An open preview keeps running after this point, so its links to the report and its pages are
    // cut before they go away.
    if (FPreview) {
        FPreview->Report = nullptr;
        FPreview->PreviewPages = nullptr;
    }
    FPreviewForm.reset();
    // Children go while the report is still whole: their destructors may
    // look up the report.
    rtl::CallOutWhileDestroying(this, [this] { Clear(); });
    // Owned components are destroyed after Clear, when the report's own lists are already empty.
    DestroyComponents();
}

// The data-set list, the variables and the styles travel as the defined
// properties "Datasets", "Variables" and "Style" (the collection forms of WriteCollectionXML),
// the styles' name as "StyleName".
// Over an ancestor report a list is written whenever the ancestor's has
// items, empty too, so that an heir's emptied list reads back empty.
void TqlrReport::DefineProperties(rtl::TFiler& filer)
{
    // What a reader would lose is refused before the report's values are
    // written.
    if (WritingFormData(*this)) {
        // The report's own names are checked on every form-data write. The lists are checked only
        // when they are actually written.
        CheckNamesHeldOnce(this);
        if (!LeavesTemplateOutOfFormData(*this)) {
            FStyles->CheckNamesHeldOnce();
            FDataSets->CheckNamesHeldOnce();
            FVariables->CheckWritable();
        }
    }
    TqlrComponent::DefineProperties(filer);
    // The ancestor is present only when the filer is writing over an ancestor report (an heir);
    // otherwise it is null and only the report's own counts decide.
    const auto* ancestor = dynamic_cast<const TqlrReport*>(filer.Ancestor());
    const bool leftOut = LeavesTemplateOutOfFormData(*this);
    // The member pointer picks the same list on the ancestor. Example: an heir that emptied its
    // two inherited data sets has 0 items while the ancestor has 2, so an empty "Datasets" is
    // written.
    auto stored = [ancestor, leftOut](const rtl::TCollection& own, auto inherited) {
        return !leftOut && (own.Count() > 0 || (ancestor && (ancestor->*inherited)->Count() > 0));
    };
    filer.DefineProperty(
        "Datasets", [this](rtl::TReader& r) { ReadCollectionXML(*FDataSets, r, this); },
        [this](rtl::TWriter& w) { WriteCollectionXML(*FDataSets, w, this); },
        stored(*FDataSets, &TqlrReport::FDataSets));
    filer.DefineProperty(
        "Variables", [this](rtl::TReader& r) { ReadCollectionXML(*FVariables, r, this); },
        [this](rtl::TWriter& w) { WriteCollectionXML(*FVariables, w, this); },
        stored(*FVariables, &TqlrReport::FVariables));
    filer.DefineProperty(
        "Style",
        [this](rtl::TReader& r) {
            ReadCollectionXML(*FStyles, r, this);
            // Apply runs right after the items are read, so loaded styles take effect without a
            // separate call.
            FStyles->Apply();
        },
        [this](rtl::TWriter& w) { WriteCollectionXML(*FStyles, w, this); }, stored(*FStyles, &TqlrReport::FStyles));
    // The styles' own name comes last: a reader that does not know it stops
    // there with nothing else left to read.
    filer.DefineProperty(
        "StyleName", [this](rtl::TReader& r) { FStyles->SetName(r.ReadString()); },
        [this](rtl::TWriter& w) { w.WriteString(FStyles->Name()); },
        !leftOut && (!FStyles->Name().empty() || (ancestor && !ancestor->FStyles->Name().empty())));
}

namespace {

// The object's values as the template text holds them: in an heir, an
// inherited object's over its parent's object, which the reader has made
// from the parent template before.  A report's parent is left out: the
// stream reads it first, and reading it again would load the parent over
// what was read since.
std::string TemplateValuesText(TqlrComponent& c)
{
    // The serializer is owned by the report and compares against the report's parent, so an heir
    // writes only what differs from its parent's object.
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOwner(c.Report());
    serializer.CompareWithParentOf(c.Report());
    std::string text = serializer.ObjToXML(&c);
    const std::string parent = " ParentReport=\"";
    // Only a report's text is trimmed, and only when it begins exactly with ` ParentReport="`. For
    // ` ParentReport="Base" Name="R"`, everything up to and including the quote after Base is
    // erased.
    if (dynamic_cast<TqlrReport*>(&c) && text.compare(0, parent.size(), parent) == 0)
        text.erase(0, text.find('"', parent.size()) + 1);
    return text;
}

} // namespace

// References are left to the stream's reader, which resolves them once
// every object is read.
void ReadTemplateValues(TqlrComponent& c, const std::string& text)
{
    // A component with no report still reads its values; only the error hand-off below is skipped.
    TqlrReport* report = c.Report();
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOwner(report);
    serializer.XMLToObj(text, &c);
    // ClearFixups drops the serializer's pending links, leaving them to the stream's reader as the
    // comment above says.
    serializer.ClearFixups();
    if (!report) return;
    // Errors from the serializer are added to the report's sorted list, where a repeated message
    // keeps one entry.
    for (int i = 0; i < serializer.Errors().Count(); ++i) report->Errors()->Add(serializer.Errors().Strings(i));
}

// The stream's writer leaves out a value at its own default (a float at 0,
// an empty text, a declared default), where a new object may start
// elsewhere (a memo's GapX at 2); the memo's text is no published value at
// all.  The template text holds every value that differs from a new
// object's, and is read over the published ones.
void TqlrComponent::DefineProperties(rtl::TFiler& filer)
{
    rtl::TComponent::DefineProperties(filer);
    const TqlrReport* report = Report();
    // TemplateValues is written only into form data, and there only when the component has no
    // report or the report stores its template in form data.
    filer.DefineProperty(
        "TemplateValues", [this](rtl::TReader& r) { ReadTemplateValues(*this, r.ReadString()); },
        [this](rtl::TWriter& w) { w.WriteString(TemplateValuesText(*this)); },
        WritingFormData(*this) && (!report || report->StoreInDFM()));
    // Class and place are written only for a nameless inherited object that has a place in its
    // ancestor. Otherwise the reader could not match it to an ancestor object by name.
    const bool byPlace = WritingFormData(*this) && report && report->StoreInDFM() && NamelessInherited(this) &&
                         !AncestorPlace().empty();
    filer.DefineProperty(
        "TemplateClass", [](rtl::TReader& r) { r.ReadString(); },
        [this](rtl::TWriter& w) { w.WriteString(ClassName()); }, byPlace);
    filer.DefineProperty(
        "TemplatePlace", [](rtl::TReader& r) { r.ReadString(); },
        [this](rtl::TWriter& w) { w.WriteString(AncestorPlace()); }, byPlace);
}

// In form data the lists are the template's item texts too (read back
// without the escapes of the standard collection form).
void WriteCollectionXML(rtl::TCollection& collection, rtl::TWriter& writer, TqlrComponent* owner)
{
    TqlrReport* report = owner ? owner->Report() : nullptr;
    // During an in-process copy, variables that cannot be written are left out; in any other write
    // they are refused.
    const bool inProcessCopy = report && report->WritesInProcessCopy();
    auto* variables = dynamic_cast<const TqlrVariables*>(&collection);
    if (variables && !inProcessCopy) variables->CheckWritable();
    // Outside a form-data or serializer write, the standard collection form is used, which
    // ReadCollectionXML recognises by its value type.
    if (!owner || !(owner->IsWriting() || WritingFormData(*owner))) {
        writer.WriteCollection(&collection);
        return;
    }
    // Duplicate names in styles or data sets are refused before anything of the list is written.
    if (auto* styles = dynamic_cast<const TqlrStyles*>(&collection)) styles->CheckNamesHeldOnce();
    if (auto* sets = dynamic_cast<const TqlrReportDataSets*>(&collection)) sets->CheckNamesHeldOnce();
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOwner(owner->Report());
    // The list form is an outer list holding one inner list per item, each with a single XML
    // string.
    writer.WriteListBegin();
    for (int i = 0; i < collection.Count(); ++i) {
        writer.WriteListBegin();
        rtl::TCollectionItem* item = collection.Items(i);
        auto* variable = dynamic_cast<TqlrVariable*>(item);
        // Variables go through VariableToXML with the chosen handling of unwritable values; every
        // other item uses the serializer's plain object text.
        writer.WriteString(variable ? VariableToXML(serializer, variable,
                                                    inProcessCopy ? TqlrUnwritable::LeaveOut : TqlrUnwritable::Refuse)
                                    : serializer.ObjToXML(item));
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

namespace {

// A character 1 followed by c stands for the character c + 128.
std::string DecodeHighChars(const std::string& s)
{
    std::string out;
    // A character 1 at the very end has nothing after it and is copied as it is.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\x01' && i + 1 < s.size()) {
            // The cast to unsigned char keeps bytes of 128 and up from going negative, so c ranges
            // from 128 to 383. Example: "\x01A" gives 65 + 128 = 193, written out as the two UTF-8
            // bytes of U+00C1.
            char32_t c = static_cast<unsigned char>(s[++i]) + 128;
            out += rtl::UTF16ToUTF8(std::u16string(1, static_cast<char16_t>(c)));
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

void ReadCollectionXML(rtl::TCollection& collection, rtl::TReader& reader, TqlrComponent* owner)
{
    // The standard collection form is read as is. The string properties and string variants of
    // each item are then decoded, and a value is assigned back only when decoding changed it.
    if (reader.NextValue() == rtl::TValueType::vaCollection) {
        reader.ReadCollection(&collection);
        for (int i = 0; i < collection.Count(); ++i) {
            rtl::TCollectionItem* item = collection.Items(i);
            for (const rtl::TPropInfo* p : item->ClassType()->Properties()) {
                // Read-only properties are skipped, since their decoded value could not be
                // assigned.
                if (!p->IsWritable()) continue;
                if (p->PropType()->IsString()) {
                    std::string v = p->GetStr(item), d = DecodeHighChars(v);
                    if (d != v) p->SetStr(item, d);
                } else if (p->Kind() == rtl::TTypeKind::tkVariant) {
                    rtl::Variant v = p->GetVariant(item);
                    if (v.IsString()) {
                        std::string d = DecodeHighChars(v.AsString());
                        if (d != v.AsString()) p->SetVariant(item, rtl::Variant(d));
                    }
                }
            }
        }
        return;
    }
    // The list form replaces the collection's items rather than adding to them.
    collection.Clear();
    TqlrReport* report = owner ? owner->Report() : nullptr;
    TqlrXMLSerializer own(nullptr);
    own.SetOwner(report);
    // When the report is already in a serializer pass, that serializer reads the items so they
    // join its state; otherwise a local one owned by the report is used.
    TqlrXMLSerializer* serializer = report && report->CurrentSerializer() ? report->CurrentSerializer() : &own;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        reader.ReadListBegin();
        std::string text;
        while (!reader.EndOfList()) text = reader.ReadString();
        reader.ReadListEnd();
        rtl::TCollectionItem* item = collection.Add();
        if (auto* variable = dynamic_cast<TqlrVariable*>(item)) VariableFromXML(*serializer, text, variable);
        else if (serializer == &own) own.ReadPersistentStr(report, item, text);
        else serializer->XMLToObj(text, item);
    }
    reader.ReadListEnd();
}

// Builds the name a reference can be found by: a bare name within the root, "Form.Comp" for forms
// and data modules, and "Owner.Frame.Comp" for a frame with an owner. Any other owner gives an
// empty text.
std::string ComponentFullName(rtl::TComponent* c, rtl::TComponent* root)
{
    if (!c) return "";
    rtl::TComponent* owner = c->Owner();
    if (!owner || owner == root) return c->Name();
    // A component beside the report in the report's own owner is found by its bare name (see
    // FindComponentByPath).
    if (root && dynamic_cast<TqlrReport*>(root) && owner == root->Owner()) return c->Name();
    if (dynamic_cast<gui::TCustomForm*>(owner) || owner->InheritsFrom("TDataModule"))
        return owner->Name() + "." + c->Name();
    if (owner->InheritsFrom("TFrame")) {
        if (owner->Owner()) return owner->Owner()->Name() + "." + owner->Name() + "." + c->Name();
        return owner->Name() + "." + c->Name();
    }
    return "";
}

// True when the data set's reference alone is enough to find it again: its owner is a report
// component, or its owner yields a full name. With no owner, or a null data set, the answer is
// false.
bool DataSetFoundByReference(TqlrDataSet* dataSet, TqlrReport* report)
{
    if (!dataSet || !dataSet->Owner()) return false;
    if (dynamic_cast<TqlrComponent*>(dataSet->Owner())) return true;
    return !ComponentFullName(dataSet, report).empty();
}

// A name with no dot is looked up in the owner and, for a report, then in the report's owner. A
// dotted name starts at a global component. Example: "Form1.Frame1.Table1" goes Form1, then
// Frame1, then Table1.
rtl::TComponent* FindComponentByPath(rtl::TComponent* owner, const std::string& name)
{
    try {
        std::size_t dot = name.find('.');
        if (dot == std::string::npos) {
            rtl::TComponent* c = owner ? owner->FindComponent(name) : nullptr;
            if (!c && owner && dynamic_cast<TqlrReport*>(owner) && owner->Owner())
                c = owner->Owner()->FindComponent(name);
            return c;
        }
        rtl::TComponent* first = rtl::FindGlobalComponent(name.substr(0, dot));
        // The part after the first dot is cut to 255 characters. With two more dots, everything
        // after the second dot is searched as one name.
        std::string rest = rtl::UTF8Left(std::string_view(name).substr(dot + 1), 255);
        if (!first) return nullptr;
        std::size_t dot2 = rest.find('.');
        if (dot2 == std::string::npos) return first->FindComponent(rest);
        rtl::TComponent* second = first->FindComponent(rest.substr(0, dot2));
        return second ? second->FindComponent(rest.substr(dot2 + 1)) : nullptr;
    } catch (const std::exception&) {
        // Any standard exception raised during the lookup comes out as a class-not-found error
        // that names the whole path.
        throw rtl::EClassNotFound("Missing " + name);
    }
}

void ReportErrorHandler(TqlrReport* report, const std::string& message)
{
    // A null report is handled as message-box mode. The mode comes from NewSilentMode, not the
    // unstored SilentMode.
    TqlrSilentMode mode = report ? report->EngineOptions()->NewSilentMode : TqlrSilentMode::simMessageBoxes;
    switch (mode) {
    // pump: the last step; nothing of the report is touched after the box
    case TqlrSilentMode::simMessageBoxes: ShowReportError(message); break;
    // In re-throw mode the message leaves as an exception, and nothing after the call runs.
    case TqlrSilentMode::simReThrow: throw rtl::Exception(message);
    case TqlrSilentMode::simSilent: break;
    }
}

void RegisterReportClasses()
{
    // The static's initializer runs on the first call only, so graphics descriptions, printer
    // classes, editors and report classes are registered once per program.
    static const bool done = [] {
        gui::DescribeGraphicsClasses();
        RegisterDMPClasses();
        RegisterStandardPropertyEditors();
        // Registering the classes lets the stream create each one from the class name it reads
        // back.
        rtl::RegisterClasses({
            &TqlrReport::StaticClassInfo(), &TqlrReportPage::StaticClassInfo(),
            &TqlrDialogPage::StaticClassInfo(), &TqlrDataPage::StaticClassInfo(),
            &TqlrReportTitle::StaticClassInfo(), &TqlrReportSummary::StaticClassInfo(),
            &TqlrPageHeader::StaticClassInfo(), &TqlrPageFooter::StaticClassInfo(),
            &TqlrHeader::StaticClassInfo(), &TqlrFooter::StaticClassInfo(),
            &TqlrMasterData::StaticClassInfo(), &TqlrDetailData::StaticClassInfo(),
            &TqlrSubdetailData::StaticClassInfo(), &TqlrDataBand4::StaticClassInfo(),
            &TqlrDataBand5::StaticClassInfo(), &TqlrDataBand6::StaticClassInfo(),
            &TqlrGroupHeader::StaticClassInfo(), &TqlrGroupFooter::StaticClassInfo(),
            &TqlrChild::StaticClassInfo(), &TqlrColumnHeader::StaticClassInfo(),
            &TqlrColumnFooter::StaticClassInfo(), &TqlrOverlay::StaticClassInfo(),
            &TqlrNullBand::StaticClassInfo(), &TqlrMemoView::StaticClassInfo(),
            &TqlrPictureView::StaticClassInfo(), &TqlrUserDataSet::StaticClassInfo(),
            &TqlrLineView::StaticClassInfo(), &TqlrShapeView::StaticClassInfo(),
            &TqlrSubreport::StaticClassInfo(), &TqlrStyleItem::StaticClassInfo(),
            &TqlrFrame::StaticClassInfo(), &TqlrFrameLine::StaticClassInfo(),
            &TqlrHighlight::StaticClassInfo(), &TqlrFormat::StaticClassInfo(),
            &TqlrSysMemoView::StaticClassInfo(), &TqlrCustomMemoView::StaticClassInfo(),
            &TqlrCustomLineView::StaticClassInfo(),
        });
        return true;
    }();
    (void)done;
}

} // namespace qlr
