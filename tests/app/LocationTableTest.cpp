// The main window's location table and location commands offscreen: the
// five layouts, the cells against published local circumstances of
// 2024 Apr 08, the time scales, and the commands driven through their
// actions with scripted dialogs.  Eclipses are named by date and looked up
// in the shipped catalogue.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>

#include "GrowthFactor.h"
#include "GridHeaderCheck.h"
#include "LocationTableFixture.h"
#include "MainWindowFixture.h"
#include "app/AddLocationDlgs.h"
#include "app/CreateLocationListLEDlgs.h"
#include "app/CreateLocationListSEDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/ProgramStart.h"
#include "app/SEPaths.h"
#include "app/TimeShiftModeDlgs.h"
#include "compute/AstroMath.h"
#include "compute/BesselSE.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Strings.h"

using namespace app;
using namespace gui;
using apptest::MainWindow;
using namespace apptest::loctable;
using apptest::Shots;
using grid::TCellProperties;

// ------------------------------------------------------------------ layouts

TEST_F(LocationTable, FiveLayoutsInOneWindow)
{
    // One row of the layout table: the eclipse is looked up by type and date, and the expected
    // header texts and column widths are listed column by column, so each of the two vectors has
    // one entry per column the grid must end up with.
    struct Case {
        TEventType Type;
        const char* Date;
        std::vector<std::string> Headers;
        std::vector<int> Widths;
        int HeaderHeight;
    };
    // Header texts of the central solar layout; each "\r\n" breaks a header into the lines the
    // cell shows, so "First\r\ncontact" is one cell on two lines.
    const std::vector<std::string> central = {"Location", "Mag.", "First\r\ncontact", "Second\r\ncontact",
                                              "Maximum\r\neclipse", "Third\r\ncontact", "Fourth\r\ncontact",
                                              "Duration", "Duration\r\ntot./ann."};
    // Widths in pixels, matched index by index to the central headers: 180 for the location
    // column, 48 for the magnitude, and 62 or 66 for the time columns.
    const std::vector<int> centralWidths = {180, 48, 62, 62, 66, 62, 62, 62, 62};
    // Lunar header texts on three lines each, shared by the three lunar layouts, which take
    // different subsets of them depending on which phases the eclipse has.
    const std::string P1 = "Penumbral\r\nphase\r\nbegins", U1 = "Partial\r\nphase\r\nbegins",
                      U2 = "Total\r\nphase\r\nbegins", GE = "Maximum\r\neclipse", U3 = "Total\r\nphase\r\nends",
                      U4 = "Partial\r\nphase\r\nends", P4 = "Penumbral\r\nphase\r\nends",
                      DP = "Duration of\r\npenumbral\r\nphase", DU = "Duration of\r\npartial\r\nphase",
                      DT = "Duration of\r\ntotal\r\nphase";
    // Solar cases: two central layouts of nine columns and a partial one of six. Lunar cases:
    // total (eleven columns), partial (eight) and penumbral (five). The last case repeats the
    // first after the lunar ones, so its expected header height of 48 checks what carries over
    // between layouts.
    const Case cases[] = {
        {etSolarEclipse, "2024 Apr 08", central, centralWidths, 34},
        {etSolarEclipse, "2023 Oct 14", central, centralWidths, 34},
        {etSolarEclipse, "2022 Oct 25",
         {"Location", "Mag.", "First\r\ncontact", "Maximum\r\neclipse", "Last\r\ncontact", "Duration"},
         {140, 48, 62, 66, 62, 62}, 34},
        {etLunarEclipse, "2025 Mar 14", {"Location", P1, U1, U2, GE, U3, U4, P4, DP, DU, DT},
         {180, 74, 70, 70, 70, 70, 70, 74, 76, 76, 76}, 48},
        {etLunarEclipse, "2023 Oct 28", {"Location", P1, U1, GE, U4, P4, DP, DU}, {180, 74, 70, 70, 70, 74, 76, 76},
         48},
        {etLunarEclipse, "2024 Mar 25", {"Location", P1, GE, P4, DP}, {180, 74, 70, 74, 76}, 48},
        // The taller header row of a lunar layout stays for a solar one.
        {etSolarEclipse, "2024 Apr 08", central, centralWidths, 48},
    };
    // One place is enough for these checks: every layout then has a header row and one data row,
    // which is the RowCount of 2 checked below.
    SetPlaces({Findlay});
    // As in a window that has not shown a lunar layout yet.
    SG()->SetRowHeights(0, 34);
    // The cases run in order on one window; each later case depends on what the earlier ones left
    // in the grid, which is the point of the final repeated case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Date);
        Select(c.Type, c.Date);
        // The table is refilled explicitly after each selection so the layout of the newly
        // selected eclipse is built before the grid is inspected.
        Form->FillLocationTable();
        // ASSERT rather than EXPECT: a wrong column count would make the per-column loop below
        // index past the ends of the expected vectors.
        ASSERT_EQ(SG()->ColCount(), static_cast<int>(c.Headers.size()));
        EXPECT_EQ(SG()->RowCount(), 2);
        EXPECT_EQ(SG()->FixedRows(), 1);
        // A height of 34 holds for the first three solar cases because of the height set before
        // the loop. The lunar cases raise it to 48, and the final solar case expects it to stay
        // there.
        EXPECT_EQ(SG()->RowHeights(0), c.HeaderHeight);
        for (int col = 0; col < SG()->ColCount(); ++col) {
            EXPECT_EQ(Cell(col, 0), c.Headers[col]) << col;
            EXPECT_EQ(SG()->ColWidths(col), c.Widths[col]) << col;
            // Column 0 (the place name) is left-aligned; every other header is right-aligned to
            // match the numbers under it.
            EXPECT_EQ(Alignment(col, 0), col == 0 ? TAlignment::taLeftJustify : TAlignment::taRightJustify) << col;
        }
        // The helper receives the date only so that a failure can be traced to the case.
        apptest::ExpectHeadersFit(SG(), c.Date);
    }
}

// ------------------------------------------------------------------ cells

