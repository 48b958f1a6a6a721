#include "app/HostCalculations.h"

#include <algorithm>
#include <cstdint>

namespace app {

TCalculation::TCalculation(TMapHost& host, int batch)
    : FHost(host), FBatch(std::max(1, batch)), FBefore(host.Status())
{
    FHost.SetStatus(TStatus::stCalculating);
    FHost.SetProgress(0);
}

TCalculation::~TCalculation()
{
    FHost.SetProgress(0);
    FHost.SetStatus(FBefore);
}

bool TCalculation::Step(int done, int total)
{
    if (done % FBatch != 0) return FHost.Status() != TStatus::stCancel;
    FHost.SetProgress(total > 0 ? static_cast<int>(int64_t(std::min(done, total)) * 100 / total) : 0);
    FHost.ProcessMessages();
    return FHost.Status() != TStatus::stCancel;
}

bool RunAsCalculation(TMapHost& host, int count, const std::function<void(int)>& step, int batch)
{
    TCalculation calculation(host, batch);
    for (int i = 0; i < count; ++i) {
        step(i);
        if (!calculation.Step(i + 1, count)) return false;
    }
    return true;
}

} // namespace app
