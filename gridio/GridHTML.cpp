// GridFiles: the HTML export, one CSS class per distinct cell look.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "gridio/GridFiles.h"
#include "gridio/GridTextAppend.h"
#include "gridio/GridShownBlock.h"
#include "grid/ExGridRunScopes.h"
#include "htmltext/GrdHTMLE.h"
#include "gridbase/ExObj.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

namespace {

constexpr gui::TColor kNoColor = 0x7FFFFFFF;

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string Hex(gui::TColor c) { return gridbase::ColorToHtmlHex(gui::ColorToRGB(c)); }

// The file URL of a picture: its absolute path with every byte but the
// unreserved ones and "/" percent-encoded, so that a relative document name
// gives no host and "#", "%", a quote or a blank stay part of the path.
std::string PictureFileURL(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : rtl::ExpandFileName(path)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain || (c != 0 && std::strchr("-._~/", c))) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}

// XHTML must be well-formed XML: attributes carry values in quotes, empty
// elements close themselves, and only the entities XML predefines are used
// (the file is UTF-8, so other characters are written as they are).
bool XHTMLMode(grid::THTMLSettings* hs) { return hs->XHTML(); }

std::string Attr(bool xhtml, const std::string& name, const std::string& value)
{
    return " " + name + (xhtml ? "=\"" + value + "\"" : "=" + value);
}

// The first line of an XHTML document; XML allows it only at the very start
// of a file.
constexpr std::string_view kXMLDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string NonBreakingSpace(bool xhtml) { return xhtml ? "&#160;" : "&nbsp;"; }

// The label of an address cell, taken from the cell's own text: all of it
// with full, else what follows "mailto:", or at most 255 characters after
// "://".  The cut comes before any escaping, so that it never falls inside
// a character or an entity.
std::string AddressLabel(const std::string& raw, bool full)
{
    if (full) return raw;
    if (const size_t at = raw.find("mailto:"); at != std::string::npos) return raw.substr(at + 7);
    return rtl::UTF8Left(std::string_view(raw).substr(raw.find("://") + 3), 255);
}

// The characters XML reserves, as its predefined entities.
std::string EncodeXMLSpecialChars(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Cell text as XHTML character data in one pass: XML's own entities, a
// line break (CR LF, CR or LF) as "<br/>", with nbsp every blank as a
// non-breaking space.
std::string XHTMLText(std::string_view text, bool nbsp)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case ' ': out += nbsp ? "&#160;" : " "; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br/>";
            break;
        case '\n': out += "<br/>"; break;
        default: out += c;
        }
    }
    return out;
}

// A text empty after trimming (blanks and control characters only).
bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

} // namespace

TGridFiles::THTMLLook TGridFiles::HTMLCellLook(int aCol, int aRow, bool header)
{
    gui::TFont font;
    font.Assign(FGrid.Font());
    font.SetColor(kNoColor);
    font.SetStyle({});
    gui::TBrush brush;
    THTMLLook look;
    const bool fixed = FGrid.IsFixed(aCol, aRow);
    if (!GridAlive()) return look;
    brush.SetColor(fixed ? FGrid.FixedColor() : kNoColor);
    gui::TColor colorTo = gui::clNone, mirror = gui::clNone, mirrorTo = gui::clNone;
    gridbase::TCellGradientDirection gd{};
    gui::TGridDrawState state;
    FGrid.GetVisualProperties(aCol, aRow, state, false, false, true, brush, colorTo, mirror, mirrorTo, font,
                              look.HAlign, look.VAlign, look.WordWrap, gd);
    if (!GridAlive()) return look;
    look.Header = header;
    look.Back = header ? FGrid.FixedColor() : brush.Color();
    look.FontColor = font.Color();
    look.FontSize = font.Size();
    look.Italic = font.Style().Contains(gui::TFontStyle::fsItalic);
    look.Bold = font.Style().Contains(gui::TFontStyle::fsBold);
    look.FontName = font.Name();
    return look;
}