TEST_F(LocationTable, TotalSolarEclipseAtPublishedPlaces)
{
    // All checks below read UT, because the time shift is turned off before the places are filled
    // in.
    Select(etSolarEclipse, "2024 Apr 08");
    Form->SetTimeShiftMode(tsmNone);
    // Far east of the track at 3 a.m.: the Sun is down at every contact.
    SetPlaces({Findlay, Daytona, {"Tokyo (Japan)", 35.7, -139.7, 32400}});
    // The panel caption counts the places: three here.
    EXPECT_EQ(Form->LocationsPanel->Caption()->Text(), "3 Locations");

    // Findlay: total, every column bold, published contacts (UT) within
    // 5 s and the Sun's altitudes within 0.1 degrees (plus the half tenth
    // the cell rounds to).
    EXPECT_TRUE(Cell(0, 1).starts_with("Findlay (USA)\r\n"));
    // Longitudes are stored west-positive, so Findlay's 83.6523 must come out with a "W" in the
    // name cell's second line.
    EXPECT_NE(Cell(0, 1).find("W, "), std::string::npos);
    // The magnitude cell has two lines: the value, then a letter for the kind of eclipse seen
    // there ("T" here, "P" for Daytona below).
    const auto mag = Lines(Cell(1, 1));
    ASSERT_EQ(mag.size(), 2u);
    // A total eclipse has magnitude just above 1, so the expected pattern is "1.0" followed by two
    // more digits.
    EXPECT_TRUE(std::regex_match(mag[0], std::regex("1\\.0[0-9][0-9]"))) << mag[0];
    EXPECT_EQ(mag[1], "T");
    // One expected contact: the table column it sits in, the published UT as hours, minutes and
    // seconds, and the published solar altitude.
    struct Contact {
        int Col;
        int H, M, S;
        double Alt;   // < -90: not published
    };
    // Columns 2 to 6 hold first contact, second contact, maximum, third contact and fourth
    // contact; -99 marks the two inner contacts, whose altitudes are not published.
    const Contact findlay[] = {{2, 17, 55, 52, 56.3}, {3, 19, 10, 42, -99}, {4, 19, 12, 34, 50.3},
                               {5, 19, 14, 27, -99},  {6, 20, 26, 37, 39.6}};
    for (const Contact& k : findlay) {
        const auto lines = Lines(Cell(k.Col, 1));
        ASSERT_EQ(lines.size(), 2u) << k.Col;
        // Each contact cell's first line is the time, compared as seconds of the day. For example
        // 17:55:52 is 17·3600 + 55·60 + 52 = 64552 s, and the cell may be off by up to 5 s.
        EXPECT_NEAR(DaySeconds(lines[0]), k.H * 3600 + k.M * 60 + k.S, 5) << k.Col;
        // The altitude line must end with its unit suffix; stod then reads only the number in
        // front of it.
        ASSERT_TRUE(lines[1].ends_with("\xC2\xB0")) << lines[1];
        // The tolerance of 0.15 is 0.1 degrees of accuracy plus 0.05 for the one-decimal rounding
        // of the cell.
        if (k.Alt > -90) { EXPECT_NEAR(std::stod(lines[1]), k.Alt, 0.15) << k.Col; }
        EXPECT_EQ(FontColor(k.Col, 1), clBlack) << k.Col;
        EXPECT_EQ(Alignment(k.Col, 1), TAlignment::taRightJustify) << k.Col;
    }
    // Being central, Findlay's row is bold in all nine columns, the name included.
    for (int c = 0; c < 9; ++c) EXPECT_TRUE(Bold(c, 1)) << c;
    // 17:55:52 .. 20:26:37 and 19:10:42 .. 19:14:27 (3 min 45 s, the
    // leading "0:" gone).
    EXPECT_NEAR(DaySeconds(Cell(7, 1)), 2 * 3600 + 30 * 60 + 45, 10);
    // The central duration is shown without an hour field, as "mm:ss", and must be a 3 or 4 minute
    // value.
    EXPECT_TRUE(std::regex_match(Cell(8, 1), std::regex("0[34]:[0-5][0-9]"))) << Cell(8, 1);
    // DaySeconds needs three fields, so "0:" is put back in front: "0:03:45" gives 3·60 + 45 = 225
    // s.
    EXPECT_NEAR(DaySeconds("0:" + Cell(8, 1)), 3 * 60 + 45, 10);
    // Tag holds the magnitude times 10000, so a value above 10000 means a magnitude above 1.
    EXPECT_GT(Form->LocationList()[0]->Tag, 10000);

    // Daytona Beach: partial; no inner contacts, no total duration, no bold.
    EXPECT_TRUE(Lines(Cell(1, 2))[1] == "P");
    // A partial place has no second contact, no third contact and no total duration: columns 3, 5
    // and 8 stay empty.
    for (int c : {3, 5, 8}) EXPECT_EQ(Cell(c, 2), "") << c;
    for (int c = 0; c < 9; ++c) EXPECT_FALSE(Bold(c, 2)) << c;
    // The zero altitudes are placeholders; only the times of these three contacts are compared.
    const Contact daytona[] = {{2, 17, 48, 8, 0}, {4, 19, 4, 48, 0}, {6, 20, 18, 34, 0}};
    for (const Contact& k : daytona)
        EXPECT_NEAR(DaySeconds(Lines(Cell(k.Col, 2))[0]), k.H * 3600 + k.M * 60 + k.S, 5) << k.Col;
    // A Tag between 5000 and 10000 means a magnitude between 0.5 and 1.
    const int tag = Form->LocationList()[1]->Tag;
    EXPECT_GT(tag, 5000);
    EXPECT_LT(tag, 10000);
    // The shown magnitude is the Tag divided back by 10000 and printed with three decimals, so
    // cell and Tag must agree. For example, a Tag of 8000 would show as "0.800".
    EXPECT_EQ(Lines(Cell(1, 2))[0], rtl::FloatToStrF(tag / 10000.0L, rtl::TFloatFormat::ffFixed, 15, 3));

    // Tokyo: one merged grey cell, and no magnitude to sort by.
    EXPECT_TRUE(SG()->IsMergedCell(1, 3));
    EXPECT_EQ(SG()->CellSpan(1, 3).X, 7);
    EXPECT_EQ(Cell(1, 3), "no eclipse visible");
    EXPECT_EQ(FontColor(1, 3), Grey);
    EXPECT_FALSE(Bold(1, 3));
    EXPECT_EQ(Alignment(1, 3), TAlignment::taLeftJustify);
    // A Tag of 0 puts Tokyo last when the list is sorted by magnitude (see the sort test).
    EXPECT_EQ(Form->LocationList()[2]->Tag, 0);
    // Light and white rows.
    EXPECT_EQ(Shown(0, 1).Brush, TColor(0xF0FAFF));
    EXPECT_EQ(Shown(0, 2).Brush, clWhite);

    // The panel is shown and sized only for the screenshot; the checks above do not need it.
    Form->SetLocationsPanelVisible(true);
    Form->LocationsPanel->SetBounds(10, 300, 740, 190);
    Shot(Form, "location-table-central.png");
}

TEST_F(LocationTable, PartialSolarTableKeepsTheMagnitudeOfPlacesWithoutEclipse)
{
    // 2022 Oct 25 is a partial eclipse, so the table uses the six-column layout.
    Select(etSolarEclipse, "2022 Oct 25");
    // Moscow sees it; northern Canada lies under the penumbra's projection
    // at night (magnitude above 0, Sun down at every contact).
    SetPlaces({{"Moscow (Russia)", 55.75, -37.62, 10800}, {"Night (Canada)", 60, 103}});
    // Moscow's row has a "P" for partial and no bold, since only central rows are bold.
    EXPECT_EQ(Lines(Cell(1, 1))[1], "P");
    EXPECT_FALSE(Bold(1, 1));
    // Column 5 is the last contact in the partial layout, and it must be filled for Moscow.
    EXPECT_NE(Cell(5, 1), "");
    EXPECT_EQ(Cell(1, 2), "no eclipse visible");
    // The circumstances for the night place are computed straight from the window's solver. This
    // checks the test's premise (positive magnitude, Sun below the horizon) instead of trusting
    // the table.
    compute::TSELocalCircumstances lc;
    // Same coordinates as "Night (Canada)" above, which MakePlace passed in degrees, west
    // positive.
    lc.Latitude = 60;
    lc.Longitude = 103;
    ASSERT_TRUE(Form->SEE.LocalCircumstances(lc));
    ASSERT_LT(lc.SA2, 0);
    ASSERT_GT(lc.Magnitude, 0);
    EXPECT_GT(Form->LocationList()[1]->Tag, 0);
    // The Tag is the magnitude times 10000, rounded to nearest. A magnitude of 0.01234 would give
    // 123, so the sort by magnitude still has a value for a row that shows only a note.
    EXPECT_EQ(Form->LocationList()[1]->Tag, static_cast<int>(std::nearbyint(static_cast<double>(lc.Magnitude) * 10000)));
}

TEST_F(LocationTable, GreyContactsAndParenthesesFollowTheHorizon)
{
    // Places whose eclipse ends after sunset or begins before sunrise: the
    // cell's colour and the duration's parentheses follow each altitude.
    Select(etSolarEclipse, "2024 Apr 08");
    // Both sea points use zone 0. Findlay adds a row where the Sun is up at every contact.
    SetPlaces({{"Sea east of the Azores", 40, 30}, {"Sea near the Marquesas", -10, 150}, Findlay});
    int grey = 0;
    for (int r = 1; r <= 3; ++r) {
        // Rows showing the merged note have no contacts to check.
        if (SG()->IsMergedCell(1, r)) continue;
        bool below = false;
        // Columns 2, 4 and 6 are first contact, maximum and fourth contact; partial places leave
        // the inner contacts empty, so only these three are read.
        for (int c : {2, 4, 6}) {
            const double alt = std::stod(Lines(Cell(c, r))[1]);
            EXPECT_EQ(FontColor(c, r), alt < 0 ? Grey : clBlack) << c << "," << r;
            // Maximum (column 4) does not count: only the first and last contacts decide whether
            // the duration is put in parentheses.
            if (c != 4) below = below || alt < 0;
            // The count covers every contact below the horizon, maximum included. It proves at
            // least one of the chosen places has the grey case.
            grey += alt < 0;
        }
        // Column 7 is the duration; it begins with "(" exactly when the Sun is down at the first
        // or last contact.
        EXPECT_EQ(Cell(7, r).front() == '(', below) << r;
    }
    EXPECT_GT(grey, 0) << "no place with the Sun down at a contact";
}

