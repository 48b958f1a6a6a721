// Changes that fail part-way leave the object as it was: a collection whose
// owner refuses a new item keeps no trace of it, and a storage read that
// fails while assigning what it read puts back everything it had assigned.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "dbgrids/UxMemAppStorage.h"
#include "gridio/DBExGrid.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

namespace UxRefusedChangeTest {

// --- a collection whose owner refuses on demand -------------------------------

class TPlainItem : public rtl::TCollectionItem {
    RTL_CLASS(TPlainItem, rtl::TCollectionItem)
public:
    using rtl::TCollectionItem::TCollectionItem;
};

enum class TRefuse { Never, AddedNotice, Update };

class TRefusingCollection : public rtl::TCollection {
public:
    TRefusingCollection() : rtl::TCollection(TPlainItem::StaticClassInfo()) {}
    TRefuse Refuse = TRefuse::Never;
    int Known = 0;  // items the owner took in through its notices

protected:
    void Notify(rtl::TCollectionItem*, rtl::TCollectionNotification action) override
    {
        if (action == rtl::TCollectionNotification::cnAdded) {
            if (Refuse == TRefuse::AddedNotice) throw std::runtime_error("refused");
            ++Known;
        } else if (action == rtl::TCollectionNotification::cnExtracting) {
            --Known;
        }
    }
    void Update(rtl::TCollectionItem*) override
    {
        if (Refuse == TRefuse::Update && Count() > 2) throw std::runtime_error("refused");
    }
};

RTL_PUBLISHED(TPlainItem) {}

TEST(RefusedCollectionItem, LeavesNothingBehindAndTheCollectionStaysUsable)
{
    struct TCase {
        const char* Name;
        TRefuse Refuse;
        std::function<void(rtl::TCollection&)> Grow;
    };
    const TCase cases[] = {
        {"Add, added notice raises", TRefuse::AddedNotice, [](rtl::TCollection& c) { c.Add(); }},
        {"Add, change report raises", TRefuse::Update, [](rtl::TCollection& c) { c.Add(); }},
        {"Insert, added notice raises", TRefuse::AddedNotice, [](rtl::TCollection& c) { c.Insert(0); }},
        {"Insert, change report raises", TRefuse::Update, [](rtl::TCollection& c) { c.Insert(1); }},
        {"item built on the collection", TRefuse::AddedNotice, [](rtl::TCollection& c) { new TPlainItem(&c); }},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        auto list = std::make_unique<TRefusingCollection>();
        rtl::TCollectionItem* first = list->Add();
        rtl::TCollectionItem* second = list->Add();
        list->Refuse = tc.Refuse;
        EXPECT_THROW(tc.Grow(*list), std::runtime_error);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Items(0), first);
        EXPECT_EQ(list->Items(1), second);
        EXPECT_EQ(list->Known, 2) << "the owner still counts the refused item";
        list->Refuse = TRefuse::Never;
        list->Add();
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(list->Known, 3);
        list.reset();  // frees only its own, live items
    }
}

// --- the page-mode grid on a form ----------------------------------------------

struct PageModeGridOnForm : ::testing::Test {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    gridio::TDBExGrid* NewGrid()
    {
        gridio::InstallGridIOHooks();
        auto* g = new gridio::TDBExGrid(Form.get());
        g->SetName("Grid");
        g->SetParent(Form.get());
        return g;
    }
    static std::string State(gridio::TDBExGrid* g)
    {
        std::string s = "cols " + std::to_string(g->ColCount()) + " rows " + std::to_string(g->RowCount()) +
                        " fixed " + std::to_string(g->FixedCols()) + " width " + std::to_string(g->Width()) +
                        " showhint " + std::to_string(g->ParentShowHint()) + " items";
        for (int i = 0; i < g->Columns()->Count(); ++i)
            s += " [" + g->Columns()->Items(i)->Header() + "," + std::to_string(g->Columns()->Items(i)->Width()) + "]";
        return s;
    }
};

TEST_F(PageModeGridOnForm, ColumnRefusedAtTheCellLimitLeavesNoItemAndTheFormCloses)
{
    gridio::TDBExGrid* g = NewGrid();
    g->SetRowCount(10000000);
    g->SetColCount(26);
    const std::string before = State(g);
    EXPECT_ANY_THROW(g->Columns()->Add());
    EXPECT_ANY_THROW(g->Columns()->Insert(3));
    EXPECT_EQ(State(g), before);
    EXPECT_EQ(g->Columns()->Count(), g->ColCount());
    Form.reset();  // frees the grid and its columns
}

