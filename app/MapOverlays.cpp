#include "app/MapOverlays.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "app/MapView.h"
#include "app/ObserverDataLists.h"
#include "app/XmlFiles.h"
#include "compute/AstroMath.h"
#include "platform/rtl/Strings.h"

namespace app {

using namespace gui;

TSprite CrossHairSprite = {
    "00000001310000000", "00000001310000000", "00000001310000000", "00000001310000000",
    "00000001310000000", "00000001310000000", "00000000000000000", "11111100000111111",
    "33333300000333333", "11111100000111111", "00000000000000000", "00000001310000000",
    "00000001310000000", "00000001310000000", "00000001310000000", "00000001310000000",
    "00000001310000000"};

TSprite LocationMarkerSprite = {
    "11111110001111111", "12222220002222221", "12222220002222221", "12211111111111221",
    "12210000000001221", "12210000000001221", "12210000000001000", "00010000000001000",
    "00010000000001000", "00010000000001000", "12210000000001000", "12210000000001221",
    "12210000000001221", "12211111111111221", "12222220002222221", "12222220002222221",
    "11111110001111111"};

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    lines.push_back(line);
    return lines;
}

} // namespace

void DrawTextBox(TCanvas& c, int x, int y, const std::string& text, int hAlign, int vAlign, bool transparent)
{
    const std::vector<std::string> lines = SplitLines(text);
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, c.TextWidth(l));
    const int w = widest + 4;
    const int h1 = c.TextHeight(text);
    const int h = h1 * static_cast<int>(lines.size()) + 4;
    if (hAlign == 1) x -= w / 2;
    else if (hAlign == 2) x -= w;
    if (vAlign == 1) y -= h / 2;
    else if (vAlign == 2) y -= h;
    if (!transparent) {
        c.Brush()->SetColor(clWhite);
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Pen()->SetStyle(TPenStyle::psSolid);
        c.Pen()->SetColor(c.Font()->Color());
        c.Rectangle(x, y, x + w, y + h);
    }
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    for (size_t i = 0; i < lines.size(); ++i) c.TextOut(x + 2, y + 2 + h1 * static_cast<int>(i), lines[i]);
}

void DrawSprite(TCanvas& c, int x, int y, TSprite& sprite)
{
    static const TColor colours[5] = {clNone, clWhite, clRed, clBlue, clGreen};
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) {
            const int code = sprite[j + 8][i + 8] - '0';
            if (code > 0 && code < 5) c.SetPixels(x + i, y + j, colours[code]);
        }
}

int MapFontScale(int mapWidth) { return mapWidth <= 2000 ? 0 : (mapWidth - 2000) / 200; }

std::string LabelFontKey(const TFont& f)
{
    std::string key = f.Name() + "|" + std::to_string(f.Height()) + "|" + std::to_string(f.PixelsPerInch()) + "|" +
                      std::to_string(f.Orientation()) + "|" + std::to_string(static_cast<int>(f.Pitch())) + "|" +
                      std::to_string(f.Charset()) + "|";
    for (TFontStyle style : {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut})
        key += f.Style().Contains(style) ? '1' : '0';
    return key;
}

namespace {

// Pixels a label's glyphs are kept beyond the map's edge: a glyph placed
// before the edge may reach past it.
int LabelSpare(int digitHeight) { return 4 * std::max(digitHeight, 4); }

TRect Intersection(const TRect& a, const TRect& b)
{
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    return r.Right > r.Left && r.Bottom > r.Top ? r : TRect{};
}

// Whether the box (left, top) .. (right, bottom) reaches into clip.
bool Overlaps(const TRect& clip, int left, int top, int right, int bottom)
{
    return left < clip.Right && right > clip.Left && top < clip.Bottom && bottom > clip.Top;
}

// Whether c is a mark drawn over or under the character before it (the
// combining diacritics and the marks of Cyrillic, Hebrew, Arabic and Thai).
bool IsCombiningMark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05C7) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06ED) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
           (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

} // namespace