TEST_F(LocationTable, LunarCellsAndDurations)
{
    // A total lunar eclipse, shown in the eleven-column layout.
    Select(etLunarEclipse, "2025 Mar 14");
    // With the time shift off, the times are in UT; the places carry zone 0 anyway.
    Form->SetTimeShiftMode(tsmNone);
    // Whole eclipse in Chicago; near Fiji the Moon rises during totality,
    // further west it rises after it; India never sees the eclipse.
    SetPlaces({{"Chicago (USA)", 41.88, 87.63}, {"Moonrise", 0, -170}, {"Moonrise later", 0, -150},
               {"India", 0, -80}});
    // Catalogue durations: 6.0446 h, 3.6378 h, 1.0899 h.
    EXPECT_EQ(Cell(8, 1), "6:02:40");
    // 3.6378 h is about 13096 s, that is 3 h 38 min 16 s. Likewise 6.0446 h is about 21761 s
    // (6:02:40) and 1.0899 h about 3924 s (1:05:24).
    EXPECT_EQ(Cell(9, 1), "3:38:16");
    EXPECT_EQ(Cell(10, 1), "1:05:24");
    // Lunar rows are never bold, even where the whole total phase is seen.
    for (int c = 0; c < 11; ++c) EXPECT_FALSE(Bold(c, 1)) << c;
    // India, on the far side, gets only the note.
    EXPECT_EQ(Cell(1, 4), "no eclipse visible");
    for (int r = 1; r <= 3; ++r) {
        // The total phase: U2 (column 3) and U3 (column 5).
        const bool u2 = std::stod(Lines(Cell(3, r))[1]) < 0, u3 = std::stod(Lines(Cell(5, r))[1]) < 0;
        // The total duration (column 10) is parenthesised if the Moon is down at either end of
        // totality, but turns grey only when it is down at both.
        EXPECT_EQ(Cell(10, r).front() == '(', u2 || u3) << r;
        EXPECT_EQ(FontColor(10, r), u2 && u3 ? Grey : clBlack) << r;
        EXPECT_EQ(FontColor(3, r), u2 ? Grey : clBlack) << r;
    }
    // The first moonrise row has the Moon rising during totality: parentheses, yet black.
    EXPECT_EQ(Cell(10, 2).front(), '(');
    EXPECT_EQ(FontColor(10, 2), clBlack);
    // The second moonrise row has the Moon rising after totality: grey.
    EXPECT_EQ(Cell(10, 3).front(), '(');
    EXPECT_EQ(FontColor(10, 3), Grey);
    // The magnitude Tag stays 0 on a lunar table; sorting by magnitude is for solar eclipses only.
    EXPECT_EQ(Form->LocationList()[0]->Tag, 0);

    Form->SetLocationsPanelVisible(true);
    Form->LocationsPanel->SetBounds(10, 300, 940, 230);
    Shot(Form, "location-table-lunar-total.png");

    // A penumbral eclipse not seen from a place says only "no eclipse".
    Select(etLunarEclipse, "2024 Mar 25");
    // The penumbral eclipse is not seen from India, and Chicago sees it.
    SetPlaces({{"India", 0, -80}, {"Chicago (USA)", 41.88, 87.63}});
    // For a penumbral eclipse the note is "no eclipse", where the other cases say "no eclipse
    // visible".
    EXPECT_EQ(Cell(1, 1), "no eclipse");
    EXPECT_EQ(FontColor(1, 1), Grey);
    // Chicago's cells keep their two lines: time and altitude.
    EXPECT_EQ(Lines(Cell(1, 2)).size(), 2u);
    Shot(Form, "location-table-lunar-penumbral.png");
}

TEST_F(LocationTable, EmptyListShowsTheHeaderAndOneEmptyRow)
{
    // Any selected eclipse works; the empty table keeps the layout's header row.
    Select(etSolarEclipse, "2024 Apr 08");
    // An empty list still gives two rows, because the grid keeps one blank data row under the
    // fixed header.
    SetPlaces({});
    EXPECT_EQ(SG()->RowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "Location");
    for (int c = 0; c < SG()->ColCount(); ++c) EXPECT_EQ(Cell(c, 1), "");
    EXPECT_EQ(Form->LocationsPanel->Caption()->Text(), "0 Locations");
    // Clicking the empty row clears the marker.
    Form->EclipseMap().MarkerPos = {5, 5};
    // The click lands on the blank row, which has no place to mark, so the marker goes back to
    // (-1, -1).
    Form->SGClick(nullptr);
    EXPECT_EQ(Form->EclipseMap().MarkerPos, TPoint(-1, -1));
}

TEST_F(LocationTable, CentralDurationDropsTheLeadingHour)
{
    // The argument is in days: 205/86400 day is 3 min 25 s, shown as "03:25". An hour or more adds
    // the hour field: 3720 s gives "1:02:00". Zero gives "00:00".
    EXPECT_EQ(CentralDurationText(205.0L / 86400), "03:25");
    EXPECT_EQ(CentralDurationText(3720.0L / 86400), "1:02:00");
    EXPECT_EQ(CentralDurationText(0), "00:00");
}

// Standard zone 3600 and mean local time at 15 degrees east both put every
// time one hour after UT.
TEST_F(LocationTable, TimeScalesShiftEveryTime)
{
    // The lunar eclipse of 2025 Mar 14 gives seven time columns (1 to 7) on one row.
    Select(etLunarEclipse, "2025 Mar 14");
    // Longitude -15 is 15 degrees east because west is positive, and zone 3600 s is one hour east.
    SetPlaces({{"Fifteen East", 0, -15, 3600}});
    // The UT baseline is read with the shift off. The table is refilled after each mode change,
    // since the mode alone does not redraw the cells.
    Form->SetTimeShiftMode(tsmNone);
    Form->FillLocationTable();
    EXPECT_EQ(Form->LTimeShift->Caption(), "Times in UTC");
    std::vector<int> ut;
    for (int c = 1; c <= 7; ++c) ut.push_back(DaySeconds(Lines(Cell(c, 1))[0]));
    for (int mode : {tsmSTZ, tsmMLT}) {
        Form->SetTimeShiftMode(mode);
        Form->FillLocationTable();
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(DaySeconds(Lines(Cell(c, 1))[0]), (ut[c - 1] + 3600) % 86400) << mode << " col " << c;
    }
    // After the loop the last mode set is mean local time, so the label must name that scale.
    EXPECT_EQ(Form->LTimeShift->Caption(), "Times in mean local time");
}

