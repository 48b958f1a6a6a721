// Loads and saves of the file modules: a read error raises and keeps what
// the caller held, every writer refuses what its reader would refuse, and
// two settings objects on one file see each other's writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "FileModulesTestUtil.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "script/qs_xml.h"

using namespace qstest;

namespace LoadsAndSavesTest {

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("tec-loads-saves-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::string FileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A stream whose reads fail (an I/O error) once k bytes were read.
class TFailingStream : public rtl::TStream {
public:
    TFailingStream(std::string data, int64_t failAt) : FData(std::move(data)), FFailAt(failAt) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        if (FPos >= FFailAt) return -1;
        const int64_t n = std::min<int64_t>(count, std::min<int64_t>(FFailAt, Size()) - FPos);
        std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
        FPos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return -1; }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        FPos = origin == rtl::TSeekOrigin::soBeginning ? offset
               : origin == rtl::TSeekOrigin::soCurrent ? FPos + offset
                                                       : Size() + offset;
        return FPos;
    }
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

private:
    std::string FData;
    int64_t FFailAt;
    int64_t FPos = 0;
};

// --- read errors ---------------------------------------------------------------------

// Reading /proc/self/mem from its start fails with an I/O error: every load
// took the error for the end of the data and replaced what it held with
// nothing (a list of 3 lines became empty, a stream of 8 bytes empty).
TEST(ReadErrors, ScriptLoadsKeepWhatTheyHeld)
{
    const char* loads[] = {
        "sl.LoadFromFile('/proc/self/mem')",
        "ms.LoadFromFile('/proc/self/mem')",
        "x.LoadFromFile('/proc/self/mem')",
        "sl.LoadFromStream(TFileStream.Create('/proc/self/mem', fmOpenRead))",
        "ms.LoadFromStream(TFileStream.Create('/proc/self/mem', fmOpenRead))",
    };
    for (const char* load : loads)
        EXPECT_EQ(RunOut("PascalScript",
                         std::string("var sl: TStringList; ms: TMemoryStream; x: TqsXMLDocument;\n"
                                     "begin\n sl := TStringList.Create; sl.CommaText := 'a,b,c';\n"
                                     " ms := TMemoryStream.Create; ms.Write('precious', 8);\n"
                                     " x := TqsXMLDocument.Create; x.Root.Add.Name := 'kept';\n"
                                     " try ") +
                             load +
                             "; Out := 'loaded' except Out := ExceptionClassName end;\n"
                             " Out := Out + ' ' + sl.CommaText + ' ' + IntToStr(ms.Size) + ' ' + x.Root.Items[0].Name;\nend."),
                  "EReadError a,b,c 8 kept")
            << load;
}

// A stream failing part way: the XML document kept the items read before
// the failure, and SetILCode ran the first part of the program.
TEST(ReadErrors, StreamFailingPartWayRaises)
{
    const std::string xml = "<?xml version=\"1.0\"?><root><a/><b/><c/><d/></root>";
    qs::TqsXMLDocument doc;
    doc.LoadFromString("<?xml version=\"1.0\"?><kept/>");
    TFailingStream xmlStream(xml, static_cast<int64_t>(xml.find("<b")));
    EXPECT_THROW(doc.LoadFromStream(xmlStream), rtl::EReadError);
    EXPECT_EQ(doc.Root()->Name(), "kept");

    auto src = NewScript("PascalScript");
    src->SetText("var Out: String; begin Out := 'a'; Out := Out + 'b'; Out := Out + 'c'; end.");
    rtl::TStringStream il;
    ASSERT_TRUE(src->GetILCode(il)) << src->ErrorMsg();
    auto dst = NewScript("PascalScript");
    TFailingStream ilStream(il.DataString(), static_cast<int64_t>(il.DataString().size() * 6 / 10));
    EXPECT_FALSE(dst->SetILCode(ilStream));
    EXPECT_EQ(dst->ErrorMsg(), "Stream read error");

    rtl::TStringList lines;
    lines.Add("kept");
    TFailingStream linesStream("one\ntwo\n", 4);
    EXPECT_THROW(lines.LoadFromStream(linesStream), rtl::EReadError);
    EXPECT_EQ(lines.Text(), "kept\n");

    rtl::TMemoryStream memory;
    memory.WriteString("kept");
    TFailingStream memoryStream("abcdefgh", 4);
    EXPECT_THROW(memory.LoadFromStream(memoryStream), rtl::EReadError);
    EXPECT_EQ(memory.View(), "kept");
}

