// Drawing on the map: the framed text box and the 17 x 17 sprites the map
// computations use, and the overlays drawn at paint time over the computed
// bitmap (locations, eclipse information box, notice line, location
// marker), on any canvas: the paint box, the export or the print bitmap.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/MapTypes.h"
#include "platform/gui/GlyphLine.h"
#include "platform/gui/Graphics.h"

namespace app {

class TObserverDataList;

// 17 rows of 17 codes, centred on the target pixel: 0 leaves the pixel,
// 1 white, 2 red, 3 blue, 4 green.
using TSprite = const char* const[17];
extern TSprite CrossHairSprite;       // greatest eclipse
extern TSprite LocationMarkerSprite;  // the marked location

// Writes text (lines separated by "\r\n" or "\n") near (x, y): alignment 0
// puts the box's left (top) edge there, 1 centres it, 2 puts its right
// (bottom) edge there.  Unless transparent, the box is filled white and
// framed in the font colour.  Clipped by the canvas, never moved.
void DrawTextBox(gui::TCanvas& canvas, int x, int y, const std::string& text, int hAlign, int vAlign,
                 bool transparent);
void DrawSprite(gui::TCanvas& canvas, int x, int y, TSprite& sprite);

// Font scale of the overlays: 0 up to 2000 pixels of map width, then one
// point per 200 pixels.
int MapFontScale(int mapWidth);

class TObserverData;

// A location as the map draws it, copied from the list so that a drawing
// on another thread reads nothing the list's owner may change meanwhile.
struct TMapPlace {
    std::uint64_t Revision = 0;   // of the location it was copied from
    double Latitude = 0, Longitude = 0;   // degrees, west positive
    std::shared_ptr<const std::string> Text;   // the place's text, "Name (Country)"
};
using TMapPlaces = std::vector<TMapPlace>;

// The places of a location list, copied anew only where a location changed:
// a refresh of an unchanged list of 100,000 places compares their revisions
// and copies nothing.
//   TMapPlaceCopies copies;
//   std::shared_ptr<const TMapPlaces> places = copies.Refresh(list);
class TMapPlaceCopies {
public:
    const std::shared_ptr<const TMapPlaces>& Refresh(const TObserverDataList& list);
    // Changes with every refresh that found the list changed.
    long long Version() const { return FVersion; }

private:
    std::shared_ptr<const TMapPlaces> FPlaces = std::make_shared<const TMapPlaces>();
    long long FVersion = 0;
};

// The place copied from a location.
TMapPlace MapPlaceOf(const TObserverData& location);

// The locations as the map draws them: each one's pixel, and its name laid
// out once and its glyphs kept up to the map's width, so that a paint draws
// of each name only the glyphs that reach into the part being painted: a
// paint costs what shows, not the length of the names.  A name is laid out
// when a paint first reaches its label, never for a label out of sight.
// The layouts are kept by the place's revision, not by its pixel: a map
// recentred or scrolled lays out no name again.  They are kept within a
// budget of bytes, the least recently drawn dropped first; those drawn by
// the last paint and the one under way are kept beyond it, so that a scroll
// step never lays out again what the step before laid out (a paint of the
// whole map, a picture, has no next step and keeps within the budget).
class TLocationLabels {
public:
    // A name laid out in the labels' font: its glyphs up to the map's width.
    struct TLayout {
        gui::TGlyphLine Glyphs;
        int Width() const { return Glyphs.Width(); }
        std::size_t Bytes() const { return sizeof(TLayout) + Glyphs.Bytes(); }
    };
    struct TLabel {
        const TObserverData* Location = nullptr;   // null when made from a copied place
        std::uint64_t Revision = 0;  // of the location the label was made from
        // The place's name without its country; null when names are not drawn.
        std::shared_ptr<const std::string> Name;
        bool OnMap = false;          // GeoToPixel succeeded
        int X = 0, Y = 0;
        int Marks = 0;               // the most combining marks on one character of the name
    };
    // The budget of the kept layouts unless set otherwise: the names of
    // 20,000 places of 1,000 bytes each, in any script, on the standard map.
    static constexpr std::size_t DefaultBudget = std::size_t{192} << 20;

