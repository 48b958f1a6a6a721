// Where a caption panel keeps its place between runs: an ini file or the
// registry stand-in, one section of integer values per panel.
#include <algorithm>
#include <functional>
#include <memory>

#include "controls/ExPanel.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/sys/RegistryIni.h"

namespace controls {

void TPanelPosition::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TPanelPosition*>(source);
    if (!s) throw rtl::EConvertError("Invalid class typecast");
    FKey = s->FKey;
    FSection = s->FSection;
    FSave = s->FSave;
    FLocation = s->FLocation;
}

namespace {
std::unique_ptr<rtl::TCustomIniFile> OpenStore(const TPanelPosition& p)
{
    if (p.Location() == TPanelPositionLocation::clInifile) return std::make_unique<rtl::TIniFile>(p.Key());
    return std::make_unique<sys::TRegistryIniFile>(p.Key());
}
} // namespace

void TCustomExPanel::SavePosition()
{
    if (!FPosition || FPosition->Key().empty() || FPosition->Section().empty() || IsDesigning()) return;
    auto ini = OpenStore(*FPosition);
    // One rewrite of the store, whole or not at all: a failed save never
    // leaves a place of one save beside a size of another.
    ini->ReplaceStrings(FPosition->Section(),
                        {{"Top", std::to_string(Top())},
                         {"Left", std::to_string(Left())},
                         {"Height", std::to_string(Height())},
                         {"FullHeight", std::to_string(FFullHeight)},
                         {"Width", std::to_string(Width())},
                         {"Collaps", FCollaps ? "1" : "0"}},
                        false);
}

namespace {
// Sizes no panel can have (the classic window coordinate limit) and places
// far beyond any scrolled group count as damaged values.
constexpr int kMaxSize = 32767;
constexpr int kMaxPlace = 16777215;

// The stored value when it is a number within [lo, hi]; otherwise, as for a
// missing value, def.
int ReadInRange(const rtl::TCustomIniFile& ini, const std::string& section, const char* name, int lo, int hi, int def)
{
    const int v = ini.ReadInteger(section, name, def);
    return v < lo || v > hi ? def : v;
}
} // namespace

namespace {
// A panel's place as its store holds it, every value checked.
struct TStoredPlace {
    int Top, Left, Height, Width;
    bool Collaps;
    int FullHeight;  // -1: none sound in the store
};

// Every value is read and checked before the panel changes, so that a
// damaged store changes nothing it cannot stand behind.
TStoredPlace ReadStoredPlace(const TCustomExPanel& p, const rtl::TCustomIniFile& ini, const std::string& s)
{
    // A size below the collapsed caption bar is damaged: the panel would
    // lose its caption, and with it the buttons that bring it back.
    const int smallest = std::max(1, std::min(p.Caption()->Height(), p.CollapsedExtent()));
    return {ReadInRange(ini, s, "Top", -kMaxPlace, kMaxPlace, p.Top()),
            ReadInRange(ini, s, "Left", -kMaxPlace, kMaxPlace, p.Left()),
            ReadInRange(ini, s, "Height", smallest, kMaxSize, p.Height()),
            ReadInRange(ini, s, "Width", smallest, kMaxSize, p.Width()),
            ini.ReadInteger(s, "Collaps", 0) == 1,
            ReadInRange(ini, s, "FullHeight", smallest, kMaxSize, -1)};
}
} // namespace

void TCustomExPanel::LoadPosition()
{
    if (!FPosition || FPosition->Key().empty() || FPosition->Section().empty() || IsDesigning()) return;
    const TStoredPlace place = ReadStoredPlace(*this, *OpenStore(*FPosition), FPosition->Section());
    // The full extent the panel holds now: its extent while expanded.
    const bool onTop = FCaption->Position() == TCaptionPosition::cpTop;
    const int heldFull = FCollaps ? FFullHeight : (onTop ? Height() : Width());
    // Each setter may call out to a caller's handler (OnResize, OnMinimize,
    // OnMaximize) that frees the panel: each next step only while it stands.
    const rtl::TFreeWatch self(this);
    const std::function<void()> steps[] = {
        [&] { SetTop(place.Top); },           [&] { SetLeft(place.Left); },
        [&] { SetHeight(place.Height); },     [&] { SetWidth(place.Width); },
        [&] { SetCollaps(place.Collaps); },   [&] { SetLoadedFullHeight(place.FullHeight, heldFull); },
    };
    for (const auto& step : steps) {
        if (self.Gone()) return;
        step();
    }
}

void TCustomExPanel::SetLoadedFullHeight(int stored, int heldFull)
{
    if (stored >= 0) {
        FFullHeight = stored;
    } else if (FCollaps) {
        // Without a sound stored value a collapsed panel keeps the full
        // extent it held before the load, so that it can still be expanded
        // (its collapsed height would leave nothing to expand to).
        FFullHeight = heldFull;
    } else {
        FFullHeight = FCaption->Position() == TCaptionPosition::cpTop ? Height() : Width();
    }
}

} // namespace controls