// The most combining marks in a row in text, up to a bound that keeps the
// label's box within the pixels' range.
int MostStackedMarks(const std::string& text)
{
    constexpr int bound = 1000;
    int most = 0, run = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0xC0) { ++i; run = 0; continue; }
        run = IsCombiningMark(rtl::NextUTF8(text, i)) ? run + 1 : 0;
        most = std::max(most, run);
    }
    return std::min(most, bound);
}

TLocationLabels::TLayout LayOutLabel(const TCanvas& c, const std::string& name, int width, int from)
{
    // Placed as laid out whole, whatever part of it shows: a part laid out
    // alone would show other words (a right-to-left run), its marks
    // elsewhere or its letters kerned otherwise in each part being painted.
    TLocationLabels::TLayout layout;
    layout.Glyphs = TGlyphLine(c, CappedText(name), width, from);
    return layout;
}

namespace {

// The name of a place without its country.
std::string PlaceName(const std::string& place)
{
    std::string name, country;
    TObserverDataList::SplitPlaceCountry(place, name, country);
    return name;
}

} // namespace

// The text is copied whole, once: the name is split from it where it is
// drawn, off the thread that copies the places.
TMapPlace MapPlaceOf(const TObserverData& o)
{
    return {o.Revision(), static_cast<double>(compute::RadiansToDeg(o.GeoLatitude())),
            static_cast<double>(compute::RadiansToDeg(o.GeoLongitude())),
            std::make_shared<const std::string>(o.Place())};
}

const std::shared_ptr<const TMapPlaces>& TMapPlaceCopies::Refresh(const TObserverDataList& list)
{
    const TMapPlaces& old = *FPlaces;
    const auto count = static_cast<std::size_t>(list.Count());
    std::size_t same = 0;
    while (same < count && same < old.size() && old[same].Revision == list[static_cast<int>(same)]->Revision()) ++same;
    if (same == count && count == old.size()) return FPlaces;
    auto places = std::make_shared<TMapPlaces>();
    places->reserve(count);
    places->assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(same));
    for (std::size_t i = same; i < count; ++i) {
        const TObserverData& o = *list[static_cast<int>(i)];
        // A place moved in the list keeps its copy where the revision tells it is the same.
        if (i < old.size() && old[i].Revision == o.Revision()) places->push_back(old[i]);
        else places->push_back(MapPlaceOf(o));
    }
    FPlaces = std::move(places);
    ++FVersion;
    return FPlaces;
}

void TLocationLabels::Place(TLabel& label, const TMapPlace& place)
{
    label.Revision = place.Revision;
    label.OnMap = GeoToPixel(FMap, place.Latitude, place.Longitude, label.X, label.Y);
    label.Name = label.OnMap && FNames ? std::make_shared<const std::string>(PlaceName(*place.Text)) : nullptr;
    label.Marks = label.Name ? MostStackedMarks(CappedText(*label.Name)) : 0;
}

void TLocationLabels::Forget()
{
    FKept.clear();
    FKeptAt.clear();
    FKeptBytes = 0;
}

void TLocationLabels::Drop(std::list<TKept>::iterator kept)
{
    FKeptBytes -= kept->Layout->Bytes();
    FKeptAt.erase(kept->Revision);
    FKept.erase(kept);
}

void TLocationLabels::MakeRoom(std::size_t bytes, long long kept)
{
    while (FKeptBytes + bytes > FBudget && !FKept.empty() && FKept.back().Drawn < kept) Drop(std::prev(FKept.end()));
}

void TLocationLabels::NextPaint(bool wholeMap)
{
    ++FPaints;
    FWholeMapPaint = wholeMap;
    MakeRoom(0, FPaints - 1);
}

void TLocationLabels::SetBudget(std::size_t bytes)
{
    FBudget = bytes;
    MakeRoom(0, FPaints + 1);   // any may go
}

