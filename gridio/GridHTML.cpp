// GridFiles: the HTML export, one CSS class per distinct cell look.
#include <algorithm>
#include <unordered_map>

#include "gridio/GridFiles.h"
#include "htmltext/GrdHTMLE.h"
#include "gridbase/ExObj.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

namespace {

constexpr gui::TColor kNoColor = 0x7FFFFFFF;

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string Hex(gui::TColor c) { return gridbase::ColorToHtmlHex(gui::ColorToRGB(c)); }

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

} // namespace

TGridFiles::THTMLLook TGridFiles::HTMLCellLook(int aCol, int aRow, bool header)
{
    gui::TFont font;
    font.Assign(FGrid.Font());
    font.SetColor(kNoColor);
    font.SetStyle({});
    gui::TBrush brush;
    brush.SetColor(FGrid.IsFixed(aCol, aRow) ? FGrid.FixedColor() : kNoColor);
    gui::TColor colorTo = gui::clNone, mirror = gui::clNone, mirrorTo = gui::clNone;
    THTMLLook look;
    gridbase::TCellGradientDirection gd{};
    gui::TGridDrawState state;
    FGrid.GetVisualProperties(aCol, aRow, state, false, false, true, brush, colorTo, mirror, mirrorTo, font,
                              look.HAlign, look.VAlign, look.WordWrap, gd);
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
    std::string t = SaveText(FGrid.DisplayToRealCol(aCol), aRow);
    // Encoding covers the header too: a raw "<" or "&" there would break
    // the table as much as in a data cell.
    if (hs->ConvertSpecialChars()) t = htmltext::EncodeHTMLEntities(t);
    if (!header && hs->NonBreakingText()) t = rtl::StringReplace(t, " ", NonBreakingSpace(false));
    if (Contains(t, "\r")) t = gridbase::CRToHtmlBreak(t);
    if (FGrid.URLShow() && !Contains(t, "</")) {
        std::string link = t;
        if (Contains(t, "://")) {
            const std::string label = FGrid.URLFull() ? t : t.substr(t.find("://") + 3, 255);
            link = "<a" + Attr(false, "href", t) + ">" + label + "</a>";
        }
        if (Contains(t, "mailto:")) {
            const std::string label = FGrid.URLFull() ? t : t.substr(t.find("mailto:") + 7);
            link = "<a" + Attr(false, "href", t) + ">" + label + "</a>";
        }
        t = link;
    }
    if (header ? t.empty() : rtl::Trim(t).empty()) t = NonBreakingSpace(false);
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
    auto markup = [&](const std::string& text) {
        std::string t = EncodeXMLSpecialChars(text);
        if (!header && hs->NonBreakingText()) t = rtl::StringReplace(t, " ", NonBreakingSpace(true));
        t = rtl::StringReplace(t, "\r\n", "<br/>");
        t = rtl::StringReplace(t, "\r", "<br/>");
        return rtl::StringReplace(t, "\n", "<br/>");
    };
    std::string t = markup(raw);
    if (FGrid.URLShow()) {
        std::string label;
        if (Contains(raw, "mailto:")) label = FGrid.URLFull() ? raw : raw.substr(raw.find("mailto:") + 7);
        else if (Contains(raw, "://")) label = FGrid.URLFull() ? raw : raw.substr(raw.find("://") + 3, 255);
        if (Contains(raw, "mailto:") || Contains(raw, "://")) {
            std::string href = EncodeXMLSpecialChars(raw);
            href = rtl::StringReplace(rtl::StringReplace(href, "\r", "&#13;"), "\n", "&#10;");
            t = "<a href=\"" + href + "\">" + markup(label) + "</a>";
        }
    }
    if (header ? raw.empty() : rtl::Trim(raw).empty()) t = NonBreakingSpace(true);
    if (hs->ExportImages()) t = HTMLCellPictures(FGrid.DisplayToRealCol(aCol), aRow, t);
    return t;
}

