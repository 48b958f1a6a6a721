// Whole-subtree operations: search, paths, comparison, sorting, deleting
// empty nodes, copying and entity expansion.  All walk the tree with heap
// stacks, so deep nesting is safe.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>
#include <unordered_map>

#include "platform/rtl/Strings.h"
#include "xml/XmlDom.h"
#include "xml/XmlDomParser.h"

namespace xml {

// Visits the descendants of ARoot in pre-order until AVisit returns true;
// returns that node.  With ARecurse false only the children are visited.
template <typename F>
static TUtf8XmlNode* PreOrder(TUtf8XmlNode* ARoot, bool ARecurse, F AVisit)
{
    std::vector<std::pair<TUtf8XmlNode*, int>> stack{{ARoot, 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second >= top.first->NodeCount()) {
            stack.pop_back();
            continue;
        }
        TUtf8XmlNode* child = top.first->Nodes(top.second++);
        // The child's depth below ARoot is the stack's size.
        bool found = false;
        if constexpr (std::is_invocable_v<F, TUtf8XmlNode*, std::size_t>) found = AVisit(child, stack.size());
        else found = AVisit(child);
        if (found) return child;
        if (ARecurse && child->NodeCount() > 0) stack.push_back({child, 0});
    }
    return nullptr;
}

// A name, or a path from the root element ("/root/a/b", as FullPath gives),
// matched against the descendants of a search root.  A path is not built
// for every node visited (that made a search of a deep tree quadratic):
// only nodes at the path's depth are compared, name by name upwards.
class TNameMatcher {
public:
    TNameMatcher(const TUtf8XmlNode* ARoot, std::string_view ANodeName) : FName(ANodeName)
    {
        FIsPath = !ANodeName.empty() && ANodeName[0] == '/';
        if (!FIsPath) return;
        for (std::size_t at = 1;;) {
            const std::size_t next = ANodeName.find('/', at);
            FSegments.push_back(ANodeName.substr(at, next == std::string_view::npos ? next : next - at));
            if (next == std::string_view::npos) break;
            at = next + 1;
        }
        // ARoot and the nodes above it: a descendant's path names all but
        // the topmost of its chain.
        for (const TUtf8XmlNode* n = ARoot; n; n = n->Parent()) ++FRootChain;
    }
    bool operator()(const TUtf8XmlNode* ANode, std::size_t ADepthBelowRoot) const
    {
        if (!FIsPath) return XmlSameName(ANode->Name(), FName);
        if (FRootChain + ADepthBelowRoot - 1 != FSegments.size()) return false;
        const TUtf8XmlNode* n = ANode;
        for (std::size_t i = FSegments.size(); i-- > 0; n = n->Parent())
            if (!n || !XmlSameName(n->Name(), FSegments[i])) return false;
        return true;
    }

private:
    std::string_view FName;
    bool FIsPath = false;
    std::vector<std::string_view> FSegments;
    std::size_t FRootChain = 0;
};

TUtf8XmlNode* TUtf8XmlNode::FindNode(std::string_view ANodeName)
{
    const TNameMatcher matches(this, ANodeName);
    return PreOrder(this, true, [&](TUtf8XmlNode* n, std::size_t depth) { return matches(n, depth); });
}

void TUtf8XmlNode::FindNodes(std::string_view ANodeName, std::vector<TUtf8XmlNode*>* AList)
{
    if (!AList) return;
    AList->clear();
    const TNameMatcher matches(this, ANodeName);
    PreOrder(this, true, [&](TUtf8XmlNode* n, std::size_t depth) {
        if (matches(n, depth)) AList->push_back(n);
        return false;
    });
}

TUtf8XmlNode* TUtf8XmlNode::NodeByAttributeValue(std::string_view ANodeName, std::string_view AAttribName,
                                                 std::string_view AAttribValue, bool ShouldRecurse)
{
    return PreOrder(this, ShouldRecurse, [&](TUtf8XmlNode* n) {
        return XmlSameName(n->Name(), ANodeName) && n->HasAttribute(AAttribName) &&
               XmlSameName(n->AttributeByName(AAttribName), AAttribValue);
    });
}

std::string TUtf8XmlNode::FullPath() const
{
    std::vector<const TUtf8XmlNode*> chain;
    for (const TUtf8XmlNode* n = this; n; n = n->FParent) chain.push_back(n);
    // The names from the root element (depth 0) down to this node; a node
    // without parent has only its own name.
    size_t top = chain.size() >= 2 ? chain.size() - 2 : 0;
    std::string r;
    for (size_t i = top + 1; i-- > 0;) r += "/" + chain[i]->FName;
    return r;
}

int TUtf8XmlNode::TreeDepth() const
{
    int depth = -1;
    for (const TUtf8XmlNode* p = FParent; p; p = p->FParent) ++depth;
    return depth;
}

int TUtf8XmlNode::TotalNodeCount() const
{
    int count = 0;
    PreOrder(const_cast<TUtf8XmlNode*>(this), true, [&](TUtf8XmlNode*) {
        ++count;
        return false;
    });
    return count;
}

std::string TUtf8XmlNode::CascadedName() const
{
    std::vector<const TUtf8XmlNode*> chain;
    for (const TUtf8XmlNode* n = this; n; n = n->FParent) chain.push_back(n);
    std::string r;
    for (size_t i = chain.size(); i-- > 0;) {
        int32_t index = 0;
        if (!XmlTryStrToInt(chain[i]->AttributeByName("Index"), index)) index = 0;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4d", index);
        // Appended in place: one pass over the chain, however deep.
        if (i + 1 != chain.size()) r += '_';
        r += chain[i]->FName;
        r += buf;
    }
    return r;
}

void TUtf8XmlNode::DeleteEmptyNodes()
{
    // Post-order: when a node is done its children are done too, and its
    // empty ones go in one pass.
    std::vector<std::pair<TUtf8XmlNode*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second < top.first->NodeCount()) {
            TUtf8XmlNode* child = top.first->Nodes(top.second++);
            stack.push_back({child, 0});
            continue;
        }
        TUtf8XmlNode* done = top.first;
        stack.pop_back();
        done->DeleteChildrenWhere([](const TUtf8XmlNode* c) { return c->IsEmpty(); });
    }
}

