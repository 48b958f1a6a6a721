// The data-aware grid over SQLite fixtures: it shows the first records,
// follows the data set, moves it when the user moves, re-sorts through its
// title clicks, selects records by bookmark, and is painted into a bitmap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sqlite3.h>

#include "platform/db/SQLiteDataSet.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Destruction.h"
#include "TestPaths.h"

namespace dbgrids_test {

using namespace gui;

namespace {

const TShiftState kNone{};

void Exec(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;
    sqlite3_close(db);
}

// A table of 300 rows: N = 1..300, Name "row N", X = N / 4.
std::string NumbersDb()
{
    auto dir = tectest::ScratchDir("dbgrid-numbers");
    std::string file = (dir / "numbers.db").string();
    std::filesystem::remove(file);
    std::string sql = "CREATE TABLE Numbers (N INTEGER, Name VARCHAR(12), X FLOAT);"
                      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 300) "
                      "INSERT INTO Numbers SELECT n, 'row ' || n, n / 4.0 FROM c;";
    Exec(file, sql);
    return file;
}

std::string CatalogueDb()
{
    auto dir = tectest::ScratchDir("dbgrid-catalogue");
    std::string file = (dir / "be.db").string();
    std::filesystem::remove(file);
    Exec(file, tectest::ReadText(tectest::DataFile("platform/db/mini-catalogue.sql")));
    return file;
}

struct DBGridForm {
    TForm Form{nullptr};
    TDBGrid* G;
    db::TDataSource Source;
    db::TSQLiteQuery Query;
    // Texts painted per grid row and column title.
    std::map<std::pair<int, int>, std::string> Painted;

    DBGridForm(const std::string& file, const std::string& sql, int w = 400, int h = 250)
    {
        Form.SetBounds(0, 0, w + 20, h + 20);
        G = new TDBGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, w, h);
        Query.SetDatabaseFile(file);
        Query.SQL().Add(sql);
        Source.SetDataSet(&Query);
        G->SetDataSource(&Source);
        G->OnDrawColumnCell = [this](rtl::TObject*, const TRect& rect, int dataCol, TColumn* column,
                                     TGridDrawState) {
            int row = G->MouseCoord(rect.Left + 1, rect.Top + 1).Y;
            Painted[{row, dataCol}] = column->Field() ? column->Field()->DisplayText() : "";
        };
        Form.Show();
        G->SetFocus();
    }
    // Paints the grid; returns the picture.
    std::unique_ptr<TBitmap> Paint()
    {
        Painted.clear();
        return G->GetImage();
    }
    int RecNo() const { return Query.RecNo(); }
    std::string Text(int row, int dataCol) const
    {
        auto it = Painted.find({row, dataCol});
        return it == Painted.end() ? "(not painted)" : it->second;
    }
};

} // namespace

