// The location layer of the map's view drawn by a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/MapOverlays.h"

namespace app {

// The map's locations (markers and names over the map pixels) drawn off the
// GUI thread, so that a paint never waits for thousands of names: a paint
// asks for the layer of its part and shows it once it is drawn, the map
// without the names meanwhile.  The thread keeps one TLocationLayer across
// requests, its names laid out in fonts made by that thread: a view
// scrolled draws only what it newly shows, a view shown again draws
// nothing.  A request for another part or other data stops the drawing
// under way within a few hundred labels.  A request copies all the drawing
// reads (the map's pixels of the part, the places, the settings, the font),
// so the caller may change or free its own meanwhile.  The thread reports
// each finished layer through the callback it was made with (from the
// drawing thread).  Usage, on the GUI thread:
//   TLocationLayerWorker worker([] { /* queue a repaint */ });
//   if (!worker.Holds(key, part) && !worker.Asked(key, part)) worker.Request(job);
//   const TLocationLayerWorker::TLayer done = worker.Finished();   // shown if it holds the part
class TLocationLayerWorker {
public:
    // What the pixels of a layer depend on besides its part.
    struct TKey : TLocationsLook {
        long long Places = -1;   // the version of the places copied
        bool operator==(const TKey&) const = default;
    };
    // A layer asked for: Part of the map with the locations drawn in Font.
    struct TJob {
        TKey Key;
        gui::TRect Part;
        std::shared_ptr<const gui::TBitmap> MapPart;   // the map's pixels of Part
        std::shared_ptr<const gui::TFont> Font;
        TMapDrawSettings Settings;
        std::shared_ptr<const TMapPlaces> Places;
    };
    // A finished layer: Bitmap holds Part of the map with its locations.
    struct TLayer {
        TKey Key;
        gui::TRect Part;
        std::shared_ptr<const gui::TBitmap> Bitmap;
    };

    explicit TLocationLayerWorker(std::function<void()> drawn = {});
    // Stops the drawing under way and waits for the thread to end.
    ~TLocationLayerWorker();
    TLocationLayerWorker(const TLocationLayerWorker&) = delete;
    TLocationLayerWorker& operator=(const TLocationLayerWorker&) = delete;

    // The last layer finished (Bitmap null before the first).
    TLayer Finished() const;
    // Whether the last finished layer is of key and holds part.
    bool Holds(const TKey& key, const gui::TRect& part) const;
    // Whether the layer of key for part is being drawn or waits to be.
    bool Asked(const TKey& key, const gui::TRect& part) const;
    // Asks for a layer: a drawing under way for another is stopped, one
    // asked for and not begun is replaced.
    void Request(TJob job);
    // Waits until no layer is under way or asked for (tests, pictures).
    void Finish();
    // The same for at most milliseconds; true when none is.
    bool FinishWithin(int milliseconds);
    // The part of the drawing under way done, 0 .. 100.
    int Percent() const { return FPercent; }
    // What the drawing thread has shaped and drawn since it started, as of
    // the end of its last drawing (gui::TextsShapedForDrawing and the like
    // count per thread).
    struct TTextCounts {
        long long TextsShaped = 0, GlyphsShaped = 0, GlyphsDrawn = 0;
    };
    TTextCounts Counts() const;
    // Drawings begun, stopped before their end, and finished.
    long long Started() const;
    long long Stopped() const;
    long long Drawn() const;
    // The layer the thread draws with; only while none is under way or
    // asked for (after Finish).
    TLocationLayer& Layer() { return *FLayer; }
    const TLocationLayer& Layer() const { return *FLayer; }
    // Called by the drawing thread at each step of a drawing, where a newer
    // request can stop it; set while none is under way (tests hold a
    // drawing there to ask for another meanwhile).
    void SetStepHook(std::function<void()> hook) { FStepHook = std::move(hook); }

private:
    void Run();
    // Draws job; the finished layer, or nothing when it was stopped.
    std::optional<TLayer> Draw(const TJob& job);
    bool Step(long long done, long long total);

    std::function<void()> FDrawnCallback;
    std::function<void()> FStepHook;
    // Used by the drawing thread alone while it draws, and freed by it: the
    // fonts its names were laid out in belong to that thread.
    std::unique_ptr<TLocationLayer> FLayer = std::make_unique<TLocationLayer>();
    mutable std::mutex FMutex;
    std::condition_variable FWake, FIdle;
    std::optional<TJob> FAsked;
    std::optional<TJob> FUnderWay;   // without its pixels: what is being drawn
    TLayer FFinished;
    bool FQuit = false;
    std::atomic<bool> FStop{false};
    std::atomic<int> FPercent{0};
    long long FStarted = 0, FStopped = 0, FDrawn = 0;
    TTextCounts FCounts;
    std::thread FThread;   // last: started once everything it reads is made
};

// The pixels of part of a bitmap that holds the map from at on, copied
// (part within the bitmap).
std::shared_ptr<gui::TBitmap> CopyOfPart(const gui::TBitmap& bitmap, gui::TPoint at, const gui::TRect& part);

} // namespace app
