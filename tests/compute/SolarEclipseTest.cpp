// Solar eclipses from Besselian elements: catalogue row, greatest eclipse,
// central line, path limits, curves of equal magnitude and local
// circumstances, against the Five Millennium Canon (Espenak & Meeus,
// NASA/TP-2006-214141) and its published local circumstances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CanonEclipses.h"
#include "compute/AstroBase.h"
#include "compute/BesselSE.h"
#include "compute/DatesAndTimes.h"

namespace solar_eclipse_test {

using namespace compute;
using tectest::JD;

namespace {

long double Seconds(long double days) { return days * 86400; }

// An eclipse loaded from its catalogue row, with delta T set to the value
// the published circumstances were computed with.
struct TLoadedEclipse {
    explicit TLoadedEclipse(const tectest::TSolarRow& row, long double deltaTSeconds)
    {
        tectest::ReadRow(SE, row);
        SE.SetDeltaT(deltaTSeconds / 86400);
    }
    TSolarEclipse SE;
};

// The instant the shadow axis passes closest to the Earth's centre (the
// canon's greatest eclipse): the root of x dx + y dy by Newton steps with
// a numerical derivative, on the elements alone.
long double AxisClosestApproach(const TSolarEclipse& se)
{
    long double t = se.JDE();
    auto g = [&](long double jd) { return se.X(jd) * se.dX(jd) + se.Y(jd) * se.dY(jd); };
    for (int i = 0; i < 20; ++i) {
        const long double h = 1e-4L;
        const long double slope = (g(t + h) - g(t - h)) / (2 * h);
        t -= g(t) / slope;
    }
    return t;
}

// Geocentric position (km) of a point on the reference ellipsoid.
struct TVec {
    long double x, y, z;
};
TVec OnEllipsoid(long double latDeg, long double lonDeg)
{
    const long double a = 6378.14L, e2 = 0.006694385L;
    const long double phi = latDeg * 0.017453292519943295769L, lam = lonDeg * 0.017453292519943295769L;
    const long double N = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    return {N * std::cos(phi) * std::cos(lam), N * std::cos(phi) * std::sin(lam),
            N * (1 - e2) * std::sin(phi)};
}

long double DistanceToPolyline(const TVec& p, const std::vector<TVec>& line)
{
    long double best = 1e30L;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const TVec& a = line[i];
        const TVec& b = line[i + 1];
        const TVec ab{b.x - a.x, b.y - a.y, b.z - a.z}, ap{p.x - a.x, p.y - a.y, p.z - a.z};
        long double s = (ab.x * ap.x + ab.y * ap.y + ab.z * ap.z) / (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
        s = std::clamp(s, 0.0L, 1.0L);
        const TVec q{a.x + s * ab.x - p.x, a.y + s * ab.y - p.y, a.z + s * ab.z - p.z};
        best = std::min(best, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
    }
    return best;
}

// The width of the total/annular path at a point of the central line: the
// distances from the point to the two limit lines, each traced over two
// degrees of longitude and measured as chords (chords and arcs differ by
// less than 2 m at 200 km).
long double PathWidthKm(const TSolarEclipse& se, long double lat, long double lon)
{
    const TVec centre = OnEllipsoid(lat, lon);
    long double width = 0;
    for (int signum : {-1, 1}) {
        std::vector<TVec> line;
        for (long double l = lon - 1; l <= lon + 1; l += 0.02L) {
            TCurveData data;
            if (se.LimitsOfPathOfTotalOrAnnularPhase(l, signum, data))
                line.push_back(OnEllipsoid(data.Latitude1, l));
        }
        EXPECT_GT(line.size(), 90u);
        width += DistanceToPolyline(centre, line);
    }
    return width;
}

} // namespace

TEST(SolarEclipse, ReadsTheCatalogueRow)
{
    const tectest::TSolarRow row = tectest::Solar20240408();
    auto ds = tectest::SolarDataSet(row);
    TSolarEclipse se;
    EXPECT_EQ(se.EclipseType(), "N");
    se.ReadFromDataSet(ds.get());
    EXPECT_EQ(se.CatNo(), 9561);
    EXPECT_EQ(se.Saros(), 139);
    EXPECT_EQ(se.Lunation(), 300);
    EXPECT_EQ(se.T0(), 18);
    EXPECT_EQ(se.DT(), "2024 Apr 08");
    EXPECT_EQ(se.EclipseType(), "T");
    EXPECT_EQ(se.JDE(), row.JDE);
    EXPECT_EQ(se.JD0(), row.JD0);
    EXPECT_EQ(se.TanF2(), row.TanF2);
    // Delta T is the program's own model; the catalogue's moves the point
    // of greatest eclipse by 360 degrees per day of difference.
    EXPECT_EQ(se.DeltaT(), DeltaT(row.JDE));
    EXPECT_NEAR(se.ddT(), 74.0L / 86400 - se.DeltaT(), 1e-15);
    EXPECT_NEAR(se.MELon(), 104.12775 + 360 * se.ddT(), 1e-9);
    EXPECT_NEAR(se.MELat(), 25.28945, 1e-12);
    // The elements at T0 and one hour later.
    EXPECT_EQ(se.X(row.JD0), row.X[0]);
    EXPECT_EQ(se.dY(row.JD0), row.Y[1]);
    EXPECT_NEAR(se.M(row.JD0 + 1.0L / 24), 89.59122L + 15.00408L, 1e-9L);
    EXPECT_NEAR(se.L2(row.JD0 + 1.0L / 24), -0.010272L + 0.0000615L - 0.0000127L, 1e-12L);
    EXPECT_EQ(se.de(1), 0.014844L);
    EXPECT_EQ(se.Me(1), 15.00408L);
}

TEST(SolarEclipse, MissingColumnRaisesTheDataSetErrorAndKeepsTheEclipse)
{
    // A row of another eclipse whose last column is missing: the error is
    // the data set's, and the eclipse read before stays whole.
    tectest::TSolarRow other = tectest::Solar20240408();
    other.CatNo = 1;
    other.JDE += 100;
    other.X[0] = 9;
    auto full = tectest::SolarDataSet(other);
    db::TMemDataSet partial;
    std::vector<db::TFieldValue> values;
    for (int i = 0; i < full->FieldCount(); ++i) {
        db::TField* field = full->Fields(i);
        if (field->FieldName() == "TanF2")
            continue;
        partial.AddFieldDef(field->FieldName(), field->DataType(), field->Size());
        values.push_back(field->Value());
    }
    partial.AppendRecord(values);
    partial.Open();
    const tectest::TSolarRow row = tectest::Solar20240408();
    TSolarEclipse se;
    tectest::ReadRow(se, row);
    EXPECT_THROW(se.ReadFromDataSet(&partial), db::EDatabaseError);
    EXPECT_EQ(se.CatNo(), 9561);
    EXPECT_EQ(se.JDE(), row.JDE);
    EXPECT_EQ(se.Xe(0), row.X[0]);
    EXPECT_EQ(se.DeltaT(), DeltaT(row.JDE));
}

TEST(SolarEclipse, ElementIndexesOutsideTheirArraysRaise)
{
    TSolarEclipse se;
    auto message = [](auto f) {
        try {
            f();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { se.SetXe(4, 1); }), "Index out of range (Xe).");
    EXPECT_EQ(message([&] { se.Setde(-1, 1); }), "Index out of range (de).");
    EXPECT_EQ(message([&] { se.Me(2); }), "Index out of range (Me).");
    EXPECT_EQ(message([&] { se.SetL2e(3, 1); }), "Index out of range (L2e).");
    se.SetXe(3, 0.5L);
    se.SetJD0(2451545);
    EXPECT_NEAR(se.X(2451545 + 1.0L / 24), 0.5L, 1e-9L);
}

// Canon: greatest eclipse 18:18:29 TD at 25.28945 N, 104.12775 W, gamma
// 0.34314, magnitude 1.05655, Sun altitude 70 degrees.
TEST(SolarEclipse, GreatestEclipseOf20240408)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    const long double t = AxisClosestApproach(e.SE);
    // The canon gives the time to the second.
    EXPECT_NEAR(Seconds(t - JD(2024, 4, 8, 18, 18, 29)), 0, 1.0L);
    const long double x = e.SE.X(t), y = e.SE.Y(t);
    // Gamma to its five published decimals.
    EXPECT_NEAR(std::copysign(std::sqrt(x * x + y * y), y), 0.34314L, 1e-5L);