TEST(DBGrid, ShowsTheFirstRowsAndFollowsTheDataSet)
{
    DBGridForm f(NumbersDb(), "SELECT * FROM Numbers");
    TDBGrid& g = *f.G;
    EXPECT_EQ(g.Columns()->Count(), 0);   // nothing open yet
    f.Query.Open();
    ASSERT_EQ(g.Columns()->Count(), 3);
    EXPECT_EQ(g.Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.Columns()->Items(1)->Title()->Caption(), "Name");
    EXPECT_EQ(g.Columns()->Items(2)->Alignment(), TAlignment::taRightJustify);

    // As many records as whole rows fit; the current one is row 1.
    const int buffer = g.DataLink()->BufferCount();
    EXPECT_GE(buffer, 5);
    EXPECT_EQ(buffer, g.VisibleRowCount());
    EXPECT_EQ(g.RowCount(), 1 + buffer);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(g.ScrollBarVisible(SB_VERT));
    f.Paint();
    for (int r = 1; r <= buffer; ++r) {
        EXPECT_EQ(f.Text(r, 0), std::to_string(r));
        EXPECT_EQ(f.Text(r, 1), "row " + std::to_string(r));
    }
    EXPECT_EQ(f.Text(2, 2), "0.5");
    f.Query.FieldByName("X")->SetDisplayFormat("0.00");
    f.Query.MoveBy(2);
    auto img = f.Paint();
    EXPECT_EQ(f.Text(2, 2), "0.50");
    TPngImage png;
    png.Assign(img.get());
    png.SaveToFile((tectest::ScratchDir("dbgrid-numbers") / "numbers-grid.png").string());
    // The indicator marks the current record's row with a dark triangle.
    TRect ind = g.CellRect(0, 3);
    int dark = 0;
    for (int y = ind.Top; y < ind.Bottom; ++y)
        for (int x = ind.Left; x < ind.Right; ++x)
            if (img->Canvas()->Pixels(x, y) == ColorToRGB(clWindowText)) ++dark;
    EXPECT_GT(dark, 5);
    f.Query.First();

    // The data set moves, the grid follows.
    f.Query.MoveBy(3);
    EXPECT_EQ(g.Row(), 4);
    f.Query.Last();
    EXPECT_EQ(g.Row(), buffer);
    EXPECT_EQ(g.ScrollBarPos(SB_VERT), GridScrollBarMax);
    f.Paint();
    EXPECT_EQ(f.Text(1, 0), std::to_string(300 - buffer + 1));
    EXPECT_EQ(f.Text(buffer, 0), "300");
    f.Query.Locate("N", db::TFieldValue(int64_t(150)));
    EXPECT_EQ(g.SelectedField()->AsInteger(), 150);
    f.Paint();
    EXPECT_EQ(f.Text(g.Row(), 0), "150");

    // The user moves, the data set follows.
    f.Query.First();
    sim::KeyDown(VK_DOWN, kNone, &g);
    EXPECT_EQ(f.RecNo(), 2);
    EXPECT_EQ(g.Row(), 2);
    sim::KeyDown(VK_NEXT, kNone, &g);
    EXPECT_EQ(f.RecNo(), 2 + buffer);
    EXPECT_EQ(g.Row(), buffer);
    sim::KeyDown(VK_END, {TShiftStateItem::ssCtrl}, &g);
    EXPECT_EQ(f.RecNo(), 300);
    sim::Wheel(&g, WHEEL_DELTA, 50, 50);
    EXPECT_EQ(f.RecNo(), 299);
    sim::KeyDown(VK_HOME, {TShiftStateItem::ssCtrl}, &g);
    EXPECT_EQ(f.RecNo(), 1);
    TRect r3 = g.CellRect(2, 3);
    sim::Click(&g, r3.Left + 5, r3.Top + 5);
    EXPECT_EQ(f.RecNo(), 3);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.SelectedIndex(), 1);
    g.SetRow(5);                           // setting the row moves the record too
    EXPECT_EQ(f.RecNo(), 5);
    g.Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 64));
    EXPECT_EQ(f.RecNo(), 1 + (64 * 299 + 63) / 127);
    g.Perform(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(f.RecNo(), 300);

    // Closed, the grid keeps one empty row.
    f.Query.Close();
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Columns()->Count(), 0);
    f.Paint();
}