std::string TGridFiles::HTMLCellStyle(const THTMLLook& look) const
{
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    std::string s;
    s.reserve(128 + look.FontName.size());
    // The grid's own colours count as not set: only a look of the cell's
    // own (or the fixed colour of the header) goes into the style.
    auto set = [](gui::TColor c, gui::TColor own) { return c != kNoColor && c != gui::clNone && c != own; };
    if (hs->SaveColor() && (look.Header || set(look.Back, FGrid.Color()))) {
        s += "background-color: #";
        s += Hex(look.Back);
        s += ';';
    }
    if (hs->SaveColor() && set(look.FontColor, FGrid.Font()->Color())) {
        s += "color: #";
        s += Hex(look.FontColor);
        s += ';';
    }
    s += "font-size:";
    s += std::to_string(look.FontSize);
    s += "pt;";
    if (look.Italic) s += "font-style: italic;";
    if (look.Bold) s += "font-weight: bold;";
    s += "font-family: ";
    s += look.FontName;
    s += ';';
    if (look.HAlign == gui::TAlignment::taRightJustify) s += "text-align: right;";
    else if (look.HAlign == gui::TAlignment::taCenter) s += "text-align: center;";
    switch (look.VAlign) {
    case gridbase::TVAlignment::vtaTop: s += "vertical-align: top;"; break;
    case gridbase::TVAlignment::vtaCenter: s += "vertical-align: middle;"; break;
    case gridbase::TVAlignment::vtaBottom: s += "vertical-align: bottom;"; break;
    }
    return s;
}

std::string TGridFiles::HTMLCellContent(int aCol, int aRow, bool header)
{
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    if (XHTMLMode(hs)) return XHTMLCellContent(aCol, aRow, header);
    const std::string raw = SaveText(FGrid.DisplayToRealCol(aCol), aRow);
    if (!GridAlive()) return {};
    // Encoding covers the header too: a raw "<" or "&" there would break
    // the table as much as in a data cell.
    auto markup = [&](std::string text) {
        if (hs->ConvertSpecialChars()) text = htmltext::EncodeHTMLEntities(text);
        if (!header && hs->NonBreakingText()) text = rtl::StringReplace(text, " ", NonBreakingSpace(false));
        return text;
    };
    std::string t = markup(raw);
    // A link is made from the text before its line breaks become markup:
    // the address of a cell of several lines holds no "<br>" (which would
    // end the unquoted attribute); it is quoted with its breaks as
    // character references, and its label shows them as breaks.
    const bool url = Contains(t, "://"), mail = Contains(t, "mailto:");
    if (FGrid.URLShow() && !Contains(t, "</") && (url || mail)) {
        const std::string label = markup(AddressLabel(raw, FGrid.URLFull()));
        std::string href = t;
        if (Contains(t, "\r") || Contains(t, "\n"))
            href = "\"" + rtl::StringReplace(rtl::StringReplace(t, "\r", "&#13;"), "\n", "&#10;") + "\"";
        t = "<a" + Attr(false, "href", href) + ">" + gridbase::CRToHtmlBreak(label) + "</a>";
    } else if (Contains(t, "\r")) {
        t = gridbase::CRToHtmlBreak(t);
    }
    if (header ? t.empty() : IsBlank(t)) t = NonBreakingSpace(false);
    if (hs->ExportImages()) t = HTMLCellPictures(FGrid.DisplayToRealCol(aCol), aRow, t);
    return t;
}

