// String lists kept in settings sections, loaded from devices and streams,
// objects a script freed, streams copied into themselves, and requests to
// leave a loop that an error overtakes: each stays within its bound, keeps
// what it held on an error, and leaves the next run as the first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "HangGuard.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/Files.h"
#include "platform/sys/RegistryIni.h"
#include "script/qs_iclassesrtti.h"

namespace lists_ini_streams_test {

using namespace qstest;
using qs::Variant;

namespace {

std::unique_ptr<qs::TqsScript> FileModuleScript()
{
    qs::qsRegisterFileModules();
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", Variant(std::string()));
    return s;
}

std::string RunScript(qs::TqsScript& s, const std::string& text)
{
    auto r = CompileAndRun(s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(s, "Out");
}

std::string RunText(const std::string& text)
{
    auto s = FileModuleScript();
    return RunScript(*s, text);
}

std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("tec-lists-ini-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void WriteText(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a script in a child whose address space may grow by 1 GB; answers
// Out and whether the child's peak resident memory grew by less than
// 400 MB (what a bound of 64 MB of data needs, with room to spare).
std::string RunBoundedChild(const std::string& text)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto peakKb = [] {
            long kb = 0;
            std::ifstream in("/proc/self/status");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("VmHWM:", 0) == 0) kb = std::atol(line.c_str() + 6);
            return kb;
        };
        if (!tectest::kSanitizedBuild) {
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                                 (rlim_t{1} << 30);
            rlimit lim{limit, limit};
            ::setrlimit(RLIMIT_AS, &lim);
        }
        ::alarm(static_cast<unsigned>(tectest::HangGuardSeconds(120)));
        const long before = peakKb();
        std::string out;
        try {
            out = RunText(text);
        } catch (...) {
            out = "host exception";
        }
        out += (peakKb() - before) < 400 * 1024 ? " [bounded]" : " [grew past 400 MB]";
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " [child status " + std::to_string(status) + "]";
    return got;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// --- string lists in settings sections -------------------------------------------

// Lines with blanks at either end, quotes, the characters that start a
// name, a comment or a section, non-Latin text and empty lines come back
// exactly: in memory, through a file written by TIniFile, and read by a
// fresh object.
TEST(IniStringLists, LinesComeBackExactly)
{
    const std::string file = TempFile("roundtrip.ini");
    std::filesystem::remove(file);
    const std::string fill = "sl.Add('  indented'); sl.Add('trailing  '); sl.Add(' both '); sl.Add('');"
                             "sl.Add('=starts with equals'); sl.Add('[bracket'); sl.Add(';semicolon');"
                             "sl.Add('\"quoted\"'); sl.Add('\"'); sl.Add('\"\"'); sl.Add(' \"x\" ');"
                             "sl.Add(#9 + 'tab'); sl.Add('ñandú 日本');";
    const std::string expected = "13|  indented|trailing  | both ||=starts with equals|[bracket|;semicolon|"
                                 "\"quoted\"|\"|\"\"| \"x\" |\ttab|ñandú 日本|";
    const std::string dump = "Out := IntToStr(back.Count) + '|';"
                             "for i := 0 to back.Count - 1 do Out := Out + back[i] + '|';";
    EXPECT_EQ(RunText("var ini: TMemIniFile; sl, back: TStringList; i: Integer;\n"
                  "begin\n ini := TMemIniFile.Create(''); sl := TStringList.Create; " + fill +
                  "\n ini.WriteTStrings('s', sl, True); back := TStringList.Create;"
                  " ini.ReadTStrings('s', back, True);\n " + dump + "\nend."),
              expected);
    EXPECT_EQ(RunText("var ini: TIniFile; sl: TStringList;\n"
                  "begin\n ini := TIniFile.Create('" + file + "'); sl := TStringList.Create; " + fill +
                  "\n ini.WriteTStrings('s', sl, True); ini.Free;\nend."),
              "");
    EXPECT_EQ(RunText("var ini: TMemIniFile; back: TStringList; i: Integer;\n"
                  "begin\n ini := TMemIniFile.Create('" + file + "'); back := TStringList.Create;"
                  " ini.ReadTStrings('s', back, True);\n " + dump + "\nend."),
              expected);
    // Lines that need nothing are stored as they are, and an ordinary value
    // written by hand is still read without its blanks.
    const std::string stored = ReadText(file);
    EXPECT_NE(stored.find("Items5=[bracket\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Items0=\"  indented\"\n"), std::string::npos) << stored;
    WriteText(file, "[s]\nName =   spaced value  \n");
    EXPECT_EQ(RunText("var ini: TMemIniFile; begin ini := TMemIniFile.Create('" + file +
                  "'); Out := '|' + ini.ReadString('s', 'Name', '') + '|' end."),
              "|spaced value|");
    std::filesystem::remove(file);
}

// A line the file cannot hold raises before anything changes: the section
// keeps its old lines, in memory and on disk.
TEST(IniStringLists, RefusedLineLeavesTheSectionAsItWas)
{
    const std::string file = TempFile("refused.ini");
    for (const std::string cls : {"TMemIniFile", "TIniFile"}) {
        std::filesystem::remove(file);
        EXPECT_EQ(RunText("var ini: " + cls + "; sl, back: TStringList; i: Integer;\n"
                      "begin\n ini := " + cls + ".Create('" + file + "'); sl := TStringList.Create;\n"
                      " sl.Add('old1'); sl.Add('old2'); sl.Add('old3'); ini.WriteTStrings('s', sl, True);\n"
                      " sl.Clear; sl.Add('new1'); sl.Add('a' + #13 + 'b'); sl.Add('new3');\n"
                      " try ini.WriteTStrings('s', sl, True); Out := 'written' except Out := 'refused' end;\n"
                      " try ini.WriteTStrings('s', sl, False); Out := Out + ' written' except Out := Out + ' refused' end;\n"
                      " back := TStringList.Create; ini.ReadTStrings('s', back, True);\n"
                      " for i := 0 to back.Count - 1 do Out := Out + ' ' + back[i];\nend."),
                  "refused refused old1 old2 old3")
            << cls;
    }
    EXPECT_NE(ReadText(file).find("Items2=old3"), std::string::npos);
    std::filesystem::remove(file);
}

// A script's ini objects read their file as the file classes do: a write
// keeps the file's encoding, line ends and blank lines, and a text only
// UTF-16 holds (a lone surrogate half) is read.  A list set whole is
// checked as writes are: a line break refused, catchable, nothing held.
TEST(IniStringLists, AScriptsWriteKeepsTheFilesForm)
{
    const std::string file = TempFile("utf16.ini");
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (const char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << utf16("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\nhalf=") << std::string("\x00\xD8", 2) << utf16("\r\n").substr(2);
    }
    EXPECT_EQ(RunText("var ini: TIniFile; m: TMemIniFile; sl: TStringList;\n"
                      "begin\n ini := TIniFile.Create('" + file + "'); ini.WriteString('a', 'x', '3');\n"
                      " m := TMemIniFile.Create('" + file + "'); Out := m.ReadString('b', 'y', '-');\n"
                      " sl := TStringList.Create; sl.Add('[c]'); sl.Add('k=a' + #10 + 'evil=1');\n"
                      " try m.SetStrings(sl); Out := Out + ' set' except Out := Out + ' refused' end;\n"
                      " Out := Out + ' ' + m.ReadString('a', 'x', '-') + m.ReadString('c', 'evil', '-');\nend."),
              "2 refused 3-");
    EXPECT_EQ(ReadText(file), utf16("[a]\r\nx=3\r\n\r\n[b]\r\ny=2\r\nhalf=") + std::string("\x00\xD8", 2) +
                                  utf16("\r\n").substr(2));
    std::filesystem::remove(file);
}

// A host's registry store handed to a script changes a list section as one
// write too: a refused line leaves the old lines in the store.
TEST(IniStringLists, RefusedLineLeavesAHostsRegistrySectionAsItWas)
{
    const std::string store = TempFile("registry.ini");
    std::filesystem::remove(store);
    sys::TRegistryIniFile::SetStoreFileName(store);
    {
        sys::TRegistryIniFile reg("Software\\Tolmira\\Lists");
        auto s = FileModuleScript();
        s->AddVariable("ini", "TCustomIniFile", Variant::FromObject(&reg));
        EXPECT_EQ(RunScript(*s, "var sl, back: TStringList; i: Integer;\n"
                                "begin\n sl := TStringList.Create; sl.Add('old1'); sl.Add('old2');\n"
                                " ini.WriteTStrings('s', sl, True);\n"
                                " sl.Clear; sl.Add('new1'); sl.Add('a' + #10 + 'b');\n"
                                " try ini.WriteTStrings('s', sl, True); Out := 'written' except Out := 'refused' end;\n"
                                " back := TStringList.Create; ini.ReadTStrings('s', back, True);\n"
                                " for i := 0 to back.Count - 1 do Out := Out + ' ' + back[i];\nend."),
                  "refused old1 old2");
    }
    EXPECT_NE(ReadText(store).find("Items1=old2"), std::string::npos);
    sys::TRegistryIniFile::SetStoreFileName("");
    std::filesystem::remove(store);
}

// A Count the section's values cannot fill (a damaged or hostile file)
// is the script's error, caught by its own try, and the list is kept.
TEST(IniStringLists, CountBeyondTheStoredValuesIsCaught)
{
    const std::string file = TempFile("count.ini");
    for (const std::string count : {"1000", "100000000", "2147483647"}) {
        WriteText(file, "[s]\r\nCount=" + count + "\r\nItems0=a\r\nItems1=b\r\n");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunText("var ini: TMemIniFile; sl: TStringList;\n"
                      "begin\n ini := TMemIniFile.Create('" + file + "'); sl := TStringList.Create; sl.Add('kept');\n"
                      " try ini.ReadTStrings('s', sl, True); Out := 'count=' + IntToStr(sl.Count)\n"
                      " except Out := ExceptionClassName + ' ' + sl[0] end;\nend."),
                  "EIniFileException kept")
            << count;
        EXPECT_LT(SecondsSince(start), tectest::HangGuardSeconds(10)) << count;
    }
    // A Count the values fill reads as before, missing keys as empty lines.
    WriteText(file, "[s]\nCount=2\nItems0=a\nItems5=x\n");
    EXPECT_EQ(RunText("var ini: TMemIniFile; sl: TStringList;\n"
                  "begin ini := TMemIniFile.Create('" + file + "'); sl := TStringList.Create;"
                  " ini.ReadTStrings('s', sl, True); Out := sl.CommaText end."),
              "a,");
    // Lines a sorted list refusing duplicates cannot take leave it as it
    // was; adding to it keeps what was added before the refusal.
    WriteText(file, "[s]\nCount=3\nItems0=b\nItems1=c\nItems2=b\n");
    EXPECT_EQ(RunText("var ini: TMemIniFile; sl: TStringList;\n"
                  "begin ini := TMemIniFile.Create('" + file + "'); sl := TStringList.Create;"
                  " sl.Sorted := True; sl.Duplicates := dupError; sl.Add('kept');"
                  " try ini.ReadTStrings('s', sl, True) except Out := ExceptionMessage + ': ' end;"
                  " Out := Out + sl.CommaText end."),
              "String list does not allow duplicates: kept");
    std::filesystem::remove(file);
}

// Thousands of lines are written and read in one pass each (the limit is
// only a hang guard: one by one, they took minutes).
TEST(IniStringLists, ManyLinesAreWrittenAndReadInOnePass)
{
    const std::string file = TempFile("many.ini");
    for (const auto& [cls, lines] : {std::pair<std::string, int>{"TMemIniFile", 30000}, {"TIniFile", 3000}}) {
        std::filesystem::remove(file);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunText("var ini: " + cls + "; sl: TStringList; i: Integer;\n"
                      "begin\n ini := " + cls + ".Create('" + file + "'); sl := TStringList.Create;\n"
                      " for i := 1 to " + std::to_string(lines) + " do sl.Add('line' + IntToStr(i));\n"
                      " ini.WriteTStrings('s', sl, True); sl.Clear; ini.ReadTStrings('s', sl, True);\n"
                      " Out := IntToStr(sl.Count) + ' ' + sl[sl.Count - 1];\nend."),
                  std::to_string(lines) + " line" + std::to_string(lines))
            << cls;
        EXPECT_LT(SecondsSince(start), tectest::HangGuardSeconds(10)) << cls;
    }
    std::filesystem::remove(file);
}

// --- loading from devices and streams of unknown size -----------------------------

// A stream read whole stops at the 64 MB data bound with the script's
// error, in every reader that takes a stream (a device, which once gave
// such streams, is refused by the stream's constructor now).
TEST(BoundedLoads, StreamsStopAtTheDataBound)
{
    const std::string big = TempFile("over-bound.bin");
    {
        std::ofstream(big, std::ios::binary).close();
        std::filesystem::resize_file(big, (64u << 20) + 1);
    }
    const std::string stream = "TFileStream.Create('" + big + "', fmOpenRead)";
    const std::string bodies[] = {
        "sl.LoadFromStream(" + stream + ");",
        "ms.LoadFromStream(" + stream + ");",
        "mi := TMemIniFile.Create(''); mi.LoadIniFileFromStream(" + stream + ");",
        "fi := TIniFile.Create(''); fi.LoadIniFileFromStream(" + stream + ");",
        "m := TMemIniFile.Create(''); m.WriteBinaryStream('s', 'b', " + stream + ");",
    };
    for (const std::string& body : bodies)
        EXPECT_EQ(RunBoundedChild("var m: TCustomIniFile; mi: TMemIniFile; fi: TIniFile; sl: TStringList; ms: TMemoryStream;\n"
                                  "begin\n sl := TStringList.Create; ms := TMemoryStream.Create;\n"
                                  " try " +
                                  body + " Out := 'loaded' except Out := ExceptionClassName end;\nend."),
                  "EOutOfMemory [bounded]")
            << body;
    std::filesystem::remove(big);
}

// Every load by file name and a unit of "uses": a pipe with no writer held
// the script up forever, a device was read until the data bound.
TEST(NonRegularFiles, AreRefusedWithoutWaiting)
{
    const std::string fifo = TempFile("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(RunBoundedChild("var sl: TStringList; ms: TMemoryStream; x: TqsXMLDocument; m: TCustomIniFile;\n"
                                  "procedure T(n: String); begin Out := Out + n + ':' + ExceptionClassName + ' '; end;\n"
                                  "begin\n sl := TStringList.Create; ms := TMemoryStream.Create; x := TqsXMLDocument.Create;\n"
                                  " try sl.LoadFromFile('" + file + "') except T('list') end;\n"
                                  " try ms.LoadFromFile('" + file + "') except T('stream') end;\n"
                                  " try x.LoadFromFile('" + file + "') except T('xml') end;\n"
                                  " try m := TMemIniFile.Create('" + file + "') except T('mem ini') end;\n"
                                  " try m := TIniFile.Create('" + file + "') except T('ini') end;\nend."),
                  "list:EFOpenError stream:EFOpenError xml:EFOpenError mem ini:EFOpenError ini:EFOpenError  [bounded]")
            << file;
        EXPECT_EQ(RunBoundedChild("uses '" + file + "'; begin Out := 'ran'; end."),
                  "compile error: Cannot open file \"" + file + "\". Not a regular file at 1:1 [bounded]")
            << file;
    }
    std::filesystem::remove(fifo);
}

