/*
 * Reads a program's version record from the "<executable>.version" text file beside it, and names
 * the kind of a file as a file browser would. Read checks the file with stat and hands its bytes
 * to Parse. Parse sorts each "Name=Value" line into one of the four fixed numbers or into the
 * Strings map, which Value searches without regard to ASCII case. TFileKind decides from stat and
 * access alone, without reading the file.
 */
#include "platform/sys/VersionRecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace sys {

std::string TVersionRecord::Value(const std::string& name) const
{
    // A linear scan, because Strings is keyed in the case the file used. When two keys differ only
    // in case, the first in the map's ordering answers.
    for (const auto& [k, v] : Strings)
        if (rtl::SameText(k, name)) return v;
    return {};
}

std::string TVersionRecord::RecordFileOf(const std::string& executable)
{
    return executable + ".version";
}

TVersionRecord TVersionRecord::Parse(const std::string& text)
{
    TVersionRecord r;
    std::string body = text;
    // A leading UTF-8 byte order mark is dropped so that the first name on the first line still
    // matches.
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
    for (const auto& raw : rtl::SplitString(body, '\n')) {
        std::string line = rtl::Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = rtl::Trim(line.substr(0, eq));
        std::string value = rtl::Trim(line.substr(eq + 1));
        uint32_t* number = nullptr;
        if (rtl::SameText(name, "FileFlagsMask")) number = &r.FileFlagsMask;
        else if (rtl::SameText(name, "FileFlags")) number = &r.FileFlags;
        else if (rtl::SameText(name, "FileType")) number = &r.FileType;
        else if (rtl::SameText(name, "FileSubtype")) number = &r.FileSubtype;
        if (number) {
            std::string digits = value;
            // Rewrites hex for rtl::TryStrToInt64, so "0x3F" becomes "$3F"; decimal text passes
            // unchanged.
            if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = "$" + digits.substr(2);
            int64_t n = 0;
            // A value that does not parse, is negative or exceeds 32 bits leaves both the field
            // and HasFixedRecord untouched. For example, FileType=4294967296 is ignored.
            if (rtl::TryStrToInt64(digits, n) && n >= 0 && n <= 0xFFFFFFFFLL) {
                *number = static_cast<uint32_t>(n);
                r.HasFixedRecord = true;
            }
        } else {
            // A repeated name keeps its last value, while names that differ only in case become
            // separate keys.
            r.Strings[name] = value;
        }
    }
    return r;
}

bool TVersionRecord::Read(const std::string& executable, TVersionRecord& record)
{
    // Cleared first, so that every false return leaves an empty record.
    record = TVersionRecord{};
    std::string file = RecordFileOf(executable);
    // A record is a few hundred bytes: a larger file, or one that is not a
    // regular file (a device never ends), is no record.
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxRecordFileSize) return false;
    try {
        record = Parse(rtl::ReadFileBytes(file));
        return true;
    } catch (const rtl::Exception&) {
        // A failed read leaves an empty record, not a partial one.
        record = TVersionRecord{};
        return false;
    }
}

bool TFileKind::IsExecutable(const std::string& fileName)
{
    struct stat st{};
    // access tests X_OK against the real user and group IDs of this process.
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(fileName.c_str(), X_OK) == 0;
}

std::string TFileKind::TypeName(const std::string& fileName)
{
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) return {};
    // Folders are named before the executable test, so a searchable directory never reads as
    // "Application".
    if (S_ISDIR(st.st_mode)) return "Folder";
    if (IsExecutable(fileName)) return "Application";
    std::string ext = rtl::ExtractFileExt(fileName);
    // The extension includes its dot: "a.pdf" gives ".pdf" and then "PDF File", while a name
    // ending in a bare "." gives "File".
    if (ext.size() > 1) return rtl::UpperCase(ext.substr(1)) + " File";
    return "File";
}

} // namespace sys
