// The registry stand-in: one ini file in the user's configuration folder.
#include "platform/sys/RegistryIni.h"

#include <errno.h>

#include <filesystem>

#include "platform/rtl/Strings.h"
#include "platform/sys/XdgFolders.h"

namespace sys {

namespace {
// When not empty, StoreFileName answers this instead of the user's path; SetStoreFileName sets it
// and an empty name restores the default. An object reads it only when constructed, so objects
// made before a change keep their file.
std::string gStoreOverride;

// Uses the short name the C library recorded for the program; a null or empty one falls back to a
// fixed name, so the store path always has a program folder.
std::string ProgramName()
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    return name.empty() ? std::string("tolmira-eclipse") : name;
}
} // namespace

// ConfigHome is joined without adding a separator, like the /tmp/ fallback: with
// "/home/u/.config/" and program "app" the store is "/home/u/.config/app/registry.ini".
std::string TRegistryIniFile::StoreFileName()
{
    if (!gStoreOverride.empty()) return gStoreOverride;
    std::string dir = TXdgFolders::ConfigHome();
    if (dir.empty()) dir = "/tmp/";
    return dir + ProgramName() + "/registry.ini";
}

void TRegistryIniFile::SetStoreFileName(const std::string& fileName) { gStoreOverride = fileName; }

TRegistryIniFile::TRegistryIniFile(const std::string& key) : rtl::TCustomIniFile(StoreFileName()), FKey(key)
{
    std::error_code ec;
    // The folder is made before the ini file object is built over it; a failure is caught in ec
    // and not raised here.
    std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path(), ec);
    FFile = std::make_unique<rtl::TIniFile>(FFileName);
}

TRegistryIniFile::~TRegistryIniFile() = default;

std::string TRegistryIniFile::Full(const std::string& section) const
{
    if (FKey.empty()) return section;
    std::string k = FKey;
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return section.empty() ? k : k + "\\" + section;
}

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& def) const
{
    return FFile->ReadString(Full(section), ident, def);
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    FFile->WriteString(Full(section), ident, value);
}

void TRegistryIniFile::ReadSection(const std::string& section, rtl::TStringList& names) const
{
    FFile->ReadSection(Full(section), names);
}

void TRegistryIniFile::ReadSections(rtl::TStringList& sections) const
{
    rtl::TStringList all;
    FFile->ReadSections(all);
    sections.Clear();
    // The key's sections are those under it, its name in any case, as every
    // read and write of a section finds it; without a key, every section.
    const std::string key = Full("");
    const std::string prefix = key.empty() ? std::string() : key + "\\";
    for (int i = 0; i < all.Count(); ++i) {
        const std::string& s = all.Strings(i);
        // The strict > skips the key's own section: with prefix Software\A\, a section
        // software\a\Info yields Info, while Software\A yields nothing.
        if (s.size() > prefix.size() && rtl::SameText(s.substr(0, prefix.size()), prefix))
            sections.Add(s.substr(prefix.size()));
    }
}

void TRegistryIniFile::ReadSectionValues(const std::string& section, rtl::TStringList& values) const
{
    FFile->ReadSectionValues(Full(section), values);
}

void TRegistryIniFile::EraseSection(const std::string& section) { FFile->EraseSection(Full(section)); }

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    FFile->DeleteKey(Full(section), ident);
}

bool TRegistryIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    return FFile->ValueExists(Full(section), ident);
}

void TRegistryIniFile::ReplaceStrings(const std::string& section,
                                      const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst)
{
    FFile->ReplaceStrings(Full(section), values, eraseFirst);
}

void TRegistryIniFile::UpdateFile() { FFile->UpdateFile(); }

} // namespace sys
