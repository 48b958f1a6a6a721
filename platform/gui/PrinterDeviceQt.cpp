// The system's printer back-end over the toolkit's printer support (the
// print system's queues).  Paper codes are the toolkit's page-size ids
// mapped to their classic codes; a job prints through a painter, to the
// queue or, with a file name, into that file.

#include "platform/gui/PrinterDevice.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include "platform/gui/PrintFile.h"
#include "platform/gui/QtBridge.h"
#include "platform/rtl/Exceptions.h"

namespace gui {

namespace {

// The toolkit's paper sources and the classic bin numbers and names.
struct TBin {
    QPrinter::PaperSource Source;
    int Code;
    const char* Name;
};
constexpr TBin kBins[] = {
    {QPrinter::OnlyOne, 1, "Upper"},          {QPrinter::Lower, 2, "Lower"},
    {QPrinter::Middle, 3, "Middle"},          {QPrinter::Manual, 4, "Manual"},
    {QPrinter::Envelope, 5, "Envelope"},      {QPrinter::EnvelopeManual, 6, "Envelope manual"},
    {QPrinter::Auto, 7, "Automatic"},         {QPrinter::Tractor, 8, "Tractor"},
    {QPrinter::SmallFormat, 9, "Small format"}, {QPrinter::LargeFormat, 10, "Large format"},
    {QPrinter::LargeCapacity, 11, "Large capacity"}, {QPrinter::Cassette, 14, "Cassette"},
    {QPrinter::FormSource, 15, "Form source"},
};

class TQtDevice : public IPrinterDevice {
public:
    explicit TQtDevice(const QPrinterInfo& info) : FInfo(info), FPrinter(info, QPrinter::HighResolution)
    {
        FMode.PaperSize = FInfo.defaultPageSize().windowsId();
        if (FMode.PaperSize <= 0) FMode.PaperSize = 9;
        FMode.Orientation = 1;
        FMode.Duplex = FInfo.defaultDuplexMode() == QPrinter::DuplexLongSide    ? 2
                       : FInfo.defaultDuplexMode() == QPrinter::DuplexShortSide ? 3
                                                                                : 1;
        Apply();
    }
    ~TQtDevice() override
    {
        if (FPainter.isActive()) FPainter.end();
    }

