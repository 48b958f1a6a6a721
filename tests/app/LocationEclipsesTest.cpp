// The eclipses of one location: the solar and lunar lists of a place, their
// year search and check boxes, their row looks, and their contacts against
// the published canons.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "CanonFiles.h"
#include "GridHeaderCheck.h"
#include "LocationTableFixture.h"
#include "MainWindowFixture.h"
#include "app/LocationLEEclipsesDlgs.h"
#include "app/LocationSEEclipsesDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/ProgramStart.h"
#include "app/SEPaths.h"
#include "compute/AstroMath.h"
#include "compute/BesselSE.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"

using namespace app;
using namespace gui;
using apptest::MainWindow;
using namespace apptest::loctable;
using apptest::Shots;
using grid::TCellProperties;

// ------------------------------------------------------------ eclipses of one location

namespace {

std::string CatalogueDate(db::TSQLiteTable* t, int catNo)
{
    if (!t->Locate("CatNo", db::TFieldValue(static_cast<int64_t>(catNo)))) return "";
    return t->FieldByName("DT")->AsString();
}

} // namespace

TEST_F(LocationTable, EclipsesOfOneLocationYearSearchAndChecks)
{
    TLocationSEEclipsesDlg se(nullptr);
    TLocationLEEclipsesDlg le(nullptr);
    ASSERT_TRUE(se.CatalogueAvailable());
    EXPECT_EQ(se.CatNo(), 1);
    EXPECT_EQ(se.NumEvents(), 100);
    // The search starts at the last eclipse at or before 1 January of the
    // year (Five Millennium Canon: 2012 starts at the partial solar eclipse
    // of 2011 Nov 25, number 9534, and at the total lunar eclipse of
    // 2011 Dec 10; 2024 at the annular eclipse of 2023 Oct 14).
    struct YearCase {
        TLocationEclipsesDlg* dlg;
        db::TSQLiteTable* catalogue;
        int year;
        const char* date;
    };
    const YearCase years[] = {
        {&se, Form->CBE_SE, 2012, "2011 Nov 25"},
        {&le, Form->CBE_LE, 2012, "2011 Dec 10"},
        {&se, Form->CBE_SE, 2024, "2023 Oct 14"},
        {&le, Form->CBE_LE, 2025, "2024 Sep 18"},
        // An eclipse in the first hours of 1 January (canon: 1805 at
        // 01:14:57, 2215 at 00:16:36, lunar -1535 at 00:15:14, 28 at
        // 01:24:22, 2382 at 02:54:07) keeps the time of the year's start in
        // single precision: the search starts with it.
        {&se, Form->CBE_SE, 1805, "1805 Jan 01"},
        {&se, Form->CBE_SE, 2215, "2215 Jan 01"},
        {&le, Form->CBE_LE, -1535, "-1535 Jan 01"},
        {&le, Form->CBE_LE, 28, "0028 Jan 01"},
        {&le, Form->CBE_LE, 2382, "2382 Jan 01"},
    };
    for (const YearCase& c : years) {
        SCOPED_TRACE(c.year);
        c.dlg->SetYearStart(c.year);
        EXPECT_EQ(CatalogueDate(c.catalogue, c.dlg->CatNo()), c.date);
    }
    se.SetYearStart(2012);
    EXPECT_EQ(se.CatNo(), 9534);
    // Before every eclipse: the first of the catalogue.
    se.SetYearStart(-1999);
    EXPECT_EQ(se.CatNo(), 1);
    le.SetYearStart(-1999);
    EXPECT_EQ(le.CatNo(), 1);
    // The rule at its edges: an eclipse exactly at the moment counts as at
    // or before it; after the last one the search starts at the last.
    const std::vector<double> times = {10, 20, 30};
    const std::pair<double, int> edges[] = {{5, 1}, {10, 1}, {15, 1}, {20, 2}, {29.9, 2}, {30, 3}, {1e308, 3}};
    for (auto [jd, record] : edges) EXPECT_EQ(SearchStartRecord(times, jd), record) << jd;
    EXPECT_EQ(SearchStartRecord({}, 0), 1);
    se.SetCatNo(CatNo(etSolarEclipse, "2024 Apr 08"));
    EXPECT_EQ(se.EYearStart->Text(), "2024");
    EXPECT_THROW(se.SetCatNo(999999), rtl::Exception);
    EXPECT_EQ(se.YearStart(), 2024);

    struct Case {
        const char *Year, *Events;
        std::vector<std::string> Messages;
        int StoredYear, StoredEvents;
    };
    const std::string yearMsg = "Starting year out of allowed range [-1999..2999].",
                      eventsMsg = "Number of events out of allowed range [1..2000].";
    const Case cases[] = {{"3000", "50", {yearMsg}, 2024, 50},
                          {"2020", "0", {eventsMsg}, 2020, 100},
                          {"-2000", "2001", {yearMsg, eventsMsg}, 2024, 100},
                          {"abc", "50", {"\"abc\" is not a year."}, 2024, 50}};
    TObserverData findlay;
    findlay.SetGeoLatitude(Findlay.Lat * Deg);
    findlay.SetGeoLongitude(Findlay.Lon * Deg);
    se.SetLocation(&findlay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Year);
        se.SetCatNo(CatNo(etSolarEclipse, "2024 Apr 08"));
        se.SetNumEvents(100);
        Dialogs->Calls.clear();
        se.EYearStart->SetText(c.Year);
        se.ENumEvents->SetText(c.Events);
        se.CheckAndSearch();
        ASSERT_EQ(Dialogs->Calls.size(), c.Messages.size());
        for (std::size_t i = 0; i < c.Messages.size(); ++i) EXPECT_EQ(Dialogs->Calls[i].Text, c.Messages[i]);
        EXPECT_EQ(se.YearStart(), c.StoredYear);
        EXPECT_EQ(se.NumEvents(), c.StoredEvents);
        EXPECT_TRUE(se.CatNoList().empty()) << "no search";
    }
    // The search stops at the catalogue's end.
    se.SetYearStart(2990);
    se.SetNumEvents(2000);
    se.SearchEclipses();
    EXPECT_GT(se.CatNoList().size(), 0u);
    EXPECT_LT(se.CatNoList().size(), 20u);
    EXPECT_TRUE(se.CBE->Eof());
    // The bar is back at rest, without a "0%" that reads as nothing found.
    EXPECT_EQ(se.ProgressBar->Position(), 0);
    EXPECT_FALSE(se.ProgressBar->ShowPosition());
    // The delta-T source is named for where the list starts, whatever
    // eclipse the dialog read last.
    {
        TLocationSEEclipsesDlg first(nullptr);
        first.DeltaTTableFile = "table.txt";
        first.SetLocation(&findlay);
        first.SetNumEvents(1);
        first.SetCatNo(CatNo(etSolarEclipse, "2024 Apr 08"));
        first.SearchEclipses();
        EXPECT_EQ(first.LDeltaT->Caption(), "Internal delta T table");
        first.SetYearStart(-1000);
        first.SearchEclipses();
        EXPECT_EQ(first.LDeltaT->Caption(), "table.txt");
        first.SetYearStart(2024);
        first.SearchEclipses();
        EXPECT_EQ(first.LDeltaT->Caption(), "Internal delta T table");
    }
    // OK without a listed eclipse: no eclipse.
    TLocationSEEclipsesDlg fresh(nullptr);
    fresh.OKBtnClick();
    EXPECT_EQ(fresh.CatNo(), -1);
}

