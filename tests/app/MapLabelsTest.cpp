// Location labels on the map: names cut at the map's and the painted part's
// edges show what whole names show, in every script; the location layer
// drawn by its own thread is renewed only where a paint or a scroll reaches
// it, within its budget at the place limit, and shows progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MapTestUtil.h"
#include "TestPaths.h"
#include "app/EclipseMap.h"
#include "app/MapOverlays.h"
#include "app/MapView.h"
#include "app/ObserverDataLists.h"
#include "compute/AstroMath.h"
#include "compute/uProjections.h"
#include "platform/rtl/Strings.h"

namespace map_view_test {

using namespace app;

namespace mapviewtest {

constexpr long double DegToRad = 3.14159265358979323846L / 180;

// A paint as the window shows it once the location thread has drawn the
// layer the paint asked for: painted, the layer finished, painted again in
// the same font (as the paint box sets its font before each paint).
void PaintSettled(TEclipseMap& m, gui::TCanvas& canvas, const TObserverDataList* list)
{
    gui::TFont font;
    font.Assign(canvas.Font());
    m.PaintMap(canvas, list);
    m.FinishLocationLayer();
    canvas.Font()->Assign(&font);
    m.PaintMap(canvas, list);
}

// Places on a grid over the map, every third with a name of hundreds of
// characters (wide letters, accented letters), the rest short.
void LabelledPlaces(TObserverDataList& list, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* o = new TObserverData;
        std::string name = "P" + std::to_string(i);
        if (i % 3 == 1) name = std::string(600, 'W') + name;
        if (i % 3 == 2) for (int k = 0; k < 200; ++k) name += "\u00E9a";
        o->SetPlace(name + " (Country)");
        o->SetGeoLatitude((-60 + (i * 37) % 120) * DegToRad);
        o->SetGeoLongitude((-170 + (i * 53) % 340) * DegToRad);
        list.Add(o);
    }
}

// The locations as drawn with every whole name, the reference the cut
// labels must match wherever they show.
void DrawWholeNames(gui::TCanvas& c, const TMapData& map, const TMapDrawSettings& s, const TObserverDataList& list)
{
    c.Pen()->SetStyle(gui::TPenStyle::psSolid);
    c.Pen()->SetColor(gui::clNavy);
    c.Pen()->SetWidth(1);
    c.Font()->SetColor(s.Colors[slotLocationNames]);
    for (int i = 0; i < list.Count(); ++i) {
        int x = 0, y = 0;
        if (!GeoToPixel(map, static_cast<double>(compute::RadiansToDeg(list[i]->GeoLatitude())),
                        static_cast<double>(compute::RadiansToDeg(list[i]->GeoLongitude())), x, y))
            continue;
        c.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        c.Brush()->SetColor(s.Colors[slotLocations]);
        c.Ellipse(x - 3, y - 3, x + 4, y + 4);
        c.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        std::string name, country;
        TObserverDataList::SplitPlaceCountry(list[i]->Place(), name, country);
        c.TextOut(x + 6, y - c.TextHeight("0") / 2, name);
    }
}

} // namespace mapviewtest

// Labels cut where they leave the map and where they leave the part being
// painted show exactly what the whole names show, on the whole map and
// in a clipped part of it, with the labels kept from one drawing to the
// next.
TEST(MapOverlays, CutLabelsShowWhatWholeNamesShow)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 150);
    TLocationLabels labels;
    TOverlayContext ctx = m.Overlays(&list);
    ctx.Labels = &labels;
    const gui::TRect parts[] = {{0, 0, m.MapData.Width, m.MapData.Height}, {300, 200, 900, 600}, {1500, 0, 1920, 300}};
    for (const gui::TRect& part : parts) {
        gui::TBitmap cut, whole;
        cut.Assign(&m.Map());
        whole.Assign(&m.Map());
        for (gui::TBitmap* b : {&cut, &whole}) b->Canvas()->IntersectClipRect(part);
        DrawLocations(*cut.Canvas(), ctx);
        mapviewtest::DrawWholeNames(*whole.Canvas(), m.MapData, m.Settings, list);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(cut, whole, &differences)) << differences << " pixels differ in part "
                                                                   << part.Left << "," << part.Top;
    }
    // Every label was measured once, for the first drawing.
    EXPECT_EQ(labels.Made(), list.Count());
}

// A name is laid out when its location or the font changes, never again
// for a drawing that changes nothing; its glyphs are kept up to a little
// past the map's width, however long the name.
TEST(MapOverlays, LabelsAreMeasuredOncePerChange)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 30);
    gui::TBitmap target(m.MapData.Width, m.MapData.Height);
    gui::TCanvas& c = *target.Canvas();
    TLocationLabels labels;
    TOverlayContext ctx = m.Overlays(&list);
    ctx.Labels = &labels;
    DrawLocations(c, ctx);
    EXPECT_EQ(labels.Made(), 30);
    const int narrowest = std::min(c.TextWidth("W"), c.TextWidth("\u00E9a") / 2);
    for (const TLocationLabels::TLabel& l : labels.Update(c, m.MapData, list, true)) {
        const auto layout = labels.Layout(c, l);
        ASSERT_TRUE(layout);
        std::string name, country;
        TObserverDataList::SplitPlaceCountry(l.Location->Place(), name, country);
        EXPECT_NEAR(layout->Width(), c.TextWidth(name), 2) << name.substr(0, 20);
        EXPECT_LE(layout->Glyphs.Glyphs(), (m.MapData.Width + 200) / narrowest) << name.substr(0, 20);
    }
    DrawLocations(c, ctx);
    EXPECT_EQ(labels.Made(), 30);
    list[4]->SetPlace("Renamed (Country)");
    list[7]->SetGeoLatitude(list[7]->GeoLatitude() / 2);
    DrawLocations(c, ctx);
    EXPECT_EQ(labels.Made(), 32);
    EXPECT_NEAR(labels.Layout(c, labels.Update(c, m.MapData, list, true)[4])->Width(), c.TextWidth("Renamed"), 1);
    c.Font()->SetSize(c.Font()->Size() + 4);
    DrawLocations(c, ctx);
    EXPECT_EQ(labels.Made(), 62);
    list.FreeAndDelete(0);
    EXPECT_EQ(labels.Update(c, m.MapData, list, true).size(), 29u);
}

namespace mapviewtest {

// The paint as it was before the locations were kept in a layer: the map,
// every location drawn over it on the target, the box, the notice and the
// marker.
std::unique_ptr<gui::TBitmap> PaintedDirectly(const TEclipseMap& m, const TObserverDataList& list,
                                              const gui::TFont& font, const gui::TRect& part)
{
    auto b = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
    gui::TCanvas& c = *b->Canvas();
    c.Font()->Assign(&font);
    c.IntersectClipRect(part);
    c.Draw(0, 0, &m.Map());
    TOverlayContext ctx = m.Overlays(&list);
    ctx.Labels = nullptr;   // measured afresh
    DrawLocations(c, ctx);
    DrawInfoBox(c, ctx);
    DrawNotice(c, ctx);
    if (m.MarkerPos.X != -1) DrawSprite(c, m.MarkerPos.X, m.MarkerPos.Y, LocationMarkerSprite);
    return b;
}

std::unique_ptr<gui::TBitmap> Painted(TEclipseMap& m, const TObserverDataList& list, const gui::TFont& font,
                                      const gui::TRect& part)
{
    auto b = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
    b->Canvas()->Font()->Assign(&font);
    b->Canvas()->IntersectClipRect(part);
    PaintSettled(m, *b->Canvas(), &list);
    return b;
}

} // namespace mapviewtest