std::shared_ptr<const TLocationLabels::TLayout> TLocationLabels::Layout(const TCanvas& c, const TLabel& label,
                                                                        int from)
{
    if (!FNames || !label.OnMap || !label.Name) return nullptr;
    const auto at = FKeptAt.find(label.Revision);
    if (at != FKeptAt.end() && at->second->Layout->Glyphs.KeptFrom() <= from) {
        FKept.splice(FKept.begin(), FKept, at->second);
        at->second->Drawn = FPaints;
        return at->second->Layout;
    }
    if (at != FKeptAt.end()) Drop(at->second);   // kept from further right than wanted
    ++FMade;
    // Kept up to the map's width whatever the label's pixel: the same layout
    // serves the map recentred.  From a little left of what is wanted, so
    // that a view scrolled left by steps seldom lays the name out again.
    constexpr int leftSpare = 256;
    auto layout = std::make_shared<const TLayout>(LayOutLabel(c, *label.Name,
                                                              FMap.Width + LabelSpare(FDigitHeight),
                                                              from == INT_MIN ? from : from - leftSpare));
    MakeRoom(layout->Bytes(), FPaints - 1);
    if (FWholeMapPaint && FKeptBytes + layout->Bytes() > FBudget) return layout;
    FKept.push_front({label.Revision, layout, FPaints});
    FKeptAt[label.Revision] = FKept.begin();
    FKeptBytes += layout->Bytes();
    return layout;
}

void TLocationLabels::Restart(TCanvas& c, const TMapData& map, bool names, std::size_t count)
{
    std::string fontKey = LabelFontKey(*c.Font());
    const bool placed = map == FMap && names == FNames;
    if (fontKey != FFontKey || map.Width != FMap.Width) Forget();   // laid out in another font or width
    if (fontKey != FFontKey || !placed) {
        FFontKey = std::move(fontKey);
        FMap = map;
        FNames = names;
        FDigitHeight = c.TextHeight("0");
        FLabels.clear();
        ++FVersion;
    }
    if (FLabels.size() != count) {
        FLabels.resize(count);
        ++FVersion;
    }
}

const std::vector<TLocationLabels::TLabel>& TLocationLabels::Update(TCanvas& c, const TMapData& map,
                                                                     const TObserverDataList& list, bool names)
{
    Restart(c, map, names, static_cast<std::size_t>(list.Count()));
    bool changed = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TObserverData& o = *list[i];
        TLabel& label = FLabels[static_cast<std::size_t>(i)];
        if (label.Location == &o && label.Revision == o.Revision()) continue;
        Place(label, MapPlaceOf(o));
        label.Location = &o;
        changed = true;
    }
    if (changed) ++FVersion;
    return FLabels;
}

const std::vector<TLocationLabels::TLabel>& TLocationLabels::Update(TCanvas& c, const TMapData& map,
                                                                     const TMapPlaces& places, bool names)
{
    Restart(c, map, names, places.size());
    bool changed = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        TLabel& label = FLabels[i];
        // A revision (from 1) is unique among all locations ever made: the same one is the same place.
        if (label.Revision != 0 && label.Revision == places[i].Revision) continue;
        Place(label, places[i]);
        label.Location = nullptr;
        changed = true;
    }
    if (changed) ++FVersion;
    return FLabels;
}

int LocationCount(const TOverlayContext& ctx)
{
    if (ctx.Places) return static_cast<int>(ctx.Places->size());
    return ctx.Locations ? ctx.Locations->Count() : 0;
}

namespace {

// The pixels of a location's marker (the canvas's 7 x 7 ellipse, navy pen,
// the brush in fill), relative to the location: drawn once on a white and
// on a black ground, the pixels that agree are the marker's.  Setting them
// costs a fraction of drawing 100,000 ellipses, with the same result.
struct TMarkerPixel {
    int DX, DY;
    TColor Color;
};

std::vector<TMarkerPixel> MarkerPixels(TColor fill)
{
    constexpr int size = 11, centre = 5;
    TBitmap grounds[2] = {TBitmap(size, size), TBitmap(size, size)};
    const TColor groundColors[2] = {clWhite, clBlack};
    for (int k = 0; k < 2; ++k) {
        TCanvas& g = *grounds[k].Canvas();
        g.Brush()->SetStyle(TBrushStyle::bsSolid);
        g.Brush()->SetColor(groundColors[k]);
        g.FillRect({0, 0, size, size});
        g.Pen()->SetStyle(TPenStyle::psSolid);
        g.Pen()->SetColor(clNavy);
        g.Pen()->SetWidth(1);
        g.Brush()->SetColor(fill);
        g.Ellipse(centre - 3, centre - 3, centre + 4, centre + 4);
    }
    std::vector<TMarkerPixel> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const TColor on = grounds[0].Canvas()->Pixels(x, y);
            if (on == grounds[1].Canvas()->Pixels(x, y)) pixels.push_back({x - centre, y - centre, on});
        }
    return pixels;
}

} // namespace

