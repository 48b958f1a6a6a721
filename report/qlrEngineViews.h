// The views of a band as one step of the engine walks them, each watched:
// a caller's per-object handler (OnBeforePrint, OnAfterPrint, a value asked
// for) may delete a view of the band, which is skipped from then on.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "platform/rtl/Destruction.h"
#include "report/qlrClass.h"

namespace qlr {

class TqlrWatchedViews {
public:
    explicit TqlrWatchedViews(const std::vector<TqlrReportComponent*>& views) : FViews(views)
    {
        FWatches.reserve(views.size());
        for (TqlrReportComponent* v : views) FWatches.push_back(std::make_unique<rtl::TFreeWatch>(v));
    }
    std::size_t Count() const { return FViews.size(); }
    // The view, or null once it was deleted.
    TqlrReportComponent* At(std::size_t i) const { return FWatches[i]->Gone() ? nullptr : FViews[i]; }
    bool Deleted(const void* view) const
    {
        for (std::size_t i = 0; i < Count(); ++i)
            if (FViews[i] == view && !At(i)) return true;
        return false;
    }
    // Those of the given views (taken from these) not deleted since.
    template <class T>
    std::vector<T*> StillThere(const std::vector<T*>& some) const
    {
        std::vector<T*> kept;
        for (T* v : some)
            for (std::size_t i = 0; i < Count(); ++i)
                if (FViews[i] == v && At(i)) kept.push_back(v);
        return kept;
    }

private:
    std::vector<TqlrReportComponent*> FViews;
    std::vector<std::unique_ptr<rtl::TFreeWatch>> FWatches;
};

// Puts a band and its views back to their template state when the engine
// leaves the band by a raise.  From BeforePrint to AfterPrint a memo holds
// its expanded text and a stretched band its grown height; a template kept
// between runs (forms not destroyed) must not keep them.  Left normally, the
// band's own AfterPrint steps have restored everything already.  The band
// is watched: a handler may delete it.
//
//   TqlrPrintRestore restore(band);
//   PrepareBand(band);   // a raise here restores the views begun so far
class TqlrPrintRestore {
public:
    explicit TqlrPrintRestore(TqlrBand* band) : FBand(band), FWatch(band) {}
    TqlrPrintRestore(const TqlrPrintRestore&) = delete;
    TqlrPrintRestore& operator=(const TqlrPrintRestore&) = delete;
    ~TqlrPrintRestore();

private:
    void Restore();

    TqlrBand* FBand;
    rtl::TFreeWatch FWatch;
    int FUnwinding = std::uncaught_exceptions();
};

} // namespace qlr