// The paint copies the map with its locations kept from the last paint: it
// shows what drawing every location on each paint showed, and each input
// of the locations' drawing, changed alone, renews the kept picture (a
// stale one shows the old places).
TEST(LocationLayer, PaintShowsWhatDrawingEachTimeShowsAfterEveryChange)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    m.MarkerPos = {400, 300};
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 60);
    gui::TFont font;
    // The part painted: the window's view of the map, or all of it.
    gui::TRect part{200, 100, 900, 600};
    struct TChange {
        const char* What;
        std::function<void()> Make;
    };
    const TChange changes[] = {
        {"nothing", [] {}},
        {"a smaller part", [&] { part = {300, 200, 700, 500}; }},
        {"another part", [&] { part = {1000, 300, 1700, 800}; }},
        {"the whole map", [&] { part = {0, 0, 4000, 4000}; }},
        {"a place added", [&] {
             auto* o = new TObserverData;
             o->SetPlace("Added (Here)");
             o->SetGeoLatitude(0.2);
             o->SetGeoLongitude(0.3);
             list.Add(o);
         }},
        {"a place moved", [&] { list[3]->SetGeoLongitude(list[3]->GeoLongitude() + 0.2); }},
        {"a place renamed", [&] { list[0]->SetPlace("Renamed (Land)"); }},
        {"a place removed", [&] { list.FreeAndDelete(5); }},
        {"two places swapped", [&] { list.Exchange(0, 1); }},
        {"names off", [&] { m.Settings.Flags[slotLocationNames] = false; }},
        {"names on", [&] { m.Settings.Flags[slotLocationNames] = true; }},
        {"marker colour", [&] { m.Settings.Colors[slotLocations] = gui::clLime; }},
        {"name colour", [&] { m.Settings.Colors[slotLocationNames] = gui::clRed; }},
        {"font", [&] { font.SetSize(font.Size() + 3); }},
        {"map picture drawn on", [&] {
             m.Map().Canvas()->Brush()->SetColor(gui::clYellow);
             m.Map().Canvas()->FillRect({0, 0, 900, 500});
         }},
        {"projection", [&] { m.MapData.Projection = compute::prjPlateCarree; }},
        {"centre", [&] { m.MapData.dLon = 120; }},
        {"size", [&] {
             m.MapData = StandardMapData;
             m.LoadMap();
         }},
        {"locations off", [&] { m.Settings.Flags[slotLocations] = false; }},
        {"locations on", [&] { m.Settings.Flags[slotLocations] = true; }},
    };
    for (const TChange& change : changes) {
        change.Make();
        const auto painted = mapviewtest::Painted(m, list, font, part);
        const auto direct = mapviewtest::PaintedDirectly(m, list, font, part);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(*painted, *direct, &differences))
            << differences << " pixels differ after: " << change.What;
    }
}

// A repaint with nothing changed copies the kept picture: no label is
// measured and no location drawn again; the saved picture uses it too.
TEST(LocationLayer, RepaintWithNothingChangedDrawsNoLocationAgain)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 40);
    gui::TBitmap target(m.MapData.Width, m.MapData.Height);
    m.MapPicture(&list);
    const TLocationLayer& layer = m.LocationLayer();
    ASSERT_EQ(layer.Renewals(), 1);
    const long long made = layer.Labels().Made();
    for (int k = 0; k < 3; ++k) m.PaintMap(*target.Canvas(), &list);
    target.Canvas()->IntersectClipRect({100, 100, 500, 400});   // a part of what the layer holds
    m.PaintMap(*target.Canvas(), &list);
    EXPECT_EQ(layer.Renewals(), 1);
    EXPECT_EQ(layer.Labels().Made(), made);
    // One rename renews the layer once and measures that one label.
    target.Canvas()->SelectClipRgn(nullptr);
    list[2]->SetPlace("Other (Land)");
    m.PaintMap(*target.Canvas(), &list);
    m.PaintMap(*target.Canvas(), &list);
    m.FinishLocationLayer();
    m.PaintMap(*target.Canvas(), &list);
    EXPECT_EQ(layer.Renewals(), 2);
    EXPECT_EQ(layer.Labels().Made(), made + 1);
}

// A renewal of the layer costs the part painted, not the map: on the wide
// map a window scrolled strip by strip copies each strip once, and shows
// what drawing every location shows; with no places the map is painted as
// it is, the layer never renewed.
TEST(LocationLayer, RenewalCopiesOnlyThePartPainted)
{
    TEclipseMap m;
    m.MapData = StandardMapData;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    const TLocationLayer& layer = m.LocationLayer();
    TObserverDataList list;
    gui::TFont font;
    gui::TBitmap target(m.MapData.Width, m.MapData.Height);
    auto paint = [&](const gui::TRect& part) {   // as the paint box paints: its font set first
        target.Canvas()->Font()->Assign(&font);
        target.Canvas()->SelectClipRgn(nullptr);
        target.Canvas()->IntersectClipRect(part);
        mapviewtest::PaintSettled(m, *target.Canvas(), &list);
    };
    constexpr int stripWidth = 16, height = 800, strips = 6;
    auto strip = [&](int k) { return gui::TRect{1200 + stripWidth * k, 0, 1200 + stripWidth * (k + 1), height}; };
    const gui::TRect shown{0, 0, 1200 + stripWidth * strips, height};

    for (int k = 0; k < strips; ++k) paint(strip(k));
    EXPECT_EQ(layer.Renewals(), 0);
    EXPECT_EQ(layer.PixelsCopied(), 0);

    mapviewtest::LabelledPlaces(list, 90);
    paint({0, 0, 1200, height});
    EXPECT_EQ(layer.PixelsCopied(), 1200LL * height);
    for (int k = 0; k < strips; ++k) {
        const long long before = layer.PixelsCopied();
        paint(strip(k));
        EXPECT_EQ(layer.PixelsCopied() - before, 1LL * stripWidth * height) << "strip " << k;
    }
    const auto direct = mapviewtest::PaintedDirectly(m, list, font, shown);
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(target, *direct, &differences)) << differences << " pixels differ";
}

// A view moved by a scroll step, as the window repaints it whole, keeps
// the pixels the layer holds and draws only the columns or rows it newly
// shows (the map copied for those alone), and the view shows what drawing
// every location shows.
TEST(LocationLayer, ScrolledViewDrawsOnlyWhatItNewlyShows)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    m.Settings.Flags[slotInfo] = false;
    const TLocationLayer& layer = m.LocationLayer();
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 300);
    const gui::TFont font;
    const struct {
        int DX, DY;
    } steps[] = {{16, 0}, {16, 0}, {0, 16}, {-16, -16}, {0, -16}, {-16, 0}};
    gui::TRect view{400, 200, 1200, 800};
    auto paint = [&] {   // onto a window of its own: only this view shows
        auto target = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
        target->Canvas()->Font()->Assign(&font);
        target->Canvas()->IntersectClipRect(view);
        mapviewtest::PaintSettled(m, *target->Canvas(), &list);
        return target;
    };
    paint();
    for (const auto& step : steps) {
        view = {view.Left + step.DX, view.Top + step.DY, view.Right + step.DX, view.Bottom + step.DY};
        const long long copied = layer.PixelsCopied();
        const auto target = paint();
        const long long shown = 1LL * std::abs(step.DX) * view.Height() +
                                1LL * std::abs(step.DY) * (view.Width() - std::abs(step.DX));
        EXPECT_EQ(layer.PixelsCopied() - copied, shown) << step.DX << "," << step.DY;
        const auto direct = mapviewtest::PaintedDirectly(m, list, font, view);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(*target, *direct, &differences))
            << differences << " pixels differ after " << step.DX << "," << step.DY;
    }
}

