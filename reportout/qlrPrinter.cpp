// The paper table, the printer objects and the global printer list.

#include "reportout/qlrPrinter.h"

#include <cmath>
#include <exception>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

// Names carry the size so that every row is distinct and a name picked in a
// list maps back to its code.
const TPaperInfo PaperSizeTable[PAPERCOUNT] = {
    {1, "Letter (8 1/2 x 11 in)", 2159, 2794},
    {2, "Letter Small (8 1/2 x 11 in)", 2159, 2794},
    {3, "Tabloid (11 x 17 in)", 2794, 4318},
    {4, "Ledger (17 x 11 in)", 4318, 2794},
    {5, "Legal (8 1/2 x 14 in)", 2159, 3556},
    {6, "Statement (5 1/2 x 8 1/2 in)", 1397, 2159},
    {7, "Executive (7 1/4 x 10 1/2 in)", 1842, 2667},
    {8, "A3 (297 x 420 mm)", 2970, 4200},
    {9, "A4 (210 x 297 mm)", 2100, 2970},
    {10, "A4 Small (210 x 297 mm)", 2100, 2970},
    {11, "A5 (148 x 210 mm)", 1480, 2100},
    {12, "B4 (JIS) (250 x 354 mm)", 2500, 3540},
    {13, "B5 (JIS) (182 x 257 mm)", 1820, 2570},
    {14, "Folio (8 1/2 x 13 in)", 2159, 3302},
    {15, "Quarto (215 x 275 mm)", 2150, 2750},
    {16, "10 x 14 in", 2540, 3556},
    {17, "11 x 17 in", 2794, 4318},
    {18, "Note (8 1/2 x 11 in)", 2159, 2794},
    {19, "Envelope #9 (3 7/8 x 8 7/8 in)", 984, 2254},
    {20, "Envelope #10 (4 1/8 x 9 1/2 in)", 1048, 2413},
    {21, "Envelope #11 (4 1/2 x 10 3/8 in)", 1143, 2635},
    {22, "Envelope #12 (4 3/4 x 11 in)", 1207, 2794},
    {23, "Envelope #14 (5 x 11 1/2 in)", 1270, 2921},
    {24, "C Size Sheet (17 x 22 in)", 4318, 5588},
    {25, "D Size Sheet (22 x 34 in)", 5588, 8636},
    {26, "E Size Sheet (34 x 44 in)", 8636, 11176},
    {27, "Envelope DL (110 x 220 mm)", 1100, 2200},
    {28, "Envelope C5 (162 x 229 mm)", 1620, 2290},
    {29, "Envelope C3 (324 x 458 mm)", 3240, 4580},
    {30, "Envelope C4 (229 x 324 mm)", 2290, 3240},
    {31, "Envelope C6 (114 x 162 mm)", 1140, 1620},
    {32, "Envelope C65 (114 x 229 mm)", 1140, 2290},
    {33, "Envelope B4 (250 x 353 mm)", 2500, 3530},
    {34, "Envelope B5 (176 x 250 mm)", 1760, 2500},
    {35, "Envelope B6 (176 x 125 mm)", 1760, 1250},
    {36, "Envelope Italy (110 x 230 mm)", 1100, 2300},
    {37, "Envelope Monarch (3 7/8 x 7 1/2 in)", 984, 1905},
    {38, "6 3/4 Envelope (3 5/8 x 6 1/2 in)", 920, 1651},
    {39, "US Std Fanfold (14 7/8 x 11 in)", 3778, 2794},
    {40, "German Std Fanfold (8 1/2 x 12 in)", 2159, 3048},
    {41, "German Legal Fanfold (8 1/2 x 13 in)", 2159, 3302},
    {42, "B4 (ISO) (250 x 353 mm)", 2500, 3530},
    {43, "Japanese Postcard (100 x 148 mm)", 1000, 1480},
    {44, "9 x 11 in", 2286, 2794},
    {45, "10 x 11 in", 2540, 2794},
    {46, "15 x 11 in", 3810, 2794},
    {47, "Envelope Invite (220 x 220 mm)", 2200, 2200},
    {50, "Letter Extra (9 1/4 x 12 in)", 2355, 3048},
    {51, "Legal Extra (9 1/4 x 15 in)", 2355, 3810},
    {52, "Tabloid Extra (11.69 x 18 in)", 2969, 4572},
    {53, "A4 Extra (235 x 322 mm)", 2354, 3223},
    {54, "Letter Transverse (8 1/2 x 11 in)", 2101, 2794},
    {55, "A4 Transverse (210 x 297 mm)", 2100, 2970},
    {56, "Letter Extra Transverse (9 1/4 x 12 in)", 2355, 3048},
    {57, "Super A (227 x 356 mm)", 2270, 3560},
    {58, "Super B (305 x 487 mm)", 3050, 4870},
    {59, "Letter Plus (8 1/2 x 12.69 in)", 2159, 3223},
    {60, "A4 Plus (210 x 330 mm)", 2100, 3300},
    {61, "A5 Transverse (148 x 210 mm)", 1480, 2100},
    {62, "B5 (JIS) Transverse (182 x 257 mm)", 1820, 2570},
    {63, "A3 Extra (322 x 445 mm)", 3220, 4450},
    {64, "A5 Extra (174 x 235 mm)", 1740, 2350},
    {65, "B5 (ISO) Extra (201 x 276 mm)", 2010, 2760},
    {66, "A2 (420 x 594 mm)", 4200, 5940},
    {67, "A3 Transverse (297 x 420 mm)", 2970, 4200},
    {68, "A3 Extra Transverse (322 x 445 mm)", 3220, 4450},
};

