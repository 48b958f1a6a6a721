// What the fuzz target does with one input; shared with the regression
// test that replays the inputs the fuzzer once found.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/rtl/Streams.h"
#include "xml/XmlDom.h"

namespace xmlfuzz {

// The readable layout indents each line by its depth, so its size grows with
// the square of the nesting: deeper documents are written compactly only.
constexpr int kReadableDepth = 1000;

inline bool DeeperThan(xml::TUtf8XmlNode* root, int limit)
{
    std::vector<std::pair<xml::TUtf8XmlNode*, int>> stack;
    if (root) stack.push_back({root, 0});
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > limit) return true;
        for (int i = 0; i < node->NodeCount(); ++i) stack.push_back({node->Nodes(i), depth + 1});
    }
    return false;
}

inline void Exercise(xml::TUtf8XmlDom& doc)
{
    try {
        std::string compact = doc.WriteToString();
        xml::TUtf8XmlDom again;
        again.ReadFromString(compact);
        if (again.Root() && doc.Root()) again.Root()->IsEqualTo(doc.Root(), {xml::xcNodeName, xml::xcRecursive});
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    if (DeeperThan(doc.Root(), kReadableDepth)) return;
    try {
        doc.SetXmlFormat(xml::xfReadable);
        std::string readable = doc.WriteToString();
        xml::TUtf8XmlDom again;
        again.ReadFromString(readable);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
    try {
        xml::TWideXmlDom copy;
        copy.Assign(&doc);
        if (xml::TUtf8XmlNode* root = copy.Root()) {
            root->FindNode("/a/b");
            root->SortChildNodes();
            root->DeleteEmptyNodes();
            root->ReadFloat("x", 0);
            root->ReadBool("y", false);
            root->ReadString("z", "");
        }
        copy.ResolveEntityReferences();
        rtl::TMemoryStream out;
        copy.SetExternalEncoding(xml::seUTF16LE);
        copy.SaveToStream(out);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
    }
}

// Inputs over this size are exercised once, after the reading as a file:
// the second pass would only repeat the same work on the same tree.
constexpr std::size_t kExerciseOnceSize = 1u << 20;

// Parses the bytes as UTF-8 text and as a file, and exercises the result.
inline void RunOne(const std::string& bytes)
{
    {
        xml::TUtf8XmlDom doc;
        try {
            doc.ReadFromString(bytes);
        } catch (const std::exception& e) {
            tecfuzz::RethrowExhaustion(e);
        }
        if (bytes.size() <= kExerciseOnceSize) Exercise(doc);
    }
    {
        xml::TWideXmlDom doc;
        rtl::TMemoryStream m;
        m.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        try {
            doc.LoadFromStream(m);
        } catch (const std::exception& e) {
            tecfuzz::RethrowExhaustion(e);
        }
        Exercise(doc);
    }
}

} // namespace xmlfuzz
