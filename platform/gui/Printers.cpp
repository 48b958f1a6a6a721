// TPrinter over QPrinter.

#include "platform/gui/Printers.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gui/GraphicsQt.h"
#include "platform/gui/PrintFile.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

// QPrinter and QPainter live only from configuration or BeginDoc until the job ends. Paper size
// and margins, in millimetres, persist across jobs.
struct TPrinter::Impl {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    double paperW = 210, paperH = 297;
    // Quarter-inch margins, given as left, top, right, bottom.
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};
    // A job to a file renders into a temporary beside it, which replaces the
    // file when the job ends well and goes when it does not: an aborted or
    // failed job leaves the file printed before whole.
    std::unique_ptr<TPrintFile> output;
};

namespace {

// While a job runs it draws through the job's painter; otherwise it only reports the page geometry
// that SetGeometry stored.
class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TPrinter* owner) : FOwner(owner) { SetPrinterCanvas(true); }
    // The zero size and 96 dpi given here are replaced by the UpdateGeometry call that follows
    // Attach in BeginDoc.
    void Attach(QPainter* painter) { qt::AttachPainter(*this, painter, 0, 0, 96); }
    void Detach() { qt::DetachPainter(*this); }
    // w and h are the printable area in pixels, pw and ph the whole sheet, ox and oy the printable
    // area's offset on it, and mmx and mmy the printable size in millimetres.
    void SetGeometry(int w, int h, int dpi, int pw, int ph, int ox, int oy, int mmx, int mmy)
    {
        Impl& d = *FImpl;
        d.width = w;
        d.height = h;
        d.dpiX = d.dpiY = dpi;
        d.rasterDevice = false;
        d.physWidth = pw;
        d.physHeight = ph;
        d.physOffsetX = ox;
        d.physOffsetY = oy;
        d.sizeMmX = mmx;
        d.sizeMmY = mmy;
    }

private:
    TPrinter* FOwner;
};

// The temporary a job to a file renders into; none for the system printer.
std::unique_ptr<TPrintFile> OpenOutput(const std::string& fileName)
{
    // An empty name means the system printer, so no temporary is made.
    if (fileName.empty()) return nullptr;
    try {
        return std::make_unique<TPrintFile>(fileName);
    } catch (const rtl::Exception&) {
        // A failure to create the temporary raises the same error as an invalid printer.
        throw EPrinter("Printer selected is not valid");
    }
}

} // namespace

TPrinter::TPrinter() : FImpl(std::make_unique<Impl>()) {}

TPrinter::~TPrinter()
{
    if (FPrinting) {
        // Errors from aborting during destruction are swallowed so the destructor does not throw.
        try { Abort(); } catch (...) {}
    }
}

std::vector<std::string> TPrinter::Printers() const
{
    qt::EnsureApplication();
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
    return out;
}

void TPrinter::CheckNotPrinting() const
{
    if (FPrinting) throw EPrinter("Printing in progress");
}

void TPrinter::CheckPrinting() const
{
    if (!FPrinting) throw EPrinter("Printer is not currently printing");
}

void TPrinter::SetPrinterIndex(int index)
{
    CheckNotPrinting();
    // -1 is accepted; Configure then sets no printer name. The range is checked against the
    // printers present now.
    if (index < -1 || index >= static_cast<int>(Printers().size()))
        throw EPrinter("Printer index out of range");
    FPrinterIndex = index;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation)
{
    CheckNotPrinting();
    FOrientation = orientation;
}

void TPrinter::SetTitle(const std::string& title)
{
    CheckNotPrinting();
    FTitle = title;
}

void TPrinter::SetCopies(int copies)
{
    CheckNotPrinting();
    // Zero or negative counts become one copy.
    FCopies = std::max(1, copies);
}

void TPrinter::SetOutputFileName(const std::string& fileName)
{
    CheckNotPrinting();
    FOutputFileName = fileName;
}

void TPrinter::SetResolution(int dpi)
{
    CheckNotPrinting();
    // Non-positive values are ignored and keep the previous resolution.
    if (dpi > 0) FResolution = dpi;
}

