// Fuzz target of prepared-report files: the input is loaded as a saved
// prepared report is (whole, then from a stream kept for partial loading,
// each into a fresh report), its first pages are rebuilt and drawn small,
// and what was loaded is saved and loaded again.  A file the reader takes
// must be drawable and savable; its own errors (rtl::Exception) are
// expected, anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrPreviewPages.h"

namespace {

// Use fetches and sizes at most kPagesRebuilt pages of a loaded report and draws only the first
// kPagesDrawn of them, so a file of many pages still costs a bounded number of page rebuilds per
// input.
constexpr int kPagesDrawn = 5;
constexpr int kPagesRebuilt = 50;

void Use(qlr::TqlrPreviewPages* pages)
{
    // One 60x80 bitmap is shared by every drawn page; DrawPage scales each page by 0.1 onto it.
    // For example, a report of 3 pages has all 3 fetched and drawn, and one of 80 pages has 50
    // fetched and 5 drawn.
    gui::TBitmap bmp(60, 80, gui::TPixelFormat::pf24bit);
    for (int i = 0; i < pages->GetCount() && i < kPagesRebuilt; ++i) {
        pages->GetPage(i);
        pages->GetPageSize(i);
        if (i < kPagesDrawn) pages->DrawPage(i, bmp.Canvas(), 0.1L, 0.1L, 0, 0);
    }
}

void Load(const std::string& bytes, bool partial)
{
    // Each call starts from a new report in silent mode, so nothing from the earlier load of the
    // same bytes carries over.
    qlr::TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
    auto* pages = dynamic_cast<qlr::TqlrPreviewPages*>(report.PreviewPages());
    try {
        // The input stream is declared inside the try block, so it lives through Use and the save
        // that follow the load, not only through LoadFromStream.
        rtl::TStringStream in(bytes);
        pages->LoadFromStream(in, partial);
        Use(pages);
        rtl::TMemoryStream saved;
        pages->SaveToStream(saved);
        // Saving moves the memory stream's position to its end; it is set back to the start so the
        // second load reads what was just written.
        saved.SetPosition(0);
        qlr::TqlrReport again(nullptr);
        again.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
        auto* back = dynamic_cast<qlr::TqlrPreviewPages*>(again.PreviewPages());
        // The reload is always whole (false), whatever partial was for the first load, and goes
        // into a second, separate report.
        back->LoadFromStream(saved, false);
        Use(back);
    } catch (const rtl::Exception&) {
    } catch (const std::exception& e) {
        // Other standard exceptions are handed to tecfuzz::RethrowExhaustion; anything not derived
        // from std::exception leaves the target uncaught.
        tecfuzz::RethrowExhaustion(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are copied into a string; an empty input gives an empty string and is still loaded
    // both ways.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Every input is loaded twice, whole and then partially, and the target always returns 0.
    Load(bytes, false);
    Load(bytes, true);
    return 0;
}

// A prepared report around each hostile part, and every number of a small
// one at the extreme values.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><preparedreport>";
    // Every seed ends with these source pages and a dictionary entry m1 for Page0.Memo1, which the
    // m1 elements in the preview pages below refer to.
    const std::string sources =
        "<sourcepages><TqlrReportPage PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
        "<TqlrMemoView Name=\"Memo1\" Left=\"10\" Top=\"20\" Width=\"100\" Height=\"18\" Text=\"Title\"/>"
        "</TqlrReportPage></sourcepages><dictionary><m1 name=\"Page0.Memo1\"/></dictionary>";
    const std::string tail = "</preparedreport>";
    add("deep-page.xml", head + "<previewpages>" + Nest("<page0>", "</page0>", kDeepNesting) + "</previewpages>" +
                             sources + tail);
    add("deep-outline.xml", head + "<previewpages><page0/></previewpages>" + sources + "<outline>" +
                                Nest("<item text=\"a\" page=\"0\" top=\"0\">", "</item>", kDeepNesting) +
                                "</outline>" + tail);
    // many-pages holds kManyItems / 10 pages of one m1 each, and many-objects holds kManyItems m1
    // elements in a single page.
    add("many-pages.xml", head + "<previewpages>" + Repeat("<page0><m1 u=\"x\"/></page0>", kManyItems / 10) +
                              "</previewpages>" + sources + tail);
    add("many-objects.xml", head + "<previewpages><page0>" + Repeat("<m1 u=\"x\"/>", kManyItems) +
                                "</page0></previewpages>" + sources + tail);
    add("many-anchors.xml", head + "<previewpages><page0/></previewpages>" + sources + "<anchors>" +
                                Repeat("<item text=\"a\" page=\"0\" top=\"1\"/>", kManyItems) + "</anchors>" + tail);
    add("many-dictionary.xml", head + "<previewpages><page0><m1/></page0></previewpages>" + sources +
                                   "<dictionary>" + Repeat("<m1 name=\"Page0.Memo1\"/>", kManyItems) + "</dictionary>" + tail);
    add("huge-text.xml", head + "<previewpages><page0><m1 u=\"" + std::string(kHugeToken, 'x') +
                             "\"/></page0></previewpages>" + sources + tail);
    add("huge-picture.xml", head + "<previewpages><page0/></previewpages>" + sources +
                                "<picturecache><item stream=\"" + Repeat("FF", kHugeToken / 16) +
                                "\"/></picturecache>" + tail);
    // A small prepared report in which every number is set: an object on page 0, a page with
    // margins and a rotated memo, report options, an outline to page 1, an anchor and two logical
    // page numbers.
    const std::string numbers =
        head +
        "<previewpages><page0><m1 l=\"10\" t=\"60\" w=\"100\" h=\"18\" u=\"x\"/></page0>"
        "<TqlrReportPage PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\">"
        "<TqlrMemoView Left=\"1\" Top=\"2\" Width=\"30\" Height=\"10\" Frame.Width=\"2\" Rotation=\"90\" Text=\"w\"/>"
        "</TqlrReportPage></previewpages>" + sources +
        "<report><TqlrReport DotMatrixReport=\"0\" PreviewOptions.OutlineVisible=\"1\""
        " PreviewOptions.OutlineWidth=\"150\" ReportOptions.Name=\"n\"/></report>"
        "<outline><item text=\"a\" page=\"1\" top=\"20\"/></outline><anchors><item text=\"b\" page=\"0\" top=\"3\"/></anchors>"
        "<logicalpagenumbers><page n=\"1\"/><page n=\"2\"/></logicalpagenumbers>" + tail;
    add("numbers.xml", numbers);
    // The same text is also passed to AddNumberVariants under the name numbers.xml.
    AddNumberVariants(add, "numbers.xml", numbers);
}
