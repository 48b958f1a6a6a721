// Item objects of the script XML tree as items are added, moved, cleared and
// freed: every object a script holds shows its item, is the one object of
// that item, and goes exactly when its item goes or it is freed; moving a
// subtree costs nothing of its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AllocatedBytes.h"
#include "GrowthFactor.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/Variant.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_xml.h"

using namespace qstest;
using qs::Variant;

namespace {

// The plain model: items with their parent, children and name; the object
// each item has now (-1: none); which item each object shows.
struct TTreeModel {
    struct TNode {
        int Parent = -1;
        std::vector<int> Kids;
        bool Alive = true;
        bool Owned = false;   // the root of a tree its object owns
        int Object = -1;
        std::string Name;
    };
    std::vector<TNode> Nodes;
    std::vector<int> ObjectNode;

    int NewNode(int parent, bool owned, const std::string& name)
    {
        Nodes.push_back(TNode{parent, {}, true, owned, -1, name});
        const int n = static_cast<int>(Nodes.size()) - 1;
        if (parent >= 0) Nodes[static_cast<size_t>(parent)].Kids.push_back(n);
        return n;
    }
    TNode& Node(int n) { return Nodes[static_cast<size_t>(n)]; }
    // The object of node n: the one it has, or a new one.
    int Wrap(int n)
    {
        if (Node(n).Object < 0) {
            ObjectNode.push_back(n);
            Node(n).Object = static_cast<int>(ObjectNode.size()) - 1;
        }
        return Node(n).Object;
    }
    bool ObjectAlive(int obj) const
    {
        if (obj < 0) return false;
        const TNode& x = Nodes[static_cast<size_t>(ObjectNode[static_cast<size_t>(obj)])];
        return x.Alive && x.Object == obj;
    }
    int NodeOf(int obj) const { return ObjectNode[static_cast<size_t>(obj)]; }
    int Root(int n)
    {
        while (Node(n).Parent >= 0) n = Node(n).Parent;
        return n;
    }
    bool IsAtOrAbove(int above, int n)
    {
        for (; n >= 0; n = Node(n).Parent)
            if (n == above) return true;
        return false;
    }
    void Detach(int n)
    {
        if (Node(n).Parent < 0) return;
        auto& kids = Node(Node(n).Parent).Kids;
        kids.erase(std::find(kids.begin(), kids.end(), n));
        Node(n).Parent = -1;
    }
    void FreeSubtree(int n)
    {
        Detach(n);
        std::vector<int> pending{n};
        while (!pending.empty()) {
            TNode& x = Node(pending.back());
            pending.pop_back();
            x.Alive = false;
            pending.insert(pending.end(), x.Kids.begin(), x.Kids.end());
        }
    }
    // What the script's Sig gives for an object: its item's name, parent's
    // name, count and root's name (wrapping the parent and the root as the
    // script does), "x" for an object that is gone.
    std::string Sig(int obj)
    {
        if (!ObjectAlive(obj)) return "x";
        const int n = NodeOf(obj);
        std::string s = Node(n).Name + "<";
        if (Node(n).Parent >= 0) s += Node(Node(n).Parent).Name, Wrap(Node(n).Parent);
        s += "#" + std::to_string(Node(n).Kids.size()) + "^" + Node(Root(n)).Name;
        Wrap(Root(n));
        return s;
    }
};

constexpr int kSlots = 8;
constexpr int kDocs = 2;

// A random sequence of steps written as a script, with the Out the model
// expects of it.
class TTreeScript {
public:
    explicit TTreeScript(unsigned seed) : FRandom(seed), FSlots(kSlots, -1), FDocs(kDocs, -1) {}

    void Step()
    {
        switch (Pick(10)) {
        case 0: Create(); break;
        case 1: case 2: AddChild(); break;
        case 3: case 4: Move(); break;
        case 5: Reach(); break;
        case 6: Free(); break;
        case 7: Clear(); break;
        case 8: Copy(); break;
        default: Documents(); break;
        }
        Observe();
    }

