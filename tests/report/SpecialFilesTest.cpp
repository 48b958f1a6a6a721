// Every report reader that opens a file by name, given a pipe with no
// writer (which would hold an open for reading until one comes): each is
// refused at once with a message naming the file, and what the reader
// fills stays as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Files.h"
#include "report/qlrClass.h"
#include "report/qlrClassOptions.h"
#include "report/qlrEngine.h"
#include "report/qlrRes.h"
#include "report/qlrUnicodeUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrWideStrings.h"
#include "report/qlrXML.h"
#include "FifoPeer.h"
#include "OwnedReport.h"
#include "TemplateFixture.h"

using namespace qlr;

namespace specialfilestest {

// What read raises, "(read)" when it raises nothing.
std::string OutcomeOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(read)";
}

} // namespace specialfilestest

TEST(ReportSpecialFiles, EveryReaderRefusesWhatIsNoRegularFile)
{
    using namespace specialfilestest;
    templatefixture::TempFolder dir;
    const struct {
        const char* Reader;
        // Reads the file, and says what the reader holds afterwards.
        std::function<std::string(const std::string&)> Read;
    } readers[] = {
        {"template",
         [](const std::string& f) {
             TqlrReport r(nullptr);
             templatefixture::BuildOwn(r);
             try {
                 r.LoadFromFile(f, true);
             } catch (...) {
                 if (!r.FindObject("Memo1")) throw std::runtime_error("template lost");
                 throw;
             }
             return std::string(r.FindObject("Memo1") ? "kept" : "lost") + " " + r.Errors()->Text();
         }},
        {"heir's parent",
         [](const std::string& f) {
             TqlrReport r(nullptr);
             templatefixture::BuildOwn(r);
             r.SetParentReport(f);
             if (r.Errors()->Count() > 0)
                 throw std::runtime_error(r.Errors()->Text() + (r.FindObject("Memo1") ? "" : " template lost"));
             return std::string(r.FindObject("Memo1") ? "kept" : "lost");
         }},
        {"prepared pages",
         [](const std::string& f) {
             ownedreport::OwnedReport o(2);
             o.report->PrepareReport();
             const int pages = o.report->PreviewPages()->GetCount();
             try {
                 o.report->PreviewPages()->LoadFromFile(f, true);
             } catch (...) {
                 if (o.report->PreviewPages()->GetCount() != pages) throw std::runtime_error("pages lost");
                 throw;
             }
             return std::to_string(o.report->PreviewPages()->GetCount());
         }},
        {"variables",
         [](const std::string& f) {
             TqlrVariables v;
             v.SetVariable("Title", rtl::Variant("kept"));
             try {
                 v.LoadFromFile(f);
             } catch (...) {
                 if (v.GetVariable("Title").AsString() != "kept") throw std::runtime_error("variables lost");
                 throw;
             }
             return std::to_string(v.Count());
         }},
        {"styles",
         [](const std::string& f) {
             TqlrStyles s(nullptr);
             s.LoadFromFile(f);
             return std::to_string(s.Count());
         }},
        {"style sheet",
         [](const std::string& f) {
             TqlrStyleSheet s;
             s.LoadFromFile(f);
             return std::to_string(s.Count());
         }},
        {"language file",
         [](const std::string& f) {
             GetResources().LoadFromFile(f);
             return std::string();
         }},
        {"wide strings",
         [](const std::string& f) {
             TqlrWideStrings s;
             s.LoadFromFile(f);
             return std::to_string(s.Count());
         }},
        {"memo lines",
         [](const std::string& f) {
             TWideStringList s;
             s.LoadFromFile(f);
             return std::to_string(s.Count());
         }},
        {"XML document",
         [](const std::string& f) {
             TqlrXMLDocument d;
             d.LoadFromFile(f);
             return d.Root()->Name();
         }},
        {"picture view's picture",
         [](const std::string& f) {
             TqlrPictureView p(nullptr);
             p.Picture()->LoadFromFile(f);
             return std::string();
         }},
        {"picture view's file link in a run",
         [](const std::string& f) {
             ownedreport::OwnedReport o(1);
             auto* picture = new TqlrPictureView(o.report->FindObject("Rows"));
             picture->SetName("Linked");
             picture->SetBounds(0, 0, 50, 18);
             picture->SetFileLink(f);
             if (!o.report->PrepareReport()) throw std::runtime_error(o.report->Errors()->Text());
             return std::string("run");
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.Reader);
        tectest::TFifoPeer fifo(dir.Path + "pipe.xml");
        ASSERT_TRUE(fifo.Made());
        const std::string outcome = OutcomeOf([&] { r.Read(fifo.Path()); });
        EXPECT_FALSE(fifo.Released()) << "waited for a writer";
        // Refused, naming the file, with what the reader held kept.
        EXPECT_NE(outcome.find("pipe.xml"), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("lost"), std::string::npos) << outcome;
    }
}
