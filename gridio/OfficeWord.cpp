// OfficeWord: the "word.application" stand-in, a document model written
// as Office Open XML word-processing files.  An opened document keeps its
// content and package parts; positions count body blocks (paragraphs and
// tables), so a range is the place before one block.
#include <algorithm>
#include <functional>
#include <string_view>
#include <variant>

#include "gridio/OfficeDispatch.h"
#include "gridio/OfficeServers.h"
#include "gridio/ZipArchive.h"
#include "platform/rtl/LargeText.h"
#include "platform/rtl/OleClasses.h"

namespace gridio {

namespace {

// The WordprocessingML main namespace, bound to the w prefix in the document element that SaveDoc
// writes for a new document; an opened document keeps the head it was read with.
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A document's parts stay packed until read, so that a part stating a huge
// unpacked size costs nothing unless it is the body; the body is unpacked
// whole and is refused beyond 256 MB (a packed part may state up to 4 GB in
// 4 MB).
constexpr size_t kPackedFromBytes = size_t{1} << 20;
// 256 MB is 268435456 bytes. OpenDoc checks it against the stated size of word/document.xml before
// unpacking that part. SaveDoc checks it against the running total of bytes handed to the packer.
// Any body this code saves is therefore one that OpenDoc accepts.
constexpr size_t kMaxBodyPartBytes = size_t{256} << 20;
// What the reader says of a document it refuses, and the writer of one the
// reader would refuse.
constexpr const char* kIncorrectDocMessage = "Incorrect DOC file";

// A table added through Tables.Add, kept as cell texts and alignments until SaveDoc writes it as
// XML. Rows and Cols are at least 1 there, and Texts and Align each hold Rows*Cols entries.
struct TTable {
    int Rows = 0, Cols = 0;
    std::vector<std::string> Texts;  // row-major
    std::vector<int> Align;          // 0 left, 1 centre, 2 right
    // Rows and columns count from 1 and are not checked here (Cell checks them). In a 4-column
    // table, cell (2,3) is entry (2-1)*4+3-1 = 6.
    std::string& Text(int r, int c) { return Texts[static_cast<size_t>((r - 1) * Cols + c - 1)]; }
    int& Alignment(int r, int c) { return Align[static_cast<size_t>((r - 1) * Cols + c - 1)]; }
};

using TBlock = std::variant<std::string, std::shared_ptr<TTable>>;  // raw XML or a table made here

// Blocks are the body's content in order. Head runs up to and including the body's start tag, and
// Tail from </w:body> on. SaveDoc writes SectPr after the last block, so new blocks never follow
// it. Opened is set once Head, Tail, SectPr and the package parts are filled, so SaveDoc builds
// them only once for a document made by Documents.Add.
struct TDoc {
    std::vector<TBlock> Blocks;
    std::string Head, Tail, SectPr;  // around the body's blocks (kept from an opened file)
    TZipArchive Package;
    bool Opened = false;
};

// Shared by the application, its Documents, Selection and Document objects, so the selection
// always works on whichever document Add or Open made active last; both of those reset SelPos and
// Typed.
struct TWordState {
    std::vector<std::shared_ptr<TDoc>> Docs;
    std::shared_ptr<TDoc> Active;
    size_t SelPos = 0;        // the selection: before this block
    std::string Typed;        // text typed since the last paragraph break
};

// The top-level elements of an XML fragment, each as its text.
std::vector<std::string> SplitElements(std::string_view s)
{
    // depth counts the elements open at the scan point, and start marks where the current
    // top-level element began. An element is emitted when its end tag brings depth back to 0, or
    // when it is self-closing at depth 0. Text between top-level elements is dropped. For
    // "<a><b/></a><c/>" the result is "<a><b/></a>" then "<c/>".
    std::vector<std::string> out;
    size_t pos = 0, start = 0;
    int depth = 0;
    while (true) {
        const size_t lt = s.find('<', pos);
        if (lt == std::string_view::npos) break;
        // A comment may hold '<' or '>', so it is skipped whole up to "-->". An unterminated
        // comment ends the scan.
        if (s.compare(lt, 4, "<!--") == 0) {
            pos = s.find("-->", lt);
            pos = pos == std::string_view::npos ? s.size() : pos + 3;
            continue;
        }
        const size_t gt = s.find('>', lt);
        if (gt == std::string_view::npos) break;
        // Declarations, processing instructions and other "<!" constructs open no element and
        // leave depth as it is.
        if (s[lt + 1] == '?' || s[lt + 1] == '!') {
            pos = gt + 1;
            continue;
        }
        if (s[lt + 1] == '/') {
            if (--depth == 0) out.emplace_back(s.substr(start, gt + 1 - start));
        } else {
            if (depth == 0) start = lt;
            // A tag is self-closing when the character just before its '>' is '/'.
            if (s[gt - 1] == '/') {
                if (depth == 0) out.emplace_back(s.substr(start, gt + 1 - start));
            } else {
                ++depth;
            }
        }
        pos = gt + 1;
    }
    return out;
}

void AppendText(std::string& out, std::string_view part)
{
    // xml:space="preserve" keeps leading, trailing and repeated spaces of the text from being
    // collapsed by a reader.
    out += "<w:t xml:space=\"preserve\">";
    AppendXmlEscaped(out, part);
    out += "</w:t>";
}

// A run of the text, its line breaks as breaks.
void AppendRuns(std::string& out, const std::string& text)
{
    out += "<w:r>";
    size_t from = 0;
    // Each CR, LF or CRLF ends one w:t and writes a w:br, all inside the one run. "a\r\nb" gives
    // "a", a break, then "b". "a\n\nb" gives two breaks with an empty w:t between them.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        AppendText(out, std::string_view(text).substr(from, i - from));
        // A CR directly followed by LF counts as a single break.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "<w:br/>";
        from = i + 1;
    }
    AppendText(out, std::string_view(text).substr(from));
    out += "</w:r>";
}

// align 1 writes centred justification and 2 right; 0 and any other value write no paragraph
// properties, leaving the paragraph left-aligned. An empty text gives a paragraph with no run.
void AppendParagraph(std::string& out, const std::string& text, int align = 0)
{
    out += "<w:p>";
    if (align == 1) out += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    if (align == 2) out += "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
    if (!text.empty()) AppendRuns(out, text);
    out += "</w:p>";
}

std::string Paragraph(const std::string& text, int align = 0)
{
    std::string p;
    AppendParagraph(p, text, align);
    return p;
}

// The table's XML, handed to flush after each row so that a large table is
// never held whole.
void AppendTableXml(std::string& out, TTable& t, const std::function<void()>& flush)
{
    // Column width in twentieths of a point: 9000 is shared evenly but never falls under 600.
    // Three columns get 3000 each. Twenty columns would get 450, which is raised to 600. Cells
    // state the same width, while the table's own width is auto.
    const std::string w = std::to_string(std::max(600, 9000 / std::max(1, t.Cols)));
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    // Every outer and inner border is a single black line of size 4, measured in eighths of a
    // point.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
    }
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (int c = 0; c < t.Cols; ++c) out += "<w:gridCol w:w=\"" + w + "\"/>";
    out += "</w:tblGrid>";
    const std::string cellHead = "<w:tc><w:tcPr><w:tcW w:w=\"" + w + "\" w:type=\"dxa\"/></w:tcPr>";
    for (int r = 1; r <= t.Rows; ++r) {
        out += "<w:tr>";
        for (int c = 1; c <= t.Cols; ++c) {
            out += cellHead;
            AppendParagraph(out, t.Text(r, c), t.Alignment(r, c));
            out += "</w:tc>";
        }
        out += "</w:tr>";
        // flush runs after every complete row. SaveDoc's flush passes the text on once it has
        // grown to its piece size, so a table is never held whole.
        flush();
    }
    out += "</w:tbl>";
}

