// What a value is decides what it may do: only a value that refers to an
// object reaches one, and a float operation that overflows or has no
// defined result is an error wherever it happens.
#include <gtest/gtest.h>

#include <string>

#include "FileModulesTestUtil.h"

using namespace qstest;

namespace {

std::string Substituted(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// A list holding "secret"; o refers to it, gone to a list freed; v is
// given VALUE, then OP is tried on it.  Out: the error or "done", then the
// list's first line and count.
const char* const kPascalProbe =
    "var sl, g: TStringList; o, v, w, gone: Variant;\n"
    "procedure SetAt(var p: Variant; i: Integer; x: Variant); begin p[i] := x; end;\n"
    "begin\n"
    "  sl := TStringList.Create; sl.Add('secret'); o := sl;\n"
    "  g := TStringList.Create; gone := g; g.Free;\n"
    "  v := VALUE;\n"
    "  try OP; Out := 'done' except Out := ExceptionMessage end;\n"
    "  Out := Out + ' | ' + sl[0] + IntToStr(sl.Count);\n"
    "  sl.Free;\n"
    "end.";

std::string Probe(const std::string& value, const std::string& op)
{
    return RunOut("PascalScript", Substituted(Substituted(kPascalProbe, "VALUE", value), "OP", op));
}

} // namespace

// A number equal to a live object's handle (handles are small integers
// given in turn) was taken for that object: indexing it read the object's
// default property, writing an index or a member into it changed the
// object, and it was accepted where an object is passed.  Only a value
// that refers to an object leads to one; any other value used as an object
// is refused, and the object is left as it was.
TEST(ObjectReferences, OnlyAValueReferringToAnObjectReachesIt)
{
    const char* ops[] = {"w := v[0]",    "v[0] := 'x'",         "SetAt(v, 0, 'x')",        "w := v.Count",
                         "v.Add('x')",   "v.Strings[0] := 'x'", "sl.AddObject('k', v)",    "w := sl.IndexOfObject(v)"};
    struct TValueCase {
        const char* Value;
        const char* Error;   // for every operation; nullptr: any error
        bool AnObjectArgument;   // also taken where an object is passed (as none)
    } values[] = {
        {"o + 0", "Invalid variant operation", false},           // the list's handle as a plain number
        {"o * 1.0", "Invalid variant operation", false},         // and as a Double
        {"o <> 0", "Invalid variant operation", false},          // a Boolean
        {"IntToStr(o + 0)", nullptr, false},                     // a text
        {"Null", nullptr, true},
        {"gone", nullptr, true},                                 // an object freed
    };
    for (const TValueCase& c : values)
        for (const char* op : ops) {
            const std::string out = Probe(c.Value, op);
            const bool argument = std::string(op).find("sl.") != std::string::npos;
            if (argument && c.AnObjectArgument) continue;
            if (c.Error) EXPECT_EQ(out, std::string(c.Error) + " | secret1") << c.Value << ": " << op;
            else EXPECT_NE(out.rfind("done", 0), 0u) << c.Value << ": " << op << " gave " << out;
            EXPECT_NE(out.find(" | secret1"), std::string::npos) << c.Value << ": " << op << " gave " << out;
        }
    // The reference itself reaches the list, as does a number explicitly
    // cast to the list's class.
    EXPECT_EQ(Probe("o", "begin w := v[0]; v[0] := w + '!'; SetAt(v, 0, v[0] + '?'); v.Add('z') end"), "done | secret!?2");
    EXPECT_EQ(Probe("o + 0", "TStringList(v).Add('y')"), "done | secret2");
    EXPECT_EQ(Probe("gone", "w := v.Count"), "Object is nil or freed: Count | secret1");
}

// The same in the other languages: a number indexed, written and given a
// member is refused.
TEST(ObjectReferences, ANumberIsNoObjectInEveryLanguage)
{
    const char* texts[][2] = {
        {"JScript", "var sl, o, v, w; sl = TStringList.Create; sl.Add(\"secret\"); o = sl; v = o + 0;\n"
                    "try { w = v[0]; Out = \"read \" + w; } except { Out = ExceptionMessage; }\n"
                    "try { v[0] = \"x\"; Out = Out + \" wrote\"; } except { Out = Out + \"; \" + ExceptionMessage; }\n"
                    "try { w = v.Count; Out = Out + \" count\"; } except { Out = Out + \"; \" + ExceptionMessage; }\n"
                    "Out = Out + \" | \" + sl[0]; sl.Free;"},
        {"C++Script", "Variant sl, o, v, w;\n{ sl = TStringList.Create; sl.Add(\"secret\"); o = sl; v = o + 0;\n"
                      "try { w = v[0]; Out = \"read \" + w; } except { Out = ExceptionMessage; }\n"
                      "try { v[0] = \"x\"; Out = Out + \" wrote\"; } except { Out = Out + \"; \" + ExceptionMessage; }\n"
                      "try { w = v.Count; Out = Out + \" count\"; } except { Out = Out + \"; \" + ExceptionMessage; }\n"
                      "Out = Out + \" | \" + sl[0]; sl.Free; }"},
        {"BasicScript", "Dim sl, o, v, w\nsl = TStringList.Create\nsl.Add(\"secret\")\no = sl\nv = o + 0\n"
                        "Try\nw = v[0]\nOut = \"read \" & w\nCatch\nOut = ExceptionMessage\nEnd Try\n"
                        "Try\nv[0] = \"x\"\nOut = Out & \" wrote\"\nCatch\nOut = Out & \"; \" & ExceptionMessage\nEnd Try\n"
                        "Try\nw = v.Count\nOut = Out & \" count\"\nCatch\nOut = Out & \"; \" & ExceptionMessage\nEnd Try\n"
                        "Out = Out & \" | \" & sl[0]\nsl.Free\n"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(RunOut(t[0], t[1]),
                  "Invalid variant operation; Invalid variant operation; Invalid variant operation | secret")
            << t[0];
}

// A member of a Variant was bound once, by the class of the first object
// the Variant held: an object of another class later was refused
// ("Invalid class typecast: Count of TStrings called on TList"), and a
// plain number was reported as a freed object.  The member is now the one
// of the object there at each call, and a value that is no object is
// refused as such, in every language.
TEST(ObjectReferences, AVariantMemberIsTheOneOfTheObjectThereNow)
{
    const char* const expected = "0:3 1:1 2:2 3:Invalid variant operation 4:Object is nil or freed: Count "
                                 "5:Object is nil or freed: Count 6:3 | abc";
    const std::string pascal =
        "var sl, g: TStringList; l: TList; d: TqsXMLDocument; v, h, gone: Variant; i: Integer;\n"
        "begin\n"
        "  sl := TStringList.Create; sl.Add('a'); sl.Add('b'); sl.Add('c');\n"
        "  l := TList.Create; l.Add(sl); d := TqsXMLDocument.Create; d.Root.Add; d.Root.Add;\n"
        "  g := TStringList.Create; gone := g; g.Free; h := sl; h := h + 0;\n"
        "  for i := 0 to 6 do begin\n"
        "    case i of 0, 6: v := sl; 1: v := l; 2: v := d.Root; 3: v := h; 4: v := gone; 5: v := Null; end;\n"
        "    try Out := Out + IntToStr(i) + ':' + VarToStr(v.Count) + ' '\n"
        "    except Out := Out + IntToStr(i) + ':' + ExceptionMessage + ' ' end;\n"
        "  end;\n"
        "  v := sl; Out := Out + '| ' + v.Strings[0] + v.Strings[1] + v.Strings[2];\n"
        "  l.Free; d.Free; sl.Free;\n"
        "end.";
    EXPECT_EQ(RunOut("PascalScript", pascal), expected);
    const std::string js =
        "var sl, g, l, d, v, h, gone, i; sl = TStringList.Create; sl.Add(\"a\"); sl.Add(\"b\"); sl.Add(\"c\");\n"
        "l = TList.Create; l.Add(sl); d = TqsXMLDocument.Create; d.Root.Add; d.Root.Add;\n"
        "g = TStringList.Create; gone = g; g.Free; h = sl; h = h + 0; Out = \"\";\n"
        "for (i = 0; i <= 6; i++) {\n"
        "  if (i == 0) v = sl; if (i == 6) v = sl; if (i == 1) v = l; if (i == 2) v = d.Root; if (i == 3) v = h;\n"
        "  if (i == 4) v = gone; if (i == 5) v = null;\n"
        "  try { Out = Out + IntToStr(i) + \":\" + VarToStr(v.Count) + \" \"; }\n"
        "  except { Out = Out + IntToStr(i) + \":\" + ExceptionMessage + \" \"; }\n"
        "}\n"
        "v = sl; Out = Out + \"| \" + v.Strings[0] + v.Strings[1] + v.Strings[2]; l.Free; d.Free; sl.Free;";
    EXPECT_EQ(RunOut("JScript", js), expected);
}

// "+", "-" and "*" gave infinity and NaN without a word, and "/" did for
// a finite quotient too large, where division by zero, Exp, Sqrt and Ln
// raised: one rule now, in every language.  Integers past their range
// still widen, and a result too small to hold is still 0.
TEST(FloatResults, OverflowAndUndefinedResultsRaiseAsTheFunctionsDo)
{
    struct TCase {
        const char* Expr;
        const char* Out;
    } cases[] = {
        {"1e308 * 10", "Floating point overflow"},
        {"1e308 + 1e308", "Floating point overflow"},
        {"-1e308 - 1e308", "Floating point overflow"},
        {"1e300 / 1e-300", "Floating point overflow"},
        {"EncodeDate(2000, 1, 1) * 1e305", "Floating point overflow"},
        {"Exp(1000)", "Floating point overflow"},
        {"1 / 0", "Floating point division by zero"},
        {"0 / 0", "Invalid floating point operation"},
        {"Sqrt(-1)", "Invalid floating point operation"},
        {"1e308 * 1", "1E308"},
        {"1e-300 * 1e-300", "0"},
        {"2147483647 + 1", "2147483648"},
    };
    for (const TCase& c : cases) {
        const std::string e = c.Expr;
        EXPECT_EQ(RunOut("PascalScript", "begin try Out := FloatToStr(" + e + ") except Out := ExceptionMessage end end."), c.Out)
            << e;
        EXPECT_EQ(RunOut("JScript", "try { Out = FloatToStr(" + e + "); } except { Out = ExceptionMessage; }"), c.Out) << e;
    }
}

// A number text beyond the range of a float became infinity on every path
// but StrToFloat: in arithmetic, assignment, FloatToStr, a settings file's
// ReadFloat and a literal.  Each refuses it now as StrToFloat does; texts
// within the range, and those that only lose digits, still read.
TEST(FloatResults, NumberTextsBeyondTheRangeAreRefusedOnEveryPath)
{
    const std::string refused = "'1e400' is not a valid floating point value";
    struct TCase {
        const char* Pascal;
        const char* JScript;
        std::string Out;
    } cases[] = {
        {"v := '1e400'; Out := FloatToStr(v + 0)", "v = \"1e400\"; Out = FloatToStr(v * 1);", refused},
        {"v := '1e400'; d := v; Out := FloatToStr(d)", "v = \"1e400\"; d = v - 0; Out = FloatToStr(d);", refused},
        {"v := '1e400'; Out := FloatToStr(v)", "v = \"1e400\"; Out = FloatToStr(v);", refused},
        {"Out := FloatToStr(StrToFloat('1e400'))", "Out = FloatToStr(StrToFloat(\"1e400\"));", refused},
        {"v := '-1e400'; Out := FloatToStr(v + 0)", "v = \"-1e400\"; Out = FloatToStr(v * 1);",
         "'-1e400' is not a valid floating point value"},
        {"ini := TMemIniFile.Create(''); ini.WriteString('s', 'k', '1e400'); Out := FloatToStr(ini.ReadFloat('s', 'k', 1))",
         "ini = TMemIniFile.Create(\"\"); ini.WriteString(\"s\", \"k\", \"1e400\"); Out = FloatToStr(ini.ReadFloat(\"s\", \"k\", 1));",
         refused},
        {"ini := TMemIniFile.Create(''); ini.WriteString('s', 'k', 'x'); Out := FloatToStr(ini.ReadFloat('s', 'k', 1))",
         "ini = TMemIniFile.Create(\"\"); ini.WriteString(\"s\", \"k\", \"x\"); Out = FloatToStr(ini.ReadFloat(\"s\", \"k\", 1));", "1"},
        {"v := '1e308'; Out := FloatToStr(v + 0)", "v = \"1e308\"; Out = FloatToStr(v * 1);", "1E308"},
        {"v := '1e-400'; Out := FloatToStr(v + 0)", "v = \"1e-400\"; Out = FloatToStr(v * 1);", "0"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RunOut("PascalScript", std::string("var v: Variant; d: Double; ini: TMemIniFile;\nbegin try ") + c.Pascal +
                                             " except Out := ExceptionMessage end end."),
                  c.Out)
            << c.Pascal;
        EXPECT_EQ(RunOut("JScript", std::string("var v, d, ini; try { ") + c.JScript + " } except { Out = ExceptionMessage; }"),
                  c.Out)
            << c.JScript;
    }
    // A literal beyond the range is refused when the script compiles.
    EXPECT_EQ(RunOut("PascalScript", "begin Out := FloatToStr(1e400) end.").rfind("compile error: '1e400' is not a valid", 0), 0u);
    EXPECT_EQ(RunOut("JScript", "Out = FloatToStr(1e999);").rfind("compile error: '1e999' is not a valid", 0), 0u);
    // Beyond the wide float the literal is read into, it became infinity.
    EXPECT_EQ(RunOut("PascalScript", "begin Out := FloatToStr(1e999999) end.").rfind("compile error: '1e999999' is not a valid", 0), 0u);
    EXPECT_EQ(RunOut("PascalScript", "begin Out := FloatToStr(1e308) end."), "1E308");
}