std::string TGridFiles::HTMLImageTag(const gui::TGraphic& graphic)
{
    const std::string folder = FHTMLDir + "images";
    if (!rtl::DirectoryExists(folder) && !rtl::ForceDirectories(folder))
        throw rtl::Exception("Cannot create " + folder);
    const std::string path = folder + "/img" + std::to_string(++FHTMLImageCount) + ".jpg";
    rtl::TFileStream out(path, rtl::fmCreate);
    if (const auto* jpeg = dynamic_cast<const gui::TJPEGImage*>(&graphic)) {
        jpeg->SaveToStream(out);
    } else {
        // Any other kind is flattened onto white and saved as a JPEG.
        gui::TJPEGImage converted;
        converted.Assign(&graphic);
        converted.SaveToStream(out);
    }
    if (XHTMLMode(FGrid.HTMLSettings())) return "<img src=\"file://" + EncodeXMLSpecialChars(path) + "\" alt=\"\"/>";
    return "<img src= \"file://" + path + "\">";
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
    case grid::TCellType::ctImageList: return listImage(g->CellIndex()) + text;
    case grid::TCellType::ctDataImage: {
        // The cell's text is the image's index and is not shown.
        int index = -1;
        if (!rtl::TryStrToInt(rtl::Trim(FGrid.GetCellText(rc, aRow)), index)) return text;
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

std::string TGridFiles::SaveToHTMLString(const std::string& dir)
{
    FHTMLDir = dir;
    FHTMLImageCount = 0;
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
            if (!FGrid.IsBaseCell(rc, r)) continue;
            // A cell that looks like the one above it takes its class
            // without building the text again.
            TLastLook& last = lastInColumn[static_cast<size_t>(c)];
            THTMLLook look = HTMLCellLook(c, r, header);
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
            const gui::TPoint span = FGrid.CellSpan(rc, r);
            if (span.X > 0) body += " colspan=\"" + std::to_string(span.X + 1) + "\"";
            if (span.Y > 0) body += " rowspan=\"" + std::to_string(span.Y + 1) + "\"";
            if (!last.Look.WordWrap) body += xhtml ? " nowrap=\"nowrap\"" : " nowrap";
            const int wi = header ? c : c - c0;
            if ((header || !FHTMLHeaderWritten) && wi >= 0 && wi < static_cast<int>(widths.size()))
                body += Attr(xhtml, "width", std::to_string(widths[static_cast<size_t>(wi)]));
            body += '>';
            body += HTMLCellContent(c, r, header);
            body += "</td>";
        }
        body += "</tr>";
    };
    FHTMLHeaderWritten = false;
    int r0 = FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows();
    if (FGrid.SaveFixedCells() && FGrid.FixedRows() > 0) {
        row(0, true);
        FHTMLHeaderWritten = true;
        r0 = 1;
    }
    Export(grid::TGridExportState::esExportStart, -1);
    for (int r = r0; r < FGrid.RowCount(); ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        const size_t before = body.size();
        row(r, false);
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
    Export(grid::TGridExportState::esExportDone, -1);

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
    return body;
}

void TGridFiles::WriteHTML(const std::string& fileName, bool show, bool append)
{
    grid::THTMLSettings* hs = FGrid.HTMLSettings();
    const bool xhtml = XHTMLMode(hs);
    std::string text, tail;
    if (append && rtl::FileExists(fileName)) {
        rtl::TFileStream in(fileName, rtl::fmOpenRead);
        text = rtl::DecodeTextFileBytes(in.ReadAll());
    }
    std::string doc = SaveToHTMLString(rtl::StringReplace(rtl::ExtractFilePath(fileName), "\\", "/"));
    // An XHTML file is one XML document: what is appended to one goes inside
    // its root, before its closing tag, without a second document head.
    if (xhtml && !text.empty()) {
        const size_t close = text.rfind("</html>");
        const size_t open = doc.find("<html");
        if (close != std::string::npos && rtl::Trim(text.substr(close + 7)).empty() && open != std::string::npos) {
            tail = text.substr(close);
            text.erase(close);
            doc.erase(0, doc.find('\n', open) + 1);
            doc.erase(doc.rfind("</html>"));
        }
    }
    auto copyFile = [&](const std::string& name) {
        if (name.empty() || !rtl::FileExists(name)) return;
        try {
            for (const std::string& l : rtl::ReadTextFileLines(name)) text += l + "\r\n";
        } catch (const rtl::EStreamError&) {
            // An unreadable header or footer file is left out.
        }
    };
    copyFile(hs->HeaderFile());
    // Behind an existing file's content or a header file the XML declaration
    // would stand in the middle of the file: it is written only at the start.
    if (xhtml && !text.empty() && doc.starts_with(kXMLDeclaration)) doc.erase(0, kXMLDeclaration.size());
    // The file is UTF-8 (XHTML names it in its declaration); plain HTML says
    // so in a meta element, which browsers honour anywhere near the start.
    if (!xhtml) text += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n";
    doc.insert(0, text);
    text = std::move(doc);
    text += "\r\n";
    copyFile(hs->FooterFile());
    text += tail;
    try {
        const std::string bytes = rtl::EncodeTextFileBytes(
            text, xhtml ? rtl::TTextFileEncoding::tfeUTF8 : rtl::TTextFileEncoding::tfeAnsi);
        rtl::TFileStream out(fileName, rtl::fmCreate);
        out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const rtl::EFCreateError&) {
        throw grid::ZEziDoroZezuz("Cannot Create file " + fileName);
    }
    if (hs->AutoPreview() || show) gui::ShellOpen(fileName);
}

} // namespace gridio
