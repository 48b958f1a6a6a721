// What script routines keep between calls, and what built-ins and index
// writes do to the variables they are handed.
#include <gtest/gtest.h>

#include "FileModulesTestUtil.h"
#include "ScriptTestUtil.h"
#include "script/qs_iexpression.h"

using namespace qstest;

namespace routinevalues {

std::string RunRoutineScript(const std::string& lang, const std::string& text)
{
    auto s = NewScript(lang);
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(*s, "Out");
}

struct TLangCase {
    const char* Lang;
    const char* Text;
    const char* Out;
};

void ExpectRoutineOut(const TLangCase& c)
{
    EXPECT_EQ(RunRoutineScript(c.Lang, c.Text), c.Out) << c.Lang << ":\n" << c.Text;
}

} // namespace routinevalues

using namespace routinevalues;

// A text cut by Delete to its end or by SetLength kept the room of the
// whole text: 200 texts of 1 MB cut to ten characters held 200 MB.
TEST(CutTexts, HoldOnlyAboutTheirLength)
{
    const char* cuts[] = {"s := big + IntToStr(i); Delete(s, 11, Length(s));",
                          "s := big + IntToStr(i); SetLength(s, 10);",
                          "s := big; Delete(s, 11, Length(s));"};
    for (const char* cut : cuts) {
        const std::string text = std::string("var s, big: String; a: Variant; i, kept: Integer;\n"
                                             "begin a := VarArrayCreate([0, 199], 12);\n"
                                             "  big := 'abcdefghij'; for i := 1 to 17 do big := big + big;\n"
                                             "  try for i := 0 to 199 do begin ") +
                                 cut +
                                 " a[i] := s; kept := kept + 1; end;\n"
                                 "  except end;\n"
                                 "  Out := IntToStr(kept) + ' ' + a[199]; end.";
        TValueBudget budget(int64_t{24} << 20);
        EXPECT_EQ(RunRoutineScript("PascalScript", text), "200 abcdefghij") << cut;
    }
}
