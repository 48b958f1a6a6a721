// A long operation of a window run as a calculation of its host, the way a
// map is computed: the host's status is stCalculating while it runs, its
// progress follows the steps done, and its messages are pumped every batch
// of steps, so that the window answers and its "Cancel" (Esc) can set
// stCancel.  Afterwards the progress is at rest and the status as before.
//   if (!RunAsCalculation(host, list.Count(), [&](int i) { Visit(list[i]); }))
//       return;  // cancelled
// An operation whose steps come from elsewhere (a reader's hook) counts
// them through a TCalculation of its own:
//   TCalculation calc(host);
//   ... hook: if (!calc.Step(done, total)) throw TStopped{};
#pragma once

#include <functional>
#include <string>

#include "app/MapTypes.h"
#include "app/ObserverDataLists.h"

namespace app {

// The steps between two looks at the messages: small enough for the
// window to answer at once, large enough for the pumping to cost nothing.
constexpr int CalculationBatch = 256;

class TCalculation {
public:
    // The host starts calculating, its progress at 0.
    explicit TCalculation(TMapHost& host, int batch = CalculationBatch);
    // The progress back at rest and the status as before, however the
    // operation ended.
    ~TCalculation();
    TCalculation(const TCalculation&) = delete;
    TCalculation& operator=(const TCalculation&) = delete;

    // Step done of total is done: at every batch-th step the progress shows
    // done / total and the messages are pumped.  False once the host's
    // status is stCancel.
    bool Step(int done, int total);

private:
    TMapHost& FHost;
    int FBatch;
    TStatus FBefore;
};

// Calls step(0) .. step(count - 1) as a calculation of host; false when the
// host's status turned stCancel before the last step (the steps after it
// are not called).  An exception of a step leaves host at rest and passes.
bool RunAsCalculation(TMapHost& host, int count, const std::function<void(int)>& step,
                      int batch = CalculationBatch);

// The places a location list file holds, as its closing tags tell: what a
// long read's progress is measured against (0 when the file cannot be read
// or is too large to be read at all).
int PlacesInFile(const std::string& fileName);

// Reads a location list file into list (ReadFromFile) as steps of
// calculation, the places read counted against total; false, with list as
// it was, when the host's status turned stCancel.  Errors raise.
bool ReadLocationList(TCalculation& calculation, int total, TObserverDataList& list, const std::string& fileName);

} // namespace app
