// The data-aware grid over an object view: title rows per level of nested
// columns, titles that span the columns of their children, the expand
// button's arrow and its click, and the children's values in their columns.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GridOnForm.h"
#include "dbgrids/UxDBGrid.h"
#include "platform/gui/InputSim.h"

using namespace dbgrids;
using namespace gui;

namespace {

constexpr TColor kPlaceTitle = 0x00C0FF;
constexpr TColor kNameTitle = 0xC0FFC0;

// Name, Place (Lat, Lon, and with deep: Site (Row, Col)), Note.
struct ObjectGridFixture : dbgrids_test::GridOnForm<TUxDBGrid> {
    void Make(bool objectView, bool deep = false)
    {
        Form->SetBounds(0, 0, 620, 300);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 10);
        Data->AddFieldDef("Place", db::TFieldType::ftADT);
        Data->AddChildFieldDef("Place", "Lat", db::TFieldType::ftFloat);
        Data->AddChildFieldDef("Place", "Lon", db::TFieldType::ftFloat);
        if (deep) {
            Data->AddChildFieldDef("Place", "Site", db::TFieldType::ftADT);
            Data->AddChildFieldDef("Place.Site", "Row", db::TFieldType::ftInteger);
            Data->AddChildFieldDef("Place.Site", "Col", db::TFieldType::ftInteger);
        }
        Data->AddFieldDef("Note", db::TFieldType::ftString, 10);
        auto row = [&](const char* name, long double lat, long double lon, const char* note) {
            std::vector<db::TFieldValue> v{std::string(name), lat, lon};
            if (deep) v.insert(v.end(), {int64_t(1), int64_t(2)});
            v.push_back(std::string(note));
            Data->AppendRecord(v);
        };
        row("Berlin", 52.5L, -13.4L, "capital");
        row("Lima", -12.0L, 77.0L, "coast");
        Data->SetObjectView(objectView);
        LinkGrid(600, 260);
        Grid->SetUseXPThemes(false);
        Form->Show();
    }
    TColumn* Column(int i) { return Grid->Columns()->Items(i); }
};

// Pixels of the arrow's colour in the left and right halves of a title's
// expand button.
std::pair<int, int> ArrowHalves(TUxDBGrid* grid, int aCol, int aRow)
{
    TRect text = grid->TitleRect(aCol, aRow);
    InflateRect(text, -1, -1);  // the button edge
    const TRect button = TCustomDBGrid::ExpandButtonRect(text);
    auto img = grid->GetImage();
    const TColor arrow = ColorToRGB(clBtnText);
    int left = 0, right = 0;
    const int mid = (button.Left + button.Right) / 2;
    for (int y = button.Top + 2; y < button.Bottom - 2; ++y)
        for (int x = button.Left + 2; x < button.Right - 2; ++x)
            if (img->Canvas()->Pixels(x, y) == arrow) ++(x < mid ? left : right);
    return {left, right};
}

} // namespace

TEST_F(ObjectGridFixture, WithoutAnObjectViewOneTitleRowAndFlatChildren)
{
    Make(false);
    EXPECT_EQ(Grid->TitleOffset(), 1);
    ASSERT_EQ(Grid->Columns()->Count(), 4);
    EXPECT_EQ(Column(1)->FieldName(), "Place.Lat");
    EXPECT_FALSE(Column(1)->Expandable());
}

TEST_F(ObjectGridFixture, TitleRowsFollowTheDeepestShowingColumn)
{
    Make(true, true);
    TColumn* place = Column(1);
    struct Step {
        const char* what;
        std::function<void()> act;
        int titleRows;
    } steps[] = {
        {"collapsed", [] {}, 1},
        {"Place expanded", [&] { place->SetExpanded(true); }, 2},
        {"Site expanded", [&] { Column(4)->SetExpanded(true); }, 3},
        {"Site hidden", [&] { Column(4)->SetVisible(false); }, 2},
        {"Site shown", [&] { Column(4)->SetVisible(true); }, 3},
        {"Place collapsed", [&] { place->SetExpanded(false); }, 1},
        {"Place again", [&] { place->SetExpanded(true); }, 3},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Grid->TitleOffset(), s.titleRows) << s.what;
        EXPECT_EQ(Grid->FixedRows(), s.titleRows) << s.what;
    }
    EXPECT_EQ(Column(4)->FieldName(), "Place.Site");
    EXPECT_EQ(Column(5)->Depth(), 2);
    EXPECT_EQ(Grid->TitleColumn(Grid->DataToRawColumn(5), 0), place);
    EXPECT_EQ(Grid->TitleColumn(Grid->DataToRawColumn(5), 1), Column(4));
    EXPECT_EQ(Grid->TitleColumn(Grid->DataToRawColumn(5), 2), Column(5));
}

