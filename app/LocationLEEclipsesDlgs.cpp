/*
 * The lunar eclipse dialog fills the shared form with the lunar side: a check box for penumbral
 * eclipses, twelve grid columns, the test of whether an eclipse is listed, and the texts of a
 * listed row. ReadAndSolve loads the catalogue's current row into LE and solves it at the location
 * into FLC. FillRow then reads both LE and FLC, so it depends on the ReadAndSolve call just before
 * it. The check box's state is kept in FIncludePenumbral; ReadAndSolve reads it, and a click on
 * the box runs the list again.
 */
#include "app/LocationLEEclipsesDlgs.h"

#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

TLocationLEEclipsesDlg::TLocationLEEclipsesDlg(rtl::TComponent* owner) : TLocationEclipsesDlg(owner, "BE_LE")
{
    SetCaption("Lunar Eclipses");
    Constraints()->MinWidth = 710;
    SetClientSize(900, ClientHeight());
    CBIncludePenumbral = new htmltext::THTMLCheckBox(this);
    CBIncludePenumbral->SetParent(this);
    CBIncludePenumbral->SetBounds(500, 334, 120, 32);
    CBIncludePenumbral->SetCaption("include<br>penumbral ecl.");
    CBIncludePenumbral->SetButtonType(htmltext::TButtonType::btFlat);
    CBIncludePenumbral->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
    CBIncludePenumbral->OnClick = [this](rtl::TObject*) { CBIncludePenumbralClick(); };
    ProgressBar->SetBounds(626, 341, 266, 18);
    // Without a usable catalogue nothing is read, and the dialog only reports this through
    // CatalogueAvailable().
    if (CatalogueAvailable()) {
        LE.ReadFromDataSet(CBE);
        try {
            // SetCatNo raises when number 1 is missing. The catch keeps construction from failing,
            // so the dialog can still be created.
            SetCatNo(1);
        } catch (const std::exception&) {
            // A catalogue without number 1: the year search positions it.
        }
    }
}

void TLocationLEEclipsesDlg::SetIncludePenumbral(bool value)
{
    FIncludePenumbral = value;
    CBIncludePenumbral->SetChecked(value);
}

void TLocationLEEclipsesDlg::CBIncludePenumbralClick()
{
    // While a search runs the click is ignored, and FIncludePenumbral keeps its old value.
    if (Searching()) return;
    FIncludePenumbral = CBIncludePenumbral->Checked();
    // From the start year again, so that the list with and without the
    // penumbral eclipses begins at the same eclipse.
    SetYearStart(YearStart());
    SearchEclipses();
}

void TLocationLEEclipsesDlg::PrepareGrid()
{
    static const char* headers[] = {"Date", "Saros", "delta T", "Type", "Mag.\r\n(umbra)",
                                    "Penumbral\r\nphase\r\nbegins", "Partial\r\nphase\r\nbegins",
                                    "Total\r\nphase\r\nbegins", "Maximum\r\neclipse", "Total\r\nphase\r\nends",
                                    "Partial\r\nphase\r\nends", "Penumbral\r\nphase\r\nends"};
    // Wider than 50, 58 and 68 where "delta T", "penumbral" and the three-line
    // penumbral headers would not fit the program's font.
    static const int widths[] = {85, 45, 54, 66, 58, 74, 68, 68, 68, 68, 68, 74};
    SG->SetColCount(12);
    // A row 45 high, so that the three-line headers fit.
    SG->SetRowHeights(0, 45);
    for (int c = 0; c < 12; ++c) {
        SG->SetColWidths(c, widths[c]);
        SG->SetCells(c, 0, headers[c]);
    }
}

bool TLocationLEEclipsesDlg::ReadAndSolve()
{
    LE.ReadFromDataSet(CBE);
    // Cleared so that nothing from the eclipse solved before carries over into this one.
    FLC = {};
    // The solver takes degrees, while the location keeps its coordinates in radians.
    FLC.Longitude = compute::RadiansToDeg(FLocation->GeoLongitude());
    FLC.Latitude = compute::RadiansToDeg(FLocation->GeoLatitude());
    LE.LocalCircumstances(FLC);
    const std::string& type = LE.EclipseType();
    // An eclipse is listed only when State is non-zero and the type is "T" or "P", or "N" with
    // penumbral eclipses included. For example, an "N" eclipse with the box cleared returns false
    // and is skipped.
    return FLC.State != 0 && (type == "T" || type == "P" || (type == "N" && FIncludePenumbral));
}

void TLocationLEEclipsesDlg::FillRow(int r, int z)
{
    compute::TDateTimeRec rec;
    compute::JDToCivilDateRec(0, rec, LE.JD());
    std::string text;
    compute::DateRecToText(rec, 0, text);
    SG->SetCells(0, r, text);
    SG->SetCells(1, r, rtl::IntToStr(LE.Saros()));
    compute::FormatDHMS(text, LE.deltaT());
    SG->SetCells(2, r, text);
    const std::string& type = LE.EclipseType();
    // Any type other than "T" or "P" is shown as penumbral.
    SG->SetCells(3, r, type == "T" ? "total" : (type == "P" ? "partial" : "penumbral"));
    SG->SetCells(4, r, rtl::FloatToStrF(LE.MagUmbra(), rtl::TFloatFormat::ffFixed, 15, 3));
    // 0x1F sets bits 0 to 4.
    RowLook(r).Black |= 0x1F;   // columns 0 .. 4
    // Contacts 0..6 (P1, U1, U2, greatest, U3, U4, P4) in columns 5..11,
    // those the eclipse's kind has.
    static const std::vector<int> total{0, 1, 2, 3, 4, 5, 6}, partial{0, 1, 3, 5, 6}, penumbral{0, 3, 6};
    const std::vector<int>& contacts = type == "T" ? total : (type == "P" ? partial : penumbral);
    // For a partial eclipse, contacts 0, 1, 3, 5 and 6 fill columns 5, 6, 8, 10 and 11, and the
    // total-phase columns 7 and 9 stay empty. The second entry of Moon[k] is passed as the
    // altitude.
    for (int k : contacts) ContactCell(5 + k, r, FLC.JD[k], FLC.Moon[k][1], z);
}

} // namespace app