// Linear search by code; the table holds tenths of a millimetre, so A4's 2100 x 2970 gives 210 x
// 297 mm. Codes missing from the table, such as 48, 49 and 256, return false and leave width and
// height as they were.
bool LookupPaperSize(int code, long double& width, long double& height)
{
    for (const TPaperInfo& p : PaperSizeTable)
        if (p.Typ == code) {
            width = p.X / 10.0L;
            height = p.Y / 10.0L;
            return true;
        }
    return false;
}

// --- TqlrPrinterCanvas ------------------------------------------------------

TqlrPrinterCanvas::TqlrPrinterCanvas(TqlrCustomPrinter* printer) : FPrinter(printer)
{
    // Text layout and drawing tell a printer's canvas by this flag.
    SetPrinterCanvas(true);
    // The canvas reports each change here, so a font set later is brought to the printer's
    // resolution as well.
    OnChanging = [this](rtl::TObject*) { SyncFontResolution(); };
}

void TqlrPrinterCanvas::SyncFontResolution()
{
    // FSyncing stops the recursion caused by the font changes below raising the same notice again;
    // a DPI of 0 or less means the caps have not been read yet.
    if (FSyncing || FPrinter->FDPI.Y <= 0) return;
    gui::TFont* font = Font();
    if (font->PixelsPerInch() == FPrinter->FDPI.Y) return;
    // FSyncing stays true for the rest of this call.
    rtl::TRestoreOnExit syncing(FSyncing, true);
    // The point size is read before and set again after the resolution change so that the font
    // keeps its point size at the printer's DPI.
    const int size = font->Size();
    font->SetPixelsPerInch(FPrinter->FDPI.Y);
    font->SetSize(size);
}

// --- TqlrCustomPrinter ------------------------------------------------------

TqlrCustomPrinter::TqlrCustomPrinter(const std::string& name, const std::string& port)
    : FName(name), FPort(port), FCanvas(std::make_unique<TqlrPrinterCanvas>(this))
{
    // Every printer's lists start with the custom paper (256) and the default bin (7); Init skips
    // driver entries with those codes to avoid duplicates, and NumberOfName falls back to these
    // first entries.
    FPapers.emplace_back(GetResources().Get("prCustom"), 256);
    FBins.emplace_back(GetResources().Get("prDefault"), 7);
}

