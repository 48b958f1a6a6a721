// The benchmarks' one way to time a script: a PascalScript text in which
// %N stands for the size, compiled outside the time.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "script/qs_iinterpreter.h"

namespace qsbench {

// One case: its name and its text (%N: the size).
struct Case {
    const char* Name;
    const char* Text;
};

// Seconds the run takes, or -1 with the compile or run error shown.
inline double RunScript(std::string text, int n)
{
    for (size_t at; (at = text.find("%N")) != std::string::npos;) text.replace(at, 2, std::to_string(n));
    auto s = std::make_unique<qs::TqsScript>(nullptr);
    s->AddRTTI();
    s->SetSyntaxType("PascalScript");
    s->SetText(text);
    if (!s->Compile()) {
        std::printf("  compile error: %s\n", s->ErrorMsg().c_str());
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        s->Execute();
    } catch (const rtl::Exception& e) {
        std::printf("  run error: %s\n", e.Message().c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace qsbench