// A long list is worked out on several threads: every row must still show
// its own place, exactly as the table of that place alone shows it (whose
// values the tests above check against the published ones).
TEST_F(LocationTable, LongListRowsShowTheirOwnPlaces)
{
    // Everything a row shows, captured in one value: per-column text, font colour, bold and
    // alignment, plus whether the note is merged and the place's Tag.
    struct TRowShot {
        std::vector<std::string> Texts;
        std::vector<TColor> Fonts;
        std::vector<bool> Bolds;
        std::vector<TAlignment> Aligns;
        bool Merged;
        int32_t Tag;
        // The defaulted comparison checks every field, so one == covers all the row's cells at
        // once.
        bool operator==(const TRowShot&) const = default;
    };
    auto shot = [&](int r) {
        // Row r of the grid belongs to list entry r-1, because row 0 is the header.
        TRowShot s{{}, {}, {}, {}, SG()->IsMergedCell(1, r), Form->LocationList()[r - 1]->Tag};
        for (int c = 0; c < SG()->ColCount(); ++c) {
            s.Texts.push_back(Cell(c, r));
            s.Fonts.push_back(FontColor(c, r));
            s.Bolds.push_back(Bold(c, r));
            s.Aligns.push_back(Alignment(c, r));
        }
        return s;
    };
    // Across the 2024 track and beyond it (total, partial and none), each
    // place with its own zone.
    auto place = [](int i) {
        // Latitude steps 1.5° over 40 values (10 to 68.5). Longitude steps 12° every 40 places
        // (-130 to 158 for 1000 places). The zone runs from -3 h to +3 h. For example i = 41 gives
        // 11.5°, -118° and (6-3)·3600 = 10800 s.
        return TPlace{"", 10.0 + (i % 40) * 1.5, -130.0 + (i / 40) * 12.0, ((i % 7) - 3) * 3600};
    };
    struct Case {
        TEventType Type;
        const char* Date;
        int Mode;
    };
    // Two solar eclipses and one lunar eclipse, each in a time scale that makes the per-place zone
    // or longitude matter.
    for (const Case& k : {Case{etSolarEclipse, "2024 Apr 08", tsmSTZ}, Case{etSolarEclipse, "2022 Oct 25", tsmMLT},
                          Case{etLunarEclipse, "2024 Mar 25", tsmSTZ}}) {
        SCOPED_TRACE(k.Date);
        Select(k.Type, k.Date);
        Form->SetTimeShiftMode(k.Mode);
        TObserverDataList& list = Form->LocationList();
        list.Clear();
        const int n = 1000;
        for (int i = 0; i < n; ++i) {
            list.Add(MakePlace(place(i)));
            // Giving each place a unique name makes a row taken from another place fail on its
            // name cell.
            list[i]->SetPlace("Place " + rtl::IntToStr(i));
        }
        Form->FillLocationTable();
        ASSERT_EQ(SG()->RowCount(), n + 1);
        std::vector<TRowShot> rows;
        // All 1000 rows are captured first; the reference tables below replace the list and
        // overwrite the grid.
        for (int r = 1; r <= n; ++r) {
            rows.push_back(shot(r));
            // The alternating row colour is checked on the last column, so it must cover the whole
            // row and follow the row number.
            EXPECT_EQ(Shown(SG()->ColCount() - 1, r).Brush, r % 2 == 1 ? TColor(0xF0FAFF) : clWhite) << r;
        }
        std::set<bool> merged;
        // Every 13th place is filled alone: i = 0, 13 and so on up to 988, which is 77
        // single-place tables.
        for (int i = 0; i < n; i += 13) {
            SCOPED_TRACE(i);
            TPlace p = place(i);
            list.Clear();
            list.Add(MakePlace(p));
            list[0]->SetPlace("Place " + rtl::IntToStr(i));
            Form->FillLocationTable();
            // The single row must equal the same place's row in the 1000-place table. On failure
            // the message shows the expected magnitude cell.
            EXPECT_TRUE(shot(1) == rows[static_cast<std::size_t>(i)]) << rows[static_cast<std::size_t>(i)].Texts[1];
            merged.insert(rows[static_cast<std::size_t>(i)].Merged);
        }
        // Places with and without an eclipse were both compared.
        EXPECT_EQ(merged.size(), 2u);
    }
}

// The table's look comes from the grid's paint events and one record per
// place: no data cell holds a property object, and the painted pixels are
// those of the same look stored cell by cell as the rules say it (rows
// alternately light, data columns right-aligned, contacts grey below the
// horizon and black above, a central row bold, the note of a place
// without eclipse grey).
TEST_F(LocationTable, RowsPaintAsTheirLookStoredCellByCellWithoutAnObjectPerCell)
{
    // The panel must be visible and tall enough for six rows to be painted.
    Form->SetLocationsPanelVisible(true);
    Form->LocationsPanel->SetBounds(10, 150, 760, 420);
    // Pending messages are processed first so the grid has its final layout. The whole grid is
    // then painted into a bitmap and read back pixel by pixel.
    auto paint = [&] {
        gui::Application->ProcessMessages();
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetSize(SG()->Width(), SG()->Height());
        SG()->PaintTo(bmp->Canvas(), 0, 0);
        std::vector<TColor> px;
        for (int y = 0; y < SG()->Height(); ++y)
            for (int x = 0; x < SG()->Width(); ++x) px.push_back(bmp->Canvas()->Pixels(x, y));
        return px;
    };
    // Rebuilds the look from the cell texts with stored per-cell properties: the row colour, right
    // alignment past column 0, a grey or black font for each contact by the sign of its altitude,
    // bold for a central row, and grey for the merged note.
    auto storeCellByCell = [&] {
        for (int r = 1; r < SG()->RowCount(); ++r) {
            SG()->SetRowColor(r, r % 2 == 1 ? TColor(0xF0FAFF) : clWhite);
            if (SG()->IsMergedCell(1, r)) {
                SG()->SetCellFontColor(1, r, Grey);
                continue;
            }
            const std::vector<std::string> mag = Lines(Cell(1, r));
            // A row is central when its magnitude cell's second line is "T" or "A".
            const bool central = mag.size() == 2 && (mag[1] == "T" || mag[1] == "A");
            for (int c = 0; c < SG()->ColCount(); ++c) {
                if (c > 0) SG()->SetCellAlignment(c, r, TAlignment::taRightJustify);
                const std::vector<std::string> lines = Lines(Cell(c, r));
                // Contact cells are the two-line cells from column 2 on whose second line ends
                // with the altitude suffix.
                if (c > 1 && lines.size() == 2 && lines[1].ends_with("\xC2\xB0"))
                    SG()->SetCellFontColor(c, r, std::stod(lines[1]) < 0 ? Grey : clBlack);
                if (central) SG()->SetCellFontStyle(c, r, {TFontStyle::fsBold});
            }
        }
    };
    // A total eclipse and a partial one, so the bold rows and the two layouts both appear.
    for (const char* date : {"2024 Apr 08", "2022 Oct 25"}) {
        SCOPED_TRACE(date);
        Select(etSolarEclipse, date);
        Form->SetTimeShiftMode(tsmNone);
        SetPlaces({Findlay, {"Sea east of the Azores", 40, 30}, {"Tokyo (Japan)", 35.7, -139.7, 32400}, Daytona,
                   {"Moscow (Russia)", 55.75, -37.62, 10800}, {"Sea near the Marquesas", -10, 150}});
        // The selection stays in the same row for all three paints, so it cannot cause the pixel
        // difference.
        SG()->SetRow(SG()->RowCount() - 1);   // the selection off the rows compared
        // The six places must all be on screen for the painted pixels to cover every rule.
        ASSERT_GE(SG()->VisibleRowCount(), 6);
        for (int r = 1; r < SG()->RowCount(); ++r)
            for (int c = 0; c < SG()->ColCount(); ++c)
                if (!SG()->IsMergedCell(c, r)) {
                    // Unmerged cells must have no property object, as the look is meant to come
                    // from the paint events alone.
                    EXPECT_EQ(SG()->FindCellProperties(c, r), nullptr) << c << "," << r;
                }
        // This is the reference picture, drawn through the grid's own paint events.
        const std::vector<TColor> shown = paint();
        const auto cellEvent = SG()->OnGetCellColor;
        const auto alignEvent = SG()->OnGetAlignment;
        // With both events cleared, the grid falls back to its defaults; the picture must change,
        // which shows the events were doing the work.
        SG()->OnGetCellColor = nullptr;
        SG()->OnGetAlignment = nullptr;
        EXPECT_NE(paint(), shown) << "the look does not show in the pixels";
        storeCellByCell();
        // After storing the look cell by cell, the pixels must match the event-driven picture
        // exactly.
        EXPECT_TRUE(paint() == shown);
        // The events are put back, because the second date reuses the same grid.
        SG()->OnGetCellColor = cellEvent;
        SG()->OnGetAlignment = alignEvent;
    }
}

