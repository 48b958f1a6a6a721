// Writing the tree as XML text, in the readable or the compact layout.
// The writer walks the tree with a heap stack, so nesting depth costs no
// call stack.
#include <algorithm>

#include "platform/rtl/Files.h"
#include "xml/XmlDom.h"

namespace xml::detail {

using rtl::EFilerError;

class TXmlWriter {
public:
    // AStream nullptr: the text is gathered for Text().
    TXmlWriter(rtl::TStream* AStream, TUtf8XmlDom* AProgressDoc) : FStream(AStream), FDoc(AProgressDoc) {}

    void WriteTree(TUtf8XmlNode* ANode, int ADepth);
    // With a stream, the buffer is handed on once it holds 65536 bytes or more, so one flush can
    // be larger than that by up to one piece; without a stream it only grows.
    void Put(std::string_view S)
    {
        FBuf.append(S);
        if (FStream && FBuf.size() >= 65536) Flush();
    }
    // Only bytes handed to the stream are counted in FWritten, so Position stays exact across
    // flushes; without a stream nothing is ever flushed.
    void Flush()
    {
        if (FStream && !FBuf.empty()) {
            FStream->WriteBuffer(FBuf.data(), static_cast<int64_t>(FBuf.size()));
            FWritten += static_cast<int64_t>(FBuf.size());
            FBuf.clear();
        }
    }
    // Bytes flushed plus bytes still buffered: after one flush of 65536 bytes with 100 buffered,
    // it returns 65636.
    int64_t Position() const { return FWritten + static_cast<int64_t>(FBuf.size()); }
    // Flushes first, so the stream already holds everything reported. Positions above INT32_MAX
    // are clamped: 3000000000 is reported as 2147483647.
    void Progress(int64_t APosition)
    {
        if (FDoc && FDoc->OnProgress) {
            Flush();
            if (const auto handler = FDoc->OnProgress) handler(FDoc, static_cast<int32_t>(std::min<int64_t>(APosition, INT32_MAX)));
        }
    }
    // Holds the whole text only when there is no stream; with a stream it holds just the unflushed
    // rest.
    std::string& Text() { return FBuf; }

private:
    // A node with no document is written in the compact layout.
    static bool Readable(const TUtf8XmlNode* N)
    {
        return N->FDocument && N->FDocument->FXmlFormat == xfReadable;
    }
    void PutIndent(const TUtf8XmlNode* N, int ADepth)
    {
        if (!Readable(N)) return;
        // Indentation is ADepth copies of the document's indent string: depth 2 with an indent of
        // two spaces gives four spaces.
        for (int i = 0; i < ADepth; ++i) Put(N->FDocument->FIndentString);
    }
    void PutLineEnd(const TUtf8XmlNode* N)
    {
        if (Readable(N)) Put("\r\n");
    }
    // An empty element gets the short form only below the top level: an empty br at depth 2
    // becomes <br/> with no end tag, while at depth 0 it becomes <br></br>.
    static bool IsShortForm(const TUtf8XmlNode* N, int ADepth)
    {
        return N->FElementType == xeNormal && N->FValue.empty() && N->NodeCount() == 0 &&
               !(N->FDocument && N->FDocument->FUseFullNodes) && ADepth > 0;
    }
    // Each attribute is written as its stored text after one space; the short form puts "/" just
    // before the ">" that Open writes.
    void PutInnerTag(const TUtf8XmlNode* N, bool AShort)
    {
        for (int i = 0; i < N->AttributeCount(); ++i) {
            Put(" ");
            Put(N->FAttributes->Items(i));
        }
        if (AShort) Put("/");
    }
    // Mixed content (a value or text runs beside child elements) is
    // written as it stands, without line ends or indentation among the
    // children, so that reading it back gives the same texts.
    static bool WrittenInline(const TUtf8XmlNode* N)
    {
        // In the compact layout no line ends or indents are written anyway, so there is nothing to
        // hold back.
        if (!Readable(N) || N->FElementType != xeNormal) return false;
        if (!N->FValue.empty()) return true;
        for (int i = 0; i < N->NodeCount(); ++i)
            if (N->Nodes(i)->FElementType == xeCharData) return true;
        return false;
    }
    // One indented piece of markup: AOpen, the text, AClose.
    void PutMarkup(const TUtf8XmlNode* N, int AIndent, std::string_view AOpen, std::string_view AText,
                   std::string_view AClose)
    {
        PutIndent(N, AIndent);
        Put(AOpen);
        Put(AText);
        Put(AClose);
    }
    // A processing instruction with the node's attributes.
    void PutInstruction(const TUtf8XmlNode* N, int AIndent, std::string_view AOpen)
    {
        PutIndent(N, AIndent);
        Put(AOpen);
        PutInnerTag(N, false);
        Put("?>");
    }
    bool Open(TUtf8XmlNode* N, int ADepth, bool AIndent);
    void Close(TUtf8XmlNode* N, int ADepth, bool AInline);
    void AfterChild(TUtf8XmlNode* AParent, int AIndex, bool AParentInline);

