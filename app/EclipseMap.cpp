// The eclipse map's state, loading, painting and saving; the computations
// are in EclipseMapSolar.cpp and EclipseMapLunar.cpp.
#include "app/EclipseMap.h"

#include <algorithm>
#include <cmath>

#include "app/MapImages.h"
#include "app/MapView.h"
#include "app/ObserverDataLists.h"
#include "compute/AstroBase.h"
#include "compute/AstroMath.h"
#include "compute/DatesAndTimes.h"
#include "platform/gui/Controls.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

// --- shared records ---------------------------------------------------------

const std::string SolarNotices =
    "Created with Tolmira Eclipse Calculator. Solar eclipse predictions from Besselian elements "
    "computed with the Swiss Ephemeris, checked against the Five Millennium Canon of Solar Eclipses.";
const std::string LunarNotices =
    "Created with Tolmira Eclipse Calculator. Lunar eclipse predictions computed with the Swiss "
    "Ephemeris, checked against the Five Millennium Canon of Lunar Eclipses.";

// Copies the curve widths, scales and label offset and scale from the map description into the
// settings; colours, flags, label sizes and shading stay as they were, so calling it alone after a
// change of map keeps the user's other choices.
void ApplyMapCurveDefaults(TMapDrawSettings& s, const TMapData& map)
{
    s.CEMWidth = map.CEMWidth;
    s.CEMScale = map.CEMScale;
    s.CETWidth = map.CETWidth;
    s.CETScale = map.CETScale;
    s.VBLWidth = map.VBLWidth;
    s.CEMLabelOffset = map.CEMLabelOffset;
    s.CEMLabelScale = map.CEMLabelScale;
}

TMapDrawSettings DefaultMapDrawSettings(const TMapData& map)
{
    TMapDrawSettings s;
    // Colors and Flags are both indexed by the slot constants (Flags[slotLocations],
    // Colors[slotLunarLabels]), so the two lists of 14 entries keep the same slot order.
    s.Colors = {0x0000FF, 0x9393FF, 0x00A5FF, 0xFF0000, 0x008000, 0x800000, 0x800000,
                0xFF6633, 0x003399, 0xFF0000, 0xFFFFFF, 0xFF0000, 0x800000, 0x800000};
    s.Flags = {true, true, true, true, true, true, true, true, false, false, true, false, true, true};
    ApplyMapCurveDefaults(s, map);
    s.CEMLabelSize = 8;
    s.CETLabelSize = 8;
    s.LELabelSize = 8;
    s.LELongLabels = false;
    s.InfoPosition = ipBottomRight;
    // Indices 0..5 get 30, 40 ... 80 percent; the lunar pass multiplies by 0.01, so a class-3
    // pixel (ShadingIndex 3) is scaled by 0.60.
    for (int i = 0; i < 6; ++i) s.LEShadingIntensity[i] = 30 + 10 * i;
    return s;
}

// A point joins the track whose time lies within 0.001 of t; a full track drops further points
// silently, and a new time takes the first track whose Value is below 1, which marks a free track,
// so times below 1 cannot be stored and a point with no free track is lost.
void AddCETPoint(TCETData& data, int x, int y, double t)
{
    for (TCETTrack& track : data) {
        if (std::fabs(track.Value - t) < 0.001) {
            if (track.Count < TCETTrack::Capacity) {
                track.X[track.Count] = static_cast<int16_t>(x);
                track.Y[track.Count] = static_cast<int16_t>(y);
                ++track.Count;
            }
            return;
        }
    }
    for (TCETTrack& track : data) {
        if (track.Value < 1) {
            track.Value = t;
            track.X[0] = static_cast<int16_t>(x);
            track.Y[0] = static_cast<int16_t>(y);
            track.Count = 1;
            return;
        }
    }
}

// Not clamped at the right or bottom: pixel (800, 600) in a 300 x 200 view gives (650, 500), while
// pixel (100, 50) gives (0, 0).
TPoint CenterViewOn(TPoint pixel, int viewWidth, int viewHeight)
{
    return {std::max(0, pixel.X - viewWidth / 2), std::max(0, pixel.Y - viewHeight / 2)};
}

