// TRichEdit over a Qt text document: the rich-text reader and writer, the
// selection format, measuring and drawing.
#include "platform/gui/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cctype>
#include <map>
#include <cmath>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/GraphicsQt.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace gui {

struct TRichEdit::Impl {
    QTextDocument doc;
    // A selection is a start position and a length within doc. SetSelection and MoveCaret clamp
    // both so that selStart + selLength never passes characterCount() - 1, the last position
    // before the document's final paragraph separator.
    int selStart = 0;
    int selLength = 0;
    QTextCharFormat typing;  // format for an empty selection
    bool caretAtStart = false;  // the caret is the selection's start (Shift moved it back)
    char16_t pendingHigh = 0;   // the first half of a typed surrogate pair
    TRect format;               // the formatting rectangle (EM_SETRECT); empty: the client area
};

namespace {

// TColor keeps red in the lowest byte, green in the next and blue in the third. For example,
// 0x0000FF gives QColor(255, 0, 0).
QColor Rgb(TColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// This is the inverse of Rgb. The alpha channel is dropped.
TColor FromQ(const QColor& c)
{
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The reader's state inside one group.
struct ReadState {
    bool bold = false, italic = false, underline = false, strike = false;
    // \sub sets -1, \super sets +1, and \nosupersub or \plain reset the offset to 0.
    int offset = 0;  // -1 sub, +1 super
    int color = 0;   // index in the colour table; 0: automatic
    // This is the \fs value in half-points. The value 0 keeps the base font's size; see Format.
    int halfPoints = 0;
    // This is a key into the reader's font table; -1 means no \f has been seen, so the base family
    // is kept.
    int font = -1;
    enum Dest { Text, Skip, FontTable, ColorTable } dest = Text;
    int ucSkip = 1;
};

class RtfReader {
public:
    // The reader keeps only a reference to src, so the string must outlive it. Its cursor starts
    // at the beginning of doc, which the caller has just cleared.
    RtfReader(const std::string& src, QTextDocument& doc, const QFont& base) : s(src), cursor(&doc), baseFont(base)
    {
    }

    void Run()
    {
        // st is the state of the current group. '{' pushes a copy and '}' restores it, so any
        // formatting set inside a group ends at that group's closing brace.
        ReadState st;
        std::vector<ReadState> stack;
        bool first = true;
        while (i < s.size()) {
            const char ch = s[i];
            if (ch == '{') {
                // Text read before the brace is inserted with the outer group's format before any
                // control word inside the new group can change it.
                Flush(st);
                stack.push_back(st);
                ++i;
                // "{\*\dest ...}": a destination this reader may not know.
                if (s.compare(i, 2, "\\*") == 0) {
                    // The whole group, nested groups included, is then ignored. Its state is a
                    // copy of Skip, and Char and ControlWord drop everything while dest is Skip.
                    st.dest = ReadState::Skip;
                    i += 2;
                }
            } else if (ch == '}') {
                Flush(st);
                // A font-table entry whose name was not closed by ';' is still recorded when its
                // group closes.
                if (st.dest == ReadState::FontTable && !fontName.empty()) EndFont();
                if (stack.empty()) break;  // the closing brace of the document
                st = stack.back();
                stack.pop_back();
                ++i;
            } else if (ch == '\\') {
                ++i;
                ControlWord(st, first);
            } else if (ch == '\r' || ch == '\n') {
                ++i;
            } else {
                Char(st, static_cast<unsigned char>(ch));
                ++i;
            }
            first = false;
        }
        // Text left after the last brace is still inserted.
        Flush(st);
    }

private:
    void ControlWord(ReadState& st, bool)
    {
        // i already points past the backslash. A backslash at the very end of the input is
        // ignored.
        if (i >= s.size()) return;
        const char c = s[i];
        // A control symbol is a backslash followed by one non-letter. It has no parameter and no
        // delimiting space.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            if (c == '\'') {
                // \'hh: one byte.
                if (i + 2 <= s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) &&
                    std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                    // The byte goes into bytes undecoded, so a run of \'hh escapes is decoded
                    // together by FlushBytes. For example, \'e9 appends the byte 0xE9.
                    Char(st, static_cast<unsigned char>(std::stoi(s.substr(i, 2), nullptr, 16)));
                    i += 2;
                }
            } else if (c == '\\' || c == '{' || c == '}') {
                Char(st, static_cast<unsigned char>(c));
            } else if (c == '~') {
                // A non-breaking space is read as a plain space.
                Char(st, ' ');
            } else if (c == '\n' || c == '\r') {
                // A backslash before a line break ends the paragraph, the same as \par.
                Par(st);
            }
            return;
        }
        std::string word;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) word += s[i++];
        bool hasParam = false;
        long param = 0;
        bool neg = false;
        if (i < s.size() && s[i] == '-') {
            neg = true;
            ++i;
        }
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            hasParam = true;
            // Digits past the cap are consumed but no longer accumulated, so a very long parameter
            // cannot overflow param.
            if (param < 100000000) param = param * 10 + (s[i] - '0');
            ++i;
        }
        if (neg) param = -param;
        // One space after a control word is its delimiter and is not text.
        if (i < s.size() && s[i] == ' ') ++i;
        // A bare word or a nonzero parameter turns a toggle on, so \b and \b1 set bold and \b0
        // clears it.
        const bool on = !hasParam || param != 0;

        if (word == "fonttbl") {
            Flush(st);
            st.dest = ReadState::FontTable;
        } else if (word == "colortbl") {
            Flush(st);
            st.dest = ReadState::ColorTable;
            // A new colour table replaces any earlier one. A component of -1 means it has not been
            // seen in the current entry.
            colors.clear();
            red = green = blue = -1;
        } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                   word == "footer" || word == "object") {
            Flush(st);
            st.dest = ReadState::Skip;
        } else if (st.dest == ReadState::ColorTable) {
            // The components are only collected here. Char stores them as one entry when the
            // entry's ';' arrives.
            if (word == "red") red = static_cast<int>(param);
            else if (word == "green") green = static_cast<int>(param);
            else if (word == "blue") blue = static_cast<int>(param);
        } else if (st.dest == ReadState::FontTable) {
            if (word == "f") {
                // This starts a new font entry. The characters up to its ';' or the end of its
                // group form the name.
                fontIndex = static_cast<int>(param);
                fontName.clear();
                inFontName = true;
            }
        } else if (st.dest == ReadState::Skip) {
            // ignored
        } else {
            // Formatting changes take effect for the text after them.
            if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "strike" ||
                word == "cf" || word == "fs" || word == "f" || word == "sub" || word == "super" ||
                word == "nosupersub" || word == "plain" || word == "par" || word == "line" || word == "tab" ||
                word == "u")
                Flush(st);
            if (word == "b") st.bold = on;
            else if (word == "i") st.italic = on;
            else if (word == "ul") st.underline = on;
            else if (word == "ulnone") st.underline = false;
            else if (word == "strike") st.strike = on;
            else if (word == "cf") st.color = static_cast<int>(param);
            else if (word == "fs") st.halfPoints = static_cast<int>(param);
            else if (word == "f") st.font = static_cast<int>(param);
            else if (word == "sub") st.offset = -1;
            else if (word == "super") st.offset = 1;
            else if (word == "nosupersub") st.offset = 0;
            else if (word == "plain") {
                const auto dest = st.dest;
                const int uc = st.ucSkip;
                st = ReadState{};
                st.dest = dest;
                st.ucSkip = uc;
            } else if (word == "par" || word == "line") Par(st);
            else if (word == "tab") run += '\t';
            else if (word == "uc") st.ucSkip = static_cast<int>(std::max(0L, param));
            else if (word == "u") {
                long cp = param < 0 ? param + 65536 : param;
                AppendCodePoint(static_cast<uint32_t>(cp));
                SkipFallback(st.ucSkip);
            }
            // Any other control word is skipped.
        }
    }

    void SkipFallback(int n)
    {
        // Each \'hh escape counts as one fallback character of four bytes. A brace stops the skip
        // so the group structure stays intact.
        for (int k = 0; k < n && i < s.size(); ++k) {
            if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == '\'') i += 4;
            else if (s[i] == '{' || s[i] == '}') break;
            else ++i;
        }
    }

    void Char(ReadState& st, unsigned char ch)
    {
        // Text in skipped destinations is dropped.
        if (st.dest == ReadState::Skip) return;
        if (st.dest == ReadState::ColorTable) {
            if (ch == ';') {
                // ';' ends a colour entry. An entry without \red stores -1, meaning automatic.
                // This is the usual first entry right after \colortbl, which lets \cf0 mean the
                // default colour. Missing green or blue components are clamped to 0.
                colors.push_back(red < 0 ? -1 : static_cast<int>(RGBValue(red, green, blue)));
                red = green = blue = -1;
            }
            return;
        }
        if (st.dest == ReadState::FontTable) {
            if (ch == ';') EndFont();
            else if (inFontName) fontName += static_cast<char>(ch);
            return;
        }
        // Ordinary text bytes wait in bytes until FlushBytes decodes them.
        bytes += static_cast<char>(ch);
    }

    static TColor RGBValue(int r, int g, int b)
    {
        // Each component is clamped to 0..255, so an out-of-range value such as \red300 becomes
        // 255 rather than spilling into the next byte.
        auto clamp = [](int v) { return static_cast<TColor>(std::min(255, std::max(0, v))); };
        return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
    }

    void EndFont()
    {
        while (!fontName.empty() && fontName.front() == ' ') fontName.erase(0, 1);
        // Names are stored by their \f number, so a later entry with the same number replaces the
        // earlier one. An entry with no \f number is dropped.
        if (fontIndex >= 0) fonts[fontIndex] = fontName;
        fontName.clear();
        inFontName = false;
    }

    void AppendCodePoint(uint32_t cp)
    {
        FlushBytes();
        run += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    }

    // Bytes read so far as text: UTF-8 when they are, else one character per byte.
    void FlushBytes()
    {
        if (bytes.empty()) return;
        QString t = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // If the bytes are not valid UTF-8 as a whole, every byte is taken as one Latin-1
        // character. For example, the lone byte 0xE9 becomes U+00E9.
        if (t.contains(QChar::ReplacementCharacter)) t = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        run += t;
        bytes.clear();
    }

    QTextCharFormat Format(const ReadState& st) const
    {
        QTextCharFormat f;
        // Each format starts from the control's base font, so an attribute the state does not set
        // falls back to that font. A font number missing from the table keeps the base family.
        QFont font = baseFont;
        auto it = st.font >= 0 ? fonts.find(st.font) : fonts.end();
        if (it != fonts.end() && !it->second.empty()) font.setFamily(QString::fromStdString(it->second));
        if (st.halfPoints > 0) font.setPointSizeF(st.halfPoints / 2.0);
        font.setBold(st.bold);
        font.setItalic(st.italic);
        font.setUnderline(st.underline);
        font.setStrikeOut(st.strike);
        f.setFont(font);
        // Colour 0, an index past the table, or an automatic entry sets no foreground. Such text
        // is then drawn in the editor's palette text colour.
        if (st.color > 0 && st.color < static_cast<int>(colors.size()) && colors[st.color] >= 0)
            f.setForeground(Rgb(static_cast<TColor>(colors[st.color])));
        if (st.offset < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (st.offset > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        return f;
    }

    void Flush(const ReadState& st)
    {
        FlushBytes();
        // Empty runs insert nothing. This lets every formatting change call Flush cheaply.
        if (run.isEmpty()) return;
        cursor.insertText(run, Format(st));
        run.clear();
    }

    void Par(const ReadState& st)
    {
        Flush(st);
        // The new paragraph's character format is the current state's, so an empty paragraph still
        // carries the running font.
        cursor.insertBlock(QTextBlockFormat(), Format(st));
    }

    const std::string& s;
    std::size_t i = 0;
    QTextCursor cursor;
    QFont baseFont;
    std::string bytes;
    QString run;
    std::vector<int> colors;
    int red = -1, green = -1, blue = -1;
    std::map<int, std::string> fonts;
    int fontIndex = -1;
    std::string fontName;
    bool inFontName = false;
};

std::string Escape(const QString& text)
{
    // This produces RTF text for one fragment. Braces and backslashes are escaped, tabs become
    // \tab, and ASCII passes through unchanged.
    std::string out;
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
        }
    }
    return out;
}

} // namespace