// The stream constructor in every mode and every save by file name: a pipe
// with no peer held the script up for good (in the open, or in the reads
// and writes after it), and a device was written.  All are refused now,
// nothing is written, and the script's try statement answers.
TEST(NonRegularFiles, OpensAndSavesAreRefusedWithoutWaiting)
{
    const std::string fifo = TempFile("fifo-saves");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& file : {fifo, std::string("/dev/null")}) {
        EXPECT_EQ(RunBoundedChild("var f: TFileStream; sl: TStringList; ms: TMemoryStream; x: TqsXMLDocument; m: TMemIniFile;\n"
                                  "procedure T(n: String); begin Out := Out + n + ':' + ExceptionClassName + ' '; end;\n"
                                  "begin\n sl := TStringList.Create; sl.Add('x'); ms := TMemoryStream.Create; ms.Write('x', 1);\n"
                                  " x := TqsXMLDocument.Create; x.Root.Name := 'r';\n"
                                  " try f := TFileStream.Create('" + file + "', fmOpenRead) except T('read') end;\n"
                                  " try f := TFileStream.Create('" + file + "', fmOpenWrite) except T('write') end;\n"
                                  " try f := TFileStream.Create('" + file + "', fmOpenReadWrite); sl.LoadFromStream(f) except T('both') end;\n"
                                  " try f := TFileStream.Create('" + file + "', fmCreate); f.Write('x', 1) except T('create') end;\n"
                                  " try sl.SaveToFile('" + file + "') except T('list') end;\n"
                                  " try ms.SaveToFile('" + file + "') except T('stream') end;\n"
                                  " try x.SaveToFile('" + file + "') except T('xml') end;\n"
                                  " try f := TFileStream.Create('" + file + "', fmOpenRead) except Out := Out + ExceptionMessage end;\n"
                                  "end."),
                  "read:EFOpenError write:EFOpenError both:EFOpenError create:EFCreateError list:EFCreateError "
                  "stream:EFCreateError xml:EFCreateError Cannot open file \"" + file + "\". Not a regular file [bounded]")
            << file;
    }
    std::filesystem::remove(fifo);
}

