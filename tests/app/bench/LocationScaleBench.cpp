// The location lists at their users' largest sizes and at a tenth: the
// location-table report prepared for 1,000 and 10,000 places, and 10,000
// and 100,000 places sorted by country (the list alone, the location
// database dialog, the main window's table); the operations a user starts
// on a list of 10,000 and 100,000 places.  Prints each time and the growth
// of the larger size over the smaller; never fails on speed.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../MainWindowFixture.h"
#include "app/EclipseMap.h"
#include "app/LocationsDlgs.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassPages.h"
#include "tests/common/BenchMode.h"

using namespace app;

namespace {

constexpr long double Deg = 3.14159265358979323846L / 180;

const char* const Countries[] = {"Germany", "USA", "Japan", "Brazil", "Kenya", "India", "France", "Chile",
                                 "Norway", "Egypt", "Peru", "Canada", "Mexico", "Spain", "Italy", "Greece"};

// n places spread over the path of 2024 Apr 08 and beyond, of many
// countries, named in no order.
void FillPlaces(TObserverDataList& list, int n)
{
    list.Clear();
    for (int i = 0; i < n; ++i) {
        auto* o = new TObserverData;
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        o->SetPlace("Place " + std::to_string(h % 1000003) + " (" + Countries[h % 16] + ")");
        o->SetGeoLatitude((25 + (i % 40) * 0.5) * Deg);
        o->SetGeoLongitude((70 + (i / 40 % 40) * 1.0) * Deg);
        o->SetStdTimeZone(-18000);
        list.Add(o);
    }
}

double Seconds(const std::function<void()>& step)
{
    const auto t0 = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Report(const char* what, int small, double smallSeconds, int large, double largeSeconds)
{
    if (tectest::QuickBench()) {
        std::printf("[ bench    ] %-44s %7d: %8.3f s\n", what, small, smallSeconds);
        return;
    }
    std::printf("[ bench    ] %-44s %7d: %8.3f s  %7d: %8.3f s  growth %5.1fx for %dx the size\n", what, small,
                smallSeconds, large, largeSeconds, largeSeconds / std::max(smallSeconds, 1e-9), large / small);
}

// A map (the 1920-px map unless given) showing n places (20,000 unless
// given) spread over it, named by unit repeated to about bytes (990 unless
// given) and their number, painted part by part into a window the way the
// paint box paints it.
struct TManyNamesMap {
    TEclipseMap Map;
    TObserverDataList List;
    std::string Name;
    gui::TFont Font;
    gui::TBitmap Window;

    explicit TManyNamesMap(const std::string& unit, int n = 20000, std::size_t bytes = 990,
                           const TMapData* data = nullptr)
    {
        // A quick run only shows that the benchmark runs: a twentieth of the places.
        if (tectest::QuickBench()) n = std::max(1, n / 20);
        while (Name.size() + unit.size() <= bytes) Name += unit;
        if (data) Map.MapData = *data;
        Map.LoadMap();
        Map.Settings.Flags[slotLocations] = Map.Settings.Flags[slotLocationNames] = true;
        for (int i = 0; i < n; ++i) {
            auto* o = new TObserverData;
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            o->SetPlace(Name + std::to_string(i) + " (C)");
            o->SetGeoLatitude((static_cast<int>(h % 140) - 70) * Deg);
            o->SetGeoLongitude((static_cast<int>(h / 140 % 360) - 180) * Deg);
            List.Add(o);
        }
        Window.SetSize(Map.MapData.Width, Map.MapData.Height);
    }
    void Paint(const gui::TRect& part)
    {
        Window.Canvas()->Font()->Assign(&Font);
        Window.Canvas()->SelectClipRgn(nullptr);
        Window.Canvas()->IntersectClipRect(part);
        Map.PaintMap(*Window.Canvas(), &List);
    }
    // The paint of part on the GUI thread (the map and markers, the names
    // when their layer is drawn), then the seconds until the location
    // thread has drawn the layer it asked for, which a second paint shows.
    double PaintAndLayer(const gui::TRect& part, double& layerSeconds)
    {
        const double paint = Seconds([&] { Paint(part); });
        layerSeconds = Seconds([&] { Map.FinishLocationLayer(); });
        Paint(part);
        return paint;
    }
    // Seconds the GUI thread paints an 800 x 600 view with its top-left at
    // (x, y) (LayerSeconds: until its names are drawn), and the slowest of
    // five 16-px steps to its right; the most names laid out in one step.
    double FirstView(int x = 400, int y = 200)
    {
        return PaintAndLayer({x, y, x + 800, y + 600}, LayerSeconds);
    }
    double WorstScrollStep(int x = 400, int y = 200)
    {
        const TLocationLabels& labels = Map.LocationLayer().Labels();
        double worst = 0;
        WorstStepLayer = 0;
        MostLaidOutInAStep = 0;
        for (int step = 0; step < 5; ++step) {
            const long long made = labels.Made();
            const int left = x + 800 + 16 * step;
            double layer = 0;
            worst = std::max(worst, PaintAndLayer({left, y, left + 16, y + 600}, layer));
            WorstStepLayer = std::max(WorstStepLayer, layer);
            MostLaidOutInAStep = std::max(MostLaidOutInAStep, labels.Made() - made);
        }
        return worst;
    }
    double LayerSeconds = 0, WorstStepLayer = 0;
    long long MostLaidOutInAStep = 0;
};

class LocationScale : public apptest::MainWindow {
protected:
    int CatNo(const std::string& date)
    {
        if (!Form->CBE_SE->Locate("DT", db::TFieldValue(date))) ADD_FAILURE() << "no eclipse of " << date;
        return static_cast<int>(Form->CBE_SE->FieldByName("CatNo")->AsInteger());
    }
};

} // namespace

TEST_F(LocationScale, TableReportPreparedFor1kAnd10kPlaces)
{
    ASSERT_TRUE(Form->SelectCatalogueEntry(etSolarEclipse, CatNo("2024 Apr 08")));
    RunIdle();
    double seconds[2] = {};
    const int sizes[2] = {1000, 10000};
    for (int k = 0; k < tectest::BenchSizes(2); ++k) {
        FillPlaces(Form->LocationList(), sizes[k]);
        const double fill = Seconds([&] { Form->FillLocationTable(); });
        seconds[k] = Seconds([&] {
            Form->SetUpLocationReport();
            ASSERT_TRUE(Form->qlrReport->PrepareReport());
        });
        std::printf("[ bench    ] %d places: table filled in %.3f s, report of %d pages prepared in %.3f s\n", sizes[k],
                    fill, Form->qlrReport->PreviewPages()->GetCount(), seconds[k]);
    }
    Report("location table report prepared", sizes[0], seconds[0], sizes[1], seconds[1]);
}

TEST_F(LocationScale, PlacesSortedByCountryAt10kAnd100k)
{
    const int sizes[2] = {10000, 100000};
    double list[2] = {}, dialog[2] = {}, window[2] = {};
    for (int k = 0; k < tectest::BenchSizes(2); ++k) {
        TObserverDataList places("SE");
        FillPlaces(places, sizes[k]);
        list[k] = Seconds([&] { places.SortList("Country"); });
        for (int i = 1; i < places.Count(); ++i) {
            std::string n1, c1, n2, c2;
            TObserverDataList::SplitPlaceCountry(places.Items(i - 1)->Place(), n1, c1);
            TObserverDataList::SplitPlaceCountry(places.Items(i)->Place(), n2, c2);
            ASSERT_LE(rtl::AnsiCompareText(c1 + n1, c2 + n2), 0) << i;
        }
        TLocationsDlg dlg(nullptr);
        FillPlaces(places, sizes[k]);
        dlg.SetLocationList(places);
        dialog[k] = Seconds([&] { dlg.SortBy("Country"); });
        FillPlaces(Form->LocationList(), sizes[k]);
        Form->FillLocationTable();
        window[k] = Seconds([&] { Form->LocationsSort("Country"); });
    }
    Report("list sorted by country", sizes[0], list[0], sizes[1], list[1]);
    Report("location database dialog sorted by country", sizes[0], dialog[0], sizes[1], dialog[1]);
    Report("main window's table sorted by country", sizes[0], window[0], sizes[1], window[1]);
}

// The main window's map with 20,000 places of 1,000-byte names: the
// first paint, a repaint with nothing changed (the mean of five) and a
// repaint after one place was renamed.
TEST_F(LocationScale, MapRepaintWith20kLongPlaceNames)
{
    Form->SetBounds(40, 40, 720, 520);
    apptest::ShowManyLongNamedPlaces(*Form);
    TObserverDataList& list = Form->LocationList();
    auto paint = [&] {
        Form->Invalidate();
        ASSERT_TRUE(Form->GetImage());
    };
    const double first = Seconds(paint);
    const double again = Seconds([&] {
        for (int k = 0; k < 5; ++k) paint();
    }) / 5;
    list[100]->SetPlace("Renamed (USA)");
    const double renamed = Seconds(paint);
    std::printf("[ bench    ] map paint, 20000 places of 1000 bytes: first %.3f s, repaint %.3f s, "
                "after a rename %.3f s\n", first, again, renamed);
}

// The map of 20,000 places with names of about 1,000 bytes in Latin, in
// Arabic and with combining marks, scrolled 16 pixels at a time in an
// 800 x 600 view: the first view and the slowest of five steps.
TEST_F(LocationScale, MapScrollStepsWith20kLongNamesOfEachScript)
{
    const struct {
        const char* What;
        std::string Unit;
    } scripts[] = {
        {"latin", "Stadt am Fluss "},
        {"arabic", "\u0627\u0644\u0645\u0645\u0644\u0643\u0629 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "},
        {"cyrillic with marks", "\u0430\u0301\u0431\u0483 "},
        {"cjk", "\u6771\u4EAC\u90FD\u5343\u4EE3\u7530\u533A "},
    };
    for (const auto& k : scripts) {
        TManyNamesMap m(k.Unit);
        const double first = m.FirstView();
        const double worst = m.WorstScrollStep();
        std::printf("[ bench    ] map of %d places, %-20s names of %zu bytes: first view %.3f s (names %.3f s), "
                    "worst 16-px scroll step %.3f s (names %.3f s)\n", m.List.Count(), k.What, m.Name.size(), first,
                    m.LayerSeconds, worst, m.WorstStepLayer);
    }
}

// The map of 20,000 places whose names of about 1,000 bytes alternate the
// writing direction word by word, in an 800 x 600 view: the first view,
// the slowest of five 16-px scroll steps, the map recentred on 120 W and
// back, the names laid out for each; the memory the kept names take.
TEST_F(LocationScale, MapOf20kNamesAlternatingDirection)
{
    TManyNamesMap m("\u05D0\u05D1 ab 1 ");
    const TLocationLabels& labels = m.Map.LocationLayer().Labels();
    const double first = m.FirstView();
    const long long made1 = labels.Made();
    const double worst = m.WorstScrollStep();
    double recentred[2] = {};
    long long laidOut[2] = {};
    int k = 0;
    for (const TResourceMapMode mode : {rmm120W, rmmNormal}) {
        const long long made = labels.Made();
        m.Map.ResourceMapMode = mode;
        m.Map.LoadMap();
        recentred[k] = m.FirstView();
        laidOut[k++] = labels.Made() - made;
    }
    std::printf("[ bench    ] map of %d places, names alternating direction: first view %.3f s (%lld names "
                "laid out), worst 16-px step %.3f s; recentred on 120 W %.3f s (%lld laid out), back %.3f s "
                "(%lld laid out)\n",
                m.List.Count(), first, made1, worst, recentred[0], laidOut[0], recentred[1], laidOut[1]);
    const double mb = 1 << 20;
    m.Map.MapPicture(&m.List);
    std::printf("[ bench    ] names kept after a picture of the whole map: %.1f MB (budget %.0f MB)\n",
                static_cast<double>(labels.KeptBytes()) / mb, static_cast<double>(labels.Budget()) / mb);
}

// The document's limit of places, 100,000, with names of 400 bytes that
// reach across most of the 1920-px map, and 20,000 names of 990 bytes on
// the wide standard map: the first 800 x 600 view, the slowest of five
// 16-px scroll steps, the names laid out, the memory the kept names take.
TEST_F(LocationScale, MapScrollStepsAtThePlaceLimit)
{
    const struct {
        const char* What;
        int N;
        std::size_t Bytes;
        const TMapData* Data;
    } shapes[] = {
        {"1920-px map", 100000, 400, nullptr},
        {"wide map", 20000, 990, &StandardMapData},
    };
    for (const auto& k : shapes) {
        TManyNamesMap m("il ", k.N, k.Bytes, k.Data);
        const TLocationLabels& labels = m.Map.LocationLayer().Labels();
        const int x = k.Data ? m.Map.MapData.Width / 2 - 800 : 400, y = k.Data ? m.Map.MapData.Height / 2 - 300 : 200;
        const double first = m.FirstView(x, y);
        const long long made = labels.Made();
        const double worst = m.WorstScrollStep(x, y);
        std::printf("[ bench    ] %s, %d places of %zu bytes: first view %.3f s, names %.3f s (%lld laid out), worst "
                    "16-px step %.3f s, names %.3f s (at most %lld laid out in one step), kept %.1f MB of %.0f MB\n",
                    k.What, m.List.Count(), m.Name.size(), first, m.LayerSeconds, made, worst, m.WorstStepLayer,
                    m.MostLaidOutInAStep,
                    static_cast<double>(labels.KeptBytes()) / (1 << 20), static_cast<double>(labels.Budget()) / (1 << 20));
    }
}

// The first paint of an 800 x 600 view of the 1920-px map with 10,000 and
// 100,000 places of 400-byte names (most reaching the view from its left),
// plain Latin, Latin beyond Latin-1 (Romanian, Vietnamese, typographic
// signs), Cyrillic and Chinese: its time, the names laid out, the glyphs shaped for them and the
// texts shaped (learning included); the picture of the whole map that
// printing and export draw.
TEST_F(LocationScale, MapFirstPaintAt10kAnd100kPlaces)
{
    const struct {
        const char* What;
        const char* Unit;
    } kinds[] = {
        {"plain latin", "il "},
        {"romanian", "\u0219i \u021Ba "},
        {"vietnamese", "Th\u1ED1 \u01B0 "},
        {"apostrophe, dash", "d\u2019i \u2013 "},
        {"cyrillic", "\u0438\u043B \u0418\u043B "},
        {"chinese", "\u6771\u4EAC "},
    };
    const int sizes[2] = {10000, 100000};
    for (const auto& kind : kinds) {
        double first[2] = {}, layer[2] = {};
        for (int k = 0; k < tectest::BenchSizes(2); ++k) {
            TManyNamesMap m(kind.Unit, sizes[k], 400);
            const TLocationLayerWorker& worker = m.Map.LocationWorker();
            const TLocationLayerWorker::TTextCounts before = worker.Counts();
            const long long drawnHere = gui::GlyphsDrawnFromLines() + gui::GlyphsShapedForDrawing();
            first[k] = m.FirstView();
            layer[k] = m.LayerSeconds;
            const TLocationLayerWorker::TTextCounts after = worker.Counts();
            std::printf("[ bench    ] %s, %d places of 400 bytes: first paint %.3f s (%lld glyphs shaped or drawn "
                        "by it), names %.3f s: %lld laid out, %lld glyphs shaped in %lld texts, %lld glyphs drawn\n",
                        kind.What, m.List.Count(), first[k], gui::GlyphsDrawnFromLines() + gui::GlyphsShapedForDrawing() - drawnHere,
                        layer[k], m.Map.LocationLayer().Labels().Made(), after.GlyphsShaped - before.GlyphsShaped,
                        after.TextsShaped - before.TextsShaped, after.GlyphsDrawn - before.GlyphsDrawn);
            // The same view's locations drawn on the painting thread, as every paint drew them before.
            TLocationLayer here;
            const TEclipseMap& map = m.Map;
            const double painted = Seconds([&] {
                here.Compose(map.Map(), map.MapChanges(), m.Font, {400, 200, 1200, 800}, map.Overlays(&m.List));
            });
            std::printf("[ bench    ] %s, %d places of 400 bytes: the view drawn on the painting thread %.3f s\n",
                        kind.What, m.List.Count(), painted);
            const double picture = Seconds([&] { m.Map.MapPicture(&m.List); });
            std::printf("[ bench    ] %s, %d places of 400 bytes: picture of the whole map (print, export) %.3f s, "
                        "%lld glyphs drawn\n", kind.What, m.List.Count(), picture,
                        worker.Counts().GlyphsDrawn - after.GlyphsDrawn);
        }
        Report((std::string("map's first paint, 400-byte names, ") + kind.What).c_str(), sizes[0], first[0], sizes[1],
               first[1]);
        Report((std::string("map's names drawn, 400-byte names, ") + kind.What).c_str(), sizes[0], layer[0], sizes[1],
               layer[1]);
    }
}

// A document of 10,000 and of 100,000 places opened as the user opens it:
// read, applied, the table filled and the map computed.
TEST_F(LocationScale, DocumentOpenedAt10kAnd100kPlaces)
{
    const int sizes[2] = {10000, 100000};
    double opened[2] = {};
    for (int k = 0; k < tectest::BenchSizes(2); ++k) {
        FillPlaces(Form->LocationList(), sizes[k]);
        const std::string doc = H("open" + std::to_string(k) + ".sec");
        Dialogs->FileAnswers.push_back({true, doc});
        Form->Action("actFileSaveAs")->Execute();
        Form->LocationList().Clear();
        Form->FillLocationTable();
        Dialogs->MessageAnswers.push_back(gui::mrNo);
        Dialogs->FileAnswers.push_back({true, doc});
        opened[k] = Seconds([&] {
            Form->Action("actFileOpen")->Execute();
            RunIdle();
        });
        EXPECT_EQ(Form->LocationList().Count(), sizes[k]);
    }
    Report("document opened (read, table, map)", sizes[0], opened[0], sizes[1], opened[1]);
}

// The database dialog's find box typed into letter by letter at 10,000
// and 100,000 places of 1,000-byte names: the slowest keystroke and all of
// them, the text matching fewer places with each letter and at last none.
TEST_F(LocationScale, FindBoxKeystrokesAt10kAnd100kPlaces)
{
    const int sizes[2] = {10000, 100000};
    double slowest[2] = {0, 0}, all[2] = {0, 0};
    for (int k = 0; k < tectest::BenchSizes(2); ++k) {
        TObserverDataList places("Database");
        for (int i = 0; i < sizes[k]; ++i) {
            auto* o = new TObserverData;
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            o->SetPlace("Place " + std::to_string(h % 1000003) + " " + std::string(980, 'a') + " (C)");
            places.Add(o);
        }
        std::filesystem::remove(LocationsFile);
        TLocationsDlg dlg(nullptr);
        dlg.SetLocationList(places);
        dlg.Show();
        std::string typed;
        for (const char c : std::string("Place 12x")) {
            typed += c;
            const double t = Seconds([&] { dlg.EFind->SetText(typed); });
            slowest[k] = std::max(slowest[k], t);
            all[k] += t;
        }
        dlg.Hide();
    }
    Report("find box: slowest keystroke (1,000-byte names)", sizes[0], slowest[0], sizes[1], slowest[1]);
    Report("find box: 9 keystrokes (1,000-byte names)", sizes[0], all[0], sizes[1], all[1]);
}

namespace location_scale_bench {

// Runs queued work on the modal dialog that opens next: select every row
// of the location database and confirm.
void ConfirmAllOfTheDatabase()
{
    gui::QueueInMainThread([] {
        auto* dlg = dynamic_cast<TLocationsDlg*>(gui::Screen->ActiveForm());
        if (!dlg) return;
        dlg->SG->SetSelection(gui::TGridRect{0, 1, 4, dlg->SG->RowCount() - 1});
        dlg->OKBtn->Click();
        dlg->SetModalResult(gui::mrOk);
    });
}

} // namespace location_scale_bench

// The operations a user starts on a large list, each timed whole at a
// tenth of the largest size and at the largest: the database dialog
// (open, import, search, delete) and the main window (open, save, add from
// the database, document save and open, clear, the map's repaint).
TEST_F(LocationScale, UserOperationsAt10kAnd100kPlaces)
{
    using namespace location_scale_bench;
    const int sizes[2] = {10000, 100000};
    std::vector<std::pair<std::string, std::array<double, 2>>> rows;
    auto time = [&](int k, const std::string& what, const std::function<void()>& step) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == what; });
        if (it == rows.end()) it = rows.insert(rows.end(), {what, {0, 0}});
        it->second[k] = Seconds(step);
    };
    for (int k = 0; k < tectest::BenchSizes(2); ++k) {
        const int n = sizes[k];
        const std::string list = H("places.loc");
        {
            TObserverDataList places("L");
            FillPlaces(places, n);
            time(k, "location list written (SaveToFile)", [&] { places.SaveToFile(list); });
            TObserverDataList read;
            time(k, "location list read (ReadFromFile)", [&] { read.ReadFromFile(list); });
        }
        std::filesystem::remove(LocationsFile);
        auto dlg = std::make_unique<TLocationsDlg>(nullptr);
        Dialogs->FileAnswers.push_back({true, list});
        time(k, "database dialog: Import", [&] { dlg->MIImport->Click(); });
        dlg->Show();
        time(k, "database dialog: search without a match", [&] { dlg->EFind->SetText("Zzz"); });
        dlg->SG->SetRow(dlg->SG->RowCount() - 1);
        Dialogs->MessageAnswers.clear();  // none left from the last size
        Dialogs->MessageAnswers.push_back(gui::mrYes);
        time(k, "database dialog: delete one place", [&] { dlg->MIDeleteClick(); });
        dlg->Hide();
        dlg.reset();
        time(k, "database dialog: opened (database read)", [&] { dlg = std::make_unique<TLocationsDlg>(nullptr); });
        time(k, "database dialog: list shown again (RefreshGrid)", [&] { dlg->RefreshGrid(); });
        dlg.reset();

        Form->LocationList().Clear();
        Form->FillLocationTable();
        Dialogs->FileAnswers.push_back({true, list});
        time(k, "main window: open location list", [&] { Form->Action("actLocationsOpenList")->Execute(); });
        time(k, "main window: map repaint", [&] { Form->Repaint(); });
        time(k, "main window: location table filled", [&] { Form->FillLocationTable(); });
        Dialogs->FileAnswers.push_back({true, H("saved.loc")});
        time(k, "main window: save location list", [&] { Form->Action("actLocationsSaveList")->Execute(); });
        const std::string doc = H("places.sec");
        Dialogs->FileAnswers.push_back({true, doc});
        time(k, "main window: document saved as", [&] { Form->Action("actFileSaveAs")->Execute(); });
        Dialogs->MessageAnswers.push_back(gui::mrNo);
        Dialogs->FileAnswers.push_back({true, doc});
        time(k, "main window: document opened", [&] {
            Form->Action("actFileOpen")->Execute();
            RunIdle();
        });
        time(k, "main window: clear location table", [&] { Form->Action("actLocationsClear")->Execute(); });
        Form->LocationsDlg = nullptr;
        ConfirmAllOfTheDatabase();
        time(k, "main window: add all from database", [&] { Form->Action("actLocationsAddFromDatabase")->Execute(); });
        std::printf("[ bench    ] %d places in the main list after adding from the database\n",
                    Form->LocationList().Count());
    }
    for (const auto& [what, s] : rows) Report(what.c_str(), sizes[0], s[0], sizes[1], s[1]);
}