std::string DeltaTSourceText(long double jde, const std::string& deltaTTableFile)
{
    const long double year = compute::JDToDecimalYear(jde);
    // From 1620 on the internal table serves, continued past its last year.
    if (compute::UseInternalDeltaTTable && year >= 1620) return "Internal delta T table";
    return deltaTTableFile;
}

std::string PrintMapProgressCaption(long long done, long long total)
{
    // Divided in double so that done * 100 cannot overflow; the fraction is cut, not rounded: 21
    // of 50 gives 42, and total 0 or below gives 0.
    const long long percent = total > 0 ? static_cast<long long>(static_cast<double>(done) / total * 100) : 0;
    return "Printing the map - " + std::to_string(percent) + "%";
}

// --- the map ----------------------------------------------------------------

TEclipseMap::TEclipseMap(TMapHost* host)
    : FHost(host ? host : &FOwnHost), FMap(std::make_unique<TBitmap>()), FCETData(std::make_unique<TCETData>())
{
    // A layer drawn: the view repaints from the GUI thread's queue, if this map still is.
    FWorker = std::make_unique<TLocationLayerWorker>([this, alive = std::weak_ptr<char>(FAlive)] {
        // The worker calls this on its own thread; the repaint is moved to the GUI thread, and the
        // weak pointer to FAlive fails once the map is destroyed, so a call still queued then does
        // nothing.
        gui::QueueInMainThread([this, alive] {
            if (alive.lock()) Invalidate();
        });
    });
}

// Members go in reverse order of declaration: FWorker, declared last, ends its thread before
// FAlive, the markers and the map picture are released.
TEclipseMap::~TEclipseMap() = default;

// A null host falls back to the map's own TBasicMapHost, so FHost is never null.
void TEclipseMap::SetHost(TMapHost* host) { FHost = host ? host : &FOwnHost; }

void TEclipseMap::LoadMap()
{
    // ChangingMap raises the change count, so a location layer keyed to the old picture no longer
    // matches.
    LoadMapPicture(MapData, ResourceMapMode, GreyScaleMap, ChangingMap());
    FHost->MapSizeChanged(MapData.Width, MapData.Height);
}

bool TEclipseMap::GeoToPixel(double lat, double lon, int& x, int& y) const
{
    return app::GeoToPixel(MapData, lat, lon, x, y);
}

bool TEclipseMap::PixelToGeo(int x, int y, double& lat, double& lon) const
{
    return app::PixelToGeo(MapData, x, y, lat, lon);
}

void TEclipseMap::Invalidate() { FHost->InvalidateMap(); }

void TEclipseMap::Progress(int percent) { FHost->SetProgress(percent); }

void TEclipseMap::StartCalculation(const std::string& title, long double gamma, long double magnitude,
                                   int32_t saros, int32_t lunation, long double deltaT, long double jde)
{
    // The status is set first, so the host already shows the computation while the heading and
    // location table are filled.
    FHost->SetStatus(stCalculating);
    MarkerPos = {-1, -1};
    const auto fixed4 = [](long double v) { return rtl::FloatToStrF(v, rtl::TFloatFormat::ffFixed, 15, 4); };
    Heading.Title = title;
    Heading.Gamma = fixed4(gamma);
    Heading.Magnitude = fixed4(magnitude);
    Heading.Saros = rtl::IntToStr(saros);
    Heading.Lunation = rtl::IntToStr(lunation);
    // FormatDHMS writes the text into Heading.DeltaT.
    compute::FormatDHMS(Heading.DeltaT, deltaT);
    Heading.DeltaTSource = DeltaTSourceText(jde, DeltaTTableFile);
    FHost->ShowHeading(Heading);
    FHost->FillLocationTable();
    // Loads the clean picture, so the previous eclipse's shading is gone before the pass copies
    // the map's rows.
    LoadMap();
    Invalidate();
    Progress(0);
}

void TEclipseMap::FailCalculation()
{
    // Counted as a change because rows merged before the exception may already be in the picture.
    ++FMapChanges;   // whatever was drawn before the failure
    Progress(0);
    FHost->SetStatus(stCancelled);
    FHost->ShowError(CalculationErrorMessage);
}