// Filling the table costs the same per place at 1,000 and 10,000 places
// (CPU time, the solver's work included) and stores no property object
// for the cells of a place with circumstances.
TEST_F(LocationTable, FillGrowsLinearlyWithThePlaces)
{
    Select(etSolarEclipse, "2024 Apr 08");
    // This object must live for the whole test, because it is declared before the fills are timed.
    tectest::TKeepLargeBlocks keep;
    auto fill = [&](int n) {
        TObserverDataList& list = Form->LocationList();
        list.Clear();
        // Latitudes 25 to 44.5 in steps of 0.5 and longitudes 70 to 109 in whole degrees, a grid
        // around the 2024 track, with zone -18000 s (five hours west).
        for (int i = 0; i < n; ++i) list.Add(MakePlace({"Place", 25 + (i % 40) * 0.5, 70 + (i / 40 % 40) * 1.0, -18000}));
        // Only the fill is timed, in CPU seconds; building the list stays outside the measurement.
        return tectest::CpuSeconds([&] { Form->FillLocationTable(); });
    };
    // GrowthUnder runs fill itself; the last run left 10000 places, as the row count below shows.
    EXPECT_TRUE(tectest::GrowthUnder(fill, 1000, 50));
    ASSERT_EQ(SG()->RowCount(), 10001);
    int shown = 0;
    // Every seventh row is sampled, and rows with the merged note are skipped.
    for (int r = 1; r < SG()->RowCount(); r += 7) {
        if (SG()->IsMergedCell(1, r)) continue;
        ++shown;
        for (int c = 0; c < SG()->ColCount(); ++c) ASSERT_EQ(SG()->FindCellProperties(c, r), nullptr) << c << "," << r;
    }
    // At least one sampled row must have circumstances, or the check above would prove nothing.
    EXPECT_GT(shown, 0);
}

// ------------------------------------------------------------------ commands

TEST_F(LocationTable, AddFromDatabaseReportsSkippedPlaces)
{
    std::vector<TPlace> db;
    // TPlace keeps only a pointer, so the names must outlive db. All of them are pushed before any
    // c_str() is taken, since a push_back that reallocates could move the earlier strings.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 14; ++i) names.push_back("Place " + rtl::IntToStr(i + 10));
    // Fourteen places one tenth of a degree apart in latitude, all at 80° west, named "Place 10"
    // to "Place 23".
    for (int i = 0; i < 14; ++i) db.push_back({names[i].c_str(), 40.0 + i * 0.1, 80.0});
    {
        TObserverDataList list("Database");
        for (const TPlace& p : db) list.Add(MakePlace(p));
        list.SaveToFile(LocationsFile);
    }
    Select(etSolarEclipse, "2024 Apr 08");
    struct Case {
        int Held;      // places 0 .. Held-1 already in the list
        int Picked;    // rows 1 .. Picked selected
        int Added;
        std::string Message;
    };
    // Held 1 and picked 3 skips one place and adds two, and the message names it. Held 2 lists
    // both skipped names. Thirteen skipped gives a count instead of names. With nothing held, no
    // message appears.
    const Case cases[] = {
        {1, 3, 2, "The location 'Place 10' was not added because it is already in list."},
        {2, 3, 1,
         "The following locations were not added because they are already in list: \r\nPlace 10, Place 11."},
        {13, 13, 0, "13 locations were not added because they are already in list."},
        {0, 2, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Held);
        TObserverDataList& list = Form->LocationList();
        list.Clear();
        // The held places are the first database entries, so the dialog's top rows are exactly the
        // duplicates.
        for (int i = 0; i < c.Held; ++i) list.Add(MakePlace(db[i]));
        Form->FillLocationTable();
        // Each case starts from an unmodified window with no recorded dialogs, so the checks below
        // see only this command.
        Form->SetModified(false);
        Dialogs->Calls.clear();
        WhenShown([&](TCustomForm* f) {
            auto* dlg = dynamic_cast<TLocationsDlg*>(f);
            ASSERT_NE(dlg, nullptr);
            grid::TExStringGrid* g = dlg->SG;
            const TRect first = g->CellRect(0, 1);
            // The first click selects row 1; a shift-click on row Picked then extends the
            // selection over rows 1 to Picked.
            sim::Click(g, first.Left + 5, first.Top + 4);
            if (c.Picked > 1) {
                // The first row is scrolled to the top so that row Picked is on screen. A
                // zero-height rectangle would mean the row is hidden and the shift-click would
                // miss.
                g->SetTopRow(1);
                const TRect last = g->CellRect(0, c.Picked);
                ASSERT_GT(last.Bottom, last.Top) << "row not shown";
                sim::MouseDown(g, TMouseButton::mbLeft, last.Left + 5, last.Top + 4, {TShiftStateItem::ssShift});
                sim::MouseUp(g, TMouseButton::mbLeft, last.Left + 5, last.Top + 4, {TShiftStateItem::ssShift});
            }
            sim::Click(dlg->OKBtn, 5, 5);
        });
        // Execute opens the modal dialog, and the queued handler above runs inside it.
        Form->Action("actLocationsAddFromDatabase")->Execute();
        EXPECT_EQ(list.Count(), c.Held + c.Added);
        if (c.Message.empty()) { EXPECT_TRUE(Dialogs->Calls.empty()); }
        else {
            ASSERT_EQ(Dialogs->Calls.size(), 1u);
            EXPECT_EQ(Dialogs->Calls[0].Text, c.Message);
        }
        // Adding from the database leaves the window unmodified here.
        EXPECT_FALSE(Form->Modified());
        EXPECT_TRUE(Form->LocationsPanel->Visible());
        // An empty list still shows one blank row under the header, hence the minimum of 2.
        EXPECT_EQ(SG()->RowCount(), std::max(2, list.Count() + 1));
    }
}

TEST_F(LocationTable, SkippedPlacesMessageForTwelve)
{
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back("P" + rtl::IntToStr(i));
    // Twelve skipped names are still listed one by one after the line break. An empty list gives
    // no message at all.
    EXPECT_TRUE(SkippedLocationsMessage(twelve).ends_with("\r\nP0, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11."));
    EXPECT_EQ(SkippedLocationsMessage({}), "");
}

TEST_F(LocationTable, CreateListForTotalEclipseKeepsThePathAndSortsByMagnitude)
{
    Select(etSolarEclipse, "2024 Apr 08");
    // Three places in the path of totality, Daytona Beach partial, Tokyo
    // at night, Sydney with the Sun down.
    WriteDatabase({Daytona, {"Tokyo (Japan)", 35.7, -139.7}, {"Dallas (USA)", 32.78, 96.80}, Findlay,
                   {"Indianapolis (USA)", 39.77, 86.16}, {"Sydney (Australia)", -33.87, -151.21}});
    // With an empty list the command asks nothing about saving, as the empty call record at the
    // end shows.
    SetPlaces({});
    std::string shownLimit;
    WhenShown([&](TCustomForm* f) {
        auto* dlg = dynamic_cast<TCreateLocationListSEDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        shownLimit = dlg->EMagLimit->Text();
        EXPECT_TRUE(dlg->CBMaximumVisible->Checked());
        EXPECT_TRUE(dlg->CBOnlyLocationsInMap->Checked());
        // Above every magnitude found: only the central path passes.
        dlg->EMagLimit->SetText("1.0");
        dlg->OKBtn->Click();
    });
    Form->Action("actLocationsFind")->Execute();
    // This is the limit the dialog proposed for this total eclipse, read before the test overwrote
    // it.
    EXPECT_EQ(shownLimit, "0.9000");
    const std::vector<std::string> places = Places();
    ASSERT_EQ(places.size(), 3u);
    for (const char* p : {"Dallas (USA)", "Findlay (USA)", "Indianapolis (USA)"})
        EXPECT_NE(std::find(places.begin(), places.end(), p), places.end()) << p;
    // The magnitude cells have the same "1.0dd" format, so comparing the strings orders them like
    // the numbers.
    for (int r = 1; r < 3; ++r) EXPECT_GE(Cell(1, r), Cell(1, r + 1)) << "largest magnitude first";
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->LocationsPanel->Caption()->Text(), "3 Locations");
    EXPECT_TRUE(Dialogs->Calls.empty());
}