// XHTML content is XML whatever the settings: the text is always escaped
// (ConvertSpecialChars has nothing left to add), the link is chosen on the
// cell's own text with its address escaped as an attribute value, and only
// then do blanks and line breaks become markup.
std::string TGridFiles::XHTMLCellContent(int aCol, int aRow, bool header)
{
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    const std::string raw = SaveText(FGrid.DisplayToRealCol(aCol), aRow);
    if (!GridAlive()) return {};
    const bool nbsp = !header && hs->NonBreakingText();
    auto markup = [&](const std::string& text) { return XHTMLText(text, nbsp); };
    std::string t = markup(raw);
    if (FGrid.URLShow() && (Contains(raw, "mailto:") || Contains(raw, "://"))) {
        std::string href = EncodeXMLSpecialChars(raw);
        href = rtl::StringReplace(rtl::StringReplace(href, "\r", "&#13;"), "\n", "&#10;");
        t = "<a href=\"" + href + "\">" + markup(AddressLabel(raw, FGrid.URLFull())) + "</a>";
    }
    if (header ? raw.empty() : IsBlank(raw)) t = NonBreakingSpace(true);
    if (hs->ExportImages()) t = HTMLCellPictures(FGrid.DisplayToRealCol(aCol), aRow, t);
    return t;
}

std::string TGridFiles::HTMLImageTag(const gui::TGraphic& graphic)
{
    const std::string folder = FHTMLDir + "images";
    if (!rtl::DirectoryExists(folder)) {
        if (!rtl::ForceDirectories(folder)) throw rtl::Exception("Cannot create " + folder);
        FHTMLFolderMade = folder;
    }
    if (FHTMLImageCount < 0) FHTMLImageCount = LastHTMLImageNumber(folder);
    const std::string path = folder + "/" + FHTMLImagePrefix + std::to_string(++FHTMLImageCount) + ".jpg";
    FHTMLImagesWritten.push_back(path);
    rtl::WriteFileAtomic(path, [&graphic](rtl::TStream& out) {
        if (const auto* jpeg = dynamic_cast<const gui::TJPEGImage*>(&graphic)) {
            jpeg->SaveToStream(out);
        } else {
            // Any other kind is flattened onto white and saved as a JPEG.
            gui::TJPEGImage converted;
            converted.Assign(&graphic);
            converted.SaveToStream(out);
        }
    });
    if (XHTMLMode(FGrid.HTMLSettings())) return "<img src=\"" + PictureFileURL(path) + "\" alt=\"\"/>";
    return "<img src= \"" + PictureFileURL(path) + "\">";
}

// The highest number of a picture named FHTMLImagePrefix, a number and
// ".jpg" in folder; 0 when there is none.
int TGridFiles::LastHTMLImageNumber(const std::string& folder) const
{
    int last = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= FHTMLImagePrefix.size() + 4 || name.compare(0, FHTMLImagePrefix.size(), FHTMLImagePrefix) != 0 ||
            !name.ends_with(".jpg"))
            continue;
        const std::string digits = name.substr(FHTMLImagePrefix.size(), name.size() - FHTMLImagePrefix.size() - 4);
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        last = std::max(last, std::stoi(digits));
    }
    return last;
}

