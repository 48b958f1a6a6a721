// The main window's location table: one row per location of the list with
// the local circumstances of the current eclipse there, in one of five
// layouts (central or partial solar, total, partial or penumbral lunar)
// and in the time scale of the time-shift mode.  The table is rebuilt as a
// whole after every change of the eclipse, the list or the time scale.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/MapRowPass.h"
#include "app/SEMain.h"
#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

namespace {

const TColor Grey = TColor(0x808080);
const TColor LightRow = TColor(0xF0FAFF);
const std::string CRLF = "\r\n";

// A header text and its column's width in pixels.  The columns headed
// "Maximum / eclipse" (solar), "Penumbral / phase / ..." and "Duration of
// / ..." are a few pixels wider than their neighbours' 62 and 70: in the
// bold header font their longest line would be clipped otherwise.
struct THeader {
    const char* Text;
    int Width;
};

// The solver's finer iteration limit for the time of one fill, restored
// also when a fill raises.
struct TFineAccuracy {
    TFineAccuracy() { compute::SetEclipseAccuracy(true); }
    ~TFineAccuracy() { compute::SetEclipseAccuracy(false); }
};

// Local magnitude x 10000, ties to even: the sort key of "by magnitude".
int32_t MagnitudeTag(long double magnitude)
{
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(magnitude) * 10000));
}

// Offset in seconds of the table's time scale at a location.
int TimeOffset(const TObserverData& o, int mode)
{
    if (mode == tsmMLT) return o.MeanLocalTimeShift();
    if (mode == tsmSTZ) return o.StdTimeZone();
    return 0;
}

// "Findlay (USA)", CR LF, "83° 39'  W, 41° 02'  N".
std::string LocationText(const TObserverData& o)
{
    compute::TDMS dms;
    std::string lon, lat;
    compute::RadiansToDMS(dms, o.GeoLongitude());
    compute::LongitudeToText(dms, lon);
    compute::RadiansToDMS(dms, o.GeoLatitude());
    compute::LatitudeToText(dms, lat);
    return o.Place() + CRLF + lon + ", " + lat;
}

std::string DurationText(long double days)
{
    std::string text;
    compute::FormatDHMS(text, days);
    return text;
}

std::string InParentheses(const std::string& text, bool yes) { return yes ? "(" + text + ")" : text; }

// Clears the grid and sets rows, columns, widths and header texts; the
// lunar layouts have three header lines and a taller header row.
void StartTable(grid::TExStringGrid* sg, int locations, const std::vector<THeader>& headers, bool lunar)
{
    sg->Clear();
    sg->SetRowCount(std::max(2, locations + 1));
    sg->SetColCount(static_cast<int>(headers.size()));
    sg->SetFixedRows(1);
    for (int c = 0; c < static_cast<int>(headers.size()); ++c) {
        sg->SetColWidths(c, headers[c].Width);
        std::string text = headers[c].Text;
        for (std::size_t p = text.find(" / "); p != std::string::npos; p = text.find(" / "))
            text.replace(p, 3, CRLF);
        sg->SetCells(c, 0, text);
        if (c > 0) sg->SetCellAlignment(c, 0, TAlignment::taRightJustify);
    }
    if (lunar) sg->SetRowHeights(0, 48);
}

// One data cell of a visible row: its text, and its font colour where
// the layout sets one.  Cells never set stay empty.
struct TRowCell {
    bool Set = false;
    std::string Text;
    bool HasFontColor = false;
    TColor FontColor = clBlack;
};

// What one location's row shows, worked out away from the grid so that
// the rows of a long list can be computed on all cores.
struct TRowTexts {
    std::string Place;
    int32_t Tag = 0;
    bool Visible = false;
    bool Bold = false;
    std::vector<TRowCell> Cells;   // columns 1 .. last