TEST_F(ObjectGridFixture, ParentTitleSpansItsChildrenAndTopTitlesReachTheData)
{
    Make(true);
    Column(0)->Title()->SetColor(kNameTitle);
    Column(1)->Title()->SetColor(kPlaceTitle);
    Column(1)->SetExpanded(true);
    // Raw columns: 0 indicator, 1 Name, 2 Place (hidden), 3 Lat, 4 Lon, 5 Note.
    auto img = Grid->GetImage();
    TCanvas* c = img->Canvas();
    const TRect lat0 = Grid->CellRect(3, 0), lat1 = Grid->CellRect(3, 1);
    const TRect lon0 = Grid->CellRect(4, 0);
    const int mid0 = (lat0.Top + lat0.Bottom) / 2, mid1 = (lat1.Top + lat1.Bottom) / 2;
    // No line between Lat and Lon in the parent's row, one in the children's.
    EXPECT_EQ(c->Pixels(lat0.Right, mid0), kPlaceTitle);
    EXPECT_EQ(c->Pixels(lon0.Left + 40, mid0), kPlaceTitle);
    EXPECT_NE(c->Pixels(lat1.Right, mid1), kPlaceTitle);
    EXPECT_NE(c->Pixels(lat1.Right - 5, mid1), kPlaceTitle);  // the child's own title
    EXPECT_NE(c->Pixels(Grid->CellRect(5, 0).Left + 40, mid0), kPlaceTitle);
    // Name's title covers both title rows: no line between them.
    const TRect name0 = Grid->CellRect(1, 0);
    EXPECT_EQ(c->Pixels(name0.Right - 5, name0.Bottom), kNameTitle);
    EXPECT_EQ(c->Pixels(name0.Right - 5, lat1.Bottom - 3), kNameTitle);
}

