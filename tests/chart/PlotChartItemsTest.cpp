// The chart's item list: the record layout of the data file, growth,
// removal, in-place edits, searches, and sharing one list among charts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "ChartTestItems.h"
#include "chart/PlotChartItems.h"

using namespace chart;

namespace {

TrcChartItem Item(TrcItem kind, double x, double y, uint8_t cls = 0, int layer = 1)
{
    // Builds an item with its second corner at (0, 0), the given layer, and ItemClass set to cls.
    TrcChartItem it = charttest::MakeItem(kind, x, y, 0, 0, layer);
    it.ItemClass = cls;
    return it;
}

TEST(ChartItems, RecordLayoutIsTheDataFilesRecord)
{
    // The struct offsets match the byte offsets of the file record, so a record can be copied to
    // or from the struct as it stands.
    EXPECT_EQ(offsetof(TrcChartItem, y2), 24u);
    EXPECT_EQ(offsetof(TrcChartItem, Color), 32u);
    EXPECT_EQ(offsetof(TrcChartItem, PenStyle), 48u);
    EXPECT_EQ(offsetof(TrcChartItem, Tag), 52u);
    EXPECT_EQ(offsetof(TrcChartItem, ItemClass), 60u);
    EXPECT_EQ(offsetof(TrcChartItem, ItemKind), 61u);
    EXPECT_EQ(offsetof(TrcChartItem, Layer), 64u);
    EXPECT_EQ(offsetof(TrcChartItem, Transp), 68u);
    EXPECT_EQ(offsetof(TrcChartItem, FrameStyle), 69u);
    EXPECT_EQ(offsetof(TrcChartItem, TextLen), 70u);
    EXPECT_EQ(offsetof(TrcChartItem, TextChars), 71u);
    EXPECT_EQ(offsetof(TrcChartItem, SizeOrAngle), 88u);
    EXPECT_EQ(offsetof(TrcChartItem, Depth), 92u);
    EXPECT_EQ(offsetof(TrcChartItem, MarkOrAlign), 96u);

    TrcChartItem it{};
    // Without a length limit SetItemText keeps 15 characters; an explicit 17 allows more.
    SetItemText(it, "twenty characters...");
    EXPECT_EQ(ItemText(it), "twenty characte");   // the chart keeps 15
    SetItemText(it, "abc", 17);
    EXPECT_EQ(ItemText(it), "abc");
    // The text is in the single-byte code page: bytes 0x80..0xBF are whole
    // characters there ("\u00A9" is 0xA9), kept up to the length.
    SetItemText(it, std::string(20, '\xA9'));
    EXPECT_EQ(ItemText(it), std::string(15, '\xA9'));
    SetItemText(it, std::string(20, '\x80'), 17);
    EXPECT_EQ(ItemText(it), std::string(17, '\x80'));
}

TEST(ChartItems, GrowthInStepsAndRemoval)
{
    TChartItemStore s;
    EXPECT_EQ(s.NumAllocated(), 0);
    // The first 1000 appends fit one block. The 1001st grows the capacity to 2000.
    for (int i = 0; i < 1000; ++i) s.Append(Item(TrcItem::tkLineto, i, i));
    EXPECT_EQ(s.NumAllocated(), 1000);
    s.Append(Item(TrcItem::tkLineto, 1000, 1000));
    EXPECT_EQ(s.NumAllocated(), 2000);
    EXPECT_EQ(s.NumItems(), 1001);

    // Indices -1 and NumItems() are out of range and remove nothing.
    s.RemoveItem(-1);
    s.RemoveItem(s.NumItems());
    EXPECT_EQ(s.NumItems(), 1001);
    s.RemoveFirstItem();
    EXPECT_EQ(s[0].x, 1);
    s.RemoveLastItem();
    EXPECT_EQ(s[s.NumItems() - 1].x, 999);

    TChartItemStore one;
    one.SetAllocSize(0);        // ignored
    one.SetAllocSize(5);
    one.Append(Item(TrcItem::tkMarkAt, 1, 2));
    // Removing the only item also frees the storage, and an empty list reports tkNone.
    one.RemoveItem(0);
    EXPECT_EQ(one.NumItems(), 0);
    EXPECT_EQ(one.NumAllocated(), 0);
    EXPECT_EQ(one.TypeOfFirstItem(), TrcItem::tkNone);
    one.Append(Item(TrcItem::tkText, 1, 2));
    // The next append takes a block of the set size, 5.
    EXPECT_EQ(one.NumAllocated(), 5);
    EXPECT_EQ(one.TypeOfLastItem(), TrcItem::tkText);
}

TEST(ChartItems, RemoveByClassKeepsOrder)
{
    TChartItemStore s;
    const uint8_t classes[] = {0, 3, 0, 3};
    for (int i = 0; i < 4; ++i) s.Append(Item(TrcItem::tkMarkAt, i, 0, classes[i]));
    // Returns how many items were removed; the survivors keep their relative order.
    EXPECT_EQ(s.RemoveItemsByClass(3), 2);
    ASSERT_EQ(s.NumItems(), 2);
    EXPECT_EQ(s[0].x, 0);
    EXPECT_EQ(s[1].x, 2);
}

TEST(ChartItems, EditsInPlaceAndOutOfRangeIndices)
{
    TChartItemStore s;
    TrcChartItem e = Item(TrcItem::tkEllipse, 1, 2);
    e.x2 = 3;
    e.y2 = 4;
    s.Append(e);
    TrcChartItem t = Item(TrcItem::tkText, 1, 2);
    t.x2 = 3;
    t.y2 = 4;
    s.Append(t);
    // Here x becomes 2x + 1 and y becomes 10y - 1. The ellipse's (1, 2, 3, 4) becomes (3, 19, 7,
    // 39), while the text moves only its anchor.
    s.ScaleAllItems(2, 1, 10, -1);
    EXPECT_EQ(s[0].x, 3);
    EXPECT_EQ(s[0].y, 19);
    EXPECT_EQ(s[0].x2, 7);     // the half axes take the whole transform
    EXPECT_EQ(s[0].y2, 39);
    EXPECT_EQ(s[1].x, 3);
    EXPECT_EQ(s[1].x2, 3);     // a text's offsets stay

    // The selector kinds tkEverything and tkNone are refused, so item 0 stays an ellipse; a
    // drawable kind is taken.
    s.SetItemParams(0, Item(TrcItem::tkEverything, 9, 9));
    s.SetItemParams(0, Item(TrcItem::tkNone, 9, 9));
    EXPECT_EQ(s[0].ItemKind, TrcItem::tkEllipse);
    s.SetItemParams(0, Item(TrcItem::tkMarkAt, 9, 9));
    EXPECT_EQ(s[0].ItemKind, TrcItem::tkMarkAt);

    // Indices outside the list touch nothing.
    s.SetItemParams(2, Item(TrcItem::tkMarkAt, 5, 5));
    s.SetItemParams(-1, Item(TrcItem::tkMarkAt, 5, 5));
    s.ScaleItem(7, 2, 2, 2, 2);
    // Reading past the end returns an item of kind tkNone.
    EXPECT_EQ(s.GetItemParams(7).ItemKind, TrcItem::tkNone);
    EXPECT_EQ(s.GetItemParams(1).ItemKind, TrcItem::tkText);
    EXPECT_EQ(s.NumItems(), 2);

    // Item 1, of class 0, takes red with class 255.
    s.NewColorOfClassItems(gui::clRed, 255);
    EXPECT_EQ(s[1].Color, gui::clRed);
    // Only text items take class 7; item 0, now a marker, keeps class 0.
    s.MarkAllItems(TrcItem::tkText, 7);
    EXPECT_EQ(s[1].ItemClass, 7);
    EXPECT_EQ(s[0].ItemClass, 0);
    // Corners given as (10, 100)-(0, 0) still cover both items, and the call returns the count
    // marked.
    EXPECT_EQ(s.MarkItemsInWindow(10, 100, 0, 0, TrcItem::tkEverything, 4), 2);  // swapped window
    // The tkNone kind matches nothing, so item 0 keeps class 4 from the call before.
    EXPECT_EQ(s.MarkItemsInWindow(0, 0, 10, 100, TrcItem::tkNone, 5), 0);
    EXPECT_EQ(s[0].ItemClass, 4);
}

TEST(ChartItems, NearestMinMaxAndUsedLayers)
{
    TChartItemStore s;
    double dist = 0;
    // An empty list returns -1, with the distance at sqrt(1.7e308).
    EXPECT_EQ(s.FindNearestItemReal(0, 0, TrcItem::tkEverything, 255, dist), -1);
    EXPECT_DOUBLE_EQ(dist, std::sqrt(1.7e308));

    s.Append(Item(TrcItem::tkMoveTo, 0, 0));
    s.Append(Item(TrcItem::tkMarkAt, 3, 4, 1, 2));
    s.Append(Item(TrcItem::tkMarkAt, -3, -4, 2, 5));
    // The marker items at (3, 4) and (-3, -4) are both 5 from the origin; the lower index wins.
    // tkNotMoveTo leaves out the move at distance 0.
    EXPECT_EQ(s.FindNearestItemReal(0, 0, TrcItem::tkNotMoveTo, 255, dist), 1);  // tie: lower index
    EXPECT_DOUBLE_EQ(dist, 5);
    // Class 2 restricts the search to item 2.
    EXPECT_EQ(s.FindNearestItemReal(0, 0, TrcItem::tkNotMoveTo, 2, dist), 2);
    EXPECT_EQ(s.FindNearestItemReal(0, 0, TrcItem::tkEverything, 255, dist), 0);
    // Mapped: x counts ten times y.
    auto map = [](double x, double y, double& px, double& py) {
        px = 10 * x;
        py = y;
    };
    s.Append(Item(TrcItem::tkMarkAt, 0.1, 3));
    // The map turns (0.1, 3) into (1, 3), at distance sqrt(10). Items 1 and 2 map to (±30, ±4),
    // which lie farther.
    EXPECT_EQ(s.FindNearestItemMapped(0, 0, TrcItem::tkMarkAt, 255, map, dist), 3);
    EXPECT_NEAR(dist, std::sqrt(10.0), 1e-12);

    double minX, minY, maxX, maxY;
    // With layer 0 the items on layers 1 and 2 count. Item 2 at x = -3 sits on the window's border
    // and is left out.
    s.FindMinMax(0, -3, -10, 10, 10, minX, minY, maxX, maxY);   // -3 lies on the border
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 3);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 4);
    // Layer 5 holds only item 2, at (-3, -4).
    s.FindMinMax(5, -10, -10, 10, 10, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -3);
    EXPECT_EQ(maxY, -4);
    // Layer 9 holds no item, so the results stay at the sentinels ±1.7e308.
    s.FindMinMax(9, -10, -10, 10, 10, minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1.7e308);
    EXPECT_EQ(maxX, -1.7e308);

    // Bits are indexed by layer number: 1, 2 and 5 are set, from items on layers 1, 2 and 5.
    const std::bitset<17> used = s.FindUsedLayers();
    EXPECT_TRUE(used.test(1) && used.test(2) && used.test(5));
    EXPECT_EQ(used.count(), 3u);
}