namespace mapviewtest {

// The map painted in the given parts one after another onto one target, by
// a map of its own (a window uncovered piece by piece), the target's font
// set before each part as the paint box sets it.
std::unique_ptr<gui::TBitmap> PaintedInParts(const TObserverDataList& list, const std::vector<gui::TRect>& parts,
                                             std::size_t budget = TLocationLabels::DefaultBudget,
                                             long long* glyphsDrawn = nullptr)
{
    TEclipseMap m;
    m.LoadMap();
    m.LocationLayer().Labels().SetBudget(budget);
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    auto b = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
    const gui::TFont font;
    const long long drawnBefore = m.LocationWorker().Counts().GlyphsDrawn;
    for (const gui::TRect& part : parts) {
        b->Canvas()->Font()->Assign(&font);
        b->Canvas()->SelectClipRgn(nullptr);
        b->Canvas()->IntersectClipRect(part);
        PaintSettled(m, *b->Canvas(), &list);
    }
    if (glyphsDrawn) *glyphsDrawn = m.LocationWorker().Counts().GlyphsDrawn - drawnBefore;
    return b;
}

// The map with every name drawn whole, the info box and the notice, as the
// reference of pictures painted in parts: on a fresh bitmap the map is drawn
// into (a tab stop follows the resolution of the bitmap drawn on), drawn
// again until it draws the same twice (TextOut's first drawings of a text
// place some marks a pixel off from where it places them once their glyphs
// were drawn).
std::unique_ptr<gui::TBitmap> WholeNamesPicture(const TObserverDataList& list)
{
    TEclipseMap m;
    m.LoadMap();
    std::unique_ptr<gui::TBitmap> picture;
    for (int time = 0; time < 8; ++time) {
        auto next = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
        next->Canvas()->Draw(0, 0, &m.Map());
        DrawWholeNames(*next->Canvas(), m.MapData, m.Settings, list);
        DrawInfoBox(*next->Canvas(), m.Overlays(&list));
        DrawNotice(*next->Canvas(), m.Overlays(&list));
        const bool settled = picture && maptest::SamePixels(*next, *picture);
        picture = std::move(next);
        if (settled) break;
    }
    return picture;
}

// A name of seeded random letters (Latin, Greek, Cyrillic), each carrying
// none to three combining marks, with blanks between words.
std::string MarkClusters(unsigned seed, std::size_t bytes)
{
    static const char32_t letters[] = {'a', 'e', 'o', 'D', 'K', 'T', 'W', 0x3B1, 0x3AC, 0x391, 0x430, 0x41A, 0x416, 0x413};
    static const char32_t marks[] = {0x301, 0x300, 0x302, 0x303, 0x308, 0x323, 0x331, 0x327, 0x328, 0x345, 0x483, 0x20DD};
    std::mt19937 random(seed);
    std::string name;
    while (name.size() < bytes) {
        rtl::AppendUTF8(name, letters[random() % std::size(letters)]);
        for (unsigned n = random() % 4; n > 0; --n) rtl::AppendUTF8(name, marks[random() % std::size(marks)]);
        if (random() % 4 == 0) name += ' ';
    }
    return name;
}

} // namespace mapviewtest

// A name with a right-to-left run is laid out from its own end: a part of
// it would show other words than the whole name.  Painted in strips, in two
// parts or at once, the map shows the whole name, also where it passes the
// map's right edge.
TEST(MapOverlays, RightToLeftNamesShowTheSameTextWhateverPartsPaintThem)
{
    const std::string hebrew = "\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD \u05D4\u05E2\u05D9\u05E8 "
                               "\u05D4\u05E2\u05EA\u05D9\u05E7\u05D4 ";
    const std::string arabic = "\u0627\u0644\u0645\u0645\u0644\u0643\u0629 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
                               "\u0627\u0644\u0633\u0639\u0648\u062F\u064A\u0629 ";
    std::string longArabic;
    for (int k = 0; k < 8; ++k) longArabic += arabic;
    const struct {
        const char* What;
        std::string Name;
        double Longitude;   // west positive
    } cases[] = {
        {"hebrew", hebrew + hebrew + hebrew, -10},
        {"arabic", arabic + arabic + arabic, -10},
        {"latin then arabic", "Riyadh " + arabic + arabic, -10},
        {"arabic then latin", arabic + arabic + "Riyadh Province", -10},
        {"arabic past the map's edge", longArabic, -160},
    };
    const TMapData& map = GeneralMapData;
    std::vector<gui::TRect> strips;
    for (int x = 0; x < map.Width; x += 64) strips.push_back({x, 0, std::min(x + 64, map.Width), map.Height});
    std::vector<gui::TRect> halves = {{0, 0, 1100, map.Height}, {1100, 0, map.Width, map.Height}};
    for (const auto& k : cases) {
        TObserverDataList list;
        auto* o = new TObserverData;
        o->SetPlace(k.Name + " (Land)");
        o->SetGeoLatitude(20 * mapviewtest::DegToRad);
        o->SetGeoLongitude(k.Longitude * mapviewtest::DegToRad);
        list.Add(o);
        const auto whole = mapviewtest::PaintedInParts(list, {{0, 0, map.Width, map.Height}});
        TEclipseMap m;
        m.LoadMap();
        gui::TBitmap names;
        names.Assign(&m.Map());
        mapviewtest::DrawWholeNames(*names.Canvas(), m.MapData, m.Settings, list);
        DrawInfoBox(*names.Canvas(), m.Overlays(&list));
        DrawNotice(*names.Canvas(), m.Overlays(&list));
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(*whole, names, &differences)) << differences << " pixels differ, " << k.What;
        for (const std::vector<gui::TRect>* parts : {&strips, &halves}) {
            const auto pieces = mapviewtest::PaintedInParts(list, *parts);
            EXPECT_TRUE(maptest::SamePixels(*whole, *pieces, &differences))
                << differences << " pixels differ in " << parts->size() << " parts, " << k.What;
        }
    }
}

// Marks stacked over and under a letter reach beyond the line, and marks
// placed over their letters by the shaping: a window uncovered in thin
// horizontal strips (a dialog dragged down over the map), in vertical
// strips or in two parts shows them as one paint does.
TEST(MapOverlays, StackedMarksShowWhateverStripsPaintThem)
{
    std::string above, below, cyrillic;
    for (int k = 0; k < 12; ++k) above += "\u0301", below += "\u0316";
    for (int k = 0; k < 40; ++k) cyrillic += "\u0430\u0301\u0431\u0483";
    const struct {
        const char* What;
        std::string Name;
        double Longitude;   // west positive
    } cases[] = {
        {"vietnamese", "Th\u00E0nh ph\u1ED1 H\u1ED3 Ch\u00ED Minh", -10},
        {"marks above and below", "Z" + above + below + "algo", -10},
        {"cyrillic with marks over much of the map", cyrillic, 150},
    };
    const TMapData& map = GeneralMapData;
    std::vector<gui::TRect> rows, columns;
    for (int y = 0; y < map.Height; y += 4) rows.push_back({0, y, map.Width, std::min(y + 4, map.Height)});
    for (int x = 0; x < map.Width; x += 64) columns.push_back({x, 0, std::min(x + 64, map.Width), map.Height});
    std::vector<gui::TRect> halves = {{0, 0, 640, map.Height}, {640, 0, map.Width, map.Height}};
    for (const auto& k : cases) {
        TObserverDataList list;
        auto* o = new TObserverData;
        o->SetPlace(k.Name + " (Land)");
        o->SetGeoLatitude(20 * mapviewtest::DegToRad);
        o->SetGeoLongitude(k.Longitude * mapviewtest::DegToRad);
        list.Add(o);
        const auto whole = mapviewtest::PaintedInParts(list, {{0, 0, map.Width, map.Height}});
        for (const std::vector<gui::TRect>* parts : {&rows, &columns, &halves}) {
            const auto pieces = mapviewtest::PaintedInParts(list, *parts);
            long long differences = 0;
            EXPECT_TRUE(maptest::SamePixels(*whole, *pieces, &differences))
                << differences << " pixels differ in " << parts->size() << " parts, " << k.What;
        }
    }
}