std::string TGridFiles::HTMLCellPictures(int rc, int aRow, std::string text)
{
    grid::TCellGraphic* g = FGrid.GetCellGraphic(rc, aRow);
    if (!g) return text;
    gui::TImageList* images = FGrid.GridImages();
    auto listImage = [&](int index) -> std::string {
        if (!images || index < 0 || index >= images->Count()) return {};
        gui::TBitmap bmp;
        if (!images->GetBitmap(index, &bmp)) return {};
        return HTMLImageTag(bmp);
    };
    switch (g->CellType()) {
    case grid::TCellType::ctBitmap:
        if (auto* bmp = dynamic_cast<gui::TBitmap*>(g->CellBitmap()); bmp && !bmp->Empty())
            return text + HTMLImageTag(*bmp);
        return text;
    case grid::TCellType::ctPicture:
        if (auto* pic = dynamic_cast<gui::TPicture*>(g->CellBitmap()); pic && pic->Graphic() && !pic->Graphic()->Empty())
            return text + HTMLImageTag(*pic->Graphic());
        return text;
    case grid::TCellType::ctInterface: {
        // An object drawn by its own code is drawn onto a bitmap of its size.
        auto* drawn = dynamic_cast<grid::ICellDrawable*>(g->CellBitmap());
        if (!drawn || drawn->Width() <= 0 || drawn->Height() <= 0) return text;
        gui::TBitmap bmp;
        bmp.SetSize(drawn->Width(), drawn->Height());
        bmp.Canvas()->Brush()->SetColor(gui::clWhite);
        bmp.Canvas()->FillRect(gui::TRect{0, 0, drawn->Width(), drawn->Height()});
        drawn->Draw(bmp.Canvas(), gui::TRect{0, 0, drawn->Width(), drawn->Height()}, rc, aRow, false);
        return text + HTMLImageTag(bmp);
    }
    case grid::TCellType::ctImageList: return listImage(g->CellIndex()) + text;
    case grid::TCellType::ctDataImage: {
        // The cell's text is the image's index and is not shown.
        int index = -1;
        if (!rtl::TryStrToInt(rtl::Trim(FGrid.GetShownCellText(rc, aRow)), index)) return text;
        const std::string tag = listImage(index);
        return tag.empty() ? text : tag;
    }
    case grid::TCellType::ctImages: {
        auto* list = dynamic_cast<gridbase::TIntList*>(g->CellBitmap());
        if (!list || !images) return text;
        std::string tags;
        for (int i = 0; i < list->Count(); ++i) tags += listImage(list->Items(i));
        return tags + text;
    }
    default: return text;
    }
}

namespace {

// Deletes the pictures a save wrote and the folder it made for them.
void DropHTMLPictures(std::vector<std::string>& written, std::string& folderMade)
{
    for (const std::string& picture : written) rtl::DeleteFile(picture);
    written.clear();
    if (!folderMade.empty()) rtl::RemoveDir(folderMade);  // only when empty
    folderMade.clear();
}

} // namespace

