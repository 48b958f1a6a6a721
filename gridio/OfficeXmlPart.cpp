// OfficeXmlPart: small edits of an office package's XML part, every byte
// outside them kept.
#include "gridio/OfficeXmlPart.h"

#include <algorithm>
#include <tuple>

#include "gridio/OfficeServers.h"
#include "gridio/XmlPullReader.h"

namespace gridio {

// Values is keyed by local name, so "r:id" is found as "id". When two attributes share a local
// name, the later one's value is kept.
std::string TXmlPart::TElement::Value(std::string_view local) const
{
    const auto it = Values.find(local);
    return it == Values.end() ? std::string() : it->second;
}

// Local is a suffix of Qualified, so removing its length leaves the prefix with its colon:
// "x:sheet" gives "x:".
std::string TXmlPart::TElement::Prefix() const { return Qualified.substr(0, Qualified.size() - Local.size()); }

TXmlPart::TXmlPart(std::string_view xml, int depth)
{
    TXmlPullReader x(xml);
    std::vector<int> open;
    for (auto t = x.Next(); t != TXmlPullReader::tkDone; t = x.Next()) {
        if (t == TXmlPullReader::tkStart) {
            // Elements deeper than depth are skipped and not listed, though their bytes stay in
            // FXml. Parent is the index of the nearest listed enclosing element.
            if (x.Depth() > depth) {
                x.SkipElement();
                continue;
            }
            // A tag holds no '<' inside it (attribute values may not), so
            // the last one before its end is where it starts.
            const size_t end = x.Position();
            // ContentEnd stays npos and End equals TagEnd until an end event is seen.
            TElement e{open.empty() ? -1 : open.back(), std::string(x.QualifiedName()), std::string(x.LocalName()), {}, {},
                       x.Data().rfind('<', end - 1), end, std::string_view::npos, end};
            for (int i = 0; i < x.AttributeCount(); ++i) {
                const std::string name(x.AttributeName(i));
                // The raw value lets StartTag rewrite the tag unchanged; the resolved value serves
                // Value().
                e.Attrs.emplace_back(name, std::string(x.RawAttributeValue(i)));
                const size_t colon = name.find(':');
                e.Values[colon == std::string::npos ? name : name.substr(colon + 1)] = x.AttributeValue(i);
            }
            open.push_back(static_cast<int>(FElements.size()));
            FElements.push_back(std::move(e));
        } else if (t == TXmlPullReader::tkEnd) {
            TElement& e = FElements[static_cast<size_t>(open.back())];
            open.pop_back();
            e.End = x.Position();
            // ContentEnd is the '<' of the end tag: for "<a>x</a>" at offset 0, TagEnd is 3, End 8
            // and ContentEnd 4. A self-closing element ends where its tag ends and keeps
            // ContentEnd as npos.
            if (e.End != e.TagEnd) e.ContentEnd = x.Data().rfind('<', e.End - 1);
        }
    }
    // Positions count in the document as read (a UTF-16 one converted).
    FConverted = x.Data().data() != xml.data();
    // Offsets refer to this text, so edits apply to it and not to the input.
    FXml = std::string(x.Data());
}

std::vector<int> TXmlPart::Children(int parent, std::string_view local) const
{
    std::vector<int> found;
    // A linear scan over every listed element, in document order.
    for (size_t i = 0; i < FElements.size(); ++i)
        if (FElements[i].Parent == parent && FElements[i].Local == local) found.push_back(static_cast<int>(i));
    return found;
}

int TXmlPart::Child(int parent, std::string_view local) const
{
    for (size_t i = 0; i < FElements.size(); ++i)
        if (FElements[i].Parent == parent && FElements[i].Local == local) return static_cast<int>(i);
    return -1;
}

void TXmlPart::SetAttribute(int element, const std::string& name, const std::string& value)
{
    // Escaped once here; StartTag writes the value as it stands.
    FEdits[element].Attrs[name] = XmlEscape(value);
}

// Repeated appends join in call order.
void TXmlPart::Append(int element, std::string xml) { FEdits[element].Appended += xml; }

void TXmlPart::InsertBefore(int element, std::string xml)
{
    // The multimap keeps several inserts at one offset, in call order.
    FInserts.emplace(FElements[static_cast<size_t>(element)].TagStart, std::move(xml));
}

void TXmlPart::Remove(int element) { FEdits[element].Removed = true; }

std::string TXmlPart::StartTag(const TElement& e, const TElementEdit& edit) const
{
    std::string tag = "<" + e.Qualified;
    auto add = [&](const std::string& name, const std::string& value) {
        // A value containing '"' is quoted with '\'' instead.
        const char quote = value.find('"') == std::string::npos ? '"' : '\'';
        tag += ' ' + name + '=' + quote + value + quote;
    };
    for (const auto& [name, value] : e.Attrs) {
        const auto it = edit.Attrs.find(name);
        add(name, it == edit.Attrs.end() ? value : it->second);
    }
    for (const auto& [name, value] : edit.Attrs)
        if (std::none_of(e.Attrs.begin(), e.Attrs.end(), [&](const auto& a) { return a.first == name; })) add(name, value);
    // The tag stays self-closing only if the element had no content and nothing is appended.
    return tag + (e.ContentEnd == std::string::npos && edit.Appended.empty() ? "/>" : ">");
}

std::string TXmlPart::Text() const
{
    // Each edit replaces the bytes from..to (an insertion none); inserts
    // come before a replacement at the same place.
    struct TChange {
        size_t From, To;
        std::string Text;
    };
    std::vector<TChange> changes;
    for (const auto& [at, text] : FInserts) changes.push_back({at, at, text});
    for (const auto& [index, edit] : FEdits) {
        const TElement& e = FElements[static_cast<size_t>(index)];
        const bool selfClosing = e.ContentEnd == std::string::npos;
        if (edit.Removed) {
            changes.push_back({e.TagStart, e.End, ""});
            continue;
        }
        // The start tag is rewritten when attributes change, or when a self-closing element gains
        // children; in that case the same replacement also carries the children and an end tag.
        if (!edit.Attrs.empty() || (selfClosing && !edit.Appended.empty())) {
            std::string tag = StartTag(e, edit);
            if (selfClosing && !edit.Appended.empty()) tag += edit.Appended + "</" + e.Qualified + ">";
            changes.push_back({e.TagStart, e.TagEnd, std::move(tag)});
        }
        // Inserted just before the end tag, so it becomes the last child.
        if (!selfClosing && !edit.Appended.empty()) changes.push_back({e.ContentEnd, e.ContentEnd, edit.Appended});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const TChange& a, const TChange& b) {
        // Changes are ordered by offset, with insertions before a replacement at the same offset;
        // the stable sort keeps call order among equal keys. An insert before an element whose tag
        // is rewritten thus lands before the new tag.
        return std::make_tuple(a.From, a.To != a.From) < std::make_tuple(b.From, b.To != b.From);
    });
    std::string out;
    out.reserve(FXml.size() + 256);
    size_t at = 0;
    for (const TChange& c : changes) {
        if (c.From < at) continue;  // inside an element removed
        out.append(FXml, at, c.From - at);
        out += c.Text;
        at = c.To;
    }
    out.append(FXml, at, std::string::npos);
    // The output is UTF-8, so the encoding named in the declaration is replaced with "UTF-8".
    if (FConverted && out.rfind("<?xml", 0) == 0) {
        const size_t end = out.find("?>"), name = out.find("encoding", 0);
        const size_t open = name < end ? out.find_first_of("\"'", name) : std::string::npos;
        const size_t close = open < end ? out.find(out[open], open + 1) : std::string::npos;
        if (close < end) out.replace(open + 1, close - open - 1, "UTF-8");
    }
    return out;
}

} // namespace gridio