TEST_F(LocationTable, CreateListForPartialEclipseProposesHalfItsMagnitude)
{
    // The catalogue magnitude of 0.6286 is shown in the dialog's info line.
    Select(etSolarEclipse, "2036 Feb 27");   // partial, magnitude 0.6286
    SetPlaces({Findlay});
    Form->SetModified(false);
    std::string limit, info;
    WhenShown([&](TCustomForm* f) {
        auto* dlg = dynamic_cast<TCreateLocationListSEDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        limit = dlg->EMagLimit->Text();
        info = dlg->LInfo->Caption();
        dlg->CancelBtn->Click();
    });
    // The list holds Findlay, so the command first asks whether to save it; the answer No lets it
    // go on to the dialog.
    Dialogs->MessageAnswers.push_back(mrNo);
    Form->Action("actLocationsFind")->Execute();
    // Half of 0.6286 is 0.3143; the proposed limit is 0.3000.
    EXPECT_EQ(limit, "0.3000");
    EXPECT_EQ(info, "max. magnitude is 0.6286");
    // Cancelled: the question was all, the list unchanged.
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].Text, "Do you wish to save the current location list?");
    EXPECT_EQ(Dialogs->Calls[0].Type, TMsgDlgType::mtCustom);
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    EXPECT_FALSE(Form->Modified());
}

TEST_F(LocationTable, SaveQuestionAnsweredCancelChangesNothing)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({Findlay, Daytona});
    Form->SetModified(false);
    // Cancel on the save question ends the command before any dialog, so only that one message is
    // recorded.
    Dialogs->MessageAnswers.push_back(mrCancel);
    Form->Action("actLocationsFind")->Execute();
    EXPECT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Places().size(), 2u);
    EXPECT_FALSE(Form->Modified());
    // Yes saves the list first (the save dialog), then goes on.
    WriteDatabase({{"Nowhere", -60, 104}});
    Dialogs->MessageAnswers.push_back(mrYes);
    // The save dialog is answered with a path without extension; the file read back below has
    // ".loc" added.
    Dialogs->FileAnswers.push_back({true, H("saved")});
    WhenShown([](TCustomForm* f) {
        auto* dlg = dynamic_cast<TCreateLocationListSEDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        dlg->OKBtn->Click();
    });
    Form->Action("actLocationsFind")->Execute();
    TObserverDataList saved;
    saved.ReadFromFile(H("saved.loc"));
    // The saved file holds the two places that were in the list when the question was asked.
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_EQ(LastMessage(), "No location was found.");
    // Nothing found: the user's list stays as it was.
    EXPECT_EQ(Places().size(), 2u);
    EXPECT_FALSE(Form->Modified());
}

TEST_F(LocationTable, UnreadableDatabaseKeepsTheList)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({Findlay});
    Form->SetModified(false);
    // An XML document cut off in the middle, which the database reader must reject.
    apptest::WriteText(LocationsFile, "<?xml version=\"1.0\"?>\n<LocationList><Name>Dat");
    Dialogs->MessageAnswers.push_back(mrNo);
    // The save question is answered No, and the handler clicks OK in the search dialog.
    WhenShown([](TCustomForm* f) { dynamic_cast<TCreateLocationListSEDlg*>(f)->OKBtn->Click(); });
    Form->Action("actLocationsFind")->Execute();
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    EXPECT_FALSE(Form->Modified());
    ASSERT_FALSE(Dialogs->Calls.empty());
    // The error text wraps the reader's own message, which names the database file.
    EXPECT_TRUE(LastMessage().starts_with("The locations database could not be read:\r\nThe locations database \"" +
                                          LocationsFile + "\" is damaged: "))
        << LastMessage();
    EXPECT_EQ(Dialogs->Calls.back().Type, TMsgDlgType::mtError);
}

TEST_F(LocationTable, CreateLunarListTakesTheZonesOfTheButton)
{
    Select(etLunarEclipse, "2025 Mar 14");
    // Four places from the database: one where the Moon sets during the eclipse, one that never
    // sees it, and two in the Americas.
    WriteDatabase({{"Moonset", 10, 10}, {"India", 0, -80}, {"Chicago (USA)", 41.88, 87.63},
                   {"Lima (Peru)", -12.05, 77.04}});
    SetPlaces({});
    // Runs the search once with radio button `button` selected and returns the resulting place
    // names.
    auto create = [&](int button) {
        WhenShown([button](TCustomForm* f) {
            auto* dlg = dynamic_cast<TCreateLocationListLEDlg*>(f);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->CBOnlyLocationsInMap->Checked());
            sim::Click(dlg->RB[button], 8, 8);
            dlg->OKBtn->Click();
        });
        Form->Action("actLocationsFind")->Execute();
        return Places();
    };
    // The whole eclipse: the Americas, west to east.
    EXPECT_EQ(create(0), (std::vector<std::string>{"Chicago (USA)", "Lima (Peru)"}));
    // Any part of it: the place where the Moon sets during it joins, the
    // one that never sees it stays out.
    Dialogs->MessageAnswers.push_back(mrNo);
    // The list now holds places, so the save question comes first and is answered No. Moonset, at
    // longitude 10, is the third place in the expected order.
    EXPECT_EQ(create(5), (std::vector<std::string>{"Chicago (USA)", "Lima (Peru)", "Moonset"}));
    // Cancel: nothing changes and nothing is said.
    Dialogs->Calls.clear();
    Dialogs->MessageAnswers.push_back(mrNo);
    WhenShown([](TCustomForm* f) { dynamic_cast<TCreateLocationListLEDlg*>(f)->CancelBtn->Click(); });
    Form->Action("actLocationsFind")->Execute();
    EXPECT_EQ(Places().size(), 3u);
    // Cancel in the dialog leaves only the save question in the record.
    EXPECT_EQ(Dialogs->Calls.size(), 1u);   // the save question only
}

TEST_F(LocationTable, ShowInMapOutsideTheMapLeavesNoMarker)
{
    Select(etSolarEclipse, "2024 Apr 08");
    // A map three times larger in scale than its picture: Sydney falls
    // outside it.
    TMapData& map = Form->EclipseMap().MapData;
    map.X1 *= 3;
    map.Y1 *= 3;
    double lat = 0, lon = 0;
    // The map's centre pixel is turned into coordinates, so the "Centre" place lies on the map by
    // construction.
    ASSERT_TRUE(Form->EclipseMap().PixelToGeo(map.Width / 2, map.Height / 2, lat, lon));
    SetPlaces({{"Sydney (Australia)", -33.87, -151.21}, {"Centre", lat, lon}});
    // Row 1 is Sydney, which lies outside the map.
    SG()->SetRow(1);
    Form->Action("actLocationsShowInMap")->Execute();
    EXPECT_EQ(LastMessage(), "Location outside map range.");
    EXPECT_EQ(Form->EclipseMap().MarkerPos, TPoint(-1, -1));
    // A place on the map is marked and the view centred on it.
    SG()->SetRow(2);
    Form->Action("actLocationsShowInMap")->Execute();
    int x = 0, y = 0;
    // The expected marker is wherever the map itself puts those coordinates.
    ASSERT_TRUE(Form->EclipseMap().GeoToPixel(lat, lon, x, y));
    EXPECT_EQ(Form->EclipseMap().MarkerPos, TPoint(x, y));
    // Centring scrolls so the marker sits half a client width from the left edge, with the
    // position never below 0. The tolerance is one pixel.
    EXPECT_NEAR(Form->ScrollBox->HorzScrollBar()->Position(),
                std::max(0, x - Form->ScrollBox->ClientWidth() / 2), 1);
}

