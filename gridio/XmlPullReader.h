// XmlPullReader: a small forward-only reader of an XML document held in
// memory, for parts too large to build a tree of (a worksheet's cells).
// It reads UTF-8 (a UTF-16 document, known by its byte order mark, is
// converted first) and checks that the document is well formed: one root
// element, every tag closed by its own name, attribute values quoted, no
// text outside the root.  Anything else raises rtl::Exception
// "Malformed XML".  Comments, processing instructions and a document type
// declaration are passed over; CDATA sections come back as text.
//
// The document comes whole, or in pieces from a source (a part unpacked as
// it is read), so that a large one is never held whole.
//
// The rule a caller must know: the name, text and attributes of a token
// are views that last until the next call of Next(); AppendText() and
// Attribute() resolve the entity and character references the way the
// xml/ library does.
//
//   gridio::TXmlPullReader x(bytes);
//   for (auto t = x.Next(); t != gridio::TXmlPullReader::tkDone; t = x.Next())
//       if (t == gridio::TXmlPullReader::tkStart && x.LocalName() == "row") ...
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridio {

class TXmlPullReader {
public:
    enum TToken { tkStart, tkEnd, tkText, tkDone };

    // The largest token (a tag with its attributes, a text run, a comment,
    // a CDATA section) read from a source: a cell's text holds at most
    // 32,767 characters, so only a damaged or hostile document comes near
    // it.  A longer one raises rtl::Exception "XML token too large", so
    // that the bytes held stay bounded by the token, not the document (a
    // UTF-16 document is held whole: its caller bounds its size).
    static constexpr size_t kMaxTokenBytes = size_t{16} << 20;

    // The next piece of a document; empty at its end.
    using TSource = std::function<std::string_view()>;

    explicit TXmlPullReader(std::string_view xml);
    explicit TXmlPullReader(TSource source);

    // The next token.  A self-closing element gives tkStart and then tkEnd;
    // tkDone comes once the root has closed and the document ended.
    TToken Next();
    // The number of open elements: after tkStart the started one counts,
    // after tkEnd the ended one no longer does.
    int Depth() const { return static_cast<int>(FStack.size()); }
    // tkStart and tkEnd: the element's name without its namespace prefix.
    std::string_view LocalName() const;
    // tkStart and tkEnd: the element's name as written, prefix included.
    std::string_view QualifiedName() const { return FName; }
    // tkStart: the value of the attribute whose name without prefix is
    // local; false when the element has none.
    bool Attribute(std::string_view local, std::string& value) const;
    // tkStart: the element's attributes in document order, the names whole
    // (prefix included), the values resolved.
    int AttributeCount() const { return static_cast<int>(FAttrs.size()); }
    std::string_view AttributeName(int i) const { return FAttrs[static_cast<size_t>(i)].first; }
    std::string AttributeValue(int i) const;
    // tkStart: the value as the document holds it (references unresolved).
    std::string_view RawAttributeValue(int i) const { return FAttrs[static_cast<size_t>(i)].second; }
    // tkStart: appends the value, resolved, to out.
    void AppendAttributeValue(int i, std::string& out) const;
    // tkText: appends the text to out.
    void AppendText(std::string& out) const;
    // tkText: the text as the document holds it (references unresolved).
    std::string_view RawText() const { return FText; }
    // tkText: whether the text came from a CDATA section (taken as it is).
    bool IsCData() const { return FCData; }
    // The byte offset reached in the document (UTF-8; after a raised error,
    // where reading stopped).
    size_t Position() const { return FPos; }
    // The document as read (converted to UTF-8 when it was UTF-16).
    std::string_view Data() const { return FData; }
    // After tkStart: reads on to the element's end tag.
    void SkipElement();
    // The text directly inside the element just started (nested elements
    // left out), reading on to its end tag.
    std::string ElementText();

private:
    [[noreturn]] static void Fail();
    [[noreturn]] static void TokenTooLarge();
    void Begin(std::string_view xml);
    // Appends the source's next piece; at its end, marks the document complete.
    void ReadPiece();
    // Drops the bytes before start (the token being read) and reads on
    // until the bytes held have doubled; raises "XML token too large" for a
    // token beyond kMaxTokenBytes.
    void ReadOnFrom(size_t start);
    // Reads on from the source until the token at the reading position is
    // held whole, so that the scanning steps below never run out of bytes
    // that the source still has.
    void HoldWholeToken();
    // One past the end of the token (tag, text, comment, section) starting
    // at p; npos when the bytes held end inside it.
    size_t TokenEnd(size_t p) const;
    size_t DoctypeEnd(size_t p) const;
    // The scanning steps over the bytes held: at their end is the end of
    // the document (HoldWholeToken has read the token whole).
    bool AtEnd(size_t p) const;
    size_t Find(std::string_view what, size_t from) const;
    size_t Find(char what, size_t from) const;
    // One step of Next: false after something passed over.
    bool Step(TToken& token);
    TToken EndSelfClosing();
    bool StartsWith(std::string_view s) const { return FData.substr(FPos, s.size()) == s; }
    void SkipPast(std::string_view close);
    void SkipDoctype();
    std::string_view ReadName();
    void SkipBlanks();
    TToken ReadStartTag();
    TToken ReadEndTag();

    TSource FSource;
    std::string FOwned;  // the bytes read from the source, or the document converted from UTF-16
    std::string_view FData;
    bool FComplete = true;  // FData holds the document to its end
    size_t FPos = 0;
    std::vector<std::string> FStack;
    std::string FEndName;  // the name of a self-closing element at its end
    std::vector<std::pair<std::string_view, std::string_view>> FAttrs;  // name, raw value
    std::string_view FName, FText;
    bool FCData = false;
    bool FPendingEnd = false;
    bool FRootSeen = false;
};

} // namespace gridio