TEST(ChartItems, SharingGroupsAndTheirRefusals)
{
    TChartItemStore owner, other;
    std::vector<std::unique_ptr<TChartItemStore>> users;
    for (int i = 0; i < 5; ++i) users.push_back(std::make_unique<TChartItemStore>());

    EXPECT_EQ(owner.SetUseDataOf(&owner), "PlotChart: Cannot share data with myself");
    // An owner takes four users; the fifth is refused and stays unshared.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(users[i]->SetUseDataOf(&owner), "");
    EXPECT_EQ(users[4]->SetUseDataOf(&owner), "PlotChart: Max. number of data shares exceeded");
    EXPECT_EQ(users[4]->UseDataOf(), nullptr);
    // A chart whose data others use cannot itself use another chart's data.
    EXPECT_EQ(owner.SetUseDataOf(&other),
              "PlotChart: Cannot use foreign data. Other PlotCharts are using my own data.");

    // Every chart of the group sees each change, whoever makes it.
    owner.Append(Item(TrcItem::tkMarkAt, 1, 1));
    users[2]->Append(Item(TrcItem::tkLineto, 2, 2));
    for (auto& u : users) {
        if (u->UseDataOf()) {
            EXPECT_EQ(u->NumItems(), 2);
        }
    }
    EXPECT_EQ(owner.TypeOfLastItem(), TrcItem::tkLineto);

    // Using a user means using its owner: groups have one level.
    users[1]->SetUseDataOf(nullptr);
    // Joining through user 0 links users[4] straight to the owner. With users[1] gone, the owner
    // counts users 0, 2, 3 and 4.
    EXPECT_EQ(users[4]->SetUseDataOf(users[0].get()), "");
    EXPECT_EQ(users[4]->UseDataOf(), &owner);
    EXPECT_EQ(owner.DataUsersNum(), 4);
    // The one that left keeps a copy that no longer follows the group.
    owner.Append(Item(TrcItem::tkMarkAt, 3, 3));
    EXPECT_EQ(users[1]->NumItems(), 2);
    EXPECT_EQ(users[4]->NumItems(), 3);
}