    long double lat, lon, alt;
    ASSERT_TRUE(e.SE.CurveOfCentralEclipse(t, lat, lon, alt));
    // 0.001 degree is about 100 m: the published point carries five
    // decimals and the canon rounds the higher coefficients.
    EXPECT_NEAR(lat, 25.28945L, 1e-3L);
    EXPECT_NEAR(lon, 104.12775L, 1e-3L);
    EXPECT_NEAR(alt, 70, 0.5L);   // the canon gives whole degrees

    // Our magnitude is the fraction of the Sun's diameter covered; the
    // canon's magnitude of a central eclipse is the ratio k of the Moon's
    // and the Sun's apparent diameters.  On the central line the fraction
    // is (1 + k)/2.  The canon takes k from its full ephemeris; from the
    // rounded elements it comes out 1.5e-4 lower here and for 2023 Oct 14.
    long double jd, magnitude, altitude;
    ASSERT_TRUE(e.SE.GreatestEclipse(25.28945L, 104.12775L, jd, magnitude, altitude));
    EXPECT_NEAR(2 * magnitude - 1, 1.05655L, 3e-4L);
    EXPECT_NEAR(altitude, 70, 0.5L);
    EXPECT_NEAR(Seconds(jd - t), 0, 2.0L);
}

TEST(SolarEclipse, CentralDurationAndPathWidthOf20240408)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    TSELocalCircumstances lc;
    lc.Latitude = 25.28945L;
    lc.Longitude = 104.12775L;
    ASSERT_TRUE(e.SE.LocalCircumstances(lc));
    EXPECT_EQ(lc.EclipseType, 'T');
    EXPECT_LT(lc.JD1, lc.JD2);
    EXPECT_LT(lc.JD2, lc.JD3);
    EXPECT_GT(lc.Magnitude, 1);
    // 4m28s (268.1 s); contacts converge to 0.0002 h (0.7 s) each.
    EXPECT_NEAR(Seconds(lc.JD3 - lc.JD1), 268.1L, 1.0L);
    // 197.5 km; each limit point is iterated to 0.001 degree (0.1 km).
    EXPECT_NEAR(PathWidthKm(e.SE, 25.28945L, 104.12775L), 197.5L, 1.0L);
}

