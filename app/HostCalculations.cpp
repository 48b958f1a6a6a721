/*
 * Ties a long operation to its host. A TCalculation puts the host in stCalculating at progress 0,
 * and on destruction restores the earlier status with progress 0. Its Step shows progress and
 * pumps messages once per batch. RunAsCalculation drives Step from a loop and ReadLocationList
 * from a reader's hook, and both see a cancel only as the host's status turning stCancel.
 */
#include "app/HostCalculations.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/XmlFiles.h"
#include "platform/rtl/Destruction.h"

namespace app {

// A batch below 1 becomes 1, so Step's modulo never divides by zero.
TCalculation::TCalculation(TMapHost& host, int batch)
    : FHost(host), FBatch(std::max(1, batch)), FBefore(host.Status())
{
    FHost.SetStatus(TStatus::stCalculating);
    FHost.SetProgress(0);
}

TCalculation::~TCalculation()
{
    rtl::CallOutWhileDestroying(nullptr, [this] {
        FHost.SetProgress(0);
        FHost.SetStatus(FBefore);
    });
}

bool TCalculation::Step(int done, int total)
{
    // Between batches only the status is read: with batch 256, done 300 returns here, while done
    // 512 shows progress and pumps messages.
    if (done % FBatch != 0) return FHost.Status() != TStatus::stCancel;
    // The count is widened to 64 bits before the times 100, so 30000000 of 40000000 gives 75
    // without int overflow; done above total shows 100, and total 0 shows 0.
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

namespace {

// Raised from the reader's hook when the user stops a read: not a
// std::exception, so that no reader takes it for a damaged file.
struct TReadStopped {};

} // namespace

int PlacesInFile(const std::string& fileName)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName, error);
    if (error || size > static_cast<uintmax_t>(MaxDocumentFileSize)) return 0;
    std::ifstream in(fileName, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tag = "</Location>";
    int n = 0;
    for (std::size_t p = bytes.find(tag); p != std::string::npos; p = bytes.find(tag, p + tag.size())) ++n;
    return n;
}

bool ReadLocationList(TCalculation& calculation, int total, TObserverDataList& list, const std::string& fileName)
{
    try {
        list.ReadFromFile(fileName, "location list", [&](int places) {
            if (!calculation.Step(places, total)) throw TReadStopped{};
        });
    } catch (const TReadStopped&) {
        return false;
    }
    return true;
}

} // namespace app
