// Fuzz target of report templates: the input is loaded as a user's template
// file is (damage is listed in the report's errors), prepared by the real
// engine under a bounded size, and written again.  The bound is the target's,
// not the reader's: at most kMaxPages prepared pages and kMaxBands printed
// objects, and the report's script runs under a step limit.  A template
// that loads and then crashes, hangs or exhausts memory while it is
// prepared is a finding, as is one that takes longer than the time limit
// to reach the bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "script/qs_iinterpreter.h"

namespace {

constexpr int kMaxPages = 20;
constexpr int kMaxBands = 2000;

void Prepare(qlr::TqlrReport& report)
{
    int pages = 0, printed = 0;
    report.OnProgress = [&pages](qlr::TqlrReport* r, qlr::TqlrProgressType type, int) {
        if (type == qlr::TqlrProgressType::ptRunning && ++pages > kMaxPages) r->SetTerminated(true);
    };
    report.OnBeforePrint = [&printed, &report](qlr::TqlrReportComponent*) {
        if (++printed > kMaxBands) report.SetTerminated(true);
    };
    report.PrepareReport();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qs::SetStepLimit(20000);
    {
        qlr::TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
        try {
            rtl::TStringStream in(std::string(reinterpret_cast<const char*>(data), size));
            report.LoadFromStream(in);
            Prepare(report);
            rtl::TStringStream out;
            report.SaveToStream(out);
        } catch (const rtl::Exception&) {
        } catch (const std::exception& e) {
            tecfuzz::RethrowExhaustion(e);
        }
    }
    qs::SetStepLimit(-1);
    return 0;
}

// A template around each hostile part: nesting, item counts, a huge
// attribute, property data and every number of a real template at the
// extreme values.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
    const std::string page = "<TqlrReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">";
    add("deep-pages.xml", head + "<TqlrReport>" + Nest("<TqlrReportPage>", "</TqlrReportPage>", kDeepNesting) +
                              "</TqlrReport>");
    add("deep-memos.xml", head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"1\">" +
                              Nest("<TqlrMemoView>", "</TqlrMemoView>", kDeepNesting) + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
    add("many-memos.xml", head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"3\">" +
                              Repeat("<TqlrMemoView Width=\"10\" Height=\"10\" Text=\"x\"/>", kManyItems / 10) +
                              "</TqlrMasterData></TqlrReportPage></TqlrReport>");
    add("many-named-memos.xml", [&] {
        std::string s = head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"1\">";
        for (int i = 0; i < 100000; ++i) s += "<TqlrMemoView Name=\"Memo" + std::to_string(i) + "\"/>";
        return s + "</TqlrMasterData></TqlrReportPage></TqlrReport>";
    }());
    add("many-pages.xml", head + "<TqlrReport>" + Repeat("<TqlrReportPage/>", kManyItems / 10) + "</TqlrReport>");
    add("huge-text.xml", head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"1\">" +
                             "<TqlrMemoView Width=\"100\" Height=\"20\" Text=\"" + std::string(kHugeToken, 'x') +
                             "\"/></TqlrMasterData></TqlrReportPage></TqlrReport>");
    add("huge-propdata.xml", head + "<TqlrReport PropData=\"" + Repeat("FF", kHugeToken / 16) + "\"/>");
    add("many-rows.xml", head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"2147483647\">"
                             "<TqlrMemoView Name=\"A\" Width=\"100\" Height=\"20\" Text=\"[Line#]\"/></TqlrMasterData>"
                             "</TqlrReportPage></TqlrReport>");
    // Numeric formats of widths and precisions of gigabytes, one a memo.
    add("hostile-formats.xml", [&] {
        std::string s = head + "<TqlrReport>" + page + "<TqlrMasterData Name=\"M\" Height=\"20\" RowCount=\"2\">";
        int i = 0;
        for (const char* f : {"%999999999f", "%2147483647d", "%.999999999f", "%.2147483647d",
                              "%99999999999999999999d", "%-4097.2n", "%.2147483647x"})
            s += "<TqlrMemoView Name=\"F" + std::to_string(i++) + "\" Width=\"100\" Height=\"20\""
                 " DisplayFormat.Kind=\"1\" DisplayFormat.FormatStr=\"" + f + "\" Text=\"[Line#]\"/>";
        return s + "</TqlrMasterData></TqlrReportPage></TqlrReport>";
    }());
    add("script-loop.xml", head + "<TqlrReport ScriptText.Text=\"begin while True do ; end.\">" + page +
                               "</TqlrReportPage></TqlrReport>");
    const std::string numbers = head +
        "<TqlrReport PrintOptions.Copies=\"2\" ReportOptions.CreateDate=\"46000.5\">"
        "<TqlrReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
        " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" Columns=\"2\" ColumnWidth=\"95\">"
        "<TqlrPageHeader Name=\"H\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\"/>"
        "<TqlrMasterData Name=\"M\" Left=\"0\" Top=\"40\" Width=\"700\" Height=\"20\" RowCount=\"5\" ColumnWidth=\"100\""
        " ColumnGap=\"5\" Columns=\"2\">"
        "<TqlrMemoView Name=\"A\" Left=\"1\" Top=\"2\" Width=\"100\" Height=\"20\" Frame.Width=\"1\" GapX=\"3\""
        " Font.Height=\"-13\" Rotation=\"90\" LineSpacing=\"2\" CharSpacing=\"0\" Text=\"[Line#]\"/>"
        "<TqlrLineView Name=\"L\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"10\" ArrowLength=\"5\" ArrowWidth=\"2\""
        " Diagonal=\"True\" ArrowStart=\"True\" ArrowEnd=\"True\" Frame.Width=\"1\"/>"
        "<TqlrShapeView Name=\"S\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Curve=\"2\"/>"
        "</TqlrMasterData>"
        "<TqlrPageFooter Name=\"F\" Left=\"0\" Top=\"200\" Width=\"700\" Height=\"18\"/>"
        "</TqlrReportPage></TqlrReport>";
    add("numbers.xml", numbers);
    AddNumberVariants(add, "numbers.xml", numbers);
}
