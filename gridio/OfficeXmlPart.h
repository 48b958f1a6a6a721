// OfficeXmlPart: a small XML part of an office package (a workbook's sheet
// list, its relationships, its content types, its styles) read for a few
// edits that leave every other byte as it was (internal to gridio/).  The
// elements down to a given depth are listed with where their tags lie; an
// edit rewrites one start tag, adds a child or removes an element.
//
// The rule a caller must know: the constructor raises rtl::Exception
// "Malformed XML" for a part that is not well formed; an element is named
// by its index in Elements() (document order), -1 meaning none.
//
//   gridio::TXmlPart rels(bytes, 2);
//   rels.Append(rels.Root(), "<Relationship Id=\"rId9\" .../>");
//   zip.Set(name, rels.Text());
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gridio {

class TXmlPart {
public:
    struct TElement {
        int Parent;              // -1 for the root
        std::string Qualified;   // the name as written, prefix included
        std::string Local;       // without its prefix
        std::vector<std::pair<std::string, std::string>> Attrs;  // names as written, values as written
        std::map<std::string, std::string, std::less<>> Values;  // local name -> value resolved
        size_t TagStart, TagEnd;  // the start tag
        size_t ContentEnd;        // the end tag's start; npos for a self-closing element
        size_t End;               // one past the element
        // The value of the attribute named local (prefix left out); "" when absent.
        std::string Value(std::string_view local) const;
        // The prefix of the element's name with its colon ("x:"), or "".
        std::string Prefix() const;
    };

    TXmlPart(std::string_view xml, int depth);

    const std::vector<TElement>& Elements() const { return FElements; }
    int Root() const { return 0; }
    // The children of parent named local, in document order.
    std::vector<int> Children(int parent, std::string_view local) const;
    // The first child of parent named local; -1 when there is none.
    int Child(int parent, std::string_view local) const;

    // Sets the attribute (added after the others when absent).
    void SetAttribute(int element, const std::string& name, const std::string& value);
    // Adds xml as the element's last child.
    void Append(int element, std::string xml);
    // Puts xml just before the element.
    void InsertBefore(int element, std::string xml);
    void Remove(int element);

    bool Edited() const { return !FEdits.empty() || !FInserts.empty(); }
    // The part with the edits made (in UTF-8, its declaration saying so,
    // when it was read from UTF-16).
    std::string Text() const;

private:
    struct TElementEdit {
        std::map<std::string, std::string> Attrs;  // name as written -> value as written
        std::string Appended;
        bool Removed = false;
    };
    std::string StartTag(const TElement& e, const TElementEdit& edit) const;

    std::string FXml;
    bool FConverted = false;  // read from UTF-16
    std::vector<TElement> FElements;
    std::map<int, TElementEdit> FEdits;
    std::multimap<size_t, std::string> FInserts;  // offset -> text put there
};

} // namespace gridio