// Only w:bookmarkStart tags are looked at. The name is compared in its XML-escaped form, because
// the block is raw XML. The closing quote is part of the match, so "Book" does not find a bookmark
// named "Book1".
bool HasBookmark(const std::string& block, const std::string& name)
{
    for (size_t at = block.find("<w:bookmarkStart"); at != std::string::npos;
         at = block.find("<w:bookmarkStart", at + 1)) {
        const size_t end = block.find('>', at);
        const std::string tag = block.substr(at, end - at);
        if (tag.find("w:name=\"" + XmlEscape(name) + "\"") != std::string::npos) return true;
    }
    return false;
}

// The block index right after the bookmark's block, or -1.
int BookmarkPos(const TDoc& d, const std::string& name)
{
    // Only raw-XML blocks are searched, since tables made here carry no bookmarks. The first
    // matching block wins. A bookmark in block 0 gives position 1, the place after that block.
    for (size_t i = 0; i < d.Blocks.size(); ++i)
        if (const auto* s = std::get_if<std::string>(&d.Blocks[i]); s && HasBookmark(*s, name))
            return static_cast<int>(i + 1);
    return -1;
}

// Splits word/document.xml into Head, its top-level body elements and Tail. The package's other
// parts stay in Package, and SaveDoc replaces only the document part.
std::shared_ptr<TDoc> OpenDoc(const std::string& fileName)
{
    auto d = std::make_shared<TDoc>();
    d->Package.LoadFromBytes(ReadWholeFile(fileName), kPackedFromBytes);
    // The stated size is checked before Find, so a body part over the limit is never unpacked.
    if (d->Package.SizeOf("word/document.xml") > kMaxBodyPartBytes) throw rtl::Exception(kIncorrectDocMessage);
    const std::string* found = d->Package.Find("word/document.xml");
    // A missing document part reads as empty; it then fails the body check below and the file is
    // refused.
    const std::string_view xml = found ? std::string_view(*found) : std::string_view();
    const size_t body = xml.find("<w:body");
    const size_t bodyEnd = xml.rfind("</w:body>");
    if (body == std::string_view::npos || bodyEnd == std::string_view::npos) throw rtl::Exception("Incorrect DOC file");
    // contentAt is one past the '>' of the body start tag, so Head ends with that whole tag,
    // attributes included.
    const size_t contentAt = xml.find('>', body) + 1;
    d->Head = xml.substr(0, contentAt);
    // rfind takes the last </w:body>, so Tail is what follows the body's content.
    d->Tail = xml.substr(bodyEnd);
    for (std::string& e : SplitElements(xml.substr(contentAt, bodyEnd - contentAt))) {
        // A top-level sectPr is held apart from the blocks so that SaveDoc can write it after any
        // blocks added later.
        if (e.rfind("<w:sectPr", 0) == 0) d->SectPr = e;
        else d->Blocks.emplace_back(std::move(e));
    }
    d->Opened = true;
    return d;
}