// One Read asks for no more than a script's text holds.
TEST(BoundedLoads, StreamReadRefusesBeyondTheTextBound)
{
    const std::string file = TempFile("big.bin");
    {
        std::ofstream(file, std::ios::binary).close();
        std::filesystem::resize_file(file, (64u << 20) + 1);
    }
    EXPECT_EQ(RunText("var f: TFileStream; s: String; n: Integer;\n"
                  "begin\n f := TFileStream.Create('" + file + "', fmOpenRead);\n"
                  " try n := f.Read(s, 2147483647); Out := 'read ' + IntToStr(n)\n"
                  " except Out := ExceptionClassName end;\n"
                  " f.Position := f.Size - 3; n := f.Read(s, 2147483647); Out := Out + ' ' + IntToStr(n);\nend."),
              "EOutOfMemory 3");
    std::filesystem::remove(file);
}

// A read of nothing emptied the caller's variable: a count of 0 or less,
// or a read at the end, leaves it as it was; a read of bytes sets it.
TEST(BoundedLoads, AStreamReadOfNothingLeavesTheVariable)
{
    EXPECT_EQ(RunText("var ms: TMemoryStream; s: String; n: Integer;\n"
                      "begin ms := TMemoryStream.Create; ms.Write('abc', 3); ms.Position := 0;\n"
                      " s := 'keep'; n := ms.Read(s, -1); Out := IntToStr(n) + '[' + s + ']';\n"
                      " n := ms.Read(s, 0); Out := Out + IntToStr(n) + '[' + s + ']';\n"
                      " n := ms.Read(s, 2); Out := Out + IntToStr(n) + '[' + s + ']';\n"
                      " ms.Position := 3; s := 'keep'; n := ms.Read(s, 5); Out := Out + IntToStr(n) + '[' + s + ']';\n"
                      " ms.Free end."),
              "0[keep]0[keep]2[ab]0[keep]");
}