TqlrCustomPrinter::~TqlrCustomPrinter() = default;

namespace {

// Position of the first entry with this code, or -1 when there is none.
int IndexOfCode(const TqlrNamedCodes& list, int code)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].second == code) return static_cast<int>(i);
    return -1;
}

// An unknown name yields the first entry's code (256 for papers, 7 for bins, given the
// constructor's order); an empty list yields -1.
int NumberOfName(const TqlrNamedCodes& list, const std::string& name)
{
    for (const auto& e : list)
        if (e.first == name) return e.second;
    return list.empty() ? -1 : list[0].second;
}

// Device units to whole millimetres, half to even, computed exactly
// (pixels x 254 / (dpi x 10)) so that a sheet measured at exactly half a
// millimetre rounds the same on every machine.
long double ToMm(int pixels, int dpi)
{
    // 64-bit products keep pixels x 254 from overflowing int. Example: 2480 pixels at 300 dpi is
    // 629920 / 3000, quotient 209, remainder 2920, doubled 5840 > 3000, so 210 mm. At 254 dpi, 25
    // pixels is exactly 2.5 and stays 2 (even), while 35 pixels is 3.5 and becomes 4. The dpi must
    // not be 0; UpdateDeviceCaps checks that before calling.
    long long num = static_cast<long long>(pixels) * 254;
    const long long den = static_cast<long long>(dpi) * 10;
    const bool negative = num < 0;
    // Rounding works on the magnitude, so -2.5 rounds like 2.5.
    if (negative) num = -num;
    long long q = num / den;
    const long long rest2 = (num % den) * 2;
    if (rest2 > den || (rest2 == den && (q & 1))) ++q;
    return static_cast<long double>(negative ? -q : q);
}

} // namespace

int TqlrCustomPrinter::BinIndex(int bin) const { return IndexOfCode(FBins, bin); }
int TqlrCustomPrinter::PaperIndex(int paper) const { return IndexOfCode(FPapers, paper); }
int TqlrCustomPrinter::BinNameToNumber(const std::string& bin) const { return NumberOfName(FBins, bin); }
int TqlrCustomPrinter::PaperNameToNumber(const std::string& paper) const
{
    return NumberOfName(FPapers, paper);
}

// --- TqlrVirtualPrinter -----------------------------------------------------

