// User folders, removable media, default applications, version records,
// window sockets and detached starts, each against a scratch folder tree
// that the environment variables point to.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "TestEnv.h"
#include "TestPaths.h"
#include "platform/sys/MimeDefaults.h"
#include "platform/sys/Processes.h"
#include "platform/sys/RegistryIni.h"
#include "platform/sys/RemovableMedia.h"
#include "platform/sys/VersionRecord.h"
#include "platform/sys/WindowSockets.h"
#include "platform/sys/XdgFolders.h"

namespace fs = std::filesystem;

namespace {

using tectest::ScopedEnv;
using tectest::WriteText;

// A home folder with no XDG variables set.
class XdgTest : public testing::Test {
protected:
    // Each test gets its own scratch home named after the test, so files written by one test never
    // appear in another.
    void SetUp() override
    {
        Home = tectest::ScratchDir("sys-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        Env.Set("HOME", Home.string());
        // Every XDG variable is cleared first, so values from the environment running the tests
        // cannot reach any look-up.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
                              "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR", "XDG_CURRENT_DESKTOP"})
            Env.Set(v, std::nullopt);
        // Keep the system's own lists out of the look-ups.
        Env.Set("XDG_CONFIG_DIRS", (Home / "etc-xdg").string());
        // The data list points inside the scratch home; the mime test later puts a desktop file
        // under usr-share/applications and expects it to be found through this list.
        Env.Set("XDG_DATA_DIRS", (Home / "usr-share").string());
    }
    // H("") is the home path with a trailing slash, and every folder these tests expect ends in a
    // slash.
    std::string H(const std::string& rest) const { return Home.string() + "/" + rest; }

    fs::path Home;
    ScopedEnv Env;
};

TEST_F(XdgTest, FoldersFollowTheVariablesAndFallBackToTheHomeFolder)
{
    // With no XDG variables set, each folder is built from HOME alone: Documents, .config and
    // .local/share beneath it.
    EXPECT_EQ(sys::TXdgFolders::Home(), H(""));
    EXPECT_EQ(sys::TXdgFolders::Documents(), H("Documents/"));
    EXPECT_EQ(sys::TXdgFolders::ConfigHome(), H(".config/"));
    EXPECT_EQ(sys::TXdgFolders::DataHome(), H(".local/share/"));

    Env.Set("XDG_CONFIG_HOME", H("cfg"));
    Env.Set("XDG_DATA_HOME", H("data"));
    Env.Set("XDG_RUNTIME_DIR", H("run"));
    // The variables were given without a trailing slash, and the results gain one: H("cfg") comes
    // back as H("cfg/").
    EXPECT_EQ(sys::TXdgFolders::ConfigHome(), H("cfg/"));
    EXPECT_EQ(sys::TXdgFolders::DataHome(), H("data/"));
    EXPECT_EQ(sys::TXdgFolders::Runtime(), H("run/"));

    // Relative values are not valid and are ignored.
    Env.Set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(sys::TXdgFolders::ConfigHome(), H(".config/"));
    Env.Set("XDG_DATA_DIRS", "/a:relative:/b/");
    // The relative entry is dropped, the absolute ones keep their order, and "/b/" does not get a
    // second slash.
    EXPECT_EQ(sys::TXdgFolders::DataDirs(), (std::vector<std::string>{"/a/", "/b/"}));
}