    // Brings the labels' places up to date with the list, the map and the
    // canvas's font; names false lays out no name.
    const std::vector<TLabel>& Update(gui::TCanvas& canvas, const TMapData& map, const TObserverDataList& list,
                                      bool names);
    // The same from copied places (a drawing off the list owner's thread).
    const std::vector<TLabel>& Update(gui::TCanvas& canvas, const TMapData& map, const TMapPlaces& places, bool names);
    // Starts a paint (a drawing of the labels), of the whole map or of a
    // part: the kept layouts beyond the budget that the last paint did not
    // draw are dropped.
    void NextPaint(bool wholeMap = false);
    // The laid-out name of label (from the list of the last Update), with
    // every glyph that can reach `from` pixels from the name's start and
    // beyond, laid out on canvas when it is not kept so; null without names.
    // A layout made is kept: the least recently drawn are dropped for it
    // while the budget does not hold it, but none drawn in this paint or the
    // one before, which stay beyond the budget until a paint after them
    // draws others; a paint of the whole map keeps none beyond the budget.
    std::shared_ptr<const TLayout> Layout(const gui::TCanvas& canvas, const TLabel& label, int from = INT_MIN);
    // Height of "0" in the font of the last Update.
    int DigitHeight() const { return FDigitHeight; }
    // Names laid out since this object was created.
    long long Made() const { return FMade; }
    // Changes with every Update that changed a label or their number.
    long long Version() const { return FVersion; }
    // Bytes the kept layouts take, and the budget they keep within but for
    // the layouts of the last two paints.
    std::size_t KeptBytes() const { return FKeptBytes; }
    std::size_t Budget() const { return FBudget; }
    void SetBudget(std::size_t bytes);

private:
    struct TKept {
        std::uint64_t Revision;
        std::shared_ptr<const TLayout> Layout;
        long long Drawn;   // the paint that last drew it
    };
    void Place(TLabel& label, const TMapPlace& place);
    // The font, map and names of canvas set; false when the labels stay.
    void Restart(gui::TCanvas& canvas, const TMapData& map, bool names, std::size_t count);
    void Forget();
    void Drop(std::list<TKept>::iterator kept);
    // Drops the least recently drawn until the budget holds bytes more,
    // except those drawn since the paint kept.
    void MakeRoom(std::size_t bytes, long long kept);

