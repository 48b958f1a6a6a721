// The grid's calls where there is no data to reach: a closed data set, no
// data source, a source without a data set, an empty data set, and columns
// whose field does not exist.  Every key, press, hint, paint and whole-table
// call is refused quietly: nothing raises and nothing is selected.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GridOnForm.h"
#include "dbgrids/UxDBGrid.h"

using namespace dbgrids;
using namespace gui;

namespace {

struct NoDataFixture : dbgrids_test::GridOnForm<TUxDBGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        Data->AddFieldDef("Flag", db::TFieldType::ftBoolean);
        for (int i = 1; i <= 30; ++i)
            Data->AppendRecord({int64_t(i), std::string("n") + std::to_string(i), int64_t(i % 2)});
        LinkGrid(400, 300);
        Form->Show();
        // With the delete confirmation option removed, the VK_DELETE presses in EveryCall go
        // straight to the grid's own handling.
        Grid->SetOptions(Grid->Options() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
        Grid->SetShowCellHint(true);
        Grid->SetShowTitleHint(true);
        Grid->SetTitleButtons(true);
        Grid->SetMultiSelect(true);
    }
    // Runs every call the user or the owner can make; the names of those
    // that raised.
    std::string EveryCall()
    {
        std::string raised;
        // Runs one call and appends its name, plus the message for a std::exception, to the
        // result; the catch-all also records throws of any other type, so an empty string means
        // not one call raised.
        auto call = [&](const std::string& what, const std::function<void()>& f) {
            try {
                f();
            } catch (const std::exception& e) {
                raised += what + ": " + e.what() + "; ";
            } catch (...) {
                raised += what + "; ";
            }
        };
        call("paint", [&] { Grid->GetImage(); });
        call("SelectAll", [&] { Grid->SelectAll(); });
        call("ToggleRowSelection", [&] { Grid->ToggleRowSelection(); });
        call("GotoSelection", [&] { Grid->GotoSelection(0); });
        // Ten keys, each with no shift, Ctrl and Shift, make thirty KeyDown calls; each call gets
        // its own copy of the key.
        for (uint16_t k : {VK_DOWN, VK_UP, VK_TAB, VK_END, VK_HOME, VK_NEXT, VK_PRIOR, VK_ESCAPE, VK_LEFT, VK_DELETE})
            for (TShiftState shift : {TShiftState{}, TShiftState{TShiftStateItem::ssCtrl},
                                      TShiftState{TShiftStateItem::ssShift}}) {
                uint16_t key = k;
                call("key " + std::to_string(k), [&] { Grid->KeyDown(key, shift); });
            }
        for (char16_t ch : {u' ', u'1', char16_t(8), char16_t(13), char16_t(27)})
            call("char", [&] {
                char16_t c = ch;
                Grid->KeyPress(c);
            });
        // Row 0 is the title row and row 2 a data row; raw columns 0 to 4 take the indicator into
        // account. Each cell gets two buttons times three shift states, so six presses, each moved
        // three pixels before the release, and one hint: sixty presses and ten hints in all.
        for (int row : {0, 2})
            for (int col : {0, 1, 2, 3, 4}) {
                const TRect r = Grid->CellRect(col, row);
                const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
                for (TMouseButton b : {TMouseButton::mbLeft, TMouseButton::mbRight})
                    for (TShiftState shift : {TShiftState{}, TShiftState{TShiftStateItem::ssCtrl},
                                              TShiftState{TShiftStateItem::ssShift}})
                        call("press", [&] {
                            Grid->MouseDown(b, shift, x, y);
                            Grid->MouseMove(shift, x + 3, y);
                            Grid->MouseUp(b, shift, x + 3, y);
                        });
                call("hint", [&] { CellHint(col, row); });
            }
        call("wheel", [&] {
            Grid->DoMouseWheelDown({}, {5, 5});
            Grid->DoMouseWheelUp({TShiftStateItem::ssCtrl}, {5, 5});
        });
        call("FixedCols", [&] {
            Grid->SetFixedCols(2);
            Grid->SetFixedCols(0);
        });
        call("auto sizing", [&] {
            Grid->SetAutoSizeColumns(true);
            // An out-of-range index of -2 and an explicit width list test the sizing paths with
            // nothing to size.
            Grid->SetAutoSizeColumnIndex(-2);
            Grid->SetAutoSizeColumns(false);
            Grid->InitializeColumnsWidth(-1, -1, {30, 40}, true);
        });
        call("Row", [&] { Grid->SetRow(2); });
        call("sort marker", [&] {
            // The name matches no field, so the marker is set for a column that does not exist and
            // must still paint.
            Grid->SetSortedField("Nope");
            Grid->SetSortMarker(TSortMarker::smUp);
            Grid->GetImage();
        });
        call("editor", [&] {
            Grid->SetSelectedIndex(1);
            Grid->ShowEditor();
            Grid->HideEditor();
        });
        call("ToggleBooleanCell", [&] { Grid->ToggleBooleanCell(TUxBooleanToggle::btToggle); });
        return raised;
    }
};

} // namespace

// Each case cuts the grid off from its data in a different way before running every call.
TEST_F(NoDataFixture, EveryCallIsRefusedQuietly)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"closed data set", [&] { Data->Close(); }},
        {"no data source", [&] { Grid->SetDataSource(nullptr); }},
        {"source without a data set", [&] { Source->SetDataSet(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(EveryCall(), "");
        EXPECT_EQ(Grid->SelCount(), 0);
        // This fails only in the closed case and only if the data set is active, so no call may
        // reopen a closed data set.
        EXPECT_FALSE(Data->Active() && std::string(c.what) == "closed data set");
        // The data comes back whole.
        Source->SetDataSet(Data);
        Grid->SetDataSource(Source);
        Data->Open();
        EXPECT_EQ(Data->RecordCount(), 30);
    }
}

TEST_F(NoDataFixture, EmptyDataSetAndColumnsOfMissingFields)
{
    // The middle column names a field the data set lacks, so its Field() is null; the other two
    // are real fields.
    Grid->Columns()->Add()->SetFieldName("CatNo");
    Grid->Columns()->Add()->SetFieldName("Nope");
    Grid->Columns()->Add()->SetFieldName("Flag");
    EXPECT_EQ(Grid->Columns()->Items(1)->Field(), nullptr);
    Grid->SetReadOnly(true);  // nothing appended, edited or deleted
    EXPECT_EQ(EveryCall(), "");
    // Thirty records remain, so the read-only grid appended and deleted nothing despite the Delete
    // presses and editor calls.
    EXPECT_EQ(Data->RecordCount(), 30);

    Grid->SetReadOnly(false);
    while (!Data->IsEmpty()) Data->Delete();
    EXPECT_EQ(EveryCall(), "");
    EXPECT_EQ(Grid->SelCount(), 0);
}