void TPrinter::SetPaper(double widthMm, double heightMm)
{
    CheckNotPrinting();
    // Both sides must be positive, or the call changes nothing.
    if (widthMm > 0 && heightMm > 0) { FImpl->paperW = widthMm; FImpl->paperH = heightMm; }
}

double TPrinter::PaperWidthMm() const { return FImpl->paperW; }
double TPrinter::PaperHeightMm() const { return FImpl->paperH; }

void TPrinter::SetMargins(double leftMm, double topMm, double rightMm, double bottomMm)
{
    CheckNotPrinting();
    FImpl->margins = QMarginsF(leftMm, topMm, rightMm, bottomMm);
}

// Brings the QPrinter and the canvas geometry up to date with the settings.
void TPrinter::Configure() const
{
    // The QPrinter is created lazily at high resolution and kept until a job ends. Every call
    // reapplies all settings, so changes made since the last call take effect here.
    qt::EnsureApplication();
    Impl& d = *FImpl;
    if (!d.printer) d.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *d.printer;
    if (!FOutputFileName.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        // While a job holds a temporary, the engine writes to it; otherwise the target name is
        // set.
        p.setOutputFileName(QString::fromStdString(d.output ? d.output->RenderName() : FOutputFileName));
    } else {
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setOutputFileName(QString());
        std::vector<std::string> names = Printers();
        // An index out of range leaves whatever printer name the QPrinter already holds.
        if (FPrinterIndex >= 0 && FPrinterIndex < static_cast<int>(names.size()))
            p.setPrinterName(QString::fromStdString(names[static_cast<std::size_t>(FPrinterIndex)]));
    }
    p.setResolution(FResolution);
    // Not full-page, so the paint rect excludes the margins.
    p.setFullPage(false);
    p.setDocName(QString::fromStdString(FTitle));
    p.setCopyCount(FCopies);
    QPageLayout layout(QPageSize(QSizeF(d.paperW, d.paperH), QPageSize::Millimeter),
                       FOrientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait,
                       d.margins, QPageLayout::Millimeter);
    // StandardMode lets the printer raise the margins to its own minimums.
    layout.setMode(QPageLayout::StandardMode);
    p.setPageLayout(layout);
    UpdateGeometry();
}

// The canvas's device capabilities from the printer's own page layout.
void TPrinter::UpdateGeometry() const
{
    // Example: A4 at 600 dpi with 6.35 mm margins the printer accepts gives a full rect of about
    // 4961 x 7016, a paint rect starting 150 pixels in, and 197.3 x 284.3 mm rounded to 197 x 284.
    QPrinter& p = *FImpl->printer;
    const int dpi = p.resolution();
    QPageLayout actual = p.pageLayout();
    QRect full = actual.fullRectPixels(dpi);
    QRect paint = actual.paintRectPixels(dpi);
    // When Canvas first calls Configure, FCanvas is already set, so this returns the canvas being
    // built rather than making another.
    auto* canvas = static_cast<TPrinterCanvas*>(const_cast<TPrinter*>(this)->Canvas());
    QRectF paintMm = actual.paintRect(QPageLayout::Millimeter);
    canvas->SetGeometry(paint.width(), paint.height(), dpi, full.width(), full.height(), paint.left(),
                        paint.top(), static_cast<int>(std::lround(paintMm.width())),
                        static_cast<int>(std::lround(paintMm.height())));
}

// The point size is read before, and restored after, setting pixels per inch from the device. A
// 10-point font at 600 dpi then spans about 83 pixels.
TCanvas* TPrinter::Canvas()
{
    if (!FCanvas) {
        FCanvas = std::make_unique<TPrinterCanvas>(this);
        Configure();
        int points = FCanvas->Font()->Size();
        FCanvas->Font()->SetPixelsPerInch(FCanvas->GetDeviceCaps(LOGPIXELSY));
        FCanvas->Font()->SetSize(points);
    }
    return FCanvas.get();
}

int TPrinter::PageWidth() const { return GetDeviceCaps(HORZRES); }
int TPrinter::PageHeight() const { return GetDeviceCaps(VERTRES); }