    void Put(int col, std::string text)
    {
        TRowCell& cell = Cells[static_cast<std::size_t>(col - 1)];
        cell.Set = true;
        cell.Text = std::move(text);
    }
    void PutFontColor(int col, TColor color)
    {
        TRowCell& cell = Cells[static_cast<std::size_t>(col - 1)];
        cell.HasFontColor = true;
        cell.FontColor = color;
    }
    // hh:mm:ss of a contact in the shifted time scale, CR LF, the body's
    // altitude with one decimal; grey below the horizon.
    void PutContact(int col, long double jd, long double altitude, int zone)
    {
        compute::TDateTimeRec rec;
        compute::JDToCivilDateRec(zone, rec, jd);
        std::string time;
        compute::TimeRecToText(rec, true, time);
        Put(col, time + CRLF + rtl::FloatToStrF(altitude, rtl::TFloatFormat::ffFixed, 15, 1) + "\xC2\xB0");
        PutFontColor(col, altitude >= 0 ? clBlack : Grey);
    }
};

using TRowLook = TSEMainForm::TLocationRowLook;

// Columns 1 .. last merged into one cell saying why nothing is shown (grey
// and left-aligned through the row's look).
void NotVisibleRow(grid::TExStringGrid* sg, int r, const std::string& text, TRowLook& look)
{
    sg->MergeCells(1, r, sg->ColCount() - 1, 1);
    sg->SetCells(1, r, text);
    look.Note = true;
}

// Row r = i + 1 for location i: the place, then the cells of a visible
// row, or the merged note of a place without one; colours, fonts and
// alignment go into the row's look.
void WriteRow(grid::TExStringGrid* sg, int i, const TRowTexts& row, const std::string& notVisible, TRowLook& look)
{
    const int r = i + 1;
    sg->SetCells(0, r, row.Place);
    if (!row.Visible) {
        NotVisibleRow(sg, r, notVisible, look);
        return;
    }
    look.Shown = true;
    look.Bold = row.Bold;
    const int cols = sg->ColCount();
    for (int c = 1; c < cols && c <= static_cast<int>(row.Cells.size()); ++c) {
        const TRowCell& cell = row.Cells[static_cast<std::size_t>(c - 1)];
        if (cell.Set) sg->SetCells(c, r, cell.Text);
        if (cell.HasFontColor) (cell.FontColor == Grey ? look.Grey : look.Black) |= static_cast<uint16_t>(1u << c);
    }
}

// Works out every location's row with compute (on all cores for a long
// list; compute only reads the location and the eclipse) and writes the
// rows into the grid in list order on this thread, each location's Tag
// with its row.
void FillRows(grid::TExStringGrid* sg, TObserverDataList& list, std::vector<TRowLook>& looks, int cols,
              const std::string& notVisible, const std::function<void(const TObserverData&, TRowTexts&)>& compute)
{
    const int n = list.Count();
    constexpr int Chunk = 64;
    const int chunks = (n + Chunk - 1) / Chunk;
    const int threads = n < 4 * Chunk ? 1 : std::min(DefaultMapThreads(), 8);
    using TChunk = std::vector<TRowTexts>;
    RunRowPass<TChunk>(
        chunks, threads,
        [&](int k, TChunk& rows) {
            const int first = k * Chunk, count = std::min(n, first + Chunk) - first;
            rows.assign(static_cast<std::size_t>(count), TRowTexts());
            for (int j = 0; j < count; ++j) {
                TRowTexts& row = rows[static_cast<std::size_t>(j)];
                const TObserverData& o = *list.Items(first + j);
                row.Place = LocationText(o);
                row.Cells.resize(static_cast<std::size_t>(cols - 1));
                compute(o, row);
            }
        },
        [&](int k, TChunk& rows) {
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const int i = k * Chunk + static_cast<int>(j);
                list.Items(i)->Tag = rows[j].Tag;
                WriteRow(sg, i, rows[j], notVisible, looks[static_cast<std::size_t>(i)]);
            }
            return true;
        });
}

bool SolarVisible(bool solved, const compute::TSELocalCircumstances& lc)
{
    // A place the solver found no eclipse at has no contacts to show.
    return solved && (lc.SA0 >= 0 || lc.SA2 >= 0 || lc.SA4 >= 0) && lc.Magnitude > 0;
}