    std::string Text() const
    {
        return "var o: array[0.." + std::to_string(kSlots - 1) + "] of TqsXMLItem; d: array[0.." +
               std::to_string(kDocs - 1) + "] of TqsXMLDocument; i: Integer;\n"
               "  all: array[0.." + std::to_string(FCreated.size()) + "] of TqsXMLItem;\n"
               "function Sig(x: TqsXMLItem): String;\n"
               "begin\n"
               "  try Result := x.Name + '<'; if x.Parent <> nil then Result := Result + x.Parent.Name;\n"
               "    Result := Result + '#' + IntToStr(x.Count) + '^' + x.Root.Name\n"
               "  except Result := 'x' end;\n"
               "end;\n"
               "procedure Observe; begin for i := 0 to " + std::to_string(kSlots - 1) +
               " do Out := Out + Sig(o[i]) + ' '; Out := Out + #10 end;\n"
               "begin\n" + FBody + "end.";
    }
    const std::string& Expected() const { return FExpected; }
    // Frees every tree still alive through its owner or its document (a
    // former owner put below another item is freed with that tree).
    void FreeAll()
    {
        for (size_t c = 0; c < FCreated.size(); ++c) {
            const TTreeModel::TNode& n = FModel.Node(FCreated[c]);
            if (n.Alive && n.Owned) Line("all[" + std::to_string(c) + "].Free;");
        }
        for (int i = 0; i < kDocs; ++i)
            if (FDocs[static_cast<size_t>(i)] >= 0) Line("d[" + std::to_string(i) + "].Free;");
    }

private:
    int Pick(int n) { return static_cast<int>(FRandom() % static_cast<unsigned>(n)); }
    std::string Slot(int j) const { return "o[" + std::to_string(j) + "]"; }
    // A slot whose object is alive, or -1.
    int LiveSlot()
    {
        std::vector<int> live;
        for (int j = 0; j < kSlots; ++j)
            if (FModel.ObjectAlive(FSlots[static_cast<size_t>(j)])) live.push_back(j);
        return live.empty() ? -1 : live[static_cast<size_t>(Pick(static_cast<int>(live.size())))];
    }
    int ObjectIn(int j) const { return FSlots[static_cast<size_t>(j)]; }
    void Line(const std::string& s) { FBody += "  " + s + "\n"; }
    // An outcome the script adds to Out, and the model expects.
    void Expect(const std::string& s) { FExpected += s; }