// --- list round trips -------------------------------------------------------------

// The loads drop a byte-order mark the writer never wrote: a first line
// beginning with U+FEFF lost it through a file and through a stream.
TEST(ListRoundTrips, FirstLineBeginningWithAByteOrderMark)
{
    const std::string file = TempFile("mark.txt");
    EXPECT_EQ(RunText("var a, b, c: TStringList; m: TMemoryStream;\n"
                      "begin\n a := TStringList.Create; a.Add(Chr($FEFF) + 'x'); a.Add('y');\n"
                      " a.SaveToFile('" + file + "'); b := TStringList.Create; b.LoadFromFile('" + file + "');\n"
                      " m := TMemoryStream.Create; a.SaveToStream(m); m.Position := 0;\n"
                      " c := TStringList.Create; c.LoadFromStream(m);\n"
                      " Out := BoolToStr(b.Text = a.Text) + ' ' + BoolToStr(c.Text = a.Text) + ' ' + IntToStr(Ord(b[0][1]));\nend."),
              "-1 -1 65279");
    std::filesystem::remove(file);
}

// A script's list and XML document read the same stream bytes as the same
// text: 0xE9 was U+FFFD to the document and U+00E9 to the list, and a
// UTF-16 stream with its byte-order mark loaded into a list as "ÿþa".
TEST(ListRoundTrips, ListsAndDocumentsDecodeStreamBytesAlike)
{
    EXPECT_EQ(RunText("var M: TMemoryStream; D: TqsXMLDocument; L: TStringList; s: String;\n"
                      "begin\n s := '<?xml version=\"1.0\"?><r a=\"caf' + Chr(233) + '\"/>'; M := TMemoryStream.Create;\n"
                      " M.Write(s, Length(s)); M.Position := 0; D := TqsXMLDocument.Create; D.LoadFromStream(M);\n"
                      " M.Position := 0; L := TStringList.Create; L.LoadFromStream(M);\n"
                      " Out := D.Root.Prop['a'] + ' ' + BoolToStr(Pos(D.Root.Prop['a'], L[0]) > 0);\n"
                      " s := Chr(255) + Chr(254) + 'a' + Chr(0) + 'b' + Chr(0) + #13 + Chr(0) + #10 + Chr(0) + 'c' + Chr(0);\n"
                      " M.Clear; M.Write(s, Length(s)); M.Position := 0; L.LoadFromStream(M);\n"
                      " Out := Out + ' ' + IntToStr(L.Count) + ' ' + L[0] + ' ' + L[1];\nend."),
              "caf\xC3\xA9 -1 2 ab c");
}