    // Null means the text is gathered in FBuf instead.
    rtl::TStream* FStream;
    // Used only to call the document's progress handler.
    TUtf8XmlDom* FDoc;
    std::string FBuf;
    int64_t FWritten = 0;
};

// Writes the start of a node; true when its children follow.
bool TXmlWriter::Open(TUtf8XmlNode* N, int ADepth, bool AIndent)
{
    const bool children = N->NodeCount() > 0;
    // Indent 0 when the parent is written inline, so the child follows the preceding text
    // directly.
    const int indent = AIndent ? ADepth : 0;
    switch (N->FElementType) {
    case xeNormal:
        PutIndent(N, indent);
        Put("<");
        Put(N->FName);
        PutInnerTag(N, IsShortForm(N, ADepth));
        Put(">");
        // The element's own value comes right after the start tag, before any children.
        Put(N->FValue);
        // A line end after the start tag only when children follow on their own lines.
        if (children && !WrittenInline(N)) PutLineEnd(N);
        return children;
    case xeComment:
        PutMarkup(N, indent, "<!--", N->FValue, "-->");
        return false;
    case xeCData:
        PutMarkup(N, indent, "<![CDATA[", N->FValue, "]]>");
        return false;
    case xeDeclaration:
        // Empty attributes are removed from the node itself, so writing changes the tree.
        N->DeleteEmptyAttributes();
        PutInstruction(N, indent, "<?xml");
        return false;
    case xeStylesheet:
        PutInstruction(N, indent, "<?xml-stylesheet");
        return false;
    case xeDoctype:
        PutIndent(N, indent);
        Put("<!DOCTYPE ");
        Put(N->FName);
        Put(" ");
        Put(N->FValue);
        if (!children) {
            Put(">");
            return false;
        }
        // The children form the internal subset: each ends with a line end in AfterChild, and
        // Close adds "]>".
        Put(" [");
        PutLineEnd(N);
        return true;
    case xeElement:
    case xeAttList:
    case xeEntity:
    case xeNotation:
        PutIndent(N, indent);
        Put(N->FElementType == xeElement   ? "<!ELEMENT "
            : N->FElementType == xeAttList ? "<!ATTLIST "
            : N->FElementType == xeEntity  ? "<!ENTITY "
                                           : "<!NOTATION ");
        Put(N->FName);
        Put(" ");
        Put(N->FValue);
        Put(">");
        return false;
    case xeExclam:
        PutMarkup(N, indent, "<!", N->FValue, ">");
        return false;
    case xeQuestion:
        PutMarkup(N, indent, "<?", N->FValue, "?>");
        return false;
    case xeCharData:
        // Text runs get no indent so that they join the markup around them.
        Put(N->FValue);
        return false;
    case xeUnknown:
        PutMarkup(N, indent, "<", N->FValue, ">");
        return false;
    }
    throw EFilerError("Illegal element type");
}

void TXmlWriter::Close(TUtf8XmlNode* N, int ADepth, bool AInline)
{
    if (N->FElementType == xeNormal) {
        if (IsShortForm(N, ADepth)) return;
        // The end tag is indented only when the children stood on their own lines; an element
        // without children closes on the same line as its value.
        if (N->NodeCount() > 0 && !AInline) PutIndent(N, ADepth);
        Put("</");
        Put(N->FName);
        Put(">");
    } else if (N->FElementType == xeDoctype && N->NodeCount() > 0) {
        Put("]>");
    }
}

// AParentInline is WrittenInline(AParent), worked out once when the parent
// was opened: asking it again after each child would scan all children each
// time.
void TXmlWriter::AfterChild(TUtf8XmlNode* AParent, int AIndex, bool AParentInline)
{
    // Each declaration inside a doctype ends its line, whatever its type.
    if (AParent->FElementType == xeDoctype) {
        PutLineEnd(AParent);
        return;
    }
    if (AParentInline) return;
    // Text runs join their neighbours on one line.
    const TUtf8XmlNode* child = AParent->Nodes(AIndex);
    const TUtf8XmlNode* next = AParent->Nodes(AIndex + 1);
    // A line end follows the child unless the child or the node after it is a text run. For the
    // children element, text, element, the only line end comes after the last element.
    if (child->FElementType != xeCharData && !(next && next->FElementType == xeCharData))
        PutLineEnd(AParent);
}

// Each stack frame keeps the index of the next child to write and whether the node is written
// inline, which is worked out once on push.
void TXmlWriter::WriteTree(TUtf8XmlNode* ANode, int ADepth)
{
    struct TFrame {
        TUtf8XmlNode* Node;
        int Depth;
        int Next;
        bool Inline;
    };
    // A node without children is opened and closed at once and needs no frame.
    if (!Open(ANode, ADepth, true)) {
        Close(ANode, ADepth, false);
        Progress(Position());
        return;
    }
    std::vector<TFrame> stack{{ANode, ADepth, 0, WrittenInline(ANode)}};
    while (!stack.empty()) {
        // top is a reference into the vector, so it is not used after push_back, which may
        // reallocate.
        TFrame& top = stack.back();
        if (top.Next < top.Node->NodeCount()) {
            TUtf8XmlNode* child = top.Node->Nodes(top.Next);
            const int depth = top.Depth + 1;
            // Children of an inline parent get no indent.
            if (Open(child, depth, !top.Inline)) {
                stack.push_back({child, depth, 0, WrittenInline(child)});
                continue;
            }
            Close(child, depth, false);
            Progress(Position());
            AfterChild(top.Node, top.Next, top.Inline);
            ++top.Next;
            continue;
        }
        // Copied before pop_back, since the reference would dangle afterwards.
        TFrame done = top;
        stack.pop_back();
        // The frame's own Inline flag keeps the end tag unindented after mixed content.
        Close(done.Node, done.Depth, done.Inline);
        Progress(Position());
        if (!stack.empty()) {
            TFrame& parent = stack.back();
            // The parent's Next still indexes the child just closed, so AfterChild sees that child
            // before Next moves on.
            AfterChild(parent.Node, parent.Next, parent.Inline);
            ++parent.Next;
        }
    }
}

} // namespace xml::detail

