/*
 * The solar eclipse dialog fills the shared form with the solar side: eleven grid columns, the
 * test of whether an eclipse is listed, and the texts of a listed row. ReadAndSolve loads the
 * catalogue's current row into SE and solves it at the location into FLC, and FillRow reads both.
 * Rows of annular and total eclipses gain second and third contacts, the duration of the central
 * phase and bold type.
 */
#include "app/LocationSEEclipsesDlgs.h"

#include <algorithm>
#include <string>

#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

TLocationSEEclipsesDlg::TLocationSEEclipsesDlg(rtl::TComponent* owner) : TLocationEclipsesDlg(owner, "BE_SE")
{
    SetCaption("Solar Eclipses");
    // With no usable catalogue nothing is read or positioned.
    if (CatalogueAvailable()) {
        SE.ReadFromDataSet(CBE);
        try {
            SetCatNo(1);
        } catch (const std::exception&) {
            // A catalogue without number 1: the year search positions it.
        }
    }
}

namespace {

// The width of the delta T column: its header, and the widest delta T it
// shows (two-digit hours: 13 h in the catalogue's first years) in bold, as
// central eclipses' rows are, with the cell's margins.
int DeltaTColumnWidth(const TFont& gridFont)
{
    // The bitmap exists only to give a canvas whose font can measure text.
    TBitmap measure;
    measure.SetSize(8, 8);
    TCanvas& c = *measure.Canvas();
    c.Font()->Assign(&gridFont);
    c.Font()->SetStyle({TFontStyle::fsBold});
    char widest = '0';
    // Only a strictly wider digit replaces the current one, so when several digits are equally
    // wide the lowest of them is kept.
    for (char d = '1'; d <= '9'; ++d)
        if (c.TextWidth(std::string(1, d)) > c.TextWidth(std::string(1, widest))) widest = d;
    const std::string hours(2, widest);
    return std::max(c.TextWidth("delta T"), c.TextWidth(hours + ":" + hours + ":" + hours)) + 8;
}

} // namespace

void TLocationSEEclipsesDlg::PrepareGrid()
{
    static const char* headers[] = {"Date", "Saros", "delta T", "Mag.", "First\r\ncontact", "Second\r\ncontact",
                                    "Maximum\r\neclipse", "Third\r\ncontact", "Fourth\r\ncontact", "Duration",
                                    "Duration\r\ntot./ann."};
    SG->SetColCount(11);
    for (int c = 0; c < 11; ++c) {
        // The maximum's column is 66 wide, not 62: its header "Maximum"
        // would not fit the program's font.
        SG->SetColWidths(c, c == 0 ? 85 : c == 1 ? 50 : c == 2 ? DeltaTColumnWidth(*SG->Font()) : c == 6 ? 66 : 62);
        SG->SetCells(c, 0, headers[c]);
    }
}

bool TLocationSEEclipsesDlg::ReadAndSolve()
{
    SE.ReadFromDataSet(CBE);
    FLC = {};
    FLC.Longitude = compute::RadiansToDeg(FLocation->GeoLongitude());
    FLC.Latitude = compute::RadiansToDeg(FLocation->GeoLatitude());
    const bool solved = SE.LocalCircumstances(FLC);
    // SA0, SA2 and SA4 are the altitudes at first contact, maximum and fourth contact. An eclipse
    // is listed when it is solved, at least one of these altitudes is 0 or more, and the magnitude
    // is positive.
    return solved && (FLC.SA0 >= 0 || FLC.SA2 >= 0 || FLC.SA4 >= 0) && FLC.Magnitude > 0;
}

void TLocationSEEclipsesDlg::FillRow(int r, int z)
{
    const compute::TSELocalCircumstances& lc = FLC;
    compute::TDateTimeRec rec;
    compute::JDToCivilDateRec(0, rec, SE.JD0());
    std::string text;
    compute::DateRecToText(rec, 0, text);
    SG->SetCells(0, r, text);
    SG->SetCells(1, r, rtl::IntToStr(SE.Saros()));
    compute::FormatDHMS(text, SE.DeltaT());
    SG->SetCells(2, r, text);
    SG->SetCells(3, r, rtl::FloatToStrF(lc.Magnitude, rtl::TFloatFormat::ffFixed, 15, 3) + "\r\n" +
                           std::string(1, lc.EclipseType));
    const bool central = lc.EclipseType == 'A' || lc.EclipseType == 'T';
    ContactCell(4, r, lc.JD0, lc.SA0, z);
    ContactCell(6, r, lc.JD2, lc.SA2, z);
    ContactCell(8, r, lc.JD4, lc.SA4, z);
    compute::FormatDHMS(text, lc.JD4 - lc.JD0);
    // When the first or fourth contact lies below the horizon, the duration is shown in
    // parentheses.
    SG->SetCells(9, r, lc.SA0 >= 0 && lc.SA4 >= 0 ? text : "(" + text + ")");
    if (central) {
        ContactCell(5, r, lc.JD1, lc.SA1, z);
        ContactCell(7, r, lc.JD3, lc.SA3, z);
        compute::FormatDHMS(text, lc.JD3 - lc.JD1);
        // A leading "0:" is dropped; for example, "0:04:12" becomes "04:12".
        if (text.rfind("0:", 0) == 0) text.erase(0, 2);
        SG->SetCells(10, r, lc.SA1 >= 0 && lc.SA3 >= 0 ? text : "(" + text + ")");
        // The bold flag is read back while the grid paints.
        RowLook(r).Bold = true;
    }
}

} // namespace app