    void Create()
    {
        const int j = Pick(kSlots);
        const std::string name = "n" + std::to_string(FModel.Nodes.size());
        FSlots[static_cast<size_t>(j)] = FModel.Wrap(FModel.NewNode(-1, true, name));
        Line(Slot(j) + " := TqsXMLItem.Create; " + Slot(j) + ".Name := '" + name + "'; all[" +
             std::to_string(FCreated.size()) + "] := " + Slot(j) + ";");
        FCreated.push_back(static_cast<int>(FModel.Nodes.size()) - 1);
    }
    void AddChild()
    {
        const int k = LiveSlot();
        if (k < 0) return Create();
        const int j = Pick(kSlots);
        const std::string name = "n" + std::to_string(FModel.Nodes.size());
        FSlots[static_cast<size_t>(j)] = FModel.Wrap(FModel.NewNode(FModel.NodeOf(ObjectIn(k)), false, name));
        Line(Slot(j) + " := " + Slot(k) + ".Add; " + Slot(j) + ".Name := '" + name + "';");
    }
    // AddItem or InsertItem of one held item below another, refused below
    // itself, for a document's root and at a position outside the list.
    void Move()
    {
        const int j = LiveSlot(), k = LiveSlot();
        if (j < 0) return Create();
        const int p = FModel.NodeOf(ObjectIn(j)), c = FModel.NodeOf(ObjectIn(k));
        const int count = static_cast<int>(FModel.Node(p).Kids.size());
        const bool insert = Pick(2) == 0;
        const int at = insert ? Pick(count + 3) - 1 : -1;
        std::string call = insert ? Slot(j) + ".InsertItem(" + std::to_string(at) + ", " + Slot(k) + ")"
                                  : Slot(j) + ".AddItem(" + Slot(k) + ")";
        Line("try " + call + "; Out := Out + 'moved ' except Out := Out + ExceptionMessage + ' ' end;");
        if (insert && (at < 0 || at > count)) return Expect("List index out of bounds (" + std::to_string(at) + ") ");
        if (FModel.IsAtOrAbove(c, p)) return Expect("An XML item cannot be put below itself ");
        if (FModel.Node(c).Parent < 0 && !FModel.Node(c).Owned) return Expect("The root of a document cannot be moved ");
        FModel.Detach(c);
        auto& kids = FModel.Node(p).Kids;
        const size_t place = insert ? std::min(static_cast<size_t>(at), kids.size()) : kids.size();
        kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(place), c);
        FModel.Node(c).Parent = p;
        FModel.Node(c).Owned = false;
        Expect("moved ");
    }
    // An object reached from another: the item's one object, the same as
    // every other slot that holds it.
    void Reach()
    {
        const int k = LiveSlot();
        if (k < 0) return Create();
        const int j = Pick(kSlots);
        const int n = FModel.NodeOf(ObjectIn(k));
        const auto& node = FModel.Node(n);
        int target;
        if (!node.Kids.empty() && Pick(2) == 0) {
            const int i = Pick(static_cast<int>(node.Kids.size()));
            target = node.Kids[static_cast<size_t>(i)];
            Line(Slot(j) + " := " + Slot(k) + ".Items[" + std::to_string(i) + "];");
        } else if (node.Parent >= 0 && Pick(2) == 0) {
            target = node.Parent;
            Line(Slot(j) + " := " + Slot(k) + ".Parent;");
        } else {
            target = FModel.Root(n);
            Line(Slot(j) + " := " + Slot(k) + ".Root;");
        }
        FSlots[static_cast<size_t>(j)] = FModel.Wrap(target);
        for (int m = 0; m < kSlots; ++m)
            if (m != j && ObjectIn(m) == ObjectIn(j)) {
                Line("if " + Slot(m) + " = " + Slot(j) + " then Out := Out + 'same ' else Out := Out + 'other ';");
                Expect("same ");
            }
    }
    // Freeing an owner frees its tree, a view its item's subtree; a
    // document's root stays, only its object goes.
    void Free()
    {
        const int k = LiveSlot();
        if (k < 0) return Create();
        const int n = FModel.NodeOf(ObjectIn(k));
        if (FModel.Node(n).Owned || FModel.Node(n).Parent >= 0) FModel.FreeSubtree(n);
        else FModel.Node(n).Object = -1;
        Line(Slot(k) + ".Free;");
    }
    void Clear()
    {
        const int k = LiveSlot();
        if (k < 0) return Create();
        const int n = FModel.NodeOf(ObjectIn(k));
        while (!FModel.Node(n).Kids.empty()) FModel.FreeSubtree(FModel.Node(n).Kids.back());
        Line(Slot(k) + ".Clear;");
    }
    void Copy()
    {
        const int k = LiveSlot();
        if (k < 0) return Create();
        const int j = Pick(kSlots);
        FSlots[static_cast<size_t>(j)] = ObjectIn(k);
        Line(Slot(j) + " := " + Slot(k) + ";");
    }
    // A document made, its root reached, or the document freed with every
    // item and object in it.
    void Documents()
    {
        const int i = Pick(kDocs);
        const std::string doc = "d[" + std::to_string(i) + "]";
        int& root = FDocs[static_cast<size_t>(i)];
        if (root < 0) {
            const std::string name = "d" + std::to_string(FModel.Nodes.size());
            root = FModel.NewNode(-1, false, name);
            FModel.Wrap(root);
            Line(doc + " := TqsXMLDocument.Create; " + doc + ".Root.Name := '" + name + "';");
        } else if (Pick(3) > 0) {
            const int j = Pick(kSlots);
            FSlots[static_cast<size_t>(j)] = FModel.Wrap(root);
            Line(Slot(j) + " := " + doc + ".Root;");
        } else {
            FModel.FreeSubtree(root);
            root = -1;
            Line(doc + ".Free; " + doc + " := nil;");
        }
    }
    void Observe()
    {
        Line("Observe;");
        for (int j = 0; j < kSlots; ++j) Expect(FModel.Sig(ObjectIn(j)) + " ");
        Expect("\n");
    }

    std::mt19937 FRandom;
    TTreeModel FModel;
    std::vector<int> FSlots;   // the object each slot holds (-1: none)
    std::vector<int> FDocs;    // each document's root item (-1: none)
    std::vector<int> FCreated; // the item of each TqsXMLItem.Create, in order
    std::string FBody;
    std::string FExpected;
};

