// Map pictures: the built-in maps and their 120-degree shift, grey scale,
// file maps by extension (user descriptions of the five projections from
// tests/data/app/map), and the saved map as PNG, JPEG (quality 100) and BMP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MapTestUtil.h"
#include "TestPaths.h"
#include "app/AppMessages.h"
#include "app/EclipseMap.h"
#include "app/MapData.h"
#include "app/MapImages.h"
#include "app/MapView.h"
#include "app/SEPaths.h"
#include "compute/uProjections.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"

using namespace app;
using maptest::PixelAt;

namespace {

// Reads the first n bytes of a file. Bytes past the end of a shorter file stay zero, so the
// comparison then fails.
std::string Magic(const std::string& file, size_t n)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
}

// A colourful test picture: every pixel different in red, green and blue.
void Paint(gui::TBitmap& bmp, int w, int h)
{
    // 24-bit pixels take three bytes each. The values below wrap modulo 256.
    bmp.SetPixelFormat(gui::TPixelFormat::pf24bit);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            p[3 * x] = static_cast<uint8_t>(x * 7 + y);
            p[3 * x + 1] = static_cast<uint8_t>(y * 3);
            p[3 * x + 2] = static_cast<uint8_t>(x * 2 + 40);
        }
    }
}

// Points the maps folder at a scratch folder and collects notices. TearDown undoes both.
class MapFiles : public testing::Test {
protected:
    void SetUp() override
    {
        FDir = tectest::ScratchDir("map-images");
        FSavedMaps = MapsPath;
        MapsPath = FDir.string() + "/";
        AppNotice = [this](const std::string& text) { FNotices.push_back(text); };
    }
    void TearDown() override
    {
        MapsPath = FSavedMaps;
        ResetNoticeHandler();
        // Loading the conic and azimuthal user maps changes these global projection settings, so
        // the start-up values are restored.
        compute::SetConicParallels(40, 68);
        compute::SetAzimuthalCenter(40);
        // The scratch folder is removed together with every picture written into it.
        std::filesystem::remove_all(FDir);
    }
    std::filesystem::path FDir;
    std::string FSavedMaps;
    std::vector<std::string> FNotices;
};

} // namespace