// A name drawn from its kept glyphs shows what the name drawn as one text
// shows, whatever its script and also with a tab, a line or paragraph
// separator or a line break in it.
TEST(MapOverlays, KeptNamesShowWhatTheNameAsTextShows)
{
    const struct {
        const char* What;
        std::string Name;
    } cases[] = {
        {"latin", "Stadt am Fluss"},
        {"cjk", "\u6771\u4EAC\u90FD \u5343\u4EE3\u7530\u533A"},
        {"hebrew", "\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1"},
        {"latin then hebrew", "Tel Aviv \u05EA\u05DC \u05D0\u05D1\u05D9\u05D1 end"},
        {"tab in latin", "Sao\tPaulo"},
        {"tab in marked", "Sa\u0303o\tPaulo"},
        {"tab in hebrew", "\u05D0\u05D1\t\u05D2\u05D3 x"},
        {"line separator in latin", "Sao\u2028Paulo"},
        {"line separator in marked", "Sa\u0303o\u2028Paulo"},
        {"paragraph separator in arabic", "\u0627\u0644\u0631\u064A\u0627\u0636\u2029Riyadh"},
        {"line feed in marked", "Sa\u0303o\nPaulo"},
    };
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    for (const auto& k : cases) {
        TObserverDataList list;
        auto* o = new TObserverData;
        o->SetPlace(k.Name + " (Country)");
        o->SetGeoLatitude(20 * mapviewtest::DegToRad);
        o->SetGeoLongitude(100 * mapviewtest::DegToRad);   // 100 W
        list.Add(o);
        gui::TBitmap kept, text;
        kept.Assign(&m.Map());
        text.Assign(&m.Map());
        TLocationLabels labels;
        TOverlayContext ctx = m.Overlays(&list);
        ctx.Labels = &labels;
        DrawLocations(*kept.Canvas(), ctx);
        mapviewtest::DrawWholeNames(*text.Canvas(), m.MapData, m.Settings, list);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(kept, text, &differences)) << differences << " pixels differ, " << k.What;
    }
}

// A window scrolled strip by strip over long names (right to left, with
// marks, Chinese, Latin) draws each strip from the glyphs kept since the
// strip was first painted:
// no name is laid out or shaped again while nothing changes.
TEST(LocationLayer, ScrollStepsShapeNoNameAgain)
{
    const std::string arabic = "\u0627\u0644\u0645\u0645\u0644\u0643\u0629 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 ";
    std::string rightToLeft, marked, cjk, latin;
    while (rightToLeft.size() + arabic.size() <= 990) rightToLeft += arabic;
    while (marked.size() < 400) marked += "\u0430\u0301\u0431\u0483";
    while (cjk.size() < 900) cjk += "\u6771\u4EAC\u90FD\u5343\u4EE3\u7530\u533A ";
    while (latin.size() < 900) latin += "Stadt am Fluss ";
    const std::string* const names[] = {&marked, &rightToLeft, &cjk, &latin};
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    for (int i = 0; i < 200; ++i) {
        auto* o = new TObserverData;
        o->SetPlace(*names[i % 4] + std::to_string(i) + " (Land)");
        o->SetGeoLatitude((-60 + (i * 37) % 120) * mapviewtest::DegToRad);
        o->SetGeoLongitude((-170 + (i * 53) % 340) * mapviewtest::DegToRad);
        list.Add(o);
    }
    const gui::TFont font;
    TLocationLayer layer;
    const TOverlayContext ctx = m.Overlays(&list);
    constexpr int stripWidth = 16;
    auto strip = [&](int k) { return gui::TRect{1200 + stripWidth * k, 200, 1200 + stripWidth * (k + 1), 800}; };
    layer.Compose(m.Map(), 0, font, {400, 200, 1200, 800}, ctx);
    for (int k = 0; k < 6; ++k) layer.Compose(m.Map(), 0, font, strip(k), ctx);   // names first reached
    const long long made = layer.Labels().Made(), shaped = gui::TextsShapedForDrawing();
    for (int k = 0; k < 6; ++k) layer.Compose(m.Map(), 0, font, strip(k), ctx);
    EXPECT_EQ(layer.Renewals(), 13);
    EXPECT_EQ(layer.Labels().Made(), made);
    EXPECT_EQ(gui::TextsShapedForDrawing(), shaped);
}

namespace mapviewtest {

// n places spread over the whole map whose names change the writing
// direction word by word, of about bytes bytes.
void MixedDirectionPlaces(TObserverDataList& list, int n, std::size_t bytes)
{
    std::string name;
    while (name.size() + 9 <= bytes) name += "\u05D0\u05D1 ab 1 ";
    for (int i = 0; i < n; ++i) {
        auto* o = new TObserverData;
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        o->SetPlace(name + std::to_string(i) + " (C)");
        o->SetGeoLatitude((static_cast<int>(h % 140) - 70) * DegToRad);
        o->SetGeoLongitude((static_cast<int>(h / 140 % 360) - 180) * DegToRad);
        list.Add(o);
    }
}

} // namespace mapviewtest

// A paint lays out the names of the labels that can reach the part it
// paints, not those of every place; a map recentred keeps the names laid
// out: shown again, none is laid out anew.
TEST(LocationLayer, NamesAreLaidOutWhereAPaintReachesThemOnce)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::MixedDirectionPlaces(list, 2000, 200);
    gui::TBitmap window(m.MapData.Width, m.MapData.Height);
    const gui::TFont font;
    auto paint = [&](const gui::TRect& part) {
        window.Canvas()->Font()->Assign(&font);
        window.Canvas()->SelectClipRgn(nullptr);
        window.Canvas()->IntersectClipRect(part);
        mapviewtest::PaintSettled(m, *window.Canvas(), &list);
    };
    const TLocationLabels& labels = m.LocationLayer().Labels();
    const gui::TRect part{400, 300, 1000, 600};
    paint(part);
    // Those whose pixel lies left of the part's right edge and whose line
    // meets its rows (with a few lines to spare) can reach it.
    const int line = window.Canvas()->TextHeight("0");
    int within = 0, nearby = 0;
    for (int i = 0; i < list.Count(); ++i) {
        int x = 0, y = 0;
        ASSERT_TRUE(GeoToPixel(m.MapData, static_cast<double>(compute::RadiansToDeg(list[i]->GeoLatitude())),
                               static_cast<double>(compute::RadiansToDeg(list[i]->GeoLongitude())), x, y));
        if (x - 3 >= part.Right) continue;
        within += y >= part.Top && y < part.Bottom;
        nearby += y >= part.Top - 3 * line && y < part.Bottom + 3 * line;
    }
    EXPECT_GE(labels.Made(), within);
    EXPECT_LE(labels.Made(), nearby);
    EXPECT_LT(nearby, list.Count() / 3);
    // The whole map, recentred on 120 W and back: each name laid out once.
    paint({0, 0, m.MapData.Width, m.MapData.Height});
    EXPECT_EQ(labels.Made(), list.Count());
    for (const TResourceMapMode mode : {rmm120W, rmmNormal}) {
        m.ResourceMapMode = mode;
        m.LoadMap();
        paint({0, 0, m.MapData.Width, m.MapData.Height});
        EXPECT_EQ(labels.Made(), list.Count()) << "map mode " << static_cast<int>(mode);
    }
}

