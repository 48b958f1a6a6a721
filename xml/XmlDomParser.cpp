// The forgiving single-pass reader.  It keeps no recursion of its own: the
// open elements are frames on a heap stack, so any depth of nesting only
// costs memory.
#include "xml/XmlDomParser.h"

#include <cstring>

namespace xml::detail {

using rtl::EFilerError;

namespace {

// One row of the tag table: the text that opens a construct, the text that ends it, and the node
// type it gives.
struct TTagType {
    const char* Start;
    const char* Close;
    TXmlElementType Type;
};

// RecogniseTag takes the longest start text the input completes, so "<?xml-stylesheet" wins over
// "<?xml" and "<!--" wins over "<!". Row 11, a plain "<", is the fallback when nothing longer
// matches.
const TTagType cTags[12] = {
    {"<![CDATA[", "]]>", xeCData},        {"<!DOCTYPE", ">", xeDoctype},
    {"<!ELEMENT", ">", xeElement},        {"<!ATTLIST", ">", xeAttList},
    {"<!ENTITY", ">", xeEntity},          {"<!NOTATION", ">", xeNotation},
    {"<?xml-stylesheet", "?>", xeStylesheet}, {"<?xml", "?>", xeDeclaration},
    {"<!--", "-->", xeComment},           {"<!", ">", xeExclam},
    {"<?", "?>", xeQuestion},             {"<", ">", xeNormal}};

[[noreturn]] void TokenTooLarge()
{
    throw EFilerError("Xml tag, text, comment or section larger than 64 MB");
}

// Called after each byte is appended, so an oversized token fails as soon as it passes
// cXmlMaxTokenBytes rather than after it is fully read.
void CheckToken(const std::string& AToken)
{
    if (AToken.size() > cXmlMaxTokenBytes) TokenTooLarge();
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

bool IsBlankOnly(std::string_view s)
{
    return TrimXmlBlanks(s).empty();
}

// Items before `from` are skipped, and the joined text is trimmed. When `from` is at or past the
// end, the result is empty.
std::string Join(const std::vector<std::string>& items, size_t from, std::string_view sep)
{
    std::string r;
    for (size_t i = from; i < items.size(); ++i) {
        if (i > from) r.append(sep);
        r.append(items[i]);
    }
    return std::string(TrimXmlBlanks(r));
}

} // namespace

void TXmlSource::DocumentTooLarge()
{
    throw EFilerError("Xml document larger than 256 MB");
}

// Example: `a = "x y" b='z'` splits on blanks outside quotes into a, =, "x y", b='z'. The "="
// joins "a" to give a=, and the quoted item then joins a= to give a="x y", so the result is two
// items: a="x y" and b='z'.
void SplitTagItems(std::string_view AText, std::vector<std::string>& AItems)
{
    AItems.clear();
    std::string_view text = TrimXmlBlanks(AText);
    std::vector<std::string> raw;
    std::string cur;
    // The open quote character, or 0 outside quotes. An unclosed quote runs to the end of the
    // text.
    char q = 0;
    for (char c : text) {
        if (q) {
            cur += c;
            if (c == q) q = 0;
        } else if (IsQuote(c)) {
            q = c;
            cur += c;
        } else if (IsXmlBlank(c)) {
            if (!cur.empty()) raw.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) raw.push_back(std::move(cur));
    // Every raw item is non-empty, so raw[0] and the first bytes tested below always exist.
    if (raw.empty()) return;
    // Items starting with "=" join the item before; the merges of a
    // back-to-front pass come out the same done front to back.
    std::vector<std::string> eq;
    eq.push_back(std::move(raw[0]));
    for (size_t i = 1; i < raw.size(); ++i) {
        if (raw[i][0] == '=') eq.back() += raw[i];
        else eq.push_back(std::move(raw[i]));
    }
    // Then quoted items join an item before them that holds "=" (as it was
    // before this step).
    AItems.push_back(std::move(eq[0]));
    // prevHasEq follows the unmerged item. In `a = "x" "y"`, after a= takes "x", the flag comes
    // from "x", which has no "=", so "y" stays a separate item.
    bool prevHasEq = AItems.back().find('=') != std::string::npos;
    for (size_t i = 1; i < eq.size(); ++i) {
        bool hasEq = eq[i].find('=') != std::string::npos;
        if (IsQuote(eq[i][0]) && prevHasEq) AItems.back() += eq[i];
        else AItems.push_back(std::move(eq[i]));
        prevHasEq = hasEq;
    }
}

// Counts every node this parser makes, text runs included, and fails before the node that would
// pass cXmlMaxNodes. The node starts with an empty name.
TUtf8XmlNode* TXmlParser::NewNode(TUtf8XmlNode* AParent)
{
    if (++FNodeCount > cXmlMaxNodes) throw EFilerError("Xml document of more than 4194304 nodes");
    return AParent->NodeNew("");
}

// Fires as soon as a tag's start is recognised, before its content, its comment text or its
// doctype name has been read.
void TXmlParser::FireNew(TUtf8XmlNode* ANode)
{
    if (FDoc) {
        if (const auto handler = FDoc->OnNodeNew) handler(FDoc, ANode);
    }
}

// The handler takes a 32-bit position, so larger offsets are clamped to INT32_MAX.
void TXmlParser::Progress(int64_t APosition)
{
    if (FDoc && FDoc->OnProgress)
        if (const auto handler = FDoc->OnProgress) handler(FDoc, static_cast<int32_t>(std::min<int64_t>(APosition, INT32_MAX)));
}

void TXmlParser::Completed(TUtf8XmlNode* ANode)
{
    // Once parsing has been aborted, no further node is reported as loaded.
    if (!FDoc || FDoc->FAbortParsing) return;
    if (FDoc->OnProgress) Progress(FSrc.Position());
    if (const auto handler = FDoc->OnNodeLoaded) handler(FDoc, ANode);
}

// Reads up to and including AClose, then strips AClose from AOut. With AQuoteAware, close text
// inside quotes does not count: for `a t="1>2">` the read ends at the last ">". At end of input it
// returns false, and AOut holds everything read.
bool TXmlParser::ReadUntil(std::string& AOut, std::string_view AClose, bool AQuoteAware)
{
    AOut.clear();
    const char last = AClose.back();
    char q = 0;
    char c;
    while (FSrc.Next(c)) {
        AOut += c;
        CheckToken(AOut);
        if (AQuoteAware) {
            if (q) {
                if (c == q) q = 0;
                continue;
            }
            if (IsQuote(c)) {
                q = c;
                continue;
            }
        }
        // The tail is compared only when the byte equals the close text's last byte.
        if (c == last && AOut.size() >= AClose.size() &&
            std::string_view(AOut).substr(AOut.size() - AClose.size()) == AClose) {
            AOut.resize(AOut.size() - AClose.size());
            return true;
        }
    }
    return false;
}

// Example: after "<", the bytes "!--x" arrive. "!" keeps the eight "<!" rows alive, and "<!"
// completes (best 9, length 2). The first "-" leaves only "<!--". The second "-" completes it
// (best 8, length 4). "x" kills every row, so the loop ends and "x" is pushed back.
int TXmlParser::RecogniseTag()
{
    // Every row is a candidate; the longest start text that the bytes
    // complete wins, the lower row among equals.  The "<" is already read.
    bool alive[12];
    size_t lens[12];
    for (int r = 0; r < 12; ++r) {
        alive[r] = true;
        lens[r] = std::strlen(cTags[r].Start);
    }
    int best = 11;
    size_t bestLen = 1;
    size_t k = 1;
    // At most 16 bytes are read: the 15 after "<" of the longest start text, plus the byte that
    // ends the match.
    char read[16];
    size_t nread = 0;
    char c;
    while (FSrc.Next(c)) {
        read[nread++] = c;
        bool any = false;
        for (int r = 0; r < 12; ++r) {
            if (!alive[r]) continue;
            if (lens[r] > k && cTags[r].Start[k] == c) any = true;
            else alive[r] = false;
        }
        if (!any) break;
        ++k;
        for (int r = 0; r < 12; ++r)
            if (alive[r] && lens[r] == k) {
                best = r;
                bestLen = k;
                break;
            }
    }
    // Put back what was read beyond the winner's start text.
    for (size_t i = nread; i > bestLen - 1; --i) FSrc.Unread(read[i - 1]);
    return best;
}

// Blanks are skipped first. If input ends, or the first other byte is not "<", that byte is
// consumed and the node stays clear; callers then drop it. The return value tells the caller
// whether content follows: bContent for an open element, bDtd for a doctype with an internal
// subset.
TXmlParser::TBegin TXmlParser::BeginNode(TUtf8XmlNode* ANode)
{
    ANode->Clear();
    char c;
    do {
        if (!FSrc.Next(c)) return bComplete;
    } while (IsXmlBlank(c));
    if (c != '<') return bComplete;

    const TTagType& tag = cTags[RecogniseTag()];
    ANode->FElementType = tag.Type;
    std::string text;
    switch (tag.Type) {
    case xeNormal:
    case xeDeclaration:
    case xeStylesheet: {
        ReadUntil(text, tag.Close, true);
        bool shortForm = false;
        // For "<a/>" the text is "a/", so the slash is removed and no content is expected.
        if (tag.Type == xeNormal && !text.empty() && text.back() == '/') {
            shortForm = true;
            text.pop_back();
        }
        // FItems is a member vector that is reused for every tag. The items after the name are
        // added to the attribute list as they are.
        SplitTagItems(text, FItems);
        size_t first = 0;
        // The declaration's start text already includes "xml", so all of its items are attributes.
        // A stylesheet also keeps its whole trimmed text as its value.
        if (tag.Type == xeDeclaration) {
            ANode->FName = "xml";
        } else if (tag.Type == xeStylesheet) {
            ANode->FName = "xml-stylesheet";
            ANode->FValue = TrimXmlBlanks(text);
        } else {
            if (FItems.empty()) throw EFilerError("Missing element name");
            if (FItems[0].size() > cXmlMaxNameBytes) throw EFilerError("Xml name longer than 65536 bytes");
            ANode->FName = std::move(FItems[0]);
            first = 1;
        }
        if (FItems.size() > first) {
            ANode->FAttributes = new TsdUTF8StringList();
            for (size_t i = first; i < FItems.size(); ++i) ANode->FAttributes->Add(std::move(FItems[i]));
        }
        FireNew(ANode);
        return tag.Type == xeNormal && !shortForm ? bContent : bComplete;
    }
    case xeDoctype: {
        ANode->FName = "DTD";
        FireNew(ANode);
        // The doctype name is read without quote handling. It stops at ">", or at "[", which opens
        // an internal subset that StepDtd reads as a frame.
        bool bracket = false;
        while (FSrc.Next(c)) {
            if (c == '>') break;
            if (c == '[') {
                bracket = true;
                break;
            }
            text += c;
            CheckToken(text);
        }
        SplitTagItems(text, FItems);
        if (!FItems.empty()) {
            // The first item replaces the placeholder name "DTD", and the rest become the value,
            // joined by spaces.
            ANode->FName = FItems[0];
            ANode->FValue = Join(FItems, 1, " ");
        }
        return bracket ? bDtd : bComplete;
    }
    case xeElement:
    case xeAttList:
    case xeEntity:
    case xeNotation:
        ReadUntil(text, ">", true);
        SplitTagItems(text, FItems);
        if (!FItems.empty()) {
            ANode->SetName(FItems[0]);
            ANode->FValue = Join(FItems, 1, "\r\n");
        }
        FireNew(ANode);
        return bComplete;
    case xeComment:
    case xeCData:
    case xeExclam:
    case xeQuestion:
        // Bodies are read without quote handling, since they may hold lone quotes. An unclosed
        // body takes the rest of the input.
        ANode->FName = tag.Type == xeComment ? "Comment" : tag.Type == xeCData ? "CData" : "Special";
        FireNew(ANode);
        ReadUntil(ANode->FValue, tag.Close, false);
        return bComplete;
    default:
        ANode->FName = "Unknown";
        return bComplete;
    }
}

// Turns the collected text into a character-data child. Blank-only text is kept only when
// AKeepBlank is set. Either way the collected text is then emptied.
void TXmlParser::FlushRun(TFrame& F, bool AKeepBlank)
{
    if (F.Chars.empty()) return;
    if (AKeepBlank || !IsBlankOnly(F.Chars)) {
        TUtf8XmlNode* run = NewNode(F.Node);
        run->FElementType = xeCharData;
        run->FValue = std::move(F.Chars);
    }
    F.Chars.clear();
}

void TXmlParser::AddChar(TFrame& F, char c)
{
    F.Chars += c;
    CheckToken(F.Chars);
    // Marks a carriage return in the text read since the last child tag. StepElement clears the
    // flag at each child.
    if (c == '\r') F.CR = true;
}

// Example: `<a>hi<b/></a>` gives a the value "hi" and the single child b, and `<a> </a>` keeps " "
// as its value. Blank text is kept only when there are no child tags.
void TXmlParser::FinishElement(TFrame& F)
{
    TUtf8XmlNode* node = F.Node;
    FlushRun(F, !F.HasChildTags);
    // When the final text run held a carriage return, trailing CR, LF and space are stripped from
    // every text child, not just the last one.
    if (F.HasChildTags && F.CR) {
        for (int i = 0; i < node->NodeCount(); ++i) {
            TUtf8XmlNode* run = node->Nodes(i);
            if (run->FElementType != xeCharData) continue;
            std::string& v = run->FValue;
            while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.pop_back();
        }
    }
    // A leading text child moves into the node's own value. This runs after the trimming above.
    TUtf8XmlNode* first = node->Nodes(0);
    if (first && first->FElementType == xeCharData) {
        node->FValue = std::move(first->FValue);
        node->NodeDelete(0);
    }
}

// Reads the start of a new child of F's node.  Returns the child when it is
// complete already; nullptr when its content follows, the child and how it
// began then set in AChild and AChildBegin.
TUtf8XmlNode* TXmlParser::BeginChild(TFrame& F, TUtf8XmlNode*& AChild, TBegin& AChildBegin)
{
    TUtf8XmlNode* child = NewNode(F.Node);
    // While the tag is being read, FBeginning lets ParseNode's error handler still report this
    // child as loaded.
    FBeginning = child;
    TBegin b = BeginNode(child);
    FBeginning = nullptr;
    if (b != bComplete) {
        AChild = child;
        AChildBegin = b;
        return nullptr;
    }
    Completed(child);
    return child;
}

// Collects text until a close tag (sFinished), a child with content (sChild, which the caller
// pushes as a new frame), or an abort. Children that are complete are handled right here.
TXmlParser::TStep TXmlParser::StepElement(TFrame& F, TUtf8XmlNode*& AChild, TBegin& AChildBegin)
{
    for (;;) {
        if (Aborted()) return sAborted;
        char c;
        if (!FSrc.Next(c)) throw EFilerError("Missing close tag in element " + F.Node->FName);
        if (c != '<') {
            AddChar(F, c);
            continue;
        }
        char d;
        // Blanks after "<" are skipped, so "< /a>" closes the element and "<  b>" reads as "<b>".
        do {
            if (!FSrc.Next(d))
                throw EFilerError("Missing data after \"<\" in element " + F.Node->FName);
        } while (IsXmlBlank(d));
        if (d == '/') {
            std::string text;
            if (!ReadUntil(text, ">", true))
                throw EFilerError("Missing \">\" in close tag of element " + F.Node->FName);
            // Surrounding blanks in the close tag are ignored. Any other name than the element's
            // own is an error.
            if (!XmlSameName(TrimXmlBlanks(text), F.Node->FName))
                throw EFilerError("Incorrect close tag in element " + F.Node->FName);
            return sFinished;
        }
        // Flushing the text before each child keeps text runs and child nodes in document order.
        FlushRun(F, false);
        F.CR = false;
        F.HasChildTags = true;
        // Bytes come back last pushed, first out, so BeginNode reads "<" and then d.
        FSrc.Unread(d);
        FSrc.Unread('<');
        TUtf8XmlNode* child = BeginChild(F, AChild, AChildBegin);
        if (!child) return sChild;
        if (FDoc && FDoc->FDropCommentsOnParse && child->FElementType == xeComment)
            F.Node->DeleteLastChild(child);
    }
}

// Reads declarations until "]", then skips to the next ">". End of input also ends the subset,
// without an error.
TXmlParser::TStep TXmlParser::StepDtd(TFrame& F, TUtf8XmlNode*& AChild, TBegin& AChildBegin)
{
    for (;;) {
        if (Aborted()) return sAborted;
        char c;
        do {
            if (!FSrc.Next(c)) return sFinished;
        } while (IsXmlBlank(c));
        if (c == ']') {
            while (FSrc.Next(c) && c != '>') {
            }
            return sFinished;
        }
        // A byte that is not "<" is consumed by BeginNode, which then gives a clear node that is
        // deleted below.
        FSrc.Unread(c);
        TUtf8XmlNode* child = BeginChild(F, AChild, AChildBegin);
        if (!child) return sChild;
        // Stray text between the declarations gives no node.
        if (child->IsClear()) F.Node->DeleteLastChild(child);
    }
}

// Open elements and subsets are frames on `stack`. Each round steps the top frame: sChild pushes
// the new child, and sFinished finishes, pops and reports the frame.
void TXmlParser::ParseNode(TUtf8XmlNode* ANode)
{
    if (Aborted()) return;
    std::vector<TFrame> stack;
    try {
        FBeginning = ANode;
        TBegin b = BeginNode(ANode);
        FBeginning = nullptr;
        if (b == bComplete) {
            Completed(ANode);
            return;
        }
        stack.push_back(TFrame{ANode, b == bDtd, {}});
        while (!stack.empty()) {
            TUtf8XmlNode* child = nullptr;
            TBegin childBegin = bComplete;
            // `top` is used only before any push in this round. Each round takes a fresh
            // reference, since push_back may move the frames.
            TFrame& top = stack.back();
            TStep step = top.Dtd ? StepDtd(top, child, childBegin) : StepElement(top, child, childBegin);
            // On abort the open frames are left unfinished: their pending text is not flushed, and
            // they are not reported.
            if (step == sAborted) return;  // the partial tree stays
            if (step == sChild) {
                stack.push_back(TFrame{child, childBegin == bDtd, {}});
                continue;
            }
            // Subset frames collect no text, so there is nothing to finish.
            if (!top.Dtd) FinishElement(top);
            TUtf8XmlNode* done = top.Node;
            stack.pop_back();
            Completed(done);
            if (!stack.empty() && !stack.back().Dtd && FDoc && FDoc->FDropCommentsOnParse &&
                done->FElementType == xeComment)
                stack.back().Node->DeleteLastChild(done);
        }
    } catch (...) {
        // Every node that the error ends is reported as loaded, innermost
        // first, before the error goes on.
        if (FBeginning) Completed(FBeginning);
        // FBeginning is reported first because it lies below every open frame. Frames then follow
        // from the back of the stack, innermost first.
        FBeginning = nullptr;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) Completed(it->Node);
        throw;
    }
}

// The node's own content is kept aside while it parses; on an error the
// partial content is dropped and the node holds again what it held.
void TXmlParser::ParseNodeKeeping(TUtf8XmlNode* ANode)
{
    // Fails at once when the unread remainder is already beyond the document limit, before
    // anything is moved.
    FSrc.CheckSize();
    TUtf8XmlNode held(nullptr);
    std::swap(held.FName, ANode->FName);
    std::swap(held.FValue, ANode->FValue);
    std::swap(held.FAttributes, ANode->FAttributes);
    std::swap(held.FNodes, ANode->FNodes);
    // The element type is not moved into held, so it is saved here and restored on error.
    const TXmlElementType type = ANode->FElementType;
    try {
        ParseNode(ANode);
    } catch (...) {
        ANode->Clear();
        std::swap(held.FName, ANode->FName);
        std::swap(held.FValue, ANode->FValue);
        std::swap(held.FAttributes, ANode->FAttributes);
        std::swap(held.FNodes, ANode->FNodes);
        ANode->FElementType = type;
        throw;
    }
}

void TXmlParser::ParseDocument(TsdCodecStream* ACodec)
{
    // The tree held before is kept aside until the new one has been read
    // and checked: a failed read puts it back, so a damaged file loses
    // nothing the caller held.
    FSrc.CheckSize();
    TUtf8XmlNode* list = FDoc->FRootNodes;
    TUtf8XmlNode held(nullptr);
    // The root list starts empty, so ParseTopLevel builds only new nodes into it.
    held.FNodes = list->FNodes;
    list->FNodes = nullptr;
    try {
        ParseTopLevel(ACodec);
    } catch (...) {
        // The partial new nodes go first, then the old list is reattached, and held no longer
        // refers to it.
        list->NodesClear();
        list->FNodes = held.FNodes;
        held.FNodes = nullptr;
        throw;
    }
}

// Each round parses one top-level node into a new child of the root list until the input ends. The
// checks below run only on a completed read.
void TXmlParser::ParseTopLevel(TsdCodecStream* ACodec)
{
    TUtf8XmlNode* list = FDoc->FRootNodes;
    FDoc->FAbortParsing = false;
    Progress(0);
    do {
        const int64_t delivered = FSrc.Delivered();
        const int64_t position = FSrc.Position();
        TUtf8XmlNode* node = NewNode(list);
        ParseNode(node);
        if (FDoc->FAbortParsing) break;
        // A declaration naming UTF-8 switches the decoding to UTF-8.  Any
        // spelling of the name counts, as the name is case-insensitive.
        if (ACodec && node->FElementType == xeDeclaration &&
            XmlSameName(node->AttributeByName("encoding"), "UTF-8"))
            ACodec->SetEncoding(seUTF8);
        // A clear node came from trailing blanks or a stray byte, and gives no entry.
        if (node->IsClear()) list->DeleteLastChild(node);
        // Delivered also counts pushed-back bytes. If neither counter moved, nothing was consumed,
        // and looping again would never end.
        if (FSrc.Delivered() == delivered && FSrc.Position() == position) break;  // no progress
    } while (!FSrc.AtEnd());
    Progress(FSrc.Size());

    int normals = 0, declarations = 0, doctypes = 0, cdatas = 0;
    int lastNormal = -1, lastDoctype = -1;
    for (int i = 0; i < list->NodeCount(); ++i) {
        switch (list->Nodes(i)->FElementType) {
        case xeNormal: ++normals; lastNormal = i; break;
        case xeDeclaration: ++declarations; break;
        case xeDoctype: ++doctypes; lastDoctype = i; break;
        case xeCData: ++cdatas; break;
        default: break;
        }
    }
    // A root element is always required. The rules below apply only when parser warnings are on.
    if (normals == 0) throw EFilerError("No root element found in xml");
    if (!FDoc->FParserWarnings) return;
    if (normals > 1) throw EFilerError("More than one root element found in xml");
    if (declarations > 1) throw EFilerError("More than one xml declaration found in xml");
    // The declaration has to be at index 0 of the root list.
    if (declarations == 1 && list->Nodes(0)->FElementType != xeDeclaration)
        throw EFilerError("Xml declaration must be first element");
    if (doctypes > 1) throw EFilerError("More than one doctype declaration found in root");
    // The doctype has to come before the last root element.
    if (doctypes == 1 && lastDoctype > lastNormal)
        throw EFilerError("Doctype declaration found after root element");
    if (cdatas > 0) throw EFilerError("No CDATA allowed in root");
}

} // namespace xml::detail

namespace xml {

void TUtf8XmlNode::ReadFromStream(rtl::TStream& S)
{
    detail::TStreamSource source(S);
    // An error leaves this node as it was before the read. FDocument may be null, and then no
    // document events fire.
    detail::TXmlParser(FDocument, source).ParseNodeKeeping(this);
}

void TUtf8XmlNode::ReadFromString(std::string_view AValue)
{
    detail::TStringSource source(AValue);
    detail::TXmlParser(FDocument, source).ParseNodeKeeping(this);
}

void TUtf8XmlDom::ReadFromStream(rtl::TStream& S)
{
    detail::TStreamSource source(S);
    // A codec set by LoadFromStream takes precedence. Otherwise S is used when it is itself a
    // codec stream. With neither, the declaration cannot change the decoding.
    TsdCodecStream* codec = FCodecStream ? FCodecStream : dynamic_cast<TsdCodecStream*>(&S);
    detail::TXmlParser(this, source).ParseDocument(codec);
}

void TUtf8XmlDom::ReadFromString(std::string_view AValue)
{
    detail::TStringSource source(AValue);
    // Text from a string has no codec, so an encoding in the declaration is ignored.
    detail::TXmlParser(this, source).ParseDocument(nullptr);
}

void TUtf8XmlDom::LoadFromStream(rtl::TStream& Stream)
{
    // FCodecStream points at the local codec only while the read runs. It is cleared on both paths
    // because the codec ends with this call.
    TsdBufferedReadStream buffered(&Stream);
    TsdUtf8Stream codec(&buffered);
    FCodecStream = &codec;
    try {
        ReadFromStream(codec);
    } catch (...) {
        FCodecStream = nullptr;
        throw;
    }
    // The encoding is read after parsing, so it includes any switch a UTF-8 declaration made.
    FExternalEncoding = codec.Encoding();
    FCodecStream = nullptr;
}

void TUtf8XmlDom::LoadFromFile(const std::string& AFileName)
{
    // The file is opened for reading, with writes by others denied while it loads.
    rtl::TFileStream file(AFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(file);
}

} // namespace xml