void TEclipseMap::DrawGreatestEclipseMarker(gui::TCanvas& c, double lat, double lon, const char* caption)
{
    int x, y;
    if (GeoToPixel(lat, lon, x, y)) {
        DrawSprite(c, x, y, CrossHairSprite);
        DrawTextBox(c, x + 10, y, caption, 0, 1, false);
    }
}

void TEclipseMap::EndCalculation()
{
    ++FMapChanges;   // the overlays drawn into the map
    // A cancelled pass leaves a half-shaded map, so the clean picture is reloaded; only
    // stCalculating becomes stCalculated, and any other status stays.
    if (FHost->Status() == stCancel) {
        FHost->SetStatus(stCancelled);
        LoadMap();
    } else if (FHost->Status() == stCalculating) {
        FHost->SetStatus(stCalculated);
    }
    Invalidate();
    Progress(0);
}

TOverlayContext TEclipseMap::Overlays(const TObserverDataList* locations) const
{
    // The context points into this map's members: it is valid only while the map lives, and the
    // Notices string is taken along by value.
    TOverlayContext c;
    c.Map = &MapData;
    c.Settings = &Settings;
    c.Heading = &Heading;
    c.Locations = locations;
    c.Notices = Notices;
    return c;
}

namespace {

// Edges inclusive: a layer drawn for a larger part serves any part inside it.
bool ViewHeld(const TRect& outer, const TRect& inner)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// The clip cut to the picture: clip (-20, 10, 300, 200) on a 250 x 400 map gives (0, 10, 250,
// 200); no overlap gives an empty rectangle.
TRect PartOnMap(const TRect& part, const TRect& bounds)
{
    const TRect r{std::max(part.Left, bounds.Left), std::max(part.Top, bounds.Top), std::min(part.Right, bounds.Right),
                  std::min(part.Bottom, bounds.Bottom)};
    return r.Right > r.Left && r.Bottom > r.Top ? r : TRect{};
}

} // namespace

TLocationLayerWorker::TKey TEclipseMap::LayerKey(const TFont& font) const
{
    TLocationLayerWorker::TKey key;
    // Any change of picture count, map, font or settings, or of the places' version, gives a
    // different key, so an older layer is not shown as finished.
    static_cast<TLocationsLook&>(key) = LocationsLook(FMapChanges, MapData, font, Settings);
    key.Places = FPlaces.Version();
    return key;
}

void TEclipseMap::AskForLayer(const TLocationLayerWorker::TKey& key, const TRect& part, const TFont& font)
{
    // No second request for a part already drawn or waiting; the font is copied into a shared
    // object the request carries to the worker thread.
    if (FWorker->Holds(key, part) || FWorker->Asked(key, part)) return;
    auto fontCopy = std::make_shared<TFont>();
    fontCopy->Assign(&font);
    FWorker->Request({key, part, CopyOfPart(*FMap, {0, 0}, part), std::move(fontCopy), Settings, FPlacesShown});
}

void TEclipseMap::DrawMarkers(TCanvas& canvas)
{
    TMapDrawSettings markers = Settings;
    // Names off: only the worker's layer draws names, while these markers show at once.
    markers.Flags[slotLocationNames] = false;
    TOverlayContext c = Overlays(nullptr);
    c.Settings = &markers;
    c.Places = FPlacesShown.get();
    c.Labels = &FMarkers;
    DrawLocations(canvas, c);
}