    std::string FFontKey;
    TMapData FMap;
    bool FNames = false;
    int FDigitHeight = 0;
    long long FMade = 0;
    long long FVersion = 0;
    long long FPaints = 0;
    bool FWholeMapPaint = false;
    std::vector<TLabel> FLabels;
    // The kept layouts, the most recently drawn first, and where each is.
    std::list<TKept> FKept;
    std::unordered_map<std::uint64_t, std::list<TKept>::iterator> FKeptAt;
    std::size_t FKeptBytes = 0;
    std::size_t FBudget = DefaultBudget;
};

// The name laid out in canvas's font as it is laid out whole, its glyphs
// that can reach from .. width kept.
TLocationLabels::TLayout LayOutLabel(const gui::TCanvas& canvas, const std::string& name, int width,
                                     int from = INT_MIN);
// What the labels' measures depend on in a font besides the text.
std::string LabelFontKey(const gui::TFont& font);
// The most combining marks in a row in name (bounded): they reach above and
// below the line.
int MostStackedMarks(const std::string& name);

// What the overlays read besides the settings.
struct TOverlayContext {
    const TMapData* Map = nullptr;
    const TMapDrawSettings* Settings = nullptr;
    const TEclipseHeading* Heading = nullptr;
    const TObserverDataList* Locations = nullptr;  // may be null
    // The locations copied: drawn instead of Locations when set.
    const TMapPlaces* Places = nullptr;
    std::string Notices;
    // The labels kept between paints; null: measured for this drawing only.
    TLocationLabels* Labels = nullptr;
    // Told the labels drawn of those to draw every few hundred labels;
    // false stops the drawing there.  Null: drawn to the end.
    std::function<bool(long long done, long long total)> Progress;
};

// The locations of the context: the copied places, or the list's count.
int LocationCount(const TOverlayContext& context);

// Draws the locations' markers and names; false when the context's
// progress stopped it before the end.
bool DrawLocations(gui::TCanvas& canvas, const TOverlayContext& context);

// What the pixels of the locations drawn over a map depend on besides the
// places and the part drawn.
struct TLocationsLook {
    long long MapChanges = -1;   // of the map picture
    TMapData Map;
    std::string Font;            // LabelFontKey
    bool Names = false;
    gui::TColor Marker = gui::clNone, Text = gui::clNone;
    bool operator==(const TLocationsLook&) const = default;
};
TLocationsLook LocationsLook(long long mapChanges, const TMapData& map, const gui::TFont& font,
                             const TMapDrawSettings& settings);

// The map picture with the locations drawn in, kept between paints: each
// paint copies it instead of drawing thousands of markers and labels.  It
// holds the part of the map last painted, with its locations (the whole map
// for a saved picture), and is renewed when a paint reaches beyond that part
// or anything it shows changes: the map picture (its change count), the
// map's description (size, projection, centre), a place added, removed,
// moved or renamed, the location settings or the font.  A renewal copies
// the part wanted, never the whole map; a view scrolled keeps what the
// layer holds of it and draws only what it newly shows.
class TLocationLayer {
public:
    // A picture to draw with its top-left at At on the map.
    struct TPicture {
        const gui::TBitmap* Bitmap = nullptr;
        gui::TPoint At;
        // False when the context's progress stopped the drawing: the
        // picture is then not to be shown (the layer draws it anew next time).
        bool Complete = true;
    };
    // The map with the context's locations drawn over it in font, as
    // DrawLocations draws them, correct within part: the layer, or the map
    // itself when no location is drawn (none in the list, or shown off).
    // map holds the map's pixels from mapAt on (all of it, or a part
    // copied that holds part).
    TPicture Compose(const gui::TBitmap& map, long long mapChanges, const gui::TFont& font, const gui::TRect& part,
                     const TOverlayContext& context, gui::TPoint mapAt = {0, 0});
    // The labels the layer draws (and the overlays measure by).
    TLocationLabels& Labels() { return FLabels; }
    const TLocationLabels& Labels() const { return FLabels; }
    // Times the locations were drawn into the layer.
    long long Renewals() const { return FRenewals; }
    // Map pixels copied into the layer since it was made.
    long long PixelsCopied() const { return FPixelsCopied; }

private:
    // Everything the layer's pixels depend on besides the places.
    struct TKey : TLocationsLook {
        long long Labels = -1;
        bool operator==(const TKey&) const = default;
    };

    // The layer made anew for wanted: that part of the map, the locations over it.
    // Each false when the context's progress stopped it.
    bool Renew(const TPicture& map, const gui::TRect& wanted, const TOverlayContext& context);
    // The layer moved to wanted, of the held part's size and meeting it (a
    // view scrolled): the pixels it holds are kept, only the rest is drawn.
    bool Shift(const TPicture& map, const gui::TRect& wanted, const TOverlayContext& context);
    // The map and the locations over it drawn on the layer within part.
    bool DrawPart(const TPicture& map, const gui::TRect& part, const TOverlayContext& context);

    gui::TBitmap& Layer() { return FBitmaps[FShown]; }

    gui::TBitmap FBitmaps[2];   // the layer shown, and the one a shift draws into
    int FShown = 0;
    TLocationLabels FLabels;
    TKey FKey;
    gui::TRect FPart;   // the part of the map the layer holds
    long long FRenewals = 0;
    long long FPixelsCopied = 0;
};
void DrawInfoBox(gui::TCanvas& canvas, const TOverlayContext& context);
void DrawNotice(gui::TCanvas& canvas, const TOverlayContext& context);
// The smallest font size the notice line shrinks to; narrower maps clip it.
constexpr int MinNoticeFontSize = 6;

} // namespace app
