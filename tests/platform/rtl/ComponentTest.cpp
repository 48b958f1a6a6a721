#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

using namespace rtl;

namespace {

// Records its destruction and the removal notices it receives.
struct Probe : TComponent {
    Probe(TComponent* owner, std::string n, std::vector<std::string>& log)
        : TComponent(owner), log_(log)
    {
        SetName(n);
    }
    ~Probe() override { log_.push_back("free " + Name()); }
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == TOperation::opRemove) log_.push_back(Name() + " told " + c->Name());
        TComponent::Notification(c, op);
    }
    std::vector<std::string>& log_;
};

int Count(const std::vector<std::string>& log, const std::string& entry)
{
    int n = 0;
    for (const auto& e : log) n += e == entry;
    return n;
}

} // namespace

TEST(Component, OwnerFreesOwnedComponentsExactlyOnce)
{
    std::vector<std::string> log;
    auto* root = new Probe(nullptr, "Root", log);
    auto* a = new Probe(root, "A", log);
    new Probe(a, "A1", log);
    new Probe(root, "B", log);
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent("b")->Name(), "B");
    EXPECT_EQ(a->Owner(), root);
    delete root;
    EXPECT_EQ(Count(log, "free Root"), 1);
    EXPECT_EQ(Count(log, "free A"), 1);
    EXPECT_EQ(Count(log, "free A1"), 1);
    EXPECT_EQ(Count(log, "free B"), 1);
    EXPECT_EQ(log.size(), 4u);  // components without free notification go silently
}

TEST(Component, FreedComponentLeavesItsOwnerAndNotifiesWatchers)
{
    std::vector<std::string> log;
    Probe form(nullptr, "Form", log);
    Probe other(nullptr, "Other", log);
    auto* button = new Probe(&form, "Button", log);
    // Another tree watches the button, and so does a sibling that asked; a
    // sibling that did not ask is not called.
    button->FreeNotification(&other);
    auto* sibling = new Probe(&form, "Sibling", log);
    button->FreeNotification(sibling);
    auto* bystander = new Probe(&form, "Bystander", log);
    delete button;
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(form.Components(0), sibling);
    EXPECT_EQ(form.Components(1), bystander);
    EXPECT_EQ(Count(log, "Other told Button"), 1);
    EXPECT_EQ(Count(log, "Form told Button"), 1);
    EXPECT_EQ(Count(log, "Sibling told Button"), 1);
    EXPECT_EQ(Count(log, "Bystander told Button"), 0);
    EXPECT_EQ(Count(log, "free Button"), 1);

    // The watch is two-way: freeing the watcher tells the watched one.
    auto* watched = new Probe(nullptr, "Watched", log);
    {
        Probe watcher(nullptr, "Watcher", log);
        watcher.FreeNotification(watched);
    }
    EXPECT_EQ(Count(log, "Watched told Watcher"), 1);
    delete watched;  // no stale watcher pointer is used
    EXPECT_EQ(Count(log, "Watcher told Watched"), 0);
}

// A component that hears every notification of its owner is told of each
// component the owner loses, also from below an owned component that does
// not listen itself; it stops hearing when it leaves.
TEST(Component, ListenersHearEveryRemovalOfTheirOwnersChain)
{
    struct Listener : Probe {
        Listener(TComponent* owner, std::string n, std::vector<std::string>& log) : Probe(owner, n, log)
        {
            HearOwnerNotifications();
        }
    };
    std::vector<std::string> log;
    Probe form(nullptr, "Form", log);
    auto* panel = new Probe(&form, "Panel", log);
    auto* deep = new Listener(panel, "Deep", log);
    auto* top = new Listener(&form, "Top", log);
    delete new Probe(&form, "Gone", log);
    EXPECT_EQ(Count(log, "Top told Gone"), 1);
    EXPECT_EQ(Count(log, "Deep told Gone"), 1);
    EXPECT_EQ(Count(log, "Panel told Gone"), 1);  // passing it on
    // Moved to another owner, the deep listener no longer hears the form.
    Probe elsewhere(nullptr, "Elsewhere", log);
    elsewhere.InsertComponent(deep);
    delete new Probe(&form, "Later", log);
    EXPECT_EQ(Count(log, "Top told Later"), 1);
    EXPECT_EQ(Count(log, "Deep told Later"), 0);
    EXPECT_EQ(Count(log, "Panel told Later"), 0);  // nothing below it listens now
    delete top;
    delete new Probe(&form, "Last", log);
    EXPECT_EQ(Count(log, "Form told Last"), 1);
    EXPECT_EQ(log.size(), 14u);
}