std::string MagnitudeCell(const compute::TSELocalCircumstances& lc)
{
    return rtl::FloatToStrF(lc.Magnitude, rtl::TFloatFormat::ffFixed, 15, 3) + CRLF + std::string(1, lc.EclipseType);
}

bool SolveSolar(const compute::TSolarEclipse& see, const TObserverData& o, compute::TSELocalCircumstances& lc)
{
    lc.Longitude = compute::RadiansToDeg(o.GeoLongitude());
    lc.Latitude = compute::RadiansToDeg(o.GeoLatitude());
    return see.LocalCircumstances(lc);
}

} // namespace

std::string CentralDurationText(long double days)
{
    std::string text = DurationText(days);
    if (text.rfind("0:", 0) == 0) text.erase(0, 2);
    return text;
}

int TSEMainForm::SelectedLocationIndex() const
{
    const int index = SG->Row() - SG->FixedRows();
    return index >= 0 && index < FLocationList->Count() ? index : -1;
}

void TSEMainForm::FillLocationTable()
{
    TFineAccuracy fine;
    // One repaint for the whole fill, not one per cell written.
    SG->BeginUpdate();
    // Every row starts plain: its layout fills in what it shows.
    FLocationRowLooks.assign(static_cast<std::size_t>(FLocationList->Count()), TLocationRowLook());
    try {
        bool filled = false;
        if (FEventType == etSolarEclipse) {
            const std::string& type = SEE.EclipseType();
            if (!type.empty() && (type[0] == 'A' || type[0] == 'H' || type[0] == 'T')) {
                FillCentralSolarTable();
                filled = true;
            } else if (type == "P") {
                FillPartialSolarTable();
                filled = true;
            }
        } else {
            const std::string& type = LEE.EclipseType();
            if (type == "T") FillTotalLunarTable();
            else if (type == "P") FillPartialLunarTable();
            else if (type == "N") FillPenumbralLunarTable();
            filled = type == "T" || type == "P" || type == "N";
        }
        if (!filled) {
            // No eclipse read yet (no catalogue): the places alone, so that
            // the rows still match the list the commands work on.
            FEclipseMap->ClearMarker();
            StartTable(SG, FLocationList->Count(), {{"Location", 180}}, false);
            for (int i = 0; i < FLocationList->Count(); ++i) SG->SetCells(0, i + 1, LocationText(*FLocationList->Items(i)));
        }
    } catch (...) {
        SG->EndUpdate();
        throw;
    }
    SG->EndUpdate();
    LocationsPanel->Caption()->SetText(rtl::IntToStr(FLocationList->Count()) + " Locations");
    UpdateActionStates();
}

void TSEMainForm::FillCentralSolarTable()
{
    FEclipseMap->ClearMarker();
    const std::vector<THeader> headers{{"Location", 180},          {"Mag.", 48},
                                       {"First / contact", 62},    {"Second / contact", 62},
                                       {"Maximum / eclipse", 66},  {"Third / contact", 62},
                                       {"Fourth / contact", 62},   {"Duration", 62},
                                       {"Duration / tot./ann.", 62}};
    StartTable(SG, FLocationList->Count(), headers, false);
    const compute::TSolarEclipse& see = SEE;
    const int mode = FTimeShiftMode;
    FillRows(SG, *FLocationList, FLocationRowLooks, static_cast<int>(headers.size()), "no eclipse visible",
             [&see, mode](const TObserverData& o, TRowTexts& row) {
                 compute::TSELocalCircumstances lc;
                 const bool solved = SolveSolar(see, o, lc);
                 if (!SolarVisible(solved, lc)) return;
                 row.Visible = true;
                 row.Tag = MagnitudeTag(lc.Magnitude);
                 const int z = TimeOffset(o, mode);
                 const bool central = lc.EclipseType == 'A' || lc.EclipseType == 'T';
                 row.Put(1, MagnitudeCell(lc));
                 row.PutContact(2, lc.JD0, lc.SA0, z);
                 row.PutContact(4, lc.JD2, lc.SA2, z);
                 row.PutContact(6, lc.JD4, lc.SA4, z);
                 row.Put(7, InParentheses(DurationText(lc.JD4 - lc.JD0), lc.SA0 < 0 || lc.SA4 < 0));
                 if (central) {
                     row.PutContact(3, lc.JD1, lc.SA1, z);
                     row.PutContact(5, lc.JD3, lc.SA3, z);
                     row.Put(8, InParentheses(CentralDurationText(lc.JD3 - lc.JD1), lc.SA1 < 0 || lc.SA3 < 0));
                     row.Bold = true;
                 }
             });
}