TRichEdit::TRichEdit(rtl::TComponent* owner) : TCustomControl(owner), FImpl(std::make_unique<Impl>())
{
    // A margin of one pixel lies around the text in all layouts and drawings of this document,
    // clones included.
    FImpl->doc.setDocumentMargin(1);
}

TRichEdit::~TRichEdit() = default;

static QFont BaseFont(const TFont& f)
{
    QFont q(QString::fromStdString(f.Name()));
    // A font size of 0 or less falls back to 8 points.
    q.setPointSize(f.Size() > 0 ? f.Size() : 8);
    return q;
}

void TRichEdit::LoadRichText(const std::string& text)
{
    FImpl->doc.clear();
    FImpl->doc.setDefaultFont(BaseFont(*Font()));
    // Only text starting with "{\rtf" is parsed as RTF. Anything else is taken as UTF-8 plain
    // text.
    if (text.compare(0, 5, "{\\rtf") == 0) {
        RtfReader reader(text, FImpl->doc, BaseFont(*Font()));
        reader.Run();
    } else {
        FImpl->doc.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // The selection returns to the start. ContentChanged asks for a resize and repaints, but
    // OnChange does not fire.
    FImpl->selStart = 0;
    FImpl->selLength = 0;
    ContentChanged();
}

std::string TRichEdit::SaveRichText() const
{
    // Font index 0 is always the control's own font, registered first, which matches the \deff0
    // written below.
    std::vector<std::string> fonts;
    std::vector<TColor> colors;
    auto fontIndex = [&](const std::string& name) {
        for (std::size_t k = 0; k < fonts.size(); ++k)
            if (fonts[k] == name) return static_cast<int>(k);
        fonts.push_back(name);
        return static_cast<int>(fonts.size() - 1);
    };
    // Colour indexes start at 1 because entry 0 of the written table is the empty automatic entry.
    // Each distinct colour is stored once, in first-use order.
    auto colorIndex = [&](TColor c) {
        for (std::size_t k = 0; k < colors.size(); ++k)
            if (colors[k] == c) return static_cast<int>(k + 1);
        colors.push_back(c);
        return static_cast<int>(colors.size());
    };
    fontIndex(Font()->Name());
    std::string body;
    bool firstBlock = true;
    // Paragraphs are separated by \par, so N blocks give N - 1 separators and no trailing one.
    for (QTextBlock block = FImpl->doc.begin(); block.isValid(); block = block.next()) {
        if (!firstBlock) body += "\\par\n";
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat f = frag.charFormat();
            const QFont font = f.font();
            // Each fragment starts with \plain and then states every attribute it has, so no
            // formatting leaks from one fragment into the next.
            body += "\\plain\\f" + std::to_string(fontIndex(font.family().toStdString()));
            // Point sizes become half-points, rounded. For example, 10.5 pt is written as \fs21.
            if (font.pointSizeF() > 0) body += "\\fs" + std::to_string(std::lround(font.pointSizeF() * 2));
            // Only a fragment with an explicit foreground gets \cf. Others stay automatic and load
            // back without a colour.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + std::to_string(colorIndex(FromQ(f.foreground().color())));
            if (font.bold()) body += "\\b";
            if (font.italic()) body += "\\i";
            if (font.underline()) body += "\\ul";
            if (font.strikeOut()) body += "\\strike";
            if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) body += "\\sub";
            else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) body += "\\super";
            // The space ends the last control word, so text starting with a letter or digit is not
            // read as part of it.
            body += ' ';
            body += Escape(frag.text());
        }
    }
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (std::size_t k = 0; k < fonts.size(); ++k) out += "{\\f" + std::to_string(k) + " " + fonts[k] + ";}";
    out += "}";
    if (!colors.empty()) {
        out += "{\\colortbl;";
        for (TColor c : colors)
            out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                   std::to_string((c >> 16) & 0xFF) + ";";
        out += "}";
    }
    out += "\n" + body + "}";
    return out;
}

