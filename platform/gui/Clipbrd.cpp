// The clipboard on QClipboard; named formats travel as MIME types of their own.
#include "platform/gui/Clipbrd.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/QtBridge.h"

namespace gui {

namespace {

// UTF-8 text as the toolkit's text, whole: its decoder takes a U+FEFF
// opening the text for a byte-order mark and drops it, though a copied
// cell may begin with it.
QString TextOfUTF8(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (text.starts_with("\xEF\xBB\xBF") && !s.startsWith(QChar(0xFEFF))) s.prepend(QChar(0xFEFF));
    return s;
}

std::map<std::string, TClipboardFormat>& Names()
{
    static std::map<std::string, TClipboardFormat> names;
    return names;
}

QString MimeOf(TClipboardFormat f)
{
    switch (f) {
    case CF_TEXT: case CF_UNICODETEXT: return "text/plain";
    case CF_BITMAP: return "application/x-qt-image";
    case CF_HDROP: return "text/uri-list";
    case CF_ENHMETAFILE: return "image/emf";
    default: break;
    }
    const std::string name = ClipboardFormatName(f);
    if (name == "Rich Text Format") return "text/rtf";
    if (name == "HTML Format") return "text/html";
    QString s = QString::fromStdString(name);
    s.replace(QRegularExpression("[^A-Za-z0-9.+-]"), "-");
    return "application/x-tolmira-" + s;
}

// Clipboard content whose large parts are shared byte blocks: a block is
// turned into the toolkit's text or byte array only when a reader asks for
// it, so that a copy of tens of megabytes is neither converted nor copied
// while nobody pastes it.  Other parts are the toolkit's own.
class TBlockMimeData : public QMimeData {
public:
    struct TBlock {
        std::shared_ptr<const std::string> Bytes;
        size_t From = 0;    // the part offered starts here
        bool Text = false;  // offered as text (UTF-8) rather than as bytes
    };

    void SetBlock(const QString& mime, TBlock block)
    {
        removeFormat(mime);
        FBlocks[mime] = std::move(block);
    }
    // A part set the toolkit's way replaces a block of the same type.
    void ForgetBlock(const QString& mime) { FBlocks.erase(mime); }
    // The whole block of a type offered as bytes; none for other parts.
    std::shared_ptr<const std::string> WholeBlock(const QString& mime) const
    {
        const auto it = FBlocks.find(mime);
        if (it == FBlocks.end() || it->second.Text || it->second.From != 0) return nullptr;
        return it->second.Bytes;
    }

    bool hasFormat(const QString& mime) const override
    {
        return FBlocks.count(mime) > 0 || QMimeData::hasFormat(mime);
    }
    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        for (const auto& [mime, block] : FBlocks)
            if (!all.contains(mime)) all.append(mime);
        return all;
    }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override
    {
        const auto it = FBlocks.find(mime);
        if (it == FBlocks.end()) return QMimeData::retrieveData(mime, type);
        const TBlock& b = it->second;
        const std::string_view part = std::string_view(*b.Bytes).substr(std::min(b.From, b.Bytes->size()));
        const auto size = static_cast<qsizetype>(part.size());
        if (!b.Text) return QByteArray(part.data(), size);
        // Text read as bytes goes through the toolkit's text, as text set
        // the toolkit's way would.
        const QString text = TextOfUTF8(part);
        if (type.id() == QMetaType::QString) return text;
        return text.toUtf8();
    }

private:
    std::map<QString, TBlock> FBlocks;
};

// The content being built between Open and Close.
std::unique_ptr<TBlockMimeData>& Pending()
{
    static std::unique_ptr<TBlockMimeData> pending;
    return pending;
}

bool& HeldByOther()
{
    static bool held = false;
    return held;
}

void CheckFree()
{
    if (HeldByOther()) throw EClipboardException("Cannot open clipboard: held by another program");
}

bool IsHtmlFormat(TClipboardFormat f) { return f >= 0xC000 && ClipboardFormatName(f) == "HTML Format"; }
const QString HtmlDescriptionMime = "application/x-tolmira-HTML-Format";

// Where the description's document part starts, which other programs read
// as text/html.
size_t HtmlDocumentStart(std::string_view description)
{
    const size_t at = description.find("<!DOCTYPE");
    return at == std::string_view::npos ? 0 : at;
}

// The description's document part.
QByteArray HtmlDocumentPart(std::string_view description)
{
    description.remove_prefix(HtmlDocumentStart(description));
    return QByteArray(description.data(), static_cast<qsizetype>(description.size()));
}

int SelectionScopes = 0;

// The clipboard the readers read: the selection inside a selection paste.
QClipboard::Mode ReadMode() { return SelectionScopes > 0 ? QClipboard::Selection : QClipboard::Clipboard; }

} // namespace