TEST(DBGrid, TitleClickReQueriesInTheColumnsOrder)
{
    // As the catalogue dialog uses it: row selection, program-made columns,
    // and a title click that re-runs the query in that column's order.
    DBGridForm f(CatalogueDb(), "SELECT CatNo, DT, Type, Gamma FROM BE_SE ORDER BY CatNo", 360, 200);
    TDBGrid& g = *f.G;
    g.SetOptions({TDBGridOption::dgTitles, TDBGridOption::dgColLines, TDBGridOption::dgRowLines,
                  TDBGridOption::dgTabs, TDBGridOption::dgRowSelect,
                  TDBGridOption::dgAlwaysShowSelection, TDBGridOption::dgTitleClick});
    g.SetFixedColor(0xD7D7D7);
    const char* names[] = {"CatNo", "DT", "Type", "Gamma"};
    const char* captions[] = {"Cat. No.", "Date", "Type", "Gamma"};
    for (int i = 0; i < 4; ++i) {
        TColumn* c = g.Columns()->Add();
        c->SetFieldName(names[i]);
        c->Title()->SetCaption(captions[i]);
        c->SetWidth(i == 1 ? 100 : 70);
    }
    std::vector<std::string> clicked;
    g.OnTitleClick = [&](TColumn* column) {
        clicked.push_back(column->FieldName());
        f.Query.Close();
        f.Query.SQL().Clear();
        f.Query.SQL().Add("SELECT CatNo, DT, Type, Gamma FROM BE_SE ORDER BY " + column->FieldName());
        f.Query.Open();
    };
    f.Query.Open();
    EXPECT_EQ(g.Columns()->State(), TDBGridColumnsState::csCustomized);
    EXPECT_EQ(g.ColCount(), 4);           // no indicator column
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.ColWidths(1), 100);
    f.Query.Next();
    auto img = f.Paint();
    EXPECT_EQ(f.Text(1, 0), "1");
    EXPECT_EQ(f.Text(2, 0), "9554");

    TRect gammaTitle = g.CellRect(3, 0);
    sim::Click(&g, gammaTitle.Left + 10, gammaTitle.Top + 5);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(g.Columns()->Count(), 4);  // the columns outlive the new query
    EXPECT_EQ(f.RecNo(), 1);
    img = f.Paint();
    EXPECT_EQ(f.Text(1, 3), "-1.0651");
    EXPECT_EQ(f.Text(2, 3), "-0.3952");
    EXPECT_EQ(f.Text(7, 3), "1.0405");
    // A click on a data cell is no title click.
    sim::Click(&g, g.CellRect(1, 2).Left + 5, g.CellRect(1, 2).Top + 5);
    EXPECT_EQ(clicked.size(), 1u);
    EXPECT_EQ(f.RecNo(), 2);

    img = f.Paint();
    TPngImage png;
    png.Assign(img.get());
    png.SaveToFile((tectest::ScratchDir("dbgrid-catalogue") / "catalogue-grid.png").string());
    TCanvas* c = img->Canvas();
    TRect title = g.CellRect(0, 0), sel = g.CellRect(2, 2), other = g.CellRect(2, 4);
    EXPECT_EQ(c->Pixels(title.Right - 2, title.Top + 2), TColor(0xD7D7D7));
    EXPECT_EQ(c->Pixels(sel.Right - 3, sel.Top + 3), ColorToRGB(clHighlight));
    EXPECT_EQ(c->Pixels(other.Right - 3, other.Top + 3), ColorToRGB(clWindow));
}