void SaveDoc(TDoc& d, const std::string& fileName)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    // Only the first save of a new document builds these parts. Opened is then set, so later saves
    // reuse them as for an opened file.
    if (!d.Opened) {
        d.Head = head + "<w:document xmlns:w=\"" + std::string(kWordNs) +
                 "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
        d.Tail = "</w:body></w:document>";
        d.SectPr = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
                   "w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>";
        d.Package.Set("[Content_Types].xml",
                      head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                             "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                             "</Types>");
        d.Package.Set("_rels/.rels",
                      head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                             "</Relationships>");
        d.Opened = true;
    }
    // The document part is written in pieces straight into the packer; a
    // large block (an opened document's table) goes to it as it is.
    // A part larger than the reader takes is refused before anything is
    // written.
    constexpr size_t kPiece = size_t{1} << 18;
    TZipPacker packer;
    size_t packed = 0;
    // Every byte handed to the packer is counted, so the limit covers the whole document part. A
    // throw comes before Package is changed or the file written.
    auto pack = [&](std::string_view piece) {
        packed += piece.size();
        if (packed > kMaxBodyPartBytes) throw rtl::Exception(kIncorrectDocMessage);
        packer.Add(piece);
    };
    std::string part = d.Head;
    // part is passed on only once it holds at least kPiece (262144) bytes, so small blocks are
    // gathered into pieces of at least that size.
    auto flush = [&] {
        if (part.size() < kPiece) return;
        pack(part);
        part.clear();
    };
    for (const TBlock& b : d.Blocks) {
        if (const auto* xml = std::get_if<std::string>(&b)) {
            // A raw block of kPiece bytes or more goes to the packer without being copied into
            // part. Whatever part already holds is packed first, so the blocks stay in order.
            if (xml->size() >= kPiece) {
                pack(part);
                part.clear();
                pack(*xml);
            } else {
                part += *xml;
                flush();
            }
        } else {
            AppendTableXml(part, *std::get<std::shared_ptr<TTable>>(b), flush);
        }
    }
    // A document's body ends with a paragraph.
    if (d.Blocks.empty() || !std::holds_alternative<std::string>(d.Blocks.back())) part += "<w:p/>";
    // The section properties follow the final paragraph, and the tail closes the body and the
    // document.
    part += d.SectPr;
    part += d.Tail;
    // The last piece is packed whatever its size; it is never empty, since it holds at least the
    // tail.
    pack(part);
    // The packed body replaces word/document.xml, and then the whole package is written to the
    // file.
    d.Package.SetPacked("word/document.xml", packer.Finish());
    d.Package.SaveToFile(fileName);
}