std::string TGridFiles::SaveToHTMLString(const std::string& dir)
{
    // A text whose grid a handler freed is no document: the caller hears it.
    const TFreedSaveTold told(*this);
    FHTMLDir = dir;
    FHTMLImageCount = -1;
    FHTMLImagesWritten.clear();
    FHTMLFolderMade.clear();
    // A run that raises, or whose grid a handler freed, leaves none of the
    // pictures it wrote behind (nor the folder it made for them).
    bool whole = false;
    auto dropPictures = rtl::OnScopeExit([this, &whole] {
        if (!whole) DropHTMLPictures(FHTMLImagesWritten, FHTMLFolderMade);
    });
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    const bool xhtml = XHTMLMode(hs);
    // The CSS classes in order of first use, found by their text, and the
    // last look met in each column with its class.
    std::vector<std::string> styles;
    std::unordered_map<std::string, size_t> classOf;
    struct TLastLook {
        THTMLLook Look;
        size_t Class = std::string::npos;
    };
    std::vector<TLastLook> lastInColumn(static_cast<size_t>(std::max(0, FGrid.ColCount())));
    std::string body;
    const std::vector<int>& widths = hs->ColWidths();
    const int c0 = FGrid.SaveFixedCells() ? 0 : FGrid.FixedCols();
    auto row = [&](int r, bool header) {
        body += "<tr>";
        for (int c = c0; c < FGrid.ColCount(); ++c) {
            const int rc = FGrid.DisplayToRealCol(c);
            // Blocks as shown: a hidden column is not written, so it takes
            // no part of a span, and a block whose base column is hidden
            // starts at its first shown cell.
            const TShownBlock block = ShownBlock(FGrid, rc, r);
            if (!block.Base) continue;
            // A cell that looks like the one above it takes its class
            // without building the text again.
            if (static_cast<size_t>(c) >= lastInColumn.size()) lastInColumn.resize(static_cast<size_t>(c) + 1);
            TLastLook& last = lastInColumn[static_cast<size_t>(c)];
            THTMLLook look = HTMLCellLook(c, r, header);
            if (!GridAlive()) return;
            if (last.Class == std::string::npos || !(look == last.Look)) {
                std::string style = HTMLCellStyle(look);
                const auto [it, added] = classOf.try_emplace(style, styles.size());
                if (added) styles.push_back(std::move(style));
                last.Class = it->second;
                last.Look = std::move(look);
            }
            const size_t cls = last.Class;
            body += "<td class=\"c";
            body += std::to_string(cls);
            body += '"';
            const gui::TPoint span = block.Span;
            if (span.X > 0) body += " colspan=\"" + std::to_string(span.X + 1) + "\"";
            if (span.Y > 0) body += " rowspan=\"" + std::to_string(span.Y + 1) + "\"";
            if (!last.Look.WordWrap) body += xhtml ? " nowrap=\"nowrap\"" : " nowrap";
            const int wi = header ? c : c - c0;
            if ((header || !FHTMLHeaderWritten) && wi >= 0 && wi < static_cast<int>(widths.size()))
                body += Attr(xhtml, "width", std::to_string(widths[static_cast<size_t>(wi)]));
            body += '>';
            body += HTMLCellContent(c, r, header);
            if (!GridAlive()) return;
            body += "</td>";
        }
        body += "</tr>";
    };
    FHTMLHeaderWritten = false;
    // The heading row is written before the run: its own hold.
    const TShapeHold heading = HoldShape();
    int r0 = FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows();
    if (FGrid.SaveFixedCells() && FGrid.FixedRows() > 0) {
        row(0, true);
        if (!GridAlive()) return {};
        FHTMLHeaderWritten = true;
        r0 = 1;
    }
    {
        // A picture that cannot be written ends the export run all the same:
        // a data-aware grid goes back to its record before the error passes on.
        grid::TExportRun run(FGrid);
        if (!GridAlive()) return {};
        // The heading row written holds the table to its columns.
        if (FHTMLHeaderWritten) CheckShape();
        // Taken once the run started: ending a pending edit there is the grid's own change.
        const TShapeHold shape = HoldShape();
        for (int r = r0; r < FGrid.RowCount(); ++r) {
            Export(grid::TGridExportState::esExportNewRow, r);
            if (!GridAlive()) return {};
            const size_t before = body.size();
            row(r, false);
            if (!GridAlive()) return {};
            // Room for the other rows at once, judged by the first and generous
            // (later rows may hold longer texts): a large grid's text then grows
            // in one block instead of by repeated copies, and the head and the
            // clipboard's wrapping go in front of it in place.  Room never
            // written costs no memory.
            if (r == r0) {
                const size_t rest = static_cast<size_t>(FGrid.RowCount() - r);
                rtl::ReserveLargeText(body, body.size() + (body.size() - before) * 2 * rest + 65536);
            }
        }
    }
    if (!GridAlive()) return {};  // the run's end notice freed the grid

    std::string doc;
    if (hs->XHTML()) {
        doc += kXMLDeclaration;
        doc += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r\n";
        doc += "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n";
        doc += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r\n";
    }
    if (!hs->PrefixTag().empty()) doc += hs->PrefixTag() + "\r\n";
    doc += "<style>\r\n";
    // In XHTML the style block is character data: a font name may hold "&".
    for (size_t i = 0; i < styles.size(); ++i)
        doc += ".c" + std::to_string(i) + " {" + (xhtml ? EncodeXMLSpecialChars(styles[i]) : styles[i]) + "}\r\n";
    doc += "</style>\r\n";
    doc += "<table border=\"" + std::to_string(hs->BorderSize()) + "\" cellspacing=\"" +
           std::to_string(hs->CellSpacing()) + "\" cellpadding=\"" + std::to_string(hs->CellPadding()) + "\" ";
    if (!hs->Summary().empty())
        doc += xhtml ? "summary=\"" + EncodeXMLSpecialChars(hs->Summary()) + "\" " : "SUMMARY=\"" + hs->Summary() + "\" ";
    if (!hs->TableStyle().empty()) doc += " " + hs->TableStyle() + " ";
    doc += " width=\"" + std::to_string(hs->Width()) + "%\">\r\n";
    // The head goes in front of the rows in place (no second copy of a large text).
    body.insert(0, doc);
    body += "\r\n</table>\r\n";
    if (!hs->SuffixTag().empty()) body += hs->SuffixTag() + "\r\n";
    if (hs->XHTML()) body += "</html>\r\n";
    whole = true;
    return body;
}