// Random owners, watches, renames, moves and frees against a plain model:
// after every step each live component's watched set holds no freed
// component (every watcher was told), and FindComponent agrees with a walk
// of the owned components.
TEST(Component, RandomOwnershipKeepsWatchesAndNamesInStep)
{
    struct Node;
    std::vector<Node*> live;
    struct Node : TComponent {
        Node(TComponent* owner, std::vector<Node*>& l) : TComponent(owner), all(l) { all.push_back(this); }
        ~Node() override
        {
            all.erase(std::find(all.begin(), all.end(), this));
        }
        void Notification(TComponent* c, TOperation op) override
        {
            if (op == TOperation::opRemove) watched.erase(std::remove(watched.begin(), watched.end(), c), watched.end());
            TComponent::Notification(c, op);
        }
        void Watch(Node* n)
        {
            watched.push_back(n);
            n->FreeNotification(this);
        }
        std::vector<TComponent*> watched;
        std::vector<Node*>& all;
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::srand(seed);
        std::vector<Node*> roots;
        for (int r = 0; r < 3; ++r) roots.push_back(new Node(nullptr, live));
        int names = 0;
        auto pick = [&] { return live[static_cast<std::size_t>(std::rand()) % live.size()]; };
        for (int step = 0; step < 3000; ++step) {
            const int what = std::rand() % 10;
            Node* a = pick();
            Node* b = pick();
            if (what < 3 || live.size() < 8) {
                new Node(a, live);
            } else if (what < 5) {
                if (a != b) a->Watch(b);
            } else if (what < 6) {
                try {
                    a->SetName(std::rand() % 3 ? "N" + std::to_string(std::rand() % 40) : std::string());
                } catch (const EComponentError&) {
                }
                ++names;
            } else if (what < 7) {
                // Moving under an owned component would make a cycle.
                bool cycle = false;
                for (TComponent* o = b; o; o = o->Owner()) cycle |= o == a;
                if (!cycle && a->Owner()) {
                    try {
                        b->InsertComponent(a);
                    } catch (const EComponentError&) {
                    }
                }
            } else if (std::find(roots.begin(), roots.end(), a) == roots.end()) {
                delete a;
            }
            for (Node* n : live) {
                for (TComponent* w : n->watched)
                    ASSERT_NE(std::find(live.begin(), live.end(), w), live.end()) << "seed " << seed << " step " << step;
                for (int i = 0; i < n->ComponentCount(); ++i) {
                    TComponent* c = n->Components(i);
                    if (c->Name().empty()) continue;
                    TComponent* first = nullptr;
                    for (int j = 0; j < n->ComponentCount() && !first; ++j)
                        if (SameText(n->Components(j)->Name(), c->Name())) first = n->Components(j);
                    ASSERT_EQ(n->FindComponent(c->Name()), first) << "seed " << seed << " step " << step;
                }
            }
        }
        EXPECT_GT(names, 0);
        for (Node* r : roots) delete r;
        EXPECT_TRUE(live.empty());
    }
}

TEST(Component, NamesAreValidatedAndUniquePerOwner)
{
    std::vector<std::string> log;
    Probe owner(nullptr, "Owner", log);
    auto* a = new Probe(&owner, "Edit1", log);
    auto* b = new Probe(&owner, "", log);
    try {
        b->SetName("EDIT1");
        ADD_FAILURE();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named EDIT1 already exists");
    }
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    b->SetName("Edit2");
    a->SetName("edit1");  // same name in another case is a rename of itself
    EXPECT_EQ(owner.FindComponent("EDIT2"), b);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_THROW(owner.Components(5), EListError);
}

TEST(Component, StateFlagsAndLoaded)
{
    struct Loader : TComponent {
        using TComponent::TComponent;
        int loaded = 0;
        void Loaded() override
        {
            TComponent::Loaded();
            ++loaded;
        }
    } c(nullptr);
    c.BeginLoading();
    EXPECT_TRUE(c.IsLoading());
    c.EndLoading();
    EXPECT_FALSE(c.IsLoading());
    EXPECT_EQ(c.loaded, 1);
    c.SetDesigning(true);
    EXPECT_TRUE(c.IsDesigning());
    EXPECT_EQ(c.ClassName(), "Loader");
}

TEST(Persistent, AssignBetweenUnrelatedClassesRaises)
{
    struct A : TPersistent {};
    struct B : TPersistent {};
    A a;
    B b;
    try {
        b.Assign(&a);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a A to a B");
    }
}