TEST_F(LocationTable, SolarEclipsesOfFindlayFromTheLocationCommand)
{
    Select(etSolarEclipse, "2024 Apr 08");
    Form->SetStatus(stCalculated);
    Form->SetTimeShiftMode(tsmNone);
    SetPlaces({Daytona, Findlay});
    SG()->SetRow(2);
    ASSERT_TRUE(Form->Action("actLocationsSEEclipses")->Enabled());
    std::string first, caption;
    Form->LocationSEEclipsesDlg = new TLocationSEEclipsesDlg(Form);
    WhenListed<TLocationSEEclipsesDlg>(Form->LocationSEEclipsesDlg, [&](TLocationSEEclipsesDlg* dlg) {
        caption = dlg->Caption();
        grid::TExStringGrid* g = dlg->SG;
        EXPECT_EQ(dlg->NumEvents(), 50);
        EXPECT_EQ(static_cast<int>(dlg->CatNoList().size()), 50);
        EXPECT_EQ(g->Cells(0, 1), "2024-04-08");
        EXPECT_EQ(Lines(g->Cells(3, 1))[1], "T");
        const int published[][3] = {{17, 55, 52}, {19, 10, 42}, {19, 12, 34}, {19, 14, 27}, {20, 26, 37}};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(DaySeconds(Lines(g->Cells(4 + k, 1))[0]),
                        published[k][0] * 3600 + published[k][1] * 60 + published[k][2], 5)
                << k;
        EXPECT_NEAR(std::stod(Lines(g->Cells(4, 1))[1]), 56.3, 0.15);
        EXPECT_NEAR(std::stod(Lines(g->Cells(6, 1))[1]), 50.3, 0.15);
        EXPECT_NEAR(std::stod(Lines(g->Cells(8, 1))[1]), 39.6, 0.15);
        for (int c = 0; c < 11; ++c) EXPECT_TRUE(Shown(g, c, 1).Bold) << c;
        // Partial rows: no inner contacts, no central duration, regular.
        int partial = 0;
        for (int r = 2; r < g->RowCount(); ++r) {
            if (Lines(g->Cells(3, r))[1] != "P") continue;
            ++partial;
            for (int c : {5, 7, 10}) EXPECT_EQ(g->Cells(c, r), "") << r;
            EXPECT_FALSE(Shown(g, 0, r).Bold) << r;
        }
        EXPECT_GT(partial, 0);
        first = g->Cells(0, 1);
        apptest::ExpectHeadersFit(g, "solar eclipses");
        Shot(dlg, "location-eclipses-solar.png");
        // The second listed eclipse by a double click.
        g->SetRow(2);
        dlg->SGDblClick();
    });
    Form->Action("actLocationsSEEclipses")->Execute();
    EXPECT_EQ(caption, "Solar Eclipses in Findlay (USA)");
    EXPECT_EQ(Form->EventType(), etSolarEclipse);
    EXPECT_GT(Form->SEE.JDE(), 2460409.0L + 30);
    EXPECT_EQ(Form->Status(), stCalculated);
}

