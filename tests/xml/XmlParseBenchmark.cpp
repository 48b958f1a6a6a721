// Reading and writing a 10 MB document shaped like the application's
// location lists (many elements with typed values, attributes, escaped
// and non-ASCII text).  Run: xml_benchmark
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/Streams.h"
#include "xml/XmlDom.h"
#include "tests/common/BenchMode.h"

namespace {

const std::string& TenMegabytes()
{
    static const std::string text = [] {
        xml::TWideXmlDom doc("LocationList");
        xml::TWideXmlNode* root = doc.Root();
        root->WriteString("Name", "Benchmark list");
        int i = 0;
        while (true) {
            xml::TWideXmlNode* loc = root->NodeNew("Location");
            loc->WriteAttributeInteger("Index", i);
            loc->WriteString("Place", "Saint-\xC3\x89tienne & Z\xC3\xBCrich <" + std::to_string(i) + ">");
            loc->WriteFloat("Latitude", 45.43 + i * 1e-5);
            loc->WriteFloat("Longitude", -4.39 - i * 1e-5);
            loc->WriteInteger("Elevation", 500 + i % 1000);
            loc->WriteFloat("Temperature", 15.5);
            loc->WriteFloat("Pressure", 1013.25);
            loc->WriteInteger("TimeZone", 3600);
            loc->WriteBool("Dst", i % 2 == 0);
            loc->WriteColor("Color", 0x00FF8000);
            if (++i % 1000 == 0 && doc.WriteToString().size() >= 10u * 1024 * 1024) break;
        }
        return doc.WriteToString();
    }();
    return text;
}

// Each iteration parses the shared text into a fresh document. The document is destroyed at the
// end of the iteration's scope, so freeing the previous tree is timed along with the parse.
void BM_ReadFromString(benchmark::State& state)
{
    const std::string& text = TenMegabytes();
    for (auto _ : state) {
        xml::TWideXmlDom doc;
        doc.ReadFromString(text);
        // DoNotOptimize on the root keeps the compiler from dropping the parse as unused work.
        benchmark::DoNotOptimize(doc.Root());
    }
    // Throughput is iterations times the input size. The MB counter reports the input size itself,
    // just over 10.0 because generation overshoots.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

// Times the stream loader on the same text. The three bytes written first are the UTF-8 byte-order
// mark.
void BM_LoadFromStream(benchmark::State& state)
{
    rtl::TMemoryStream bytes;
    bytes.Write("\xEF\xBB\xBF", 3);
    bytes.Write(TenMegabytes().data(), static_cast<int64_t>(TenMegabytes().size()));
    for (auto _ : state) {
        xml::TWideXmlDom doc;
        doc.LoadFromStream(bytes);
        benchmark::DoNotOptimize(doc.Root());
    }
    // The stream's full Size is used here, so the three leading bytes are counted along with the
    // text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.Size());
}

// The tree is parsed once, outside the timed loop. Each iteration only serializes it into a new
// memory stream.
void BM_SaveToStream(benchmark::State& state)
{
    xml::TWideXmlDom doc;
    doc.ReadFromString(TenMegabytes());
    for (auto _ : state) {
        rtl::TMemoryStream out;
        doc.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
    // Throughput is measured against the source text's size, not out.Size(), so it compares
    // directly with the read benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(TenMegabytes().size()));
}

// One element with many children (a long location list), written in the
// readable layout; the argument is the number of children.
void BM_WriteReadableWide(benchmark::State& state)
{
    // The tree is built once per argument value, and only saving is timed. For example,
    // range(0)=10000 gives 10000 Location children, each with one Index attribute.
    xml::TWideXmlDom doc("LocationList");
    for (int64_t i = 0; i < state.range(0); ++i)
        doc.Root()->NodeNew("Location")->WriteAttributeInteger("Index", static_cast<int32_t>(i));
    doc.SetXmlFormat(xml::xfReadable);
    size_t size = 0;
    for (auto _ : state) {
        rtl::TMemoryStream out;
        doc.SaveToStream(out);
        size = static_cast<size_t>(out.Size());
        benchmark::DoNotOptimize(size);
    }
    // The size comes from the last iteration and stays 0 if the loop never ran.
    state.counters["MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}

// The same list read back with a comment after each child, comments dropped.
void BM_ReadDroppingComments(benchmark::State& state)
{
    // The input is built once per argument value. Each child is followed by a comment, so 10000
    // gives 20000 nodes in the text, of which the comments are dropped.
    std::string text = "<LocationList>";
    for (int64_t i = 0; i < state.range(0); ++i) text += "<Location/><!--note-->";
    text += "</LocationList>";
    for (auto _ : state) {
        xml::TWideXmlDom doc;
        // The option is set on each new document before its read, since every iteration starts
        // from a fresh document.
        doc.SetDropCommentsOnParse(true);
        doc.ReadFromString(text);
        benchmark::DoNotOptimize(doc.Root());
    }
}

} // namespace

// The listed numbers are the child counts that the function reads through state.range(0).
TEC_BENCHMARK(BM_WriteReadableWide, 10000, 100000, 258000)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(BM_ReadDroppingComments, 10000, 100000)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(BM_ReadFromString)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(BM_LoadFromStream)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(BM_SaveToStream)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
