// The settings-file and base-class binding modules: their registrations and
// scripts that use lists, streams and settings files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "BindingTable.h"
#include "FailingSaves.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_xml.h"

namespace file_modules_test {

using namespace qstest;
using qs::Variant;

namespace {

// Registers the file modules before creating the script, so the classes and constants these tests
// use can be found by the script.
std::unique_ptr<qs::TqsScript> ModuleScript(const std::string& lang = "PascalScript")
{
    qs::qsRegisterFileModules();
    return NewScript(lang);
}

// Builds a temporary path from the stem, gtest's random seed and the current test's name.
// Different tests then do not share a file: for example, stem "qs-ini" in test
// IniStringsAndSections with seed 42 gives "<temp>/qs-ini-42-IniStringsAndSections.tmp".
std::string TempName(const std::string& stem)
{
    return (std::filesystem::temp_directory_path() /
            (stem + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp"))
        .string();
}

TEST(FileModules, RegistrationTable)
{
    auto s = ModuleScript();
    struct TConst { const char* Name; int Value; };
    // A sample of the registered constants with the integer values scripts will see; the full set
    // of mode and origin values is checked in the next test.
    for (TConst c : {TConst{"fmCreate", 65280}, {"fmOpenRead", 0}, {"fmOpenReadWrite", 2}, {"fmShareDenyNone", 64},
                     {"soFromEnd", 2}, {"dupError", 2}, {"poLandscape", 1}}) {
        qs::TqsCustomVariable* v = s->Find(c.Name);
        ASSERT_NE(v, nullptr) << c.Name;
        EXPECT_EQ(v->GetValue().AsInteger(), c.Value) << c.Name;
    }
    // Each base, stream, component and settings-file class must be found by name; a missing one is
    // reported by name through the streamed message.
    for (const char* cls : {"TObject", "TPersistent", "TCollection", "TList", "TStrings", "TStringList", "TStream",
                            "TFileStream", "TMemoryStream", "TComponent", "TCustomIniFile", "TMemIniFile", "TIniFile"})
        EXPECT_NE(s->FindClass(cls), nullptr) << cls;
    // TIniFile has no Clear of its own; TMemIniFile has.
    EXPECT_EQ(s->FindClass("TIniFile")->Find("Clear"), nullptr);
    EXPECT_NE(s->FindClass("TMemIniFile")->Find("Clear"), nullptr);
    // A constant registered again keeps its first value.
    s->AddConst("fmCreate", "Integer", Variant(1));
    EXPECT_EQ(s->Find("fmCreate")->GetValue().AsInteger(), 65280);
}

// Every class, declaration and property the settings-file and base-class
// modules register, as the scripts see them.
TEST(FileModules, EveryClassAndMemberAsDeclared)
{
    auto s = ModuleScript();
    // Each entry is a class name, its parent ("" for TObject), the declarations it registers, and
    // its properties in the form CheckBoundClasses takes. The declarations are written as the
    // modules register them, trailing semicolons included. A member added, dropped or changed in a
    // module must be matched here.
    CheckBoundClasses(*s, {
        {"TCustomIniFile", "TObject", {
             "constructor Create(const FileName: String)",
             "function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
             "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
             "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
             "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
             "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
             "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
             "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
             "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
             "function ReadFloat(const Section, Name: String; Default: Double): Double",
             "procedure WriteFloat(const Section, Name: String; Value: Double)",
             "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
             "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
             "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
             "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
             "function SectionExists(const Section: String): Boolean",
             "function ValueExists(const Section, Ident: String): Boolean",
             "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
             "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;"},
         {{"FileName", false, "String", true, false}}},
        {"TMemIniFile", "TCustomIniFile", {
             "constructor Create(const FileName: String)",
             "procedure WriteString(const Section, Ident, Value: String)",
             "function ReadString(const Section, Ident, Default: String): String;",
             "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
             "procedure DeleteKey(const Section, Ident: String)",
             "procedure ReadSection(const Section: String; Strings: TStrings)",
             "procedure ReadSections(Strings: TStrings)",
             "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
             "procedure EraseSection(const Section: String)",
             "procedure Clear",
             "procedure GetStrings(List: TStrings)",
             "procedure SetStrings(List: TStrings)",
             "procedure SaveIniFileToStream(oStream: TStream)",
             "procedure LoadIniFileFromStream(oStream: TStream)"},
         {}},
        {"TIniFile", "TCustomIniFile", {
             "procedure WriteString(const Section, Ident, Value: String)",
             "function ReadString(const Section, Ident, Default: String): String;",
             "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
             "procedure DeleteKey(const Section, Ident: String)",
             "procedure ReadSection(const Section: String; Strings: TStrings)",
             "procedure ReadSections(Strings: TStrings)",
             "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
             "procedure EraseSection(const Section: String)",
             "procedure SaveIniFileToStream(oStream: TStream)",
             "procedure LoadIniFileFromStream(oStream: TStream)"},
         {}},
        {"TObject", "", {"constructor Create", "procedure Free", "function ClassName: String"},
         {}},
        {"TPersistent", "TObject", {"procedure Assign(Source: TPersistent)"},
         {}},
        {"TCollectionItem", "TPersistent", {},
         {}},
        {"TCollection", "TPersistent", {"procedure Clear"},
         {{"Count", false, "Integer", true, false}, {"Items", true, "TCollectionItem", true, true}}},
        {"TList", "TObject", {
             "function Add(Item: TObject): Integer",
             "procedure Clear",
             "procedure Delete(Index: Integer)",
             "function IndexOf(Item: TObject): Integer",
             "procedure Insert(Index: Integer; Item: TObject)",
             "function Remove(Item: TObject): Integer"},
         {{"Count", false, "Integer", true, false}, {"Items", true, "TObject", false, true}}},
        {"TStrings", "TPersistent", {
             "function Add(const S: string): Integer",
             "function AddObject(const S: string; AObject: TObject): Integer",
             "procedure Clear",
             "procedure Delete(Index: Integer)",
             "function IndexOf(const S: string): Integer",
             "function IndexOfName(const Name: string): Integer",
             "function IndexOfObject(AObject: TObject): Integer",
             "procedure Insert(Index: Integer; const S: string)",
             "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
             "procedure LoadFromFile(const FileName: string)",
             "procedure LoadFromStream(Stream: TStream)",
             "procedure SaveToFile(const FileName: string)",
             "procedure Move(CurIndex, NewIndex: Integer)",
             "procedure SaveToStream(Stream: TStream)"},
         {
          {"CommaText", false, "string", false, false},
          {"Count", false, "Integer", true, false},
          {"Names", true, "string", true, false},
          {"Objects", true, "TObject", false, false},
          {"Values", true, "string", false, false},
          {"Strings", true, "string", false, true},
          {"Text", false, "string", false, false}}},
        {"TStringList", "TStrings", {"function Find(s: String; var Index: Integer): Boolean", "procedure Sort"},
         {{"Duplicates", false, "TDuplicates", false, false}, {"Sorted", false, "Boolean", false, false}}},
        {"TStream", "TObject", {
             "function Read(var Buffer: string; Count: Longint): Longint",
             "function Write(Buffer: string; Count: Longint): Longint",
             "function Seek(Offset: Longint; Origin: Word): Longint",
             "function CopyFrom(Source: TStream; Count: Longint): Longint"},
         {{"Position", false, "Longint", false, false}, {"Size", false, "Longint", true, false}}},
        {"TFileStream", "TStream", {"constructor Create(Filename: String; Mode: Word)"},
         {}},
        {"TMemoryStream", "TStream", {
             "procedure Clear",
             "procedure LoadFromStream(Stream: TStream)",
             "procedure LoadFromFile(Filename: String)",
             "procedure SaveToStream(Stream: TStream)",
             "procedure SaveToFile(Filename: String)"},
         {}},
        {"TComponent", "TPersistent", {"constructor Create(AOwner: TComponent)"},
         {{"Owner", false, "TComponent", true, false}}},
        {"TqsXMLItem", "TObject", {
             "constructor Create",
             "procedure AddItem(Item: TqsXMLItem)",
             "procedure Clear",
             "procedure InsertItem(Index: Integer; Item: TqsXMLItem)",
             "function Add: TqsXMLItem",
             "function Find(const Name: String): Integer",
             "function FindItem(const Name: String): TqsXMLItem",
             "function Root: TqsXMLItem"},
         {
          {"Data", false, "Integer", false, false},
          {"Count", false, "Integer", true, false},
          {"Items", true, "TqsXMLItem", true, true},
          {"Prop", true, "String", false, false},
          {"Name", false, "String", false, false},
          {"Parent", false, "TqsXMLItem", true, false},
          {"Text", false, "String", false, false}}},
        {"TqsXMLDocument", "TObject", {
             "constructor Create",
             "procedure SaveToStream(Stream: TStream)",
             "procedure LoadFromStream(Stream: TStream)",
             "procedure SaveToFile(const FileName: String)",
             "procedure LoadFromFile(const FileName: String)"},
         {{"Root", false, "TqsXMLItem", true, false}}},
    });
    CheckNames(*s, "dupIgnore, dupAccept, dupError", false);
    CheckNames(*s, "poPortrait, poLandscape", false);
    struct TConst { const char* Name; int Value; };
    // The full set of file-mode and seek-origin constants, each checked for presence before its
    // value is read.
    for (TConst c : {TConst{"fmCreate", 65280}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2},
                     {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64},
                     {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2}}) {
        qs::TqsCustomVariable* v = s->Find(c.Name);
        ASSERT_NE(v, nullptr) << c.Name;
        EXPECT_EQ(v->GetValue().AsInteger(), c.Value) << c.Name;
    }
}

TEST(FileModules, UnknownMemberNameReturnsZero)
{
    auto s = ModuleScript();
    qs::TqsClassVariable* list = s->FindClass("TStringList");
    ASSERT_NE(list, nullptr);
    // Fetches the helper registered for TStringList.Sort and calls its dispatch handler directly,
    // bypassing the script, so that names and classes a script could not produce can be given to
    // it.
    auto* sort = dynamic_cast<qs::TqsMethodHelper*>(list->Find("Sort"));
    ASSERT_NE(sort, nullptr);
    rtl::TStringList l;
    // The member names are passed in upper case. A name the helper does not know gives Variant(0)
    // instead of an error.
    EXPECT_EQ(sort->OnCallNew(&l, list->ClassRef(), "NOSUCHMEMBER", sort), Variant(0));
    // A known name reached with a class the module did not register does nothing.
    EXPECT_EQ(sort->OnCallNew(&l, &rtl::TComponent::StaticClassInfo(), "SORT", sort), Variant(0));
}

TEST(FileModules, StringListFindHandsTheIndexBack)
{
    auto s = ModuleScript();
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: pear, apple and fig sort to apple,fig,pear. Find('fig') succeeds with index 1, and
    // BoolToStr(True) gives "-1". L[2] is pear and Count is 3. Find('banana') fails but still sets
    // i to 1, the place between apple and fig, and BoolToStr(False) gives "0", so "10" follows.
    auto r = CompileAndRun(*s,
                           "var L: TStringList; i: Integer; b: Boolean;\n"
                           "begin\n"
                           "  L := TStringList.Create;\n"
                           "  L.Add('pear'); L.Add('apple'); L.Add('fig');\n"
                           "  L.Sort;\n"
                           "  b := L.Find('fig', i);\n"
                           "  Out := L.CommaText + ';' + IntToStr(i) + ';' + BoolToStr(b) + ';' + L[2] + ';' + IntToStr(L.Count);\n"
                           "  b := L.Find('banana', i);\n"
                           "  Out := Out + ';' + IntToStr(i) + BoolToStr(b) + ';' + L.ClassName;\n"
                           "  L.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "apple,fig,pear;1;-1;pear;3;10;TStringList");
}

TEST(FileModules, StringListInTheOtherLanguages)
{
    struct TCase { const char* Lang; const char* Text; };
    // The same list steps in JScript, BasicScript and C++Script; each takes its own script built
    // with ModuleScript.
    for (TCase c : {TCase{"JScript", "var L = TStringList.Create; L.Add(\"b\"); L.Add(\"a\"); L.Sort; Out = L.Text; L.Free;"},
                    TCase{"BasicScript", "Dim L\nL = TStringList.Create\nL.Add(\"b\")\nL.Add(\"a\")\nL.Sort\nOut = L.Text\nL.Free\n"},
                    TCase{"C++Script", "TStringList L;\n{ L = TStringList.Create; L.Add(\"b\"); L.Add(\"a\"); L.Sort; Out = L.Text; L.Free; }"}}) {
        auto s = ModuleScript(c.Lang);
        s->AddVariable("Out", "String", Variant(std::string()));
        auto r = CompileAndRun(*s, c.Text);
        ASSERT_TRUE(r.Compiled) << c.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << c.Lang;
        // Text ends every line with "\n", the last one included, so the two sorted lines give
        // "a\nb\n".
        EXPECT_EQ(Str(*s, "Out"), "a\nb\n") << c.Lang;
    }
}

// A member used on nil, on a freed object or on a number that is no
// object's handle is a run-time error naming the member, which a script can
// catch; Free on nil does nothing.
TEST(FileModules, MembersOfNilAndFreedObjectsAreErrors)
{
    // The value 123456789 is a number that is no object's handle, cast to TStringList. L[0] goes
    // through the default property, so its error names Strings. The last case is a control: used
    // correctly, the same members give no error.
    struct TCase {
        const char* Body;
        const char* Error;
    } cases[] = {
        {"L := nil; L.Add('x');", "Object is nil or freed: Add"},
        {"L := TStringList.Create; L.Free; L.Add('x');", "Object is nil or freed: Add"},
        {"L := TStringList.Create; L.Free; L.Free;", "Object is nil or freed: Free"},
        {"V := 123456789; TStringList(V).Sort;", "Object is nil or freed: Sort"},
        {"L := nil; i := L.Count;", "Object is nil or freed: Count"},
        {"L := TStringList.Create; L.Free; L.Sorted := True;", "Object is nil or freed: Sorted"},
        {"L := TStringList.Create; L.Free; Out := L[0];", "Object is nil or freed: Strings"},
        {"L := nil; L.Free;", ""},
        {"L := TStringList.Create; L.Add('x'); i := L.Count; L.Free;", ""},
    };
    for (const TCase& c : cases) {
        auto s = ModuleScript();
        s->AddVariable("Out", "String", Variant(std::string()));
        auto r = CompileAndRun(*s, std::string("var L: TStringList; V: Variant; i: Integer;\nbegin\n") + c.Body +
                                       "\nend.");
        ASSERT_TRUE(r.Compiled) << c.Body << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, c.Error) << c.Body;
    }
    // The same error is raised inside try...except. The handler stores the message, so Out never
    // becomes 'ran on'.
    auto s = ModuleScript();
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, "var L: TStringList;\nbegin\n  try L := nil; L.Clear; Out := 'ran on';\n"
                               "  except Out := ExceptionMessage; end;\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(Str(*s, "Out"), "Object is nil or freed: Clear");
}

TEST(FileModules, StreamsRoundTripBytes)
{
    std::string file = TempName("qs-stream");
    auto s = ModuleScript();
    s->AddVariable("FileName", "String", Variant(file));
    s->AddVariable("Out", "String", Variant(std::string()));
    // Bytes 0-255 travel as the characters 0-255; a Count beyond the text
    // writes only the text's characters.
    auto r = CompileAndRun(*s,
                           "var M: TMemoryStream; F: TFileStream; t, u: String; n, w: Integer;\n"
                           "begin\n"
                           "  t := 'ab' + Chr(0) + Chr(200) + Chr(255);\n"
                           "  M := TMemoryStream.Create;\n"
                           "  w := M.Write(t, 100);\n"
                           "  M.Seek(1, soFromBeginning);\n"
                           "  n := M.Read(u, 3);\n"
                           "  Out := IntToStr(w) + ';' + IntToStr(M.Size) + ';' + IntToStr(n) + ';' + IntToStr(Ord(u[2])) + ',' + IntToStr(Ord(u[3])) + ';' + IntToStr(M.Position);\n"
                           "  F := TFileStream.Create(FileName, fmCreate);\n"
                           "  M.Position := 0;\n"
                           "  F.CopyFrom(M, 0);\n"
                           "  F.Free;\n"
                           "  F := TFileStream.Create(FileName, fmOpenRead);\n"
                           "  n := F.Read(u, 10);\n"
                           "  F.Free;\n"
                           "  M.Free;\n"
                           "  if u = t then Out := Out + ';same' else Out := Out + ';differs';\n"
                           "  Out := Out + ';' + IntToStr(n);\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "5;5;3;0,200;4;same;5");
    // The file is read again from outside the script, so the check covers the bytes on disk and
    // not only what the script read back.
    std::string bytes = rtl::ReadFileBytes(file);
    EXPECT_EQ(bytes, std::string("ab\0\xC8\xFF", 5));
    std::remove(file.c_str());
}

TEST(FileModules, StreamErrorsReachTheScript)
{
    auto s = ModuleScript();
    // The directory does not exist, so opening fails while running. Only a substring is checked,
    // because the message carries more than the fixed words.
    auto r = CompileAndRun(*s, "var F: TFileStream;\nbegin\n  F := TFileStream.Create('/nonexistent/dir/x', fmOpenRead);\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_NE(r.RuntimeError.find("Cannot open file"), std::string::npos) << r.RuntimeError;
}

TEST(FileModules, IniStringsAndSections)
{
    std::string file = TempName("qs-ini");
    // Removes any file left over from an earlier run, so the settings file starts out empty.
    std::remove(file.c_str());
    auto s = ModuleScript();
    s->AddVariable("FileName", "String", Variant(file));
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: WriteTStrings stores Items0, Items1 and Count=2 under Lines. L is cleared to 'kept',
    // and ReadTStrings with IsClear False appends, giving kept,one,two. ReadSectionValuesEx gives
    // the values only, 7 and Sun, without their keys.
    auto r = CompileAndRun(*s,
                           "var Ini: TIniFile; L, V: TStringList;\n"
                           "begin\n"
                           "  Ini := TIniFile.Create(FileName);\n"
                           "  L := TStringList.Create; V := TStringList.Create;\n"
                           "  L.Add('one'); L.Add('two');\n"
                           "  Ini.WriteTStrings('Lines', L);\n"
                           "  L.Clear; L.Add('kept');\n"
                           "  Ini.ReadTStrings('Lines', L, False);\n"
                           "  Ini.WriteInteger('Main', 'Count', 7);\n"
                           "  Ini.WriteString('Main', 'Name', 'Sun');\n"
                           "  Ini.ReadSectionValuesEx('Main', V);\n"
                           "  Out := L.CommaText + ';' + V.CommaText + ';' + IntToStr(Ini.ReadInteger('Main', 'Count', 0)) + ';' + Ini.FileName;\n"
                           "  Ini.Free; L.Free; V.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "kept,one,two;7,Sun;7;" + file);
    // TIniFile writes through: the keys are in the file.
    rtl::TMemIniFile check(file);
    EXPECT_EQ(check.ReadString("Lines", "Items0", ""), "one");
    EXPECT_EQ(check.ReadString("Lines", "Items1", ""), "two");
    EXPECT_EQ(check.ReadString("Lines", "Count", ""), "2");
    std::remove(file.c_str());
}

TEST(FileModules, ListAndStringsMembersFromAScript)
{
    auto s = ModuleScript();
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: the list becomes [c,a,b], so Count 3, IndexOf(a) 1, Remove(c) 0, then [a,b] with
    // IndexOf(b) 1. S becomes [first,y,k=v,x], giving 3,2,3,1, k and v. Move(0,3) and Delete(0)
    // leave [k=w,x,first], and S[0] is set to 'K=w'. Sorting puts 'first' before 'K=w', so the
    // order ignores case; with dupIgnore the second 'x' is dropped.
    auto r = CompileAndRun(*s,
                           "var L: TList; S: TStringList; a, b, c: TObject;\n"
                           "begin\n"
                           "  a := TObject.Create; b := TObject.Create; c := TObject.Create;\n"
                           "  L := TList.Create;\n"
                           "  L.Add(a); L.Add(b); L.Insert(0, c);\n"
                           "  Out := IntToStr(L.Count) + IntToStr(L.IndexOf(a)) + IntToStr(L.Remove(c)) + IntToStr(L.IndexOf(b));\n"
                           "  L[1] := c; if L[1] = c then Out := Out + 'i';\n"
                           "  L.Delete(0); Out := Out + IntToStr(L.Count); L.Clear; Out := Out + IntToStr(L.Count) + ';';\n"
                           "  S := TStringList.Create;\n"
                           "  S.Add('k=v'); S.AddObject('x', a); S.Insert(0, 'first'); S.InsertObject(1, 'y', b);\n"
                           "  Out := Out + S.CommaText + ';' + IntToStr(S.IndexOf('x')) + IntToStr(S.IndexOfName('k'))\n"
                           "    + IntToStr(S.IndexOfObject(a)) + IntToStr(S.IndexOfObject(b)) + S.Names[2] + S.Values['k'] + ';';\n"
                           "  S.Values['k'] := 'w'; S.Objects[0] := c; if S.Objects[0] = c then Out := Out + 'o';\n"
                           "  S.Move(0, 3); S.Delete(0); S[0] := 'K=' + S.Values['k'];\n"
                           "  Out := Out + S.CommaText;\n"
                           "  S.Duplicates := dupIgnore; S.Sorted := True; S.Add('x'); Out := Out + ';' + S.CommaText;\n"
                           "  S.Free; L.Free; a.Free; b.Free; c.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "3101i10;first,y,k=v,x;3231kv;oK=w,x,first;first,K=w,x");
}

TEST(FileModules, IniValuesSectionsAndKeysFromAScript)
{
    std::string file = TempName("qs-ini-values");
    // Clears any stale file so that ReadSections sees only the sections written here.
    std::remove(file.c_str());
    auto s = ModuleScript();
    s->AddVariable("FileName", "String", Variant(file));
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: ReadSection lists A's keys in the order written, B,F,D,T,DT. GetStrings gives '[A]'
    // first, and the Boolean reads back as "1". SetStrings replaces all content with section N, so
    // A is gone ('!'), and Clear then removes N ('c').
    auto r = CompileAndRun(*s,
                           "var Ini: TMemIniFile; L: TStringList; d: TDateTime;\n"
                           "begin\n"
                           "  Ini := TMemIniFile.Create(FileName); L := TStringList.Create;\n"
                           "  d := EncodeDate(2026, 3, 20) + EncodeTime(14, 30, 0, 0);\n"
                           "  Ini.WriteBool('A', 'B', True); Ini.WriteFloat('A', 'F', 2.5);\n"
                           "  Ini.WriteDate('A', 'D', d); Ini.WriteTime('A', 'T', d); Ini.WriteDateTime('A', 'DT', d);\n"
                           "  Ini.WriteString('Z', 'k', 'v');\n"
                           "  if Ini.ReadBool('A', 'B', False) then Out := 'b';\n"
                           "  Out := Out + FloatToStr(Ini.ReadFloat('A', 'F', 0)) + ';'\n"
                           "    + FormatDateTime('yyyy-mm-dd', Ini.ReadDate('A', 'D', 0)) + ';'\n"
                           "    + FormatDateTime('hh:nn', Ini.ReadTime('A', 'T', 0)) + ';'\n"
                           "    + FormatDateTime('yyyy-mm-dd hh:nn', Ini.ReadDateTime('A', 'DT', 0)) + ';';\n"
                           "  Ini.ReadSections(L); Out := Out + L.CommaText + ';';\n"
                           "  Ini.ReadSection('A', L); Out := Out + L.CommaText + ';';\n"
                           "  Ini.ReadSectionValues('Z', L); Out := Out + L.CommaText + ';';\n"
                           "  Ini.DeleteKey('A', 'F');\n"
                           "  if not Ini.ValueExists('A', 'F') and Ini.ValueExists('A', 'B') then Out := Out + 'k';\n"
                           "  Ini.EraseSection('Z');\n"
                           "  if not Ini.SectionExists('Z') and Ini.SectionExists('A') then Out := Out + 's';\n"
                           "  Ini.GetStrings(L); Out := Out + L[0] + L.Values['B'] + ';';\n"
                           "  L.Text := '[N]' + #13#10 + 'x=1'; Ini.SetStrings(L);\n"
                           "  Out := Out + IntToStr(Ini.ReadInteger('N', 'x', 0));\n"
                           "  if not Ini.SectionExists('A') then Out := Out + '!';\n"
                           "  Ini.Clear; if not Ini.SectionExists('N') then Out := Out + 'c';\n"
                           "  Ini.Free; L.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "b2.5;2026-03-20;14:30;2026-03-20 14:30;A,Z;B,F,D,T,DT;k=v;ks[A]1;1!c");
    std::remove(file.c_str());
}

TEST(FileModules, FilesStreamsAndXmlItemsFromAScript)
{
    const std::string dir = TempName("qs-files");
    std::filesystem::create_directories(dir);
    auto s = ModuleScript();
    s->AddVariable("Dir", "String", Variant(dir + "/"));
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: "one\ntwo\n" is 8 bytes, so both N and the reloaded M have Size 8. M.Clear gives Size
    // 0 before the reload. N.Position is set to 0 before each read from it. The XML item inserted
    // at 0 comes before 'b', so the reloaded root reads a, b, x=1 and count 2, then 0 after Clear.
    auto r = CompileAndRun(*s,
                           "var L, K: TStringList; M, N: TMemoryStream; D, E: TqsXMLDocument; I: TqsXMLItem;\n"
                           "  C, O: TComponent;\n"
                           "begin\n"
                           "  L := TStringList.Create; K := TStringList.Create;\n"
                           "  L.Add('one'); L.Add('two'); L.SaveToFile(Dir + 'l.txt');\n"
                           "  K.LoadFromFile(Dir + 'l.txt'); Out := K.CommaText + ';';\n"
                           "  M := TMemoryStream.Create; L.SaveToStream(M); M.SaveToFile(Dir + 'm.bin');\n"
                           "  N := TMemoryStream.Create; N.LoadFromFile(Dir + 'm.bin'); N.Position := 0;\n"
                           "  K.Clear; K.LoadFromStream(N); Out := Out + K.CommaText + IntToStr(N.Size) + ';';\n"
                           "  M.Clear; Out := Out + IntToStr(M.Size); N.Position := 0; M.LoadFromStream(N);\n"
                           "  Out := Out + IntToStr(M.Size) + ';';\n"
                           "  K.Clear; K.Assign(L); Out := Out + K.Text;\n"
                           "  D := TqsXMLDocument.Create; D.Root.Name := 'r';\n"
                           "  D.Root.Add.Name := 'b';\n"
                           "  I := TqsXMLItem.Create; I.Name := 'a'; I.Text := 'x=1'; D.Root.InsertItem(0, I);\n"
                           "  D.SaveToFile(Dir + 'd.xml');\n"
                           "  E := TqsXMLDocument.Create; E.LoadFromFile(Dir + 'd.xml');\n"
                           "  Out := Out + E.Root[0].Name + E.Root[1].Name + E.Root[0].Text + IntToStr(E.Root.Count);\n"
                           "  E.Root.Clear; Out := Out + IntToStr(E.Root.Count) + ';';\n"
                           "  O := TComponent.Create(nil); C := TComponent.Create(O);\n"
                           "  if (C.Owner = O) and (O.Owner = nil) then Out := Out + 'o';\n"
                           "  O.Free; L.Free; K.Free; M.Free; N.Free; D.Free; E.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "one,two;one,two8;08;one\ntwo\nabx=120;o");
    std::filesystem::remove_all(dir);
}

TEST(FileModules, IniMembersDispatchWithTheRegisteringClass)
{
    auto s = ModuleScript();
    qs::TqsClassVariable* ini = s->FindClass("TIniFile");
    ASSERT_NE(ini, nullptr);
    auto* read = dynamic_cast<qs::TqsMethodHelper*>(ini->Find("ReadInteger"));
    auto* create = dynamic_cast<qs::TqsMethodHelper*>(ini->Find("Create"));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(create, nullptr);
    // Both helpers report TCustomIniFile, the class that registers them, even though they were
    // looked up through TIniFile.
    EXPECT_EQ(read->ClassRef()->Name(), "TCustomIniFile");
    EXPECT_EQ(create->ClassRef()->Name(), "TCustomIniFile");
    // Yet the class the script named builds the instance.
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, "var Ini: TIniFile;\nbegin\n  Ini := TIniFile.Create('/tmp/none.ini');\n  Out := Ini.ClassName;\n  Ini.Free;\nend.");
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "TIniFile");
}

TEST(FileModules, SaveAndLoadIniContentThroughStreams)
{
    std::string file = TempName("qs-ini2");
    rtl::TStringList seed{"[A]", "x=1"};
    seed.SaveToFile(file);
    auto s = ModuleScript();
    s->AddVariable("FileName", "String", Variant(file));
    s->AddVariable("Out", "String", Variant(std::string()));
    // A TIniFile's content is its file (read as it is now); a TMemIniFile's
    // content is its memory.
    auto r = CompileAndRun(*s,
                           "var Ini: TIniFile; Mem: TMemIniFile; M: TMemoryStream; L: TStringList;\n"
                           "begin\n"
                           "  Ini := TIniFile.Create(FileName);\n"
                           "  Mem := TMemIniFile.Create('');\n"
                           "  M := TMemoryStream.Create; L := TStringList.Create;\n"
                           "  Ini.SaveIniFileToStream(M);\n"
                           "  M.Position := 0;\n"
                           "  Mem.LoadIniFileFromStream(M);\n"
                           "  Mem.WriteString('B', 'y', '2');\n"
                           "  M.Clear;\n"
                           "  Mem.SaveIniFileToStream(M);\n"
                           "  M.Position := 0;\n"
                           "  Ini.LoadIniFileFromStream(M);\n"
                           "  Out := Ini.ReadString('B', 'y', '?') + Mem.ReadString('A', 'x', '?');\n"
                           "  Ini.Free; Mem.Free; M.Free; L.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "21");
    // The file itself now holds B y=2, so LoadIniFileFromStream on a TIniFile writes its file.
    rtl::TMemIniFile check(file);
    EXPECT_EQ(check.ReadString("B", "y", ""), "2");
    std::remove(file.c_str());
}

TEST(FileModules, IniBinaryValuesAreHexText)
{
    rtl::TMemIniFile ini("");
    rtl::TStringStream in(std::string("\x00\x7F\xFF", 3));
    // Each byte is stored as two upper-case hex digits: 00, 7F and FF give "007FFF".
    // ReadBinaryStream decodes them and returns the byte count, 3.
    ini.WriteBinaryStream("S", "B", in);
    EXPECT_EQ(ini.ReadString("S", "B", ""), "007FFF");
    rtl::TStringStream out;
    EXPECT_EQ(ini.ReadBinaryStream("S", "B", out), 3);
    EXPECT_EQ(out.DataString(), std::string("\x00\x7F\xFF", 3));
    // Bad values: "ABC" has an odd number of digits, and "0G" and "zz" contain non-hex characters.
    // Each one makes ReadBinaryStream return 0 and write nothing into the stream.
    for (const char* bad : {"ABC", "0G", "zz"}) {
        ini.WriteString("S", "Bad", bad);
        rtl::TStringStream none;
        EXPECT_EQ(ini.ReadBinaryStream("S", "Bad", none), 0) << bad;
        EXPECT_EQ(none.DataString(), "") << bad;
    }
}

} // namespace

namespace {

TEST(FileModules, XmlDocumentBuiltSavedAndLoaded)
{
    auto s = ModuleScript();
    s->AddVariable("Out", "String", Variant(std::string()));
    // Trace: AddItem moves Own under page, so page's first child is band and band's first child is
    // memo. memo.Parent.Parent is page, and Find('band') is 0. The property value 'a<b' survives
    // saving and loading. Data is read from D, not from the loaded copy E. Own.Root gives D's root
    // 'report', because Own now belongs to D's tree.
    auto r = CompileAndRun(*s,
                           "var D, E: TqsXMLDocument; M: TMemoryStream; I, Own: TqsXMLItem;\n"
                           "begin\n"
                           "  D := TqsXMLDocument.Create;\n"
                           "  D.Root.Name := 'report';\n"
                           "  I := D.Root.Add;\n"
                           "  I.Name := 'page'; I.Prop['n'] := 'a<b'; I.Data := 42;\n"
                           "  Own := TqsXMLItem.Create;\n"
                           "  Own.Name := 'band';\n"
                           "  Own.Add.Name := 'memo';\n"
                           "  I.AddItem(Own);\n"
                           "  M := TMemoryStream.Create;\n"
                           "  D.SaveToStream(M);\n"
                           "  M.Position := 0;\n"
                           "  E := TqsXMLDocument.Create;\n"
                           "  E.LoadFromStream(M);\n"
                           "  I := E.Root.FindItem('page');\n"
                           "  Out := E.Root.Name + ';' + IntToStr(E.Root.Count) + ';' + I.Prop['n'] + ';' + I[0].Name + ';' +\n"
                           "         I[0][0].Name + ';' + I[0][0].Parent.Parent.Name + ';' + IntToStr(I.Find('band')) + ';' +\n"
                           "         IntToStr(D.Root[0].Data) + ';' + Own.Root.Name;\n"
                           "  D.Free; E.Free; M.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "report;1;a<b;band;memo;page;0;42;report");
}

TEST(FileModules, XmlItemsNeverOutliveTheirTree)
{
    struct TCase { const char* Name; const char* Body; const char* Error; };
    for (TCase c : {TCase{"cycle", "I := T.Add; I.AddItem(T);", "An XML item cannot be put below itself"},
                    TCase{"document root", "I := TqsXMLItem.Create; I.AddItem(D.Root);", "The root of a document cannot be moved"},
                    // A view of a cleared subtree is gone; using it is an error.
                    TCase{"cleared", "I := T.Add; I.Add; T.Clear; I.Name := 'x'; Out := IntToStr(T.Count);",
                          "Object is nil or freed: Name"},
                    // A view of a freed tree is gone with it.
                    TCase{"freed", "I := T.Add; T.Free; T := nil; I.Name := 'x'; Out := 'done';",
                          "Object is nil or freed: Name"},
                    TCase{"kept", "I := T.Add; I.Name := 'x'; Out := I.Name;", ""}}) {
        auto s = ModuleScript();
        s->AddVariable("Out", "String", Variant(std::string()));
        auto r = CompileAndRun(*s, std::string("var T, I: TqsXMLItem; D: TqsXMLDocument;\nbegin\n"
                                               "  T := TqsXMLItem.Create; D := TqsXMLDocument.Create;\n  ") +
                                       c.Body + "\nend.");
        ASSERT_TRUE(r.Compiled) << c.Name << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        // An empty Error is found at position 0 of any string, so this check always passes for the
        // "kept" case. The next line then requires that no error occurred at all.
        EXPECT_NE(r.RuntimeError.find(c.Error), std::string::npos) << c.Name << ": " << r.RuntimeError;
        if (!*c.Error) { EXPECT_EQ(r.RuntimeError, "") << c.Name; }
    }
}

// Objects in expressions: compared with "=" but not ordered; "is" holds
// for the object's class and its ancestors.
TEST(ObjectOperands, EqualityAndIs)
{
    auto s = ModuleScript();
    rtl::TStringList obj;
    s->AddObject("O", &obj);
    s->AddVariable("Out", "String", Variant(std::string()));
    // The same object is compared with itself. A TStringList is TStrings and TObject as well, so
    // both "is" tests hold.
    auto r = CompileAndRun(*s, "begin if O = O then Out := 'eq'; if O is TObject then Out := Out + ',obj';"
                               " if O is TStrings then Out := Out + ',strings' end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*s, "Out"), "eq,obj,strings");
    // A separate script, because the first one has already compiled a different text. O is bound
    // to the same host object.
    auto ordered = ModuleScript();
    ordered->AddObject("O", &obj);
    r = CompileAndRun(*ordered, "var b: Boolean; begin b := O < O end.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_NE(r.ErrorMsg.find("Incompatible types"), std::string::npos) << r.ErrorMsg;
}

} // namespace

// A save a script makes into the file named F; the script's error raises.
tectest::TSaveRoutine SavedByScript(std::string name, std::string body)
{
    // The lambda owns the moved body text. Each call builds a fresh script with F bound to the
    // target path and throws if the script fails to compile or raises, so the caller sees a failed
    // save.
    return {std::move(name), [body = std::move(body)](const std::string& f) {
                auto s = ModuleScript();
                s->AddVariable("F", "String", Variant(f));
                const TRun r = CompileAndRun(*s, body);
                if (!r.Compiled) throw std::runtime_error("not compiled: " + r.ErrorMsg);
                if (!r.RuntimeError.empty()) throw std::runtime_error(r.RuntimeError);
            }};
}

// A document, list, stream or settings file saved over a file and cut off
// part-way by a failing write, by the program or by a script: the file saved
// before keeps its bytes and nothing is left beside it.
TEST(FileModules, AFailedSaveKeepsTheEarlierFile)
{
    // A shared script prefix: it opens the main block and fills L with 40 lines. Each script below
    // appends its own save and 'end.'.
    const std::string fill = "var L: TStringList; i: Integer;\n"
                             "begin\n"
                             "  L := TStringList.Create;\n"
                             "  for i := 1 to 40 do L.Add('line ' + IntToStr(i));\n";
    // Each entry is a name and a routine that saves into the path it is given. The first saves
    // from C++, and the others save from scripts through SavedByScript. The last entry writes its
    // file through TIniFile.LoadIniFileFromStream, with '[section]' inserted so the 40 lines form
    // one section.
    tectest::ExpectSavesNeverDestroy({
        {"TqsXMLDocument::SaveToFile",
         [&](const std::string& f) {
             qs::TqsXMLDocument doc;
             doc.Root()->SetName("root");
             for (int i = 0; i < 20; ++i) doc.Root()->Add()->SetName("item");
             doc.SaveToFile(f);
         }},
        SavedByScript("script TStringList.SaveToFile", fill + "  L.SaveToFile(F); L.Free;\nend."),
        SavedByScript("script TMemoryStream.SaveToFile",
                      "var M: TMemoryStream;\n" + fill +
                          "  M := TMemoryStream.Create; L.SaveToStream(M); M.SaveToFile(F); M.Free; L.Free;\nend."),
        SavedByScript("script TqsXMLDocument.SaveToFile",
                      "var D: TqsXMLDocument; i: Integer;\n"
                      "begin\n"
                      "  D := TqsXMLDocument.Create; D.Root.Name := 'root';\n"
                      "  for i := 1 to 20 do D.Root.Add.Name := 'item';\n"
                      "  D.SaveToFile(F); D.Free;\n"
                      "end."),
        SavedByScript("script TIniFile.LoadIniFileFromStream",
                      "var M: TMemoryStream; Ini: TIniFile;\n" + fill +
                          "  L.Insert(0, '[section]');\n"
                          "  M := TMemoryStream.Create; L.SaveToStream(M); M.Position := 0;\n"
                          "  Ini := TIniFile.Create(F); Ini.LoadIniFileFromStream(M); Ini.Free; M.Free; L.Free;\n"
                          "end."),
    });
}

} // namespace file_modules_test