    bool GetDevMode(TPrinterDevMode& mode) override
    {
        mode = FMode;
        return true;
    }
    void SetDevMode(const TPrinterDevMode& mode) override
    {
        const int f = mode.Fields;
        if (f & DM_ORIENTATION) FMode.Orientation = mode.Orientation;
        if (f & DM_PAPERSIZE) FMode.PaperSize = mode.PaperSize;
        if (f & DM_PAPERLENGTH) FMode.PaperLength = mode.PaperLength;
        if (f & DM_PAPERWIDTH) FMode.PaperWidth = mode.PaperWidth;
        if (f & DM_COPIES) FMode.Copies = mode.Copies;
        if (f & DM_DEFAULTSOURCE) FMode.DefaultSource = mode.DefaultSource;
        if (f & DM_DUPLEX) FMode.Duplex = mode.Duplex;
        Apply();
    }
    TPrinterNamedCodes Papers() override
    {
        TPrinterNamedCodes out;
        for (const QPageSize& s : FInfo.supportedPageSizes()) {
            const int code = s.windowsId();
            if (code > 0) out.emplace_back(s.name().toStdString(), code);
        }
        return out;
    }
    // The printer's paper sources under their classic bin numbers.
    TPrinterNamedCodes Bins() override
    {
        TPrinterNamedCodes out;
        QPrintEngine* engine = FPrinter.printEngine();
        if (!engine) return out;
        for (const QVariant& v : engine->property(QPrintEngine::PPK_PaperSources).toList())
            for (const TBin& b : kBins)
                if (b.Source == v.toInt()) out.emplace_back(b.Name, b.Code);
        return out;
    }
    TPrinterCaps Caps() override
    {
        TPrinterCaps c;
        const int dpi = FPrinter.resolution();
        c.LogPixelsX = c.LogPixelsY = dpi;
        const QPageLayout layout = FPrinter.pageLayout();
        const QRect full = layout.fullRectPixels(dpi);
        const QRect paint = layout.paintRectPixels(dpi);
        c.PhysicalWidth = full.width();
        c.PhysicalHeight = full.height();
        c.PhysicalOffsetX = paint.left();
        c.PhysicalOffsetY = paint.top();
        c.HorzRes = paint.width();
        c.VertRes = paint.height();
        return c;
    }
    void BindCanvas(TCanvas* canvas) override
    {
        if (FCanvas && FCanvas != canvas) qt::DetachPainter(*FCanvas);
        FCanvas = canvas;
        if (FCanvas && FPainter.isActive()) {
            const TPrinterCaps c = Caps();
            qt::AttachPainter(*FCanvas, &FPainter, c.HorzRes, c.VertRes, c.LogPixelsY);
        }
    }
    // A job to a file renders into a temporary beside it (the output format
    // still follows the file's own name), which replaces the file when the
    // job ends well.  A job whose temporary cannot be made does not start
    // and raises the file-creation error.
    void StartDoc(const std::string& title, const std::string& fileName) override
    {
        FPrinter.setDocName(QString::fromStdString(title));
        FPrinter.setOutputFileName(QString::fromStdString(fileName));
        FFirstPage = true;
        FOutput.reset();
        if (!fileName.empty()) {
            try {
                FOutput = std::make_unique<TPrintFile>(fileName);
            } catch (...) {
                FPrinter.setOutputFileName(QString());
                throw;
            }
            FPrinter.setOutputFileName(QString::fromStdString(FOutput->RenderName()));
        }
        FOutputName = fileName;
        FPainter.begin(&FPrinter);
        if (FCanvas) BindCanvas(FCanvas);
    }
    void StartPage() override
    {
        if (!FFirstPage && FPainter.isActive()) FPrinter.newPage();
        FFirstPage = false;
    }
    void EndPage() override {}
    // Only a document ended whole replaces the file; an aborted one leaves
    // the file printed before as it was.  A document to a file that the
    // engine could not finish, or that was cut off, raises the
    // file-creation error.
    void EndDoc() override
    {
        if (FCanvas) qt::DetachPainter(*FCanvas);
        const bool finished = FPainter.isActive() && FPainter.end();
        FPrinter.setOutputFileName(QString());
        std::unique_ptr<TPrintFile> output = std::move(FOutput);
        if (!output) return;
        if (!finished)
            throw rtl::EFCreateError("Cannot create file \"" + FOutputName + "\". The document was not finished");
        output->Commit();
    }
    void AbortDoc() override
    {
        std::unique_ptr<TPrintFile> output = std::move(FOutput);
        if (FPainter.isActive()) FPrinter.abort();
        EndDoc();
    }
    // Raw jobs go to the queue through the print system's command with the
    // raw option, so the bytes reach the printer unchanged.
    void StartRawDoc(const std::string& title) override
    {
        FRawTitle = title;
        FRaw.clear();
    }
    void WriteRaw(const std::string& bytes) override { FRaw += bytes; }
    void EndRawDoc() override
    {
        QProcess lp;
        lp.start("lp", {"-d", FInfo.printerName(), "-o", "raw", "-t", QString::fromStdString(FRawTitle)});
        if (!lp.waitForStarted(5000)) return;
        lp.write(FRaw.data(), static_cast<qint64>(FRaw.size()));
        lp.closeWriteChannel();
        lp.waitForFinished(30000);
        FRaw.clear();
    }
    // The toolkit's printer dialog stands in for the driver's settings
    // dialog: it starts from mode and, when confirmed, gives back paper,
    // orientation, copies, duplex and paper source.
    bool PropertiesDialog(TPrinterDevMode& mode) override
    {
        FMode = mode;
        Apply();
        QPrintDialog dialog(&FPrinter, QApplication::activeWindow());
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted) return false;
        const int paper = FPrinter.pageLayout().pageSize().windowsId();
        if (paper > 0) mode.PaperSize = paper;
        mode.Orientation = FPrinter.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
        mode.Copies = FPrinter.copyCount();
        mode.Duplex = FPrinter.duplex() == QPrinter::DuplexLongSide    ? 2
                      : FPrinter.duplex() == QPrinter::DuplexShortSide ? 3
                                                                       : 1;
        for (const TBin& b : kBins)
            if (b.Source == FPrinter.paperSource()) mode.DefaultSource = b.Code;
        FMode = mode;
        return true;
    }

private:
    void Apply()
    {
        QPageSize size;
        if (FMode.PaperSize == 256 && FMode.PaperLength > 0 && FMode.PaperWidth > 0)
            size = QPageSize(QSizeF(FMode.PaperWidth / 10.0, FMode.PaperLength / 10.0), QPageSize::Millimeter);
        else
            size = QPageSize(QPageSize::id(FMode.PaperSize));
        if (!size.isValid()) size = QPageSize(QPageSize::A4);
        FPrinter.setPageSize(size);
        FPrinter.setPageOrientation(FMode.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        FPrinter.setCopyCount(FMode.Copies > 0 ? FMode.Copies : 1);
        for (const TBin& b : kBins)
            if (b.Code == FMode.DefaultSource && b.Code != 7) FPrinter.setPaperSource(b.Source);
        FPrinter.setDuplex(FMode.Duplex == 2 ? QPrinter::DuplexLongSide
                           : FMode.Duplex == 3 ? QPrinter::DuplexShortSide
                                               : QPrinter::DuplexNone);
    }

    QPrinterInfo FInfo;
    QPrinter FPrinter;
    QPainter FPainter;
    TPrinterDevMode FMode;
    TCanvas* FCanvas = nullptr;
    std::unique_ptr<TPrintFile> FOutput;   // a job to a file: its temporary
    std::string FOutputName;               // and the file it replaces
    bool FFirstPage = true;
    std::string FRawTitle, FRaw;
};

class TQtPrinterSystem : public IPrinterSystem {
public:
    std::vector<std::string> PrinterNames() override
    {
        qt::EnsureApplication();
        std::vector<std::string> out;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
        return out;
    }
    std::string DefaultPrinterEntry() override
    {
        qt::EnsureApplication();
        const QString name = QPrinterInfo::defaultPrinterName();
        return name.isEmpty() ? std::string() : name.toStdString() + ",,";
    }
    std::unique_ptr<IPrinterDevice> Open(const std::string& name) override
    {
        qt::EnsureApplication();
        QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull()) return nullptr;
        return std::make_unique<TQtDevice>(info);
    }
};

} // namespace

std::unique_ptr<IPrinterSystem> MakeSystemPrinterSystem() { return std::make_unique<TQtPrinterSystem>(); }

std::unique_ptr<IPrinterDevice> MakeFileOnlyPrinterDevice()
{
    qt::EnsureApplication();
    return std::make_unique<TQtDevice>(QPrinterInfo());
}

} // namespace gui