// The first line where two texts differ, with its number.
std::string FirstDifference(const std::string& got, const std::string& want)
{
    size_t line = 1, a = 0, b = 0;
    while (a < got.size() || b < want.size()) {
        const size_t ea = std::min(got.find('\n', a), got.size()), eb = std::min(want.find('\n', b), want.size());
        if (got.compare(a, ea - a, want, b, eb - b) != 0)
            return "step " + std::to_string(line) + ":\n  got  " + got.substr(a, ea - a) + "\n  want " + want.substr(b, eb - b);
        a = ea + 1, b = eb + 1, ++line;
    }
    return "";
}

} // namespace

// Random adds, moves (between trees, documents and within one tree),
// reaches, copies, clears and frees against the model, every object a
// script holds compared after each step; at the end, with every owner and
// document freed, no item is left alive.
TEST(ScriptXmlTrees, ObjectsFollowTheirItemsThroughRandomMoves)
{
    qs::qsRegisterFileModules();
    // The language's grammar, a tree itself, is read on the first compile.
    ASSERT_TRUE(CompileAndRun(*NewScript("PascalScript"), "begin end.").Compiled);
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const int64_t itemsBefore = qs::TqsXMLItem::LiveCount();
        TTreeScript script(seed);
        for (int step = 0; step < 400; ++step) script.Step();
        script.FreeAll();
        {
            auto s = NewScript("PascalScript");
            s->AddVariable("Out", "String", Variant(std::string()));
            auto r = CompileAndRun(*s, script.Text());
            ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
            ASSERT_EQ(r.RuntimeError, "") << "seed " << seed;
            EXPECT_EQ(FirstDifference(Str(*s, "Out"), script.Expected()), "") << "seed " << seed;
        }
        EXPECT_EQ(qs::TqsXMLItem::LiveCount(), itemsBefore) << "seed " << seed;
    }
}

// Each move walked the whole subtree moved (to hand its objects to the
// other tree), and a move of an item with children walked every ancestor
// of its new parent: a tree built bottom-up took 0.15 s for 2,000 items,
// 27 s for 20,000.  Trees built bottom-up and top-down and a deep subtree
// moved between documents now grow linearly with their size.
TEST(ScriptXmlTrees, MovingASubtreeCostsNothingOfItsSize)
{
    qs::qsRegisterFileModules();
    struct TCase { const char* Name; const char* Text; };
    const TCase cases[] = {
        {"bottom-up", "var it, prev: TqsXMLItem; i: Integer;\n"
                      "begin prev := TqsXMLItem.Create;\n"
                      "  for i := 1 to N do begin it := TqsXMLItem.Create; it.AddItem(prev); prev := it end;\n"
                      "  prev.Free; end."},
        {"bottom-up, inserted", "var it, prev: TqsXMLItem; i: Integer;\n"
                                "begin prev := TqsXMLItem.Create;\n"
                                "  for i := 1 to N do begin it := TqsXMLItem.Create; it.Add; it.InsertItem(1, prev); prev := it end;\n"
                                "  prev.Free; end."},
        {"top-down", "var top, deep, c: TqsXMLItem; i: Integer;\n"
                     "begin top := TqsXMLItem.Create; deep := top;\n"
                     "  for i := 1 to N do begin c := TqsXMLItem.Create; c.Add; deep.AddItem(c); deep := c.Items[0] end;\n"
                     "  top.Free; end."},
        {"between documents", "var d, e: TqsXMLDocument; top, it: TqsXMLItem; i: Integer;\n"
                              "begin d := TqsXMLDocument.Create; e := TqsXMLDocument.Create; top := d.Root.Add; it := top;\n"
                              "  for i := 1 to N do it := it.Add;\n"
                              "  for i := 1 to N do if i mod 2 = 1 then e.Root.AddItem(top) else d.Root.AddItem(top);\n"
                              "  d.Free; e.Free; end."},
    };
    for (const TCase& c : cases) {
        auto run = [&](int n) {
            auto s = NewScript("PascalScript");
            s->AddConst("N", "Integer", Variant(n));
            s->SetText(c.Text);
            EXPECT_TRUE(s->Compile()) << c.Name << ": " << s->ErrorMsg();
            const int64_t items = qs::TqsXMLItem::LiveCount();
            const double seconds = tectest::CpuSeconds([&] { s->Execute(); });
            EXPECT_EQ(qs::TqsXMLItem::LiveCount(), items) << c.Name;
            return seconds;
        };
        EXPECT_TRUE(tectest::GrowthUnder(run, 3000, 50, 2)) << c.Name;
    }
}