TEST(SolarEclipse, CentralLineFromTimeAndFromLongitudeAgree)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    for (long double hours : {-1.0L, -0.5L, 0.0L, 0.5L, 1.0L}) {
        const long double t = e.SE.JDE() + hours / 24;
        long double lat, lon, alt;
        ASSERT_TRUE(e.SE.CurveOfCentralEclipse(t, lat, lon, alt));
        TCurveData data;
        ASSERT_TRUE(e.SE.CurveOfCentralEclipseFromLongitude(lon, data)) << static_cast<double>(hours);
        EXPECT_NEAR(data.Latitude1, lat, 2e-3L);
        EXPECT_NEAR(Seconds(data.JD1 - t), 0, 30.0L);
        EXPECT_NEAR(data.Altitude1, alt, 0.05L);
        EXPECT_FALSE(data.Valid2);   // |latitude| <= 50: one point only
    }
    // Far off the Earth the axis misses it.
    long double lat = 1, lon = 1, alt = -7;
    EXPECT_FALSE(e.SE.CurveOfCentralEclipse(e.SE.JDE() + 4.0L / 24, lat, lon, alt));
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
}

// Every point of a limit or curve of equal magnitude G has the local
// magnitude G at maximum: the curve solver and the greatest-eclipse solver
// are independent iterations on the same elements.
TEST(SolarEclipse, CurvesOfEqualMagnitudeHaveTheirMagnitude)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    for (long double G : {0.0L, 0.5L, 1.0L}) {
        for (int signum : {-1, 1}) {
            for (long double lon : {60.0L, 90.0L, 104.0L, 120.0L}) {
                TCurveData data;
                if (!e.SE.CurveOfEqualMagnitude(lon, signum, G, data))
                    continue;
                long double jd, magnitude, altitude;
                ASSERT_TRUE(e.SE.GreatestEclipse(data.Latitude1, lon, jd, magnitude, altitude));
                EXPECT_NEAR(magnitude, G, 2e-3L) << "G " << static_cast<double>(G) << " lon "
                                                  << static_cast<double>(lon);
            }
        }
    }
    // At 104 W the path limits lie on either side of the central line, the
    // southern limit of the partial phase far south of them; the penumbra's
    // northern edge runs off the Earth, so there is no northern limit.
    TCurveData pathSouth, pathNorth, partialSouth, partialNorth;
    ASSERT_TRUE(e.SE.LimitsOfPathOfTotalOrAnnularPhase(104, -1, pathSouth));
    ASSERT_TRUE(e.SE.LimitsOfPathOfTotalOrAnnularPhase(104, 1, pathNorth));
    ASSERT_TRUE(e.SE.CurveOfEqualMagnitude(104, -1, 0, partialSouth));
    EXPECT_FALSE(e.SE.CurveOfEqualMagnitude(104, 1, 0, partialNorth));
    EXPECT_FALSE(partialNorth.Valid1);
    TCurveData central;
    ASSERT_TRUE(e.SE.CurveOfCentralEclipseFromLongitude(104, central));
    EXPECT_LT(pathSouth.Latitude1, central.Latitude1);
    EXPECT_GT(pathNorth.Latitude1, central.Latitude1);
    EXPECT_LT(partialSouth.Latitude1, pathSouth.Latitude1 - 30);
}