void TEclipseMap::PaintLocations(TCanvas& canvas, const TObserverDataList* locations)
{
    const TRect part = PartOnMap(canvas.ClipRect(), {0, 0, FMap->Width(), FMap->Height()});
    // Without locations to draw or without any of the map in the clip, the map alone is painted.
    if (!Settings.Flags[slotLocations] || !locations || locations->Count() == 0 || part.IsEmpty()) {
        canvas.Draw(0, 0, FMap.get());
        return;
    }
    // Refreshed on each paint, so a changed location list gets a new version and thus a new key.
    FPlacesShown = FPlaces.Refresh(*locations);
    const TLocationLayerWorker::TKey key = LayerKey(*canvas.Font());
    AskForLayer(key, part, *canvas.Font());
    const TLocationLayerWorker::TLayer layer = FWorker->Finished();
    const bool same = layer.Bitmap && layer.Key == key;
    // A finished layer with the same key that covers the whole part already holds map, markers and
    // names.
    if (same && ViewHeld(layer.Part, part)) {
        canvas.Draw(layer.Part.Left, layer.Part.Top, layer.Bitmap.get());
        return;
    }
    // Not drawn yet: the map and its markers, and the names a layer of the
    // same places and map holds where it meets the part (a view scrolled).
    // Composed on a bitmap of the part, whose pixels the markers set
    // directly, and painted at once.
    const std::shared_ptr<TBitmap> shown = CopyOfPart(*FMap, {0, 0}, part);
    // The window origin makes map coordinates land on the part's bitmap, and the clip keeps
    // drawing inside it.
    TCanvas& c = *shown->Canvas();
    c.Font()->Assign(canvas.Font());
    c.SetWindowOrg(part.Left, part.Top);
    c.IntersectClipRect(part);
    DrawMarkers(c);
    // A layer of the same key for another part, after a scroll, adds its names where it overlaps.
    if (same) c.Draw(layer.Part.Left, layer.Part.Top, layer.Bitmap.get());
    canvas.Draw(part.Left, part.Top, shown.get());
}

void TEclipseMap::PaintMap(TCanvas& canvas, const TObserverDataList* locations)
{
    const TOverlayContext c = Overlays(locations);
    PaintLocations(canvas, locations);
    // Drawn after the locations, so the information box and notice lie over them; the marker goes
    // last, on top.
    DrawInfoBox(canvas, c);
    DrawNotice(canvas, c);
    if (MarkerPos.X != -1 || MarkerPos.Y != -1) DrawSprite(canvas, MarkerPos.X, MarkerPos.Y, LocationMarkerSprite);
}

bool TEclipseMap::DrawPictureLocations(TBitmap& picture)
{
    const TRect whole{0, 0, FMap->Width(), FMap->Height()};
    const TLocationLayerWorker::TKey key = LayerKey(*picture.Canvas()->Font());
    AskForLayer(key, whole, *picture.Canvas()->Font());
    while (!FWorker->FinishWithin(100)) Progress(FWorker->Percent());
    Progress(0);
    const TLocationLayerWorker::TLayer layer = FWorker->Finished();
    // False when the worker gave no bitmap, one for another key, or one not covering the whole
    // map; the caller then draws the locations itself.
    if (!layer.Bitmap || !(layer.Key == key) || !ViewHeld(layer.Part, whole)) return false;
    picture.Assign(layer.Bitmap.get());
    return true;
}

std::unique_ptr<TBitmap> TEclipseMap::MapPicture(const TObserverDataList* locations)
{
    auto picture = std::make_unique<TBitmap>();
    const TOverlayContext c = Overlays(locations);
    // An empty picture or no locations skips the worker.
    const bool drawn = Settings.Flags[slotLocations] && locations && locations->Count() > 0 && !FMap->Empty();
    if (drawn) FPlacesShown = FPlaces.Refresh(*locations);
    if (!drawn || !DrawPictureLocations(*picture)) {
        // No locations, or no layer could be drawn: drawn here, exactly as the layer draws them.
        picture->Assign(FMap.get());
        DrawLocations(*picture->Canvas(), c);
    }
    DrawInfoBox(*picture->Canvas(), c);
    DrawNotice(*picture->Canvas(), c);
    return picture;
}

void TEclipseMap::SaveAsGraphics(const std::string& fileName, const TObserverDataList* locations)
{
    std::unique_ptr<TBitmap> picture = MapPicture(locations);
    SavePictureFile(*picture, fileName);
}

bool TEclipseMap::MarkLocation(const TObserverData& o)
{
    int x = 0, y = 0;
    // The location is kept in radians; GeoToPixel takes degrees.
    if (!GeoToPixel(static_cast<double>(compute::RadiansToDeg(o.GeoLatitude())),
                    static_cast<double>(compute::RadiansToDeg(o.GeoLongitude())), x, y))
        return false;
    // The pixel must lie on the picture, edges inclusive: with Width 1000, x = 1000 is refused and
    // the marker stays where it was.
    if (x < 0 || x > MapData.Width - 1 || y < 0 || y > MapData.Height - 1) return false;
    MarkerPos = {x, y};
    Invalidate();
    return true;
}

} // namespace app
