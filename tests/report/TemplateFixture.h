// Helpers of the report tests that write templates: a scratch folder, a memo
// added to a band, a small report of its own, a memo's text by name and
// the memo texts of a prepared page.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "report/qlrClass.h"
#include "report/qlrPreviewPages.h"

namespace templatefixture {

using namespace qlr;

// A folder of its own under the temporary folder, removed with what it holds.
struct TempFolder {
    std::string Path;
    TempFolder()
    {
        Path = rtl::IncludeTrailingPathDelimiter(rtl::TempDir()) + "qlrinherit" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "/";
        rtl::ForceDirectories(Path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

// A 100 x 20 memo called name holding text, on parent.
inline TqlrMemoView* AddMemo(TqlrComponent* parent, const std::string& name, const std::string& text)
{
    auto* m = new TqlrMemoView(parent);
    m->SetName(name);
    m->SetText(text);
    m->SetBounds(0, 0, 100, 20);
    return m;
}

// A report of its own: Page1 with a master band holding Memo1 "own" and
// Memo9 "mine".
inline void BuildOwn(TqlrReport& r)
{
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&r);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    AddMemo(band, "Memo1", "own");
    AddMemo(band, "Memo9", "mine");
}

// The text of the memo called name, or "<none>".
inline std::string TextOf(TqlrReport& r, const std::string& name)
{
    auto* m = dynamic_cast<TqlrCustomMemoView*>(r.FindObject(name));
    return m ? m->Text() : std::string("<none>");
}

// The texts of the memos of a prepared page, in order.
inline std::vector<std::string> PreparedTexts(TqlrReport& report, int page)
{
    std::vector<std::string> texts;
    TqlrReportPage* p = report.PreviewPages()->GetPage(page);
    if (!p) return texts;
    for (TqlrComponent* c : p->AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) texts.push_back(m->Text());
    return texts;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& s)
{
    return std::find(texts.begin(), texts.end(), s) != texts.end();
}

} // namespace templatefixture