struct TPublishedContacts {
    long double lat, lon;
    char type;
    int c1[3], c2[3], max[3], c3[3], c4[3];
    long double sa1, saMax, sa4;
};

// Published local circumstances of 2024 April 8 (NASA/GSFC eclipse
// pages, UT): Findlay, Ohio (total) and near Daytona Beach, Florida
// (partial), to the second and 0.1 degree.  Those pages work with a newer
// delta T (about 69 s) than the canon's 74.0 s used here; a change of
// delta T moves a contact by less than the change itself, hence 5 s.
TEST(SolarEclipse, LocalCircumstancesAtPublishedPlaces)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    const TPublishedContacts places[] = {
        {41.0341L, 83.6523L, 'T', {17, 55, 52}, {19, 10, 42}, {19, 12, 34}, {19, 14, 27}, {20, 26, 37},
         56.3L, 50.3L, 39.6L},
        {29.0181L, 80.9481L, 'P', {17, 48, 8}, {0, 0, 0}, {19, 4, 48}, {0, 0, 0}, {20, 18, 34},
         -99, -99, -99},
    };
    for (const TPublishedContacts& p : places) {
        TSELocalCircumstances lc;
        lc.Latitude = p.lat;
        lc.Longitude = p.lon;
        ASSERT_TRUE(e.SE.LocalCircumstances(lc)) << static_cast<double>(p.lat);
        EXPECT_EQ(lc.EclipseType, p.type);
        auto at = [](const int hms[3]) { return JD(2024, 4, 8, hms[0], hms[1], hms[2]); };
        EXPECT_NEAR(Seconds(lc.JD0 - at(p.c1)), 0, 5) << "C1";
        EXPECT_NEAR(Seconds(lc.JD2 - at(p.max)), 0, 5) << "max";
        EXPECT_NEAR(Seconds(lc.JD4 - at(p.c4)), 0, 5) << "C4";
        if (p.type == 'T') {
            EXPECT_NEAR(Seconds(lc.JD1 - at(p.c2)), 0, 5) << "C2";
            EXPECT_NEAR(Seconds(lc.JD3 - at(p.c3)), 0, 5) << "C3";
            EXPECT_NEAR(lc.SA0, p.sa1, 0.1L);
            EXPECT_NEAR(lc.SA2, p.saMax, 0.1L);
            EXPECT_NEAR(lc.SA4, p.sa4, 0.1L);
        } else {
            // No inner contacts: they hold 0, "absent".
            EXPECT_EQ(lc.JD1, 0);
            EXPECT_EQ(lc.JD3, 0);
            EXPECT_EQ(lc.SA1, 0);
            EXPECT_EQ(lc.SA3, 0);
            EXPECT_GT(lc.Magnitude, 0.5L);
            EXPECT_LT(lc.Magnitude, 1);
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(lc.JD[i], (&lc.JD0)[2 * i]);
    }
}