TEST_F(LocationTable, LunarEclipsesListPenumbralOnesOnlyWithTheBox)
{
    TLocationLEEclipsesDlg le(nullptr);
    TObserverData chicago;
    chicago.SetPlace("Chicago (USA)");
    chicago.SetGeoLatitude(41.88 * Deg);
    chicago.SetGeoLongitude(87.63 * Deg);
    le.SetLocation(&chicago);
    le.SetTimeShiftMode(tsmNone);
    EXPECT_EQ(le.Caption(), "Lunar Eclipses in Chicago (USA)");
    le.SetCatNo(CatNo(etLunarEclipse, "2024 Mar 25"));
    le.SetNumEvents(6);
    le.SearchEclipses();
    auto types = [&] {
        std::vector<std::string> out;
        for (int r = 1; r < le.SG->RowCount(); ++r) out.push_back(le.SG->Cells(3, r));
        return out;
    };
    for (const std::string& t : types()) EXPECT_NE(t, "penumbral");
    le.CBIncludePenumbral->SetChecked(true);
    le.CBIncludePenumbralClick();
    const std::vector<std::string> with = types();
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with[0], "penumbral");   // 2024 Mar 25, from the start year again
    for (int r = 1; r < le.SG->RowCount(); ++r) {
        const std::string t = le.SG->Cells(3, r);
        const std::vector<int> empty = t == "total" ? std::vector<int>{}
                                     : t == "partial" ? std::vector<int>{7, 9}
                                                      : std::vector<int>{6, 7, 9, 10};
        for (int c : empty) EXPECT_EQ(le.SG->Cells(c, r), "") << t << " col " << c;
        for (int c = 5; c <= 11; ++c) {
            if (le.SG->Cells(c, r).empty()) continue;
            const double alt = std::stod(Lines(le.SG->Cells(c, r))[1]);
            EXPECT_EQ(Shown(le.SG, c, r).Font, alt < 0 ? Grey : clBlack);
        }
    }
    // Showing searches from the catalogue's position: the start year again.
    le.SetYearStart(2024);
    le.Show();
    EXPECT_EQ(le.SG->Cells(0, 1), "2024-03-25");
    // Headers, delta T and the type ("penumbral" the widest) fit their columns.
    apptest::ExpectHeadersFit(le.SG, "lunar eclipses");
    apptest::ExpectCellsFit(le.SG, 2, "lunar eclipses");
    apptest::ExpectCellsFit(le.SG, 3, "lunar eclipses");
    Shot(&le, "location-eclipses-lunar.png");
    le.Hide();
}

