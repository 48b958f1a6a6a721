#include "platform/gui/PrintFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"

namespace gui {

namespace {

bool IsDevice(const std::string& fileName)
{
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// Whether the document in the file ends with the end-of-file mark the
// engine writes last (a PDF's "%%EOF", followed by at most a line break).
bool EndsWhole(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0) return false;
    const std::streamoff tail = std::min<std::streamoff>(size, 16);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    in.seekg(size - tail);
    if (!in.read(bytes.data(), tail)) return false;
    return bytes.find("%%EOF") != std::string::npos;
}

} // namespace

TPrintFile::TPrintFile(const std::string& target)
    : FInPlace(IsDevice(target)), FFile(target), FRenderName("/proc/self/fd/" + std::to_string(FFile.Handle()))
{
}

void TPrintFile::Commit()
{
    if (!FInPlace && !EndsWhole(FRenderName))
        throw rtl::EFCreateError("Cannot create file \"" + FFile.FileName() + "\". The document was cut off");
    FFile.Commit();
}

} // namespace gui