TEST(SolarEclipse, PlacesOutsideThePenumbraAndOnTheNightSide)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    // South Pacific far south of the track, Cape Town, central Siberia.
    const long double outside[][2] = {{-60, 104}, {-33.9L, -18.4L}, {70, -100}};
    for (const auto& p : outside) {
        TSELocalCircumstances lc;
        lc.Latitude = p[0];
        lc.Longitude = p[1];
        EXPECT_FALSE(e.SE.LocalCircumstances(lc)) << static_cast<double>(p[0]);
        EXPECT_EQ(lc.EclipseType, 'N');
        // No contact was computed: all four are absent (0), only the
        // maximum holds a time.
        for (int i : {0, 1, 3, 4}) EXPECT_EQ(lc.JD[i], 0) << i;
        EXPECT_GT(lc.JD2, 2460400);
    }
    // Tokyo at 3 a.m.: the penumbra covers its projection on the
    // fundamental plane, so it gets contacts with the Sun below the
    // horizon; judging visibility is left to the caller.
    TSELocalCircumstances lc;
    lc.Latitude = 35.7L;
    lc.Longitude = -139.7L;
    EXPECT_TRUE(e.SE.LocalCircumstances(lc));
    EXPECT_EQ(lc.EclipseType, 'P');
    EXPECT_LT(lc.SA0, 0);
    EXPECT_LT(lc.SA2, 0);
    EXPECT_LT(lc.SA4, 0);
}

TEST(SolarEclipse, IterationLimitDoesNotChangeConvergedResults)
{
    TLoadedEclipse e(tectest::Solar20240408(), 74.0L);
    TSELocalCircumstances a, b;
    a.Latitude = b.Latitude = 41.0341L;
    a.Longitude = b.Longitude = 83.6523L;
    SetEclipseAccuracy(false);
    EXPECT_EQ(EclipseIterationLimit(), 20);
    ASSERT_TRUE(e.SE.LocalCircumstances(a));
    SetEclipseAccuracy(true);
    EXPECT_EQ(EclipseIterationLimit(), 25);
    ASSERT_TRUE(e.SE.LocalCircumstances(b));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.JD[i], b.JD[i]);
        EXPECT_EQ(a.SA[i], b.SA[i]);
    }
}

// Canon: greatest eclipse 18:00:41 TD at 11.36796 N, 83.09216 W,
// magnitude 0.95204, central duration 5m17s.
TEST(SolarEclipse, AnnularEclipseOf20231014)
{
    TLoadedEclipse e(tectest::Solar20231014(), 73.7L);
    const long double t = AxisClosestApproach(e.SE);
    EXPECT_NEAR(Seconds(t - JD(2023, 10, 14, 18, 0, 41)), 0, 1.0L);
    long double lat, lon, alt;
    ASSERT_TRUE(e.SE.CurveOfCentralEclipse(t, lat, lon, alt));
    EXPECT_NEAR(lat, 11.36796L, 1e-3L);
    EXPECT_NEAR(lon, 83.09216L, 1e-3L);

    // Fraction covered (1 + k)/2 against the canon's diameter ratio k, as
    // for 2024 Apr 08.
    long double jd, magnitude, altitude;
    ASSERT_TRUE(e.SE.GreatestEclipse(11.36796L, 83.09216L, jd, magnitude, altitude));
    EXPECT_NEAR(2 * magnitude - 1, 0.95204L, 3e-4L);

    TSELocalCircumstances lc;
    lc.Latitude = 11.36796L;
    lc.Longitude = 83.09216L;
    ASSERT_TRUE(e.SE.LocalCircumstances(lc));
    EXPECT_EQ(lc.EclipseType, 'A');
    EXPECT_LT(lc.JD1, lc.JD3);
    // Published to the second; the contacts converge to 0.7 s each.
    EXPECT_NEAR(Seconds(lc.JD3 - lc.JD1), 317, 1.5L);
    EXPECT_NEAR(lc.Magnitude, magnitude, 1e-6L);
}