// A place in a document's blocks, held by value, so later inserts do not move it. 0 is before the
// first block and Blocks.size() is after the last; Start reports that number.
class TWordRange : public TMemberDispatch {
public:
    explicit TWordRange(size_t pos) : Pos(pos)
    {
        Member("START", [this](const TArgs&) { return Variant(static_cast<int32_t>(Pos)); });
    }
    size_t Pos;
};

size_t PosOf(const Variant& range)
{
    // Only a range made by this code is accepted. Any other object, a cell range included, raises.
    auto r = std::dynamic_pointer_cast<TWordRange>(range.AsDispatch());
    if (!r) throw rtl::Exception("A range was expected");
    return r->Pos;
}

// A table cell's range and its paragraph format (only Alignment is asked of
// that).  One is made for every cell written, so its few members are told
// apart directly rather than through a member table built per object.
class TCellRange : public rtl::IDispatchObject {
public:
    // Shares the table with its document, so InsertAfter writes into the very entry that the next
    // save emits. r and c come from Cell, which has already checked them.
    TCellRange(std::shared_ptr<TTable> t, int r, int c) : FT(std::move(t)), FR(r), FC(c) {}
    Variant GetProperty(const std::string& name, const TArgs& args) override { return Call(name, args); }
    Variant Call(const std::string& name, const TArgs& args) override
    {
        if (rtl::SameText(name, "InsertAfter")) {
            if (args.empty()) throw rtl::Exception("Missing argument");
            // Appends to the cell's existing text. A line break in the text becomes a w:br in the
            // cell's paragraph on save.
            FT->Text(FR, FC) += args[0].AsString();
            return Variant();
        }
        // ParagraphFormat is another object for the same cell, so setting Alignment through it
        // changes this cell's entry.
        if (rtl::SameText(name, "ParagraphFormat")) return MakeDispatch<TCellRange>(FT, FR, FC);
        if (rtl::SameText(name, "Text")) return Variant(FT->Text(FR, FC));
        if (rtl::SameText(name, "Alignment")) return Variant(static_cast<int32_t>(FT->Alignment(FR, FC)));
        throw rtl::Exception("Unknown name " + name);
    }
    void SetProperty(const std::string& name, const TArgs&, const Variant& value) override
    {
        if (!rtl::SameText(name, "Alignment")) throw rtl::Exception("Member " + name + " cannot be set");
        // Any integer is stored. On save, 1 means centre, 2 right, and anything else left.
        FT->Alignment(FR, FC) = value.AsInteger();
    }

private:
    std::shared_ptr<TTable> FT;
    int FR, FC;
};

class TWordTable : public TMemberDispatch {
public:
    explicit TWordTable(std::shared_ptr<TTable> t) : FT(std::move(t))
    {
        Member("CELL", [this](const TArgs& a) {
            const int r = Arg(a, 0).AsInteger(), c = Arg(a, 1).AsInteger();
            // Both numbers count from 1 and must lie inside the table, or the call raises.
            if (r < 1 || r > FT->Rows || c < 1 || c > FT->Cols) throw rtl::Exception("The requested member of the collection does not exist");
            return MakeDispatch<TCellHolder>(FT, r, c);
        });
    }

private:
    // A cell: only its Range is asked of it.
    class TCellHolder : public rtl::IDispatchObject {
    public:
        TCellHolder(std::shared_ptr<TTable> t, int r, int c) : FT(std::move(t)), FR(r), FC(c) {}
        Variant GetProperty(const std::string& name, const TArgs& args) override { return Call(name, args); }
        Variant Call(const std::string& name, const TArgs&) override
        {
            if (!rtl::SameText(name, "Range")) throw rtl::Exception("Unknown name " + name);
            return MakeDispatch<TCellRange>(FT, FR, FC);
        }
        void SetProperty(const std::string& name, const TArgs&, const Variant&) override
        {
            throw rtl::Exception("Member " + name + " cannot be set");
        }

    private:
        std::shared_ptr<TTable> FT;
        int FR, FC;
    };
    std::shared_ptr<TTable> FT;
};