TSelectionPasteScope::TSelectionPasteScope() { ++SelectionScopes; }
TSelectionPasteScope::~TSelectionPasteScope() { --SelectionScopes; }
bool TSelectionPasteScope::Active() { return SelectionScopes > 0; }

void SetClipboardHeldByOtherProgram(bool held) { HeldByOther() = held; }

TClipboardFormat RegisterClipboardFormat(const std::string& name)
{
    auto& n = Names();
    auto it = n.find(name);
    if (it != n.end()) return it->second;
    const TClipboardFormat f = 0xC000 + static_cast<TClipboardFormat>(n.size());
    n[name] = f;
    return f;
}

std::string ClipboardFormatName(TClipboardFormat format)
{
    for (auto& [k, v] : Names())
        if (v == format) return k;
    return {};
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

void TClipboard::Open()
{
    if (FOpenCount == 0) CheckFree();
    if (FOpenCount++ == 0) {
        EnsureQtApp();
        Pending() = std::make_unique<TBlockMimeData>();
        FPending = false;
    }
}

void TClipboard::Close()
{
    if (FOpenCount == 0) return;
    if (--FOpenCount > 0) return;  // an inner bracket keeps the content being built
    if (FPending) {
        QApplication::clipboard()->setMimeData(Pending().release());
        FPending = false;
    }
    Pending().reset();
}

void TClipboard::Abandon()
{
    FOpenCount = 0;
    FPending = false;
    Pending().reset();
}

void TClipboard::Commit()
{
    if (FOpenCount > 0) {
        FPending = true;
        return;
    }
}

void TClipboard::Clear()
{
    EnsureQtApp();
    if (FOpenCount > 0) {
        Pending() = std::make_unique<TBlockMimeData>();
        FPending = true;
        return;
    }
    QApplication::clipboard()->clear();
}

bool TClipboard::HasFormat(TClipboardFormat format) const
{
    EnsureQtApp();
    const QMimeData* d = QApplication::clipboard()->mimeData(ReadMode());
    if (!d) return false;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return d->hasText();
    if (format == CF_BITMAP) return d->hasImage();
    if (format == CF_HDROP) return d->hasUrls();
    if (IsHtmlFormat(format) && d->hasFormat(HtmlDescriptionMime)) return true;
    return d->hasFormat(MimeOf(format));
}

std::string TClipboard::AsText() const
{
    EnsureQtApp();
    return QApplication::clipboard()->text(ReadMode()).toStdString();
}

void TClipboard::SetAsText(const std::string& text)
{
    EnsureQtApp();
    if (FOpenCount > 0) {
        Pending()->ForgetBlock("text/plain");
        Pending()->setText(TextOfUTF8(text));
        FPending = true;
        return;
    }
    CheckFree();
    QApplication::clipboard()->setText(TextOfUTF8(text));
}

std::vector<uint8_t> TClipboard::GetData(TClipboardFormat format) const
{
    EnsureQtApp();
    const QMimeData* d = QApplication::clipboard()->mimeData(ReadMode());
    if (!d) return {};
    const QByteArray b =
        IsHtmlFormat(format) && d->hasFormat(HtmlDescriptionMime) ? d->data(HtmlDescriptionMime) : d->data(MimeOf(format));
    // One block copy (the bytes are chars to the toolkit: copied element by
    // element, tens of megabytes would take a noticeable time).
    std::vector<uint8_t> out(static_cast<size_t>(b.size()));
    if (!out.empty()) std::memcpy(out.data(), b.constData(), out.size());
    return out;
}

std::shared_ptr<const std::string> TClipboard::GetSharedData(TClipboardFormat format) const
{
    EnsureQtApp();
    const QMimeData* d = QApplication::clipboard()->mimeData(ReadMode());
    if (!d) return std::make_shared<const std::string>();
    const QString mime = IsHtmlFormat(format) && d->hasFormat(HtmlDescriptionMime) ? HtmlDescriptionMime : MimeOf(format);
    if (const auto* own = dynamic_cast<const TBlockMimeData*>(d))
        if (auto block = own->WholeBlock(mime)) return block;
    const QByteArray b = d->data(mime);
    return std::make_shared<const std::string>(b.constData(), static_cast<size_t>(b.size()));
}

void TClipboard::SetData(TClipboardFormat format, const std::vector<uint8_t>& data)
{
    SetData(format, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void TClipboard::SetData(TClipboardFormat format, std::string_view bytes)
{
    EnsureQtApp();
    const QByteArray b(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool html = IsHtmlFormat(format);
    if (FOpenCount > 0) {
        if (html) {
            Pending()->ForgetBlock(HtmlDescriptionMime);
            Pending()->setData(HtmlDescriptionMime, b);
        }
        Pending()->ForgetBlock(MimeOf(format));
        Pending()->setData(MimeOf(format), html ? HtmlDocumentPart(bytes) : b);
        FPending = true;
        return;
    }
    CheckFree();
    auto* m = new QMimeData();
    if (html) m->setData(HtmlDescriptionMime, b);
    m->setData(MimeOf(format), html ? HtmlDocumentPart(bytes) : b);
    QApplication::clipboard()->setMimeData(m);
}

void TClipboard::SetSharedText(std::shared_ptr<const std::string> text)
{
    EnsureQtApp();
    if (FOpenCount == 0) CheckFree();
    auto* m = FOpenCount > 0 ? Pending().get() : new TBlockMimeData();
    m->SetBlock("text/plain", {std::move(text), 0, true});
    if (FOpenCount > 0) FPending = true;
    else QApplication::clipboard()->setMimeData(m);
}

void TClipboard::SetSharedData(TClipboardFormat format, std::shared_ptr<const std::string> bytes)
{
    EnsureQtApp();
    if (FOpenCount == 0) CheckFree();
    auto* m = FOpenCount > 0 ? Pending().get() : new TBlockMimeData();
    if (IsHtmlFormat(format)) {
        const size_t from = HtmlDocumentStart(*bytes);
        m->SetBlock(HtmlDescriptionMime, {bytes, 0, false});
        m->SetBlock(MimeOf(format), {std::move(bytes), from, false});
    } else {
        m->SetBlock(MimeOf(format), {std::move(bytes), 0, false});
    }
    if (FOpenCount > 0) FPending = true;
    else QApplication::clipboard()->setMimeData(m);
}

bool TClipboard::GetBitmap(TBitmap& bitmap) const
{
    EnsureQtApp();
    const QImage img = QApplication::clipboard()->image(ReadMode());
    if (img.isNull()) return false;
    bitmap.SetSize(img.width(), img.height());
    qt::Image(bitmap) = img.convertToFormat(qt::Image(bitmap).format());
    return true;
}

void TClipboard::SetBitmap(const TBitmap& bitmap)
{
    EnsureQtApp();
    if (FOpenCount > 0) {
        Pending()->setImageData(qt::Image(bitmap));
        FPending = true;
        return;
    }
    CheckFree();
    QApplication::clipboard()->setImage(qt::Image(bitmap));
}

} // namespace gui