void TqlrVirtualPrinter::Init()
{
    // A printer without a device: fixed 600 dpi and A4 portrait defaults, with the whole paper
    // table after the custom entry. FBin and FDuplex at -1 mean no override from a properties
    // dialog.
    if (FInitialized) return;
    FDPI = {600, 600};
    FDefPaper = 9;
    FDefOrientation = gui::TPrinterOrientation::poPortrait;
    FDefPaperWidth = 210;
    FDefPaperHeight = 297;
    for (const TPaperInfo& p : PaperSizeTable) FPapers.emplace_back(p.Name, p.Typ);
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

void TqlrVirtualPrinter::SetViewParams(int paperSize, long double paperWidth, long double paperHeight,
                                       gui::TPrinterOrientation orientation)
{
    long double w = 0, h = 0;
    // A known code takes its size from the table, swapped for landscape (A4 landscape is 297 x
    // 210); the custom code or an unknown one takes the sizes given and is stored as 256.
    if (paperSize != 256 && LookupPaperSize(paperSize, w, h)) {
        if (orientation == gui::TPrinterOrientation::poLandscape) std::swap(w, h);
        FPaper = paperSize;
    } else {
        w = paperWidth;
        h = paperHeight;
        FPaper = 256;
    }
    FOrientation = orientation;
    FPaperWidth = w;
    FPaperHeight = h;
    // Without a device there are no real margins, so each side is a fixed 5 mm.
    FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5;
}

void TqlrVirtualPrinter::SetPrintParams(int paperSize, long double paperWidth, long double paperHeight,
                                        gui::TPrinterOrientation orientation, int bin, int, int)
{
    SetViewParams(paperSize, paperWidth, paperHeight, orientation);
    // Only the bin is recorded beyond the view settings.
    FBin = bin;
}

// --- TqlrPrinters -----------------------------------------------------------

TqlrPrinters::TqlrPrinters()
{
    // With system printers, the default printer is chosen by name, else the first one; with none,
    // a single virtual printer is listed so that there is always a current printer.
    FillPrinters();
    if (!FPrinterList.empty()) {
        FHasPhysicalPrinters = true;
        // A name that matches nothing gives -1, which SetPrinterIndex tries as the default once
        // more; if that still finds nothing, the first printer is taken.
        SetPrinterIndex(IndexOf(GetDefaultPrinterName()));
        if (FPrinterIndex == -1) SetPrinterIndex(0);
    } else {
        FPrinterList.push_back(std::make_unique<TqlrVirtualPrinter>(GetResources().Get("prVirtual"), ""));
        FPrinters.push_back(FPrinterList.back()->FName);
        FHasPhysicalPrinters = false;
        SetPrinterIndex(0);
    }
}

TqlrPrinters::~TqlrPrinters() { Clear(); }

void TqlrPrinters::Clear()
{
    // The list owns the printer objects, so clearing it frees them; FPrinters holds their names at
    // the same indexes.
    FPrinterList.clear();
    FPrinters.clear();
}

void TqlrPrinters::FillPrinters()
{
    Clear();
    // The print system reports no ports: one printer per queue.
    for (const std::string& name : gui::PrinterSystem().PrinterNames()) {
        FPrinterList.push_back(std::make_unique<TqlrPrinter>(name, ""));
        FPrinters.push_back(name);
    }
}

int TqlrPrinters::IndexOf(const std::string& name) const
{
    // Names compare case-insensitively; the first match wins.
    for (size_t i = 0; i < FPrinters.size(); ++i)
        if (rtl::AnsiSameText(FPrinters[i], name)) return static_cast<int>(i);
    return -1;
}

void TqlrPrinters::SetPrinterIndex(int index)
{
    // An index past the end throws; -1 means the system default printer, which may itself not be
    // found and leave the index at -1.
    if (index >= Count()) throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {index}));
    FPrinterIndex = index == -1 ? IndexOf(GetDefaultPrinterName()) : index;
    // Init runs on every switch but does its work only until it has succeeded once for that
    // printer.
    if (FPrinterIndex != -1) FPrinterList[FPrinterIndex]->Init();
}

bool TqlrPrinters::Printing() const
{
    // True while any printer has a normal or a raw job open.
    for (const auto& printer : FPrinterList)
        if (printer->FPrinting || printer->FRawDoc) return true;
    return false;
}

TqlrCustomPrinter* TqlrPrinters::GetItem(int index) const
{
    // A negative index means no printer is chosen and gives nullptr rather than an error.
    if (index < 0) return nullptr;
    if (index >= Count()) throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {index}));
    return FPrinterList[index].get();
}

std::string TqlrPrinters::GetDefaultPrinterName() const
{
    // The default entry is cut to 255 characters and its name is the text before the first comma,
    // so "Name,driver,port" gives "Name"; an entry without a comma gives an empty name.
    const std::string entry = rtl::UTF8Left(gui::PrinterSystem().DefaultPrinterEntry(), 255);
    const size_t comma = entry.find(',');
    return comma == std::string::npos ? std::string() : entry.substr(0, comma);
}

namespace {

std::unique_ptr<TqlrPrinters>& GlobalList()
{
    // The list is built on first use by GlobalPrinters; ResetGlobalPrinters destroys it so that
    // the next call builds a fresh one from the print system.
    static std::unique_ptr<TqlrPrinters> list;
    return list;
}

} // namespace

