// libFuzzer target: any bytes, compiled and run as a script in one of the
// four languages (chosen by the first byte) under a step limit, and read
// as intermediate code.  Nothing may crash, leak memory errors or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Streams.h"
#include "script/qs_iinterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const char* const langs[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    std::string lang = langs[data[0] % 4];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    qs::SetStepLimit(20000);
    {
        auto s = std::make_unique<qs::TqsScript>(nullptr);
        s->AddRTTI();
        s->SetSyntaxType(lang);
        s->AddVariable("Out", "Variant", qs::Variant());
        s->SetText(text);
        try {
            if (s->Compile()) s->Execute();
        } catch (const rtl::Exception&) {
        }
    }
    {
        auto s = std::make_unique<qs::TqsScript>(nullptr);
        s->AddRTTI();
        rtl::TStringStream st(text);
        try {
            if (s->SetILCode(st)) s->Execute();
        } catch (const rtl::Exception&) {
        }
    }
    qs::SetStepLimit(-1);
    return 0;
}

// The same program in each language after the byte that selects it (its value
// modulo 4: Pascal, C++, JScript, Basic), and nesting, lengths and numbers far
// beyond what mutation reaches.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const char* const files[] = {"equivalent.pas", "equivalent.cpps", "equivalent.js", "equivalent.vbs"};
    for (int lang = 0; lang < 4; ++lang) {
        const std::string selector(1, static_cast<char>(lang));
        const std::string program = ReadTestData(std::string("script/") + files[lang]);
        add(std::string("lang-") + files[lang], selector + program);
        AddNumberVariants(add, std::string("numbers-") + files[lang], selector + program, 16);
    }
    add("deep-parens.pas", std::string(1, '\0') + "x := " + Nest("(", ")", kDeepNesting, "1") + ";");
    add("deep-blocks.cpps", std::string(1, '\1') + Nest("{", "}", kDeepNesting));
    add("deep-ifs.vbs", std::string(1, '\3') + Nest("If 1 Then\n", "End If\n", kDeepNesting / 10));
    add("many-statements.js", std::string(1, '\2') + Repeat("x = 1;\n", kManyItems));
    add("huge-string.pas", std::string(1, '\0') + "x := '" + std::string(kHugeToken, 's') + "';");
    add("huge-identifier.pas", std::string(1, '\0') + std::string(64u << 20, 'i') + " := 1;");
}
