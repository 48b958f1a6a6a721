#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "FailingSaves.h"
#include "FifoPeer.h"
#include "TestPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

using namespace rtl;

TEST(Streams, ReadPastTheEnd)
{
    TMemoryStream m;
    m.WriteString("abc");
    m.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 2);  // a plain read gives what there is
    EXPECT_EQ(m.Read(buf, 8), 0);
    m.SetPosition(2);
    EXPECT_THROW(m.ReadBuffer(buf, 2), EReadError);  // an exact read raises
    try {
        m.SetPosition(3);
        m.ReadBuffer(buf, 1);
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // Seeking past the end and writing fills the gap with zeros.
    m.Seek(2, TSeekOrigin::soEnd);
    m.WriteString("z");
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(std::string(m.View()), std::string("abc\0\0z", 6));

    TStringStream s("hello");
    EXPECT_EQ(s.ReadString(3), "hel");
    EXPECT_EQ(s.ReadString(10), "lo");
    EXPECT_EQ(s.ReadString(1), "");
}

// A stream may move fewer bytes than asked (a pipe): ReadBuffer asks again
// for the rest, and raises only when the stream gives nothing more.
TEST(Streams, ReadBufferTakesShortReadsUntilTheCountIsRead)
{
    struct TTrickle : TStringStream {
        using TStringStream::TStringStream;
        int64_t Read(void* buffer, int64_t count) override
        {
            return TStringStream::Read(buffer, std::min<int64_t>(count, 3));
        }
    } s("abcdefghij");
    char buf[16] = {};
    s.ReadBuffer(buf, 8);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
}

