// The eclipse maps of eclipses spread over five millennia against the
// published canons: the path of a central solar eclipse passes its
// point of greatest eclipse and never its antipode; a lunar eclipse is
// seen whole where the Moon stands in the zenith at greatest eclipse and
// not at all at the antipode.  The canon's points are moved by the
// difference between the canon's delta T and the catalogue row's, as the
// row's own point is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MapTestUtil.h"
#include "CanonFiles.h"
#include "TestPaths.h"
#include "app/EclipseMap.h"
#include "app/MapImages.h"
#include "app/MapView.h"

using namespace app;
using tectest::CanonAngle;
using tectest::CanonRows;
using tectest::CatalogueDateText;
using maptest::PixelAt;

namespace {

double Antipode(double lon) { return lon > 0 ? lon - 180 : lon + 180; }

// Pixels of the given colours on a ring of radii 10..14 around a place:
// outside the marker of greatest eclipse (8 pixels) and mostly outside its
// caption (to the right).
int OnRing(const TEclipseMap& m, double lat, double lon, gui::TColor a, gui::TColor b)
{
    int x = 0, y = 0;
    EXPECT_TRUE(m.GeoToPixel(lat, lon, x, y));
    int n = 0;
    for (int dy = -14; dy <= 14; ++dy)
        for (int dx = -14; dx <= 14; ++dx) {
            const int r2 = dx * dx + dy * dy, px = x + dx, py = y + dy;
            if (r2 < 100 || r2 > 196 || px < 0 || py < 0 || px >= m.MapData.Width || py >= m.MapData.Height) continue;
            const gui::TColor c = PixelAt(m.Map(), px, py);
            n += c == a || c == b;
        }
    return n;
}

} // namespace

TEST(MapCanon, SolarPathsPassThePointOfGreatestEclipse)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no reference data";
    compute::SetEclipseAccuracy(false);
    std::vector<std::vector<std::string>> central;
    // Wide paths with the Sun well up, away from the poles, where the
    // general map is not stretched.
    for (auto& row : CanonRows("canon-solar-catalogue.csv"))
        if (row.size() >= 15 && std::string("TAH").find(row[6][0]) != std::string::npos &&
            std::atoi(row[11].c_str()) >= 30 && std::atoi(row[13].c_str()) >= 150 &&
            std::abs(CanonAngle(row[9])) < 60)
            central.push_back(row);
    ASSERT_GT(central.size(), 1000u);
    int checked = 0;
    for (std::size_t i = 0; i < central.size(); i += central.size() / 8) {
        const auto& row = central[i];
        int year = 0;
        const std::string date = CatalogueDateText(row[1], year);
        if (year > 2999) continue;
        SCOPED_TRACE(date);
        auto see = maptest::SolarEclipse(date);
        ASSERT_TRUE(see);
        const double lat = CanonAngle(row[9]);
        const double lon = CanonAngle(row[10]) + 360 * (std::atof(row[3].c_str()) / 86400 - static_cast<double>(see->DeltaT()));
        TBasicMapHost host;
        TEclipseMap m(&host);
        m.MapData = GeneralMapData;
        m.Settings = DefaultMapDrawSettings(GeneralMapData);
        m.ResourceMapMode = ResourceMapModeFor(see->MELon());
        m.CalculateSolarEclipseMap(*see);
        ASSERT_EQ(host.Status(), stCalculated);
        const gui::TColor path = m.Settings.Colors[slotPath], line = m.Settings.Colors[slotCentralLine];
        EXPECT_GT(OnRing(m, lat, lon, path, line), 3);
        EXPECT_EQ(OnRing(m, -lat, Antipode(lon), path, line), 0);
        ++checked;
    }
    EXPECT_GE(checked, 7);
    compute::SetEclipseAccuracy(true);
}

TEST(MapCanon, LunarEclipsesAreSeenWholeUnderTheMoon)
{
    if (!tectest::HaveSharedData()) GTEST_SKIP() << "no reference data";
    const auto rows = CanonRows("canon-lunar-catalogue.csv");
    ASSERT_GT(rows.size(), 10000u);
    int checked = 0;
    for (std::size_t i = 0; i < rows.size(); i += rows.size() / 8) {
        const auto& row = rows[i];
        int year = 0;
        const std::string date = CatalogueDateText(row[1], year);
        if (year > 2999) continue;
        SCOPED_TRACE(date);
        auto lee = maptest::LunarEclipse(date);
        ASSERT_TRUE(lee);
        const double lat = CanonAngle(row[11]);
        const double lon = CanonAngle(row[12]) + 360 * (std::atof(row[3].c_str()) / 86400 - lee->deltaT());
        TBasicMapHost host;
        TEclipseMap m(&host);
        m.MapData = GeneralMapData;
        m.Settings = DefaultMapDrawSettings(GeneralMapData);
        m.Settings.LEShadingIntensity = {0, 20, 40, 60, 80, 90, 100};
        m.Settings.Flags[slotLunarLabels] = false;  // no marker over the zenith
        m.ResourceMapMode = ResourceMapModeFor(lee->MELon());
        m.CalculateLunarEclipseMap(*lee);
        ASSERT_EQ(host.Status(), stCalculated);
        gui::TBitmap clean;
        TMapData d = m.MapData;
        LoadMapPicture(d, m.ResourceMapMode, false, clean);
        int x = 0, y = 0;
        ASSERT_TRUE(m.GeoToPixel(lat, lon, x, y));
        // The canon gives whole degrees: a few pixels around the point.
        for (int dx = -3; dx <= 3; ++dx) EXPECT_EQ(PixelAt(m.Map(), x + dx, y), PixelAt(clean, x + dx, y)) << dx;
        ASSERT_TRUE(m.GeoToPixel(-lat, Antipode(lon), x, y));
        for (int dx = -3; dx <= 3; ++dx) EXPECT_EQ(PixelAt(m.Map(), x + dx, y), gui::clBlack) << dx;
        ++checked;
    }
    EXPECT_GE(checked, 7);
}