namespace {

constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";

// The file an export is appended to, as far as the append needs it.
struct TExistingHTML {
    bool HasContent = false;  // any bytes, a byte-order mark alone included
    TTextForm Form = TTextForm::UTF8;  // the new text goes behind its bytes in this form
    int64_t KeepBytes = 0;  // the earlier bytes kept: all, or those before a closing "</html>"
    bool Closed = false;    // it ends in "</html>" with only blanks behind it
    std::string Tail;       // that closing tag and what follows it, as text
};

// How many bytes at the start of s are well-formed UTF-8 up to the last
// whole sequence (an incomplete one at the end is left for the next
// block); bad is set at a malformed one.  Runs of ASCII are passed over a
// word at a time.
size_t UTF8Prefix(std::string_view s, bool& bad)
{
    size_t i = 0;
    while (i < s.size()) {
        if (i + 8 <= s.size()) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if ((c & 0xF0) == 0xE0) n = 2;
        else if (c >= 0xF0 && c <= 0xF4) n = 3;
        else bad = true;
        if (bad || s.size() - i <= n) return i;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                bad = true;
                return i;
            }
        i += n + 1;
    }
    return i;
}

// Where the bytes' last "</html>" starts with only blanks (code units up to
// 32) behind it, in the form's code units (npos for none); unit is the
// form's code unit size, the bytes start at a unit's start.
size_t ClosingTagAt(std::string_view bytes, TTextForm form, size_t unit)
{
    const std::string tag = EncodedIn(form, "</html>", std::string());
    for (size_t at = bytes.rfind(tag); at != std::string_view::npos; at = at ? bytes.rfind(tag, at - 1) : std::string_view::npos) {
        if (at % unit != 0) continue;
        for (size_t i = at + tag.size(); i + unit <= bytes.size(); i += unit) {
            const bool high = form == TTextForm::UTF16BE ? bytes[i] != 0 : unit == 2 && bytes[i + 1] != 0;
            if (high || static_cast<uint8_t>(bytes[i + (form == TTextForm::UTF16BE ? 1 : 0)]) > 32) return std::string_view::npos;
        }
        return at;
    }
    return std::string_view::npos;
}

