/*
 * Holds one lunar eclipse read from a catalogue row and works out where on Earth it can be seen.
 * ReadFromDataSet stores the row and calls ComputeContacts, which places up to seven contacts
 * around greatest eclipse and caches the Moon's place and Greenwich hour angle at each. The later
 * queries read only these cached contacts, so a row must be read first. LocalCircumstances and
 * LocalState turn an observer's position into the Moon's altitude at each contact and pack "Moon
 * up" into a seven-bit State. LunarVisibilityZone then maps that State, through the table for the
 * eclipse's type, to a visibility class.
 */
#include "compute/LunarEclipses.h"

#include <cmath>
#include <cstddef>

#include "compute/AstroBase.h"
#include "compute/AstroMath.h"
#include "platform/db/DataSet.h"

namespace compute {

namespace {

// Equatorial radius of the Earth in astronomical units.
constexpr long double EarthRadiusAU = 4.26345e-5L;

// One row of a zone table: a visibility class and the State values that give it.
struct TZoneRow {
    int zone;
    int states[12];   // ends at the first 0 (State 0 is always class 0)
};

// Which State values (bit i: Moon up at contact i) make which visibility
// class, per eclipse type; every other State is class 0.
const TZoneRow TotalZones[] = {
    {1, {1, 65}},
    {2, {2, 3, 67, 99}},
    {3, {4, 6, 7, 8, 12, 14, 15, 71, 79, 103, 111}},
    {4, {28, 30, 31, 60, 95}},
    {5, {62, 63}},
    {6, {119, 127}},
    {7, {126}},
    {8, {124, 125}},
    {9, {16, 24, 48, 56, 112, 113, 115, 120, 121, 123}},
    {10, {32, 96, 97}},
    {11, {64}}};
// With no total phase, contacts 2 and 4 are skipped, so these States use only bits 0, 1, 3, 5 and
// 6. For example, 107 = 1+2+8+32+64 means the Moon is up at all five contacts.
const TZoneRow PartialZones[] = {
    {1, {1, 65}},      {2, {2, 3, 10, 11, 67, 75, 99}}, {5, {42, 43}}, {6, {107}},
    {7, {106}},        {10, {32, 40, 96, 97, 104, 105}}, {11, {64}}};
// Only contacts 0, 3 and 6 exist here, so 73 = 1+8+64 means the Moon is up throughout.
const TZoneRow PenumbralZones[] = {{1, {1, 8, 9, 65}}, {6, {73}}, {11, {64, 72}}};

// Scans the rows in order and returns the first class that lists state; unlisted states give 0.
template <std::size_t N>
int FindZone(const TZoneRow (&rows)[N], int state)
{
    for (const TZoneRow& row : rows)
        for (int k = 0; k < 12 && row.states[k] != 0; ++k)
            if (row.states[k] == state)
                return row.zone;
    return 0;
}

} // namespace

TLunarEclipse::TLunarEclipse() = default;

void TLunarEclipse::ReadFromDataSet(db::TDataSet* ds)
{
    auto f = [ds](const char* name) { return ds->FieldByName(name)->AsFloat(); };
    auto i = [ds](const char* name) { return ds->FieldByName(name)->AsInteger(); };
    auto s = [ds](const char* name) { return ds->FieldByName(name)->AsString(); };

    // Every column is read before anything is stored, so that a row that
    // cannot be read leaves the eclipse read before whole.
    const int catNo = i("CatNo");
    const double jd = static_cast<double>(f("JDE"));
    const int deltaTSeconds = i("deltaT");
    std::string dt = s("DT");
    const int saros = i("Saros");
    const int lunation = i("k");
    const double gamma = static_cast<double>(f("Gamma"));
    const double magPenumbra = static_cast<double>(f("MagPen"));
    const double magUmbra = static_cast<double>(f("MagUmbra"));
    const double durationPenumbra = static_cast<double>(f("DurationPen"));
    const double durationPartial = static_cast<double>(f("DurationPar"));
    const double durationTotal = static_cast<double>(f("DurationTot"));
    std::string type = s("Type");
    const long double meLat = f("MELat");
    const long double meLon = f("MELon");
    std::string qse = s("QSE");
    static const char* const raNames[3] = {"RA0", "RA1", "RA2"};
    static const char* const decNames[3] = {"DEC0", "DEC1", "DEC2"};
    static const char* const rNames[3] = {"R0", "R1", "R2"};
    long double ra[3], dec[3], r[3];
    for (int k = 0; k < 3; ++k) {
        ra[k] = f(raNames[k]);
        dec[k] = f(decNames[k]);
        r[k] = f(rNames[k]);
    }

    FCatNo = catNo;
    FJD = jd;
    // The catalogue deltaT (seconds) is kept only as its difference from the computed DeltaT, Fddt
    // in days. FdeltaT is in days as well, since it is subtracted from contact Julian Days.
    FdeltaT = static_cast<double>(compute::DeltaT(FJD));
    Fddt = deltaTSeconds / 86400.0 - FdeltaT;
    FDT = std::move(dt);
    FSaros = saros;
    FLunation = lunation;
    FGamma = gamma;
    FMagPenumbra = magPenumbra;
    FMagUmbra = magUmbra;
    FDurationPenumbra = durationPenumbra;
    FDurationPartial = durationPartial;
    FDurationTotal = durationTotal;
    FEclipseType = std::move(type);
    FMELat = static_cast<double>(meLat);
    // The longitude of greatest eclipse moves 360 degrees per day of that difference, one turn of
    // the Earth per day.
    FMELon = static_cast<double>(meLon + 360 * Fddt);
    FQSE = std::move(qse);
    for (int k = 0; k < 3; ++k) {
        FRAe[k] = ra[k];
        FDECe[k] = dec[k];
        FRe[k] = r[k];
    }
    // This must come last, because it reads the JD, durations and polynomial coefficients stored
    // just above.
    ComputeContacts();
}

// Contact times from the catalogue durations (half a duration in hours is
// duration/48 days), then the Moon's place and Greenwich hour angle at each.
void TLunarEclipse::ComputeContacts()
{
    // Resetting first keeps the contacts of a phase this eclipse lacks from holding times of an
    // eclipse read before.
    for (TLunarContact& c : FContacts)
        c = TLunarContact();
    // For example, a 5-hour penumbral duration puts contacts 0 and 6 at FJD ∓ 5/48, about ∓0.104
    // days.
    FContacts[0].JD = FJD - FDurationPenumbra / 48;
    FContacts[6].JD = FJD + FDurationPenumbra / 48;
    if (FDurationPartial > 0) {
        FContacts[1].JD = FJD - FDurationPartial / 48;
        FContacts[5].JD = FJD + FDurationPartial / 48;
    }
    if (FDurationTotal > 0) {
        FContacts[2].JD = FJD - FDurationTotal / 48;
        FContacts[4].JD = FJD + FDurationTotal / 48;
    }
    FContacts[3].JD = FJD;

    for (TLunarContact& c : FContacts) {
        // Contacts left unset fail this JD <= 1 test, here and in the local computations alike.
        if (c.JD <= 1)
            continue;
        // T is the number of hours from greatest eclipse, the argument of the RA, DEC and R
        // polynomials.
        const long double T = (c.JD - FJD) * 24;
        c.RA = DegToRadians(RA(T));
        c.DEC = DegToRadians(DEC(T));
        c.R = R(T);
        c.SinDEC = std::sin(c.DEC);
        c.CosDEC = std::cos(c.DEC);
        c.TanDEC = std::tan(c.DEC);
        // Multiplying sidereal time by Pi/12 turns hours into radians; the contact is shifted by
        // FdeltaT before the sidereal time is taken.
        c.GHA = GreenwichSiderealTime(c.JD - FdeltaT) * Pi / 12 - NormalizePositive(c.RA);
    }
}

long double TLunarEclipse::RA(long double T) const { return Poly2(T, FRAe[2], FRAe[1], FRAe[0]); }

long double TLunarEclipse::DEC(long double T) const { return Poly2(T, FDECe[2], FDECe[1], FDECe[0]); }

long double TLunarEclipse::R(long double T) const { return Poly2(T, FRe[2], FRe[1], FRe[0]); }

bool TLunarEclipse::LocalCircumstances(TLELocalCircumstances& lc) const
{
    // Clears the results of an earlier call, so unset contacts report zero azimuth and altitude
    // and set no State bit.
    for (auto& m : lc.Moon)
        m[0] = m[1] = m[2] = 0;
    lc.State = 0;
    lc.Zone = 0;
    const long double phi = DegToRadians(lc.Latitude);
    const long double lambda = DegToRadians(lc.Longitude);
    const long double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    for (int i = 0; i < 7; ++i) {
        const TLunarContact& c = FContacts[i];
        lc.JD[i] = static_cast<double>(c.JD);
        if (c.JD <= 1)
            continue;
        // Unset contacts report their raw JD; set ones are shifted by FdeltaT.
        lc.JD[i] = static_cast<double>(c.JD - FdeltaT);
        const long double H = c.GHA - lambda;
        const long double azimuth = std::atan2(std::sin(H), std::cos(H) * sinPhi - c.TanDEC * cosPhi);
        const long double h = std::asin(sinPhi * c.SinDEC + cosPhi * c.CosDEC * std::cos(H));
        // Parallax in altitude for a spherical Earth.
        const long double topocentric = h - std::asin(std::cos(h) * EarthRadiusAU / c.R);
        lc.Moon[i][0] = RadiansToDeg(azimuth);
        lc.Moon[i][1] = RadiansToDeg(topocentric);
        // Only a Moon strictly above the horizon after parallax sets bit i.
        if (topocentric > 0)
            lc.State |= 1 << i;
    }
    lc.Zone = LunarVisibilityZone(lc.State);
    // Always returns true.
    return true;
}

void TLunarEclipse::PrepareLatitude(long double latitude, TLELatitude& row) const
{
    const long double phi = DegToRadians(latitude);
    row.SinPhi = std::sin(phi);
    row.CosPhi = std::cos(phi);
}

// Gives the same State bits as LocalCircumstances, but takes the latitude's sine and cosine from a
// row made by PrepareLatitude, so a sweep over longitudes reuses them.
int TLunarEclipse::LocalState(const TLELatitude& row, long double longitude) const
{
    // LocalCircumstances' own steps for the altitudes.
    const long double lambda = DegToRadians(longitude);
    const long double sinPhi = row.SinPhi, cosPhi = row.CosPhi;
    int state = 0;
    for (int i = 0; i < 7; ++i) {
        const TLunarContact& c = FContacts[i];
        if (c.JD <= 1)
            continue;
        const long double H = c.GHA - lambda;
        const long double h = std::asin(sinPhi * c.SinDEC + cosPhi * c.CosDEC * std::cos(H));
        const long double topocentric = h - std::asin(std::cos(h) * EarthRadiusAU / c.R);
        if (topocentric > 0)
            state |= 1 << i;
    }
    return state;
}

int TLunarEclipse::LunarVisibilityZone(int state) const
{
    // Only the first letter of the type decides; an empty or unknown type gives class 0 for every
    // State.
    const char type = FEclipseType.empty() ? ' ' : FEclipseType[0];
    switch (type) {
    case 'T': return FindZone(TotalZones, state);
    case 'P': return FindZone(PartialZones, state);
    case 'N': return FindZone(PenumbralZones, state);
    default: return 0;
    }
}

} // namespace compute
