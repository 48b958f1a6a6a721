// A sample of the whole Five Millennium Canon of Solar Eclipses (Espenak &
// Meeus, NASA/TP-2006-214141), read from the published reference files:
// from each eclipse's Besselian elements the time and gamma of greatest
// eclipse, and for central eclipses its place, magnitude and central
// duration, against the canon's catalogue values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CanonFiles.h"
#include "TestPaths.h"
#include "compute/BesselSE.h"

using namespace compute;

namespace {

using tectest::SplitCsv;

long double Num(const std::string& s) { return std::stold(s); }

// "25.3N" -> 25.3, "104.1W" -> 104.1 (west positive), "10.8E" -> -10.8.
long double Angle(const std::string& s)
{
    const long double v = std::stold(s.substr(0, s.size() - 1));
    const char c = s.back();
    return (c == 'S' || c == 'E') ? -v : v;
}

struct TCanonEclipse {
    std::vector<long double> elements;   // besselian row: jd, t0, deltaT, x0 .. tanf2
    std::string type, duration;
    long double seconds = 0;             // TD seconds of day of greatest eclipse
    long double gamma = 0, magnitude = 0, lat = 0, lon = 0;
};

// Joins the two canon files by calendar date (year, month, day).
std::vector<TCanonEclipse> ReadCanon()
{
    std::map<std::string, std::vector<long double>> elements;
    std::ifstream bessel(tectest::SharedDataFile("canon-solar-besselian.csv"));
    std::string line;
    while (std::getline(bessel, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto f = SplitCsv(line);
        std::vector<long double> v;
        for (std::size_t i = 3; i < f.size(); ++i)
            if (f[i].find_first_not_of(' ') != std::string::npos)
                v.push_back(Num(f[i]));
        elements[std::to_string(std::stoi(f[0])) + "/" + std::to_string(std::stoi(f[1])) + "/" +
                 std::to_string(std::stoi(f[2]))] = v;
    }
    static const char* const months[12] = {"January", "February", "March", "April",
                                           "May", "June", "July", "August",
                                           "September", "October", "November", "December"};
    std::vector<TCanonEclipse> result;
    std::ifstream catalogue(tectest::SharedDataFile("canon-solar-catalogue.csv"));
    std::getline(catalogue, line);
    while (std::getline(catalogue, line)) {
        const auto f = SplitCsv(line);
        if (f.size() < 15)
            continue;
        std::stringstream date(f[1]);
        int year = 0, day = 0;
        std::string month;
        date >> year >> month >> day;
        const int m = static_cast<int>(std::find(months, months + 12, month) - months) + 1;
        const auto it = elements.find(std::to_string(year) + "/" + std::to_string(m) + "/" +
                                      std::to_string(day));
        if (it == elements.end())
            continue;
        TCanonEclipse e;
        e.elements = it->second;
        e.seconds = std::stoi(f[2].substr(0, 2)) * 3600 + std::stoi(f[2].substr(3, 2)) * 60 +
                    std::stoi(f[2].substr(6, 2));
        e.type = f[6];
        e.gamma = Num(f[7]);
        e.magnitude = Num(f[8]);
        e.lat = Angle(f[9]);
        e.lon = Angle(f[10]);
        e.duration = f[14];
        result.push_back(e);
    }
    return result;
}

// The eclipse object from a canon row of elements: jd, t0, deltaT, x0..x3,
// y0..y3, d0..d2, mu0..mu2, l1 0..2, l2 0..2, tan f1, tan f2.
void Load(TSolarEclipse& se, const TCanonEclipse& c)
{
    const auto& v = c.elements;
    const long double jd = v[0], t0 = v[1];
    // JD0: the day of greatest eclipse at hour t0 (TD).
    long double jd0 = std::floor(jd + 0.5L) - 0.5L + t0 / 24;
    if (jd0 - jd > 0.5L)
        jd0 -= 1;
    if (jd - jd0 > 0.5L)
        jd0 += 1;
    se.SetJD0(jd0);
    se.SetJDE(std::floor(jd + 0.5L) - 0.5L + c.seconds / 86400);
    se.SetDeltaT(v[2] / 86400);
    for (int i = 0; i < 4; ++i) {
        se.SetXe(i, v[3 + i]);
        se.SetYe(i, v[7 + i]);
    }
    for (int i = 0; i < 3; ++i) {
        se.Setde(i, v[11 + i]);
        se.SetL1e(i, v[17 + i]);
        se.SetL2e(i, v[20 + i]);
    }
    se.SetMe(0, v[14]);
    se.SetMe(1, v[15]);
    se.SetTanF1(v[23]);
    se.SetTanF2(v[24]);
}

long double ClosestApproach(const TSolarEclipse& se)
{
    long double t = se.JDE();
    auto g = [&](long double jd) { return se.X(jd) * se.dX(jd) + se.Y(jd) * se.dY(jd); };
    for (int i = 0; i < 20; ++i)
        t -= g(t) / ((g(t + 1e-4L) - g(t - 1e-4L)) / 2e-4L);
    return t;
}

} // namespace

TEST(Canon, SampleOfSolarEclipses)
{
    if (!tectest::HaveSharedData())
        GTEST_SKIP() << "published canon files not present";
    const std::vector<TCanonEclipse> canon = ReadCanon();
    ASSERT_GT(canon.size(), 11800u);

    int central = 0, partial = 0;
    for (std::size_t n = 0; n < canon.size(); n += 37) {
        const TCanonEclipse& c = canon[n];
        TSolarEclipse se;
        Load(se, c);
        const std::string where = "canon row " + std::to_string(n + 1) + " type " + c.type;

        // Greatest eclipse: the axis closest to the Earth's centre.  The
        // canon prints the time to the second and gamma to 4 decimals.
        const long double t = ClosestApproach(se);
        EXPECT_NEAR((t - se.JDE()) * 86400, 0, 1.0L) << where;
        const long double x = se.X(t), y = se.Y(t);
        EXPECT_NEAR(std::copysign(std::sqrt(x * x + y * y), y), c.gamma, 1e-4L) << where;

        const char kind = c.type[0];
        const bool nonCentral = c.type.size() > 1 && (c.type[1] == '+' || c.type[1] == '-');
        if (kind == 'P') {
            // Greatest eclipse of a partial eclipse lies on the Earth's
            // limb, the Sun on the horizon; the magnitude there is the
            // fraction covered in both reckonings.  The place is printed to
            // 0.1 degree, which moves the altitude by up to about as much.
            long double jd, magnitude, altitude;
            ASSERT_TRUE(se.GreatestEclipse(c.lat, c.lon, jd, magnitude, altitude)) << where;
            EXPECT_NEAR(magnitude, c.magnitude, 2e-4L) << where;
            EXPECT_NEAR(altitude, 0, 0.1L) << where;
            ++partial;
        }
        if (kind == 'P' || nonCentral)
            continue;
        ++central;
        // The place of greatest eclipse, printed to 0.1 degree.
        long double lat, lon, alt;
        ASSERT_TRUE(se.CurveOfCentralEclipse(t, lat, lon, alt)) << where;
        EXPECT_NEAR(lat, c.lat, 0.06L) << where;
        EXPECT_NEAR(std::remainder(lon - c.lon, 360.0L), 0, 0.06L / std::cos(lat * 0.0174533L))
            << where;
        // Magnitude there: our fraction of the Sun's diameter covered is
        // (1 + k)/2 for the canon's diameter ratio k (see the 2024 test;
        // 1.5e-4 systematic, 4 printed decimals, the rounded place).
        long double jd, magnitude, altitude;
        ASSERT_TRUE(se.GreatestEclipse(lat, lon, jd, magnitude, altitude)) << where;
        EXPECT_NEAR(2 * magnitude - 1, c.magnitude, 4e-4L) << where;
        // Central duration, printed to the second ("06m37s"); the contacts
        // converge to 0.0002 h, well inside that.
        // (An annular eclipse of magnitude 1.000 has no central phase.)
        if (c.duration.size() == 6 && c.duration[2] == 'm' && c.duration != "00m00s") {
            TSELocalCircumstances lc;
            lc.Latitude = lat;
            lc.Longitude = lon;
            ASSERT_TRUE(se.LocalCircumstances(lc)) << where;
            EXPECT_TRUE(lc.EclipseType == 'T' || lc.EclipseType == 'A') << where;
            const long double published =
                std::stoi(c.duration.substr(0, 2)) * 60 + std::stoi(c.duration.substr(3, 2));
            EXPECT_NEAR((lc.JD3 - lc.JD1) * 86400, published, 1.0L) << where;
        }
    }
    EXPECT_GT(central, 150);
    EXPECT_GT(partial, 80);
}