// --- list indexes -----------------------------------------------------------------

// A negative index stood for "add": Insert(-3, o), Items[-7] := o and
// InsertObject(-2, ...) appended without a word.
TEST(ListIndexes, NegativeIndexesAreOutOfBounds)
{
    const struct {
        const char* Call;
        const char* Index;
    } cases[] = {{"l.Insert(-3, o)", "-3"}, {"l.Items[-7] := o", "-7"}, {"sl.InsertObject(-2, 'x', o)", "-2"},
                 {"sl.Insert(-1, 'x')", "-1"}};
    for (const auto& c : cases)
        EXPECT_EQ(RunText(std::string("var l: TList; sl, o: TStringList;\n"
                                      "begin\n l := TList.Create; sl := TStringList.Create; o := TStringList.Create;\n"
                                      " l.Add(o); sl.Add('a');\n try ") +
                          c.Call + "; Out := 'stored' except Out := ExceptionMessage end;\n"
                                   " Out := Out + ' ' + IntToStr(l.Count) + ' ' + IntToStr(sl.Count);\nend."),
                  std::string("List index out of bounds (") + c.Index + ") 1 1")
            << c.Call;
}

// InsertItem of an XML item put an item at an index past either end at
// that end without a word.
TEST(ListIndexes, XmlInsertItemOutsideTheChildrenIsOutOfBounds)
{
    const struct {
        const char* Index;
        const char* Out;
    } cases[] = {{"99", "List index out of bounds (99) 1"}, {"-5", "List index out of bounds (-5) 1"},
                 {"2", "List index out of bounds (2) 1"}, {"1", "stored 2 first,new"}, {"0", "stored 2 new,first"}};
    for (const auto& c : cases)
        EXPECT_EQ(RunText(std::string("var x, a: TqsXMLItem;\n"
                                      "begin\n x := TqsXMLItem.Create; x.Add.Name := 'first';\n"
                                      " a := TqsXMLItem.Create; a.Name := 'new';\n try x.InsertItem(") +
                          c.Index + ", a); Out := 'stored' except Out := ExceptionMessage; a.Free end;\n"
                                   " Out := Out + ' ' + IntToStr(x.Count);\n"
                                   " if x.Count = 2 then Out := Out + ' ' + x.Items[0].Name + ',' + x.Items[1].Name;\n"
                                   " x.Free;\nend."),
                  c.Out)
            << c.Index;
}

