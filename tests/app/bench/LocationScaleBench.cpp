// The location lists at their users' largest sizes and at a tenth: the
// location-table report prepared for 1,000 and 10,000 places, and 10,000
// and 100,000 places sorted by country (the list alone, the location
// database dialog, the main window's table).  Prints each time and the
// growth of the larger size over the smaller; never fails on speed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>

#include "../MainWindowFixture.h"
#include "app/LocationsDlgs.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassPages.h"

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
    std::printf("[ bench    ] %-44s %7d: %8.3f s  %7d: %8.3f s  growth %5.1fx for %dx the size\n", what, small,
                smallSeconds, large, largeSeconds, largeSeconds / std::max(smallSeconds, 1e-9), large / small);
}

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
    for (int k = 0; k < 2; ++k) {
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
    for (int k = 0; k < 2; ++k) {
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