// The check that an item is not put below itself began by copying every
// child of the item moved: each move of an item with 100,000 children
// allocated 800 KB.  It now takes one child at a time, in turn with one
// ancestor of the new parent, so a move allocates nothing of the width.
TEST(ScriptXmlTrees, MovingAWideItemCopiesNoneOfItsChildren)
{
    qs::qsRegisterFileModules();
    constexpr int kChildren = 100000, kMoves = 100;
    auto s = NewScript("PascalScript");
    s->SetText("var a, b, x: TqsXMLItem; i: Integer;\n"
               "function Moves: String; var k: Integer;\n"
               "begin for k := 1 to " + std::to_string(kMoves) + " do if k mod 2 = 1 then b.AddItem(x) else a.AddItem(x);\n"
               "  Result := IntToStr(a.Count) + IntToStr(b.Count) + IntToStr(x.Count) end;\n"
               "procedure Done; begin a.Free; b.Free end;\n"
               "begin a := TqsXMLItem.Create; b := TqsXMLItem.Create; x := a.Add;\n"
               "  for i := 1 to " + std::to_string(kChildren) + " do x.Add end.");
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();
    rtl::VarToStr(s->CallFunction("Moves", rtl::VarArrayOf({})));   // the first call sets its values up
    inplacechanges::gAllocated = 0;
    inplacechanges::gCounting = true;
    const std::string counts = rtl::VarToStr(s->CallFunction("Moves", rtl::VarArrayOf({})));
    inplacechanges::gCounting = false;
    EXPECT_EQ(counts, "10" + std::to_string(kChildren));
    EXPECT_LT(inplacechanges::gAllocated.load(), uint64_t{kMoves} * kChildren * sizeof(void*) / 20);
    s->CallFunction("Done", rtl::VarArrayOf({}));
}

// Children against a plain list: reads by position and IndexOf interleaved
// with frees, moves out and back in at any position (within the list and
// from another), appends, look-ups by name and clears; at any position,
// near either end and in between.  Every step compares the count, a
// child read by position and its index, and every few steps the whole
// order.
TEST(ScriptXmlTrees, ChildrenLeavingAWideListKeepTheOrderOfTheRest)
{
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        qs::TqsXMLItem parent, other;
        std::vector<qs::TqsXMLItem*> model;
        const int width = round < 3 ? 300 : 20;
        for (int i = 0; i < width; ++i) {
            model.push_back(parent.Add());
            model.back()->SetName("c" + std::to_string(i));
        }
        auto erase = [&](size_t at) { model.erase(model.begin() + static_cast<std::ptrdiff_t>(at)); };
        for (int step = 0; step < 3000; ++step) {
            const size_t n = model.size();
            const size_t at = n == 0 ? 0 : random() % 3 == 0 ? (random() % 2 ? 0 : n - 1) : random() % n;
            const int to = static_cast<int>(random() % (n + 1));
            switch (random() % 9) {
            case 0: case 1:
                if (n) { delete model[at]; erase(at); }
                break;
            case 2:
                if (n) { other.AddItem(model[at]); erase(at); }
                break;
            case 3: {
                if (other.Count() == 0) break;
                qs::TqsXMLItem* back = other.Items(static_cast<int>(random() % static_cast<unsigned>(other.Count())));
                parent.InsertItem(to, back);
                model.insert(model.begin() + to, back);
                break;
            }
            case 4: {
                // A move within the list: out of its place, in at another.
                if (!n) break;
                qs::TqsXMLItem* moved = model[at];
                erase(at);
                const int place = std::min(to, static_cast<int>(model.size()));
                parent.InsertItem(place, moved);
                model.insert(model.begin() + place, moved);
                break;
            }
            case 5:
                if (n) { parent.AddItem(model[at]); model.push_back(model[at]); erase(at); }
                break;
            case 6: {
                const std::string name = "n" + std::to_string(step);
                if (random() % 2) {
                    parent.Add()->SetName(name);
                    model.push_back(parent.Items(parent.Count() - 1));
                } else {
                    auto* added = new qs::TqsXMLItem();
                    added->SetName(name);
                    parent.InsertItem(to, added);
                    model.insert(model.begin() + to, added);
                }
                break;
            }
            case 7:
                if (n) {
                    ASSERT_EQ(parent.Find(model[at]->Name()), static_cast<int>(at));
                }
                break;
            default:
                if (random() % 50 == 0) { parent.Clear(); model.clear(); }
                break;
            }
            ASSERT_EQ(parent.Count(), static_cast<int>(model.size())) << "step " << step;
            if (!model.empty()) {
                const size_t probe = random() % model.size();
                ASSERT_EQ(parent.Items(static_cast<int>(probe)), model[probe]) << "step " << step;
                ASSERT_EQ(parent.IndexOf(model[probe]), static_cast<int>(probe)) << "step " << step;
                ASSERT_EQ(model[probe]->Parent(), &parent);
            }
            if (step % 16 == 0) {
                ASSERT_EQ(parent.Children(), model) << "step " << step;
            }
        }
        ASSERT_EQ(parent.Children(), model);
        // An item given the parent alone is in no list.
        qs::TqsXMLItem loose;
        loose.SetParent(&parent);
        EXPECT_EQ(parent.IndexOf(&loose), -1);
        loose.SetParent(nullptr);
        EXPECT_EQ(parent.Count(), static_cast<int>(model.size()));
        parent.Clear();
        EXPECT_EQ(parent.Count(), 0);
    }
}