// The kept names take no more than their budget, however many places are
// drawn: 20,000 places whose names change direction word by word keep a
// few bytes a glyph, and a map painted in strips with a budget that holds
// one name shows what a paint with all of them kept shows.
TEST(LocationLayer, KeptNamesStayWithinTheirBudget)
{
    {
        gui::TBitmap b(1920, 100);
        std::string name;
        while (name.size() + 5 <= 990) name += "\u05D0 1 ";
        const TLocationLabels::TLayout layout = LayOutLabel(*b.Canvas(), name, 1920);
        ASSERT_GT(layout.Glyphs.Glyphs(), 100);
        EXPECT_LE(layout.Bytes(), 24u * static_cast<std::size_t>(layout.Glyphs.Glyphs()) + 2048u);
        // A line whose glyphs all sit on the baseline keeps no heights.
        std::string latin;
        while (latin.size() + 3 <= 400) latin += "il ";
        const TLocationLabels::TLayout flat = LayOutLabel(*b.Canvas(), latin, 1920);
        ASSERT_GT(flat.Glyphs.Glyphs(), 100);
        EXPECT_LE(flat.Bytes(), 8u * static_cast<std::size_t>(flat.Glyphs.Glyphs()) + 512u);
    }
    {
        TEclipseMap m;
        m.LoadMap();
        m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
        TObserverDataList list;
        mapviewtest::MixedDirectionPlaces(list, 20000, 40);
        TLocationLabels& labels = m.LocationLayer().Labels();
        labels.SetBudget(std::size_t{256} << 10);
        m.MapPicture(&list);
        EXPECT_EQ(labels.Made(), list.Count());
        EXPECT_GT(labels.KeptBytes(), 0u);
        EXPECT_LE(labels.KeptBytes(), labels.Budget());
    }
    // Drawn again with a budget that holds about half the names, only
    // those not kept are laid out again.
    TObserverDataList list;
    mapviewtest::MixedDirectionPlaces(list, 300, 300);
    {
        TEclipseMap m;
        m.LoadMap();
        m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
        TLocationLabels labels;
        TOverlayContext ctx = m.Overlays(&list);
        ctx.Labels = &labels;
        gui::TBitmap target(m.MapData.Width, m.MapData.Height);
        DrawLocations(*target.Canvas(), ctx);
        ASSERT_EQ(labels.Made(), list.Count());
        const std::size_t all = labels.KeptBytes();
        labels.SetBudget(all / 2);
        DrawLocations(*target.Canvas(), ctx);
        EXPECT_GT(labels.Made(), list.Count());
        EXPECT_LT(labels.Made(), list.Count() * 7 / 4);
        EXPECT_LE(labels.KeptBytes(), all / 2);
        const long long made = labels.Made();
        DrawLocations(*target.Canvas(), ctx);
        EXPECT_LT(labels.Made() - made, list.Count() * 3 / 4);
    }
    const TMapData& map = GeneralMapData;
    const auto whole = mapviewtest::PaintedInParts(list, {{0, 0, map.Width, map.Height}});
    std::vector<gui::TRect> strips;
    for (int x = 0; x < map.Width; x += 128) strips.push_back({x, 0, std::min(x + 128, map.Width), map.Height});
    const auto pieces = mapviewtest::PaintedInParts(list, strips, 1);
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(*whole, *pieces, &differences)) << differences << " pixels differ";
}

// At the list's limit of places, with more names meeting a view than the
// budget holds, a 16-px scroll step lays out only the names it newly
// reaches: none that the step before laid out, none again when the last
// steps are painted again; once the paints reach few names, the kept ones
// shrink back within the budget.
TEST(LocationLayer, ScrollStepsAtThePlaceLimitLayOutOnlyNewlyReachedNames)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    for (int i = 0; i < MaxLocations; ++i) {
        auto* o = new TObserverData;
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        o->SetPlace("il il il " + std::to_string(i) + " (C)");
        o->SetGeoLatitude((static_cast<int>(h % 140) - 70) * mapviewtest::DegToRad);
        o->SetGeoLongitude((static_cast<int>(h / 140 % 360) - 180) * mapviewtest::DegToRad);
        list.Add(o);
    }
    TLocationLabels& labels = m.LocationLayer().Labels();
    labels.SetBudget(std::size_t{256} << 10);   // a small part of what one view reaches
    gui::TBitmap window(m.MapData.Width, m.MapData.Height);
    const gui::TFont font;
    auto paint = [&](const gui::TRect& part) {
        window.Canvas()->Font()->Assign(&font);
        window.Canvas()->SelectClipRgn(nullptr);
        window.Canvas()->IntersectClipRect(part);
        mapviewtest::PaintSettled(m, *window.Canvas(), &list);
    };
    std::vector<int> xs;   // the pixels of the places in the view's rows
    for (int i = 0; i < list.Count(); ++i) {
        int x = 0, y = 0;
        if (GeoToPixel(m.MapData, static_cast<double>(compute::RadiansToDeg(list[i]->GeoLatitude())),
                       static_cast<double>(compute::RadiansToDeg(list[i]->GeoLongitude())), x, y) &&
            y >= 150 && y < 850)
            xs.push_back(x);
    }
    paint({400, 200, 1200, 800});
    const long long firstView = labels.Made();
    ASSERT_GT(labels.KeptBytes(), 0u);
    for (int step = 0; step < 4; ++step) {
        const gui::TRect strip{1200 + 16 * step, 200, 1216 + 16 * step, 800};
        // A label the step before did not reach starts in the new columns.
        const auto reached = std::count_if(xs.begin(), xs.end(), [&](int x) {
            return x - 3 >= strip.Left - 1 && x - 3 < strip.Right;
        });
        const long long made = labels.Made();
        paint(strip);
        EXPECT_LE(labels.Made() - made, reached) << "step " << step << " of a view that laid out " << firstView;
    }
    const long long made = labels.Made();
    paint({1232, 200, 1264, 800});   // the last two steps' strips painted again
    EXPECT_EQ(labels.Made(), made);
    for (const int x : {0, 8}) paint({x, 0, x + 4, 4});
    EXPECT_LE(labels.KeptBytes(), labels.Budget());
}