// Every column of a shifted map moves by the same W div 3 columns round
// the edge, also where W is not a multiple of three (the standard map is
// 5735 wide: its right-most column kept its unshifted pixel).
TEST(MapImages, ShiftMovesEveryColumnByTheSameThird)
{
    // 5735, 8 and 7 are not multiples of three; 3 is the smallest width with a non-zero third.
    for (int w : {5735, 1920, 8, 7, 3}) {
        gui::TBitmap source;
        source.SetPixelFormat(gui::TPixelFormat::pf24bit);
        source.SetSize(w, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = source.ScanLine(y) + 3 * x;
                // Each pixel stores its own column in two bytes and its row in the third, so any
                // column moved wrongly shows as a differing pixel.
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(x >> 8), p[2] = static_cast<uint8_t>(y + 1);
            }
        // For 5735 the shift is 1911 columns.
        const int a = w / 3;
        for (TResourceMapMode mode : {rmm120W, rmm120E}) {
            SCOPED_TRACE(std::to_string(w) + (mode == rmm120W ? " 120 W" : " 120 E"));
            gui::TBitmap shifted;
            shifted.Assign(&source);
            ShiftMapPicture(shifted, mode);
            int wrong = 0;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    // The 120 W mode moves columns right by a, and 120 E moves them left, both
                    // wrapping. For w = 7 and a = 2: under 120 W column 6 lands at 1; under 120 E
                    // column 0 lands at 5.
                    const int to = mode == rmm120W ? (x + a) % w : (x - a + w) % w;
                    if (PixelAt(shifted, to, y) != PixelAt(source, x, y)) ++wrong;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(MapImages, BuiltInMapsLoadWithTheirSizeAndShiftByAThird)
{
    TEclipseMap m;
    m.MapData = GeneralMapData;
    // The sizes are zeroed, so LoadMap must take them from the picture.
    m.MapData.Width = m.MapData.Height = 0;
    m.LoadMap();
    EXPECT_EQ(m.MapData.Width, 1920);
    EXPECT_EQ(m.MapData.Height, 960);
    EXPECT_EQ(m.Map().PixelFormat(), gui::TPixelFormat::pf24bit);
    gui::TBitmap plain;
    plain.Assign(&m.Map());

    // For 1920 columns, a is 640 and b is 1280.
    const int w = 1920, a = w / 3, b = 2 * w / 3;
    m.ResourceMapMode = rmm120W;
    m.LoadMap();
    // Shifting the picture also sets the record's longitude offset.
    EXPECT_EQ(m.MapData.dLon, 120);
    for (int y : {100, 333, 700})
        for (int x : {0, 1, a - 1, b - 1, b, w - 1}) {
            // Source column x lands at x + a when x < b, else x - b.
            const int to = x < b ? x + a : x - b;
            EXPECT_EQ(PixelAt(m.Map(), to, y), PixelAt(plain, x, y)) << x << " " << y;
        }
    m.ResourceMapMode = rmm120E;
    m.LoadMap();
    EXPECT_EQ(m.MapData.dLon, -120);
    for (int y : {100, 700})
        for (int x : {0, a - 1, a, w - 1}) {
            // Column 639 lands at 1919, and column 640 at 0.
            const int to = x < a ? x + b : x - a;
            EXPECT_EQ(PixelAt(m.Map(), to, y), PixelAt(plain, x, y)) << x << " " << y;
        }
    m.ResourceMapMode = rmmNormal;
    m.LoadMap();
    EXPECT_EQ(m.MapData.dLon, 0);
    EXPECT_TRUE(maptest::SamePixels(m.Map(), plain));

    // Reloading over a computed map of the same size brings the clean map
    // back in full, grey or not; a map of another size takes its own size.
    for (int y = 0; y < 960; y += 7) std::memset(m.Map().ScanLine(y), 0x5a, 3 * 1920);
    // Reloading restores the clean map over the overwritten rows.
    m.LoadMap();
    EXPECT_TRUE(maptest::SamePixels(m.Map(), plain));
    m.GreyScaleMap = true;
    m.LoadMap();
    gui::TBitmap grey;
    grey.Assign(&plain);
    ConvertToGreyScale(grey);
    // The grey map must equal the clean map converted afterwards.
    EXPECT_TRUE(maptest::SamePixels(m.Map(), grey));
    m.GreyScaleMap = false;
    m.MapData = StandardMapData;
    m.LoadMap();
    // The map's size follows the picture loaded, here 5735 columns.
    EXPECT_EQ(m.Map().Width(), 5735);
    m.MapData = GeneralMapData;
    m.LoadMap();
    EXPECT_TRUE(maptest::SamePixels(m.Map(), plain));
}

TEST(MapImages, ShiftModeFollowsTheLongitudeOfGreatestEclipse)
{
    // Greatest-eclipse longitudes from -60 to 60 inclusive keep the normal map; 61 shifts to 120
    // W, and -60.5 shifts to 120 E.
    EXPECT_EQ(ResourceMapModeFor(61), rmm120W);
    EXPECT_EQ(ResourceMapModeFor(60), rmmNormal);
    EXPECT_EQ(ResourceMapModeFor(-60), rmmNormal);
    EXPECT_EQ(ResourceMapModeFor(-60.5), rmm120E);
}

TEST(MapImages, GreyScaleWeighsRedGreenAndBlue)
{
    gui::TBitmap bmp(4, 1);
    bmp.Canvas()->SetPixels(0, 0, gui::clRed);
    bmp.Canvas()->SetPixels(1, 0, gui::clLime);
    bmp.Canvas()->SetPixels(2, 0, gui::clBlue);
    bmp.Canvas()->SetPixels(3, 0, gui::clWhite);
    ConvertToGreyScale(bmp);
    EXPECT_EQ(PixelAt(bmp, 0, 0), gui::RGB(76, 76, 76));    // (77 * 255) >> 8
    // Green weighs the most and blue the least; white stays at 255.
    EXPECT_EQ(PixelAt(bmp, 1, 0), gui::RGB(150, 150, 150));
    EXPECT_EQ(PixelAt(bmp, 2, 0), gui::RGB(27, 27, 27));
    EXPECT_EQ(PixelAt(bmp, 3, 0), gui::RGB(255, 255, 255));
    gui::TBitmap empty;
    // An empty bitmap is left empty, without raising.
    ConvertToGreyScale(empty);
    EXPECT_TRUE(empty.Empty());
}

TEST_F(MapFiles, FileMapsLoadByExtensionAndKeepTheirSettings)
{
    gui::TBitmap source;
    Paint(source, 64, 32);
    SavePictureFile(source, (FDir / "a.png").string());
    SavePictureFile(source, (FDir / "a.bmp").string());
    // The upper-case extension is still recognised as JPEG.
    SavePictureFile(source, (FDir / "a.JPEG").string());
    TEclipseMap m;
    m.ResourceMapMode = rmm120W;  // never applied to a file map
    for (const char* name : {"a.png", "a.bmp", "a.JPEG"}) {
        m.MapData = GeneralMapData;
        m.MapData.ResourceName.clear();
        m.MapData.FileName = name;
        // A file map keeps its own longitude offset; 7 marks that it is not overwritten.
        m.MapData.dLon = 7;
        m.LoadMap();
        EXPECT_EQ(m.MapData.Width, 64) << name;
        EXPECT_EQ(m.MapData.Height, 32) << name;
        EXPECT_EQ(m.MapData.dLon, 7) << name;
        // name[2] is 'J' only for a.JPEG. JPEG is lossy, so its pixels are not compared.
        if (name[2] != 'J') { EXPECT_TRUE(maptest::SamePixels(m.Map(), source)) << name; }
    }
    // Another extension keeps the previous picture and its size.
    std::ofstream(FDir / "b.gif") << "GIF89a";
    m.MapData.FileName = "b.gif";
    // An unknown extension neither raises nor replaces the picture.
    m.LoadMap();
    EXPECT_EQ(m.MapData.Width, 64);
    EXPECT_TRUE(maptest::PixelAt(m.Map(), 5, 5) != gui::clNone);

    // Grey on, then off again: the coloured picture comes back.
    m.MapData.FileName = "a.png";
    m.GreyScaleMap = true;
    m.LoadMap();
    const gui::TColor grey = PixelAt(m.Map(), 10, 10);
    // A grey pixel has equal red, green and blue.
    EXPECT_EQ(gui::GetRValue(grey), gui::GetGValue(grey));
    EXPECT_EQ(gui::GetGValue(grey), gui::GetBValue(grey));
    m.GreyScaleMap = false;
    m.LoadMap();
    EXPECT_TRUE(maptest::SamePixels(m.Map(), source));

    // A damaged file raises to the caller.
    std::ofstream(FDir / "c.png") << "not a picture";
    m.MapData.FileName = "c.png";
    // A file with a known extension but a broken body throws from LoadMap.
    EXPECT_THROW(m.LoadMap(), std::exception);
}

TEST_F(MapFiles, UserDescriptionsOfTheFiveProjectionsRoundTrip)
{
    gui::TBitmap source;
    Paint(source, 800, 400);
    SavePictureFile(source, (FDir / "user.png").string());
    // The files are listed in the order of the projection values, 0 to 4, which is checked just
    // below.
    const char* files[] = {"robinson.map", "mercator.map", "platecarree.map", "conic.map", "azimuthal.map"};
    for (int i = 0; i < 5; ++i) {
        TMapData d;
        ASSERT_TRUE(ReadMapDataFile(tectest::DataFile(std::string("app/map/") + files[i]), d)) << files[i];
        EXPECT_EQ(static_cast<int>(d.Projection), i) << files[i];
        TEclipseMap m;
        m.MapData = d;
        m.LoadMap();
        EXPECT_EQ(m.MapData.Width, 800);
        int mapped = 0;
        // A grid of 7 rows by 9 columns gives 63 samples. Pixels outside the projected area are
        // skipped, but more than 20 must map.
        for (int y = 20; y < 400; y += 60)
            for (int x = 20; x < 800; x += 90) {
                double lat, lon;
                if (!m.PixelToGeo(x, y, lat, lon)) continue;
                ++mapped;
                int x2, y2;
                // Pixel to geographic and back must land on the same pixel exactly.
                ASSERT_TRUE(m.GeoToPixel(lat, lon, x2, y2)) << files[i];
                EXPECT_EQ(x2, x) << files[i] << " " << lat << " " << lon;
                EXPECT_EQ(y2, y) << files[i] << " " << lat << " " << lon;
            }
        EXPECT_GT(mapped, 20) << files[i];
    }
    EXPECT_TRUE(FNotices.empty());
}

TEST_F(MapFiles, SavedMapsReopenAsWritten)
{
    TEclipseMap m;
    m.Settings.Flags[slotInfo] = false;  // the notice line is still drawn
    m.LoadMap();
    // The saved picture is the map with the notice line added.
    std::unique_ptr<gui::TBitmap> picture = m.MapPicture(nullptr);
    // The notice line lies at the bottom of the saved picture, not in the map.
    EXPECT_FALSE(maptest::SamePixels(*picture, m.Map()));

    // The mixed-case extension is matched as PNG.
    const std::string png = (FDir / "map.Png").string(), jpeg = (FDir / "map.jpeg").string(),
                      bmp = (FDir / "map.bmp").string(), tif = (FDir / "map.tif").string();
    for (const std::string& f : {png, jpeg, bmp, tif}) m.SaveAsGraphics(f, nullptr);
    EXPECT_EQ(Magic(png, 4), "\x89PNG");
    EXPECT_EQ(Magic(jpeg, 2), "\xFF\xD8");
    EXPECT_EQ(Magic(bmp, 2), "BM");
    // The .tif extension is not a known format, so the map is written as BMP.
    EXPECT_EQ(Magic(tif, 2), "BM");

    gui::TPngImage pngImage;
    pngImage.LoadFromFile(png);
    gui::TBitmap fromPng;
    fromPng.Assign(&pngImage);
    EXPECT_TRUE(maptest::SamePixels(fromPng, *picture));
    gui::TBitmap fromBmp;
    fromBmp.LoadFromFile(bmp);
    // The BMP is set to 24-bit, so the byte-wise comparison matches the picture's layout.
    fromBmp.SetPixelFormat(gui::TPixelFormat::pf24bit);
    EXPECT_TRUE(maptest::SamePixels(fromBmp, *picture));

    // JPEG at quality 100: every channel within a few steps.
    gui::TJPEGImage jpegImage;
    jpegImage.LoadFromFile(jpeg);
    gui::TBitmap fromJpeg;
    fromJpeg.Assign(&jpegImage);
    ASSERT_EQ(fromJpeg.Width(), picture->Width());
    ASSERT_EQ(fromJpeg.Height(), picture->Height());
    long long sum = 0, n = 0;
    int worst = 0;
    // Every third row is sampled, and each byte of a row is compared.
    for (int y = 0; y < picture->Height(); y += 3) {
        const uint8_t* p = picture->ScanLine(y);
        const uint8_t* q = fromJpeg.ScanLine(y);
        for (int x = 0; x < 3 * picture->Width(); ++x) {
            const int d = std::abs(p[x] - q[x]);
            sum += d;
            worst = std::max(worst, d);
            ++n;
        }
    }
    // The mean error stays below 1.5 steps per channel, and no byte may differ by 64 or more.
    EXPECT_LT(static_cast<double>(sum) / n, 1.5);
    EXPECT_LT(worst, 64);
}