// In the catalogue's first years delta T runs to 13 hours: the solar list's
// delta T column holds it, in a central eclipse's bold row too, and leaves
// the Saros cell beside it as it paints without it.
TEST_F(LocationTable, SolarListDeltaTOfTheFirstYearsStaysInItsColumn)
{
    TLocationSEEclipsesDlg se(nullptr);
    std::unique_ptr<TObserverData> findlay(MakePlace(Findlay));
    se.SetLocation(findlay.get());
    se.SetTimeShiftMode(tsmNone);
    se.SetYearStart(-1999);
    se.SetNumEvents(12);
    se.SearchEclipses();
    grid::TExStringGrid* sg = se.SG;
    int row = 0;
    for (int r = 1; r < sg->RowCount() && !row; ++r)
        if (Shown(sg, 2, r).Bold && sg->Cells(2, r).find(':') == 2) row = r;
    ASSERT_NE(row, 0) << "no central eclipse with two-digit hours of delta T";
    se.Show();
    const auto sarosPixels = [&] {
        gui::Application->ProcessMessages();
        TBitmap bmp;
        bmp.SetSize(sg->Width(), sg->Height());
        sg->PaintTo(bmp.Canvas(), 0, 0);
        const TRect cell = sg->CellRect(1, row);
        std::vector<TColor> px;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
        return px;
    };
    const std::vector<TColor> shown = sarosPixels();
    const std::string deltaT = sg->Cells(2, row);
    sg->SetCells(2, row, "");
    const std::vector<TColor> without = sarosPixels();
    ASSERT_EQ(without.size(), shown.size());
    long long differ = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != without[i];
    EXPECT_EQ(differ, 0) << "pixels: delta T " << deltaT << " reaches the Saros cell of row " << row;
    sg->SetCells(2, row, deltaT);
    apptest::ExpectCellsFit(sg, 2, "solar eclipses");
    se.Hide();
}