// A name with its ASCII letters in upper case: the attribute list's rule
// for equal names (other bytes compare as they are).
static std::string FoldedAscii(std::string_view AName)
{
    std::string s(AName);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Every attribute of A found in B (by the list's name rule) with, under
// xcAttribValues, an equal value.  B's names are hashed once when the lists
// are long, so that a node with many attributes takes one pass.
static bool AttributesEqual(TUtf8XmlNode* A, TUtf8XmlNode* B, const TXmlCompareOptions& O)
{
    std::unordered_map<std::string, int> first;
    if (A->AttributeCount() > 16)
        for (int i = 0; i < B->AttributeCount(); ++i) first.try_emplace(FoldedAscii(B->AttributeName(i)), i);
    for (int i = 0; i < A->AttributeCount(); ++i) {
        const std::string name = A->AttributeName(i);
        int at = -1;
        if (A->AttributeCount() > 16) {
            const auto it = first.find(FoldedAscii(name));
            at = it == first.end() ? -1 : it->second;
        } else if (B->HasAttribute(name)) {
            at = B->AttributeIndexByname(name);
        }
        if (at < 0) {
            if (O.Contains(xcAttribNames)) return false;
            continue;
        }
        if (O.Contains(xcAttribValues) && !XmlSameName(A->AttributeValue(i), B->AttributeValue(at))) return false;
    }
    return true;
}

// Compares the node itself (not its children) under AOptions.
static bool SelfEqual(TUtf8XmlNode* A, TUtf8XmlNode* B, const TXmlCompareOptions& O)
{
    if (O.Contains(xcNodeName) && !XmlSameName(A->Name(), B->Name())) return false;
    if (O.Contains(xcNodeType) && A->ElementType() != B->ElementType()) return false;
    if (O.Contains(xcNodeValue) && !XmlSameName(A->ValueAsString(), B->ValueAsString())) return false;
    if (O.Contains(xcAttribCount) && A->AttributeCount() != B->AttributeCount()) return false;
    if ((O.Contains(xcAttribNames) || O.Contains(xcAttribValues)) && !AttributesEqual(A, B, O)) return false;
    if (O.Contains(xcChildCount) && A->NodeCount() != B->NodeCount()) return false;
    return true;
}

namespace {

// The first child of a given name (the name rule of NodeIndexByName), found
// through a hash of the ASCII names so that comparing two long lists takes
// one pass instead of one scan per child.  Non-ASCII names may equal ASCII
// ones under the locale's rule, so they are still compared one by one.
class TChildIndex {
public:
    explicit TChildIndex(TUtf8XmlNode* ANode) : FNode(ANode)
    {
        for (int i = 0; i < ANode->NodeCount(); ++i) {
            const std::string& name = ANode->Nodes(i)->Name();
            if (IsAsciiName(name))
                FFirst.try_emplace(Folded(name), i);
            else
                FNonAscii.push_back(i);
        }
    }

    int IndexOf(const std::string& AName) const
    {
        if (!IsAsciiName(AName)) return FNode->NodeIndexByName(AName);
        auto it = FFirst.find(Folded(AName));
        const int hit = it == FFirst.end() ? -1 : it->second;
        for (int i : FNonAscii) {
            if (hit >= 0 && i > hit) break;
            if (XmlSameName(FNode->Nodes(i)->Name(), AName)) return i;
        }
        return hit;
    }

private:
    static bool IsAsciiName(std::string_view AName)
    {
        return std::all_of(AName.begin(), AName.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    static std::string Folded(std::string_view AName) { return FoldedAscii(AName); }

    TUtf8XmlNode* FNode;
    std::unordered_map<std::string, int> FFirst;
    std::vector<int> FNonAscii;
};

} // namespace

bool TUtf8XmlNode::IsEqualTo(TUtf8XmlNode* ANode, TXmlCompareOptions Options,
                             std::vector<TUtf8XmlNode*>* MismatchNodes)
{
    if (!ANode) return false;
    const bool childPass = Options.Contains(xcChildNames) || Options.Contains(xcChildValues) ||
                           Options.Contains(xcRecursive);
    struct TFrame {
        TUtf8XmlNode* A;
        TUtf8XmlNode* B;
        int Next;
        bool ChildrenEqual;
        std::unique_ptr<TChildIndex> Index;  // made for lists worth hashing
    };
    std::vector<TFrame> stack;
    stack.push_back({this, ANode, 0, true, nullptr});
    // Nodes unequal in themselves go in front of the list, the last found
    // first: gathered here and put there once, at the end.
    std::vector<TUtf8XmlNode*> selfMismatches;
    bool result = true;
    while (!stack.empty()) {
        TFrame& f = stack.back();
        if (childPass && f.Next < f.A->NodeCount()) {
            TUtf8XmlNode* k = f.A->Nodes(f.Next++);
            if (!f.Index && f.Next == 1 && f.A->NodeCount() > 16 && f.B->NodeCount() > 16)
                f.Index = std::make_unique<TChildIndex>(f.B);
            TUtf8XmlNode* other =
                f.B->Nodes(f.Index ? f.Index->IndexOf(k->Name()) : f.B->NodeIndexByName(k->Name()));
            if (!other) {
                if (Options.Contains(xcChildNames)) {
                    if (MismatchNodes) MismatchNodes->push_back(k);
                    f.ChildrenEqual = false;
                }
                continue;
            }
            if (Options.Contains(xcChildValues) && !XmlSameName(k->ValueAsString(), other->ValueAsString())) {
                if (MismatchNodes) MismatchNodes->push_back(k);
                f.ChildrenEqual = false;
            }
            if (Options.Contains(xcRecursive)) stack.push_back({k, other, 0, true, nullptr});
            continue;
        }
        bool self = SelfEqual(f.A, f.B, Options);
        if (!self && MismatchNodes) selfMismatches.push_back(f.A);
        result = self && f.ChildrenEqual;
        stack.pop_back();
        if (!stack.empty() && !result) stack.back().ChildrenEqual = false;
    }
    if (MismatchNodes) MismatchNodes->insert(MismatchNodes->begin(), selfMismatches.rbegin(), selfMismatches.rend());
    return result;
}

static int CompareNames(std::string_view A, std::string_view B)
{
    bool ascii = true;
    for (char c : A) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (char c : B) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return rtl::AnsiCompareText(A, B);
    return rtl::CompareText(A, B);
}

void TUtf8XmlNode::SortChildNodes(const TXmlNodeCompareFunction& Compare, void* Info)
{
    if (NodeCount() < 2) return;
    auto order = [&](int i, int j) -> int {
        TUtf8XmlNode* a = Nodes(i);
        TUtf8XmlNode* b = Nodes(j);
        if (Compare) return Compare(a, b, Info);
        if (FDocument && FDocument->OnNodeCompare) return std::function(FDocument->OnNodeCompare)(FDocument, a, b, Info);
        return CompareNames(a->Name(), b->Name());
    };
    // The classic quicksort over child indices, with an explicit stack of
    // ranges; the bounds checks keep an inconsistent order inside the list.
    std::vector<std::pair<int, int>> ranges{{0, NodeCount() - 1}};
    while (!ranges.empty()) {
        auto [l, r] = ranges.back();
        ranges.pop_back();
        int i = l, j = r, p = (l + r) / 2;
        do {
            while (i < r && order(i, p) < 0) ++i;
            while (j > l && order(j, p) > 0) --j;
            if (i <= j) {
                NodeExchange(i, j);
                if (p == i) p = j;
                else if (p == j) p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (i < r) ranges.push_back({i, r});
        if (l < j) ranges.push_back({l, j});
    }
}

void TUtf8XmlNode::Assign(const rtl::TPersistent* Source)
{
    if (auto* doc = dynamic_cast<const TUtf8XmlDom*>(Source)) {
        Assign(doc->RootNodeList());
        return;
    }
    auto* source = dynamic_cast<const TUtf8XmlNode*>(Source);
    if (!source) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    // Copying from inside this node's own subtree goes through a copy.
    for (const TUtf8XmlNode* p = source->FParent; p; p = p->FParent) {
        if (p == this) {
            std::unique_ptr<TUtf8XmlNode> copy(NodeClass()(FDocument));
            copy->Assign(source);
            Assign(copy.get());
            return;
        }
    }
    std::vector<std::pair<TUtf8XmlNode*, const TUtf8XmlNode*>> pending{{this, source}};
    while (!pending.empty()) {
        auto [dst, src] = pending.back();
        pending.pop_back();
        dst->Clear();
        dst->FElementType = src->FElementType;
        dst->FName = src->FName;
        dst->FTag = src->FTag;
        dst->FValue = src->FValue;
        if (src->FAttributes) {
            dst->FAttributes = new TsdUTF8StringList();
            dst->FAttributes->Assign(src->FAttributes);
        }
        for (int i = 0; i < src->NodeCount(); ++i)
            pending.push_back({dst->NodeNew(""), src->Nodes(i)});
    }
}

// Expands references to DTD entities whose text is markup into child
// nodes.  An entity is not expanded inside its own expansion, and the
// expansion stops growing after a million inserted nodes (counted with
// their subtrees), so that self-referring or exponentially nested entities
// end.  References in an attribute value are expanded while the value
// stays within the reader's token limit; the rest stay as written.
void TUtf8XmlNode::ResolveEntities()
{
    constexpr long cMaxInserted = 1000000;
    long inserted = 0;
    // The entities by name, read once per document: a scan of the DTD for
    // every reference made a document of many references quadratic.
    const TUtf8XmlDom* tableOf = nullptr;
    std::unordered_map<std::string, std::string> table;
    auto entityValue = [&](const TUtf8XmlDom* doc, const std::string& name) -> std::string {
        if (name.empty() || !doc) return {};
        if (doc != tableOf) {
            table.clear();
            for (auto& [key, value] : doc->EntityValues()) table.emplace(std::move(key), std::move(value));
            tableOf = doc;
        }
        const auto it = table.find(name);
        return it == table.end() ? std::string() : it->second;
    };
    struct TFrame {
        TUtf8XmlNode* Node;
        int Next;
        std::vector<std::string> Active;  // entities being expanded above
    };
    auto resolveOwn = [&](TUtf8XmlNode* n, const std::vector<std::string>& active,
                          std::vector<std::string>& childActive) {
        childActive = active;
        if (n->FElementType == xeNormal && !n->FValue.empty() && n->FDocument) {
            const std::string& v = n->FValue;
            size_t amp = v.find('&');
            size_t semi = amp == std::string::npos ? std::string::npos : v.find(';', amp);
            if (semi != std::string::npos) {
                std::string name = v.substr(amp + 1, semi - amp - 1);
                std::string entity = entityValue(n->FDocument, name);
                bool recursive = std::find(active.begin(), active.end(), name) != active.end();
                if (!entity.empty() && entity.find('<') != std::string::npos && !recursive &&
                    inserted < cMaxInserted) {
                    detail::TStringSource source(entity);
                    detail::TXmlParser parser(n->FDocument, source);
                    // The expansion is gathered first and put in front of
                    // the children in one insertion.
                    std::vector<std::unique_ptr<TUtf8XmlNode>> expansion;
                    while (!source.AtEnd()) {
                        std::unique_ptr<TUtf8XmlNode> node(n->NodeClass()(n->FDocument));
                        int64_t before = source.Position();
                        parser.ParseNode(node.get());
                        if (!node->IsEmpty()) {
                            inserted += 1 + node->TotalNodeCount();
                            expansion.push_back(std::move(node));
                        }
                        if (source.Position() == before) break;
                    }
                    if (!expansion.empty()) {
                        std::string after = v.substr(semi + 1);
                        n->FValue = v.substr(0, amp);
                        if (!TrimXmlBlanks(after).empty()) {
                            std::unique_ptr<TUtf8XmlNode> run(n->NodeClass()(n->FDocument));
                            run->FElementType = xeCharData;
                            run->FValue = after;
                            expansion.push_back(std::move(run));
                        }
                        std::vector<TUtf8XmlNode*> front;
                        front.reserve(expansion.size());
                        for (auto& node : expansion) {
                            node->FParent = n;
                            front.push_back(node.release());
                        }
                        auto& list = n->ChildList();
                        list.insert(list.begin(), front.begin(), front.end());
                        childActive.push_back(name);
                    }
                }
            }
        }
        for (int i = 0; i < n->AttributeCount(); ++i) {
            std::string value = n->AttributeValue(i);
            std::string out;
            size_t pos = 0;
            bool changed = false;
            while (pos < value.size()) {
                size_t amp = value.find('&', pos);
                size_t semi = amp == std::string::npos ? std::string::npos : value.find(';', amp);
                if (semi == std::string::npos) break;
                std::string name = value.substr(amp + 1, semi - amp - 1);
                std::string entity = entityValue(n->FDocument, name);
                out += value.substr(pos, amp - pos);
                if (entity.empty() || out.size() + entity.size() > cXmlMaxTokenBytes)
                    out += value.substr(amp, semi - amp + 1);
                else {
                    out += entity;
                    changed = true;
                }
                pos = semi + 1;
            }
            if (changed) {
                out += value.substr(pos);
                n->SetAttributeValue(i, out);
            }
        }
    };
    std::vector<TFrame> stack;
    stack.push_back({this, 0, {}});
    resolveOwn(this, {}, stack.back().Active);
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next < top.Node->NodeCount()) {
            TUtf8XmlNode* child = top.Node->Nodes(top.Next++);
            std::vector<std::string> childActive;
            resolveOwn(child, top.Active, childActive);
            stack.push_back({child, 0, std::move(childActive)});
            continue;
        }
        TUtf8XmlNode* done = top.Node;
        stack.pop_back();
        done->DeleteChildrenWhere(
            [](const TUtf8XmlNode* c) { return c->FElementType == xeCharData && c->FValue.empty(); });
    }
}

void TUtf8XmlNode::ResolveEntityReferences()
{
    ResolveEntities();
}

} // namespace xml