void TRichEdit::LoadFromStream(rtl::TStream& stream)
{
    std::string text;
    char buf[4096];
    // The whole stream is read in 4096-byte chunks until ReadUpTo returns 0 or less, and only then
    // is the text parsed.
    for (int64_t n; (n = stream.ReadUpTo(buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    LoadRichText(text);
}

void TRichEdit::SaveToStream(rtl::TStream& stream) const
{
    const std::string text = SaveRichText();
    // The output is the same RTF that SaveRichText returns, so LoadFromStream reads it back.
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TRichEdit::Clear()
{
    // Clearing does not fire OnChange. It only requests a resize and repaints.
    FImpl->doc.clear();
    FImpl->selStart = FImpl->selLength = 0;
    ContentChanged();
}

std::string TRichEdit::PlainText() const
{
    // The text is UTF-8 with paragraphs separated by '\n'.
    return FImpl->doc.toPlainText().toStdString();
}

void TRichEdit::SetPlainText(const std::string& text)
{
    FImpl->doc.clear();
    // The default font is set again because the control's font may have changed since the last
    // load.
    FImpl->doc.setDefaultFont(BaseFont(*Font()));
    FImpl->doc.setPlainText(QString::fromStdString(text));
    ContentChanged();
}

int TRichEdit::SelStart() const { return FImpl->selStart; }
int TRichEdit::SelLength() const { return FImpl->selLength; }

void TRichEdit::SetSelection(int start, int length)
{
    // count excludes the document's final paragraph separator. For example, for "abc"
    // characterCount() is 4 and count is 3, so SetSelection(2, 5) becomes start 2, length 1.
    const int count = std::max(0, FImpl->doc.characterCount() - 1);
    start = std::clamp(start, 0, count);
    length = std::clamp(length, 0, count - start);
    // An unchanged selection does nothing and fires no event.
    if (start == FImpl->selStart && length == FImpl->selLength) return;
    FImpl->selStart = start;
    FImpl->selLength = length;
    // After SetSelection the caret is always at the selection's end.
    FImpl->caretAtStart = false;
    Invalidate();
    if (const auto handler = OnSelectionChange) handler(this);
}

void TRichEdit::SelectAll()
{
    // All characters are selected, without the final paragraph separator.
    SetSelection(0, std::max(0, FImpl->doc.characterCount() - 1));
}

TRichCharFormat TRichEdit::SelFormat() const
{
    QTextCursor c(&FImpl->doc);
    // With the anchor at selStart and the position one further, charFormat reports the character
    // at selStart. At the end of the text with nothing selected, it reports the character before
    // the caret.
    c.setPosition(FImpl->selStart);
    if (FImpl->selLength > 0 || FImpl->selStart < FImpl->doc.characterCount() - 1)
        c.setPosition(FImpl->selStart + 1, QTextCursor::KeepAnchor);
    // With nothing selected, a pending typing format takes precedence, so Ctrl+B followed by
    // SelFormat already reports bold.
    QTextCharFormat f = FImpl->selLength == 0 && FImpl->typing.isValid() && !FImpl->typing.properties().isEmpty()
                            ? FImpl->typing
                            : c.charFormat();
    TRichCharFormat r;
    const QFont font = f.font();
    r.Bold = font.bold();
    r.Italic = font.italic();
    r.Underline = font.underline();
    r.StrikeOut = font.strikeOut();
    // Subscript and superscript are reported as offsets of -40 and 40. Normal text is 0.
    r.Offset = f.verticalAlignment() == QTextCharFormat::AlignSubScript     ? -40
               : f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 40
                                                                              : 0;
    // Text with no explicit colour or size reports the control's font colour or size.
    r.Color = f.hasProperty(QTextFormat::ForegroundBrush) ? FromQ(f.foreground().color()) : Font()->Color();
    r.Size = font.pointSizeF() > 0 ? static_cast<int>(std::lround(font.pointSizeF())) : Font()->Size();
    r.FontName = font.family().toStdString();
    return r;
}

void TRichEdit::SetSelFormat(const TRichCharFormat& format, TRichFormatParts parts)
{
    // Only the listed parts are set in f, and merging leaves every other attribute of the text as
    // it was.
    QTextCharFormat f;
    if (parts.Contains(TRichFormatPart::rfBold)) f.setFontWeight(format.Bold ? QFont::Bold : QFont::Normal);
    if (parts.Contains(TRichFormatPart::rfItalic)) f.setFontItalic(format.Italic);
    if (parts.Contains(TRichFormatPart::rfUnderline)) f.setFontUnderline(format.Underline);
    if (parts.Contains(TRichFormatPart::rfStrikeOut)) f.setFontStrikeOut(format.StrikeOut);
    if (parts.Contains(TRichFormatPart::rfOffset))
        f.setVerticalAlignment(format.Offset < 0   ? QTextCharFormat::AlignSubScript
                               : format.Offset > 0 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignNormal);
    if (parts.Contains(TRichFormatPart::rfColor)) f.setForeground(Rgb(format.Color));
    // A size of 0 or less, or an empty font name, leaves that part unchanged.
    if (parts.Contains(TRichFormatPart::rfSize) && format.Size > 0) f.setFontPointSize(format.Size);
    if (parts.Contains(TRichFormatPart::rfFontName) && !format.FontName.empty())
        f.setFontFamilies({QString::fromStdString(format.FontName)});
    // With nothing selected, only the typing format changes. The next typed text uses it, and
    // MoveCaret discards it.
    if (FImpl->selLength == 0) {
        FImpl->typing.merge(f);
        return;
    }
    QTextCursor c(&FImpl->doc);
    c.setPosition(FImpl->selStart);
    c.setPosition(FImpl->selStart + FImpl->selLength, QTextCursor::KeepAnchor);
    c.mergeCharFormat(f);
    // This method does not fire OnChange itself. ToggleFormat fires it after a formatting change
    // of selected text.
    ContentChanged();
}

void TRichEdit::SetWordWrap(bool value)
{
    if (FWordWrap == value) return;
    FWordWrap = value;
    // Wrapping changes the layout height, so a resize is requested again.
    ContentChanged();
}

TSize TRichEdit::RequiredSize(int width) const
{
    // A clone is laid out at the requested width, so the editing layout's width stays as it was.
    // Without word wrap a width of -1 lays out unwrapped lines. The height is rounded up to whole
    // pixels.
    std::unique_ptr<QTextDocument> doc(FImpl->doc.clone());
    doc->setTextWidth(FWordWrap ? std::max(1, width) : -1);
    return {width, static_cast<int>(std::ceil(doc->size().height()))};
}

void TRichEdit::RenderTo(TCanvas* canvas, const TRect& r) const
{
    // Nothing is drawn for an empty rectangle or a canvas that cannot begin painting.
    if (!canvas || r.Right <= r.Left || r.Bottom <= r.Top || !CanvasAccess::Begin(*canvas)) return;
    QPainter* p = canvas->Data().painter;
    if (!p) return;
    std::unique_ptr<QTextDocument> doc(FImpl->doc.clone());
    // With word wrap the clone wraps to the rectangle's width. Clipping keeps overflowing text
    // inside r.
    doc->setTextWidth(FWordWrap ? r.Right - r.Left : -1);
    p->save();
    p->translate(r.Left, r.Top);
    const QRectF clip(0, 0, r.Right - r.Left, r.Bottom - r.Top);
    p->setClipRect(clip, Qt::IntersectClip);
    doc->drawContents(p, clip);
    p->restore();
}

void TRichEdit::FormatRange(TCanvas* canvas, const TRect& twips) const
{
    if (!canvas) return;
    // GetDeviceCaps gives pixels per inch, with at least 1. There are 1440 twips per inch.
    const int lx = std::max(1, canvas->GetDeviceCaps(LOGPIXELSX));
    const int ly = std::max(1, canvas->GetDeviceCaps(LOGPIXELSY));
    // For example, at 600 dpi a rectangle 1440 twips wide is 600 pixels wide. The integer
    // divisions truncate.
    const TRect dev{twips.Left * lx / 1440, twips.Top * ly / 1440, twips.Right * lx / 1440, twips.Bottom * ly / 1440};
    if (dev.Right <= dev.Left || dev.Bottom <= dev.Top || !CanvasAccess::Begin(*canvas)) return;
    QPainter* p = canvas->Data().painter;
    if (!p) return;
    // The clone is laid out in 96-dpi units and the painter is scaled by dpi/96. At 600 dpi, sx is
    // 6.25, so a 600-pixel area is laid out 96 units wide and the text keeps its point sizes on
    // paper.
    const double sx = lx / 96.0, sy = ly / 96.0;
    std::unique_ptr<QTextDocument> doc(FImpl->doc.clone());
    doc->setTextWidth(FWordWrap ? (dev.Right - dev.Left) / sx : -1);
    p->save();
    p->translate(dev.Left, dev.Top);
    p->setClipRect(QRectF(0, 0, dev.Right - dev.Left, dev.Bottom - dev.Top), Qt::IntersectClip);
    p->scale(sx, sy);
    doc->drawContents(p, QRectF(0, 0, (dev.Right - dev.Left) / sx, (dev.Bottom - dev.Top) / sy));
    p->restore();
}

// The text with the selection highlighted and, while focused, the caret.
void TRichEdit::Paint()
{
    // The whole client area is filled with the control's colour first. This happens even when the
    // painter cannot be reached and no text is drawn.
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    if (!CanvasAccess::Begin(*c)) return;
    QPainter* p = c->Data().painter;
    if (!p) return;
    // Painting must lay out at the current width first, or lines would wrap to a stale width.
    LayoutForEditing();
    QAbstractTextDocumentLayout::PaintContext ctx;
    const TRect f = FImpl->format.IsEmpty() ? ClientRect() : FImpl->format;
    // The clip is in the formatting rectangle's own coordinates because the painter is translated
    // to its top-left corner below.
    ctx.clip = QRectF(0, 0, f.Width(), f.Height());
    ctx.palette.setColor(QPalette::Text, Rgb(ColorToRGB(Font()->Color())));
    if (FImpl->selLength > 0) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&FImpl->doc);
        sel.cursor.setPosition(FImpl->selStart);
        sel.cursor.setPosition(FImpl->selStart + FImpl->selLength, QTextCursor::KeepAnchor);
        // The selection is drawn in the system highlight colours on top of each fragment's own
        // format.
        sel.format.setBackground(Rgb(ColorToRGB(clHighlight)));
        sel.format.setForeground(Rgb(ColorToRGB(clHighlightText)));
        ctx.selections.append(sel);
    }
    // The caret is shown only while the control has focus. It sits at the end chosen by
    // caretAtStart.
    if (Focused()) ctx.cursorPosition = CaretPos();
    p->save();
    p->translate(f.Left, f.Top);
    p->setClipRect(ctx.clip, Qt::IntersectClip);
    p->setPen(Rgb(ColorToRGB(Font()->Color())));
    FImpl->doc.documentLayout()->draw(p, ctx);
    p->restore();
}

// ---------------------------------------------------------------- editing

int TRichEdit::CaretPos() const
{
    // When Shift has moved the caret back, it stands at the selection's start; otherwise it stands
    // at the end.
    return FImpl->caretAtStart ? FImpl->selStart : FImpl->selStart + FImpl->selLength;
}

void TRichEdit::LayoutForEditing() const
{
    // The width is the formatting rectangle's if one is set, else the client width. Without word
    // wrap it is -1, meaning unwrapped.
    const int width = FImpl->format.IsEmpty() ? ClientWidth() : FImpl->format.Width();
    const qreal w = FWordWrap ? std::max(1, width) : -1;
    // Setting the width re-lays out the whole document, so it is set only when it changed.
    if (FImpl->doc.textWidth() != w) FImpl->doc.setTextWidth(w);
}

void TRichEdit::MoveCaret(int pos, bool extend)
{
    const int count = std::max(0, FImpl->doc.characterCount() - 1);
    pos = std::clamp(pos, 0, count);
    // When extending, the anchor is the selection end opposite the caret. For example, with
    // selection 2..5 and the caret at 5, extending to 1 keeps anchor 2 and gives start 1, length
    // 1, with the caret at the start.
    const int anchor = extend ? (FImpl->caretAtStart ? FImpl->selStart + FImpl->selLength : FImpl->selStart) : pos;
    const int start = std::min(anchor, pos), length = std::abs(pos - anchor);
    const bool atStart = pos < anchor;
    // A format chosen for typing lasts until the caret moves.
    FImpl->typing = QTextCharFormat();
    if (start == FImpl->selStart && length == FImpl->selLength && atStart == FImpl->caretAtStart) return;
    FImpl->selStart = start;
    FImpl->selLength = length;
    FImpl->caretAtStart = atStart;
    Invalidate();
    if (const auto handler = OnSelectionChange) handler(this);
}

int TRichEdit::CaretTarget(uint16_t key, bool ctrl)
{
    // Up, Down and line-end moves depend on the current line breaks, so the document is laid out
    // at the current width first.
    LayoutForEditing();
    QTextCursor c(&FImpl->doc);
    c.setPosition(CaretPos());
    auto move = [&](QTextCursor::MoveOperation op, int times = 1) {
        c.movePosition(op, QTextCursor::MoveAnchor, times);
        return c.position();
    };
    switch (key) {
    case VK_LEFT: return move(ctrl ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter);
    case VK_RIGHT: return move(ctrl ? QTextCursor::NextWord : QTextCursor::NextCharacter);
    case VK_UP: return move(QTextCursor::Up);
    case VK_DOWN: return move(QTextCursor::Down);
    case VK_HOME: return move(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine);
    case VK_END: return move(ctrl ? QTextCursor::End : QTextCursor::EndOfLine);
    case VK_PRIOR:
    case VK_NEXT: {
        // One page is as many default-font lines as fit in the client height, with at least one.
        // For example, 200 pixels with 16-pixel lines gives 12 lines.
        const int lines = std::max(1, ClientHeight() / std::max(1, QFontMetrics(FImpl->doc.defaultFont()).height()));
        return move(key == VK_PRIOR ? QTextCursor::Up : QTextCursor::Down, lines);
    }
    // -1 tells KeyDown that the key does not move the caret.
    default: return -1;
    }
}

void TRichEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    // The order is: OnKeyDown, which may cancel the key by zeroing it, then Ctrl shortcuts, then
    // collapsing a selection, then caret moves, then Delete.
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    TCustomControl::KeyDown(key, shift);
    if (self.Gone()) return;
    if (key == 0) return;
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    const bool extend = shift.Contains(TShiftStateItem::ssShift);
    if (ctrl && ShortcutKey(key)) {
        key = 0;
        return;
    }
    // Left and Right without Shift first close a selection at its side.
    if (!extend && !ctrl && FImpl->selLength > 0 && (key == VK_LEFT || key == VK_RIGHT)) {
        MoveCaret(key == VK_LEFT ? FImpl->selStart : FImpl->selStart + FImpl->selLength, false);
        key = 0;
        return;
    }
    const int to = CaretTarget(key, ctrl);
    if (to >= 0) {
        MoveCaret(to, extend);
        key = 0;
        return;
    }
    if (key == VK_DELETE) {
        if (!FReadOnly) DeleteSelectionOr(1);
        // Delete is consumed even in a read-only editor.
        key = 0;
    }
}

void TRichEdit::KeyPress(char16_t& key)
{
    const rtl::TFreeWatch self(this);   // OnKeyPress may free the control
    TCustomControl::KeyPress(key);
    if (self.Gone()) return;
    if (key == 0) return;
    const char16_t k = key;
    // Backspace, Enter and Tab pass through. Other control characters, such as the ones
    // Ctrl+letter produces, are left unconsumed for other handlers.
    if (k != 8 && k != 13 && k != 9 && (k < 32 || k == 127)) return;  // control characters of shortcuts
    key = 0;
    if (FReadOnly) return;
    if (k == 8) {
        DeleteSelectionOr(-1);
    } else if (k == 13) {
        // Enter inserts a paragraph break. InsertText turns "\n" into a new block.
        InsertText("\n");
    } else if (k >= 0xD800 && k <= 0xDBFF) {
        // A high surrogate is held until its low half arrives in the next KeyPress.
        FImpl->pendingHigh = k;
    } else {
        std::u16string one;
        // A low surrogate is joined with a pending high half. One without it is inserted alone.
        // Any other character drops a pending high half, and Tab is inserted as a tab.
        if (k >= 0xDC00 && k <= 0xDFFF && FImpl->pendingHigh) one += FImpl->pendingHigh;
        one += k;
        FImpl->pendingHigh = 0;
        InsertText(rtl::UTF16ToUTF8(one));
    }
}

// Ctrl with a letter: select all, the clipboard, and the three styles.
bool TRichEdit::ShortcutKey(uint16_t key)
{
    // This gives the selected text with Qt's paragraph separators turned into '\n' for the
    // clipboard.
    const auto selected = [this] {
        QTextCursor c(&FImpl->doc);
        c.setPosition(FImpl->selStart);
        c.setPosition(FImpl->selStart + FImpl->selLength, QTextCursor::KeepAnchor);
        return c.selectedText().replace(QChar::ParagraphSeparator, QChar('\n')).toStdString();
    };
    switch (key) {
    // The caret goes to the start and then extends to the end, so the caret ends at the end of the
    // text.
    case 'A': MoveCaret(0, false); MoveCaret(FImpl->doc.characterCount() - 1, true); return true;
    case 'C':
    // Ctrl+Insert copies, the same as Ctrl+C.
    case VK_INSERT:
        if (FImpl->selLength > 0) Clipboard()->SetAsText(selected());
        return true;
    case 'X':
        // Cut of an empty selection does nothing. A read-only editor still copies but keeps its
        // text.
        if (FImpl->selLength == 0) return true;
        Clipboard()->SetAsText(selected());
        if (!FReadOnly) DeleteSelectionOr(0);
        return true;
    case 'V':
        if (!FReadOnly) InsertText(Clipboard()->AsText());
        return true;
    case 'B':
    case 'I':
    case 'U':
        if (!FReadOnly) ToggleFormat(key);
        return true;
    // Only a returned true consumes the key in KeyDown.
    default: return false;
    }
}

void TRichEdit::ToggleFormat(uint16_t key)
{
    // The new value is the opposite of what SelFormat reports, that is, the typing format or the
    // first selected character.
    TRichCharFormat f = SelFormat();
    TRichFormatPart part = TRichFormatPart::rfBold;
    if (key == 'B') f.Bold = !f.Bold;
    if (key == 'I') f.Italic = !f.Italic, part = TRichFormatPart::rfItalic;
    if (key == 'U') f.Underline = !f.Underline, part = TRichFormatPart::rfUnderline;
    // This is read before SetSelFormat. OnChange fires only when selected text was reformatted,
    // since a typing format changes no text.
    const bool typing = FImpl->selLength == 0;
    SetSelFormat(f, {part});
    if (!typing) Change();
}

// After an edit made by typing: the caret stands at pos with nothing
// selected, the text is laid out again and both change events fire.
void TRichEdit::EditedTo(int pos)
{
    // The selection is set directly, not through MoveCaret, so a typing format chosen before the
    // edit is kept.
    FImpl->selStart = pos;
    FImpl->selLength = 0;
    FImpl->caretAtStart = false;
    ContentChanged();
    Change();
    if (const auto handler = OnSelectionChange) handler(this);
}

// Removes the selection, else the character before (-1) or after (1) the caret.
void TRichEdit::DeleteSelectionOr(int direction)
{
    QTextCursor c(&FImpl->doc);
    // count excludes the final paragraph separator, so Delete at the end of the text does nothing.
    const int count = FImpl->doc.characterCount() - 1;
    if (FImpl->selLength > 0) {
        c.setPosition(FImpl->selStart);
        c.setPosition(FImpl->selStart + FImpl->selLength, QTextCursor::KeepAnchor);
        // With a selection, it is removed whatever the direction. A direction of 0 removes only a
        // selection.
        c.removeSelectedText();
    } else if (direction < 0 && FImpl->selStart > 0) {
        c.setPosition(FImpl->selStart);
        c.deletePreviousChar();
    } else if (direction > 0 && FImpl->selStart < count) {
        c.setPosition(FImpl->selStart);
        c.deleteChar();
    } else {
        // Backspace at the start or Delete at the end changes nothing and fires no event.
        return;
    }
    EditedTo(c.position());
}

void TRichEdit::InsertText(const std::string& text)
{
    // An empty document takes the control's current font as its default before anything is typed
    // into it.
    if (FImpl->doc.isEmpty()) FImpl->doc.setDefaultFont(BaseFont(*Font()));
    // The new text takes the format of the character before it (of the
    // first one at the start) with the typing format over it.
    QTextCursor probe(&FImpl->doc);
    probe.setPosition(FImpl->selStart);
    // At position 0 the probe's charFormat would give the format before the text, so the format of
    // the first character is taken instead.
    if (FImpl->selStart == 0 && FImpl->doc.characterCount() > 1) probe.setPosition(1);
    QTextCharFormat f = probe.charFormat();
    f.merge(FImpl->typing);
    QTextCursor c(&FImpl->doc);
    c.setPosition(FImpl->selStart);
    c.setPosition(FImpl->selStart + FImpl->selLength, QTextCursor::KeepAnchor);
    // The removal and insertion form one edit block, that is, one undo step.
    c.beginEditBlock();
    c.removeSelectedText();
    // Carriage returns are dropped and each '\n' starts a block. For example, "a\r\nb" gives the
    // lines "a" and "b": insert a, a new block, then insert b.
    const QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                  .remove(QChar('\r'))
                                  .split(QChar('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) c.insertBlock(c.blockFormat(), f);
        if (!lines[i].isEmpty()) c.insertText(lines[i], f);
    }
    c.endEditBlock();
    // The caret ends just after the inserted text.
    EditedTo(c.position());
}

void TRichEdit::Change()
{
    if (const auto handler = OnChange) handler(this);
}

int TRichEdit::PosAt(int x, int y) const
{
    LayoutForEditing();
    // x and y are control coordinates, and the layout's origin is the formatting rectangle's
    // top-left corner, or (0, 0) without one.
    const int at =
        FImpl->doc.documentLayout()->hitTest(QPointF(x - FImpl->format.Left, y - FImpl->format.Top), Qt::FuzzyHit);
    // A point that hits no text puts the caret at the end of the text.
    return at < 0 ? std::max(0, FImpl->doc.characterCount() - 1) : at;
}

void TRichEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The focus's and the selection's handlers may free the editor.
    const rtl::TFreeWatch self(this);
    // Focus is taken before the caret moves, so a handler run by SetFocus sees the old selection.
    if (CanFocus() && !Focused()) SetFocus();
    if (self.Gone()) return;
    // A Shift-click extends the selection from its anchor. Other buttons leave it alone.
    if (button == TMouseButton::mbLeft) MoveCaret(PosAt(x, y), shift.Contains(TShiftStateItem::ssShift));
    if (!self.Gone()) TCustomControl::MouseDown(button, shift, x, y);
}

void TRichEdit::MouseMove(TShiftState shift, int x, int y)
{
    // A drag with the left button selects from where it was pressed.
    const rtl::TFreeWatch self(this);  // the selection's handler may free the editor
    // The drag extends from the anchor that MouseDown set, so the text between the press and the
    // pointer is selected.
    if (shift.Contains(TShiftStateItem::ssLeft)) MoveCaret(PosAt(x, y), true);
    if (!self.Gone()) TCustomControl::MouseMove(shift, x, y);
}

void TRichEdit::Dispatch(TMessage& message)
{
    if (message.Msg == WM_GETDLGCODE) {
        // Arrows, characters and Enter are the editor's.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        return;
    }
    // The formatting rectangle: where the text is laid out and drawn.
    if (message.Msg == EM_SETRECT || message.Msg == EM_SETRECTNP) {
        // A null LParam clears the rectangle, and layout falls back to the client area.
        FImpl->format = message.LParam ? *reinterpret_cast<const TRect*>(message.LParam) : TRect{};
        // EM_SETRECTNP stores the rectangle without repainting.
        if (message.Msg == EM_SETRECT) Invalidate();
        return;
    }
    if (message.Msg == EM_GETRECT) {
        if (message.LParam)
            *reinterpret_cast<TRect*>(message.LParam) = FImpl->format.IsEmpty() ? ClientRect() : FImpl->format;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TRichEdit::ContentChanged()
{
    if (const auto handler = OnRequestResize) {
        // The handler gets the height the text needs at the client width, or at the control's
        // width while the client width is 0.
        const TSize s = RequiredSize(ClientWidth() > 0 ? ClientWidth() : Width());
        handler(this, TRect{0, 0, s.cx, s.cy});
    }
    Invalidate();
}

} // namespace gui