TEST_F(LocationTable, DeletingTheLastPlaceDisablesTheListCommands)
{
    Select(etSolarEclipse, "2024 Apr 08");
    // With the status set to calculated and one place in the list, sorting by magnitude starts
    // enabled. That makes the disabled state after the delete a result of the delete.
    Form->SetStatus(stCalculated);
    SetPlaces({Findlay});
    EXPECT_TRUE(Form->Action("actLocationsSortByMagnitude")->Enabled());
    SG()->SetRow(1);
    Form->SetModified(false);
    Form->Action("actLocationsDelete")->Execute();
    EXPECT_TRUE(Form->Modified());
    // The emptied table keeps its blank row.
    EXPECT_EQ(SG()->RowCount(), 2);
    EXPECT_EQ(Cell(0, 1), "");
    for (const char* name : {"actLocationsDelete", "actLocationsEdit", "actLocationsClear", "actLocationsSaveList",
                             "actLocationsSortByName", "actLocationsSortByCountry", "actLocationsSortByLatitude",
                             "actLocationsSortByLongitude", "actLocationsSortByMagnitude", "actLocationsPrint",
                             "actLocationsShowInMap"})
        EXPECT_FALSE(Form->Action(name)->Enabled()) << name;
    // These commands do not need a place in the list and must stay enabled.
    for (const char* name : {"actLocationsAdd", "actLocationsAddFromDatabase", "actLocationsOpenList",
                             "actLocationsFind", "actLocationsTimeShiftMode"})
        EXPECT_TRUE(Form->Action(name)->Enabled()) << name;
    // Sorting by magnitude is for solar eclipses only.
    SetPlaces({Findlay});
    Select(etLunarEclipse, "2025 Mar 14");
    // The action states are updated explicitly after the selection, before they are read.
    Form->UpdateActionStates();
    EXPECT_FALSE(Form->Action("actLocationsSortByMagnitude")->Enabled());
    EXPECT_TRUE(Form->Action("actLocationsSortByName")->Enabled());
}

TEST_F(LocationTable, OpenListReplacesTheListOrKeepsItOnABadFile)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({Findlay});
    Form->SetModified(false);
    auto open = [&](const std::string& file) {
        Dialogs->Calls.clear();
        Dialogs->FileAnswers.push_back({true, file});
        Form->Action("actLocationsOpenList")->Execute();
    };
    // Malformed XML, a latitude beyond the pole, a longitude of 7 radians:
    // refused, the list as it was.  (A number the reader cannot hold, such
    // as 1E999, already reads as 0.)
    apptest::WriteText(H("broken.loc"), "<?xml version=\"1.0\"?>\n<LocationList><Locations><Loc");
    // The malformed file is refused. The first recorded call is the open dialog with its title and
    // filter, and the last is an error message.
    open(H("broken.loc"));
    EXPECT_EQ(Dialogs->Calls.front().File.Title, "Open location list");
    EXPECT_EQ(Dialogs->Calls.front().File.Filter, "Location lists (*.loc)|*.loc");
    EXPECT_EQ(Dialogs->Calls.back().Type, TMsgDlgType::mtError);
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    // A latitude of 95 is beyond the pole. The error names the offending place, and the list is
    // left alone.
    const std::string pole = WriteList("pole.loc", {Daytona, {"Beyond (Pole)", 95, 10}});
    open(pole);
    EXPECT_NE(LastMessage().find("'Beyond (Pole)'"), std::string::npos) << LastMessage();
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    std::string text = apptest::ReadBytes(WriteList("nan.loc", {{"Nowhere (Sea)", 10, 10}, Daytona}));
    const std::size_t at = text.find("<GeoLongitude>");
    ASSERT_NE(at, std::string::npos);
    // The replaced span runs from the first "<GeoLongitude>" up to its closing tag, so the first
    // place, Nowhere (Sea), ends up with the value 7.
    text.replace(at, text.find("</GeoLongitude>") - at, "<GeoLongitude>7");
    apptest::WriteText(H("nan.loc"), text);
    open(H("nan.loc"));
    EXPECT_NE(LastMessage().find("'Nowhere (Sea)'"), std::string::npos) << LastMessage();
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    // None of the refused files marked the window modified.
    EXPECT_FALSE(Form->Modified());
    // A good file replaces the list.
    open(WriteList("good.loc", {Daytona, Findlay}));
    EXPECT_EQ(Places(), (std::vector<std::string>{"Daytona Beach (USA)", "Findlay (USA)"}));
    // Opening a good file replaces the list and marks the window modified; two places make three
    // grid rows.
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(SG()->RowCount(), 3);
}

TEST_F(LocationTable, SortAndTimeShiftCommands)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({Daytona, {"Tokyo (Japan)", 35.7, -139.7}, Findlay});
    Form->SetModified(false);
    // Findlay is total (Tag above 10000), Daytona partial, and Tokyo sees nothing (Tag 0), which
    // gives the expected order.
    Form->Action("actLocationsSortByMagnitude")->Execute();
    EXPECT_EQ(Places(), (std::vector<std::string>{"Findlay (USA)", "Daytona Beach (USA)", "Tokyo (Japan)"}));
    Form->Action("actLocationsSortByName")->Execute();
    EXPECT_EQ(Places(), (std::vector<std::string>{"Daytona Beach (USA)", "Findlay (USA)", "Tokyo (Japan)"}));
    EXPECT_TRUE(Cell(0, 1).starts_with("Daytona"));
    // Neither sort marked the window modified.
    EXPECT_FALSE(Form->Modified());
    // The time shift link opens the mode dialog; OK refills the table.
    Form->SetTimeShiftMode(tsmNone);
    Form->FillLocationTable();
    // After the name sort, row 2 is Findlay, and column 2 is its first contact in UT.
    const int ut = DaySeconds(Lines(Cell(2, 2))[0]);
    WhenShown([](TCustomForm* f) {
        auto* dlg = dynamic_cast<TTimeShiftModeDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        dlg->CBTimeShiftMode->SetItemIndex(tsmSTZ);
        // The change handler is called by hand, as setting the index in code does not run it.
        dlg->CBTimeShiftModeChange();
        dlg->OKBtn->Click();
    });
    // Clicking the time-shift label opens the mode dialog.
    Form->LTimeShift->OnClick(Form->LTimeShift);
    EXPECT_EQ(Form->TimeShiftMode(), tsmSTZ);
    EXPECT_TRUE(Form->Modified());
    // Findlay's zone is -18000 s, so the standard-zone time is five hours earlier. 17:55 UT
    // becomes 12:55, which does not wrap past midnight.
    EXPECT_EQ(DaySeconds(Lines(Cell(2, 2))[0]), ut - 5 * 3600);
}

TEST_F(LocationTable, AddEditAndClear)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({});
    Form->SetModified(false);
    WhenShown([](TCustomForm* f) {
        auto* dlg = dynamic_cast<TAddLocationDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Caption(), "Add location to list");
        dlg->ELocation->SetText("Findlay");
        dlg->CBCountry->SetText("USA");
        // Degrees and minutes with a hemisphere letter: 83°39' W and 41°02' N.
        dlg->ELongitude->SetText("83 39 W");
        dlg->ELatitude->SetText("41 02 N");
        dlg->OKBtn->Click();
    });
    Form->Action("actLocationsAdd")->Execute();
    ASSERT_EQ(Places(), std::vector<std::string>{"Findlay (USA)"});
    EXPECT_TRUE(Form->Modified());
    // The new place is selected and marked on the map.
    EXPECT_EQ(SG()->Row(), 1);
    EXPECT_NE(Form->EclipseMap().MarkerPos, TPoint(-1, -1));
    // Findlay's new row shows the total eclipse, "T".
    EXPECT_EQ(Lines(Cell(1, 1))[1], "T");
    WhenShown([](TCustomForm* f) {
        auto* dlg = dynamic_cast<TAddLocationDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Caption(), "Edit location");
        // Only the name changes; the country is kept and shown in parentheses.
        dlg->ELocation->SetText("Findlay, Ohio");
        dlg->OKBtn->Click();
    });
    Form->Action("actLocationsEdit")->Execute();
    EXPECT_EQ(Places(), std::vector<std::string>{"Findlay, Ohio (USA)"});
    Form->SetModified(false);
    // The modified flag was reset first, so the check below is about the clear.
    Form->Action("actLocationsClear")->Execute();
    EXPECT_TRUE(Places().empty());
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->LocationsPanel->Caption()->Text(), "0 Locations");
}

