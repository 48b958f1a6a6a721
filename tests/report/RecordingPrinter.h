// A printer for tests: every call is logged as a line of text, and each
// printed page is kept as a bitmap (the printer's canvas while the page is
// open).  Registered through the report output services together with a
// scripted print dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrOutputServices.h"

namespace qlrtest {

// Page bitmaps take the paper size and Dpi that are current when each one is made, so Width,
// Height and Dpi must be set before BeginPage for a page to get them.
class RecordingPrinter : public qlr::IqlrPrinter {
public:
    std::vector<std::string> Log;
    std::vector<std::unique_ptr<gui::TBitmap>> PageBitmaps;
    // What Initialized reports; set it to false to act as a printer that is not ready.
    bool Valid = true;
    int Dpi = 96;
    // In millimetres: NewBitmap turns them into pixels at Dpi, so 210 by 297 at 96 gives 794 by
    // 1123.
    long double Width = 210, Height = 297;
    long double Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool Initialized() override { return Valid; }
    // Drawing before any BeginPage still gets a canvas, on a page bitmap made here; after that,
    // the canvas is the newest page's.
    gui::TCanvas* Canvas() override
    {
        if (PageBitmaps.empty()) NewBitmap();
        return PageBitmaps.back()->Canvas();
    }
    gui::TPoint DPI() override { return {Dpi, Dpi}; }
    long double PaperWidth() override { return Width; }
    long double PaperHeight() override { return Height; }
    long double LeftMargin() override { return Left; }
    long double TopMargin() override { return Top; }
    long double RightMargin() override { return Right; }
    long double BottomMargin() override { return Bottom; }
    void SetTitle(const std::string& title) override { Log.push_back("Title " + title); }
    void SetFileName(const std::string& fileName) override { Log.push_back("FileName " + fileName); }
    void BeginDoc() override { Log.push_back("BeginDoc"); }
    void BeginPage() override
    {
        Log.push_back("BeginPage");
        NewBitmap();
    }
    void EndPage() override { Log.push_back("EndPage"); }
    void EndDoc() override { Log.push_back("EndDoc"); }
    void Abort() override { Log.push_back("Abort"); }
    // Only paper size 256 with a positive width takes w and h. Landscape swaps a taller page, so
    // 210 by 297 becomes 297 by 210, while portrait never swaps back.
    void SetViewParams(int paperSize, long double w, long double h, gui::TPrinterOrientation o) override
    {
        Log.push_back("SetViewParams " + std::to_string(paperSize));
        if (paperSize == 256 && w > 0) {
            Width = w;
            Height = h;
        }
        if (o == gui::TPrinterOrientation::poLandscape && Width < Height) std::swap(Width, Height);
    }
    // Only logs the parameters, so tests compare the line text.
    void SetPrintParams(int paperSize, long double w, long double h, gui::TPrinterOrientation o, int bin,
                        int duplex, int copies) override
    {
        Log.push_back("SetPrintParams " + std::to_string(paperSize) + " " + rtl::FloatToStr(w) + "x" +
                      rtl::FloatToStr(h) + (o == gui::TPrinterOrientation::poLandscape ? " L" : " P") + " bin " +
                      std::to_string(bin) + " duplex " + std::to_string(duplex) + " copies " +
                      std::to_string(copies));
    }
    // Counts log lines equal to line in full, not lines that merely contain it.
    int Count(const std::string& line) const
    {
        int n = 0;
        for (const auto& l : Log) n += l == line;
        return n;
    }

private:
    // Each page starts white and is marked as a printer canvas.
    void NewBitmap()
    {
        auto bmp = std::make_unique<gui::TBitmap>(static_cast<int>(Width * Dpi / 25.4L + 0.5L),
                                                  static_cast<int>(Height * Dpi / 25.4L + 0.5L));
        bmp->Canvas()->Brush()->SetColor(gui::clWhite);
        bmp->Canvas()->FillRect(gui::Rect(0, 0, bmp->Width(), bmp->Height()));
        bmp->Canvas()->SetPrinterCanvas(true);
        PageBitmaps.push_back(std::move(bmp));
    }
};

class RecordingServices : public qlr::IqlrOutputServices {
public:
    RecordingPrinter ThePrinter;
    bool Printers = true;
    // Returned by ShowPrintDialog as its result; Dialogs counts how often the dialog was shown.
    int DialogResult = 1;
    int Dialogs = 0;
    // The duplex mode the user picks in the print dialog, when set.
    std::optional<qlr::TqlrDuplexMode> DialogDuplex;
    std::vector<std::string> Selected;

    bool InputPassword(std::string&) override { return false; }
    // Only code 9 is known, as 210 by 297; any other code reports no size.
    bool LookupPaperSize(int code, long double& w, long double& h) override
    {
        if (code != 9) return false;
        w = 210;
        h = 297;
        return true;
    }
    qlr::TqlrPrinterDefaults CurrentPrinterDefaults() override { return {}; }
    bool HasPhysicalPrinters() override { return Printers; }
    qlr::IqlrPrinter* Printer() override { return &ThePrinter; }
    void SelectPrinter(const std::string& name) override { Selected.push_back(name); }
    int ShowPrintDialog(qlr::TqlrReport*, qlr::TqlrDuplexMode& duplex) override
    {
        ++Dialogs;
        if (DialogDuplex) duplex = *DialogDuplex;
        return DialogResult;
    }
};

// Registers a RecordingServices for the scope of a test.
struct ServicesScope {
    RecordingServices* Services;
    std::unique_ptr<qlr::IqlrOutputServices> Previous;
    // The raw pointer is taken before ownership moves to the registry, and the service registered
    // before is kept to be put back when the scope ends.
    ServicesScope()
    {
        auto s = std::make_unique<RecordingServices>();
        Services = s.get();
        Previous = qlr::RegisterOutputServices(std::move(s));
    }
    ~ServicesScope() { qlr::RegisterOutputServices(std::move(Previous)); }
    RecordingPrinter& Printer() { return Services->ThePrinter; }
};

} // namespace qlrtest