// The prepared solve for many places (latitude, longitude and start terms
// computed once) must give every field of the one-place solve bit for bit,
// inside and outside the penumbra, on the night side, near the poles and
// at both iteration limits; the maximum alone gives its fields the same,
// and the contacts added to a kept maximum give the whole solve.
TEST(SolarEclipse, PreparedSolveGivesTheOnePlaceSolveBitForBit)
{
    for (const tectest::TSolarRow& row : {tectest::Solar20240408(), tectest::Solar20231014(), tectest::Solar20120520()}) {
        TLoadedEclipse e(row, 74.0L);
        TSEStart start;
        e.SE.PrepareStart(start);
        int eclipsed = 0, none = 0, maximumOnly = 0;
        for (bool high : {false, true}) {
            SetEclipseAccuracy(high);
            for (double lat = -89.75; lat < 90; lat += 2.5) {
                TSEPlace place;
                e.SE.PreparePlace(lat, place);
                for (double lon = -179.9; lon < 180; lon += 1.7) {
                    TSEMeridian meridian;
                    e.SE.PrepareMeridian(lon, meridian);
                    TSELocalCircumstances a, b;
                    a.Latitude = lat;
                    a.Longitude = lon;
                    const bool ra = e.SE.LocalCircumstances(a);
                    const bool rb = e.SE.LocalCircumstances(b, place, meridian, start);
                    ASSERT_EQ(ra, rb) << lat << " " << lon;
                    (ra ? eclipsed : none)++;
                    ASSERT_EQ(a.Latitude, b.Latitude);
                    ASSERT_EQ(a.Longitude, b.Longitude);
                    for (int i = 0; i < 5; ++i) {
                        ASSERT_EQ(a.JD[i], b.JD[i]) << lat << " " << lon << " " << i;
                        ASSERT_EQ(a.SA[i], b.SA[i]) << lat << " " << lon << " " << i;
                    }
                    ASSERT_TRUE(a.JD0 == b.JD0 && a.JD1 == b.JD1 && a.JD2 == b.JD2 && a.JD3 == b.JD3 && a.JD4 == b.JD4);
                    ASSERT_TRUE(a.SA0 == b.SA0 && a.SA1 == b.SA1 && a.SA2 == b.SA2 && a.SA3 == b.SA3 && a.SA4 == b.SA4);
                    ASSERT_EQ(a.Magnitude, b.Magnitude);
                    ASSERT_EQ(a.EclipseType, b.EclipseType);
                    TSELocalCircumstances c;
                    const bool rc = e.SE.LocalMaximum(c, place, meridian, start);
                    ASSERT_TRUE(rc || !ra) << lat << " " << lon;
                    ASSERT_TRUE(a.JD2 == c.JD2 && a.SA2 == c.SA2 && a.Magnitude == c.Magnitude) << lat << " " << lon;
                    ASSERT_EQ(a.EclipseType, c.EclipseType);
                    maximumOnly += rc && !ra;
                    // The maximum kept and the contacts added: the whole solve, bit for bit.
                    TSELocalCircumstances d;
                    TSEMaximum kept;
                    ASSERT_EQ(e.SE.LocalMaximum(d, place, meridian, start, kept), rc);
                    const bool rd = e.SE.LocalContacts(d, place, kept);
                    ASSERT_EQ(ra, rd) << lat << " " << lon;
                    for (int i = 0; i < 5; ++i)
                        ASSERT_TRUE(a.JD[i] == d.JD[i] && a.SA[i] == d.SA[i]) << lat << " " << lon << " " << i;
                    ASSERT_TRUE(a.JD0 == d.JD0 && a.JD1 == d.JD1 && a.JD2 == d.JD2 && a.JD3 == d.JD3 && a.JD4 == d.JD4);
                    ASSERT_TRUE(a.SA0 == d.SA0 && a.SA1 == d.SA1 && a.SA2 == d.SA2 && a.SA3 == d.SA3 && a.SA4 == d.SA4);
                    ASSERT_TRUE(a.Magnitude == d.Magnitude && a.EclipseType == d.EclipseType);
                    ASSERT_TRUE(a.Latitude == d.Latitude && a.Longitude == d.Longitude);
                }
            }
        }
        EXPECT_GT(eclipsed, 1000);
        EXPECT_GT(none, 1000);
        EXPECT_LT(maximumOnly, eclipsed / 10);
    }
    SetEclipseAccuracy(true);
}

} // namespace solar_eclipse_test
