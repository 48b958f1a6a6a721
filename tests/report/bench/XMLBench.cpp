// Writing and reading a report XML document of 500,000 items (about 50 MB)
// through a file; prints the times, never fails.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrXML.h"
#include "tests/common/BenchMode.h"

// The item count comes from tectest::BenchSize with 500000 and 5000; the printed line shows which
// was used.
int main(int, char**)
{
    using Clock = std::chrono::steady_clock;
    const int kItems = tectest::BenchSize(500000, 5000);
    qlr::TqlrXMLDocument doc;
    doc.Root()->SetName("preparedreport");
    for (int i = 0; i < kItems; ++i) {
        qlr::TqlrXMLItem* item = doc.Root()->Add();
        item->SetName("b");
        // Each item's text is attribute text built from its index: l cycles through 0 to 799 by i
        // % 800, so item 1234 gets l="434", while x and u carry the full index, so no two items
        // have the same text.
        item->SetText("l=\"" + std::to_string(i % 800) + "\" t=\"120.5\" w=\"300\" h=\"18\" x=\"Memo" +
                      std::to_string(i) + "\" u=\"Sum &#38; total of page " + std::to_string(i) + "\" f=\"Arial,10\"");
    }
    std::string file = rtl::CreateTempFile("", "qlbench");
    auto t0 = Clock::now();
    {
        rtl::TFileStream out(file, rtl::fmCreate);
        doc.SaveToStream(out);
    }
    auto t1 = Clock::now();
    qlr::TqlrXMLDocument back;
    {
        rtl::TFileStream in(file, rtl::fmOpenRead);
        back.LoadFromStream(in);
    }
    auto t2 = Clock::now();
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // The count read back from the root is printed beside kItems, so a reader that drops items
    // shows in the line; FileSize / 1e6 gives decimal megabytes.
    std::printf("%d items, %.1f MB: write %.0f ms, read %.0f ms (%d items read)\n", kItems,
                rtl::FileSize(file) / 1e6, ms(t1 - t0), ms(t2 - t1), back.Root()->Count());
    rtl::DeleteFile(file);
    return 0;
}
