// The PDF export's document structure: header, object numbering, page
// content streams and page objects, page tree, information dictionary,
// catalogue, cross-reference table and trailer.

#include "reportout/qlrExportPDF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrClassPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrPDFExportDialog.h"
#include "reportout/qlrmd5.h"

namespace qlr {

namespace {

// Holds a replaceable source of the local time as year, month, day, hour, minute and second, set
// through SetClock. When it is empty, LocalNow reads the system clock.
std::function<std::array<int, 6>()>& Clock()
{
    static std::function<std::array<int, 6>()> clock;
    return clock;
}

// When empty, NewGuidText makes random GUIDs; SetGuidSource replaces it.
std::function<std::string()>& GuidSource()
{
    static std::function<std::string()> source;
    return source;
}

std::array<int, 6> LocalNow()
{
    if (Clock()) return Clock()();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// A new GUID in its braced form: 16 random bytes with the version and
// variant bits of a random GUID.
std::string NewGuidText()
{
    if (GuidSource()) return GuidSource()();
    std::random_device rd;
    uint8_t b[16];
    // Four 32-bit draws fill the 16 bytes, low byte first.
    for (int i = 0; i < 16; i += 4) {
        uint32_t v = rd();
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

// Ten digits with leading zeros, the fixed width of a cross-reference offset: 1234 becomes
// "0000001234".
std::string XRefOffset(int64_t offset)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(offset));
    return buf;
}


// Every object is written with generation 0.
std::string ObjectHeader(int n) { return std::to_string(n) + " 0 obj"; }
std::string ObjectRef(int n) { return std::to_string(n) + " 0 R"; }

std::string Compress(const std::string& data)
{
    rtl::TStringStream source(data), target;
    CompressStream(source, target, 1);
    return target.DataString();
}

} // namespace

// NaN becomes 0, and values are clamped to plus or minus 1e9 before being formatted with two
// decimals and a '.' separator, whatever the locale.
std::string PDFNumber(long double v)
{
    constexpr long double kLimit = 1e9L;
    if (std::isnan(v)) v = 0;
    return FloatToFixedText(2, '.', std::clamp(v, -kLimit, kLimit));
}

// One mutex for the whole process, created on first use.
std::mutex& PDFExportLock()
{
    static std::mutex lock;
    return lock;
}

void TqlrPDFExport::SetClock(std::function<std::array<int, 6>()> clock) { Clock() = std::move(clock); }
void TqlrPDFExport::SetGuidSource(std::function<std::string()> source) { GuidSource() = std::move(source); }

TqlrPDFExport::TqlrPDFExport(rtl::TComponent* owner) : TqlrCustomExportFilter(owner) { Init(); }
TqlrPDFExport::TqlrPDFExport(NoRegister n) : TqlrCustomExportFilter(n) { Init(); }

// Shared by both constructors. A new filter starts with every permission granted.
void TqlrPDFExport::Init()
{
    AddExportFilterStrings();
    if (gui::Application) Creator = gui::Application->Name();
    FilterDesc = GetResourceString(8707);
    DefaultExt = GetResourceString(8708);
    SetProtectionFlags(AllPermissions());
}

TqlrPDFExport::~TqlrPDFExport() { ClearFonts(); }

// The flags and their numeric form are kept in step here; FEncBits feeds the security setup in
// Start.
void TqlrPDFExport::SetProtectionFlags(TqlrPDFEncBits flags)
{
    FProtectionFlags = flags;
    FEncBits = PermissionValue(flags);
}

std::string TqlrPDFExport::GetDescription() { return GetResources().Get("PDFexport"); }

// PDF lines end in CR LF.
void TqlrPDFExport::Line(const std::string& s) { Put(s + "\r\n"); }
// A write that fails raises, so that an export cut off is never finished as
// if whole.
void TqlrPDFExport::Put(const std::string& s) { pdf->WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
// Writes into the current page's content stream, not into the file.
void TqlrPDFExport::OutLine(const std::string& s)
{
    const std::string t = s + "\r\n";
    OutStream->Write(t.data(), static_cast<int64_t>(t.size()));
}

// With no page open, the content is empty.
std::string TqlrPDFExport::PageContent() const
{
    if (!OutStream) return {};
    return std::string(reinterpret_cast<const char*>(OutStream->Memory()), static_cast<std::size_t>(OutStream->Size()));
}

// Offsets are relative to FDocStart, which Start records.
int64_t TqlrPDFExport::DocPosition() const { return pdf->Position() - FDocStart; }

// Object k has its offset at FXRef[k - 1], so numbers start at 1. The offset is taken when the
// number is allocated, so the object's header should follow at once or be fixed later with
// MarkObjectHere.
int TqlrPDFExport::NewObject()
{
    FXRef.push_back(XRefOffset(DocPosition()));
    return static_cast<int>(FXRef.size());
}

void TqlrPDFExport::MarkObjectHere(int object)
{
    // at() throws for a number that was never allocated.
    FXRef.at(static_cast<std::size_t>(object - 1)) = XRefOffset(DocPosition());
}

void TqlrPDFExport::ClearFonts()
{
    FPageFonts.clear();
    FFonts.clear();
}

bool TqlrPDFExport::Start()
{
    if (SlaveExport) {
        // The report file's name in the temporary folder, else a new
        // temporary file's name, with the extension ".pdf".
        if (Report && !Report->FileName().empty()) {
            FileName = rtl::IncludeTrailingPathDelimiter(GetTempFolder()) + rtl::ExtractFileName(Report->FileName());
        } else {
            FileName = MakeTempFileName();
            rtl::DeleteFile(FileName);   // only its name is wanted
        }
        FileName = rtl::ChangeFileExt(FileName, GetResourceString(8708));
    }
    // Without a file name or a caller's stream there is nowhere to write, and the export does not
    // start.
    if (FileName.empty() && !Stream) return false;
    // A bare file name is placed in DefaultPath.
    if (!FileName.empty() && rtl::ExtractFilePath(FileName).empty() && !DefaultPath.empty())
        FileName = DefaultPath + "/" + FileName;
    FProtection = !OwnerPassword.empty() || !UserPassword.empty();
    // A password the file cannot be keyed with is refused before any file is made.
    std::string unused;
    if (FProtection && (!PasswordToDocEncoding(UserPassword, unused) || !PasswordToDocEncoding(OwnerPassword, unused)))
        throw EPDFPasswordEncoding(PasswordEncodingMessage());
    FOwnStream.reset();
    if (Stream) {
        pdf = Stream;
    } else {
        // The file is written through an atomic stream that Finish commits.
        FOwnStream = std::make_unique<rtl::TAtomicFileStream>(FileName);
        pdf = FOwnStream.get();
    }
    // Offsets count from the document's first byte: a caller's stream may
    // already hold bytes before it.
    FDocStart = pdf->Position();
    ClearFonts();
    FXRef.clear();
    FPagesRef.clear();
    // The file ID is the MD5 hex of a new GUID. It goes into the trailer's /ID and keys the
    // encryption.
    FFileID = MD5HexOfText(NewGuidText());
    FSecurity.Reset();
    if (FProtection) {
        FSecurity.Prepare(UserPassword, OwnerPassword, FEncBits, FFileID);
        // Protected documents always embed their fonts.
        EmbeddedFonts = true;
    }
    Line("%PDF-1.5");
    // Binary bytes in a comment tell file tools that the file holds binary data.
    Line("%\xE2\xE3\xCF\xD3");
    // Object 1 is reserved for the page tree. Its offset is fixed in Finish, once every page is
    // known.
    NewObject();
    return true;
}

void TqlrPDFExport::StartPage(TqlrReportPage* page, int /*index*/)
{
    // The page size from the paper in millimetres (the page's own size is
    // whole pixels: A4 would become 595.5 x 842.25 points).
    auto exact = [](long double mm, long double pixels) {
        const long double v = mm * fr01cm;
        // The millimetre size is used only when it lies within one pixel of the page's own size;
        // otherwise the pixel size is kept.
        return std::fabs(v - pixels) <= 1 ? v : pixels;
    };
    // A factor of 0.75 turns the page's pixels into points: 794 pixels become 595.5.
    FWidth = exact(page->PaperWidth(), page->Width()) * 0.75L;
    FHeight = exact(page->PaperHeight(), page->Height()) * 0.75L;
    FMarginLeft = page->LeftMargin() * 0.05L;
    FMarginTop = page->TopMargin() * 0.05L;
    // Each page collects its content in a new memory stream, which FinishPage writes out and
    // frees.
    OutStream = std::make_unique<rtl::TMemoryStream>();
}

void TqlrPDFExport::WriteStreamObject(int object, const std::string& data, bool compress, bool length1)
{
    std::string bytes = compress ? Compress(data) : data;
    // /Length is the size after compression, and /Length1 is the size of the uncompressed data.
    // /Length1 is written when compressing or when length1 is asked for.
    std::string dict = "<< /Length " + std::to_string(bytes.size());
    if (compress) dict += " /Filter /FlateDecode";
    if (compress || length1) dict += " /Length1 " + std::to_string(data.size());
    Line(dict + " >>");
    // Encryption uses the object number, after the dictionary has been written.
    if (FProtection) bytes = FSecurity.Encrypt(bytes, object);
    Line("stream");
    Put(bytes);
    // A line end before "endstream" (not counted in /Length) unless the
    // plain data already ends with one.
    if (bytes.empty() || bytes.back() != '\n') Line("");
    Line("endstream");
    Line("endobj");
}

void TqlrPDFExport::FinishPage(TqlrReportPage* /*page*/, int /*index*/)
{
    if (!OutStream) return;
    // The content stream takes its number before the page object that refers to it. Fonts first
    // used on this page get their numbers here, and their objects are written in Finish.
    const int c = NewObject();
    Line(ObjectHeader(c));
    WriteStreamObject(c, PageContent(), Compressed, false);
    OutStream.reset();
    for (TqlrPDFFont* f : FPageFonts)
        if (!f->Saved) {
            f->Reference = NewObject();
            f->Saved = true;
        }
    // The page object's number is kept for the page tree's /Kids.
    const int p = NewObject();
    FPagesRef.push_back(p);
    Line(ObjectHeader(p));
    Line("<<");
    Line("/Type /Page");
    // Object 1 is the page tree reserved in Start.
    Line("/Parent 1 0 R");
    Line("/MediaBox [0 0 " + PDFNumber(FWidth) + " " + PDFNumber(FHeight) + " ]");
    Line("/Resources <<");
    Put("/Font << ");
    // Each font on the page is listed by name with a reference to its object.
    for (TqlrPDFFont* f : FPageFonts) Put(f->Name + " " + ObjectRef(f->Reference) + " ");
    Line(">>");
    Line("/XObject <<");
    Line(">>");
    Line("/ProcSet [/PDF /Text /ImageC ]");
    Line(">>");
    Line("/Contents " + ObjectRef(c));
    Line(">>");
    Line("endobj");
}

void TqlrPDFExport::Finish()
{
    // Without a stream, there is no export in progress.
    if (!pdf) return;
    // An export file not finished (a write that failed) is removed, and a
    // file of the name exported before stays as it was.
    auto release = rtl::OnScopeExit([this] {
        FOwnStream.reset();
        pdf = nullptr;
    });
    // A stopped export leaves no document of the pages before the stop.
    if (Failed) return;
    // Only fonts referenced from some page, and so given numbers in FinishPage, are written.
    for (auto& f : FFonts)
        if (f->Saved) WriteFontObjects(*f);
    // The page tree is written last among the pages' objects, at the offset recorded here for the
    // number reserved in Start.
    MarkObjectHere(1);
    Line(ObjectHeader(1));
    Line("<<");
    Line("/Type /Pages");
    Put("/Kids [");
    for (int n : FPagesRef) Put(std::to_string(n) + " 0 R ");
    Line("]");
    // /Count is the number of page objects written.
    Line("/Count " + std::to_string(FPagesRef.size()));
    Line(">>");
    Line("endobj");

    const int i = NewObject();
    Line(ObjectHeader(i));
    Line("<<");
    const std::pair<const char*, const std::string*> info[] = {{"/Title ", &Title},       {"/Author ", &Author},
                                                               {"/Subject ", &Subject},   {"/Keywords ", &Keywords},
                                                               {"/Creator ", &Creator},   {"/Producer ", &Producer}};
    // Each entry goes through FSecurity with the info object's number, which encrypts it when the
    // document is protected.
    for (const auto& [key, value] : info) Line(key + FSecurity.PDFInfoString(*value, i));
    const auto now = LocalNow();
    char date[32];
    // The date takes the form D:YYYYMMDDHHmmSS; the creation and modification dates are the same.
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", now[0], now[1], now[2], now[3], now[4], now[5]);
    if (FProtection) {
        Line("/CreationDate (" + FSecurity.EncryptPDFString(date, i) + ")");
        Line("/ModDate (" + FSecurity.EncryptPDFString(date, i) + ")");
    } else {
        Line(std::string("/CreationDate (") + date + ")");
        Line(std::string("/ModDate (") + date + ")");
    }
    Line(">>");
    Line("endobj");

    const int r = NewObject();
    Line(ObjectHeader(r));
    Line("<<");
    Line("/Type /Catalog");
    Line("/Pages " + ObjectRef(1));
    Line("/PageMode /UseNone");
    Line("/ViewerPreferences <<");
    if (!Title.empty()) Line("/DisplayDocTitle true");
    if (HideToolbar) Line("/HideToolbar true");
    if (HideMenubar) Line("/HideMenubar true");
    if (HideWindowUI) Line("/HideWindowUI true");
    if (FitWindow) Line("/FitWindow true");
    if (CenterWindow) Line("/CenterWindow true");
    if (!PrintScaling) Line("/PrintScaling /None");
    Line(">>");
    Line(">>");
    Line("endobj");

    // startxref is the table's offset from the document's first byte, like the entries.
    FStartXRef = DocPosition();
    Line("xref");
    // The count is one more than the objects, for the free entry 0 written first.
    Line("0 " + std::to_string(FXRef.size() + 1));
    Line("0000000000 65535 f");
    for (const std::string& x : FXRef) Line(x + " 00000 n");
    Line("trailer");
    Line("<<");
    Line("/Size " + std::to_string(FXRef.size() + 1));
    Line("/Root " + ObjectRef(r));
    Line("/Info " + ObjectRef(i));
    Line("/ID [<" + FFileID + "><" + FFileID + ">]");
    // When protected, the trailer also carries the encryption entries.
    if (FProtection) Put(FSecurity.EncryptDictionary());
    Line(">>");
    Line("startxref");
    Line(std::to_string(FStartXRef));
    Line("%%EOF");

    ClearFonts();
    FXRef.clear();
    FPagesRef.clear();
    // Only a stream this filter opened is committed and may be opened afterwards. A caller's
    // stream is left to the caller.
    const bool owned = FOwnStream != nullptr;
    if (owned) FOwnStream->Commit();
    FOwnStream.reset();
    pdf = nullptr;
    if (OpenAfterExport && owned) OpenExportedFile();
}

void TqlrPDFExport::OpenExportedFile() const
{
    // The file is written whatever the opener does; a report that shows no
    // boxes (silent or re-throwing) is not told when no program opens it.
    const bool boxes = !Report || Report->EngineOptions()->NewSilentMode == TqlrSilentMode::simMessageBoxes;
    if (boxes) gui::ShellOpenOrTell(FileName, "The file was exported there.");
    else gui::ShellOpen(FileName);
}

int TqlrPDFExport::ShowModal()
{
    // An empty title takes the report's name.
    if (Title.empty() && Report) Title = Report->ReportOptions()->Name;
    // Exporting to a caller's stream shows no dialog.
    if (Stream) return gui::mrOk;
    Outline = Report ? Report->PreviewOptions()->OutlineVisible : true;
    TqlrPDFExportDialog dlg(nullptr);
    gui::TSaveDialog* save = dlg.SaveDialog1;
    if (SlaveExport) {
        dlg.OpenCB->SetVisible(false);
        OpenAfterExport = false;
    }
    if (OverwritePrompt) save->Options.Include(gui::TOpenOption::ofOverwritePrompt);
    if (!FileName.empty() || SlaveExport)
        save->FileName = FileName;
    else if (Report)
        save->FileName =
            rtl::ChangeFileExt(rtl::ExtractFileName(rtl::StringReplace(Report->FileName(), "\\", "/")), save->DefaultExt);

    dlg.OpenCB->SetChecked(OpenAfterExport);
    dlg.CompressedCB->SetChecked(Compressed);
    dlg.EmbeddedCB->SetChecked(EmbeddedFonts);
    dlg.PrintOptCB->SetChecked(PrintOptimized);
    dlg.OutlineCB->SetChecked(Outline);
    // The outline box can only be changed when the outline was on to begin with.
    dlg.OutlineCB->SetEnabled(Outline);
    dlg.BackgrCB->SetChecked(Background);
    if (!PageNumbers.empty()) {
        dlg.PageNumbersE->SetText(PageNumbers);
        dlg.PageNumbersRB->SetChecked(true);
    }
    dlg.OwnPassE->SetText(OwnerPassword);
    dlg.UserPassE->SetText(UserPassword);
    dlg.PrintCB->SetChecked(FProtectionFlags.Contains(TqlrPDFEncBit::ePrint));
    dlg.CopyCB->SetChecked(FProtectionFlags.Contains(TqlrPDFEncBit::eCopy));
    dlg.ModCB->SetChecked(FProtectionFlags.Contains(TqlrPDFEncBit::eModify));
    dlg.AnnotCB->SetChecked(FProtectionFlags.Contains(TqlrPDFEncBit::eAnnot));
    std::string* info[] = {&Title, &Author, &Subject, &Keywords, &Creator, &Producer};
    gui::TEdit* edits[] = {dlg.TitleE, dlg.AuthorE, dlg.SubjectE, dlg.KeywordsE, dlg.CreatorE, dlg.ProducerE};
    // The six document information fields are paired with their edits by index, here and when they
    // are read back.
    for (int k = 0; k < 6; ++k) edits[k]->SetText(*info[k]);
    bool* prefs[] = {&HideToolbar, &HideMenubar, &HideWindowUI, &FitWindow, &CenterWindow, &PrintScaling};
    gui::TCheckBox* boxes[] = {dlg.HideToolbarCB, dlg.HideMenubarCB, dlg.HideWindowUICB,
                               dlg.FitWindowCB,   dlg.CenterWindowCB, dlg.PrintScalingCB};
    for (int k = 0; k < 6; ++k) boxes[k]->SetChecked(*prefs[k]);

    // The handler is copied, so the dialog calls the one set at this moment.
    if (const auto handler = OnShowDialog) {
        dlg.OnShow = [handler, &dlg](rtl::TObject*) { handler(dlg); };
    }
    // A call in the dialog's loop may free this filter (or its owner):
    // nothing is written into it then, and the export is not made.
    const rtl::TFreeWatch self(this);
    int result = dlg.ShowModal();
    if (self.Gone()) return gui::mrCancel;
    if (result != gui::mrOk) return result;
    UserPassword = dlg.UserPassE->Text();
    OwnerPassword = dlg.OwnPassE->Text();
    TqlrPDFEncBits flags;
    if (dlg.PrintCB->Checked()) flags.Include(TqlrPDFEncBit::ePrint);
    if (dlg.ModCB->Checked()) flags.Include(TqlrPDFEncBit::eModify);
    if (dlg.CopyCB->Checked()) flags.Include(TqlrPDFEncBit::eCopy);
    if (dlg.AnnotCB->Checked()) flags.Include(TqlrPDFEncBit::eAnnot);
    // The flags are rebuilt from the four boxes alone, so any other bit is dropped.
    SetProtectionFlags(flags);
    PageNumbers.clear();
    CurPage = false;
    // Current page, a page list or, with neither chosen, all pages: PageNumbers stays empty unless
    // a list was picked.
    if (dlg.CurPageRB->Checked()) CurPage = true;
    else if (dlg.PageNumbersRB->Checked()) PageNumbers = dlg.PageNumbersE->Text();
    OpenAfterExport = dlg.OpenCB->Checked();
    Compressed = dlg.CompressedCB->Checked();
    EmbeddedFonts = dlg.EmbeddedCB->Checked();
    PrintOptimized = dlg.PrintOptCB->Checked();
    Outline = dlg.OutlineCB->Checked();
    Background = dlg.BackgrCB->Checked();
    for (int k = 0; k < 6; ++k) *info[k] = edits[k]->Text();
    for (int k = 0; k < 6; ++k) *prefs[k] = boxes[k]->Checked();
    // A slave export keeps the name Start will compute and shows no save dialog.
    if (!SlaveExport) {
        if (!DefaultPath.empty()) save->InitialDir = DefaultPath;
        const bool chosen = save->Execute();
        if (self.Gone()) return gui::mrCancel;
        if (chosen)
            FileName = save->FileName;
        else
            result = gui::mrCancel;
    }
    return result;
}

} // namespace qlr
