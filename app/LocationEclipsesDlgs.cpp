/*
 * Lists the next eclipses of a catalogue table for one location, one grid row each, and returns
 * the catalogue number the user picks. The constructor builds the controls and reads every eclipse
 * time. SetYearStart or SetCatNo put the table's cursor where the list begins, and SearchEclipses
 * walks on from there, calling ReadAndSolve per record and FillRow per accepted one. FCatNoList
 * and FRowLooks grow with the grid rows, so grid row r uses entry r - 1 of both. FStopSearch, set
 * by Cancel, closing, OK or the destructor while messages are pumped, ends a running search.
 */
#include "app/LocationEclipsesDlgs.h"
#include "app/AppMessages.h"

#include <algorithm>
#include <chrono>

#include "app/EclipseMap.h"
#include "app/LocationReports.h"
#include "app/ProgressBars.h"
#include "app/SEPaths.h"
#include "compute/AstroMath.h"
#include "compute/BesselSE.h"
#include "compute/DatesAndTimes.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace app {

using namespace gui;

namespace {

// Font colour of contact cells whose altitude is below 0 (see ContactCell and CellLook).
const TColor Grey = TColor(0x808080);
const TColor Cream = TColor(0xF0FBFF);

} // namespace

// Builds every control in code; tableName names the catalogue table, and FLocation holds the
// dialog's own copy of the observer data.
TLocationEclipsesDlg::TLocationEclipsesDlg(rtl::TComponent* owner, const std::string& tableName)
    : TForm(owner), FLocation(std::make_unique<TObserverData>())
{
    SetBorderStyle(TBorderStyle::bsSizeable);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(760, 420);
    Constraints()->MinWidth = 650;
    Constraints()->MinHeight = 320;

    SG = new grid::TExStringGrid(this);
    SG->SetParent(this);
    SG->SetBounds(8, 8, 744, 320);
    // The rows are the program's own texts, shown as written.
    SG->SetEnableHTML(false);
    SG->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
    SG->SetFixedCols(0);
    SG->SetDefaultRowHeight(32);
    SG->SetFixedRowHeight(34);
    SG->SetOptions({TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine, TGridOption::goVertLine,
                    TGridOption::goHorzLine, TGridOption::goRowSelect});
    SG->FixedFont()->SetStyle({TFontStyle::fsBold});
    SG->ActiveCellFont()->SetStyle({TFontStyle::fsBold});
    SG->SetSelectionColor(clActiveCaption);
    SG->SetSelectionTextColor(clHighlightText);
    SG->SetMultilinecells(true);
    SG->SetWordWrap(false);
    SG->SetScrollBars(TScrollStyle::ssBoth);
    SG->OnDblClick = [this](rtl::TObject*) { SGDblClick(); };
    SG->OnGetCellColor = [this](rtl::TObject*, int r, int c, grid::TGridDrawState, TBrush* b, TFont* f) {
        CellLook(r, c, *b, *f);
    };
    // Listed rows are right-aligned from column 1 on, as the headers.
    SG->OnGetAlignment = [this](rtl::TObject*, int r, int c, TAlignment& h, gridbase::TVAlignment&) {
        // Only rows with a look are listed rows: with nothing found, row 1 of SetRowCount(2) is
        // empty and keeps the default alignment.
        if (r >= 1 && r <= static_cast<int>(FRowLooks.size()) && c >= 1) h = TAlignment::taRightJustify;
    };

    // Both numeric edits sit in the bottom strip at y 340; any change enables Calculate, and Enter
    // (key 13) validates and searches at once.
    auto edit = [this](int x, const std::string& label, bool isSigned) {
        auto* e = new controls::TExEdit(this);
        e->SetParent(this);
        e->SetBounds(x, 340, 56, 21);
        e->SetEditType(controls::TExEditType::etNumeric);
        e->SetSigned(isSigned);
        e->SetAlignment(TAlignment::taRightJustify);
        e->SetFocusColor(Cream);
        e->SetLabelCaption(label);
        e->SetLabelPosition(controls::TExEdit::TLabelPosition::lpLeftCenter);
        e->OnChange = [this](rtl::TObject*) { SBCalculate->SetEnabled(true); };
        e->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState) {
            if (key == 13) CheckAndSearch();
        };
        e->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
        return e;
    };
    // Made before the edits, whose OnChange handler reaches it, so the pointer is set whenever
    // their text changes.
    SBCalculate = new TSpeedButton(this);
    EYearStart = edit(100, "Start in year:", true);
    ENumEvents = edit(280, "Number of events:", false);
    SBCalculate->SetParent(this);
    SBCalculate->SetBounds(346, 338, 72, 25);
    SBCalculate->SetCaption("Calculate");
    SBCalculate->SetFlat(true);
    SBCalculate->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
    SBCalculate->OnClick = [this](rtl::TObject*) { CheckAndSearch(); };
    SBPrint = new TSpeedButton(this);
    SBPrint->SetParent(this);
    SBPrint->SetBounds(422, 338, 72, 25);
    SBPrint->SetCaption("Print");
    SBPrint->SetFlat(true);
    SBPrint->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
    SBPrint->OnClick = [this](rtl::TObject*) { SBPrintClick(); };
    ProgressBar = new controls::TExProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(500, 341, 252, 18);
    ProgressBar->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akBottom});
    SetUpProgressBar(ProgressBar);
    Shape1 = new TShape(this);
    Shape1->SetParent(this);
    Shape1->SetBounds(8, 370, 744, 1);
    Shape1->Pen()->SetColor(clGray);
    Shape1->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akBottom});
    LTimeShift = new TLabel(this);
    LTimeShift->SetParent(this);
    LTimeShift->SetBounds(8, 384, 200, 16);
    LTimeShift->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
    LDeltaT = new TLabel(this);
    LDeltaT->SetParent(this);
    LDeltaT->SetBounds(212, 384, 360, 16);
    LDeltaT->SetAlignment(TAlignment::taRightJustify);
    LDeltaT->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(586, 380, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    OKBtn->OnClick = [this](rtl::TObject*) { OKBtnClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(672, 380, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    CancelBtn->OnClick = [this](rtl::TObject*) { FStopSearch = true; };
    OnShow = [this](rtl::TObject*) { SearchEclipses(); };
    OnClose = [this](rtl::TObject*, TCloseAction&) { FStopSearch = true; };

    // The catalogue in catalogue order, with the time of every eclipse for
    // the year search, kept in single precision as the year table always
    // held it (steps of 1.5 to 6 hours): an eclipse in the first hours of
    // 1 January counts as at the start of the year, and the list begins
    // with it.  A missing or empty catalogue leaves the dialog unusable but
    // does not stop the program.
    CBE = new db::TSQLiteTable(this);
    // Any error of the table only marks the catalogue unavailable; SearchEclipses and SetYearStart
    // then do nothing, and SetCatNo raises.
    try {
        CBE->SetDatabaseFile(DatabaseFile);
        CBE->SetTableName(tableName);
        CBE->Open();
        CBE->SetSort("CatNo");
        for (CBE->First(); !CBE->Eof(); CBE->Next())
            FEclipseTimes.push_back(static_cast<float>(CBE->FieldByName("JDE")->AsFloat()));
        // The cursor goes back to the first record, so a search without a start year begins with
        // the catalogue's first eclipse.
        CBE->First();
        FCatalogueAvailable = !FEclipseTimes.empty();
    } catch (const std::exception&) {
        FCatalogueAvailable = false;
    }
    SetNumEvents(100);
    // Calculate starts disabled even if setting the count's text fired OnChange.
    SBCalculate->SetEnabled(false);

    qlrReport = new qlr::TqlrReport(this);
    qlrReport->SetName("qlrReport");
    LoadReportTemplate(*qlrReport, LocationEclipsesReportResource);
    // Printing copies the grid into the template's cross view, so the report shows the list as it
    // stands.
    qlrReport->OnBeforePrint = [this](qlr::TqlrReportComponent* sender) {
        if (auto* cross = dynamic_cast<qlr::TqlrCrossView*>(sender)) FeedGridToCross(*SG, *cross, false);
    };
}

TLocationEclipsesDlg::~TLocationEclipsesDlg()
{
    // A search still pumping messages leaves its loop at the next record.
    FStopSearch = true;
    if (CBE) rtl::CallOutWhileDestroying(this, [this] { CBE->Close(); });
}

// Raises when the catalogue is unavailable, the lookup fails or no record has this number;
// otherwise the cursor stays on that record, so the next search starts with it.
void TLocationEclipsesDlg::SetCatNo(int32_t value)
{
    bool found = false;
    try {
        found = FCatalogueAvailable && CBE->Locate("CatNo", db::TFieldValue(static_cast<int64_t>(value)));
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) throw rtl::Exception("Catalogue number out of range.");
    FCatNo = value;
    compute::TDateTimeRec rec;
    compute::JDToCivilDateRec(0, rec, CBE->FieldByName("JDE")->AsFloat());
    // Negative civil years are moved up by one and other years are kept: -1 gives 0, -45 gives
    // -44, 1999 stays 1999.
    FYearStart = rec.Year < 0 ? rec.Year + 1 : rec.Year;
    EYearStart->SetText(rtl::IntToStr(FYearStart));
}

int SearchStartRecord(const std::vector<double>& eclipseTimes, double jd)
{
    // The last eclipse at or before the moment (so that one seen on the
    // evening before New Year is listed), or the first of the catalogue
    // when the moment lies before all of them.
    const auto after = std::upper_bound(eclipseTimes.begin(), eclipseTimes.end(), jd);
    // With times 10, 20, 30, jd 25 or 20 counts two times at or before it and gives record 2 (time
    // 20), while jd 5 counts none and gives record 1. The times must be ascending, with record n
    // holding eclipseTimes[n - 1].
    const auto index = after - eclipseTimes.begin();
    return static_cast<int>(index > 0 ? index : 1);
}

void TLocationEclipsesDlg::SetYearStart(int32_t value)
{
    // A year out of range is ignored without a message; CheckAndSearch reports it before calling
    // here.
    if (value < -1999 || value > 2999) return;
    FYearStart = value;
    EYearStart->SetText(rtl::IntToStr(value));
    if (!FCatalogueAvailable) return;
    const double x = static_cast<double>(compute::DecimalYearToJD(value));
    // FCatNo follows the new start record, so it names where the next search begins.
    CBE->SetRecNo(SearchStartRecord(FEclipseTimes, x));
    FCatNo = static_cast<int32_t>(CBE->FieldByName("CatNo")->AsInteger());
}

void TLocationEclipsesDlg::SetNumEvents(int32_t value)
{
    FNumEvents = value;
    ENumEvents->SetText(rtl::IntToStr(value));
}

void TLocationEclipsesDlg::SetLocation(const TObserverData* value)
{
    FLocation->Assign(value);
    FLocation->OnChanged = nullptr;
    SetCaption(Title() + " in " + FLocation->Place());
}

void TLocationEclipsesDlg::SetTimeShiftMode(int32_t value)
{
    static const char* captions[] = {"Times in UTC", "Times in mean local time", "Times in local time"};
    FTimeShiftMode = value;
    // Mode 0 is UTC, 1 is mean local time and 2 is local time; any other value is stored but
    // leaves the caption unchanged, and SearchEclipses then shifts by 0.
    if (value >= 0 && value <= 2) LTimeShift->SetCaption(captions[value]);
}

void TLocationEclipsesDlg::CheckAndSearch()
{
    if (FSearching) return;
    bool valid = true;
    const int32_t year = EYearStart->IntValue();
    const std::string notAYear = NotAYearMessage(EYearStart->Text());
    // A non-empty NotAYearMessage means the text is no year, and that message is shown itself.
    // Both edits are checked, so two bad texts give two messages.
    if (!notAYear.empty() || year < -1999 || year > 2999) {
        if (EYearStart->CanFocus()) EYearStart->SetFocus();
        EYearStart->SelectAll();
        MessageDlg(notAYear.empty() ? "Starting year out of allowed range [-1999..2999]." : notAYear,
                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        valid = false;
    } else {
        SetYearStart(year);
    }
    const int32_t events = ENumEvents->IntValue();
    if (events < 1 || events > 2000) {
        if (ENumEvents->CanFocus()) ENumEvents->SetFocus();
        ENumEvents->SelectAll();
        MessageDlg("Number of events out of allowed range [1..2000].", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        valid = false;
    } else {
        SetNumEvents(events);
    }
    // The search runs only when both values were accepted, by which point SetYearStart has set the
    // start record.
    if (valid) SearchEclipses();
}

void TLocationEclipsesDlg::SearchEclipses()
{
    // The list begins at the table's current record, wherever SetYearStart, SetCatNo or the
    // constructor left the cursor.
    if (FSearching || !FCatalogueAvailable) return;
    FSearching = true;
    FStopSearch = false;
    // Fine while searching, coarse afterwards, also when the search raises.
    struct TAccuracy {
        bool Fine;
        explicit TAccuracy(bool fine) : Fine(fine) { if (Fine) compute::SetEclipseAccuracy(true); }
        ~TAccuracy() { if (Fine) compute::SetEclipseAccuracy(false); }
    } accuracy(UsesFineSolverAccuracy());
    // The source of delta T where the list starts (the eclipse the search
    // read last may lie centuries away).
    LDeltaT->SetCaption(DeltaTSourceText(CBE->FieldByName("JDE")->AsFloat(), DeltaTTableFile));
    SG->BeginUpdate();
    SG->Clear();
    SG->SetRowCount(2);
    SG->SetFixedRows(1);
    PrepareGrid();
    for (int c = 1; c < SG->ColCount(); ++c) SG->SetCellAlignment(c, 0, TAlignment::taRightJustify);
    FCatNoList.clear();
    FRowLooks.clear();
    ProgressBar->SetMax(FNumEvents);
    ShowProgressRunning(ProgressBar, true);
    // This shift is passed to FillRow for every row: the mean local time shift for mode 1, the
    // standard time zone for mode 2, and 0 otherwise.
    const int z0 = FTimeShiftMode == 1 ? FLocation->MeanLocalTimeShift()
                                       : (FTimeShiftMode == 2 ? FLocation->StdTimeZone() : 0);
    int count = 0;
    // Messages run after every listed row, as the user expects a live
    // list; the grid and the bar repaint at most every 50 ms, since a
    // repaint per row would cost far more than the search.
    auto lastPaint = std::chrono::steady_clock::now();
    try {
        // The loop ends at the table's end, after FNumEvents listed rows, or once FStopSearch was
        // set during ProcessMessages.
        while (!CBE->Eof() && count < FNumEvents && !FStopSearch) {
            if (ReadAndSolve()) {
                ++count;
                FCatNoList.push_back(CurrentCatNo());
                // Row 1 already exists from SetRowCount(2) and each further row is added, so the
                // grid holds count + 1 rows with the header.
                if (count > 1) SG->SetRowCount(SG->RowCount() + 1);
                FRowLooks.emplace_back();
                FillRow(count, z0);
                const auto now = std::chrono::steady_clock::now();
                if (now - lastPaint >= std::chrono::milliseconds(50)) {
                    lastPaint = now;
                    ProgressBar->SetPosition(count);
                    SG->EndUpdate();
                    if (Application) Application->ProcessMessages();
                    SG->BeginUpdate();
                } else if (Application) {
                    Application->ProcessMessages();
                }
            }
            // Every record is passed, accepted or not, so the cursor ends after the last one read.
            CBE->Next();
        }
    } catch (...) {
        SG->EndUpdate();
        ShowProgressRunning(ProgressBar, false);
        ProgressBar->SetPosition(0);
        FSearching = false;
        throw;
    }
    SG->EndUpdate();
    ShowProgressRunning(ProgressBar, false);
    ProgressBar->SetPosition(0);
    SBCalculate->SetEnabled(false);
    FSearching = false;
}

// Writes the time shifted by z and, below it, the altitude to one decimal with a degree sign. It
// sets bit c in the row's Black mask for altitude 0 or above and in its Grey mask otherwise;
// column 3 sets bit 8.
void TLocationEclipsesDlg::ContactCell(int c, int r, long double jd, long double altitude, int z)
{
    compute::TDateTimeRec rec;
    compute::JDToCivilDateRec(z, rec, jd);
    std::string time;
    compute::TimeRecToText(rec, true, time);
    SG->SetCells(c, r, time + "\r\n" + rtl::FloatToStrF(altitude, rtl::TFloatFormat::ffFixed, 15, 1) + "\xC2\xB0");
    (altitude >= 0 ? RowLook(r).Black : RowLook(r).Grey) |= 1u << c;
}

void TLocationEclipsesDlg::CellLook(int row, int col, TBrush& brush, TFont& font) const
{
    // Rows outside the listed ones, and columns beyond the 32 bits of a mask, keep the grid's
    // default look.
    if (row < 1 || row > static_cast<int>(FRowLooks.size()) || col < 0 || col >= 32) return;
    const TRowLook& look = FRowLooks[static_cast<std::size_t>(row - 1)];
    brush.SetColor(row % 2 == 1 ? clWhite : TColor(0xF0FAFF));
    // Grey wins when both masks hold the column.
    if (look.Grey & (1u << col)) font.SetColor(Grey);
    else if (look.Black & (1u << col)) font.SetColor(clBlack);
    if (look.Bold) font.SetStyle({TFontStyle::fsBold});
}

void TLocationEclipsesDlg::OKBtnClick()
{
    FStopSearch = true;
    // Grid row 1 is the first listed row and maps to FCatNoList[0]; the header row gives -1 and no
    // entry.
    const int r = SG->Row() - 1;
    if (r >= 0 && r < static_cast<int>(FCatNoList.size())) {
        try {
            SetCatNo(FCatNoList[static_cast<std::size_t>(r)]);
        } catch (const std::exception&) {
            // FCatNo is -1 when the row's number cannot be set, as it is when no listed row is
            // selected.
            FCatNo = -1;
        }
    } else {
        FCatNo = -1;
    }
}

void TLocationEclipsesDlg::SetUpReport()
{
    qlr::TqlrVariables* v = qlrReport->Variables();
    v->Clear();
    v->SetVariable("Title", QuoteReportValue(Caption()));
    v->SetVariable("DeltaTDetermination", QuoteReportValue(LDeltaT->Caption()));
    v->SetVariable("TimeShift", QuoteReportValue(LTimeShift->Caption()));
    v->SetVariable("Notice", QuoteReportValue(Notice()));
    qlrReport->ReportOptions()->Name = Caption();
}

void TLocationEclipsesDlg::SBPrintClick()
{
    if (FSearching) return;
    SetUpReport();
    qlrReport->ShowReport();
}

void TLocationEclipsesDlg::SGDblClick()
{
    // A double-click closes as OK does, then takes the selected row through the same handler.
    SetModalResult(mrOk);
    OKBtnClick();
}

} // namespace app