// Screenshots of the main window with the table: the total eclipse of
// 2024 Apr 08 computed, places in each time scale, and the partial layout.
TEST_F(LocationTable, ScreenshotsOfTheWindow)
{
    Select(etSolarEclipse, "2024 Apr 08");
    // RunIdle is called after the selection, before any place is added.
    RunIdle();
    Form->SetTimeShiftMode(tsmNone);
    SetPlaces({Findlay, Daytona, {"Dallas (USA)", 32.78, 96.80, -21600}, {"Reykjavik (Iceland)", 64.15, 21.94},
               {"Tokyo (Japan)", 35.7, -139.7, 32400}});
    Form->SetLocationsPanelVisible(true);
    Form->LocationsPanel->SetBounds(10, 330, 740, 260);
    SG()->SetRow(1);
    // The click on row 1 marks Findlay on the map in the screenshot.
    Form->SGClick(nullptr);
    Shot(Form, "location-table-window-utc.png");
    Form->SetTimeShiftMode(tsmSTZ);
    Form->FillLocationTable();
    Shot(Form, "location-table-window-local.png");
    Form->SetTimeShiftMode(tsmMLT);
    Form->FillLocationTable();
    Shot(Form, "location-table-window-mlt.png");
    Select(etSolarEclipse, "2022 Oct 25");
    SetPlaces({{"Moscow (Russia)", 55.75, -37.62, 10800}, {"Paris (France)", 48.86, -2.35, 3600},
               {"Night (Canada)", 60, 103}});
    Shot(Form, "location-table-partial.png");
    Select(etLunarEclipse, "2023 Oct 28");
    SetPlaces({{"Moscow (Russia)", 55.75, -37.62, 10800}, {"Chicago (USA)", 41.88, 87.63, -21600}});
    Shot(Form, "location-table-lunar-partial.png");
}

// The label naming the time scale stands under the table, inside the
// panel and clear of its left edge.
TEST_F(LocationTable, TimeScaleIsNamedUnderTheTable)
{
    Select(etSolarEclipse, "2024 Apr 08");
    SetPlaces({Findlay});
    Form->SetLocationsPanelVisible(true);
    gui::Application->ProcessMessages();
    controls::TExPanel* panel = Form->LocationsPanel;
    TLabel* label = Form->LTimeShift;
    // Everything is measured in screen coordinates, as the label, panel and grid have different
    // parents.
    const TPoint p = panel->ClientToScreen({0, 0}), l = label->ClientToScreen({0, 0});
    // The label's top must be at or below the grid's bottom edge.
    EXPECT_GE(l.Y, SG()->ClientToScreen({0, SG()->Height()}).Y);
    EXPECT_LE(l.Y + label->Height(), p.Y + panel->ClientHeight());
    // A margin of at least 4 pixels separates the label from the panel's left edge.
    EXPECT_GE(l.X - p.X, 4);
    EXPECT_FALSE(label->Caption().empty());
}

// Benchmark (reports, never fails): a list from a database of 10,000
// places for 2024 Apr 08 and the table filled.
TEST_F(LocationTable, BenchmarkCreateListFromTenThousandPlaces)
{
    Select(etSolarEclipse, "2024 Apr 08");
    {
        TObserverDataList list("Database");
        for (int i = 0; i < 10000; ++i)
            list.Add(MakePlace({"", 10.0 + (i % 100) * 0.5, 60.0 + (i / 100) * 0.4}));
        // The places are made with an empty name and named afterwards. TPlace keeps only a
        // pointer, so a temporary string could not be passed to it.
        for (int i = 0; i < 10000; ++i) list[i]->SetPlace("Place " + rtl::IntToStr(i));
        list.SaveToFile(LocationsFile);
    }
    // With an empty list no save question comes before the search dialog.
    SetPlaces({});
    Form->SetLocationsPanelVisible(true);
    WhenShown([](TCustomForm* f) { dynamic_cast<TCreateLocationListSEDlg*>(f)->OKBtn->Click(); });
    // The timing covers the whole command: the dialog, the search and the fill of the table.
    const auto start = std::chrono::steady_clock::now();
    Form->Action("actLocationsFind")->Execute();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Location list of %d places from 10,000 (2024 Apr 08) with the table: %.3f s\n",
                Form->LocationList().Count(), seconds);
    // The only checks are that many places were found and that the grid has one row per place plus
    // the header.
    EXPECT_GT(Form->LocationList().Count(), 100);
    EXPECT_EQ(SG()->RowCount(), Form->LocationList().Count() + 1);
}


// Benchmark (reports, never fails): the whole-list calls of the window on
// a list of 10,000 places, with the names drawn on the map.
TEST_F(LocationTable, BenchmarkWholeListCallsOnTenThousandPlaces)
{
    Select(etSolarEclipse, "2024 Apr 08");
    RunIdle();
    TObserverDataList& list = Form->LocationList();
    list.Clear();
    for (int i = 0; i < 10000; ++i) {
        list.Add(MakePlace({"", 10.0 + (i % 100) * 0.5, 60.0 + (i / 100) * 0.4}));
        // Names count down while the list counts up, and the countries repeat every 37 places, so
        // sorting by name or by country really reorders the list.
        list[i]->SetPlace("Place " + rtl::IntToStr(9999 - i) + " (Land " + rtl::IntToStr(i % 37) + ")");
    }
    // The map draws the place names, so the map paint below includes them.
    Form->EclipseMap().Settings.Flags[slotLocationNames] = true;
    Form->SetLocationsPanelVisible(true);
    // Wall time, and the CPU time of this (the GUI) thread: on a busy
    // machine the second is closer to what a quiet one takes.
    auto cpu = [] {
        // CLOCK_THREAD_CPUTIME_ID measures only the CPU time of the calling thread, here the GUI
        // thread.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec * 1e-9;
    };
    auto time = [&](const char* what, const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpu();
        call();
        // Pending messages are processed inside the timed span, so work a call only queues is
        // counted too.
        Application->ProcessMessages();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ bench    ] 10,000 places: %-28s %7.3f s (GUI thread CPU %.3f s)\n", what, seconds,
                    cpu() - cpuStart);
    };
    time("table filled", [&] { Form->FillLocationTable(); });
    time("table refreshed", [&] { Form->FillLocationTable(); });
    time("time scale changed, refilled", [&] {
        Form->SetTimeShiftMode(tsmMLT);
        Form->FillLocationTable();
    });
    for (const char* action : {"actLocationsSortByName", "actLocationsSortByCountry", "actLocationsSortByLatitude",
                               "actLocationsSortByLongitude", "actLocationsSortByMagnitude"})
        time(action, [&] { Form->Action(action)->Execute(); });
    // The map repaint runs with all 10,000 names drawn.
    time("map painted", [&] { Form->PaintBox->Repaint(); });
    // The last place is shown, and the next two calls then act on the selection it leaves.
    time("last place shown", [&] { Form->ShowLocation(list[9999]->Place()); });
    time("shown in map", [&] { Form->Action("actLocationsShowInMap")->Execute(); });
    time("selected place deleted", [&] { Form->Action("actLocationsDelete")->Execute(); });
    time("map recomputed", [&] {
        // The status change asks for a new calculation, and RunIdle lets it run.
        Form->SetStatus(stNeedCalculation);
        RunIdle();
    });
    // The delete removed one place, so 9999 remain, and with the header row the grid has 10000
    // rows.
    EXPECT_EQ(list.Count(), 9999);
    EXPECT_EQ(SG()->RowCount(), 10000);
}