TEST(DBGrid, MultiSelectKeepsBookmarks)
{
    DBGridForm f(NumbersDb(), "SELECT * FROM Numbers WHERE N <= 20");
    TDBGrid& g = *f.G;
    g.SetOptions(g.Options() + TDBGridOptions{TDBGridOption::dgMultiSelect});
    f.Query.Open();
    auto clickRow = [&](int row, TShiftState shift) {
        TRect r = g.CellRect(1, row);
        sim::MouseDown(&g, TMouseButton::mbLeft, r.Left + 5, r.Top + 5, shift);
        sim::MouseUp(&g, TMouseButton::mbLeft, r.Left + 5, r.Top + 5, shift);
    };
    clickRow(2, {TShiftStateItem::ssCtrl});
    clickRow(4, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(g.SelectedRows()->Count(), 2);
    EXPECT_TRUE(g.SelectedRows()->CurrentRowSelected());
    // The list survives a re-sort, each item where it was: a caller walking
    // it while it changes the order meets each record once.
    f.Query.SetSort("N DESC");
    EXPECT_EQ(g.SelectedRows()->Count(), 2);
    f.Query.GotoBookmark(g.SelectedRows()->Items(0));
    EXPECT_EQ(f.Query.FieldByName("N")->AsInteger(), 2);
    f.Query.SetSort("");
    f.Query.First();
    auto img = f.Paint();
    TCanvas* c = img->Canvas();
    TRect r2 = g.CellRect(2, 2), r3 = g.CellRect(2, 3);
    EXPECT_EQ(c->Pixels(r2.Right - 3, r2.Top + 3), ColorToRGB(clHighlight));
    EXPECT_EQ(c->Pixels(r3.Right - 3, r3.Top + 3), ColorToRGB(clWindow));
    // Ctrl-click again deselects; a plain click starts over.
    clickRow(4, {TShiftStateItem::ssCtrl});
    EXPECT_EQ(g.SelectedRows()->Count(), 1);
    sim::KeyDown(VK_DOWN, {TShiftStateItem::ssShift}, &g);
    EXPECT_EQ(g.SelectedRows()->Count(), 3);   // rows 2, 4 and 5
    clickRow(6, kNone);
    EXPECT_EQ(g.SelectedRows()->Count(), 0);
    g.SetOptions(g.Options() - TDBGridOptions{TDBGridOption::dgMultiSelect});
    EXPECT_EQ(g.SelectedRows()->Count(), 0);
}

// Bookmarks of another data set, of records read anew, or of nothing at all
// are refused before any is taken: a later walk of the selection
// would find no record for them.
TEST(DBGrid, SelectingBookmarksOfNoPresentRecordIsRefused)
{
    DBGridForm f(NumbersDb(), "SELECT * FROM Numbers WHERE N <= 20");
    TDBGrid& g = *f.G;
    g.SetOptions(g.Options() + TDBGridOptions{TDBGridOption::dgMultiSelect});
    f.Query.Open();
    db::TSQLiteQuery other;
    other.SetDatabaseFile(f.Query.DatabaseFile());
    other.SQL().Add("SELECT * FROM Numbers WHERE N <= 20");
    other.Open();
    f.Query.SetRecNo(3);
    const db::TBookmark third = f.Query.GetBookmark();
    f.Query.Close();
    f.Query.Open();
    f.Query.SetRecNo(2);
    const db::TBookmark fresh = f.Query.GetBookmark();
    const std::vector<std::pair<const char*, db::TBookmark>> bad = {
        {"another data set's", other.GetBookmark()}, {"read anew", third}, {"garbage", {1, 2, 3}}};
    for (const auto& [what, mark] : bad) {
        SCOPED_TRACE(what);
        EXPECT_THROW(g.SelectedRows()->SelectBookmarks({fresh, mark}), db::EDatabaseError);
        EXPECT_EQ(g.SelectedRows()->Count(), 0);
    }
    // Valid ones (an empty one names none and is passed over) are taken.
    g.SelectedRows()->SelectBookmarks({fresh, {}});
    ASSERT_EQ(g.SelectedRows()->Count(), 1);
    f.Query.First();
    f.Query.GotoBookmark(g.SelectedRows()->Items(0));
    EXPECT_EQ(f.RecNo(), 2);
}

TEST(DBGrid, SourceAndDataSetMayGoFirst)
{
    TForm form(nullptr);
    auto* g = new TDBGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 300, 200);
    auto source = std::make_unique<db::TDataSource>();
    auto ds = std::make_unique<db::TMemDataSet>();
    ds->AddFieldDef("A", db::TFieldType::ftInteger);
    for (int i = 0; i < 30; ++i) ds->AppendRecord({int64_t(i)});
    source->SetDataSet(ds.get());
    g->SetDataSource(source.get());
    ds->Open();
    EXPECT_GT(g->RowCount(), 2);
    ds.reset();
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_FALSE(g->DataLink()->Active());
    source.reset();
    EXPECT_EQ(g->DataSource(), nullptr);
    form.Show();
    auto img = g->GetImage();
    EXPECT_EQ(img->Width(), 300);
}

