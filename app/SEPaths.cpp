/*
 * Works out every program folder at start-up, creates the user's folders, and finds, classifies
 * and starts the sibling program. InitPaths runs the whole chain: it sets the removable-media
 * roots, derives the program's folders from the executable, chooses portable or per-user folders,
 * picks the Maps folder, then passes FindSiblingFolder's result through CheckSiblingVersion into
 * UseSiblingFolder. ApplyConfiguredSibling reruns the last two steps later for a stored folder.
 * The question, error and launch handlers are reset to their defaults during static
 * initialisation, so they can be called before the GUI installs its own.
 */
#include "app/SEPaths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "app/uFileInfo.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/MimeDefaults.h"
#include "platform/sys/Processes.h"
#include "platform/sys/RemovableMedia.h"
#include "platform/sys/WindowSockets.h"
#include "platform/sys/XdgFolders.h"

namespace app {

std::string ProgramPath;
std::string DeltaTPath;
std::string TemplatesPath;
std::string DatabaseFile;
std::string UserDocumentsPath;
std::string UserAppDataPath;
std::string TemporaryPath;
std::string ConfigFile;
std::string LocationsFile;
std::string DocumentsPath;
std::string ExportPath;
std::string MapsPath;
std::string TEPath;
std::string TETemporaryPath;
std::string TEDocumentsPath;
bool TEFound = false;
bool TEPipeInterface = false;

TQuestionHandler PathsQuestion;
TMessageHandler PathsErrorMessage;
TLaunchHandler SiblingLauncher;

namespace {

const std::string ProgramFolderName = "Tolmira Eclipse Calculator/";
const std::string SiblingFolderName = "Tolmira Ephemeris/";

// A function-local static, so it is built on first use; InitPaths replaces it, and
// GetPathDriveType reads it.
sys::TRemovableMedia& Removable()
{
    static sys::TRemovableMedia media;
    return media;
}

// Program folders are created as they are worked out; a folder that cannot
// be created is left to fail in the file operations that use it.
void MakeFolder(const std::string& dir)
{
    if (!dir.empty()) rtl::ForceDirectories(dir);
}

// The handler globals are defined earlier in this file, so they are already constructed when this
// object's constructor assigns them.
struct THandlersInit {
    THandlersInit() { ResetPathsHandlers(); }
} handlersInit;

} // namespace

void ResetPathsHandlers()
{
    // Answering No means StartSibling returns -1 until the GUI plugs in a real question.
    PathsQuestion = [](const std::string&, const std::string&) { return false; };
    PathsErrorMessage = [](const std::string& text, const std::string& caption) {
        std::cerr << caption << ": " << text << std::endl;
    };
    SiblingLauncher = [](const std::string& program, const std::string& document) {
        return sys::TProcessLauncher::StartDetached(program, {document});
    };
}

std::string GetSpecialFolder(int csidl)
{
    // Unsupported ids return "" with no message; only a missing XDG folder is reported.
    if (csidl != CSIDL_PERSONAL && csidl != CSIDL_APPDATA) return {};
    std::string dir = csidl == CSIDL_PERSONAL ? sys::TXdgFolders::Documents() : sys::TXdgFolders::ConfigHome();
    if (dir.empty()) {
        PathsErrorMessage("Couldn't find the user's home folder.", "GetSpecialFolder");
        return {};
    }
    return rtl::IncludeTrailingPathDelimiter(dir);
}

int GetPathDriveType(const std::string& path)
{
    if (path.empty()) return DRIVE_UNKNOWN;
    // Before any InitPaths, this uses the default-constructed roots.
    return Removable().Holds(path) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

void ChooseMapsPath()
{
    MapsPath = rtl::DirectoryExists(DocumentsPath + "Maps") ? DocumentsPath + "Maps/" : ProgramPath + "Maps/";
}

void InitPaths()
{
    InitPaths(TPathsSetup{});
}

void InitPaths(const TPathsSetup& setup)
{
    // Replaced on every call, so a later InitPaths with other roots changes what counts as
    // removable.
    Removable() = setup.RemovableRoots ? sys::TRemovableMedia(*setup.RemovableRoots) : sys::TRemovableMedia();
    TEPipeInterface = false;

    std::string exe = setup.ExecutableFile;
    if (exe.empty()) exe = rtl::ExecutableDir() + "tolmira-eclipse";
    ProgramPath = rtl::ExtractFilePath(rtl::ExpandFileName(exe));

    // The program's own folders ship with it: nothing is created beside
    // the program (it may not be writable, and empty folders there help
    // nobody); only the user's folders are made.
    DeltaTPath = ProgramPath + "DeltaT/";
    TemplatesPath = ProgramPath + "Templates/";
    DatabaseFile = ProgramPath + "be.db";

    // Portable mode puts both user folders at ProgramPath, so Temporary/, Documents/, Export/,
    // tec.ini and locations.loc all end up beside the executable.
    if (GetPathDriveType(exe) == DRIVE_REMOVABLE) {
        UserDocumentsPath = ProgramPath;
        UserAppDataPath = ProgramPath;
    } else {
        UserDocumentsPath = GetSpecialFolder(CSIDL_PERSONAL) + ProgramFolderName;
        MakeFolder(UserDocumentsPath);
        UserAppDataPath = GetSpecialFolder(CSIDL_APPDATA) + ProgramFolderName;
        MakeFolder(UserAppDataPath);
    }

    TemporaryPath = UserAppDataPath + "Temporary/";
    MakeFolder(TemporaryPath);
    ConfigFile = UserAppDataPath + "tec.ini";
    LocationsFile = UserAppDataPath + "locations.loc";

    DocumentsPath = UserDocumentsPath + "Documents/";
    MakeFolder(DocumentsPath);
    ExportPath = DocumentsPath + "Export/";
    MakeFolder(ExportPath);

    ChooseMapsPath();

    // Sibling state is cleared first, so a repeated InitPaths keeps no stale sibling when none is
    // found this time.
    TEPath.clear();
    TETemporaryPath.clear();
    TEDocumentsPath.clear();
    TEFound = false;
    // With no registered application, the folder is "", CheckSiblingVersion gives 3 and
    // UseSiblingFolder changes nothing.
    std::string folder = FindSiblingFolder();
    UseSiblingFolder(folder, CheckSiblingVersion(folder));
}

std::string FindSiblingFolder()
{
    std::string command = sys::TMimeDefaultApplication::Command(TEDocumentMimeType);
    std::string program = sys::TMimeDefaultApplication::Program(command);
    std::string folder = rtl::ExtractFilePath(program);
    if (folder.empty() || !rtl::DirectoryExists(folder)) return {};
    return rtl::IncludeTrailingPathDelimiter(folder);
}

int CheckSiblingVersion(const std::string& folder)
{
    std::string dir = rtl::IncludeTrailingPathDelimiter(folder);
    // An empty folder or the bare root "/" counts as no installation, without looking for the
    // executable.
    if (folder.empty() || dir == "/" || !rtl::FileExists(dir + TEExecutableName)) return 3;
    TFileVersionInfo info;
    GetFileVersionInfoRec(dir + TEExecutableName, info);
    int major = 0, minor = 0, release = 0, build = 0;
    ParseVersionNumbers(info.FileVersion, major, minor, release, build);
    // For example, 4.1.7 gives 40107 (class 1), 4.2.0 gives 40200 (class 0) and 3.9.9 gives 30909
    // (class 2).
    long v = major * 10000L + minor * 100L + release;
    if (v >= 40200) return 0;
    if (v >= 40000) return 1;
    return 2;
}

void UseSiblingFolder(const std::string& folder, int cls)
{
    // Classes 2 and 3 leave the sibling globals as the caller left them; both callers clear them
    // beforehand.
    if (cls > 1 || folder.empty()) return;
    std::string dir = rtl::IncludeTrailingPathDelimiter(folder);
    TEFound = true;
    TEPath = dir;
    TETemporaryPath = dir + "Temporary/";
    TEPipeInterface = cls == 0;
    // Class 0 saves documents under the user's documents folder in "Tolmira Ephemeris/Documents/",
    // creating each level in turn. Without a documents folder, TEDocumentsPath stays "" while
    // TEFound remains true.
    if (cls == 0) {
        std::string documents = GetSpecialFolder(CSIDL_PERSONAL);
        if (documents.empty()) {
            TEDocumentsPath.clear();
            return;
        }
        TEDocumentsPath = documents + SiblingFolderName;
        MakeFolder(TEDocumentsPath);
        TEDocumentsPath += "Documents/";
        MakeFolder(TEDocumentsPath);
    } else {
        // Class 1 keeps documents in its own installation folder; only its Temporary/ folder is
        // created.
        TEDocumentsPath = dir + "Documents/";
        MakeFolder(TETemporaryPath);
    }
}

void ApplyConfiguredSibling(bool autoDetect, const std::string& storedPath)
{
    // With auto-detection on, a sibling found at start-up wins over the stored folder.
    if (autoDetect && TEFound) return;
    std::string stored = storedPath.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(storedPath);
    // The stored folder is already the sibling in use, so nothing is redone.
    if (stored == TEPath && TEFound) return;
    TEFound = false;
    TEPipeInterface = false;
    // TEPath takes the stored folder even when it proves unusable, so TEPath can be non-empty
    // while TEFound is false.
    TEPath = stored;
    TETemporaryPath = stored.empty() ? std::string() : stored + "Temporary/";
    UseSiblingFolder(stored, CheckSiblingVersion(stored));
}

int StartSibling(const std::string& fileName)
{
    if (!TEFound) return 0;
    // A running sibling is used without asking.
    if (sys::TWindowSockets::Exists(TEWindowClass)) return 2;
    if (!PathsQuestion("Tolmira Ephemeris is currently not running.\r\nDo you wish to start it?", ApplicationTitle))
        return -1;
    const std::string program = TEPath + TEExecutableName;
    if (!SiblingLauncher(program, fileName)) {
        PathsErrorMessage(SiblingNotStartedMessage(program), ApplicationTitle);
        return -2;
    }
    return 1;
}

std::string SiblingNotStartedMessage(const std::string& program)
{
    return "Tolmira Ephemeris could not be started:\r\n" + program;
}

void CleanFileName(std::string& text)
{
    // For example, "a: b  c" becomes "a_ b c": each listed character turns into "_", then the
    // double blank collapses.
    for (char c : std::string("*?\"%/\\<>:|"))
        for (auto& ch : text)
            if (ch == c) ch = '_';
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (!(ch == ' ' && !out.empty() && out.back() == ' ')) out += ch;
    text = std::move(out);
}

void LimitFileName(std::string& name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes) return;
    uint32_t hash = 2166136261u;   // FNV-1a over the whole name
    for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(hash));
    const std::size_t dot = name.rfind('.');
    // An extension is kept only when the last dot lies within the final 8 bytes, so "x.pdf" keeps
    // ".pdf" and a name without a dot keeps none.
    std::string extension = dot != std::string::npos && name.size() - dot <= 8 ? name.substr(dot) : "";
    // 9 is the length of "~" plus eight hex digits. For example, with maxBytes 200 and ".pdf",
    // room is 187, so a 250-byte name becomes 187 + 9 + 4 = 200 bytes.
    const std::size_t room = maxBytes > extension.size() + 9 ? maxBytes - extension.size() - 9 : 0;
    std::size_t cut = std::min(room, name.size() - extension.size());
    // Not inside a UTF-8 sequence: back to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut) + mark + extension;
}

bool CopyFileTo(const std::string& source, const std::string& destination)
{
    return rtl::CopyFile(source, destination, false);
}

} // namespace app
