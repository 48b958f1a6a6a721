// Helpers of the tests that run scripts with the file modules (lists,
// streams, settings, XML items): a program with an Out text, its outcome,
// and the value budget set for a scope.
#pragma once

#include <memory>
#include <string>

#include "ScriptTestUtil.h"
#include "platform/rtl/Variant.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"

namespace qstest {

inline std::unique_ptr<qs::TqsScript> FileModulesScript(const std::string& lang)
{
    qs::qsRegisterFileModules();
    auto s = NewScript(lang);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    return s;
}

// Out of a script, or what went wrong.
inline std::string RunOut(const std::string& lang, const std::string& text)
{
    auto s = FileModulesScript(lang);
    auto r = CompileAndRun(*s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(*s, "Out");
}

// The budget of the values alive set to what the process holds now plus
// extra bytes, for the life of the object.
class TValueBudget {
public:
    explicit TValueBudget(int64_t extra) : FOld(qs::qsValueBudget()) { qs::qsSetValueBudget(rtl::VariantHeldBytes() + extra); }
    ~TValueBudget() { qs::qsSetValueBudget(FOld); }
    TValueBudget(const TValueBudget&) = delete;
    TValueBudget& operator=(const TValueBudget&) = delete;

private:
    int64_t FOld;
};

} // namespace qstest
