// A 500-page report in five scripts exported to PDF the way the program
// does (protected, compressed, with every option of the dialog set), read
// back with qpdf and poppler's tools; the times are reported.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "reportout/qlrExportPDF.h"

using namespace qlr;
namespace fs = std::filesystem;

namespace {

// Runs cmd through the shell with stderr folded into stdout and returns everything printed. When
// code is given it gets the exit status, or -1 if the process did not exit normally. If popen
// fails, the result is empty and code is left as the caller set it.
std::string Sh(const std::string& cmd, int* code = nullptr)
{
    std::string text;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return text;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

// True when the shell's command -v finds the tool. Its output is thrown away, so only the exit
// status decides.
bool Tool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Turns a steady_clock interval into fractional milliseconds for the printed figures.
double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Rows of an eclipse table: a row number, a Greek, a Cyrillic, a Chinese
// and a Hebrew place name, one bold column.
struct LargeReport {
    TqlrReport report{nullptr};
    TqlrReportPage* page;
    // Builds one page holding a single master data band of rows records, each printed as six memos
    // side by side in Arial 10. Only the third memo is bold and only the fifth reads right to
    // left.
    explicit LargeReport(int rows)
    {
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        report.ReportOptions()->Name = "Eclipse table";
        page = new TqlrReportPage(&report);
        page->SetName("Page1");
        page->SetPaperSize(9);
        // Member-function pointers let one loop set all four margins to 10.
        for (auto set : {&TqlrReportPage::SetLeftMargin, &TqlrReportPage::SetRightMargin,
                         &TqlrReportPage::SetTopMargin, &TqlrReportPage::SetBottomMargin})
            (page->*set)(10);
        page->SetColor(gui::TColor(0xE0F0FF));
        auto* data = new TqlrMasterData(page);
        data->SetName("MasterData1");
        data->SetBounds(0, 0, 700, 40);
        data->SetRowCount(rows);
        // k numbers the memos Memo1 to Memo6 in creation order; each memo is a 20-high strip at
        // the given left and width inside the 40-high band.
        int k = 0;
        auto memo = [&](const std::string& text, long double left, long double width, bool bold = false) {
            auto* m = new TqlrMemoView(data);
            m->SetName("Memo" + std::to_string(++k));
            m->SetBounds(left, 0, width, 20);
            m->SetText(text);
            m->Font()->SetName("Arial");
            m->Font()->SetSize(10);
            if (bold) m->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
            return m;
        };
        // The test expects [Line] to be filled in per record, so the last page must show "Row
        // 13000".
        memo("Row [Line]", 0, 90);
        memo("\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 95, 110);                  // Athens
        memo("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", 210, 110, true);   // Moscow
        memo("\xE5\x8C\x97\xE4\xBA\xAC", 325, 80);                                  // Beijing
        memo("\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D", 410, 120)  // Jerusalem
            ->SetRTLReading(true);
        memo("C1 12:34:56.7 UT", 535, 150);
    }
};

} // namespace

TEST(PdfLarge, FiveHundredPagesWithEveryOptionReadBack)
{
    if (!Tool("qpdf") || !Tool("pdfinfo") || !Tool("pdftotext") || !Tool("pdffonts"))
        GTEST_SKIP() << "qpdf or poppler tools missing";
    const fs::path dir = fs::temp_directory_path() / ("tec_pdf_large_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // 13000 rows against the check below (rows / 26 = 500) means the test requires no more than 26
    // records per page.
    const int rows = 13000;
    LargeReport r(rows);
    // t0 to t1 times PrepareReport alone and t2 to t3 times Export alone, so setting the filter's
    // options counts in neither figure.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.report.PrepareReport());
    const auto t1 = std::chrono::steady_clock::now();
    const int pages = r.report.PreviewPages()->GetCount();
    ASSERT_GE(pages, rows / 26);

    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    // Both off so Export runs with no window to answer.
    pdf.ShowDialog = false;
    pdf.ShowProgress = false;
    pdf.FileName = (dir / "large.pdf").string();
    // The user password opens the file for pdfinfo, pdffonts and pdftotext; the owner password is
    // what qpdf uses to check and decrypt it.
    pdf.UserPassword = "moon";
    pdf.OwnerPassword = "sun";
    // Only printing and copying are allowed, which pdfinfo must report as print:yes copy:yes
    // change:no addNotes:no.
    pdf.SetProtectionFlags({TqlrPDFEncBit::ePrint, TqlrPDFEncBit::eCopy});
    pdf.Background = true;   // a page-sized picture on every page
    pdf.HideToolbar = pdf.HideMenubar = pdf.FitWindow = pdf.CenterWindow = true;
    pdf.Title = "Eclipse \xCE\x94T";
    pdf.Keywords = "eclipse";
    const auto t2 = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.report.Export(&pdf));
    const auto t3 = std::chrono::steady_clock::now();
    const auto bytes = fs::file_size(pdf.FileName);
    std::printf("[ FIGURE   ] %d pages prepared in %.0f ms, exported in %.0f ms, %llu bytes\n", pages, Ms(t1 - t0),
                Ms(t3 - t2), static_cast<unsigned long long>(bytes));

    int code = -1;
    // On failure only the first 2000 characters of qpdf's report are shown.
    std::string out = Sh("qpdf --check --password=sun '" + pdf.FileName + "'", &code);
    EXPECT_EQ(code, 0) << out.substr(0, 2000);
    out = Sh("pdfinfo -upw moon '" + pdf.FileName + "'", &code);
    EXPECT_EQ(code, 0) << out;
    // pdfinfo pads its labels to a fixed column, so the searched strings carry those spaces; the
    // page count must equal the prepared count exactly.
    EXPECT_NE(out.find("Pages:           " + std::to_string(pages)), std::string::npos) << out;
    EXPECT_NE(out.find("Encrypted:       yes (print:yes copy:yes change:no addNotes:no algorithm:RC4)"),
              std::string::npos) << out;
    EXPECT_NE(out.find("Eclipse \xCE\x94T"), std::string::npos) << out;
    EXPECT_NE(out.find("Keywords:        eclipse"), std::string::npos) << out;
    // Every font embedded as a subset, with a text map.
    out = Sh("pdffonts -upw moon -l 1 '" + pdf.FileName + "'", &code);
    EXPECT_EQ(code, 0) << out;
    // In pdffonts' emb, sub and uni columns, a row ending in "no" under uni is a font without a
    // text map. The next check rejects a "no" under emb or sub.
    EXPECT_EQ(std::regex_search(out, std::regex(" (no|yes) +(no|yes) +no ")), false) << out;
    EXPECT_EQ(out.find(" no  "), std::string::npos) << out;
    // The last page holds the last rows in every script.
    out = Sh("pdftotext -upw moon -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" +
              pdf.FileName + "' -");
    const std::string lastRow[] = {"Row " + std::to_string(rows), "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
                                   "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xE5\x8C\x97\xE4\xBA\xAC",
                                   "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D"};
    for (const std::string& t : lastRow)
        EXPECT_NE(out.find(t), std::string::npos) << t << " in\n" << out;
    // Viewer preferences reach the catalogue.
    const fs::path qdf = dir / "qdf.pdf";
    // Writes a decrypted copy in QDF form with object streams off, so the catalogue dictionary is
    // plain text that grep can read. The command's output is not checked.
    Sh("qpdf --password=sun --decrypt --qdf --object-streams=disable '" + pdf.FileName + "' '" + qdf.string() + "'");
    // Only the twelve lines after /Type /Catalog are searched; a key printed further down would
    // not be found.
    const std::string q = Sh("grep -a -A12 '/Type /Catalog' '" + qdf.string() + "'");
    // DisplayDocTitle and PrintScaling are expected even though no option set above names them.
    for (const char* e : {"/HideToolbar true", "/HideMenubar true", "/FitWindow true", "/CenterWindow true",
                          "/DisplayDocTitle true", "/PrintScaling /None"})
        EXPECT_NE(q.find(e), std::string::npos) << e << " in\n" << q;
    EXPECT_EQ(q.find("/HideWindowUI"), std::string::npos) << q;
    fs::remove_all(dir);
}