// A wide layout read into a tall grid: the row count read with it lets the grid
// take its columns; afterwards the items follow the grid and the form closes cleanly.
TEST_F(PageModeGridOnForm, WideReadIntoATallGridTakesTheLayoutAndTheFormClosesCleanly)
{
    dbgrids::TUxMemAppStorage storage(nullptr);
    {
        gui::TForm other(nullptr);
        auto* wide = new gridio::TDBExGrid(&other);
        wide->SetColCount(30);
        wide->SetRowCount(100);
        storage.WritePersistent("G", wide);
    }
    gridio::TDBExGrid* g = NewGrid();
    g->SetColCount(2);
    g->SetRowCount(10000000);
    EXPECT_NO_THROW(storage.ReadPersistent("G", g));
    EXPECT_EQ(g->ColCount(), 30);
    EXPECT_EQ(g->RowCount(), 100);
    EXPECT_EQ(g->Columns()->Count(), 30);
    g->SetColCount(3);  // the in-place read is over: the items follow the grid again
    EXPECT_EQ(g->Columns()->Count(), 3);
    Form.reset();
}

// A stored layout that grows the grid, with one value the grid cannot take:
// the read raises and the grid is as before, whichever value is damaged.
TEST_F(PageModeGridOnForm, ReadWhoseAssignmentRaisesLeavesTheGridAsBefore)
{
    const std::pair<const char*, int> damaged[] = {
        {"FixedCols", 99}, {"FixedCols", -1}, {"RowCount", -1}, {"RowCount", 2147483647}};
    for (const auto& [name, value] : damaged) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
        gridio::TDBExGrid* g = NewGrid();
        g->SetColCount(4);
        for (int i = 0; i < 4; ++i) g->Columns()->Items(i)->SetHeader("H" + std::to_string(i));
        dbgrids::TUxMemAppStorage storage(nullptr);
        storage.WritePersistent("G", g);
        const std::string before = State(g);
        storage.WriteInteger("G\\ColCount", 7);
        storage.WriteInteger("G\\Columns\\Count", 7);
        for (int i = 4; i < 7; ++i)
            storage.WriteString("G\\Columns\\Item" + std::to_string(i) + "\\Header", "N" + std::to_string(i));
        storage.WriteInteger("G\\Width", g->Width() + 40);
        storage.WriteBoolean("G\\ParentShowHint", !g->ParentShowHint());
        storage.WriteInteger(std::string("G\\") + name, value);
        EXPECT_ANY_THROW(storage.ReadPersistent("G", g));
        EXPECT_EQ(State(g), before);
        g->SetColCount(2);  // no in-place read left on: the items follow
        EXPECT_EQ(g->Columns()->Count(), 2);
        delete g;
    }
}

// A stored column count the grid takes as 1 (-1) with 7 items stored: the items
// decide, whatever order the counts are assigned in.
TEST_F(PageModeGridOnForm, AStoredColumnCountBelowOneTakesTheItemsCount)
{
    gridio::TDBExGrid* g = NewGrid();
    g->SetColCount(7);
    for (int i = 0; i < 7; ++i) g->Columns()->Items(i)->SetHeader("H" + std::to_string(i));
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WritePersistent("G", g);
    const std::string written = State(g);
    storage.WriteInteger(R"(G\ColCount)", -1);
    g->SetColCount(3);
    storage.ReadPersistent("G", g);
    EXPECT_EQ(State(g), written);
}

// A form that streams the components it owns.
class TStreamedForm : public gui::TForm {
public:
    TStreamedForm() : gui::TForm(nullptr) { SetName("Host"); }
    void GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }
};

// A hidden column is written with every item: read into a fresh form, the
// grid has them all, shown, each with its header and width.
TEST(PageModeGridStream, HiddenColumnReadsBackWithEveryItem)
{
    gridio::InstallGridIOHooks();
    TStreamedForm form;
    auto* g = new gridio::TDBExGrid(&form);
    g->SetName("Grid");
    g->SetParent(&form);
    g->SetColCount(5);
    for (int i = 0; i < 5; ++i) {
        g->Columns()->Items(i)->SetHeader("H" + std::to_string(i));
        g->Columns()->Items(i)->SetWidth(50 + i);
    }
    g->HideColumn(2);
    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(stream, &form);
    stream.SetPosition(0);
    TStreamedForm read;
    ASSERT_NO_THROW(rtl::ReadComponentFromStream(stream, &read));
    auto* r = dynamic_cast<gridio::TDBExGrid*>(read.FindComponent("Grid"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Columns()->Count(), 5);
    EXPECT_EQ(r->ColCount() + r->NumHiddenColumns(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r->Columns()->Items(i)->Header(), "H" + std::to_string(i)) << i;
        EXPECT_EQ(r->Columns()->Items(i)->Width(), 50 + i) << i;
    }
}

} // namespace UxRefusedChangeTest