class TWordDocument : public TMemberDispatch {
public:
    TWordDocument(std::shared_ptr<TWordState> st, std::shared_ptr<TDoc> d) : FSt(std::move(st)), FD(std::move(d))
    {
        // Setting ShowSpellingErrors is accepted and has no effect.
        Setter("SHOWSPELLINGERRORS", [](const TArgs&, const Variant&) {});
        Member("BOOKMARKS", [this](const TArgs&) {
            auto b = std::make_shared<TBookmarks>(FD);
            return Variant(std::shared_ptr<rtl::IDispatchObject>(b));
        });
        Member("GOTO", [this](const TArgs& a) {
            // When what is -1, the second argument names a bookmark; the result is the position
            // after its block, and a missing bookmark raises. Any other value gives the end of the
            // document. The selection is not moved.
            const int what = Arg(a, 0).AsInteger();
            if (what == -1) {
                const int pos = BookmarkPos(*FD, Arg(a, 1).AsString());
                if (pos < 0) throw rtl::Exception("The requested member of the collection does not exist");
                return MakeDispatch<TWordRange>(static_cast<size_t>(pos));
            }
            return MakeDispatch<TWordRange>(FD->Blocks.size());
        });
        Member("PARAGRAPHS", [this](const TArgs&) {
            auto p = std::make_shared<TParagraphs>(FD);
            return Variant(std::shared_ptr<rtl::IDispatchObject>(p));
        });
        Member("RANGE", [this](const TArgs& a) {
            // A negative start clamps to 0 and one past the end clamps to Blocks.size(); with no
            // argument the start is 0. In a 5-block document, Range(-3) gives 0 and Range(99)
            // gives 5.
            const size_t start = a.empty() ? 0 : static_cast<size_t>(std::max(0, a[0].AsInteger()));
            return MakeDispatch<TWordRange>(std::min(start, FD->Blocks.size()));
        });
        Member("TABLES", [this](const TArgs&) {
            auto t = std::make_shared<TTables>(FD);
            return Variant(std::shared_ptr<rtl::IDispatchObject>(t));
        });
        Member("SAVEAS", [this](const TArgs& a) {
            // Saves this document even when another one is active.
            SaveDoc(*FD, Arg(a, 0).AsString());
            return Variant();
        });
    }

private:
    class TBookmarks : public TMemberDispatch {
    public:
        explicit TBookmarks(std::shared_ptr<TDoc> d)
        {
            Member("EXISTS", [d](const TArgs& a) { return Variant(BookmarkPos(*d, Arg(a, 0).AsString()) >= 0); });
        }
    };
    class TParagraphs : public TMemberDispatch {
    public:
        explicit TParagraphs(std::shared_ptr<TDoc> d)
        {
            Member("ADD", [d](const TArgs&) {
                // Always appends at the end, whatever the selection, and returns the place before
                // the new paragraph.
                d->Blocks.emplace_back(std::string("<w:p/>"));
                return MakeDispatch<TWordRange>(d->Blocks.size() - 1);
            });
            // Every block is counted, tables included.
            Member("COUNT", [d](const TArgs&) { return Variant(static_cast<int32_t>(d->Blocks.size())); });
        }
    };
    class TTables : public TMemberDispatch {
    public:
        explicit TTables(std::shared_ptr<TDoc> d)
        {
            Member("ADD", [d](const TArgs& a) {
                auto t = std::make_shared<TTable>();
                // Row and column counts below 1 become 1.
                t->Rows = std::max(1, Arg(a, 1).AsInteger());
                t->Cols = std::max(1, Arg(a, 2).AsInteger());
                // A table of a million cells is filled in large pages.
                const size_t cells = static_cast<size_t>(t->Rows) * static_cast<size_t>(t->Cols);
                t->Texts.reserve(cells);
                // After reserve the storage exists, so the hint covers the memory that resize then
                // fills.
                rtl::AdviseLargePages(t->Texts.data(), cells * sizeof(std::string));
                t->Texts.resize(cells);
                t->Align.assign(cells, 0);
                // PosOf raises for a non-range first argument before anything is inserted. The
                // position is clamped to the end of the document.
                const size_t pos = std::min(PosOf(Arg(a, 0)), d->Blocks.size());
                d->Blocks.insert(d->Blocks.begin() + static_cast<std::ptrdiff_t>(pos), TBlock(t));
                return MakeDispatch<TWordTable>(t);
            });
            Member("COUNT", [d](const TArgs&) {
                return Variant(static_cast<int32_t>(std::count_if(d->Blocks.begin(), d->Blocks.end(), [](const TBlock& b) {
                    // Counts tables made here, plus raw blocks from an opened file whose text
                    // starts with "<w:tbl".
                    return !std::holds_alternative<std::string>(b) || std::get<std::string>(b).rfind("<w:tbl", 0) == 0;
                })));
            });
        }
    };
    std::shared_ptr<TWordState> FSt;
    std::shared_ptr<TDoc> FD;
};

