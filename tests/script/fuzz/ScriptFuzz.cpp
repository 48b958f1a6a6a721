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

namespace {

// What the compiler writes as intermediate code for the program; empty
// when it does not compile.
std::string IntermediateCode(int lang, const std::string& program)
{
    static const char* const langs[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    auto s = std::make_unique<qs::TqsScript>(nullptr);
    s->AddRTTI();
    s->SetSyntaxType(langs[lang]);
    s->AddVariable("Out", "Variant", qs::Variant());
    s->SetText(program);
    rtl::TStringStream out;
    try {
        if (!s->Compile() || !s->GetILCode(out)) return {};
    } catch (const rtl::Exception&) {
        return {};
    }
    return out.DataString();
}

} // namespace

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
        // The same program as intermediate code, which the second half
        // reads: mutation seldom builds its layout by itself.
        const std::string il = IntermediateCode(lang, program);
        if (!il.empty()) add(std::string("il-") + files[lang] + ".xml", selector + il);
    }
    // Intermediate code nested as deep as the compiler writes it.
    const std::string deepIl = IntermediateCode(2, Nest("if (Out == '') {\n", "}\n", 3000, "Out = 'x';\n"));
    if (!deepIl.empty()) add("il-deep.xml", std::string(1, '\2') + deepIl);
    add("deep-parens.pas", std::string(1, '\0') + "x := " + Nest("(", ")", kDeepNesting, "1") + ";");
    add("deep-blocks.cpps", std::string(1, '\1') + Nest("{", "}", kDeepNesting));
    add("deep-ifs.vbs", std::string(1, '\3') + Nest("If 1 Then\n", "End If\n", kDeepNesting / 10));
    add("many-statements.js", std::string(1, '\2') + Repeat("x = 1;\n", kManyItems));
    add("huge-string.pas", std::string(1, '\0') + "x := '" + std::string(kHugeToken, 's') + "';");
    add("huge-identifier.pas", std::string(1, '\0') + std::string(64u << 20, 'i') + " := 1;");
}