// A name whose label starts left of the part being painted is laid out
// only from a little before that part, its start added up: the part shows
// what the whole name drawn as one text shows, wherever its left edge cuts
// the name (inside a word, at a blank, past a kerned pair), also with a
// view scrolled leftwards step by step over it, for names that add up
// whole, that add up only at their start (then other scripts, marks,
// emoji) and that do not (right to left, a tab), and for letters carrying
// two or more combining marks, which the text engine places together.
TEST(MapOverlays, NamesCutAtThePartsLeftEdgeShowWhatWholeNamesShow)
{
    std::string latin, kerned;
    while (latin.size() < 380) latin += "Stadt am Fluss ";
    while (kerned.size() < 380) kerned += "AVATAR Wave To Yacht ";
    std::string digits = "Ab";
    while (digits.size() < 360) digits += " 1234567890";
    // Latin names beyond Latin-1 and Extended-A, with typographic signs,
    // and a Latin letter with combining marks that the font moves.
    std::string romanian, vietnamese, signs, marked;
    while (romanian.size() < 380) romanian += "\u0218tefan \u0218iret \u021Aara Bra\u0219ov ";
    while (vietnamese.size() < 380) vietnamese += "Th\u00E0nh ph\u1ED1 H\u1ED3 Ch\u00ED Minh \u0110\u1EA1i ";
    while (signs.size() < 380) signs += "C\u00F4te d\u2019Ivoire \u2013 \u201CAVA\u201D \u2026 ";
    while (marked.size() < 380) marked += "Sa\u0301o Paulo\u0302 e\u0323\u0302 ";
    std::string cyrillic, greek, cjk, caucasus;
    while (cyrillic.size() < 380) cyrillic += "\u041C\u043E\u0441\u043A\u0432\u0430 \u0410\u0412\u0422\u0423 ";
    while (greek.size() < 380) greek += "\u0391\u03B8\u03AE\u03BD\u03B1 1821 \u03A4\u0391\u03A5 ";
    while (cjk.size() < 380) cjk += "\u6771\u4EAC 23 \u3068\u3046\u304D\u30E7\u30A6 \uC11C\uC6B8 ";
    while (caucasus.size() < 380) caucasus += "\u10D7\u10D1\u10D8\u10DA\u10D8\u10E1\u10D8 \u0535\u0580\u0587\u0561\u0576 ";
    // Two marks on a letter where the first has no place on it and the
    // second has: the engine attaches the second to the letter across the
    // first, or sorts or composes them; no pair of characters shows it.
    std::string stacked;
    while (stacked.size() < 380)
        stacked += "Dx\u0328\u0331y \u041A\u0331\u0302 \u03AC\u0331 \u0430\u0331\u0301 Cyr \u0416\u0328\u0301 x "
                   "\u0413\u0328\u0301 \u03B1\u0331\u0301 ";
    const struct {
        const char* What;
        std::string Name;
    } fixed[] = {
        {"latin", latin},
        {"latin with kerned pairs", kerned},
        {"romanian", romanian},
        {"vietnamese", vietnamese},
        {"typographic apostrophe, dash and quotes", signs},
        {"latin with combining marks", marked},
        {"romanian then chinese", romanian + "\u6771\u4EAC\u90FD"},
        {"latin then chinese", latin + "\u6771\u4EAC\u90FD\u5343\u4EE3\u7530\u533A"},
        {"latin then cyrillic with marks", latin + "\u0430\u0301\u0431\u0483 \u0432\u0301"},
        {"latin then emoji", latin + "\U0001F30D \U0001F1EB\U0001F1F7 \U0001F469\u200D\U0001F52C end"},
        {"latin then hebrew", latin + "\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1 end"},
        // Digits and blanks between Latin and another script take the Latin
        // script in the whole line; a part must not give them the other one.
        {"latin, digits, then devanagari", digits + " \u0926\u093F\u0932\u094D\u0932\u0940"},
        {"latin, blanks, then bengali", "Ab" + std::string(300, ' ') + "-- \u0995\u09B2\u0995\u09BE\u09A4\u09BE"},
        {"latin with a tab", latin.substr(0, 60) + "\tPaulo " + latin},
        {"chinese", "\u6771\u4EAC\u90FD\u5343\u4EE3\u7530\u533A " + latin},
        // Scripts whose letters stand alone, added up like Latin, also
        // with digits and blanks between them and before a shaped script.
        {"cyrillic", cyrillic},
        {"greek with digits", greek},
        {"chinese, kana and hangul", cjk},
        {"cyrillic, digits, then devanagari", cyrillic + " 12 \u0926\u093F\u0932\u094D\u0932\u0940"},
        {"georgian and armenian", caucasus},
        {"letters with stacked marks", stacked},
        {"latin then letters with stacked marks", latin.substr(0, 200) + stacked},
        {"cyrillic with stacked marks, then latin", "\u041A\u0331\u0302 " + cyrillic + stacked + latin},
    };
    struct TCase {
        std::string What;
        std::string Name;
    };
    std::vector<TCase> cases;
    for (const auto& k : fixed) cases.push_back({k.What, k.Name});
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
        cases.push_back({"random mark clusters, seed " + std::to_string(seed), mapviewtest::MarkClusters(seed, 380)});
    const TMapData& map = GeneralMapData;
    std::vector<gui::TRect> leftwards;   // a view scrolled left 40 px at a time
    for (int x = 1500; x >= 300; x -= 40) leftwards.push_back({x, 0, x + 400, map.Height});
    for (const auto& k : cases) {
        TObserverDataList list;
        auto* o = new TObserverData;
        o->SetPlace(k.Name + " (Land)");
        o->SetGeoLatitude(20 * mapviewtest::DegToRad);
        o->SetGeoLongitude(150 * mapviewtest::DegToRad);   // 150 W: near the map's left edge
        list.Add(o);
        // Painted once before: the text engine's first drawings of a rare
        // mark's glyph may place it a pixel off from its later ones.
        mapviewtest::PaintedInParts(list, {{0, 0, map.Width, map.Height}});
        const auto whole = mapviewtest::WholeNamesPicture(list);
        const gui::TBitmap& names = *whole;
        long long differences = 0;
        for (const int left : {500, 503, 811, 1234}) {
            const std::vector<gui::TRect> parts = {{left, 0, map.Width, map.Height}, {0, 0, left, map.Height}};
            const auto cut = mapviewtest::PaintedInParts(list, parts);
            EXPECT_TRUE(maptest::SamePixels(*cut, names, &differences))
                << differences << " pixels differ, cut at " << left << ", " << k.What;
        }
        const auto scrolled = mapviewtest::PaintedInParts(list, leftwards);
        gui::TBitmap shown;
        shown.Assign(&names);
        shown.Canvas()->CopyRect({300, 0, 1900, map.Height}, scrolled->Canvas(), {300, 0, 1900, map.Height});
        EXPECT_TRUE(maptest::SamePixels(shown, names, &differences))
            << differences << " pixels differ, scrolled leftwards, " << k.What;
    }
}

// At the list's limit of places with names of 400 bytes, most of which
// reach the view from its left, the first paint of an 800 x 600 view lays
// out no more glyphs than the view could show in one layer of text: the
// parts of the names left of the view are added up, not shaped, for plain
// Latin names, for Latin names with letters and signs beyond Latin-1
// (Romanian, Vietnamese, typographic apostrophes and dashes) and for names
// in Cyrillic and in Chinese characters; of the glyphs in sight, those that
// can change no pixel are not drawn.
TEST(LocationLayer, FirstViewAtThePlaceLimitShapesWhatTheViewShows)
{
    const struct {
        const char* What;
        const char* Unit;
    } kinds[] = {
        {"plain latin", "il "},
        {"romanian", "\u0219i \u021Ba "},
        {"vietnamese", "Th\u1ED1 \u01B0 "},
        {"apostrophe and dash", "d\u2019i \u2013 "},
        {"cyrillic", "\u0438\u043B \u0418\u043B "},
        {"chinese", "\u6771\u4EAC "},
    };
    for (const auto& k : kinds) {
        TEclipseMap m;
        m.LoadMap();
        m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
        const std::string unit = k.Unit;
        std::string name;
        while (name.size() + unit.size() <= 390) name += unit;
        TObserverDataList list;
        for (int i = 0; i < MaxLocations; ++i) {
            auto* o = new TObserverData;
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            o->SetPlace(name + std::to_string(i) + " (C)");
            o->SetGeoLatitude((static_cast<int>(h % 140) - 70) * mapviewtest::DegToRad);
            o->SetGeoLongitude((static_cast<int>(h / 140 % 360) - 180) * mapviewtest::DegToRad);
            list.Add(o);
        }
        gui::TBitmap window(m.MapData.Width, m.MapData.Height);
        window.Canvas()->IntersectClipRect({400, 200, 1200, 800});
        const gui::TCanvas& c = *window.Canvas();
        const TLocationLayerWorker::TTextCounts before = m.LocationWorker().Counts();
        mapviewtest::PaintSettled(m, *window.Canvas(), &list);
        const long long glyphs = m.LocationWorker().Counts().GlyphsShaped - before.GlyphsShaped;
        const long long drawn = m.LocationWorker().Counts().GlyphsDrawn - before.GlyphsDrawn;
        const int narrowest = std::max(1, c.TextWidth("iiiiiiiiii") / 10);
        const long long oneLayer = 800LL / narrowest * (600 / std::max(1, c.TextHeight("0")));
        EXPECT_GT(m.LocationLayer().Labels().Made(), 20000) << k.What;
        EXPECT_LE(glyphs, oneLayer) << k.What;
        // Most names cross the whole view; drawing each of their glyphs in
        // sight whose pixels are not all of the names' colour drew some 340
        // to 470 layers.  A glyph is drawn only where a pixel it can change
        // (one of some coverage at its place within the pixel) is not yet
        // of that colour.
        EXPECT_LE(drawn, 300 * oneLayer) << k.What;
    }
}