class TSelection : public TMemberDispatch {
public:
    explicit TSelection(std::shared_ptr<TWordState> st) : FSt(std::move(st))
    {
        Member("TYPETEXT", [this](const TArgs& a) {
            // Typed text waits in the shared state and becomes a paragraph only at TypeParagraph.
            FSt->Typed += Arg(a, 0).AsString();
            return Variant();
        });
        Member("TYPEPARAGRAPH", [this](const TArgs&) {
            auto& b = Doc()->Blocks;
            // Clamped to the active document's block count.
            const size_t at = std::min(FSt->SelPos, b.size());
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), TBlock(Paragraph(FSt->Typed)));
            FSt->Typed.clear();
            // The selection moves past the new paragraph, so successive calls insert in order: at
            // 2, then at 3, and so on.
            FSt->SelPos = at + 1;
            return Variant();
        });
        Member("GOTO", [this](const TArgs& a) {
            const int what = Arg(a, 0).AsInteger();
            if (what == -1) {
                const int pos = BookmarkPos(*Doc(), Arg(a, 1).AsString());
                // A missing bookmark leaves the selection where it was and raises nothing, unlike
                // Document.GoTo.
                if (pos >= 0) FSt->SelPos = static_cast<size_t>(pos);
            } else {
                FSt->SelPos = Doc()->Blocks.size();
            }
            return MakeDispatch<TWordRange>(FSt->SelPos);
        });
        Member("END", [this](const TArgs&) { return Variant(static_cast<int32_t>(FSt->SelPos)); });
    }

private:
    // Raises when no document is active, for example after Quit.
    std::shared_ptr<TDoc> Doc()
    {
        if (!FSt->Active) throw rtl::Exception("No document is open");
        return FSt->Active;
    }
    std::shared_ptr<TWordState> FSt;
};

class TDocuments : public TMemberDispatch {
public:
    explicit TDocuments(std::shared_ptr<TWordState> st) : FSt(std::move(st))
    {
        Member("COUNT", [this](const TArgs&) { return Variant(static_cast<int32_t>(FSt->Docs.size())); });
        Member("ADD", [this](const TArgs&) { return Add(std::make_shared<TDoc>()); });
        Member("OPEN", [this](const TArgs& a) { return Add(OpenDoc(Arg(a, 0).AsString())); });
    }

private:
    Variant Add(std::shared_ptr<TDoc> d)
    {
        // The new document becomes active; the selection returns to its start and untyped text is
        // discarded.
        FSt->Docs.push_back(d);
        FSt->Active = d;
        FSt->SelPos = 0;
        FSt->Typed.clear();
        return MakeDispatch<TWordDocument>(FSt, d);
    }
    std::shared_ptr<TWordState> FSt;
};

class TWordApp : public TMemberDispatch {
public:
    TWordApp()
    {
        Member("DOCUMENTS", [this](const TArgs&) { return MakeDispatch<TDocuments>(FSt); });
        Member("ACTIVEDOCUMENT", [this](const TArgs&) {
            if (!FSt->Active) throw rtl::Exception("No document is open");
            return MakeDispatch<TWordDocument>(FSt, FSt->Active);
        });
        Member("SELECTION", [this](const TArgs&) { return MakeDispatch<TSelection>(FSt); });
        Member("QUIT", [this](const TArgs&) {
            // Document objects already handed out keep their own TDoc. Selection calls raise until
            // another document is added or opened.
            FSt->Docs.clear();
            FSt->Active = nullptr;
            return Variant();
        });
    }

private:
    // Each application object has its own state, created with it.
    std::shared_ptr<TWordState> FSt = std::make_shared<TWordState>();
};

} // namespace

void RegisterWordServer()
{
    // The factory makes a new application, with fresh state, on every call.
    rtl::RegisterOleClass("word.application", [] { return std::make_shared<TWordApp>(); });
}

} // namespace gridio