// Reading by position between frees closed every hole of the list and
// renumbered it (the usual filter loop, random frees), and an insert at
// the front renumbered every child after it: quadratic in the width.
// Each list call now visits a few nodes per level of the list's tree, at
// any position: the steps of whole passes over 20,000 children stay under
// 40 per child and level.
TEST(ScriptXmlTrees, ListCallsAtAnyPositionCostAFewStepsPerLevel)
{
    constexpr int kWidth = 20000;
    const double bound = 40.0 * kWidth * std::log2(kWidth);
    auto build = [](qs::TqsXMLItem& parent) {
        for (int i = 0; i < kWidth; ++i) parent.Add()->SetName(std::to_string(i));
    };
    struct TPass {
        const char* Name;
        void (*Run)(qs::TqsXMLItem& parent);
        int Left;
    } passes[] = {
        {"filter loop: every other child freed, read by position",
         [](qs::TqsXMLItem& p) {
             for (int i = 0; i < p.Count(); ++i) delete p.Items(i);
         },
         kWidth / 2},
        {"random frees, each index looked up first",
         [](qs::TqsXMLItem& p) {
             std::mt19937 random(3);
             while (p.Count() > kWidth / 4) {
                 qs::TqsXMLItem* x = p.Items(static_cast<int>(random() % static_cast<unsigned>(p.Count())));
                 ASSERT_GE(p.IndexOf(x), 0);
                 delete x;
             }
         },
         kWidth / 4},
        {"InsertItem at the front",
         [](qs::TqsXMLItem& p) {
             qs::TqsXMLItem other;
             for (int i = 0; i < kWidth; ++i) other.Add();
             while (other.Count() > 0) p.InsertItem(0, other.Items(other.Count() - 1));
         },
         2 * kWidth},
        {"InsertItem in the middle",
         [](qs::TqsXMLItem& p) {
             for (int i = 0; i < kWidth; ++i) p.InsertItem(p.Count() / 2, new qs::TqsXMLItem());
         },
         2 * kWidth},
        {"last first",
         [](qs::TqsXMLItem& p) {
             while (p.Count() > 0) delete p.Items(p.Count() - 1);
         },
         0},
    };
    for (const TPass& pass : passes) {
        qs::TqsXMLItem parent;
        build(parent);
        const int64_t before = qs::TqsXMLItem::ListSteps();
        pass.Run(parent);
        const int64_t steps = qs::TqsXMLItem::ListSteps() - before;
        EXPECT_EQ(parent.Count(), pass.Left) << pass.Name;
        EXPECT_LT(static_cast<double>(steps), bound) << pass.Name;
    }
}
