// The data-aware grid on a memory table put in another order after every
// record was selected: Ctrl+Delete of the selection at 10,000 and 100,000
// records; Ctrl+Delete of every 2nd and every 10th record at 100,000 and
// 1,000,000 records; deselecting every 2nd record one by one at 10,000 and
// 100,000 records; deselecting each with the selection counted after each
// and selecting each walking backwards at 10,000 and 100,000; and the hint of a memo cell holding 100,000 and 1,000,000
// characters (prepared and shown).  Reports its times and never fails.
//
//   dbgrids_selection_hint_scale_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dbgrids/UxDBGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace selection_and_hint_scale_bench {

using Clock = std::chrono::steady_clock;
using gui::TShiftStateItem;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

struct Table {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    db::TMemDataSet* Data = new db::TMemDataSet(Form.get());
    dbgrids::TUxDBGrid* Grid = nullptr;

    void Link()
    {
        Data->Open();
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Data);
        Grid = new dbgrids::TUxDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 400, 300);
        Grid->SetDataSource(source);
        Form->SetBounds(0, 0, 500, 400);
        Form->Show();
    }
    // Records numbered 1..records in "CatNo", shown in a multi-selecting
    // grid that deletes without asking.
    void Numbers(int records)
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        for (int i = 1; i <= records; ++i) Data->AppendRecord({int64_t(i)});
        Link();
        Grid->SetMultiSelect(true);
        Grid->SetOptions(Grid->Options() - gui::TDBGridOptions{gui::TDBGridOption::dgConfirmDelete});
    }
    // Ctrl+Delete in the grid; the milliseconds.
    double CtrlDelete()
    {
        const auto start = Clock::now();
        uint16_t del = gui::VK_DELETE;
        Grid->KeyDown(del, {TShiftStateItem::ssCtrl});
        return Ms(start);
    }
};

void CtrlDeleteAfterReSort(int records)
{
    Table t;
    t.Numbers(records);
    t.Grid->SelectAll();
    auto start = Clock::now();
    t.Data->SetSort("CatNo DESC");
    const double sort = Ms(start);
    const double del = t.CtrlDelete();
    std::printf("  %7d records: re-sort %9.2f ms, Ctrl+Delete of all %9.2f ms (%d left)\n", records, sort, del,
                t.Data->RecordCount());
}

// Every step-th record selected, then Ctrl+Delete.
void CtrlDeleteSpread(int records, int step)
{
    Table t;
    t.Numbers(records);
    t.Data->DisableControls();
    for (t.Data->First(); !t.Data->Eof(); t.Data->MoveBy(step)) t.Grid->SelectedRows()->SetCurrentRowSelected(true);
    t.Data->EnableControls();
    const double del = t.CtrlDelete();
    std::printf("  %7d records, every %2d-th selected: Ctrl+Delete %9.2f ms (%d left)\n", records, step, del,
                t.Data->RecordCount());
}

// Every record selected, then every 2nd deselected one by one (Ctrl+click),
// the selection counted once at the end.
void DeselectOneByOne(int records)
{
    Table t;
    t.Numbers(records);
    t.Grid->SelectAll();
    t.Data->DisableControls();
    const auto start = Clock::now();
    for (t.Data->First(); !t.Data->Eof(); t.Data->MoveBy(2)) t.Grid->SelectedRows()->SetCurrentRowSelected(false);
    const int left = t.Grid->SelCount();
    const double ms = Ms(start);
    t.Data->EnableControls();
    std::printf("  %7d records: deselecting every 2nd one by one %9.2f ms (%d left selected)\n", records, ms, left);
}

// Every record selected, then each deselected walking forward with the
// selection counted after each; and every record selected walking
// backwards.  Stops a walk after 60 s and reports how far it came.
void ReadWhileWalking(int records)
{
    Table t;
    t.Numbers(records);
    t.Grid->SelectAll();
    t.Data->DisableControls();
    auto start = Clock::now();
    int done = 0;
    for (t.Data->First(); !t.Data->Eof() && Ms(start) < 60000; t.Data->Next(), ++done) {
        t.Grid->SelectedRows()->SetCurrentRowSelected(false);
        if (t.Grid->SelCount() < 0) break;
    }
    const double deselect = Ms(start);
    start = Clock::now();
    int selected = 0;
    for (t.Data->Last(); Ms(start) < 60000; t.Data->Prior(), ++selected) {
        t.Grid->SelectedRows()->SetCurrentRowSelected(true);
        if (t.Data->Bof()) break;
    }
    const double backwards = Ms(start);
    t.Data->EnableControls();
    std::printf("  %7d records: deselecting each, SelCount after each %9.2f ms (%d done); selecting each walking "
                "backwards %9.2f ms (%d done)\n", records, deselect, done, backwards, selected + 1);
}

void LongMemoHint(int chars)
{
    Table t;
    t.Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    t.Data->AddFieldDef("Notes", db::TFieldType::ftMemo);
    std::string text;
    while (static_cast<int>(text.size()) < chars) text += "eclipse ";
    text.resize(static_cast<std::size_t>(chars));
    t.Data->AppendRecord({int64_t(1), text});
    t.Link();
    t.Grid->SetShowCellHint(true);
    t.Grid->SetShowHint(true);
    t.Grid->SetHint("grid");
    t.Grid->SetWordWrap(true);
    const gui::TRect r = t.Grid->CellRect(2, 1);
    gui::THintInfo hi;
    hi.HintControl = t.Grid;
    hi.CursorPos = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    auto start = Clock::now();
    t.Grid->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<gui::LPARAM>(&hi));
    const double prepare = Ms(start);
    start = Clock::now();
    gui::Application->ShowControlHint(t.Grid, hi.CursorPos);
    std::printf("  %7d characters: prepare %9.2f ms, show %9.2f ms (%zu bytes shown, hide time-out %d ms)\n", chars,
                prepare, Ms(start), gui::Application->ShownHint().size(), hi.HideTimeout);
    gui::Application->CancelHint();
}

} // namespace selection_and_hint_scale_bench

int main(int, char**)
{
    using namespace selection_and_hint_scale_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::printf("selected, re-sorted descending, Ctrl+Delete:\n");
    for (int n : tectest::BenchSizes({10000, 100000})) CtrlDeleteAfterReSort(n);
    std::printf("a spread selection, Ctrl+Delete:\n");
    for (int step : tectest::BenchSizes({2, 10}))
        for (int n : tectest::BenchSizes({100000, 1000000})) CtrlDeleteSpread(n, step);
    std::printf("all selected, every 2nd deselected:\n");
    for (int n : tectest::BenchSizes({10000, 100000})) DeselectOneByOne(n);
    std::printf("the selection read while walking:\n");
    for (int n : tectest::BenchSizes({10000, 100000})) ReadWhileWalking(n);
    std::printf("hint of a memo cell:\n");
    for (int n : tectest::BenchSizes({100000, 1000000})) LongMemoHint(n);
    return 0;
}