// Writes may take fewer bytes than given (a pipe): WriteBuffer gives the
// rest again, and fails only when a write takes nothing.  ReadUpTo reads
// until the count or the end, and raises on a failed read (-1), which is
// no end of the data.
TEST(Streams, ShortWritesAndReadsAreTakenUntilTheCountOrTheEnd)
{
    struct TTrickle : TStringStream {
        int64_t Most = 3;
        int64_t FailAt = INT64_MAX;
        int64_t Read(void* buffer, int64_t count) override
        {
            if (Position() >= FailAt) return -1;
            return TStringStream::Read(buffer, std::min(count, Most));
        }
        int64_t Write(const void* buffer, int64_t count) override
        {
            return TStringStream::Write(buffer, std::min(count, Most));
        }
    };
    TTrickle s;
    s.WriteString("abcdefghij");
    EXPECT_EQ(s.DataString(), "abcdefghij");
    s.Most = 0;  // takes nothing
    try {
        s.WriteString("k");
        ADD_FAILURE() << "a write that takes nothing was taken";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    s.Most = 3;
    char buf[16] = {};
    s.SetPosition(0);
    EXPECT_EQ(s.ReadUpTo(buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
    EXPECT_EQ(s.ReadUpTo(buf, 8), 2);  // the end
    EXPECT_EQ(s.ReadUpTo(buf, 8), 0);
    s.SetPosition(0);
    s.FailAt = 4;
    EXPECT_THROW(s.ReadUpTo(buf, 8), EReadError);
}

TEST(Streams, FileStreamModesAndErrors)
{
    auto dir = tectest::ScratchDir("streams");
    std::string name = (dir / "data.bin").string();
    {
        TFileStream f(name, fmCreate);
        f.WriteString("0123456789");
    }
    {
        TFileStream f(name, fmOpenReadWrite);
        f.Seek(-3, TSeekOrigin::soEnd);
        f.WriteString("XYZ");
        f.SetPosition(0);
        EXPECT_EQ(f.ReadAll(), "0123456XYZ");
        f.SetSize(4);
        EXPECT_EQ(f.Size(), 4);
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(std::string(m.View()), "0123");
    try {
        TFileStream f((dir / "none" / "x").string(), fmOpenRead);
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("Cannot open file \"" + (dir / "none" / "x").string() + "\""), std::string::npos);
    }
    EXPECT_THROW(TFileStream((dir / "none" / "x").string(), fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError);  // a folder is not a file
}

// Opens for names a caller does not control: a pipe with no peer held
// every mode of TFileStream and every save in place until a peer came (a
// script or a settings file named one and hung for good), and a device was
// read or written as a file.  They are refused now, with nothing written;
// regular files open as before.
TEST(Streams, RegularOnlyOpensRefuseDevicesAndPipesWithoutWaiting)
{
    auto dir = tectest::ScratchDir("regular-only");
    tectest::TFifoPeer fifo((dir / "pipe").string());
    ASSERT_TRUE(fifo.Made());
    const struct {
        const char* Name;
        bool Creating;
        std::function<void(const std::string&)> Open;
    } cases[] = {
        {"read", false, [](const std::string& f) { TFileStream(f, fmOpenRead, TFileKinds::RegularOnly); }},
        {"write", false, [](const std::string& f) { TFileStream(f, fmOpenWrite, TFileKinds::RegularOnly); }},
        {"read and write", false,
         [](const std::string& f) { TFileStream(f, fmOpenReadWrite, TFileKinds::RegularOnly).WriteString("x"); }},
        {"create", true, [](const std::string& f) { TFileStream(f, fmCreate, TFileKinds::RegularOnly).WriteString("x"); }},
        {"atomic save", true, [](const std::string& f) { WriteFileAtomic(f, "x", TFileKinds::RegularOnly); }},
        {"read whole", false, [](const std::string& f) { ReadRegularFile(f, 100); }},
    };
    auto refused = [&](const char* name, bool creating, const std::string& file, const std::function<void()>& open) {
        try {
            open();
            ADD_FAILURE() << name << " " << file << ": opened";
        } catch (const Exception& e) {
            const std::string prefix = creating ? "Cannot create file \"" : "Cannot open file \"";
            EXPECT_EQ(e.Message(), prefix + file + "\". Not a regular file") << name;
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, creating) << name;
        }
        EXPECT_FALSE(fifo.Released()) << name << " " << file << " waited for a peer";
    };
    for (const auto& c : cases)
        for (const std::string& file : {fifo.Path(), std::string("/dev/null")})
            refused(c.Name, c.Creating, file, [&] { c.Open(file); });

    // A settings file whose name became a pipe after it was read: its
    // write reads the file again first, which refuses the pipe.
    const std::string settings = (dir / "later.ini").string();
    TIniFile ini(settings);
    ASSERT_EQ(::rename(fifo.Path().c_str(), settings.c_str()), 0);
    refused("settings file", false, settings, [&] { ini.WriteString("s", "k", "v"); });
    ASSERT_EQ(::rename(settings.c_str(), fifo.Path().c_str()), 0);

    // Regular files, new and existing, open in every mode.
    const std::string plain = (dir / "plain.txt").string();
    TFileStream(plain, fmCreate, TFileKinds::RegularOnly).WriteString("abc");
    EXPECT_EQ(TFileStream(plain, fmOpenRead, TFileKinds::RegularOnly).ReadAll(), "abc");
    WriteFileAtomic(plain, "def", TFileKinds::RegularOnly);
    EXPECT_EQ(ReadRegularFile(plain, 100), "def");
}

TEST(Files, PathPieces)
{
    struct { const char* name; const char* path; const char* file; const char* ext; const char* changed; } cases[] = {
        {"/home/u/map.png", "/home/u/", "map.png", ".png", "/home/u/map.jpg"},
        {"map", "", "map", "", "map.jpg"},
        {"/a.b/c", "/a.b/", "c", "", "/a.b/c.jpg"},
        {"/x/archive.tar.gz", "/x/", "archive.tar.gz", ".gz", "/x/archive.tar.jpg"},
        {"/", "/", "", "", "/.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".jpg"), c.changed) << c.name;
    }
    EXPECT_EQ(ExtractFileDir("/home/u/map.png"), "/home/u");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp//"), "/tmp");
    EXPECT_EQ(ExpandFileName("/a/b/../c"), "/a/c");

    struct { const char* name; const char* mask; bool match; } masks[] = {
        {"World.MAP", "*.map", true}, {"world.png", "*.map", false}, {"a", "*.*", true},
        {"abc", "a?c", true}, {"ac", "a?c", false}, {"x.tar.gz", "*.gz", true}, {"", "*", true},
    };
    for (const auto& m : masks) EXPECT_EQ(MatchesMask(m.name, m.mask), m.match) << m.name << " " << m.mask;
}

TEST(Files, FoldersSearchAndAtomicWrites)
{
    auto dir = tectest::ScratchDir("files");
    std::string base = dir.string() + "/";
    EXPECT_TRUE(ForceDirectories(base + "a/b/c"));
    EXPECT_TRUE(DirectoryExists(base + "a/b/c"));
    EXPECT_FALSE(FileExists(base + "a/b"));
    WriteFileAtomic(base + "one.map", "1");
    WriteFileAtomic(base + "two.MAP", "22");
    WriteFileAtomic(base + "three.png", "333");
    EXPECT_EQ(ListFiles(base, "*.map"), (std::vector<std::string>{"one.map", "two.MAP"}));
    EXPECT_EQ(ListFiles(base, "*", true), (std::vector<std::string>{"a", "one.map", "three.png", "two.MAP"}));

    TSearchRec rec;
    ASSERT_EQ(FindFirst(base + "t*", faAnyFile, rec), 0);
    EXPECT_EQ(rec.Name, "three.png");
    EXPECT_EQ(rec.Size, 3);
    ASSERT_EQ(FindNext(rec), 0);
    EXPECT_EQ(rec.Name, "two.MAP");
    EXPECT_NE(FindNext(rec), 0);
    FindClose(rec);
    EXPECT_NE(FindFirst(base + "nothing/*", faAnyFile, rec), 0);

    // Replacing a file keeps its permissions and leaves no temporary behind.
    chmod((base + "one.map").c_str(), 0600);
    WriteFileAtomic(base + "one.map", "new");
    EXPECT_EQ(ReadFileBytes(base + "one.map"), "new");
    struct stat st{};
    stat((base + "one.map").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ListFiles(base, ".*").size(), 0u);
    EXPECT_THROW(WriteFileAtomic(base + "missing/x", "y"), EFCreateError);
    EXPECT_TRUE(RenameFile(base + "three.png", base + "3.png"));
    EXPECT_FALSE(RenameFile(base + "3.png", base + "one.map"));  // never over an existing file
    EXPECT_EQ(FileSize(base + "3.png"), 3);
    EXPECT_EQ(FileSize(base + "nope"), -1);
}

// The atomic stream: the target changes only on Commit; a stream let go
// uncommitted, or one whose commit fails, leaves the earlier file and no
// temporary; a device is written in place.
TEST(AtomicFileStream, ReplacesOnlyOnCommit)
{
    const std::string dir = tectest::ScratchDir("atomic-stream").string() + "/";
    const std::string file = dir + "doc.txt";
    WriteFileAtomic(file, "earlier");
    {
        TAtomicFileStream out(file);
        out.WriteString("new text");
        EXPECT_EQ(ReadFileBytes(file), "earlier");   // not yet in place
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    EXPECT_EQ(tectest::FolderEntries(dir), std::vector<std::string>{"doc.txt"});

    EXPECT_THROW(WriteFileAtomic(file, [](TStream& out) {
                     out.WriteString("half");
                     throw EWriteError("Stream write error");
                 }),
                 EWriteError);
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    EXPECT_EQ(tectest::FolderEntries(dir), std::vector<std::string>{"doc.txt"});

    WriteFileAtomic(file, [](TStream& out) { out.WriteString("whole"); });
    EXPECT_EQ(ReadFileBytes(file), "whole");

    // A name of the most bytes a file name may have is saved as well.
    const std::string longest = std::string(251, 'n') + ".txt";
    WriteFileAtomic(dir + longest, "long");
    EXPECT_EQ(ReadFileBytes(dir + longest), "long");
    std::vector<std::string> entries = tectest::FolderEntries(dir);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"doc.txt", longest}));
    ASSERT_TRUE(DeleteFile(dir + longest));

    // The rename fails (the target is a folder): the temporary goes too.
    ForceDirectories(dir + "folder");
    try {
        WriteFileAtomic(dir + "folder", "x");
        ADD_FAILURE() << "saved over a folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + dir + "folder\"."), std::string::npos) << e.what();
    }
    EXPECT_EQ(ListFiles(dir, ".*").size(), 0u);

    // A link stays a link: the file it names is replaced.
    ASSERT_EQ(symlink((dir + "doc.txt").c_str(), (dir + "link.txt").c_str()), 0);
    WriteFileAtomic(dir + "link.txt", "through the link");
    EXPECT_EQ(ReadFileBytes(file), "through the link");
    struct stat st{};
    ASSERT_EQ(lstat((dir + "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A device cannot be replaced by a rename: it is written directly.
    EXPECT_NO_THROW(WriteFileAtomic("/dev/null", "discarded"));
}

// A write that fails says which file and why, in the class callers catch;
// a stream of no file says only that the write failed.
TEST(AtomicFileStream, AFailedWriteNamesTheFileAndTheCause)
{
    const std::string dir = tectest::ScratchDir("failed-write").string() + "/";
    const std::string file = dir + "doc.txt", plain = dir + "plain.txt";
    WriteFileAtomic(file, "earlier");
    const std::string tooLarge = std::strerror(EFBIG);
    const struct {
        const char* Writer;
        std::string File;
        std::function<void()> Write;
    } writers[] = {
        {"atomic helper", file,
         [&] { WriteFileAtomic(file, [](TStream& out) { out.WriteString(std::string(100, 'x')); }); }},
        {"file stream", plain,
         [&] {
             TFileStream out(plain, fmCreate);
             out.WriteString(std::string(100, 'x'));
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Writer);
        try {
            tectest::TFileSizeLimit limit(4);
            w.Write();
            ADD_FAILURE() << "written past the limit";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Cannot write file \"" + w.File + "\". " + tooLarge);
        }
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");

    struct TFull : TStream {
        int64_t Read(void*, int64_t) override { return 0; }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    } full;
    try {
        full.WriteString("x");
        ADD_FAILURE() << "written to a full stream";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(AtomicFileStream, PlatformSavesNeverDestroyTheEarlierFile)
{
    const std::string text(300, 'x');
    // The copy's source lies where an unprivileged user may read it too.
    const tectest::TSharedScratchDir sources;
    const std::string source = (sources.Path() / "source.txt").string();
    WriteFileAtomic(source, text);
    tectest::ExpectSavesNeverDestroy({
        {"CopyFile", [&](const std::string& f) { CopyFile(source, f, false); }},
        {"WriteFileAtomic", [&](const std::string& f) { WriteFileAtomic(f, text); }},
        {"TMemoryStream::SaveToFile",
         [&](const std::string& f) {
             TMemoryStream m;
             m.WriteString(text);
             m.SaveToFile(f);
         }},
        {"TStringList::SaveToFile",
         [&](const std::string& f) {
             TStringList l;
             l.SetText(text + "\n" + text);
             l.SaveToFile(f);
         }},
        {"WriteTextFileLines",
         [&](const std::string& f) { WriteTextFileLines(f, {text, text}, TTextFileEncoding::tfeUTF16LE); }},
        {"TMemIniFile::UpdateFile",
         [&](const std::string& f) {
             TMemIniFile ini(f);
             ini.WriteString("section", "key", text);
             ini.UpdateFile();
         }},
    });
}

// A copy replaces its target whole, or leaves it as it was and says so;
// asked to, it leaves an existing target alone.  A read-only source (a file
// the program ships) gives a copy its user may save over.
TEST(CopyFile, ReplacesTheTargetWholeOrNotAtAll)
{
    const auto dir = tectest::ScratchDir("rtl-copyfile");
    const std::string source = (dir / "source").string(), target = (dir / "target").string();
    WriteFileAtomic(source, std::string(200000, 's'));
    ::chmod(source.c_str(), 0444);
    WriteFileAtomic(target, "earlier");

    EXPECT_FALSE(CopyFile(source, target, true));
    EXPECT_EQ(ReadFileBytes(target), "earlier");
    EXPECT_FALSE(CopyFile((dir / "missing").string(), target, false));
    EXPECT_FALSE(CopyFile(dir.string(), target, false));
    EXPECT_EQ(ReadFileBytes(target), "earlier");

    EXPECT_TRUE(CopyFile(source, target, false));
    EXPECT_EQ(ReadFileBytes(target), std::string(200000, 's'));
    const std::string fresh = (dir / "fresh").string();
    EXPECT_TRUE(CopyFile(source, fresh, true));
    EXPECT_EQ(ReadFileBytes(fresh), ReadFileBytes(source));
    struct stat st{};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "the copy of a read-only file is read-only";
    // Onto itself the file stays as it is.
    EXPECT_TRUE(CopyFile(target, target, false));
    EXPECT_EQ(ReadFileBytes(target), std::string(200000, 's'));
    std::vector<std::string> entries = tectest::FolderEntries(dir);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"fresh", "source", "target"}));
}

// A file its owner made read-only is not replaced, though its folder may be
// written (a rename would replace it): the save raises the file-creation
// error and leaves it; a file the same user may write is replaced.
TEST(AtomicFileStream, AReadOnlyFileIsNotReplaced)
{
    const tectest::TSharedScratchDir shared;
    const std::filesystem::path& dir = shared.Path();
    const std::string locked = (dir / "locked.txt").string(), open = (dir / "open.txt").string();
    WriteFileAtomic(locked, "kept");
    WriteFileAtomic(open, "earlier");
    ::chmod(locked.c_str(), 0444);
    ::chmod(open.c_str(), 0666);
    tectest::TActingAsUnprivilegedUser user;
    if (!user.Acting()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    try {
        WriteFileAtomic(locked, "replaced");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + locked + "\". "), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(locked), "kept");
    WriteFileAtomic(open, "replaced");
    EXPECT_EQ(ReadFileBytes(open), "replaced");
    std::vector<std::string> entries = tectest::FolderEntries(dir);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"locked.txt", "open.txt"}));
}

// A file reached only through its descriptor (/proc/self/fd/N, as a pipe's
// or a memory file's) has no folder to make a replacement in: it is written
// in place.
TEST(AtomicSaves, AFileReachedThroughItsDescriptorIsWrittenInPlace)
{
    std::FILE* unnamed = std::tmpfile();
    ASSERT_NE(unnamed, nullptr);
    const std::string path = "/proc/self/fd/" + std::to_string(::fileno(unnamed));
    rtl::WriteFileAtomic(path, "written in place");
    EXPECT_EQ(rtl::ReadFileBytes(path), "written in place");
    std::fclose(unnamed);
}
