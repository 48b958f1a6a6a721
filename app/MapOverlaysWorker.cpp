/*
 * Draws the map's location layer on a thread of its own. The GUI thread hands jobs over under
 * FMutex: Request replaces any job not yet begun and raises FStop for one under way. Run takes the
 * newest job, draws it through the TLocationLayer it keeps across jobs, and publishes a copy of
 * just the part asked for as FFinished. The layer's progress calls Step, which reports FStop so a
 * stopped drawing gives up at its next step. Finish and FinishWithin wait on FIdle, which Run
 * notifies after each drawing ends.
 */
#include "app/MapOverlaysWorker.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/gui/GlyphLine.h"

namespace app {

using namespace gui;

namespace {

// Edges compare inclusively, so a rectangle holds itself and an empty inner one at any point
// within outer.
bool LayerHolds(const TRect& outer, const TRect& inner)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Bytes a pixel of the bitmap takes: 32-bit pixels for pf32bit and
// pfDevice, 24-bit for every other format.
int BitmapPixelBytes(const TBitmap& b)
{
    return b.PixelFormat() == TPixelFormat::pf32bit || b.PixelFormat() == TPixelFormat::pfDevice ? 4 : 3;
}

} // namespace

// Source row of copy row y is part.Top - at.Y + y: with at (100, 50) and part.Top 60, copy row 0
// reads source row 10; columns start part.Left - at.X pixels in.
std::shared_ptr<TBitmap> CopyOfPart(const TBitmap& bitmap, TPoint at, const TRect& part)
{
    auto copy = std::make_shared<TBitmap>();
    copy->SetPixelFormat(bitmap.PixelFormat());
    copy->SetSize(part.Width(), part.Height());
    const int bytes = BitmapPixelBytes(bitmap);
    // Row by row, never through a canvas: the copy holds no painter made on this thread.
    for (int y = 0; y < part.Height(); ++y)
        std::memcpy(copy->ScanLine(y), bitmap.ScanLine(part.Top - at.Y + y) + std::ptrdiff_t{part.Left - at.X} * bytes,
                    static_cast<std::size_t>(part.Width()) * static_cast<std::size_t>(bytes));
    return copy;
}

TLocationLayerWorker::TLocationLayerWorker(std::function<void()> drawn)
    : FDrawnCallback(std::move(drawn)), FThread([this] { Run(); })
{
}

TLocationLayerWorker::~TLocationLayerWorker()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // FStop as well as FQuit, so a drawing under way ends at its next step instead of running
        // to its end before the join.
        FQuit = true;
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

TLocationLayerWorker::TLayer TLocationLayerWorker::Finished() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FFinished;
}

bool TLocationLayerWorker::Holds(const TKey& key, const TRect& part) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FFinished.Bitmap && FFinished.Key == key && LayerHolds(FFinished.Part, part);
}

bool TLocationLayerWorker::Asked(const TKey& key, const TRect& part) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    const auto same = [&](const std::optional<TJob>& job) { return job && job->Key == key && job->Part == part; };
    // A job under way counts only until it is stopped: its result will be thrown away, so the
    // caller has to ask again.
    return (same(FUnderWay) && !FStop) || same(FAsked);
}

void TLocationLayerWorker::Request(TJob job)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // A stop raised here also makes Asked stop reporting the job under way.
        if (FUnderWay) FStop = true;   // drawn for another part or other data
        FAsked = std::move(job);
    }
    FWake.notify_all();
}

void TLocationLayerWorker::Finish()
{
    std::unique_lock<std::mutex> lock(FMutex);
    FIdle.wait(lock, [&] { return !FAsked && !FUnderWay; });
}

bool TLocationLayerWorker::FinishWithin(int milliseconds)
{
    std::unique_lock<std::mutex> lock(FMutex);
    return FIdle.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !FAsked && !FUnderWay; });
}

TLocationLayerWorker::TTextCounts TLocationLayerWorker::Counts() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FCounts;
}

long long TLocationLayerWorker::Started() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FStarted;
}

long long TLocationLayerWorker::Stopped() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FStopped;
}

long long TLocationLayerWorker::Drawn() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FDrawn;
}

void TLocationLayerWorker::Run()
{
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [&] { return FQuit || FAsked; });
            // Quit is checked first: a job still waiting is dropped, not drawn.
            if (FQuit) break;
            job = std::move(*FAsked);
            FAsked.reset();
            // Only key and part are kept, enough for Asked to compare, without holding the pixels,
            // font or places.
            FUnderWay = TJob{job.Key, job.Part, nullptr, nullptr, {}, nullptr};
            // Cleared under the lock after taking the job, so a stop meant for the previous job
            // does not cancel this one, while a later Request sets it again.
            FStop = false;
            FPercent = 0;
            ++FStarted;
        }
        std::optional<TLayer> layer;
        try {
            layer = Draw(job);
        } catch (...) {
            // Out of memory for the layer: nothing shown but the map, as while drawing.
            layer.reset();
        }
        job = TJob{};   // the copies freed on this thread, before the owner hears of the end
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FUnderWay.reset();
            FCounts = {gui::TextsShapedForDrawing(), gui::GlyphsShapedForDrawing(), gui::GlyphsDrawnFromLines()};
            if (layer) {
                FFinished = std::move(*layer);
                ++FDrawn;
            } else {
                ++FStopped;
            }
        }
        FIdle.notify_all();
        // The callback runs on the drawing thread with the mutex released, so it may call
        // Finished; it is not called for a stopped or failed drawing.
        if (layer && FDrawnCallback) FDrawnCallback();
    }
    FLayer.reset();
}

bool TLocationLayerWorker::Step(long long done, long long total)
{
    if (FStepHook) FStepHook();
    // For example done 300 of total 1200 gives 25; a total of 0 gives 100.
    FPercent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    return !FStop;
}

std::optional<TLocationLayerWorker::TLayer> TLocationLayerWorker::Draw(const TJob& job)
{
    TOverlayContext ctx;
    ctx.Map = &job.Key.Map;
    ctx.Settings = &job.Settings;
    ctx.Places = job.Places.get();
    // The layer's own labels, so names laid out for one job are reused by the next.
    ctx.Labels = &FLayer->Labels();
    ctx.Progress = [this](long long done, long long total) { return Step(done, total); };
    const TPoint at{job.Part.Left, job.Part.Top};
    const TLocationLayer::TPicture picture =
        FLayer->Compose(*job.MapPart, job.Key.MapChanges, *job.Font, job.Part, ctx, at);
    // FStop is checked again: a Request may have come after the last step, making this result
    // unwanted.
    if (!picture.Complete || FStop) return std::nullopt;
    // Only the part asked for: the layer may hold more (the whole map after a picture).
    const TRect held{picture.At.X, picture.At.Y, picture.At.X + picture.Bitmap->Width(),
                     picture.At.Y + picture.Bitmap->Height()};
    if (!LayerHolds(held, job.Part)) return std::nullopt;
    return TLayer{job.Key, job.Part, CopyOfPart(*picture.Bitmap, picture.At, job.Part)};
}

} // namespace app