// The earlier file's form, checked as every append checks it, and its
// closing tag found among its last bytes; the file is never read whole.
TExistingHTML ReadExistingHTML(const std::string& fileName)
{
    TExistingHTML old;
    if (!rtl::FileExists(fileName)) return old;
    rtl::TFileStream in(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    old.Form = ScanAppendTarget(fileName, in, old.HasContent);
    const int64_t size = in.Size();
    old.KeepBytes = size;
    if (!old.HasContent) return old;
    const size_t unit = old.Form == TTextForm::UTF16LE || old.Form == TTextForm::UTF16BE ? 2 : 1;
    const int64_t mark = static_cast<int64_t>(MarkSizeOf(old.Form));
    // The last 64 KiB of text, from a code unit's start.
    int64_t from = std::max<int64_t>(mark, size - 65536);
    from -= (from - mark) % static_cast<int64_t>(unit);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.SetPosition(from);
    in.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    const size_t close = ClosingTagAt(tail, old.Form, unit);
    if (close == std::string::npos) return old;
    old.Closed = true;
    old.KeepBytes = from + static_cast<int64_t>(close);
    for (size_t i = close; i + unit <= tail.size(); i += unit)
        old.Tail.push_back(tail[i + (old.Form == TTextForm::UTF16BE ? 1 : 0)]);
    return old;
}

// A header or footer file's lines, each ended by CR LF.  A file that cannot
// be opened as a regular file (missing, a device, a pipe, unreadable) is
// left out; one beyond the grid files' size limit is refused with the
// readers' message before the document is written.
std::string SideFileLines(const std::string& name)
{
    std::string text;
    if (name.empty() || !rtl::FileExists(name)) return text;
    std::string bytes;
    try {
        rtl::TFileStream in(name, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
        CheckGridFileSize(name, in.Size());
        bytes = in.ReadAll();
    } catch (const rtl::EStreamError&) {
        return text;
    }
    for (const std::string& l : rtl::SplitTextLines(rtl::DecodeTextFileBytes(bytes))) text += l + "\r\n";
    return text;
}

// Text as UTF-8 bytes (a malformed sequence becomes U+FFFD), one part at a
// time: a large export is written without being joined to the rest first.
void WriteUTF8(rtl::TStream& out, std::string_view text)
{
    bool bad = false;
    if (UTF8Prefix(text, bad) == text.size()) {
        out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        return;
    }
    const std::string bytes = rtl::UTF8ToCodePage(text, rtl::cpUTF8);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The pictures of stem's naming (stem, a number, ".jpg") that the document
// in fileName names, as its tags write them (or as earlier versions did: the
// path as it was, XML-escaped in XHTML): the pictures an earlier save of
// that document wrote.  Read in pieces, as a document may be large; none
// when there is no such file.
std::vector<std::string> PicturesNamedIn(const std::string& fileName, const std::string& stem)
{
    std::vector<std::string> found;
    if (!rtl::FileExists(fileName)) return found;
    const std::string markers[] = {PictureFileURL(stem), "file://" + stem, "file://" + EncodeXMLSpecialChars(stem)};
    size_t longest = 0;
    for (const std::string& marker : markers) longest = std::max(longest, marker.size());
    const size_t keep = longest + 14;  // a marker, 9 digits, ".jpg" and the quote
    const auto scan = [&](std::string_view text, size_t upTo) {
        for (const std::string& marker : markers)
            for (size_t at = text.find(marker); at != std::string_view::npos && at < upTo; at = text.find(marker, at + 1)) {
                const size_t digits = at + marker.size();
                size_t end = digits;
                while (end < text.size() && end - digits < 9 && text[end] >= '0' && text[end] <= '9') ++end;
                if (end > digits && text.substr(end, 5) == ".jpg\"")
                    found.push_back(stem + std::string(text.substr(digits, end - digits)) + ".jpg");
            }
    };
    try {
        rtl::TFileStream in(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
        std::string window, piece(size_t{1} << 20, '\0');
        for (int64_t n; (n = in.ReadUpTo(piece.data(), static_cast<int64_t>(piece.size()))) > 0;) {
            window.append(piece.data(), static_cast<size_t>(n));
            // A marker that may go on in the next piece is scanned with it.
            const size_t upTo = window.size() > keep ? window.size() - keep : 0;
            scan(window, upTo);
            window.erase(0, upTo);
        }
        scan(window, window.size());
    } catch (const rtl::Exception&) {
        // Not a file that can be read: it names no picture of this save.
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The canonical path of the folder fileName is in, ending with "/"; the
// folder itself may not exist yet.
std::string CanonicalFolderOf(const std::string& fileName)
{
    std::error_code ec;
    const std::filesystem::path absolute = rtl::ExpandFileName(fileName);
    std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), ec);
    if (ec) folder = absolute.parent_path();
    return rtl::IncludeTrailingPathDelimiter(folder.string());
}

} // namespace

namespace {

// Writes the parts behind the earlier file's kept bytes, copied byte for
// byte, in its own form; a new file (or an empty one) gets them in
// UTF-8, behind a mark in XHTML.  The whole replaces the file only once
// written: a failed write leaves the file as it was.
void WriteHTMLFile(const std::string& fileName, const TExistingHTML& old, TTextForm form, bool xhtml,
                   std::initializer_list<std::string_view> parts)
{
    std::unique_ptr<rtl::TFileStream> in;
    if (old.HasContent) in = std::make_unique<rtl::TFileStream>(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    std::unique_ptr<rtl::TAtomicFileStream> out;
    try {
        out = std::make_unique<rtl::TAtomicFileStream>(fileName);
    } catch (const rtl::EFCreateError&) {
        throw grid::ZEziDoroZezuz("Cannot Create file " + fileName);
    }
    if (in && old.KeepBytes > 0) out->CopyFrom(*in, old.KeepBytes);
    if (!in && xhtml) out->WriteString(kUTF8Mark);
    for (std::string_view part : parts) {
        if (form == TTextForm::UTF8 || form == TTextForm::UTF8Marked) WriteUTF8(*out, part);
        else out->WriteString(EncodedIn(form, std::string(part), fileName));
    }
    out->Commit();
}

} // namespace

// The file is UTF-8 (the system's code page): XHTML names it in its
// declaration behind a byte-order mark, plain HTML in a meta element,
// which browsers honour anywhere near the start.  An append keeps the
// earlier file's bytes and writes only the new text, in the file's own
// encoding, at the end or over the closing tag of an XHTML file.
void TGridFiles::WriteHTML(const std::string& fileName, bool show, bool append)
{
    const TFreedSaveTold told(*this);
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    const bool xhtml = XHTMLMode(hs);
    const TExistingHTML old = append ? ReadExistingHTML(fileName) : TExistingHTML{};
    // The pictures are named after the document and kept only with it.
    const rtl::TRestoreOnExit<std::string> prefix(FHTMLImagePrefix, rtl::ChangeFileExt(rtl::ExtractFileName(fileName), "") + "-");
    auto dropPictures = rtl::OnScopeExit([this] { DropHTMLPictures(FHTMLImagesWritten, FHTMLFolderMade); });
    // The pictures go beside the document, named by its folder's canonical
    // path: a save of the same document under another spelling of its path
    // finds the pictures the earlier one wrote.
    const std::string dir = CanonicalFolderOf(fileName);
    // A save replaces the document, and with it the pictures it named.
    const std::vector<std::string> earlierPictures =
        append ? std::vector<std::string>() : PicturesNamedIn(fileName, dir + "images/" + FHTMLImagePrefix);
    const std::string doc = SaveToHTMLString(dir);
    if (!GridAlive()) return;  // a handler freed the grid: no file
    std::string_view body = doc;
    // An XHTML file is one XML document: what is appended to one goes inside
    // its root, before its closing tag, without a second document head.
    const bool intoRoot = xhtml && old.HasContent && old.Closed;
    if (intoRoot) {
        const size_t open = body.find("<html");
        if (open != std::string_view::npos) body.remove_prefix(body.find('\n', open) + 1);
        body.remove_suffix(body.size() - body.rfind("</html>"));
    }
    std::string lead = SideFileLines(hs->HeaderFile());
    // Behind an existing file's content or a header file the XML declaration
    // would stand in the middle of the file: it is written only at the start.
    if (xhtml && (old.HasContent || !lead.empty()) && body.starts_with(kXMLDeclaration))
        body.remove_prefix(kXMLDeclaration.size());
    const TTextForm form = old.HasContent ? old.Form : TTextForm::UTF8;
    if (!xhtml)
        lead += std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + CharsetOf(form) + "\">\r\n";
    std::string trail = "\r\n" + SideFileLines(hs->FooterFile());
    if (intoRoot) trail += old.Tail;
    WriteHTMLFile(fileName, old, form, xhtml, {lead, body, trail});
    dropPictures.Dismiss();
    for (const std::string& picture : earlierPictures)
        if (std::find(FHTMLImagesWritten.begin(), FHTMLImagesWritten.end(), picture) == FHTMLImagesWritten.end())
            rtl::DeleteFile(picture);
    if (hs->AutoPreview() || show) gui::ShellOpenOrTell(fileName, "The file was saved there.");
}

} // namespace gridio