// --- writers and readers agree ----------------------------------------------------------

// Each writer of the file modules beside the reader of what it writes: the
// readers refuse more than 64 MB, and a writer made a file or a stream of
// 72 MB that its own reader then refused.  Now the writer refuses with the
// reader's error and nothing is written: the file keeps its old text, the
// stream stays empty.
TEST(WriterReaderLimits, WritersRefuseWhatTheirReadersRefuse)
{
    const std::string file = TempPath("big");
    const struct {
        const char* Name;
        const char* Fill;    // makes 9 values of 8 MB
        const char* Write;   // to the file f or the stream ms
    } cases[] = {
        {"list to file", "sl.Add(s)", "sl.SaveToFile(f)"},
        {"list to stream", "sl.Add(s)", "sl.SaveToStream(ms)"},
        {"xml to file", "begin it := x.Root.Add; it.Name := 'i'; it.Text := s end", "x.SaveToFile(f)"},
        {"xml to stream", "begin it := x.Root.Add; it.Name := 'i'; it.Text := s end", "x.SaveToStream(ms)"},
        {"memory ini to stream", "mi.WriteString('s', 'k' + IntToStr(i), s)", "mi.SaveIniFileToStream(ms)"},
        {"ini file writes", "", "for i := 1 to 9 do fi.WriteString('s', 'k' + IntToStr(i), s)"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << "[old]\n";
        const std::string out = RunOut(
            "PascalScript",
            std::string("var sl: TStringList; ms: TMemoryStream; x: TqsXMLDocument; mi: TMemIniFile; fi: TIniFile;\n"
                        "  it: TqsXMLItem; s, f: String; i: Integer;\n"
                        "begin\n f := '") +
                file +
                "';\n s := 'x'; while Length(s) < 8388608 do s := s + s;\n"
                " sl := TStringList.Create; ms := TMemoryStream.Create;\n"
                " x := TqsXMLDocument.Create; x.Root.Name := 'r'; mi := TMemIniFile.Create(f); fi := TIniFile.Create(f);\n"
                " for i := 1 to 9 do " +
                (*c.Fill ? c.Fill : "begin end") +
                ";\n try " + c.Write +
                "; Out := 'written' except Out := ExceptionClassName + ' ' + ExceptionMessage end;\n"
                " Out := Out + ' ' + IntToStr(ms.Size);\nend.");
        if (std::string(c.Name) == "ini file writes") {
            // The values before the refused one are in the file, which its
            // reader takes.
            EXPECT_EQ(out, "EOutOfMemory Out of memory 0") << c.Name;
            EXPECT_LE(std::filesystem::file_size(file), std::uintmax_t{64} << 20) << c.Name;
            rtl::TIniFile back(file);
            EXPECT_EQ(back.ReadString("s", "k1", "").size(), 8388608u) << c.Name;
        } else {
            EXPECT_EQ(out, "EOutOfMemory Out of memory 0") << c.Name;
            EXPECT_EQ(std::filesystem::file_size(file), 6u) << c.Name;   // "[old]\n"
        }
    }
    std::filesystem::remove(file);
}

// A memory stream's loads read 64 MB, and Write and CopyFrom stopped it
// there, but the other writers into a stream did not: SaveToStream(self)
// doubled it without end, and a list, a document, a settings object or a
// binary value written into a full stream took it past what its own
// LoadFromFile then refused.  Each is refused now with the stream as it
// was; a stream of the most the loads read is saved and read back whole.
TEST(WriterReaderLimits, MemoryStreamsGrowNoFurtherThanTheirLoadsRead)
{
    const char* writes[] = {
        "ms.SaveToStream(ms)",
        "src.SaveToStream(ms)",
        "ms.CopyFrom(src, 0)",
        "sl.SaveToStream(ms)",
        "x.SaveToStream(ms)",
        "mi.SaveIniFileToStream(ms)",
        "mi.ReadBinaryStream('s', 'b', ms)",
        "ms.Position := 67108860; ms.Write(s, 8)",
    };
    for (const char* write : writes)
        EXPECT_EQ(RunOut("PascalScript",
                         std::string("var ms, src: TMemoryStream; sl: TStringList; x: TqsXMLDocument; mi: TMemIniFile;\n"
                                     "  s: String; i: Integer;\n"
                                     "begin\n s := 'x'; while Length(s) < 8388608 do s := s + s;\n"
                                     " src := TMemoryStream.Create; src.Write(s, Length(s));\n"
                                     " sl := TStringList.Create; sl.Add(s); x := TqsXMLDocument.Create; x.Root.Name := 'r';"
                                     " x.Root.Text := s;\n"
                                     " mi := TMemIniFile.Create(''); mi.WriteString('s', 'k', s); src.Position := 0;"
                                     " mi.WriteBinaryStream('s', 'b', src);\n"
                                     " ms := TMemoryStream.Create; for i := 1 to 7 do ms.Write(s, Length(s));"
                                     " ms.Write(s, 4194304);\n"
                                     " try ") +
                             write +
                             "; Out := 'written' except Out := ExceptionClassName end;\n"
                             " Out := Out + ' ' + IntToStr(ms.Size);\n"
                             " ms.Free; src.Free; sl.Free; x.Free; mi.Free;\nend."),
                  "EOutOfMemory 62914560")
            << write;

    const std::string file = TempPath("full-stream.bin");
    EXPECT_EQ(RunOut("PascalScript",
                     "var ms: TMemoryStream; s: String; i: Integer;\n"
                     "begin\n s := 'x'; while Length(s) < 8388608 do s := s + s;\n"
                     " ms := TMemoryStream.Create; for i := 1 to 8 do ms.Write(s, Length(s));\n"
                     " ms.SaveToFile('" + file + "'); ms.Clear; ms.LoadFromFile('" + file + "');\n"
                     " Out := IntToStr(ms.Size); ms.Free;\nend."),
              "67108864");
    std::filesystem::remove(file);
}

// The intermediate code of a 1.5 MB script is some 70 MB: GetILCode wrote
// it, and SetILCode refused it.
TEST(WriterReaderLimits, IntermediateCodeWrittenIsReadBack)
{
    std::string text = "var x: Integer; begin ";
    while (text.size() < 1500000) text += "x;";
    text += "end.";
    auto s = NewScript("PascalScript");
    s->SetText(text);
    rtl::TStringStream il;
    EXPECT_FALSE(s->GetILCode(il));
    EXPECT_EQ(s->ErrorMsg(), "Intermediate code too large (more than 64 MB)");
    EXPECT_EQ(il.Size(), 0);
}

// --- settings objects sharing a file -----------------------------------------------------

// Each TIniFile kept its own copy: B's write put back the file as B had read
// it, losing A's value, and B read no value A wrote.
TEST(IniFileSharing, TwoObjectsSeeEachOthersWrites)
{
    const std::string file = TempPath("shared.ini");
    std::ofstream(file, std::ios::binary) << "[s]\nold=0\n";
    EXPECT_EQ(RunOut("PascalScript",
                     "var A, B: TIniFile; f: String;\n"
                     "begin\n f := '" + file + "'; A := TIniFile.Create(f); B := TIniFile.Create(f);\n"
                     " A.WriteString('s', 'x', '1'); Out := B.ReadString('s', 'x', 'none');\n"
                     " B.WriteString('s', 'y', '2'); Out := Out + A.ReadString('s', 'y', 'none');\n"
                     " A.DeleteKey('s', 'old'); Out := Out + B.ReadString('s', 'old', 'gone');\n"
                     " B.EraseSection('s'); Out := Out + A.ReadString('s', 'x', 'erased');\nend."),
              "12gone" "erased");
    // A change made by another program is read too, the file removed reads empty.
    rtl::TIniFile ini(file);
    std::ofstream(file, std::ios::binary) << "[t]\nz=outside\n";
    EXPECT_EQ(ini.ReadString("t", "z", ""), "outside");
    ini.WriteString("t", "w", "mine");
    // The rewrite keeps the file as it was around the new key.
    EXPECT_EQ(FileText(file), "[t]\nz=outside\nw=mine\n");
    std::filesystem::remove(file);
    EXPECT_EQ(ini.ReadString("t", "z", "none"), "none");
}

} // namespace LoadsAndSavesTest
