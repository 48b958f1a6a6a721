#include <gtest/gtest.h>
#include "ScriptTestUtil.h"
#include "script/qs_iclassesrtti.h"
using namespace qstest;
TEST(Probe, Run)
{
    qs::qsRegisterFileModules();
    auto s = NewScript("PascalScript");
    auto r = CompileAndRun(*s, getenv("PROBE"));
    printf("compiled=%d err=%s rt=%s\n", r.Compiled, r.ErrorMsg.c_str(), r.RuntimeError.c_str());
}