int TPrinter::GetDeviceCaps(int index) const
{
    TCanvas* c = const_cast<TPrinter*>(this)->Canvas();
    // Outside a job, every query reconfigures first; during a job, the geometry set by BeginDoc
    // stands.
    if (!FPrinting) Configure();
    // RASTERCAPS gets a fixed set of flags instead of the canvas's answer.
    if (index == RASTERCAPS)
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               RC_SCALING;
    return c->GetDeviceCaps(index);
}

void TPrinter::BeginDoc()
{
    CheckNotPrinting();
    auto* canvas = static_cast<TPrinterCanvas*>(Canvas());
    // Opened before Configure, because Configure points the engine at the temporary.
    FImpl->output = OpenOutput(FOutputFileName);
    // Runs on every exit, including the throw when the painter fails to begin.
    auto dropUnstarted = rtl::OnScopeExit([this] {
        if (!FPrinting) FImpl->output.reset();   // a job that did not start leaves nothing
    });
    Configure();
    // The canvas font follows the printer's resolution, keeping its size in points.
    int points = canvas->Font()->Size();
    canvas->Font()->SetPixelsPerInch(FResolution);
    canvas->Font()->SetSize(points);
    Impl& d = *FImpl;
    d.painter = std::make_unique<QPainter>();
    if (!d.painter->begin(d.printer.get())) {
        // The device may stay half started: the next job gets a fresh one.
        d.painter.reset();
        d.printer.reset();
        throw EPrinter("Printer selected is not valid");
    }
    canvas->Attach(d.painter.get());
    UpdateGeometry();   // Attach set the painter's geometry; the printer's page holds
    // Set only after every step that can throw, so a failed start counts as not started.
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage()
{
    CheckPrinting();
    // The first page begins with the job, so this call is needed only between pages.
    if (!FImpl->printer->newPage()) throw EPrinter("Cannot start a new page");
    ++FPageNumber;
}

void TPrinter::EndDoc()
{
    CheckPrinting();
    static_cast<TPrinterCanvas*>(Canvas())->Detach();
    // The painter's end tells whether the engine finished the document. The printer is released
    // after it either way.
    bool ok = FImpl->painter->end();
    FImpl->painter.reset();
    FImpl->printer.reset();   // a finished device takes no new settings
    FPrinting = false;
    // Only a whole document replaces the file; otherwise the temporary goes.
    std::unique_ptr<TPrintFile> output = std::move(FImpl->output);
    // State is already reset, so another job can start. The temporary moved out above goes when
    // this throws.
    if (!ok) throw EPrinter("Printing failed");
    if (!output) return;
    try {
        output->Commit();
    } catch (const rtl::Exception& e) {
        // A cut-off document surfaces as a printer error carrying the file error's message.
        throw EPrinter("Printing failed. " + e.Message());
    }
}

void TPrinter::Abort()
{
    CheckPrinting();
    static_cast<TPrinterCanvas*>(Canvas())->Detach();
    FImpl->printer->abort();
    // The painter is ended only if the abort left it active.
    if (FImpl->painter->isActive()) FImpl->painter->end();
    FImpl->painter.reset();
    FImpl->printer.reset();
    FPrinting = false;
    // Stays true until the next successful BeginDoc clears it.
    FAborted = true;
    FImpl->output.reset();   // the temporary goes, the file printed before stays
}

namespace {
std::unique_ptr<TPrinter>& ThePrinter()
{
    // Owns the global printer; it is empty until Printer or SetPrinter fills it.
    static std::unique_ptr<TPrinter> printer;
    return printer;
}
} // namespace

TPrinter* Printer()
{
    auto& p = ThePrinter();
    // A default printer is made whenever none is held, including after SetPrinter(nullptr).
    if (!p) p = std::make_unique<TPrinter>();
    return p.get();
}

// The caller gets the previous printer, which is null if none was ever made.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    auto& p = ThePrinter();
    std::unique_ptr<TPrinter> old = std::move(p);
    p = std::move(printer);
    return old;
}

} // namespace gui
