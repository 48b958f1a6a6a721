// An heir read while a template of its parent chain cannot be loaded: what
// it keeps on that template's objects is unread, whichever reader read it,
// and no writer takes it until it is read whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace {

// top.xml: Page1 > B1 > Memo1 "parent".  With a middle level, mid.xml
// inherits it and adds PMemo under B1.  heir.xml inherits the lowest of
// them: Memo1 changed, its own memo Own under B1.  Returns the heir's form
// data, written while the whole chain was there.
std::string WriteUnreadChain(const std::string& dir, bool middle)
{
    {
        TqlrReport top(nullptr);
        auto* page = new TqlrReportPage(&top);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("B1");
        band->SetBounds(0, 10, 500, 80);
        AddMemo(band, "Memo1", "parent");
        top.SaveToFile(dir + "top.xml");
    }
    if (middle) {
        TqlrReport mid(nullptr);
        mid.SetParentReport(dir + "top.xml");
        AddMemo(mid.FindObject("B1"), "PMemo", "middle's own");
        mid.SaveToFile(dir + "mid.xml");
    }
    TqlrReport heir(nullptr);
    heir.SetParentReport(dir + (middle ? "mid.xml" : "top.xml"));
    dynamic_cast<TqlrMemoView*>(heir.FindObject("Memo1"))->SetText("heir's change");
    AddMemo(heir.FindObject("B1"), "Own", "heir's own");
    heir.SaveToFile(dir + "heir.xml");
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &heir);
    return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

// The message a writer raises, "" when it wrote.
std::string Refusal(const std::function<void()>& write)
{
    try {
        write();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// Read by its file, by a stream of its file (a relative parent name cannot
// be found without a file name), or by its form data, with its parent or
// its parent's parent missing: the report is marked unread, no object is
// said to be gone, and every writer refuses it naming the file missing,
// writing nothing.  Once the chain is back the heir opens whole.  (A file
// whose parent's parent is missing is not opened at all.)
TEST(HeirParentUnread, EveryWriterRefusesAnHeirReadWithoutItsChain)
{
    const struct {
        const char* What;
        bool Middle;
    } chains[] = {{"parent missing", false}, {"parent's parent missing", true}};
    const struct {
        const char* What;
        std::function<void(TqlrReport&, const std::string& dir, const std::string& form)> Read;
        // The missing file the refusal names; nullptr: top.xml by its full name.
        std::function<std::string(bool middle)> Missing;
    } readers[] = {
        {"template file", [](TqlrReport& r, const std::string& dir, const std::string&) { r.LoadFromFile(dir + "heir.xml"); },
         nullptr},
        {"stream of the file",
         [](TqlrReport& r, const std::string& dir, const std::string&) {
             rtl::TFileStream in(dir + "heir.xml", rtl::fmOpenRead);
             r.LoadFromStream(in);
         },
         [](bool middle) { return std::string(middle ? "mid.xml" : "top.xml"); }},
        {"form data",
         [](TqlrReport& r, const std::string&, const std::string& form) {
             rtl::TStringStream in(form);
             rtl::ReadComponentFromStream(in, &r);
         },
         nullptr},
    };
    for (const auto& chain : chains)
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(chain.What) + ", " + reader.What);
            TempFolder dir;
            const std::string form = WriteUnreadChain(dir.Path, chain.Middle);
            const std::string saved = rtl::ReadFileBytes(dir.Path + "heir.xml");
            std::filesystem::rename(dir.Path + "top.xml", dir.Path + "top.off");
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            reader.Read(r, dir.Path, form);
            // A template file whose parent is read but not its parent's
            // parent is refused whole: nothing of it is opened.
            if (chain.Middle && std::string(reader.What) == "template file") {
                EXPECT_FALSE(r.ParentObjectsUnread());
                EXPECT_EQ(r.FindObject("Own"), nullptr);
                EXPECT_EQ(r.FileName(), "");
                EXPECT_NE(r.Errors()->Text().find(dir.Path + "top.xml"), std::string::npos) << r.Errors()->Text();
                continue;
            }
            EXPECT_TRUE(r.ParentObjectsUnread()) << r.Errors()->Text();
            EXPECT_EQ(r.Errors()->Text().find("gone"), std::string::npos) << r.Errors()->Text();
            EXPECT_EQ(r.Errors()->Text().find("no longer holds"), std::string::npos) << r.Errors()->Text();

            const std::string missing = reader.Missing ? reader.Missing(chain.Middle) : dir.Path + "top.xml";
            rtl::TMemoryStream out;
            TqlrReport other(nullptr);
            other.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            const struct {
                const char* What;
                std::function<void()> Write;
            } writers[] = {
                {"file by its own name", [&] { r.SaveToFile(dir.Path + "heir.xml"); }},
                {"file by another name", [&] { r.SaveToFile(dir.Path + "copy.xml"); }},
                {"stream", [&] { r.SaveToStream(out); }},
                {"form data", [&] { rtl::WriteComponentToStream(out, &r); }},
                {"a copy into another report", [&] { other.AssignAll(&r); }},
            };
            for (const auto& w : writers) {
                SCOPED_TRACE(w.What);
                const std::string refusal = Refusal(w.Write);
                EXPECT_NE(refusal.find("cannot be saved"), std::string::npos) << refusal;
                EXPECT_NE(refusal.find("\"" + missing + "\""), std::string::npos) << refusal;
            }
            EXPECT_EQ(out.Size(), 0);
            EXPECT_FALSE(rtl::FileExists(dir.Path + "copy.xml"));
            EXPECT_EQ(rtl::ReadFileBytes(dir.Path + "heir.xml"), saved);

            std::filesystem::rename(dir.Path + "top.off", dir.Path + "top.xml");
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(back.LoadFromFile(dir.Path + "heir.xml"));
            EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
            EXPECT_EQ(TextOf(back, "Memo1"), "heir's change");
            EXPECT_EQ(TextOf(back, "Own"), "heir's own");
            EXPECT_EQ(TextOf(back, "PMemo"), chain.Middle ? "middle's own" : "<none>");
        }
}