namespace {

// Places with an object field "Place" (Lat, Lon) between two text fields,
// shown in a grid with the indicator column.
struct ObjectGridForm {
    TForm Form{nullptr};
    TDBGrid* G;
    db::TDataSource Source;
    db::TMemDataSet Data;

    explicit ObjectGridForm(bool objectView)
    {
        Data.AddFieldDef("Name", db::TFieldType::ftString, 10);
        Data.AddFieldDef("Place", db::TFieldType::ftADT);
        Data.AddChildFieldDef("Place", "Lat", db::TFieldType::ftFloat);
        Data.AddChildFieldDef("Place", "Lon", db::TFieldType::ftFloat);
        Data.AddFieldDef("Note", db::TFieldType::ftString, 10);
        Data.AppendRecord({std::string("Berlin"), 52.5L, -13.4L, std::string("capital")});
        Data.AppendRecord({std::string("Lima"), -12.0L, 77.0L, std::string("coast")});
        Data.SetObjectView(objectView);
        Data.Open();
        Form.SetBounds(0, 0, 520, 240);
        G = new TDBGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 200);
        Source.SetDataSet(&Data);
        G->SetDataSource(&Source);
        Form.Show();
    }
    std::vector<std::string> ColumnNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < G->Columns()->Count(); ++i) names.push_back(G->Columns()->Items(i)->FieldName());
        return names;
    }
    std::vector<bool> Showing() const
    {
        std::vector<bool> shown;
        for (int i = 0; i < G->Columns()->Count(); ++i) shown.push_back(G->Columns()->Items(i)->Showing());
        return shown;
    }
};

} // namespace

TEST(DBGridObjectView, ObjectFieldsAreFlatWithoutAnObjectView)
{
    ObjectGridForm f(false);
    EXPECT_EQ(f.ColumnNames(), (std::vector<std::string>{"Name", "Place.Lat", "Place.Lon", "Note"}));
    EXPECT_EQ(f.G->TitleOffset(), 1);
    for (int i = 0; i < f.G->Columns()->Count(); ++i) {
        EXPECT_EQ(f.G->Columns()->Items(i)->Depth(), 0);
        EXPECT_FALSE(f.G->Columns()->Items(i)->Expandable());
    }
    EXPECT_EQ(f.G->Columns()->Items(1)->Title()->Caption(), "Lat");
}