// --- objects a script freed --------------------------------------------------------

// A list keeps the object after the script freed it: it reads as nil, and
// nothing reaches the freed memory through it.
TEST(FreedObjects, ListsReadThemAsNil)
{
    EXPECT_EQ(RunText("var l: TList; sl: TStringList; o, p: TStringList; i: Integer;\n"
                  "begin\n l := TList.Create; sl := TStringList.Create;\n"
                  " o := TStringList.Create; o.Add('payload'); l.Add(o); sl.AddObject('x', o); o.Free;\n"
                  " for i := 1 to 50 do begin p := TStringList.Create; p.Add('other') end;\n"
                  " if l.Items[0] = nil then Out := 'list nil' else Out := 'list ' + l.Items[0].ClassName;\n"
                  " if sl.Objects[0] = nil then Out := Out + ', objects nil' else Out := Out + ', objects live';\n"
                  " for i := 1 to 5 do l.Add(TStringList.Create);\n"
                  " for i := 1 to 5 do TStringList(l.Items[i]).Free;\n"
                  " for i := 1 to 5 do if l.Items[i] <> nil then Out := Out + ', live ' + IntToStr(i);\n"
                  " p := TStringList.Create; p.Add('live'); l.Add(p); sl.AddObject('p', p);\n"
                  " Out := Out + ', ' + TStringList(l.Items[6]).Strings[0] + ' ' + TStringList(sl.Objects[1]).Strings[0];\n"
                  "end."),
              "list nil, objects nil, live live");
}