TqlrPrinters& GlobalPrinters()
{
    auto& l = GlobalList();
    if (!l) l = std::make_unique<TqlrPrinters>();
    return *l;
}

void ResetGlobalPrinters() { GlobalList().reset(); }

// --- TqlrPrinter ------------------------------------------------------------

TqlrPrinter::~TqlrPrinter() { CloseDeviceMode(); }

bool TqlrPrinter::OpenDeviceMode()
{
    // Opens the device by name and reads its settings into FMode; if the settings cannot be read,
    // the device is dropped and the call reports failure.
    FDevice = gui::PrinterSystem().Open(FName);
    if (!FDevice) return false;
    if (!FDevice->GetDevMode(FMode)) {
        FDevice.reset();
        FHasMode = false;
        return false;
    }
    FHasMode = true;
    return true;
}

void TqlrPrinter::CloseDeviceMode()
{
    // The canvas is unbound before the device goes away, and all flags are cleared with it.
    if (FDevice) FDevice->BindCanvas(nullptr);
    FDevice.reset();
    FHasMode = false;
    FDC = false;
}

void TqlrPrinter::EnsureDC()
{
    // Binds the canvas only once per device; FDC records that it is bound.
    if (FDC || !FDevice) return;
    FDevice->BindCanvas(FCanvas.get());
    FDC = true;
    FCanvas->SyncFontResolution();
}

// Unbinds and binds again after settings change; an error while unbinding is ignored and FDC is
// cleared regardless, so EnsureDC always binds anew.
void TqlrPrinter::RecreateDC()
{
    if (FDevice && FDC) {
        try {
            FDevice->BindCanvas(nullptr);
        } catch (...) {
        }
    }
    FDC = false;
    EnsureDC();
}

bool TqlrPrinter::UpdateDeviceCaps()
{
    if (!FDevice) return false;
    EnsureDC();
    const gui::TPrinterCaps c = FDevice->Caps();
    FDPI = {c.LogPixelsX, c.LogPixelsY};
    // A resolution of 0 on either axis makes the printer unusable and would also divide by zero in
    // ToMm.
    if (FDPI.X == 0 || FDPI.Y == 0) {
        // pump: the call returns right after the box
        ShowReportError("Printer selected is not valid");
        return false;
    }
    // Sizes become millimetres. Example at 600 dpi: a physical width of 4960 is 210 mm, a
    // printable width of 4800 is 203 mm and an offset of 80 is 3 mm, so the right margin is 210 -
    // 203 - 3 = 4 mm.
    FPaperHeight = ToMm(c.PhysicalHeight, FDPI.Y);
    FPaperWidth = ToMm(c.PhysicalWidth, FDPI.X);
    FLeftMargin = ToMm(c.PhysicalOffsetX, FDPI.X);
    FTopMargin = ToMm(c.PhysicalOffsetY, FDPI.Y);
    FRightMargin = FPaperWidth - ToMm(c.HorzRes, FDPI.X) - FLeftMargin;
    FBottomMargin = FPaperHeight - ToMm(c.VertRes, FDPI.Y) - FTopMargin;
    FCanvas->SyncFontResolution();
    return true;
}

