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
// elements, a million siblings and attributes, a 300 MB text and name (both
// refused on the document's size), a text one byte over the token limit and
// a node over the node limit (refused while reading), and entities that
// expand exponentially.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    add("text-over-token-limit.xml", "<r>" + std::string(xml::cXmlMaxTokenBytes + 1, 't') + "</r>");
    add("attribute-over-token-limit.xml", "<r a='" + std::string(xml::cXmlMaxTokenBytes + 1, 'v') + "'/>");
    add("nodes-over-limit.xml", "<r>" + Repeat("<i/>", static_cast<std::size_t>(xml::cXmlMaxNodes)) + "</r>");
    std::string entities = "<!DOCTYPE r [<!ENTITY e0 \"<a>x</a><a>x</a>\">";
    for (int k = 1; k < 30; ++k)
        entities += "<!ENTITY e" + std::to_string(k) + " \"&e" + std::to_string(k - 1) + ";&e" +
                    std::to_string(k - 1) + ";\">";
    add("entity-expansion.xml", entities + "<!ENTITY big \"" + std::string(1 << 20, 'b') + "\">]><r a=\"" +
                                    Repeat("&big;", 70) + "\">&e29;<x>&e29;</x></r>");
    add("deep-elements.xml", Nest("<a>", "</a>", kDeepNesting));
    add("deep-unclosed.xml", Nest("<a>", "", kDeepNesting));
    add("many-children.xml", "<r>" + Repeat("<i/>", kManyItems) + "</r>");
    add("many-attributes.xml", "<r" + Repeat(" a=\"1\"", kManyItems / 10) + "/>");
    add("many-comments.xml", "<r>" + Repeat("<!--c-->", kManyItems) + "</r>");
    add("huge-text.xml", "<r>" + std::string(kHugeToken, 'x') + "</r>");
    add("huge-name.xml", "<" + std::string(kHugeToken, 'n') + "/>");
    AddNumberVariants(add, "numbers.xml", "<r x=\"1.5\" y=\"true\" z=\"3\"><v>12</v><c>&#65;&#x42;</c></r>");
}