namespace xml {

// Applies the short-form rule of IsShortForm, but takes the depth from TreeDepth and reads the
// setting through UseFullNodes.
std::string TUtf8XmlNode::WriteInnerTag() const
{
    std::string r;
    for (int i = 0; i < AttributeCount(); ++i) r += " " + FAttributes->Items(i);
    if (FElementType == xeNormal && FValue.empty() && NodeCount() == 0 &&
        !(FDocument && FDocument->UseFullNodes()) && TreeDepth() > 0)
        r += "/";
    return r;
}

void TUtf8XmlNode::WriteToStream(rtl::TStream& S)
{
    detail::TXmlWriter writer(&S, FDocument);
    // Starting at the node's own tree depth keeps its indentation matching its place in the
    // document.
    writer.WriteTree(this, TreeDepth());
    // Without this final flush, the last partial buffer would never reach the stream.
    writer.Flush();
}

std::string TUtf8XmlNode::WriteToString()
{
    detail::TXmlWriter writer(nullptr, FDocument);
    writer.WriteTree(this, TreeDepth());
    // With no stream, the buffer holds the whole text and is moved out rather than copied.
    return std::move(writer.Text());
}

std::string TUtf8XmlDom::LineFeed() const
{
    // This separator follows each top-level node: CRLF in the readable layout and LF in the
    // compact one.
    return FXmlFormat == xfReadable ? "\r\n" : "\n";
}

void TUtf8XmlDom::WriteDocument(detail::TXmlWriter& AWriter)
{
    // A missing root is an error only when parser warnings are on; otherwise the top-level nodes
    // are written as they are.
    if (!Root() && FParserWarnings) throw rtl::EFilerError("XML root element not defined.");
    AWriter.Progress(0);
    const std::string lf = LineFeed();
    for (int i = 0; i < FRootNodes->NodeCount(); ++i) {
        AWriter.WriteTree(FRootNodes->Nodes(i), 0);
        // The separator is written after every top-level node, including the last.
        AWriter.Put(lf);
    }
    AWriter.Flush();
    // Reported after the flush, so the final position equals the bytes handed to the stream.
    AWriter.Progress(AWriter.Position());
}

void TUtf8XmlDom::WriteToStream(rtl::TStream& S)
{
    detail::TXmlWriter writer(&S, this);
    WriteDocument(writer);
}

std::string TUtf8XmlDom::WriteToString()
{
    detail::TXmlWriter writer(nullptr, this);
    WriteDocument(writer);
    return std::move(writer.Text());
}

void TUtf8XmlDom::SaveToStream(rtl::TStream& Stream)
{
    // The text passes through the codec, which encodes it for FExternalEncoding, and then through
    // the buffer into Stream; FCodecStream points at the codec only during the write.
    TsdBufferedWriteStream buffered(&Stream);
    TsdUtf8Stream codec(&buffered);
    codec.SetEncoding(FExternalEncoding);
    FCodecStream = &codec;
    try {
        WriteToStream(codec);
        buffered.Flush();
    } catch (...) {
        // On failure, the buffer is still flushed and any error from that flush is dropped, so the
        // first exception is the one rethrown.
        FCodecStream = nullptr;
        try {
            buffered.Flush();
        } catch (...) {
        }
        throw;
    }
    FCodecStream = nullptr;
}

void TUtf8XmlDom::SaveToFile(const std::string& AFileName)
{
    // Gathered in memory and then written in one go through a temporary
    // file, so that a failed save never leaves a truncated file behind.
    rtl::TMemoryStream memory;
    SaveToStream(memory);
    rtl::WriteFileAtomic(AFileName, memory.View());
}

} // namespace xml