// The solar list searches with the solvers' finer iteration limit and
// leaves the coarser one behind, as the location table does; the lunar
// list does not touch it.
namespace {

// The grid's pixels as it paints now.
std::vector<TColor> GridPixels(grid::TExStringGrid* sg)
{
    gui::Application->ProcessMessages();
    TBitmap bmp;
    bmp.SetSize(sg->Width(), sg->Height());
    sg->PaintTo(bmp.Canvas(), 0, 0);
    std::vector<TColor> px;
    for (int y = 0; y < sg->Height(); ++y)
        for (int x = 0; x < sg->Width(); ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
    return px;
}

// The grid paints with its look-up events as it painted with the look stored
// cell by cell (store), and no data cell holds a property object.
void ExpectPaintsAsStoredCellByCell(grid::TExStringGrid* sg, const std::function<void()>& store)
{
    ASSERT_GE(sg->RowCount(), 4);
    for (int r = 1; r < sg->RowCount(); ++r)
        for (int c = 0; c < sg->ColCount(); ++c) EXPECT_EQ(sg->FindCellProperties(c, r), nullptr) << c << "," << r;
    sg->SetRow(sg->RowCount() - 1);   // the selection off the rows compared
    const std::vector<TColor> shown = GridPixels(sg);
    sg->OnGetCellColor = nullptr;
    sg->OnGetAlignment = nullptr;
    EXPECT_NE(GridPixels(sg), shown) << "the look does not show in the pixels";
    store();
    const std::vector<TColor> stored = GridPixels(sg);
    long long differ = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != shown[i] && differ++ < 3)
            ADD_FAILURE() << "pixel " << i % sg->Width() << "," << i / sg->Width() << ": " << shown[i] << " vs "
                          << stored[i];
    EXPECT_EQ(differ, 0);
}

} // namespace

// The eclipse lists of one place and the location database colour their
// rows while the grid paints, from one record per row: the same pixels as
// the look stored in every cell (rows alternately tinted, columns from 1
// on right-aligned, contacts grey below the horizon and black above, a
// central solar eclipse bold, the lunar list's first five columns black).
TEST_F(LocationTable, DialogRowsPaintAsTheirLookStoredCellByCell)
{
    TObserverData findlay;
    findlay.SetPlace(Findlay.Name);
    findlay.SetGeoLatitude(Findlay.Lat * Deg);
    findlay.SetGeoLongitude(Findlay.Lon * Deg);
    auto storeList = [](grid::TExStringGrid* sg, bool solar) {
        for (int r = 1; r < sg->RowCount(); ++r) {
            sg->SetRowColor(r, r % 2 == 1 ? clWhite : TColor(0xF0FAFF));
            const std::vector<std::string> mag = Lines(sg->Cells(3, r));
            const bool central = solar && mag.size() == 2 && (mag[1] == "T" || mag[1] == "A");
            for (int c = 0; c < sg->ColCount(); ++c) {
                if (c > 0) sg->SetCellAlignment(c, r, TAlignment::taRightJustify);
                const std::vector<std::string> lines = Lines(sg->Cells(c, r));
                if (lines.size() == 2 && lines[1].ends_with("\xC2\xB0"))
                    sg->SetCellFontColor(c, r, std::stod(lines[1]) < 0 ? Grey : clBlack);
                if (!solar && c <= 4) sg->SetCellFontColor(c, r, clBlack);
                if (central) sg->SetCellFontStyle(c, r, {TFontStyle::fsBold});
            }
        }
    };
    {
        SCOPED_TRACE("solar");
        TLocationSEEclipsesDlg se(nullptr);
        se.SetLocation(&findlay);
        se.SetTimeShiftMode(tsmNone);
        se.SetNumEvents(8);
        se.SetYearStart(2024);
        se.Show();   // lists from the start year
        std::set<std::string> kinds;
        std::string dates;
        for (int r = 1; r < se.SG->RowCount(); ++r) {
            kinds.insert(Lines(se.SG->Cells(3, r)).back());
            dates += se.SG->Cells(0, r) + " " + Lines(se.SG->Cells(3, r)).back() + "; ";
        }
        EXPECT_TRUE((kinds.count("T") || kinds.count("A")) && kinds.count("P"))
            << "central and partial rows both compared: " << dates;
        ExpectPaintsAsStoredCellByCell(se.SG, [&] { storeList(se.SG, true); });
    }
    {
        SCOPED_TRACE("lunar");
        TLocationLEEclipsesDlg le(nullptr);
        le.SetLocation(&findlay);
        le.SetTimeShiftMode(tsmNone);
        le.SetNumEvents(6);
        le.SetYearStart(2024);
        le.Show();
        ExpectPaintsAsStoredCellByCell(le.SG, [&] { storeList(le.SG, false); });
    }
    {
        SCOPED_TRACE("database");
        TLocationsDlg dlg(nullptr);
        TObserverDataList places;
        for (int i = 0; i < 12; ++i) {
            places.Add(MakePlace({"Place", 10.0 + i, 20.0 - i, 3600}));
            places[i]->SetPlace("Place " + std::to_string(i) + " (Land)");
        }
        dlg.SetLocationList(places);
        dlg.Show();
        ExpectPaintsAsStoredCellByCell(dlg.SG, [&] {
            for (int r = 0; r < dlg.SG->RowCount(); ++r) {
                if (r > 0) dlg.SG->SetRowColor(r, r % 2 == 1 ? TColor(0xF0FAFF) : clWhite);
                for (int c = 2; c <= 4; ++c) dlg.SG->SetCellAlignment(c, r, TAlignment::taRightJustify);
            }
        });
    }
}