TEST_F(XdgTest, DocumentsFolderComesFromUserDirsLikeXdgUserDir)
{
    // $HOME in the file is expanded from the HOME variable, and the comment line and the desktop
    // entry are passed over.
    WriteText(Home / ".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(sys::TXdgFolders::Documents(), H("Papiere/"));

    // "Not configured" is spelt as the home folder itself.
    WriteText(Home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    // A value of $HOME/ counts as unset, so the default Documents folder under home applies.
    EXPECT_EQ(sys::TXdgFolders::Documents(), H("Documents/"));

    // Without the file the variable counts.
    fs::remove(Home / ".config/user-dirs.dirs");
    // Once the file is gone, the XDG_DOCUMENTS_DIR environment variable is read instead.
    Env.Set("XDG_DOCUMENTS_DIR", H("Docs"));
    EXPECT_EQ(sys::TXdgFolders::Documents(), H("Docs/"));
}

TEST_F(XdgTest, RemovableMediaAreThePathsBelowTheMountRoots)
{
    fs::create_directories(Home / "media/stick/tec");
    // mediaX starts with the same letters as the root media but is a different folder;
    // link-to-stick is a symlink that leads under the root.
    fs::create_directories(Home / "mediaX/tec");
    fs::create_directory_symlink(Home / "media/stick", Home / "link-to-stick");
    sys::TRemovableMedia media({H("media")});

    EXPECT_TRUE(media.Holds(H("media/stick/tec/tolmira-eclipse")));
    // The symlink form and the .. form both count, because each resolves to a path below the root.
    EXPECT_TRUE(media.Holds(H("link-to-stick/tec/tolmira-eclipse")));
    EXPECT_TRUE(media.Holds(H("other/../media/stick/x")));
    // The root itself is not held; only paths strictly below it are.
    EXPECT_FALSE(media.Holds(H("media")));
    // This fails although the string starts with the root's text, so roots are matched by path
    // components, not by string prefix.
    EXPECT_FALSE(media.Holds(H("mediaX/tec/tolmira-eclipse")));
    EXPECT_FALSE(media.Holds(""));
    EXPECT_EQ(sys::TRemovableMedia::DefaultRoots(), (std::vector<std::string>{"/media", "/run/media"}));
}

TEST_F(XdgTest, DefaultApplicationOfAMimeTypeIsFoundThroughMimeappsList)
{
    const std::string mime = "application/x-tolmira-ephemeris-document";
    // Before any desktop file or mimeapps list exists, Command finds nothing and returns an empty
    // string.
    EXPECT_EQ(sys::TMimeDefaultApplication::Command(mime), "");

    // The Exec value quotes a program path that contains a blank. The Exec in the later action
    // section must not be taken for the application's command.
    WriteText(Home / ".local/share/applications/tolmira-te.desktop",
              "[Desktop Entry]\nType=Application\nName=Tolmira Ephemeris\n"
              "Exec=\"" + H("opt/Tolmira Ephemeris/te") + "\" %f\n\n[Desktop Action x]\nExec=other\n");
    // missing.desktop is listed first but has no file, so the lookup moves on to the next id. The
    // text/plain association does not affect this mime type.
    WriteText(Home / ".config/mimeapps.list",
              "[Added Associations]\ntext/plain=foo.desktop;\n\n[Default Applications]\n" + mime +
                  "=missing.desktop;tolmira-te.desktop;\n");
    EXPECT_EQ(sys::TMimeDefaultApplication::DesktopFile(mime), H(".local/share/applications/tolmira-te.desktop"));
    EXPECT_EQ(sys::TMimeDefaultApplication::Command(mime), "\"" + H("opt/Tolmira Ephemeris/te") + "\" %f");
    // Command returns the Exec value as written, quotes and %f included; Program removes the
    // quotes and the arguments.
    EXPECT_EQ(sys::TMimeDefaultApplication::Program(sys::TMimeDefaultApplication::Command(mime)),
              H("opt/Tolmira Ephemeris/te"));

    // A desktop-specific list comes first; vendor ids may live in a sub-folder.
    Env.Set("XDG_CURRENT_DESKTOP", "KDE");
    WriteText(Home / "usr-share/applications/tolmira/te2.desktop", "[Desktop Entry]\nExec=te2 %U\n");
    // The desktop-specific list is named with the lower-cased desktop name. The id
    // tolmira-te2.desktop is found as tolmira/te2.desktop, with the dash mapped to a sub-folder.
    WriteText(Home / ".config/kde-mimeapps.list", "[Default Applications]\n" + mime + "=tolmira-te2.desktop\n");
    EXPECT_EQ(sys::TMimeDefaultApplication::Command(mime), "te2 %U");

    // Only added associations: still found.
    fs::remove(Home / ".config/kde-mimeapps.list");
    // The list now has only an Added Associations section, and DesktopFile still resolves through
    // it.
    WriteText(Home / ".config/mimeapps.list", "[Added Associations]\n" + mime + "=tolmira-te.desktop;\n");
    EXPECT_EQ(sys::TMimeDefaultApplication::DesktopFile(mime), H(".local/share/applications/tolmira-te.desktop"));
}

TEST_F(XdgTest, ProgramOfAnExecLineIsResolvedThroughPathAndLinks)
{
    // The true argument writes an executable file; FileKindNames checks this for prog.
    WriteText(Home / "opt/te/te", "#!/bin/sh\n", true);
    fs::create_directories(Home / "bin");
    fs::create_symlink(Home / "opt/te/te", Home / "bin/te");
    // The first PATH entry does not exist, so the search has to go on to bin, where te is a
    // symlink to opt/te/te.
    Env.Set("PATH", H("nothing") + ":" + H("bin"));

    EXPECT_EQ(sys::TMimeDefaultApplication::Program("te %f"), H("opt/te/te"));
    // Leading blanks and quotes are removed, and a quoted absolute path is resolved through its
    // link as well.
    EXPECT_EQ(sys::TMimeDefaultApplication::Program("  \"" + H("bin/te") + "\" --open %f"), H("opt/te/te"));
    // A program found on no PATH entry comes back unchanged.
    EXPECT_EQ(sys::TMimeDefaultApplication::Program("unknown-program %f"), "unknown-program");
    EXPECT_EQ(sys::TMimeDefaultApplication::Program(""), "");
}

TEST_F(XdgTest, VersionRecordBesideTheExecutable)
{
    WriteText(Home / "te", "#!/bin/sh\n", true);
    sys::TVersionRecord r;
    // Without a .version file beside the executable, Read fails and leaves Strings empty.
    EXPECT_FALSE(sys::TVersionRecord::Read(H("te"), r));
    EXPECT_TRUE(r.Strings.empty());

    // The record mixes CRLF and LF endings, blanks around '=', a comment line and a line without
    // '=', and that last line is skipped.
    WriteText(Home / "te.version",
              "\xEF\xBB\xBF# record\r\nFileVersion = 4.2.0.117\r\nproductname=Tolmira Ephemeris\n"
              "FileFlagsMask=0x3F\nFileFlags=33\nFileType=1\nFileSubtype=zz\nno equals sign\n");
    ASSERT_TRUE(sys::TVersionRecord::Read(H("te"), r));
    EXPECT_EQ(r.Value("FileVersion"), "4.2.0.117");
    // Keys are matched ignoring case, so the line written as productname answers to ProductName; a
    // key that is absent gives an empty string.
    EXPECT_EQ(r.Value("ProductName"), "Tolmira Ephemeris");
    EXPECT_EQ(r.Value("Comments"), "");
    EXPECT_TRUE(r.HasFixedRecord);
    // 0x3F is read as hex (63) and 33 as decimal; FileSubtype "zz" is no number and gives 0.
    EXPECT_EQ(r.FileFlagsMask, 0x3Fu);
    EXPECT_EQ(r.FileFlags, 33u);
    EXPECT_EQ(r.FileType, 1u);
    EXPECT_EQ(r.FileSubtype, 0u);

    // A record holding only FileVersion has no fixed part, so HasFixedRecord stays false.
    EXPECT_FALSE(sys::TVersionRecord::Parse("FileVersion=1.0\n").HasFixedRecord);
}

TEST_F(XdgTest, FileKindNames)
{
    WriteText(Home / "prog", "x", true);
    WriteText(Home / "notes.txt", "x");
    WriteText(Home / "README", "x");
    EXPECT_TRUE(sys::TFileKind::IsExecutable(H("prog")));
    EXPECT_FALSE(sys::TFileKind::IsExecutable(H("notes.txt")));
    EXPECT_FALSE(sys::TFileKind::IsExecutable(H("")));
    // Executables are named "Application". A file with an extension gets the upper-cased extension
    // plus " File", so notes.txt becomes "TXT File". A file without an extension is "File", H("")
    // is the home folder and so "Folder", and a missing path gets an empty name.
    EXPECT_EQ(sys::TFileKind::TypeName(H("prog")), "Application");
    EXPECT_EQ(sys::TFileKind::TypeName(H("notes.txt")), "TXT File");
    EXPECT_EQ(sys::TFileKind::TypeName(H("README")), "File");
    EXPECT_EQ(sys::TFileKind::TypeName(H("")), "Folder");
    EXPECT_EQ(sys::TFileKind::TypeName(H("missing")), "");
}

TEST_F(XdgTest, WindowExistsWhenItsSocketExists)
{
    Env.Set("XDG_RUNTIME_DIR", H("run"));
    fs::create_directories(Home / "run");
    // The socket path is the runtime folder joined with the window class name.
    EXPECT_EQ(sys::TWindowSockets::SocketPath("TTEMainForm"), H("run/TTEMainForm"));
    EXPECT_FALSE(sys::TWindowSockets::Exists("TTEMainForm"));

    WriteText(Home / "run/TTEMainForm", "a plain file is no window");
    // A regular file at the path does not count; Exists wants a socket there.
    EXPECT_FALSE(sys::TWindowSockets::Exists("TTEMainForm"));
    fs::remove(Home / "run/TTEMainForm");

    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = H("run/TTEMainForm");
    // addr{} zero-filled sun_path, and the path must be shorter than it so that a terminating zero
    // remains after the copy.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    // Binding creates the socket file at the path, which is what Exists looks for.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_TRUE(sys::TWindowSockets::Exists("TTEMainForm"));
    // A name containing .. is refused even though it would lead to the same socket.
    EXPECT_FALSE(sys::TWindowSockets::Exists("../run/TTEMainForm"));
    ::close(fd);
}

TEST_F(XdgTest, DetachedStartRunsTheProgramWithItsArguments)
{
    fs::path marker = Home / "started with blanks";
    // The shell writes $0 ("arg one") into the file named by $1. Both values contain blanks, so
    // the check only passes if each arrives as a single argument.
    ASSERT_TRUE(sys::TProcessLauncher::StartDetached("/bin/sh", {"-c", "echo \"$0\" > \"$1\"", "arg one", marker.string()}));
    auto written = [&] {
        std::error_code ec;
        return fs::exists(marker, ec) && fs::file_size(marker, ec) > 0;
    };
    // StartDetached does not wait for the child, so this loop polls for the file to gain content
    // for up to 3000 × 10 ms = 30 s.
    for (int i = 0; i < 3000 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "arg one");

    WriteText(Home / "not-executable", "x");
    EXPECT_FALSE(sys::TProcessLauncher::StartDetached(H("not-executable"), {}));
    EXPECT_FALSE(sys::TProcessLauncher::StartDetached(H("missing"), {}));
    // Executable files the system cannot run: no start either.
    for (const char* body : {"\x7f" "ELF garbage", "no interpreter line"}) {
        WriteText(Home / "not-a-program", body);
        // owner_all gives the owner read, write and execute, so any failure must come from the
        // contents rather than from the permissions.
        fs::permissions(Home / "not-a-program", fs::perms::owner_all);
        EXPECT_FALSE(sys::TProcessLauncher::StartDetached(H("not-a-program"), {})) << body;
    }
}

} // namespace

// The registry stand-in lists a key's sections as its reads and writes find
// them, the key's name in any case, into a list it fills afresh.
TEST(RegistryStandIn, SectionsOfAKeyInAnyCase)
{
    const auto store = tectest::ScratchDir("registry-sections") / "registry.ini";
    fs::remove(store);
    sys::TRegistryIniFile::SetStoreFileName(store.string());
    {
        sys::TRegistryIniFile writer("Software\\Tolmira");
        writer.WriteString("Grid", "Col1", "5");
        writer.WriteString("Panels", "Top", "7");
        // This temporary writes a Grid section under a different key, and that section must not
        // show up in the sections of Software\Tolmira.
        sys::TRegistryIniFile("Software\\Other").WriteString("Grid", "x", "1");
    }
    // Upper case, lower case and a trailing backslash all name the same key.
    for (const char* key : {"Software\\Tolmira", "SOFTWARE\\tolmira\\", "software\\TOLMIRA"}) {
        SCOPED_TRACE(key);
        sys::TRegistryIniFile reg(key);
        rtl::TStringList sections{"junk"};
        reg.ReadSections(sections);
        // The leading "junk" entry is gone, and the sections come out in the order they were first
        // written: Grid, then Panels.
        EXPECT_EQ(sections.CommaText(), "Grid,Panels");
        // Section and value names are matched ignoring case too.
        EXPECT_EQ(reg.ReadString("grid", "col1", ""), "5");
    }
    sys::TRegistryIniFile::SetStoreFileName("");
}