void TqlrPrinter::Init()
{
    // A failure closes the device and leaves FInitialized false, so the next SetPrinterIndex tries
    // again.
    if (FInitialized) return;
    if (!OpenDeviceMode()) return;
    RecreateDC();
    if (!UpdateDeviceCaps()) {
        CloseDeviceMode();
        return;
    }
    FDefPaper = FMode.PaperSize;
    FDefBin = FMode.DefaultSource;
    FDefDuplex = FMode.Duplex;
    // An orientation value of 1 is portrait; any other value is read as landscape.
    FDefOrientation = FMode.Orientation == 1 ? gui::TPrinterOrientation::poPortrait
                                             : gui::TPrinterOrientation::poLandscape;
    FPaper = FDefPaper;
    FDefPaperWidth = FPaperWidth;
    FDefPaperHeight = FPaperHeight;
    FOrientation = FDefOrientation;
    // At most 256 entries of each, as the driver's query buffers hold.
    const gui::TPrinterNamedCodes papers = FDevice->Papers();
    // At most 256 driver entries are looked at, skipped ones included; the custom paper and the
    // default bin are already first in the lists.
    for (size_t i = 0; i < papers.size() && i < 256; ++i)
        if (papers[i].second != 256) FPapers.push_back(papers[i]);
    const gui::TPrinterNamedCodes bins = FDevice->Bins();
    for (size_t i = 0; i < bins.size() && i < 256; ++i)
        if (bins[i].second != 7) FBins.push_back(bins[i]);
    // -1 means no bin or duplex chosen in a properties dialog.
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

void TqlrPrinter::SetViewParams(int paperSize, long double paperWidth, long double paperHeight,
                                gui::TPrinterOrientation orientation)
{
    if (!FDevice) return;
    // A custom size first sets the device to A4 (code 9) so that resolution and margins come from
    // a real paper, then replaces the sizes with the ones asked for; FPaper becomes 256 even if
    // that A4 step failed.
    if (paperSize == 256) {
        SetViewParams(9, 0, 0, orientation);
        FPaperWidth = paperWidth;
        FPaperHeight = paperHeight;
        FPaper = 256;
        FOrientation = orientation;
        return;
    }
    FMode.Fields = gui::DM_ORIENTATION | gui::DM_PAPERSIZE;
    FMode.PaperSize = paperSize;
    FMode.Orientation = orientation == gui::TPrinterOrientation::poPortrait ? 1 : 2;
    FDevice->SetDevMode(FMode);
    RecreateDC();
    // Paper and orientation are recorded only when the caps could be read after the change.
    if (UpdateDeviceCaps()) {
        FPaper = paperSize;
        FOrientation = orientation;
    }
}

void TqlrPrinter::SetPrintParams(int paperSize, long double paperWidth, long double paperHeight,
                                 gui::TPrinterOrientation orientation, int bin, int duplex, int copies)
{
    if (!FDevice) return;
    const bool landscape = orientation == gui::TPrinterOrientation::poLandscape;
    FMode.Fields = gui::DM_ORIENTATION | gui::DM_PAPERSIZE | gui::DM_COPIES;
    if (paperSize == 256) {
        FMode.Fields |= gui::DM_PAPERLENGTH | gui::DM_PAPERWIDTH;
        // Custom sizes go to the device in tenths of a millimetre as portrait-shaped paper: a
        // landscape page 297 wide and 210 high gives a length of 2970 and a width of 2100.
        FMode.PaperLength = static_cast<int>(std::lround((landscape ? paperWidth : paperHeight) * 10));
        FMode.PaperWidth = static_cast<int>(std::lround((landscape ? paperHeight : paperWidth) * 10));
    } else {
        FMode.PaperLength = 0;
        FMode.PaperWidth = 0;
    }
    FMode.Fields |= gui::DM_DEFAULTSOURCE | gui::DM_DUPLEX;
    FMode.PaperSize = paperSize;
    FMode.Orientation = landscape ? 2 : 1;
    FMode.Copies = copies;
    // A bin chosen in the properties dialog wins over the report's; 7, the default entry, means
    // the printer's own default source.
    if (FBin != -1) bin = FBin;
    if (bin == 7) bin = FDefBin;
    FMode.DefaultSource = bin;
    // 0 means the printer's default duplex; otherwise the value moves up by one and 4 wraps to 1,
    // so 1 gives 2, 2 gives 3 and 3 gives 1. A duplex chosen in the properties dialog wins over
    // both.
    int dup = duplex == 0 ? FDefDuplex : duplex + 1;
    if (dup == 4) dup = 1;
    if (FDuplex != -1) dup = FDuplex;
    FMode.Duplex = dup;
    FDevice->SetDevMode(FMode);
    if (UpdateDeviceCaps()) {
        FPaper = paperSize;
        FOrientation = orientation;
    }
}

void TqlrPrinter::RefuseSecondJob() const
{
    // A job opened inside another would end the other's document and send
    // its later pages after it: one job at a time.
    if (FPrinting || FRawDoc)
        throw rtl::Exception("The printer " + FName + " is printing another document: a new one cannot start until it ends.");
}

void TqlrPrinter::BeginDoc()
{
    RefuseSecondJob();
    // Set before the device check, so a printer without a device still counts as busy until
    // EndDoc.
    FPrinting = true;
    if (!FDevice) return;
    const std::string title = FTitle.empty() ? std::string("Quillory Report Document") : FTitle;
    RecreateDC();
    // A job that cannot start (its file cannot be made) leaves the printer
    // as before it.
    auto notStarted = rtl::OnScopeExitCallingOut([this] {
        FPrinting = false;
        RecreateDC();
    });
    // If StartDoc throws, the guard clears FPrinting and rebinds the canvas; Dismiss keeps it from
    // running once the job has started.
    FDevice->StartDoc(title, FFileName);
    notStarted.Dismiss();
    FDevice->BindCanvas(FCanvas.get());
}

void TqlrPrinter::BeginPage()
{
    if (FDevice) FDevice->StartPage();
}

void TqlrPrinter::EndPage()
{
    if (FDevice) FDevice->EndPage();
}

void TqlrPrinter::EndDoc()
{
    // The printer is reset whatever the end; then a job whose file could
    // not be written whole raises its error.
    std::exception_ptr failed;
    // The error is only captured here so that ResetAfterJob runs before it is raised again.
    if (FDevice) {
        try {
            FDevice->EndDoc();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    ResetAfterJob();
    if (failed) std::rethrow_exception(failed);
}

void TqlrPrinter::ResetAfterJob()
{
    // Drops the dialog's bin and duplex overrides and writes the driver's default source and
    // duplex back, so the next job starts from the printer's defaults.
    FPrinting = false;
    RecreateDC();
    FBin = -1;
    FDuplex = -1;
    if (!FDevice) return;
    FMode.Fields = gui::DM_DEFAULTSOURCE | gui::DM_DUPLEX;
    FMode.DefaultSource = FDefBin;
    FMode.Duplex = FDefDuplex;
    FDevice->SetDevMode(FMode);
}

void TqlrPrinter::Abort()
{
    if (FDevice) FDevice->AbortDoc();
    // EndDoc follows so that the printer is reset as after any other job.
    EndDoc();
}

void TqlrPrinter::BeginRAWDoc()
{
    // FRawDoc is set even without a device, so the printer stays busy until EndRAWDoc.
    RefuseSecondJob();
    RecreateDC();
    if (FDevice) FDevice->StartRawDoc(FTitle);
    FRawDoc = true;
}

void TqlrPrinter::WriteRAWDoc(const std::string& buf)
{
    if (FDevice) FDevice->WriteRaw(buf);
}

void TqlrPrinter::EndRAWDoc()
{
    // Cleared before the device call, so an error from EndRawDoc still leaves the printer free for
    // a new job.
    FRawDoc = false;
    if (FDevice) FDevice->EndRawDoc();
}

void TqlrPrinter::PropertiesDlg()
{
    if (!FDevice) return;
    const int oldDuplex = FMode.Duplex;
    gui::TPrinterDevMode mode = FMode;
    // The dialog edits a copy, so a cancelled dialog leaves FMode untouched.
    if (!FDevice->PropertiesDialog(mode)) return;
    FMode = mode;
    // The bin chosen always becomes the override; duplex becomes one only when it differs from its
    // value before the dialog, which is what PropertiesClicked in the print dialog reads.
    FBin = FMode.DefaultSource;
    if (FMode.Duplex != oldDuplex) FDuplex = FMode.Duplex;
    RecreateDC();
}

} // namespace qlr