bool DrawLocations(TCanvas& c, const TOverlayContext& ctx)
{
    const TMapDrawSettings& s = *ctx.Settings;
    if (!s.Flags[slotLocations] || (!ctx.Locations && !ctx.Places)) return true;
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(clNavy);
    c.Pen()->SetWidth(1);
    c.Font()->SetColor(s.Colors[slotLocationNames]);
    TLocationLabels own;
    TLocationLabels& labels = ctx.Labels ? *ctx.Labels : own;
    const bool names = s.Flags[slotLocationNames];
    const std::vector<TLocationLabels::TLabel>& all = ctx.Places ? labels.Update(c, *ctx.Map, *ctx.Places, names)
                                                                 : labels.Update(c, *ctx.Map, *ctx.Locations, names);
    // Only what reaches the part being painted is drawn.
    const TRect clip = c.ClipRect();
    labels.NextPaint(clip.Left <= 0 && clip.Top <= 0 && clip.Right >= ctx.Map->Width && clip.Bottom >= ctx.Map->Height);
    const int textTop = labels.DigitHeight() / 2;
    const int textHeight = std::max(labels.DigitHeight(), 1);
    const std::vector<TMarkerPixel> marker = MarkerPixels(s.Colors[slotLocations]);
    c.Brush()->SetColor(s.Colors[slotLocations]);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    // The pixels already of the names' colour: a glyph over those alone changes nothing.
    const std::unique_ptr<TFinalPixels> final = names ? TFinalPixels::Of(c) : nullptr;
    constexpr std::size_t progressStep = 256;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (ctx.Progress && i % progressStep == 0 &&
            !std::function(ctx.Progress)(static_cast<long long>(i), static_cast<long long>(all.size())))
            return false;
        const TLocationLabels::TLabel& l = all[i];
        if (!l.OnMap) continue;
        // The text's box with a line's height to spare for overhanging
        // glyphs, and one more above and below for each stacked mark; its
        // right edge is not known before the name is laid out, which only a
        // box that can reach the part being painted is.
        const int spare = textHeight * (1 + l.Marks);
        const int top = std::min(l.Y - 3, l.Y - textTop - spare);
        const int bottom = std::max(l.Y + 4, l.Y - textTop + textHeight + spare);
        if (!Overlaps(clip, l.X - 3, top, INT_MAX, bottom)) continue;
        // The name's start lies left of the part: its glyphs before the part are not needed.
        const int hidden = clip.Left - (l.X + 6);
        const std::shared_ptr<const TLocationLabels::TLayout> layout =
            names ? labels.Layout(c, l, hidden > 0 ? hidden : INT_MIN) : nullptr;
        const int width = layout ? layout->Width() : 0;
        const int right = std::max(l.X + 4, l.X + 6 + width + textHeight);
        if (!Overlaps(clip, l.X - 3, top, right, bottom)) continue;
        for (const TMarkerPixel& p : marker) c.SetPixels(l.X + p.DX, l.Y + p.DY, p.Color);
        if (final) final->Reread({l.X - 5, l.Y - 5, l.X + 6, l.Y + 6});
        if (layout) layout->Glyphs.Draw(c, l.X + 6, l.Y - textTop, final.get());
    }
    if (const auto progress = ctx.Progress) progress(static_cast<long long>(all.size()), static_cast<long long>(all.size()));
    return true;
}

TLocationsLook LocationsLook(long long mapChanges, const TMapData& map, const TFont& font,
                             const TMapDrawSettings& s)
{
    return {mapChanges, map, LabelFontKey(font), s.Flags[slotLocationNames], s.Colors[slotLocations],
            s.Colors[slotLocationNames]};
}