// --- a memory stream copied into itself ---------------------------------------------

TEST(StreamSelfCopy, MemoryStreamSavedIntoAndLoadedFromItself)
{
    EXPECT_EQ(RunText("var m: TMemoryStream; s, t: String; i: Integer;\n"
                  "begin\n m := TMemoryStream.Create; s := '';\n"
                  " for i := 1 to 100 do s := s + Chr(65 + i mod 26);\n"
                  " m.Write(s, 100); m.SaveToStream(m); Out := IntToStr(m.Size);\n"
                  " m.Position := 0; m.Read(t, 200); if t = s + s then Out := Out + ' doubled';\n"
                  " m.LoadFromStream(m); m.Position := 0; m.Read(t, 200); if t = s + s then Out := Out + ' kept';\n"
                  " m.Position := 50; m.CopyFrom(m, 100); Out := Out + ' ' + IntToStr(m.Size);\nend."),
              "200 doubled kept 250");
}

// A stream copied whole into itself read and wrote through one position:
// past 64 KB it raised after it had changed the stream.  A copy of more
// bytes than the source holds said "Out of memory".  The self copy
// doubles the stream at any size; a copy the source cannot give is a read
// error, and the stream is as it was.
TEST(StreamSelfCopy, WholeCopiesDoubleAndShortSourcesChangeNothing)
{
    EXPECT_EQ(RunText("var m, src: TMemoryStream; s, t: String; i: Integer;\n"
                  "begin\n m := TMemoryStream.Create; s := 'abcdefgh';\n"
                  " for i := 1 to 14 do s := s + s; m.Write(s, Length(s)); m.CopyFrom(m, 0);\n"
                  " m.Position := 0; m.Read(t, 2 * Length(s)); if t = s + s then Out := 'doubled';\n"
                  " src := TMemoryStream.Create; src.Write(s, 11); src.Position := 0; m.Position := 5;\n"
                  " try m.CopyFrom(src, 2147483647) except Out := Out + ' ' + ExceptionMessage end;\n"
                  " Out := Out + ' ' + IntToStr(m.Size div Length(s)) + ' ' + IntToStr(m.Position) + ' ' + IntToStr(src.Position);\n"
                  " m.Free; src.Free;\nend."),
              "doubled Stream read error 2 5 0");
}

