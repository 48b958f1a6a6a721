// Helpers of the PDF export tests: a shell command's output, a fixed clock
// and identifier for reproducible files, a scratch folder, the cross-reference
// check, qpdf's structural check and a one-band report to export.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "report/qlrClass.h"
#include "reportout/qlrExportPDF.h"

namespace pdftest {

using namespace qlr;
namespace fs = std::filesystem;

struct Output {
    int code = -1;
    std::string text;
};

inline Output Shell(const std::string& cmd)
{
    Output o;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return o;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.text.append(buf, n);
    const int status = pclose(p);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

inline bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A fixed clock and identifier, so that every export is reproducible.
struct StandIns {
    StandIns()
    {
        TqlrPDFExport::SetClock([] { return std::array<int, 6>{2026, 3, 14, 9, 5, 7}; });
        TqlrPDFExport::SetGuidSource([] { return std::string("{01234567-89AB-CDEF-0123-456789ABCDEF}"); });
    }
    ~StandIns()
    {
        TqlrPDFExport::SetClock(nullptr);
        TqlrPDFExport::SetGuidSource(nullptr);
    }
};

inline fs::path TempDir(const std::string& name)
{
    fs::path d = fs::temp_directory_path() / ("tec_pdf_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

inline std::string ReadFile(const fs::path& p)
{
    std::string s;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Checks the cross-reference table of a whole file: 20-byte lines, offsets
// on "N 0 obj", /Size one more than the objects.  Returns the object count.
inline int CheckXRef(const std::string& pdf)
{
    const std::size_t sx = pdf.rfind("startxref\r\n");
    EXPECT_NE(sx, std::string::npos);
    const long long at = std::stoll(pdf.substr(sx + 11));
    EXPECT_EQ(pdf.compare(static_cast<std::size_t>(at), 6, "xref\r\n"), 0);
    std::size_t pos = static_cast<std::size_t>(at) + 6;
    const std::size_t eol = pdf.find("\r\n", pos);
    const int count = std::stoi(pdf.substr(pos + 2, eol - pos - 2));
    pos = eol + 2;
    EXPECT_EQ(pdf.substr(pos, 20), "0000000000 65535 f\r\n");
    for (int n = 1; n < count; ++n) {
        const std::string line = pdf.substr(pos + 20 * static_cast<std::size_t>(n), 20);
        EXPECT_EQ(line.substr(10), " 00000 n\r\n") << "xref line " << n;
        const long long off = std::stoll(line.substr(0, 10));
        const std::string head = std::to_string(n) + " 0 obj";
        EXPECT_EQ(pdf.compare(static_cast<std::size_t>(off), head.size(), head), 0) << "object " << n;
    }
    EXPECT_NE(pdf.find("/Size " + std::to_string(count) + "\r\n"), std::string::npos);
    return count - 1;
}

// qpdf's structural check: 0 is clean, 2 errors, 3 warnings (none expected).
inline void ExpectQpdfClean(const fs::path& file, const std::string& password = "")
{
    if (!Have("qpdf")) return;
    const std::string pw = password.empty() ? "" : " --password=" + password;
    const Output o = Shell("qpdf --check" + pw + " '" + file.string() + "'");
    EXPECT_EQ(o.code, 0) << o.text;
}

// A report with one title band; memos, lines, shapes and pictures are added
// by the tests, then the engine prepares it.
struct PdfReport {
    TqlrReport report{nullptr};
    TqlrReportPage* page;
    TqlrBand* band;
    PdfReport()
    {
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        report.ReportOptions()->Name = "Eclipse table";
        page = new TqlrReportPage(&report);
        page->SetName("Page1");
        page->SetPaperSize(9);
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
        band = new TqlrReportTitle(page);
        band->SetName("ReportTitle1");
        band->SetBounds(0, 0, 700, 600);
    }
    TqlrMemoView* Memo(const std::string& text, const std::string& font, int size, long double l, long double t,
                       long double w, long double h, bool bold = false)
    {
        auto* m = new TqlrMemoView(band);
        m->SetName("Memo" + std::to_string(band->Objects().size()));
        m->SetBounds(l, t, w, h);
        m->SetText(text);
        m->Font()->SetName(font);
        m->Font()->SetSize(size);
        if (bold) m->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
        return m;
    }
};

} // namespace pdftest