TLocationLayer::TPicture TLocationLayer::Compose(const TBitmap& map, long long mapChanges, const TFont& font,
                                                 const TRect& part, const TOverlayContext& ctx, TPoint mapAt)
{
    const TMapDrawSettings& s = *ctx.Settings;
    const TRect wanted = Intersection(part, {mapAt.X, mapAt.Y, mapAt.X + map.Width(), mapAt.Y + map.Height()});
    // With nothing to draw over the map, the map itself is painted.
    if (!s.Flags[slotLocations] || LocationCount(ctx) == 0 || wanted.IsEmpty()) return {&map, mapAt};
    TKey key;
    static_cast<TLocationsLook&>(key) = LocationsLook(mapChanges, *ctx.Map, font, s);
    // The labels are measured on the layer's own canvas: a target of
    // another resolution would have them measured anew on every paint.
    TCanvas& c = *Layer().Canvas();
    if (key.Font != FKey.Font) c.Font()->Assign(&font);
    c.Font()->SetColor(key.Text);
    if (ctx.Places) FLabels.Update(c, *ctx.Map, *ctx.Places, key.Names);
    else FLabels.Update(c, *ctx.Map, *ctx.Locations, key.Names);
    key.Labels = FLabels.Version();
    const bool held = wanted.Left >= FPart.Left && wanted.Top >= FPart.Top && wanted.Right <= FPart.Right &&
                      wanted.Bottom <= FPart.Bottom;
    const bool scrolled = key == FKey && wanted.Width() == FPart.Width() && wanted.Height() == FPart.Height() &&
                          !Intersection(wanted, FPart).IsEmpty();
    bool complete = true;
    if (scrolled && !held) complete = Shift({&map, mapAt}, wanted, ctx);
    else if (!(key == FKey && held)) complete = Renew({&map, mapAt}, wanted, ctx);
    // A drawing stopped half way holds nothing to keep: the next one renews it.
    FKey = complete ? std::move(key) : TKey{};
    if (!complete) FPart = {};
    return {&Layer(), {FPart.Left, FPart.Top}, complete};
}

bool TLocationLayer::Renew(const TPicture& map, const TRect& wanted, const TOverlayContext& ctx)
{
    Layer().SetPixelFormat(map.Bitmap->PixelFormat());   // the labels' pixels as on the map
    Layer().SetSize(wanted.Width(), wanted.Height());
    Layer().Canvas()->SetWindowOrg(wanted.Left, wanted.Top);   // drawn in the map's coordinates
    FPart = wanted;
    ++FRenewals;
    return DrawPart(map, wanted, ctx);
}

bool TLocationLayer::Shift(const TPicture& map, const TRect& wanted, const TOverlayContext& ctx)
{
    TBitmap& spare = FBitmaps[1 - FShown];
    spare.SetPixelFormat(map.Bitmap->PixelFormat());
    spare.SetSize(wanted.Width(), wanted.Height());
    TCanvas& c = *spare.Canvas();
    c.Font()->Assign(Layer().Canvas()->Font());   // the labels' font and colour
    c.SelectClipRgn(nullptr);
    c.SetWindowOrg(wanted.Left, wanted.Top);
    c.Draw(FPart.Left, FPart.Top, &Layer());   // what the layer holds, where it lies on the map
    FShown = 1 - FShown;
    // The rest: the columns beside the part held, then the rows above or below it.
    const TRect kept = Intersection(wanted, FPart);
    const TRect columns = wanted.Left < kept.Left ? TRect{wanted.Left, wanted.Top, kept.Left, wanted.Bottom}
                                                  : TRect{kept.Right, wanted.Top, wanted.Right, wanted.Bottom};
    const TRect rows = wanted.Top < kept.Top ? TRect{kept.Left, wanted.Top, kept.Right, kept.Top}
                                             : TRect{kept.Left, kept.Bottom, kept.Right, wanted.Bottom};
    FPart = wanted;
    ++FRenewals;
    for (const TRect& part : {columns, rows})
        if (!part.IsEmpty() && !DrawPart(map, part, ctx)) return false;
    return true;
}

