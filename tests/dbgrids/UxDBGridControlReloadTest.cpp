// A control embedded over a cell of the data-aware grid, while the data set
// under it changes from code: reopened over a changed file, refreshed, a
// record deleted, an insert cancelled, sorted, filtered, another data set
// or source bound, moved while it told nothing, a record inserted or
// appended.  Escape in the control must give
// the record it stands on its own value back, never a value remembered from
// another record, and a shown control stands over the current record.
// Driven on a shown form: F2 and Escape are keys, the control writes what
// is typed into it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "TableEditModel.h"
#include "dbgrids/UxDBGrid.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

using namespace gui;
using namespace dbgrids;

namespace {

const tectest::TTableShape kPlain{"plain", false, false};

// One table of an SQLite file opened for editing, with persistent fields
// (they outlive a close, as a form's fields do).
db::TSQLiteEditTable* OpenTable(rtl::TComponent* owner, const std::string& file)
{
    auto* table = new db::TSQLiteEditTable(owner);
    table->SetDatabaseFile(file);
    table->SetTableName("T");
    table->CreatePersistentField("Title", db::TFieldType::ftString);
    table->CreatePersistentField("Num", db::TFieldType::ftInteger);
    table->Open();
    return table;
}

// A shown form with the grid over the table T of its own file, and an edit
// embedded over the Title cells.
struct TReloadRun {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    std::string File, OtherFile;
    db::TSQLiteEditTable* Table = nullptr;
    db::TDataSource* Source = nullptr;
    TUxDBGrid* Grid = nullptr;
    TEdit* Edit = nullptr;

    explicit TReloadRun(const std::string& name)
    {
        File = tectest::MakeTableFile(kPlain, "embedded-reload-" + name);
        Form->SetBounds(0, 0, 500, 360);
        Table = OpenTable(Form.get(), File);
        Source = new db::TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TUxDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 420, 300);
        Grid->SetDataSource(Source);
        for (const char* field : {"Title", "Num"}) Grid->Columns()->Add()->SetFieldName(field);
        // The control writes what is typed into it into the field it stands on.
        Edit = new TEdit(Form.get());
        Edit->SetName("TitleEdit");
        Edit->SetParent(Form.get());
        Edit->SetVisible(false);
        Edit->OnChange = [this](rtl::TObject*) {
            db::TField* field = Grid->SelectedField();
            if (field && Grid->DataLink()->Edit()) field->SetAsString(Edit->Text());
        };
        TUxDBGridControl* item = Grid->EditControls()->Add();
        item->SetControlName("TitleEdit");
        item->SetFieldName("Title");
        Form->Show();
        Grid->SetSelectedIndex(0);
        Grid->SetFocus();
    }
    // The table of another file without the first row, on its second record (H).
    db::TSQLiteEditTable* OpenOtherTable()
    {
        OtherFile = tectest::MakeTableFile(kPlain, "embedded-reload-other");
        db::ExecuteSQLiteScript(OtherFile, "DELETE FROM T WHERE Title = 'K';");
        db::TSQLiteEditTable* other = OpenTable(Form.get(), OtherFile);
        other->SetRecNo(2);
        return other;
    }
    void ShowControl()
    {
        Grid->SetFocus();
        sim::KeyPress(VK_F2);
    }
    // A shown control lies over the current record's cell.
    void ExpectControlOverCurrentRecord()
    {
        if (Grid->CurrentControl() != Edit || !Edit->Visible()) return;
        const int row = Grid->TitleOffset() + Grid->DataLink()->ActiveRecord();
        EXPECT_EQ(Grid->Row(), row);
        EXPECT_EQ(Edit->Top(), Grid->Top() + Grid->CellRect(Grid->Col(), row).Top);
    }
};

struct TReloadCase {
    const char* Name;
    std::function<void(TReloadRun&)> Change;
};