TEST_F(LocationTable, EclipseListsSetTheSolverLimitAsTheTableDoes)
{
    TObserverData place;
    place.SetPlace("Findlay (USA)");
    place.SetGeoLatitude(Findlay.Lat * Deg);
    place.SetGeoLongitude(Findlay.Lon * Deg);
    std::vector<int> during;
    auto watch = [&] { gui::QueueInMainThread([&] { during.push_back(compute::EclipseIterationLimit()); }); };

    TLocationSEEclipsesDlg se(nullptr);
    se.SetLocation(&place);
    se.SetCatNo(CatNo(etSolarEclipse, "2024 Apr 08"));
    se.SetNumEvents(2);
    compute::SetEclipseAccuracy(false);
    watch();
    se.SearchEclipses();
    ASSERT_EQ(se.CatNoList().size(), 2u);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during[0], 25);
    EXPECT_EQ(compute::EclipseIterationLimit(), 20);

    TLocationLEEclipsesDlg le(nullptr);
    le.SetLocation(&place);
    le.SetCatNo(CatNo(etLunarEclipse, "2025 Mar 14"));
    le.SetNumEvents(2);
    compute::SetEclipseAccuracy(true);
    le.SearchEclipses();
    EXPECT_EQ(compute::EclipseIterationLimit(), 25);
}

TEST_F(LocationTable, EclipsesOfOneLocationWithoutCatalogue)
{
    const std::string kept = DatabaseFile;
    DatabaseFile = H("missing.db");
    {
        TLocationSEEclipsesDlg se(nullptr);
        TLocationLEEclipsesDlg le(nullptr);
        EXPECT_FALSE(se.CatalogueAvailable());
        EXPECT_FALSE(le.CatalogueAvailable());
        se.SearchEclipses();
        EXPECT_TRUE(se.CatNoList().empty());
        // The command says why it cannot list anything.
        Form->LocationSEEclipsesDlg = &se;
        SetPlaces({Findlay});
        SG()->SetRow(1);
        Form->SetStatus(stCalculated);
        Form->Action("actLocationsSEEclipses")->Execute();
        EXPECT_EQ(LastMessage(), "The eclipse catalogue is not available.");
        Form->LocationSEEclipsesDlg = nullptr;
    }
    DatabaseFile = kept;
}

// The program starts without its catalogue: both dialogs are created,
// unusable, and nothing raises.
TEST_F(LocationTable, ProgramStartsWithoutCatalogueWithBothDialogs)
{
    const std::string kept = DatabaseFile;
    DatabaseFile = H("missing.db");
    TProgramWindows w = StartProgram({}, std::chrono::milliseconds(0));
    ASSERT_NE(w.SolarEclipses, nullptr);
    ASSERT_NE(w.LunarEclipses, nullptr);
    EXPECT_EQ(w.Main->LocationSEEclipsesDlg, w.SolarEclipses);
    EXPECT_EQ(w.Main->LocationLEEclipsesDlg, w.LunarEclipses);
    EXPECT_FALSE(w.SolarEclipses->CatalogueAvailable());
    EXPECT_FALSE(w.LunarEclipses->CatalogueAvailable());
    EndProgram(w);
    DatabaseFile = kept;
}