bool TLocationLayer::DrawPart(const TPicture& map, const TRect& part, const TOverlayContext& ctx)
{
    TCanvas& c = *Layer().Canvas();
    c.SelectClipRgn(nullptr);
    c.IntersectClipRect(part);
    c.Draw(map.At.X, map.At.Y, map.Bitmap);   // only the part clipped to is copied
    FPixelsCopied += 1LL * part.Width() * part.Height();
    TOverlayContext own = ctx;
    own.Labels = &FLabels;
    const bool complete = DrawLocations(c, own);
    c.SelectClipRgn(nullptr);
    return complete;
}

void DrawInfoBox(TCanvas& c, const TOverlayContext& ctx)
{
    const TMapDrawSettings& s = *ctx.Settings;
    if (!s.Flags[slotInfo] || !ctx.Heading) return;
    const TMapData& map = *ctx.Map;
    const TEclipseHeading& hd = *ctx.Heading;
    const int a = MapFontScale(map.Width);
    const TColor colour = s.Colors[slotInfo];
    c.Font()->SetColor(colour);
    c.Brush()->SetColor(clWhite);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(colour);
    c.Pen()->SetWidth(1);

    auto bold = [&](bool on) {
        c.Font()->SetSize(on ? a + 12 : a + 9);
        c.Font()->SetStyle(on ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
    };
    bold(true);
    const int tw = c.TextWidth(hd.Title), th = c.TextHeight(hd.Title);
    bold(false);
    const int lh = c.TextHeight("0");
    const int bw = tw + 16, bh = th + 3 * lh + 16;
    const bool top = s.InfoPosition == ipTopLeft || s.InfoPosition == ipTopCenter || s.InfoPosition == ipTopRight;
    const int y = top ? 15 : map.Height - bh - 50;
    int x = 0;
    switch (s.InfoPosition) {
    case ipTopLeft:
    case ipBottomLeft: x = 15; break;
    case ipTopRight:
    case ipBottomRight: x = map.Width - bw - 15; break;
    default: x = (map.Width - bw) / 2; break;
    }
    c.Rectangle(x, y, x + bw, y + bh);

    c.Brush()->SetStyle(TBrushStyle::bsClear);
    bold(true);
    c.TextOut(x + 8, y + 8, hd.Title);
    const int l0 = c.TextHeight("0");
    bold(false);
    const int c1 = x + 8;
    const int c2 = c1 + c.TextWidth("Magnitude: ");
    const int c3 = c2 + c.TextWidth("0:00:00    ");
    const int c4 = c3 + c.TextWidth("Lunation: ");
    const int row = c.TextHeight("0");
    const int y1 = y + 8 + l0;
    c.TextOut(c1, y1, "Gamma:");
    c.TextOut(c2, y1, hd.Gamma);
    c.TextOut(c3, y1, "Lunation:");
    c.TextOut(c4, y1, hd.Lunation);
    const int y2 = y1 + row;
    c.TextOut(c1, y2, "Magnitude:");
    c.TextOut(c2, y2, hd.Magnitude);
    c.TextOut(c3, y2, "Saros:");
    c.TextOut(c4, y2, hd.Saros);
    c.TextOut(c1, y2 + row, "delta T:");
    c.TextOut(c2, y2 + row, hd.DeltaT);
}

void DrawNotice(TCanvas& c, const TOverlayContext& ctx)
{
    const TMapDrawSettings& s = *ctx.Settings;
    const TMapData& map = *ctx.Map;
    const TColor colour = s.Colors[slotInfo];
    c.Font()->SetColor(colour);
    c.Font()->SetStyle(TFontStyles{});
    c.Brush()->SetColor(clWhite);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(colour);
    c.Pen()->SetWidth(1);
    const std::string text = ctx.Notices + " Map source: " + map.Source + ".";
    // Shrinks until the line fits, but not below a readable size: a map too
    // narrow for that clips the line instead.
    int size = std::max(MapFontScale(map.Width) + 8, MinNoticeFontSize);
    c.Font()->SetSize(size);
    while (c.TextWidth(text) > map.Width - 16 && size > MinNoticeFontSize) c.Font()->SetSize(--size);
    const int w = c.TextWidth(text) + 16, h = c.TextHeight(text);
    const int x = (map.Width - w) / 2, y = map.Height - h - 4;
    c.Rectangle(x, y - 2, x + w, map.Height - 2);
    c.TextOut(x + 8, y, text);
}

} // namespace app
