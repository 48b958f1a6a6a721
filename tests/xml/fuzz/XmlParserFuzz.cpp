// Fuzz target of the XML reader: the input is parsed as UTF-8 text and as
// file bytes with encoding detection; whatever was read (whole or partial)
// is written in both layouts, read again and copied.  Any crash, leak,
// undefined behaviour or hang is a finding.
#include <cstddef>
#include <cstdint>

#include "XmlFuzzInput.h"
#include "fuzz/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xmlfuzz::RunOne(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

// Depth, width and size far beyond what mutation reaches: 200,000 nested
// elements, a million siblings and attributes, a 300 MB text and name.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    add("deep-elements.xml", Nest("<a>", "</a>", kDeepNesting));
    add("deep-unclosed.xml", Nest("<a>", "", kDeepNesting));
    add("many-children.xml", "<r>" + Repeat("<i/>", kManyItems) + "</r>");
    add("many-attributes.xml", "<r" + Repeat(" a=\"1\"", kManyItems / 10) + "/>");
    add("many-comments.xml", "<r>" + Repeat("<!--c-->", kManyItems) + "</r>");
    add("huge-text.xml", "<r>" + std::string(kHugeToken, 'x') + "</r>");
    add("huge-name.xml", "<" + std::string(kHugeToken, 'n') + "/>");
    AddNumberVariants(add, "numbers.xml", "<r x=\"1.5\" y=\"true\" z=\"3\"><v>12</v><c>&#65;&#x42;</c></r>");
}