// After the program's start, a save over the file size limit reports its
// error and leaves no temporary file, where the signal of the limit would
// have ended the program.  The save runs in a child, under the limit.
TEST_F(LocationTable, AfterTheStartASaveOverTheFileSizeLimitFailsWithAnError)
{
    std::signal(SIGXFSZ, SIG_DFL);
    TProgramWindows w = StartProgram({}, std::chrono::milliseconds(0));
    EndProgram(w);
    const std::filesystem::path dir = H("limited");
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "report.xml").string();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        qlr::TqlrReport report(nullptr);
        auto* page = new qlr::TqlrReportPage(&report);
        page->SetName("Page1");
        auto* memo = new qlr::TqlrMemoView(page);
        memo->SetName("Memo1");
        memo->SetText(std::string(4000, 'x'));
        try {
            report.SaveToFile(file);
        } catch (const rtl::Exception& e) {
            ::_exit(e.Message() == "Cannot write file \"" + file + "\". " + std::strerror(EFBIG) ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Benchmarks (report, never fail): the solar catalogue walked for the
// South Pole until 2,000 eclipses are listed, and 2,000 listed eclipses of
// Paris with the dialog shown and painted.
TEST_F(LocationTable, BenchmarkEclipsesOfOneLocation)
{
    TLocationSEEclipsesDlg se(nullptr);
    TObserverData place;
    place.SetPlace("South Pole");
    place.SetGeoLatitude(-89.9 * Deg);
    place.SetGeoLongitude(0);
    se.SetLocation(&place);
    se.SetYearStart(-1999);
    se.SetNumEvents(2000);
    auto start = std::chrono::steady_clock::now();
    se.SearchEclipses();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int examined = se.CBE->Eof() ? se.CBE->RecordCount() : se.CBE->RecNo() - 1;
    std::printf("Solar catalogue walked for one place: %d rows solved, %zu listed: %.3f s\n", examined,
                se.CatNoList().size(), seconds);
    EXPECT_GT(examined, 2000);
    TObserverData paris;
    paris.SetPlace("Paris (France)");
    paris.SetGeoLatitude(48.86 * Deg);
    paris.SetGeoLongitude(-2.35 * Deg);
    se.SetLocation(&paris);
    se.Show();
    se.SetYearStart(-1999);
    start = std::chrono::steady_clock::now();
    se.SearchEclipses();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("2,000 solar eclipses of one place listed in the shown dialog: %.3f s\n", seconds);
    EXPECT_EQ(se.CatNoList().size(), 2000u);
    se.Hide();
}

// ------------------------------------------------------------ against the canons

using tectest::CanonAngle;
using tectest::CanonRows;
using tectest::CatalogueDateText;

// For central eclipses (paths of 20 km and more) spread over the
// catalogue, a search from the eclipse's year at the canon's point of
// greatest eclipse lists it, with the Sun's altitude at maximum as the
// canon gives it and the canon's kind of central eclipse.  The point is moved by the difference between the
// canon's delta T and the program's, as the catalogue row's is.
TEST_F(LocationTable, SolarEclipsesOfOneLocationAgainstTheCanon)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no reference data";
    std::vector<std::vector<std::string>> central;
    for (auto& row : CanonRows("canon-solar-catalogue.csv"))
        // The canon gives the point to 0.1 degree (up to 6 km off): paths
        // narrower than 20 km cannot be hit from it reliably.
        if (row.size() >= 15 && std::string("TAH").find(row[6][0]) != std::string::npos &&
            std::atoi(row[11].c_str()) >= 5 && std::atoi(row[13].c_str()) >= 20)
            central.push_back(row);
    ASSERT_GT(central.size(), 1000u);
    TLocationSEEclipsesDlg dlg(nullptr);
    dlg.SetTimeShiftMode(tsmNone);
    int checked = 0;
    const std::size_t step = central.size() / 200;
    for (std::size_t i = 0; i < central.size() && checked < 200; i += step) {
        const auto& row = central[i];
        int year = 0;
        const std::string date = CatalogueDateText(row[1], year);
        if (year > 2999) continue;
        SCOPED_TRACE(date);
        ASSERT_TRUE(Form->CBE_SE->Locate("DT", db::TFieldValue(date))) << date;
        const int catNo = static_cast<int>(Form->CBE_SE->FieldByName("CatNo")->AsInteger());
        compute::TSolarEclipse se;
        se.ReadFromDataSet(Form->CBE_SE);
        const double lon = CanonAngle(row[10]) + 360 * (std::atof(row[3].c_str()) / 86400 - static_cast<double>(se.DeltaT()));
        TObserverData place;
        place.SetGeoLatitude(CanonAngle(row[9]) * Deg);
        place.SetGeoLongitude(lon * Deg);
        dlg.SetLocation(&place);
        dlg.SetYearStart(year);
        dlg.SetNumEvents(10);
        dlg.SearchEclipses();
        const auto& list = dlg.CatNoList();
        const auto at = std::find(list.begin(), list.end(), catNo);
        ASSERT_NE(at, list.end()) << "not listed";
        const int r = static_cast<int>(at - list.begin()) + 1;
        EXPECT_NEAR(std::stod(Lines(dlg.SG->Cells(6, r))[1]), std::atof(row[11].c_str()), 1.0);
        const std::string local = Lines(dlg.SG->Cells(3, r))[1];
        if (row[6][0] == 'H') { EXPECT_TRUE(local == "T" || local == "A") << local; }
        else EXPECT_EQ(local, std::string(1, row[6][0]));
        ++checked;
    }
    EXPECT_GE(checked, 190);
}

// For lunar eclipses spread over the catalogue the Moon stands in the
// zenith (above 88 degrees: the canon gives whole degrees) at greatest
// eclipse at the canon's zenith point, and the eclipse is not listed at
// the antipode.
TEST_F(LocationTable, LunarEclipsesOfOneLocationAgainstTheCanon)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no reference data";
    const auto rows = CanonRows("canon-lunar-catalogue.csv");
    ASSERT_GT(rows.size(), 10000u);
    TLocationLEEclipsesDlg dlg(nullptr);
    dlg.SetIncludePenumbral(true);
    int checked = 0;
    const std::size_t step = rows.size() / 200;
    for (std::size_t i = 0; i < rows.size() && checked < 200; i += step) {
        const auto& row = rows[i];
        int year = 0;
        const std::string date = CatalogueDateText(row[1], year);
        if (year > 2999) continue;
        SCOPED_TRACE(date);
        ASSERT_TRUE(Form->CBE_LE->Locate("DT", db::TFieldValue(date))) << date;
        const int catNo = static_cast<int>(Form->CBE_LE->FieldByName("CatNo")->AsInteger());
        compute::TLunarEclipse le;
        le.ReadFromDataSet(Form->CBE_LE);
        const double lat = CanonAngle(row[11]);
        const double lon = CanonAngle(row[12]) + 360 * (std::atof(row[3].c_str()) / 86400 - le.deltaT());
        for (bool antipode : {false, true}) {
            TObserverData place;
            place.SetGeoLatitude((antipode ? -lat : lat) * Deg);
            place.SetGeoLongitude((antipode ? (lon > 0 ? lon - 180 : lon + 180) : lon) * Deg);
            dlg.SetLocation(&place);
            dlg.SetYearStart(year);
            dlg.SetNumEvents(10);
            dlg.SearchEclipses();
            const auto& list = dlg.CatNoList();
            const auto at = std::find(list.begin(), list.end(), catNo);
            if (antipode) {
                EXPECT_EQ(at, list.end()) << "listed at the antipode";
                continue;
            }
            ASSERT_NE(at, list.end()) << "not listed";
            const int r = static_cast<int>(at - list.begin()) + 1;
            EXPECT_GT(std::stod(Lines(dlg.SG->Cells(8, r))[1]), 88.0);
        }
        ++checked;
    }
    EXPECT_GE(checked, 190);
}