// Thousands of labels stacked over one view, and over the whole map's
// picture (print, export), show pixel for pixel what every name drawn
// whole, one after the other, shows; glyphs that would change no pixel
// (drawn over pixels of their own colour only) are not drawn, so a stack
// costs what still shows of it: for names placed by adding up and for
// names shaped whole (starting in another script than Latin) alike.
TEST(LocationLayer, StackedLabelsShowWhatEveryNameDrawnShows)
{
    std::string plain, shaped = "\u041C\u043E\u0441\u043A\u0432\u0430 ";
    while (plain.size() < 300) plain += "il Wave ";
    while (shaped.size() < 300) shaped += "il Wave ";
    const struct {
        const char* What;
        std::string Name;
    } kinds[] = {{"added up", plain}, {"shaped", shaped}};
    for (const auto& k : kinds) {
        TObserverDataList list;
        for (int i = 0; i < 6000; ++i) {
            auto* o = new TObserverData;
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            o->SetPlace(k.Name + std::to_string(i) + " (C)");
            o->SetGeoLatitude((static_cast<int>(h % 20) - 5) * mapviewtest::DegToRad);
            o->SetGeoLongitude((static_cast<int>(h / 20 % 360) - 180) * mapviewtest::DegToRad);
            list.Add(o);
        }
        TEclipseMap m;
        m.LoadMap();
        m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
        gui::TBitmap names;
        names.Assign(&m.Map());
        mapviewtest::DrawWholeNames(*names.Canvas(), m.MapData, m.Settings, list);
        DrawInfoBox(*names.Canvas(), m.Overlays(&list));
        DrawNotice(*names.Canvas(), m.Overlays(&list));

        const gui::TRect view{400, 150, 1200, 750};
        long long drawn = 0;
        const auto painted = mapviewtest::PaintedInParts(list, {view}, TLocationLabels::DefaultBudget, &drawn);
        gui::TBitmap shown;
        shown.Assign(&names);
        shown.Canvas()->CopyRect(view, painted->Canvas(), view);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(shown, names, &differences))
            << differences << " pixels differ in the view, " << k.What;
        // The view holds about 32 layers of glyphs (each glyph of at least
        // 4 x 12 pixels); drawn whole, 6,000 places draw some 390,000 of them.
        const int narrowest = std::max(1, names.Canvas()->TextWidth("iiiiiiiiii") / 10);
        const long long oneLayer = 800LL / narrowest * (600 / std::max(1, names.Canvas()->TextHeight("0")));
        EXPECT_LE(drawn, 25 * oneLayer) << k.What;

        const auto picture = m.MapPicture(&list);
        EXPECT_TRUE(maptest::SamePixels(*picture, names, &differences))
            << differences << " pixels differ in the picture, " << k.What;
    }
}

// A font new to the labels is learnt a character at a time: each new
// character's pairs with those learnt before are found from one layout of
// them all, not from a layout per pair, so names using thousands of the
// pairs of 94 characters lay out a few hundred texts, not thousands.
TEST(MapOverlays, NamesInANewFontLayOutFewTextsToLearnIt)
{
    std::string chars;
    for (char c = '!'; c <= '~'; ++c) chars += c;
    TObserverDataList list;
    for (int i = 0; i < 300; ++i) {
        std::string name;
        for (int k = 0; k < 150; ++k) name += chars[static_cast<std::size_t>((i * 7 + k * (i % 61 + 1)) % 94)];
        auto* o = new TObserverData;
        o->SetPlace(name + " (C)");
        o->SetGeoLatitude((i % 60 - 30) * mapviewtest::DegToRad);
        o->SetGeoLongitude((i % 90 - 45) * mapviewtest::DegToRad);
        list.Add(o);
    }
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    gui::TBitmap window(m.MapData.Width, m.MapData.Height);
    window.Canvas()->Font()->SetSize(23);   // a size no other test draws labels in
    const long long texts = m.LocationWorker().Counts().TextsShaped;
    mapviewtest::PaintSettled(m, *window.Canvas(), &list);
    EXPECT_LE(m.LocationWorker().Counts().TextsShaped - texts, 2000);
    // The pairs learnt together place the names as the names laid out whole.
    gui::TBitmap names;
    names.Assign(&m.Map());
    names.Canvas()->Font()->SetSize(23);
    mapviewtest::DrawWholeNames(*names.Canvas(), m.MapData, m.Settings, list);
    DrawInfoBox(*names.Canvas(), m.Overlays(&list));
    DrawNotice(*names.Canvas(), m.Overlays(&list));
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(window, names, &differences)) << differences << " pixels differ";
}

namespace mapviewtest {

// The places of the list's limit with names of about bytes bytes of unit,
// spread over the map.
void PlacesAtTheLimit(TObserverDataList& list, const std::string& unit, std::size_t bytes)
{
    std::string name;
    while (name.size() + unit.size() <= bytes) name += unit;
    for (int i = 0; i < MaxLocations; ++i) {
        auto* o = new TObserverData;
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        o->SetPlace(name + std::to_string(i) + " (C)");
        o->SetGeoLatitude((static_cast<int>(h % 140) - 70) * DegToRad);
        o->SetGeoLongitude((static_cast<int>(h / 140 % 360) - 180) * DegToRad);
        list.Add(o);
    }
}

// A step hook that holds the location thread at the first step of its
// first drawing until Release (or the gate's end): a drawing under way
// while the test acts.
class TStepGate {
public:
    explicit TStepGate(TLocationLayerWorker& worker)
    {
        FState->Released = FOpen.get_future().share();
        FReachedFuture = FState->Reached.get_future();
        worker.SetStepHook([state = FState] {
            if (state->Calls++ != 0) return;
            state->Reached.set_value();
            state->Released.wait();
        });
    }
    ~TStepGate() { Release(); }
    // Hang guard only: the drawing reaches its first step at once.
    bool Reached() { return FReachedFuture.wait_for(std::chrono::minutes(2)) == std::future_status::ready; }
    void Release()
    {
        if (!FState->Open.exchange(true)) FOpen.set_value();
    }

private:
    struct TState {
        std::atomic<int> Calls{0};
        std::atomic<bool> Open{false};
        std::promise<void> Reached;
        std::shared_future<void> Released;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();
    std::promise<void> FOpen;
    std::future<void> FReachedFuture;
};

// Whether every pixel of the view is the pixel of one of the pictures.
bool EachPixelFromOneOf(const gui::TBitmap& shown, const gui::TBitmap& a, const gui::TBitmap& b, const gui::TRect& view,
                        long long* others)
{
    *others = 0;
    for (int y = view.Top; y < view.Bottom; ++y)
        for (int x = view.Left; x < view.Right; ++x) {
            const gui::TColor p = maptest::PixelAt(shown, x, y);
            *others += p != maptest::PixelAt(a, x, y) && p != maptest::PixelAt(b, x, y);
        }
    return *others == 0;
}

} // namespace mapviewtest

// At the list's limit of places with names of 400 bytes, the paint of an
// 800 x 600 view shapes and draws no glyph on the painting thread: it shows
// the map and its markers while the names are drawn by the location thread;
// the document closed and the map freed while that draws end clean.
TEST(LocationLayer, PaintAtThePlaceLimitDrawsNoNameOnThePaintingThread)
{
    const gui::TRect view{400, 200, 1200, 800};
    const gui::TFont font;
    auto m = std::make_unique<TEclipseMap>();
    m->LoadMap();
    m->Settings.Flags[slotLocations] = m->Settings.Flags[slotLocationNames] = true;
    auto list = std::make_unique<TObserverDataList>();
    mapviewtest::PlacesAtTheLimit(*list, "il ", 400);
    mapviewtest::TStepGate gate(m->LocationWorker());
    const long long texts = gui::TextsShapedForDrawing(), shaped = gui::GlyphsShapedForDrawing(),
                    drawn = gui::GlyphsDrawnFromLines();
    gui::TBitmap painted(m->MapData.Width, m->MapData.Height);
    painted.Canvas()->Font()->Assign(&font);
    painted.Canvas()->IntersectClipRect(view);
    m->PaintMap(*painted.Canvas(), list.get());
    EXPECT_LE(gui::TextsShapedForDrawing() - texts, 20);   // the information box and the notice line alone
    EXPECT_EQ(gui::GlyphsShapedForDrawing(), shaped);
    EXPECT_EQ(gui::GlyphsDrawnFromLines(), drawn);
    ASSERT_TRUE(gate.Reached());
    // The map and the markers, as drawn without names.
    m->Settings.Flags[slotLocationNames] = false;
    const auto markers = mapviewtest::PaintedDirectly(*m, *list, font, view);
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(painted, *markers, &differences)) << differences << " pixels differ";
    list.reset();   // the document closed while its names are drawn
    gate.Release();
    m.reset();
}