void TSEMainForm::FillPartialSolarTable()
{
    FEclipseMap->ClearMarker();
    const std::vector<THeader> headers{{"Location", 140},         {"Mag.", 48},           {"First / contact", 62},
                                       {"Maximum / eclipse", 66}, {"Last / contact", 62}, {"Duration", 62}};
    StartTable(SG, FLocationList->Count(), headers, false);
    const compute::TSolarEclipse& see = SEE;
    const int mode = FTimeShiftMode;
    FillRows(SG, *FLocationList, FLocationRowLooks, static_cast<int>(headers.size()), "no eclipse visible",
             [&see, mode](const TObserverData& o, TRowTexts& row) {
                 compute::TSELocalCircumstances lc;
                 const bool solved = SolveSolar(see, o, lc);
                 // Kept for places without an eclipse too: sorting by
                 // magnitude still orders them.
                 row.Tag = MagnitudeTag(lc.Magnitude);
                 if (!SolarVisible(solved, lc)) return;
                 row.Visible = true;
                 const int z = TimeOffset(o, mode);
                 row.Put(1, MagnitudeCell(lc));
                 row.PutContact(2, lc.JD0, lc.SA0, z);
                 row.PutContact(3, lc.JD2, lc.SA2, z);
                 row.PutContact(4, lc.JD4, lc.SA4, z);
                 row.Put(5, InParentheses(DurationText(lc.JD4 - lc.JD0), lc.SA0 < 0 || lc.SA4 < 0));
             });
}

namespace {

// The lunar contacts by index: P1, U1, U2, greatest eclipse, U3, U4, P4.
enum { P1 = 0, U1 = 1, U2 = 2, GE = 3, U3 = 4, U4 = 5, P4 = 6 };

const THeader LunarContactHeaders[7] = {
    {"Penumbral / phase / begins", 74}, {"Partial / phase / begins", 70}, {"Total / phase / begins", 70},
    {"Maximum / eclipse", 70},          {"Total / phase / ends", 70},     {"Partial / phase / ends", 70},
    {"Penumbral / phase / ends", 74}};

struct TLunarPhase {
    THeader Header;
    int First, Last;   // the phase's contacts
    double Hours;      // its catalogue duration
};

// One lunar layout: the contacts shown, then the phases' durations.
void FillLunarTable(grid::TExStringGrid* sg, TObserverDataList& list, std::vector<TRowLook>& looks,
                    const compute::TLunarEclipse& lee, int mode, const std::vector<int>& contacts,
                    const std::vector<TLunarPhase>& phases, const char* notVisible)
{
    std::vector<THeader> headers{{"Location", 180}};
    for (int k : contacts) headers.push_back(LunarContactHeaders[k]);
    for (const TLunarPhase& p : phases) headers.push_back(p.Header);
    StartTable(sg, list.Count(), headers, true);
    FillRows(sg, list, looks, static_cast<int>(headers.size()), notVisible,
             [&lee, mode, &contacts, &phases](const TObserverData& o, TRowTexts& row) {
                 compute::TLELocalCircumstances lc;
                 lc.Longitude = compute::RadiansToDeg(o.GeoLongitude());
                 lc.Latitude = compute::RadiansToDeg(o.GeoLatitude());
                 lee.LocalCircumstances(lc);
                 if (lc.State == 0) return;
                 row.Visible = true;
                 const int z = TimeOffset(o, mode);
                 int c = 1;
                 for (int k : contacts) row.PutContact(c++, lc.JD[k], lc.Moon[k][1], z);
                 for (const TLunarPhase& p : phases) {
                     const bool firstDown = lc.Moon[p.First][1] < 0, lastDown = lc.Moon[p.Last][1] < 0;
                     row.Put(c, InParentheses(DurationText(p.Hours / 24), firstDown || lastDown));
                     row.PutFontColor(c, firstDown && lastDown ? Grey : clBlack);
                     ++c;
                 }
             });
}

TLunarPhase PenumbralPhase(const compute::TLunarEclipse& lee)
{
    return {{"Duration of / penumbral / phase", 76}, P1, P4, lee.DurationPenumbra()};
}
TLunarPhase PartialPhase(const compute::TLunarEclipse& lee)
{
    return {{"Duration of / partial / phase", 76}, U1, U4, lee.DurationPartial()};
}
TLunarPhase TotalPhase(const compute::TLunarEclipse& lee)
{
    return {{"Duration of / total / phase", 76}, U2, U3, lee.DurationTotal()};
}

} // namespace