TEST(ChartItems, UsersOutliveTheirOwner)
{
    auto owner = std::make_unique<TChartItemStore>();
    TChartItemStore a, b;
    a.SetUseDataOf(owner.get());
    b.SetUseDataOf(owner.get());
    for (int i = 0; i < 10; ++i) owner->Append(Item(TrcItem::tkLineto, i, i));
    // Freeing the owner detaches every user, and each keeps its own copy of the 10 items.
    owner.reset();
    EXPECT_EQ(a.UseDataOf(), nullptr);
    ASSERT_EQ(a.NumItems(), 10);
    EXPECT_EQ(a[9].x, 9);
    // Each keeps a list of its own, and may grow it.
    for (int i = 0; i < 2000; ++i) a.Append(Item(TrcItem::tkLineto, i, i));
    EXPECT_EQ(a.NumItems(), 2010);
    EXPECT_EQ(b.NumItems(), 10);
    EXPECT_EQ(b[9].x, 9);

    // A user freed before its owner leaves the owner's list.
    TChartItemStore o2;
    {
        TChartItemStore u;
        u.SetUseDataOf(&o2);
        EXPECT_EQ(o2.DataUsersNum(), 1);
    }
    // A user's destructor takes it off its owner's count, and the owner stays usable.
    EXPECT_EQ(o2.DataUsersNum(), 0);
    o2.Append(Item(TrcItem::tkMarkAt, 1, 1));
    EXPECT_EQ(o2.NumItems(), 1);
}

} // namespace