// Whatever changes between two paints, the second paint shows no name of
// the first at a place it no longer has: each pixel of its view is that of
// the map with the markers alone or that of every name drawn (a view
// scrolled shows the names it held where they still are), and once the
// layer is drawn the view shows every name.
TEST(LocationLayer, ChangedViewShowsNoNameOfTheOldViewAtANewPlace)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 90);
    gui::TFont font;
    gui::TRect view{300, 150, 1100, 750};
    const struct {
        const char* What;
        std::function<void()> Make;
    } changes[] = {
        {"scrolled right", [&] { view = {340, 150, 1140, 750}; }},
        {"scrolled down and left", [&] { view = {300, 190, 1100, 790}; }},
        {"places renamed", [&] { for (int i = 0; i < list.Count(); i += 2) list[i]->SetPlace("Other " + std::to_string(i) + " (X)"); }},
        {"places moved", [&] { for (int i = 0; i < list.Count(); i += 3) list[i]->SetGeoLatitude(list[i]->GeoLatitude() / 2); }},
        {"place removed", [&] { list.FreeAndDelete(0); }},
        {"font", [&] { font.SetSize(font.Size() + 2); }},
        {"map recentred", [&] { m.MapData.dLon = 60; }},
        {"map drawn on", [&] { (void)m.Map(); }},
        {"name colour", [&] { m.Settings.Colors[slotLocationNames] = gui::clBlue; }},
    };
    mapviewtest::Painted(m, list, font, view);
    for (const auto& change : changes) {
        change.Make();
        auto shown = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
        shown->Canvas()->Font()->Assign(&font);
        shown->Canvas()->IntersectClipRect(view);
        m.PaintMap(*shown->Canvas(), &list);
        const auto names = mapviewtest::PaintedDirectly(m, list, font, view);
        m.Settings.Flags[slotLocationNames] = false;
        const auto markers = mapviewtest::PaintedDirectly(m, list, font, view);
        m.Settings.Flags[slotLocationNames] = true;
        long long others = 0;
        EXPECT_TRUE(mapviewtest::EachPixelFromOneOf(*shown, *names, *markers, view, &others))
            << others << " pixels of neither, after: " << change.What;
        m.FinishLocationLayer();
        shown->Canvas()->Font()->Assign(&font);   // as the paint box sets it before each paint
        m.PaintMap(*shown->Canvas(), &list);
        long long differences = 0;
        EXPECT_TRUE(maptest::SamePixels(*shown, *names, &differences))
            << differences << " pixels differ once drawn, after: " << change.What;
    }
}

// A view asked for while the layer of another is drawn stops that drawing
// at its next step: the first is dropped, the second drawn and shown.
TEST(LocationLayer, ASecondViewStopsTheDrawingOfTheFirst)
{
    TEclipseMap m;
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 600);
    const gui::TFont font;
    TLocationLayerWorker& worker = m.LocationWorker();
    mapviewtest::TStepGate gate(worker);
    const gui::TRect first{0, 0, 800, 600}, second{900, 300, 1700, 900};
    gui::TBitmap window(m.MapData.Width, m.MapData.Height);
    window.Canvas()->IntersectClipRect(first);
    m.PaintMap(*window.Canvas(), &list);
    ASSERT_TRUE(gate.Reached());
    auto target = std::make_unique<gui::TBitmap>(m.MapData.Width, m.MapData.Height);
    target->Canvas()->IntersectClipRect(second);
    m.PaintMap(*target->Canvas(), &list);
    gate.Release();
    m.FinishLocationLayer();
    EXPECT_EQ(worker.Started(), 2);
    EXPECT_EQ(worker.Stopped(), 1);
    EXPECT_EQ(worker.Drawn(), 1);
    EXPECT_TRUE(worker.Finished().Part == second);
    m.PaintMap(*target->Canvas(), &list);
    const auto direct = mapviewtest::PaintedDirectly(m, list, font, second);
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(*target, *direct, &differences)) << differences << " pixels differ";
}

namespace mapviewtest {

class TProgressHost : public TBasicMapHost {
public:
    std::vector<int> Progress;
    std::promise<void> Shown;
    void SetProgress(int percent) override
    {
        if (Progress.empty()) Shown.set_value();
        Progress.push_back(percent);
    }
};

} // namespace mapviewtest

// The picture for printing and export draws every name, the host showing
// the progress while the location thread draws them, back to 0 at the end.
TEST(LocationLayer, PictureShowsProgressWhileItsNamesAreDrawn)
{
    mapviewtest::TProgressHost host;
    TEclipseMap m(&host);
    m.LoadMap();
    m.Settings.Flags[slotLocations] = m.Settings.Flags[slotLocationNames] = true;
    TObserverDataList list;
    mapviewtest::LabelledPlaces(list, 60);
    // The drawing waits for the first progress shown: never done before the picture's wait shows some.
    std::shared_future<void> shown = host.Shown.get_future().share();
    m.LocationWorker().SetStepHook([shown] { shown.wait_for(std::chrono::minutes(2)); });
    const auto picture = m.MapPicture(&list);
    ASSERT_GE(host.Progress.size(), 2u);
    EXPECT_EQ(host.Progress.back(), 0);
    EXPECT_TRUE(std::all_of(host.Progress.begin(), host.Progress.end(), [](int p) { return p >= 0 && p <= 100; }));
    const auto direct = mapviewtest::PaintedDirectly(m, list, gui::TFont(), {0, 0, m.MapData.Width, m.MapData.Height});
    long long differences = 0;
    EXPECT_TRUE(maptest::SamePixels(*picture, *direct, &differences)) << differences << " pixels differ";
}

} // namespace map_view_test