// Each case starts with the control shown over the second record (C) and
// its value remembered, then changes the data set from code.
const TReloadCase kReloadCases[] = {
    // The first row is gone from the file: the second record read is H,
    // in the place C had.
    {"reopened-over-a-changed-file",
     [](TReloadRun& f) {
         f.Table->Close();
         db::ExecuteSQLiteScript(f.File, "DELETE FROM T WHERE Title = 'K';");
         f.Table->Open();
         f.Table->SetRecNo(2);
     }},
    {"refreshed", [](TReloadRun& f) { f.Table->Refresh(); }},
    {"record-deleted", [](TReloadRun& f) { f.Table->Delete(); }},
    {"insert-cancelled",
     [](TReloadRun& f) {
         f.Table->Insert();
         f.Table->Cancel();
     }},
    {"sorted", [](TReloadRun& f) { f.Table->SetSort("Title"); }},
    {"filtered-out",
     [](TReloadRun& f) {
         f.Table->OnFilterRecord = [](db::TDataSet* ds, bool& accept) {
             accept = ds->FieldByName("Title")->AsString() != "C";
         };
         f.Table->SetFiltered(true);
     }},
    // Another table (over another file) whose second record is another row.
    {"another-data-set", [](TReloadRun& f) { f.Source->SetDataSet(f.OpenOtherTable()); }},
    {"another-source",
     [](TReloadRun& f) {
         db::TSQLiteEditTable* other = f.OpenOtherTable();
         f.Source = new db::TDataSource(f.Form.get());
         f.Source->SetDataSet(other);
         f.Grid->SetDataSource(f.Source);
     }},
    // Moves while the data set tells nothing come as one change at the end.
    {"moved-while-controls-disabled",
     [](TReloadRun& f) {
         f.Table->DisableControls();
         f.Table->Next();
         f.Table->Next();
         f.Table->EnableControls();
     }},
    {"inserted", [](TReloadRun& f) { f.Table->Insert(); }},
    {"appended", [](TReloadRun& f) { f.Table->Append(); }},
    {"moved-by-the-wheel",
     [](TReloadRun& f) {
         sim::Wheel(f.Grid, -120, 100, 100);
         ASSERT_GT(f.Table->RecNo(), 2);
     }},
};

} // namespace

TEST(UxDBGridEmbeddedReload, EscapeGivesTheRecordUnderTheControlItsOwnValue)
{
    for (const TReloadCase& c : kReloadCases) {
        SCOPED_TRACE(c.Name);
        TReloadRun run(c.Name);
        run.Table->SetRecNo(2);
        run.ShowControl();
        ASSERT_EQ(run.Grid->CurrentControl(), run.Edit);
        ASSERT_TRUE(run.Edit->Focused());
        ASSERT_EQ(run.Table->FieldByName("Title")->AsString(), "C");

        c.Change(run);
        run.ExpectControlOverCurrentRecord();
        // The user goes on in the control (showing it again when it closed).
        if (run.Grid->CurrentControl() != run.Edit) run.ShowControl();
        ASSERT_EQ(run.Grid->CurrentControl(), run.Edit);
        db::TDataSet* ds = run.Source->DataSet();
        const std::string file = ds == run.Table ? run.File : run.OtherFile;
        const auto before = tectest::ReadFileRows(file);
        const db::TFieldValue own = ds->FieldByName("Title")->Value();
        sim::TypeText("Z");
        ASSERT_EQ(ds->FieldByName("Title")->AsString(), run.Edit->Text());
        sim::KeyPress(VK_ESCAPE);

        EXPECT_EQ(run.Grid->CurrentControl(), nullptr);
        EXPECT_TRUE(ds->FieldByName("Title")->Value() == own) << "now " << ds->FieldByName("Title")->AsString();
        // Posted, the record holds what it held; nothing else changed.
        if (ds->State() == db::TDataSetState::dsInsert) ds->Cancel();
        else ds->CheckBrowseMode();
        EXPECT_EQ(tectest::RowsText(tectest::ReadFileRows(file)), tectest::RowsText(before));
    }
}