TEST(DBGridObjectView, ExpandingShowsTheChildColumnsUnderTheirParent)
{
    ObjectGridForm f(true);
    EXPECT_EQ(f.ColumnNames(), (std::vector<std::string>{"Name", "Place", "Note"}));
    EXPECT_EQ(f.G->TitleOffset(), 1);
    TColumn* place = f.G->Columns()->Items(1);
    EXPECT_TRUE(place->Expandable());
    EXPECT_FALSE(f.G->Columns()->Items(0)->Expandable());
    f.G->Columns()->Items(0)->SetExpanded(true);  // not expandable: ignored
    EXPECT_FALSE(f.G->Columns()->Items(0)->Expanded());

    place->SetExpanded(true);
    EXPECT_EQ(f.ColumnNames(), (std::vector<std::string>{"Name", "Place", "Place.Lat", "Place.Lon", "Note"}));
    EXPECT_EQ(f.Showing(), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(f.G->Columns()->Items(2)->ParentColumn(), place);
    EXPECT_EQ(f.G->Columns()->Items(2)->Depth(), 1);
    EXPECT_EQ(f.G->Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(f.G->TitleOffset(), 2);
    EXPECT_EQ(f.G->FixedRows(), 2);
    EXPECT_LT(f.G->ColWidths(2), 0);  // the expanded column gives way to its children
    EXPECT_GT(f.G->ColWidths(3), 0);
    // Data rows start below both title rows.
    f.Data.Last();
    EXPECT_EQ(f.G->Row(), 3);

    place->SetExpanded(false);
    EXPECT_EQ(f.Showing(), (std::vector<bool>{true, true, false, false, true}));
    EXPECT_EQ(f.G->TitleOffset(), 1);
    EXPECT_GT(f.G->ColWidths(2), 0);
    EXPECT_LT(f.G->ColWidths(3), 0);
    place->SetExpanded(true);  // the children's columns are made once
    EXPECT_EQ(f.G->Columns()->Count(), 5);

    // Without titles there are no title rows at all.
    f.G->SetOptions(f.G->Options() - TDBGridOptions{TDBGridOption::dgTitles});
    EXPECT_EQ(f.G->TitleOffset(), 0);
}

TEST(DBGridObjectView, NestedTitlesSpanTheirChildrenAndTheButtonToggles)
{
    ObjectGridForm f(true);
    TColumn* place = f.G->Columns()->Items(1);
    place->SetExpanded(true);
    TColumn* lat = f.G->Columns()->Items(2);
    // Raw columns: 0 indicator, 1 Name, 2 Place (hidden), 3 Lat, 4 Lon, 5 Note.
    EXPECT_EQ(f.G->TitleColumn(3, 0), place);
    EXPECT_EQ(f.G->TitleColumn(4, 0), place);
    EXPECT_EQ(f.G->TitleColumn(3, 1), lat);
    EXPECT_EQ(f.G->TitleColumn(1, 1), f.G->Columns()->Items(0));
    EXPECT_EQ(f.G->TitleColumn(0, 0), nullptr);
    EXPECT_EQ(f.G->TitleColumn(3, 2), nullptr);

    const TRect latTop = f.G->CellRect(3, 0), lonTop = f.G->CellRect(4, 0);
    EXPECT_EQ(f.G->TitleRect(3, 0), TRect(latTop.Left, latTop.Top, lonTop.Right, lonTop.Bottom));
    EXPECT_EQ(f.G->TitleRect(4, 0), f.G->TitleRect(3, 0));
    EXPECT_EQ(f.G->TitleRect(3, 1), f.G->CellRect(3, 1));
    // A top-level column's title reaches down to the last title row.
    const TRect nameTop = f.G->CellRect(1, 0), nameLow = f.G->CellRect(1, 1);
    EXPECT_EQ(f.G->TitleRect(1, 0), TRect(nameTop.Left, nameTop.Top, nameTop.Right, nameLow.Bottom));
    EXPECT_EQ(f.G->TitleRect(1, 1), f.G->TitleRect(1, 0));
    // Limited to the client width.
    f.G->Columns()->Items(3)->SetWidth(900);
    EXPECT_EQ(f.G->TitleRect(3, 0).Right, f.G->ClientWidth());

    // A click on the button at the right end of the spanning title
    // collapses the column; a click on the caption does not.
    std::vector<TColumn*> clicked;
    f.G->OnTitleClick = [&](TColumn* c) { clicked.push_back(c); };
    f.G->SetOptions(f.G->Options() + TDBGridOptions{TDBGridOption::dgTitleClick});
    f.G->Columns()->Items(3)->SetWidth(60);
    TRect title = f.G->TitleRect(3, 0);
    sim::Click(f.G, title.Left + 4, title.Top + 4);
    EXPECT_TRUE(place->Expanded());
    EXPECT_EQ(clicked, std::vector<TColumn*>{place});
    sim::Click(f.G, title.Right - 3, title.Top + 4);
    EXPECT_FALSE(place->Expanded());
    EXPECT_EQ(f.G->TitleOffset(), 1);
    title = f.G->TitleRect(2, 0);
    sim::Click(f.G, title.Right - 3, title.Top + 4);
    EXPECT_TRUE(place->Expanded());
    EXPECT_EQ(clicked.size(), 1u);
}

// Default columns are made again when the data set reopens or its fields
// change: what the user expanded stays expanded, what was collapsed stays
// collapsed.
TEST(DBGridObjectView, ExpansionsOutliveARebuildOfTheColumns)
{
    ObjectGridForm f(true);
    f.G->Columns()->Items(1)->SetExpanded(true);
    const std::vector<std::string> expanded{"Name", "Place", "Place.Lat", "Place.Lon", "Note"};
    f.Data.Close();
    EXPECT_EQ(f.G->Columns()->Count(), 0);
    f.Data.Open();
    EXPECT_EQ(f.ColumnNames(), expanded);
    EXPECT_TRUE(f.G->Columns()->Items(1)->Expanded());
    EXPECT_EQ(f.Showing(), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(f.G->TitleOffset(), 2);
    f.G->Columns()->RebuildColumns();
    EXPECT_EQ(f.ColumnNames(), expanded);
    EXPECT_TRUE(f.G->Columns()->Items(1)->Expanded());
    f.Data.FieldByName("Note")->SetVisible(false);
    EXPECT_EQ(f.ColumnNames(), (std::vector<std::string>{"Name", "Place", "Place.Lat", "Place.Lon"}));
    EXPECT_TRUE(f.G->Columns()->Items(1)->Expanded());
    f.Data.FieldByName("Note")->SetVisible(true);

    f.G->Columns()->Items(1)->SetExpanded(false);
    f.Data.Close();
    f.Data.Open();
    EXPECT_EQ(f.ColumnNames(), (std::vector<std::string>{"Name", "Place", "Note"}));
    EXPECT_FALSE(f.G->Columns()->Items(1)->Expanded());
    EXPECT_EQ(f.G->TitleOffset(), 1);
}

// Dragging columns keeps a parent's columns together: a child column stays
// among its siblings, a column dropped on a child lands beside the whole
// group.  Raw columns: 0 indicator, 1 Name, 2 Place (hidden), 3 Lat, 4 Lon,
// 5 Note.
TEST(DBGridObjectView, ChildColumnsStayWithTheirSiblings)
{
    struct Case {
        int from, to;
        std::vector<std::string> order;
    } cases[] = {
        {3, 1, {"Name", "Place", "Place.Lat", "Place.Lon", "Note"}},  // a child cannot leave: first already
        {3, 5, {"Name", "Place", "Place.Lon", "Place.Lat", "Note"}},  // to the last sibling's place
        {4, 3, {"Name", "Place", "Place.Lon", "Place.Lat", "Note"}},
        {1, 3, {"Place", "Place.Lat", "Place.Lon", "Name", "Note"}},  // past the whole group
        {5, 4, {"Name", "Note", "Place", "Place.Lat", "Place.Lon"}},  // before the whole group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        ObjectGridForm f(true);
        f.G->Columns()->Items(1)->SetExpanded(true);
        f.G->MoveColumn(c.from, c.to);
        EXPECT_EQ(f.ColumnNames(), c.order);
        for (int i = 0; i < f.G->Columns()->Count(); ++i) {
            TColumn* col = f.G->Columns()->Items(i);
            if (col->ParentColumn()) { EXPECT_EQ(col->ParentColumn()->FieldName(), "Place"); }
        }
        // The children still follow their parent directly.
        int place = 0;
        while (f.G->Columns()->Items(place)->FieldName() != "Place") ++place;
        EXPECT_EQ(f.G->Columns()->Items(place + 1)->ParentColumn(), f.G->Columns()->Items(place));
        EXPECT_EQ(f.G->Columns()->Items(place + 2)->ParentColumn(), f.G->Columns()->Items(place));
    }
}

TEST(DBGridObjectView, ADeletedParentColumnLeavesItsChildrenAtTheTop)
{
    ObjectGridForm f(true);
    f.G->Columns()->Items(1)->SetExpanded(true);
    delete f.G->Columns()->Items(1);
    ASSERT_EQ(f.G->Columns()->Count(), 4);
    EXPECT_EQ(f.G->Columns()->Items(1)->ParentColumn(), nullptr);
    EXPECT_EQ(f.G->Columns()->Items(1)->Depth(), 0);
    EXPECT_TRUE(f.G->Columns()->Items(1)->Showing());
    EXPECT_EQ(f.G->TitleOffset(), 1);
}

TEST(DBGridObjectView, ThePlainGridPaintsTheSpanAndTheArrow)
{
    ObjectGridForm f(true);
    TColumn* place = f.G->Columns()->Items(1);
    place->Title()->SetColor(0x00C0FF);
    place->SetExpanded(true);
    auto img = f.G->GetImage();
    TCanvas* c = img->Canvas();
    const TRect lat = f.G->CellRect(3, 0);
    EXPECT_EQ(c->Pixels(lat.Right, (lat.Top + lat.Bottom) / 2), TColor(0x00C0FF));  // no line inside
    const TRect button = TCustomDBGrid::ExpandButtonRect(f.G->TitleRect(3, 0));
    int arrow = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
        for (int x = button.Left; x < button.Right; ++x)
            if (c->Pixels(x, y) == ColorToRGB(clBtnText)) ++arrow;
    EXPECT_GT(arrow, 0);
}

// A field of any display width gives a wide column: the width in pixels is
// not computed in 32 bits (where a huge width turned negative and left only
// the title's width).
TEST(DBGrid, AHugeDisplayWidthGivesAWideColumn)
{
    DBGridForm f(NumbersDb(), "SELECT * FROM Numbers");
    TDBGrid& g = *f.G;
    f.Query.Open();
    ASSERT_EQ(g.Columns()->Count(), 3);
    db::TField* name = g.Columns()->Items(1)->Field();
    ASSERT_NE(name, nullptr);
    const int normal = g.Columns()->Items(1)->Width();
    // Just past what 32 bits hold once multiplied by a digit's width.
    for (int digit = 4; digit <= 16; ++digit) {
        name->SetDisplayWidth(2147483647 / digit + 1);
        EXPECT_GT(g.Columns()->Items(1)->Width(), normal) << "digit width " << digit;
    }
}

// A cell drawing handler that frees the grid or its form (and reads its own
// captures afterwards) ends the paint there: the cell's record is not put
// back into the freed grid's data link, and the program goes on.
TEST(DBGrid, ACellHandlerFreeingTheGridOrItsFormEndsThePaint)
{
    const std::string file = NumbersDb();
    for (const bool freeForm : {false, true}) {
        SCOPED_TRACE(freeForm ? "its form" : "the grid");
        db::TSQLiteQuery query;
        query.SetDatabaseFile(file);
        query.SQL().Add("SELECT * FROM Numbers");
        db::TDataSource source;
        source.SetDataSet(&query);
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 420, 270);
        auto* g = new TDBGrid(form);
        g->SetParent(form);
        g->SetBounds(0, 0, 400, 250);
        g->SetDataSource(&source);
        query.Open();
        form->Show();
        Application->ProcessMessages();
        const rtl::TFreeWatch gridHere(g);
        int calls = 0;
        std::string read;
        const std::string text(40, 'x');  // held by the closure, on the heap
        g->OnDrawColumnCell = [&, text](rtl::TObject*, const TRect&, int, TColumn*, TGridDrawState) {
            if (calls++ > 0) return;
            if (freeForm) {
                delete form;
                form = nullptr;
            } else {
                delete g;
            }
            read = text;
        };
        g->Invalidate();
        for (int i = 0; i < 6; ++i) Application->ProcessMessages();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(gridHere.Gone());
        EXPECT_EQ(read, text);
        EXPECT_EQ(query.RecNo(), 1);
        delete form;
        Application->ProcessMessages();
    }
}

} // namespace dbgrids_test
