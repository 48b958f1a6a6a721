/*
 * Prepares what the app's fuzz targets share: a private folder under the temporary directory,
 * filled with a small map picture, a delta-T table and the layout file, and built once on the
 * first call to Folder(). WriteInput puts fuzz bytes into that folder, and Eclipse() hands out one
 * static eclipse whose delta T is refreshed on each call. ComputeSolarMap and UseLocation call
 * Folder() first, so the program's paths and quiet callbacks are set before any map or document
 * code runs. UseLocations applies UseLocation to the first entries of a list.
 */
#include "AppFuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppMessages.h"
#include "app/EclipseMap.h"
#include "app/ObserverDataLists.h"
#include "app/SEPaths.h"
#include "app/TEDocuments.h"
#include "compute/AstroBase.h"
#include "compute/BesselSE.h"
#include "platform/gui/Graphics.h"
#include "xml/XmlDom.h"

namespace appfuzz {

namespace fs = std::filesystem;

namespace {

// Truncates on open, so a short input never keeps the tail of a longer earlier input at the same
// path.
void WriteFile(const std::string& path, const char* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

void WriteFile(const std::string& path, const std::string& bytes) { WriteFile(path, bytes.data(), bytes.size()); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string MakeFolder()
{
    // The process id in the name gives each fuzz process its own folder, and the trailing '/' lets
    // the paths below be built by plain concatenation.
    const std::string root = (fs::temp_directory_path() / ("tec-appfuzz-" + std::to_string(getpid()))).string() + "/";
    // The empty entry creates the root itself along with its four subfolders.
    for (const char* sub : {"", "Maps", "DeltaT", "program", "docs"}) fs::create_directories(root + sub);
    app::MapsPath = root + "Maps/";
    app::DeltaTPath = root + "DeltaT/";
    app::ProgramPath = root + "program/";
    app::TEDocumentsPath = root + "docs/";
    // Notices are dropped and every question, path question or sibling launch is answered no, so
    // nothing waits on a user.
    app::AppNotice = [](const std::string&) {};
    app::PathsQuestion = [](const std::string&, const std::string&) { return false; };
    app::PathsErrorMessage = [](const std::string&, const std::string&) {};
    app::SiblingLauncher = [](const std::string&, const std::string&) { return false; };

    // ComputeSolarMap loads this 72 x 36 picture in place of the record's map, so map size never
    // depends on the fuzz input.
    gui::TBitmap picture(72, 36, gui::TPixelFormat::pf24bit);
    picture.Canvas()->Brush()->SetColor(gui::clWhite);
    picture.Canvas()->FillRect(gui::Rect(0, 0, 72, 36));
    picture.SaveToFile(app::MapsPath + "small.bmp");
    WriteFile(app::DeltaTPath + "table.txt", "! a table\n1900 : -2.72\n1950.5 : 29.15\n2000 : 63.83\n2024 : 69.2\n");
    WriteFile(app::ProgramPath + "l1.lyt", ReadFile(std::string(TEC_SOURCE_DIR) + "/app/l1.lyt"));
    return root;
}

} // namespace

const std::string& Folder()
{
    // A function-local static, so MakeFolder runs once per process even if several targets call
    // Folder().
    static const std::string folder = MakeFolder();
    return folder;
}

std::string WriteInput(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = Folder() + name;
    WriteFile(path, reinterpret_cast<const char*>(data), size);
    return path;
}

compute::TSolarEclipse& Eclipse()
{
    static compute::TSolarEclipse see;
    // The immediately invoked lambda sets the elements only on the first call; later calls skip
    // it.
    static const bool made = [] {
        // Five Millennium Canon of Solar Eclipses: 2024 Apr 08, t0 18h TD.
        compute::TSolarEclipse& e = see;
        const long double x[4] = {-0.318244L, 0.5117116L, 3.26e-05L, -8.4e-06L};
        const long double y[4] = {0.219764L, 0.2709589L, -5.95e-05L, -4.7e-06L};
        const long double d[3] = {7.5862002L, 0.014844L, -2e-06L};
        const long double l1[3] = {0.535814L, 6.18e-05L, -1.28e-05L};
        const long double l2[3] = {-0.010272L, 6.15e-05L, -1.27e-05L};
        for (int i = 0; i < 4; ++i) {
            e.SetXe(i, x[i]);
            e.SetYe(i, y[i]);
        }
        for (int i = 0; i < 3; ++i) {
            e.Setde(i, d[i]);
            e.SetL1e(i, l1[i]);
            e.SetL2e(i, l2[i]);
        }
        e.SetMe(0, 89.591217L);
        e.SetMe(1, 15.00408L);
        e.SetTanF1(0.0046683L);
        e.SetTanF2(0.004645L);
        e.SetJD0(2460409.25L);
        e.SetJDE(2460409.2628L);
        e.SetT0(18);
        e.SetDT("2024 Apr 08");
        e.SetEclipseType("T");
        e.SetGamma(0.3431L);
        e.SetMagnitude(1.0566L);
        e.SetSaros(139);
        e.SetCatNo(9561);
        e.SetMELat(25.3);
        e.SetMELon(104.1);
        return true;
    }();
    (void)made;
    // Recomputed on every call, so a delta-T model changed by an earlier input shows up here.
    see.SetDeltaT(compute::DeltaT(see.JDE()));
    return see;
}

void ComputeSolarMap(const app::TMapData& record, const app::TMapDrawSettings& settings)
{
    Folder();
    app::TBasicMapHost host;
    app::TEclipseMap map(&host);
    map.MapData = record;
    // Clearing the resource name and naming "small.bmp" makes the map read the prepared picture
    // from MapsPath.
    map.MapData.ResourceName.clear();
    map.MapData.FileName = "small.bmp";
    map.Settings = settings;
    map.Threads = 1;
    map.CalculateSolarEclipseMap(Eclipse());
}

void UseLocation(const app::TObserverData& location)
{
    Folder();
    app::TObserverDataList list;
    // The unique_ptr holds the copy until release hands the raw pointer to the list.
    auto copy = std::make_unique<app::TObserverData>();
    copy->Assign(&location);
    list.Add(copy.release());
    app::TTEContext context;
    context.SolarEclipse = &Eclipse();
    context.Locations = &list;
    context.SelectedIndex = 0;
    compute::TSELocalCircumstances se;
    compute::TLELocalCircumstances le;
    // If the local circumstances cannot be computed, no documents are built.
    if (!app::TELocalCircumstances(context, location, se, le)) return;
    // One document is built for each of the three time-shift modes, and each is discarded.
    for (int32_t mode : {app::tsmNone, app::tsmMLT, app::tsmSTZ}) {
        context.TimeShiftMode = mode;
        xml::TWideXmlDom doc;
        std::string fileName;
        app::BuildSolarTEDocument(context, doc, location, se, fileName);
    }
}

void UseLocations(const app::TObserverDataList& list, int limit)
{
    // The bound is the smaller of limit and the list's count, so a zero or negative limit runs
    // nothing.
    for (int i = 0; i < std::min(limit, list.Count()); ++i) UseLocation(*list[i]);
}

} // namespace appfuzz