// --- requests to leave that an error overtakes -------------------------------------

// A break pending while a finally block raises is dropped with the error:
// the procedure, and the next run of the whole script, run every statement.
TEST(LeaveRequests, ErrorInFinallyLeavesNoBreakPending)
{
    EXPECT_EQ(RunText("var calls: Integer;\n"
                  "procedure P(fail: Boolean);\nvar i: Integer;\nbegin\n"
                  " Out := Out + 'a';\n Out := Out + 'b';\n"
                  " for i := 1 to 2 do\n  try\n   break;\n  finally\n   if fail then RaiseException('boom');\n  end;\n"
                  " Out := Out + 'c ';\nend;\n"
                  "begin\n try P(True) except Out := Out + 'caught ' end;\n P(False);\n P(False);\n"
                  " repeat\n  try\n   try continue finally RaiseException('x') end\n  except Out := Out + 'x ' end;\n"
                  "  Out := Out + 'after';\n  break;\n until False;\nend."),
              "abcaught abc abc x after");

    auto s = FileModuleScript();
    const std::string text = "var i: Integer;\nbegin\n Out := Out + 'start;';\n Out := Out + 'second;';\n"
                             " for i := 1 to 2 do\n  try\n   break;\n  finally\n"
                             "   if Out = 'start;second;' then RaiseException('boom');\n  end;\n"
                             " Out := Out + 'end;';\nend.";
    EXPECT_EQ(RunScript(*s, text), "host error: boom");
    s->Execute();
    EXPECT_EQ(Str(*s, "Out"), "start;second;start;second;end;");
}

// --- sorted lists ------------------------------------------------------------------------

TEST(SortedScriptLists, MoveIsRefusedAndLoadsSortOnce)
{
    EXPECT_EQ(RunText("var sl: TStringList;\n"
                  "begin\n sl := TStringList.Create; sl.Sorted := True; sl.Add('a'); sl.Add('b'); sl.Add('c');\n"
                  " try sl.Move(0, 2); Out := 'moved' except Out := ExceptionMessage end;\n"
                  " sl.Add('a'); Out := Out + ' ' + sl.CommaText;\nend."),
              "Operation not allowed on sorted list a,b,c");
    const std::string file = TempFile("sorted.txt");
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 300000; i >= 1; --i) out << 1000000000 + i << '\n';
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunText("var sl, c: TStringList;\n"
                  "begin\n sl := TStringList.Create; sl.Sorted := True; sl.LoadFromFile('" + file + "');\n"
                  " c := TStringList.Create; c.Sorted := True; c.CommaText := sl.CommaText;\n"
                  " Out := IntToStr(sl.Count) + ' ' + sl[0] + ' ' + sl[sl.Count - 1] + ' ' + IntToStr(c.Count);\nend."),
              "300000 1000000001 1000300000 300000");
    // A hang guard only: one insertion per line took minutes.
    EXPECT_LT(SecondsSince(start), tectest::HangGuardSeconds(30));
    std::filesystem::remove(file);
}

} // namespace lists_ini_streams_test