TEST_F(ObjectGridFixture, ExpandButtonPointsTheWayAndAClickToggles)
{
    Make(true);
    TColumn* place = Column(1);
    // Collapsed: a right arrow in Place's own title.
    auto [left, right] = ArrowHalves(Grid, 2, 0);
    EXPECT_GT(left, right);
    EXPECT_GT(right, 0);
    // No button on a plain column.
    auto [nl, nr] = ArrowHalves(Grid, 1, 0);
    EXPECT_EQ(nl + nr, 0);

    TRect text = Grid->TitleRect(2, 0);
    InflateRect(text, -1, -1);
    TRect button = TCustomDBGrid::ExpandButtonRect(text);
    sim::Click(Grid, (button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    ASSERT_TRUE(place->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 2);
    // Expanded: a left arrow at the right end of the title over Lat and Lon.
    auto [eLeft, eRight] = ArrowHalves(Grid, 3, 0);
    EXPECT_GT(eRight, eLeft);
    EXPECT_GT(eLeft, 0);
    EXPECT_EQ(ArrowHalves(Grid, 4, 0), std::make_pair(eLeft, eRight));

    text = Grid->TitleRect(4, 0);
    InflateRect(text, -1, -1);
    button = TCustomDBGrid::ExpandButtonRect(text);
    EXPECT_GT(button.Left, Grid->CellRect(4, 0).Left);  // over the last child
    sim::Click(Grid, (button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    EXPECT_FALSE(place->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 1);

    // A column narrower than the arrow gets no button.
    place->SetWidth(TCustomDBGrid::ExpandButtonRect({0, 0, 1000, 10}).Width());
    auto [wl, wr] = ArrowHalves(Grid, 2, 0);
    EXPECT_EQ(wl + wr, 0);
}

TEST_F(ObjectGridFixture, ChildColumnsShowTheirValues)
{
    Make(true);
    std::map<std::pair<int, std::string>, std::string> painted;
    Grid->OnDrawColumnCell = [&](rtl::TObject*, const TRect& rect, int, TColumn* column, TGridDrawState) {
        const int row = Grid->MouseCoord(rect.Left + 1, rect.Top + 1).Y - Grid->TitleOffset();
        painted[{row, column->FieldName()}] = column->Field() ? column->Field()->DisplayText() : "?";
    };
    Grid->GetImage();
    EXPECT_EQ((painted[{1, "Place"}]), "(-12, 77)");
    painted.clear();
    Column(1)->SetExpanded(true);
    Grid->GetImage();
    EXPECT_EQ((painted[{0, "Place.Lat"}]), "52.5");
    EXPECT_EQ((painted[{0, "Place.Lon"}]), "-13.4");
    EXPECT_EQ((painted[{1, "Place.Lat"}]), "-12");
    EXPECT_EQ((painted[{1, "Note"}]), "coast");
    EXPECT_EQ(painted.count({0, "Place"}), 0u);  // the expanded column is not drawn
}

TEST_F(ObjectGridFixture, TitleHintsNameTheTitleOfTheirRow)
{
    Make(true);
    Grid->SetShowTitleHint(true);
    Column(1)->SetExpanded(true);
    auto hint = [&](int col, int row) { return CellHint(col, row).HintStr; };
    EXPECT_EQ(hint(4, 0), "Place");
    EXPECT_EQ(hint(4, 1), "Place.Lon");
    EXPECT_EQ(hint(1, 1), "Name");
}

TEST_F(ObjectGridFixture, SizingAndMovingSkipTheExpandedColumn)
{
    Make(true);
    Column(1)->SetExpanded(true);
    // Automatic sizing shares the width (less the indicator's allowance of
    // 11 pixels and its line) among the columns shown.
    Grid->SetAutoSizeColumns(true);
    const int line = Grid->GridLineWidth();
    int shown = 0;
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
        if (Column(i)->Showing()) shown += Column(i)->Width() + line;
    EXPECT_EQ(shown, Grid->ClientWidth() - line - 11);
    // Tab and the arrows step from Name to Lat over the hidden Place, and back.
    struct Step {
        uint16_t key;
        TShiftState shift;
        int from, to;
    } steps[] = {
        {VK_TAB, {}, 0, 2},
        {VK_TAB, {TShiftStateItem::ssShift}, 2, 0},
        {VK_RIGHT, {}, 0, 2},
        {VK_LEFT, {}, 2, 0},
        {VK_RIGHT, {}, 2, 3},
    };
    for (const Step& s : steps) {
        Grid->SetSelectedIndex(s.from);
        uint16_t key = s.key;
        Grid->KeyDown(key, s.shift);
        EXPECT_EQ(Grid->SelectedIndex(), s.to) << s.key << " from " << s.from;
    }
}


// What the user set on the nested columns lasts: a child column dragged
// with the mouse stays among its siblings, and its place and the parent's
// expansion outlive the default columns being made again (a field hidden
// or moved, the data set closed and reopened).
TEST_F(ObjectGridFixture, DraggedChildrenAndExpansionsLastOverRebuilds)
{
    Make(true);
    Column(1)->SetExpanded(true);
    auto names = [&] {
        std::vector<std::string> v;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) v.push_back(Column(i)->FieldName());
        return v;
    };
    // Presses the title of one raw column in the children's title row and
    // releases it over another.
    auto drag = [&](int from, int to) {
        const TRect a = Grid->CellRect(from, 1), b = Grid->CellRect(to, 1);
        const int y = (a.Top + a.Bottom) / 2;
        Grid->MouseDown(TMouseButton::mbLeft, {}, (a.Left + a.Right) / 2, y);
        Grid->MouseMove({TShiftStateItem::ssLeft}, (b.Left + b.Right) / 2, y);
        Grid->MouseUp(TMouseButton::mbLeft, {}, (b.Left + b.Right) / 2, y);
    };
    using V = std::vector<std::string>;
    // Raw columns: 0 indicator, 1 Name, 2 Place (hidden), 3 Lat, 4 Lon, 5 Note.
    drag(4, 3);
    EXPECT_EQ(names(), (V{"Name", "Place", "Place.Lon", "Place.Lat", "Note"}));
    drag(3, 1);  // a child dropped on Name stays with its siblings
    EXPECT_EQ(names(), (V{"Name", "Place", "Place.Lon", "Place.Lat", "Note"}));
    drag(4, 5);
    EXPECT_EQ(names(), (V{"Name", "Place", "Place.Lon", "Place.Lat", "Note"}));

    struct Step {
        const char* what;
        std::function<void()> act;
        V order;
    } steps[] = {
        {"Note hidden", [&] { F("Note")->SetVisible(false); }, {"Name", "Place", "Place.Lon", "Place.Lat"}},
        {"Note shown", [&] { F("Note")->SetVisible(true); }, {"Name", "Place", "Place.Lon", "Place.Lat", "Note"}},
        {"Note moved first", [&] { F("Note")->SetIndex(0); }, {"Note", "Name", "Place", "Place.Lon", "Place.Lat"}},
        {"columns made again", [&] { Grid->Columns()->RebuildColumns(); },
         {"Note", "Name", "Place", "Place.Lon", "Place.Lat"}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(names(), s.order) << s.what;
        TColumn* place = Grid->Columns()->Items(s.order[0] == "Note" ? 2 : 1);
        ASSERT_EQ(place->FieldName(), "Place") << s.what;
        EXPECT_TRUE(place->Expanded()) << s.what;
        EXPECT_EQ(Grid->TitleOffset(), 2) << s.what;
    }
    // Reopened, the data set makes its fields anew in their stored order;
    // the expansion is the grid's and stays.
    Data->Close();
    Data->Open();
    EXPECT_EQ(names(), (V{"Name", "Place", "Place.Lat", "Place.Lon", "Note"}));
    EXPECT_TRUE(Column(1)->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 2);
}