void TSEMainForm::FillTotalLunarTable()
{
    FEclipseMap->ClearMarker();
    FillLunarTable(SG, *FLocationList, FLocationRowLooks, LEE, FTimeShiftMode, {P1, U1, U2, GE, U3, U4, P4},
                   {PenumbralPhase(LEE), PartialPhase(LEE), TotalPhase(LEE)}, "no eclipse visible");
}

void TSEMainForm::FillPartialLunarTable()
{
    FEclipseMap->ClearMarker();
    FillLunarTable(SG, *FLocationList, FLocationRowLooks, LEE, FTimeShiftMode, {P1, U1, GE, U4, P4},
                   {PenumbralPhase(LEE), PartialPhase(LEE)}, "no eclipse visible");
}

void TSEMainForm::FillPenumbralLunarTable()
{
    FEclipseMap->ClearMarker();
    FillLunarTable(SG, *FLocationList, FLocationRowLooks, LEE, FTimeShiftMode, {P1, GE, P4}, {PenumbralPhase(LEE)}, "no eclipse");
}

void TSEMainForm::LocationCellLook(int row, int col, TBrush& brush, TFont& font) const
{
    const int i = row - 1;
    if (i < 0 || i >= static_cast<int>(FLocationRowLooks.size())) return;
    const TLocationRowLook& look = FLocationRowLooks[static_cast<std::size_t>(i)];
    brush.SetColor(i % 2 == 0 ? LightRow : clWhite);
    const uint16_t bit = col >= 0 && col < 16 ? static_cast<uint16_t>(1u << col) : 0;
    if ((look.Note && col == 1) || (look.Grey & bit)) font.SetColor(Grey);
    else if (look.Black & bit) font.SetColor(clBlack);
    if (look.Bold) font.SetStyle({TFontStyle::fsBold});
}

void TSEMainForm::LocationCellAlignment(int row, int col, TAlignment& align) const
{
    const int i = row - 1;
    if (i < 0 || i >= static_cast<int>(FLocationRowLooks.size()) || col < 1) return;
    if (FLocationRowLooks[static_cast<std::size_t>(i)].Shown) align = TAlignment::taRightJustify;
}

void TSEMainForm::SGClick(rtl::TObject*)
{
    const int index = SG->Row() - 1;
    FEclipseMap->ClearMarker();
    if (index >= 0 && index < FLocationList->Count()) FEclipseMap->MarkLocation(*FLocationList->Items(index));
    PaintBox->Invalidate();
}

void TSEMainForm::SGDblClick(rtl::TObject*)
{
    if (TAction* a = Action("actLocationsShowInMap"); a && a->Enabled()) a->Execute();
}

} // namespace app
