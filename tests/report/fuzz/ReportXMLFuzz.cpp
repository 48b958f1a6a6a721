// Fuzz target of the report XML document and the report serializer: the
// input is read whole and saved and read again, read partially (elements
// marked ld="0" stay on the stream) with every deferred element brought back,
// swapped out and written, and each of its first elements is read by the
// serializer as one component's text onto a report page.  The readers' own
// errors (rtl::Exception) are expected; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"

namespace {

constexpr int kComponentsRead = 100;

using tecfuzz::Guarded;

std::vector<qlr::TqlrXMLItem*> AllItems(qlr::TqlrXMLItem* root)
{
    std::vector<qlr::TqlrXMLItem*> items{root};
    for (std::size_t i = 0; i < items.size(); ++i)
        for (int k = 0; k < items[i]->Count(); ++k) items.push_back(items[i]->Items(k));
    return items;
}

void Whole(const std::string& bytes)
{
    qlr::TqlrXMLDocument doc;
    rtl::TStringStream in(bytes);
    doc.LoadFromStream(in);
    rtl::TStringStream out;
    doc.SaveToStream(out);
    out.SetPosition(0);
    qlr::TqlrXMLDocument back;
    back.LoadFromStream(out);

    qlr::TqlrReport report(nullptr);
    auto* page = new qlr::TqlrReportPage(&report);
    page->SetName("Page1");
    int read = 0;
    for (qlr::TqlrXMLItem* item : AllItems(doc.Root())) {
        if (++read > kComponentsRead) break;
        Guarded([&] {
            qlr::TqlrXMLSerializer serializer(nullptr);
            serializer.ReadComponentStr(page, item->Name() + " " + item->Text(), false);
        });
    }
}

void Partial(const std::string& bytes)
{
    qlr::TqlrXMLDocument doc;
    doc.LoadFromStream(std::make_unique<rtl::TStringStream>(bytes));
    // Deferred elements are brought back in turn; each is swapped out again
    // once its children are known.
    std::vector<qlr::TqlrXMLItem*> stack{doc.Root()};
    while (!stack.empty()) {
        qlr::TqlrXMLItem* item = stack.back();
        stack.pop_back();
        doc.LoadItem(item);
        for (int k = 0; k < item->Count(); ++k) stack.push_back(item->Items(k));
    }
    for (qlr::TqlrXMLItem* item : AllItems(doc.Root()))
        if (item->Unloadable()) {
            doc.UnloadItem(item);
            break;
        }
    rtl::TStringStream out;
    doc.SaveToStream(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Guarded([&] { Whole(bytes); });
    Guarded([&] { Partial(bytes); });
    return 0;
}

// Deferred elements, nesting, counts, huge names and attributes, and the
// numbers of a component text at the extreme values.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
    add("deferred.xml", head + "<r><a ld=\"0\"><b x=\"1\"><c/></b></a><d ld=\"0\"/></r>");
    add("old-format.xml", "<?xml version=\"1.0\"?><r><a ld=\"0\" t=\"\xe9\"><b/></a></r>");
    add("deep.xml", head + Nest("<a ld=\"0\">", "</a>", kDeepNesting));
    add("deep-allowed.xml", head + Nest("<a ld=\"0\">", "</a>", qlr::kXMLMaxDepth));
    add("deep-unclosed.xml", head + Nest("<a>", "", kDeepNesting));
    add("many-deferred.xml", head + "<r>" + Repeat("<a ld=\"0\"><b/></a>", kManyItems / 2) + "</r>");
    add("many-attributes.xml", head + "<TqlrMemoView" + Repeat(" Left=\"1\"", kManyItems) + "/>");
    add("many-entities.xml", head + "<r a=\"" + Repeat("&#65;", kManyItems) + "\"/>");
    add("huge-name.xml", head + "<" + std::string(kHugeToken, 'n') + "/>");
    add("huge-attribute.xml", head + "<r a=\"" + std::string(kHugeToken, 'v') + "\"/>");
    add("huge-comment.xml", head + "<!--" + std::string(kHugeToken, '-') + "><r/>");
    const std::string numbers =
        head + "<r><TqlrMemoView Name=\"M\" l=\"1\" t=\"2\" w=\"30\" h=\"10\" Frame.Width=\"2\" Rotation=\"90\""
               " Font.Height=\"-13\" Color=\"255\" HAlign=\"1\" u=\"&#1234;&#x41;\"/>"
               "<TqlrMasterData RowCount=\"3\" Columns=\"2\" ColumnWidth=\"5.5\"/></r>";
    add("numbers.xml", numbers);
    AddNumberVariants(add, "numbers.xml", numbers);
}
