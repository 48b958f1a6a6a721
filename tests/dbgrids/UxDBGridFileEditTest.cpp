// Editing a table of an SQLite file through the sorting data-aware grid,
// step by step as a user does it (keys, typing and clicks on a shown form),
// against a plain model of what the user did: after every step the data
// set's records, the grid and the file read through a connection of its own
// agree with the model.  Random steps from fixed seeds over tables with and
// without an index and a primary key; the faults they found are fixed cases
// below.
#include <gtest/gtest.h>

#include <sstream>
#include <memory>
#include <random>
#include <string>

#include "TableEditModel.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxDBUtils.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace gui;
using namespace dbgrids;
using tectest::TTableEditModel;
using tectest::TTableShape;
using O = TDBGridOption;

namespace {

enum class TStep {
    Up, Down, PageDown, PageUp, CtrlEnd, CtrlHome, Tab, ShiftTab, Click, Type, Escape, Enter, Insert,
    CtrlDelete, SortByTitle, Locate, WheelDown, WheelUp
};

const char* StepName(TStep s)
{
    static const char* names[] = {"Up", "Down", "PgDn", "PgUp", "Ctrl+End", "Ctrl+Home", "Tab", "Shift+Tab", "Click",
                                  "Type", "Esc", "Enter", "Insert", "Ctrl+Del", "SortByTitle", "Locate", "WheelDown",
                                  "WheelUp"};
    return names[static_cast<int>(s)];
}

// The grid of the catalogue dialog's kind (a sorting grid) over an editable
// table, on a shown form, with title buttons that sort through the data
// set, Enter posting, and no confirmation of deletions.
class TGridEditRun {
public:
    TGridEditRun(const TTableShape& shape, const std::string& test)
        : Keyed(shape.Keyed), File(tectest::MakeTableFile(shape, test)), Model(tectest::StartingRows())
    {
        Form->SetBounds(0, 0, 500, 320);
        Table = new db::TSQLiteEditTable(Form.get());
        Table->SetDatabaseFile(File);
        Table->SetTableName("T");
        Table->Open();
        Source = new db::TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TUxDBSortGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 420, 200);
        Grid->SetDataSource(Source);
        for (const char* name : {"Title", "Num"}) Grid->Columns()->Add()->SetFieldName(name);
        Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgConfirmDelete});
        Grid->SetPostOnEnterKey(true);
        Grid->SetTitleButtons(true);
        Grid->SetSortWith(TSortWith::swFields);
        Reader = std::make_unique<tectest::TRecordReader>(Source);
        Form->Show();
        Grid->SetFocus();
    }
    ~TGridEditRun() { Reader.reset(); }

    bool EditorShown() const { return Grid->InplaceEditor() && Grid->InplaceEditor()->Visible(); }

    // One step, on the grid and on the model.  arg: the characters typed,
    // or the display position clicked / the title located.
    void Apply(TStep step, const std::string& arg = {}, int position = 0)
    {
        Log += std::string(StepName(step)) + (arg.empty() ? "" : "(" + arg + ")") +
               (step == TStep::Click ? "(" + std::to_string(position + 1) + ")" : "") + " ";
        const bool shown = EditorShown();
        if (!shown) Model.Typed = false;
        switch (step) {
        case TStep::Up: Key(VK_UP); Model.MoveBy(-1); break;
        case TStep::Down: {
            Key(VK_DOWN);
            if (Model.State == TTableEditModel::TState::Insert) {
                // A new record nobody changed stays; a changed one is posted.
                if (Model.Modified || !Model.Appended) Model.MoveBy(1);
            } else if (Model.MoveBy(1)) {
                Model.Append();
            }
            break;
        }
        case TStep::PageDown:
        case TStep::PageUp: {
            const int page = std::max(1, Grid->VisibleRowCount());
            Key(step == TStep::PageDown ? VK_NEXT : VK_PRIOR);
            Model.MoveBy(step == TStep::PageDown ? page : -page);
            break;
        }
        case TStep::CtrlEnd: Key(VK_END, {TShiftStateItem::ssCtrl}); Model.Last(); break;
        case TStep::CtrlHome: Key(VK_HOME, {TShiftStateItem::ssCtrl}); Model.First(); break;
        case TStep::Tab:
            Key(VK_TAB);
            Model.Typed = false;
            if (++Model.Col >= TTableEditModel::ColumnCount) {
                Model.Col = 0;
                if (Model.MoveBy(1)) Model.Append();
            }
            break;
        case TStep::ShiftTab:
            Key(VK_TAB, {TShiftStateItem::ssShift});
            Model.Typed = false;
            if (--Model.Col < 0) {
                Model.Col = TTableEditModel::ColumnCount - 1;
                Model.MoveBy(-1);
            }
            break;
        case TStep::Click: {
            const int first = Grid->DataLink()->FirstRecord();
            const TRect r = Grid->CellRect(Grid->IndicatorOffset(), Grid->TitleOffset() + position - first);
            const TTableEditModel::PRecord target = Model.Display[static_cast<std::size_t>(position)];
            sim::Click(Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            if (position != Model.Cursor) Model.GoTo(target);
            if (Model.Col != 0) Model.Typed = false;
            Model.Col = 0;
            break;
        }
        case TStep::Type:
            for (char c : arg) {
                sim::TypeText(std::string(1, c));
                Model.Type(c);
            }
            break;
        case TStep::Escape: Key(VK_ESCAPE); Model.Escape(shown); break;
        case TStep::Enter: Key(VK_RETURN); Model.EndEdit(); break;
        case TStep::Insert: Key(VK_INSERT); Model.Insert(); break;
        case TStep::CtrlDelete:
            Key(VK_DELETE, {TShiftStateItem::ssCtrl});
            if (!Model.Display.empty()) Model.Delete();
            break;
        case TStep::SortByTitle: {
            const TRect r = Grid->CellRect(Grid->IndicatorOffset(), 0);
            sim::Click(Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            Model.SortByTitle(Model.Sort == 1 ? -1 : 1);
            break;
        }
        case TStep::Locate:
            CreateLocate(Table)->Locate("Title", arg, true, true, false, false);
            Model.Locate(arg);
            break;
        case TStep::WheelDown:
        case TStep::WheelUp:
            // A wheel turn drops the pending edit or insert, then moves two records.
            sim::Wheel(Grid, step == TStep::WheelDown ? -120 : 120, 100, 80);
            Model.Cancel();
            Model.MoveBy(step == TStep::WheelDown ? 2 : -2);
            break;
        }
    }

    // What differs between the model and the data set, the grid or the
    // file; "" when they agree.
    std::string Check()
    {
        std::string out = Reader->Compare(Model, Keyed);
        const std::map<int64_t, tectest::TEditRow> file = tectest::ReadFileRows(File);
        if (file != Model.File) out += "file " + tectest::RowsText(file) + " expected " + tectest::RowsText(Model.File) + "; ";
        if (Grid->SelectedIndex() != Model.Col)
            out += "column " + std::to_string(Grid->SelectedIndex()) + " expected " + std::to_string(Model.Col) + "; ";
        TGridDataLink* link = Grid->DataLink();
        if (Model.Cursor >= 0 && link->FirstRecord() + link->ActiveRecord() != Model.Cursor)
            out += "grid window at record " + std::to_string(link->FirstRecord() + link->ActiveRecord() + 1) + "; ";
        if (Grid->Row() != Grid->TitleOffset() + link->ActiveRecord())
            out += "grid row " + std::to_string(Grid->Row()) + " for active record " + std::to_string(link->ActiveRecord()) + "; ";
        if (Grid->RowCount() != Grid->TitleOffset() + std::max(1, link->RecordCount()))
            out += "grid rows " + std::to_string(Grid->RowCount()) + "; ";
        if (EditorShown() && Model.Current()) {
            const std::string expected =
                Model.Typed ? Model.Text : TTableEditModel::FieldText(Model.Current()->Values, Model.Col);
            if (Grid->InplaceEditor()->EditText() != expected)
                out += "editor '" + Grid->InplaceEditor()->EditText() + "' expected '" + expected + "'; ";
        }
        return out;
    }

    const bool Keyed;
    const std::string File;
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    db::TSQLiteEditTable* Table = nullptr;
    db::TDataSource* Source = nullptr;
    TUxDBSortGrid* Grid = nullptr;
    TTableEditModel Model;
    std::unique_ptr<tectest::TRecordReader> Reader;
    std::string Log;

private:
    void Key(uint16_t vk, TShiftState shift = {}) { sim::KeyPress(vk, shift); }
};

// A random step that a user can take now: keys that the editor keeps for
// itself (Insert, Ctrl+Delete, Ctrl+Home / End move its caret) only while
// it is not shown.
struct TStepChoice {
    TStep Step;
    std::string Arg;
    int Position = 0;
};

TStepChoice RandomStep(std::mt19937& rng, const TGridEditRun& run)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const TStep weighted[] = {
        TStep::Up, TStep::Up, TStep::Down, TStep::Down, TStep::Down, TStep::PageDown, TStep::PageUp, TStep::CtrlEnd,
        TStep::CtrlHome, TStep::Tab, TStep::Tab, TStep::ShiftTab, TStep::Click, TStep::Click, TStep::Type, TStep::Type,
        TStep::Type, TStep::Type, TStep::Escape, TStep::Escape, TStep::Enter, TStep::Insert, TStep::CtrlDelete,
        TStep::SortByTitle, TStep::Locate, TStep::WheelDown, TStep::WheelUp};
    for (;;) {
        TStepChoice c{weighted[pick(static_cast<int>(std::size(weighted)))], {}, 0};
        const bool shown = run.EditorShown();
        switch (c.Step) {
        case TStep::Insert: case TStep::CtrlDelete: case TStep::CtrlEnd: case TStep::CtrlHome:
            if (shown) continue;
            break;
        case TStep::Click: {
            TGridDataLink* link = run.Grid->DataLink();
            if (link->RecordCount() == 0) continue;
            c.Position = link->FirstRecord() + pick(link->RecordCount());
            break;
        }
        case TStep::Type: {
            const char* chars = run.Model.Col == 0 ? "ABCDEFGHJKLM" : "0123456789";
            const int n = 1 + pick(3);
            for (int i = 0; i < n; ++i) c.Arg += chars[pick(static_cast<int>(std::char_traits<char>::length(chars)))];
            break;
        }
        case TStep::Locate: {
            static const char* titles[] = {"A", "C", "F", "K", "M", "Q"};
            c.Arg = titles[pick(6)];
            break;
        }
        default: break;
        }
        return c;
    }
}

// Replays steps written as the run logs them ("Click(7) Type(QQQ) Up"),
// checking the model after each; "" when all agree, else where they part.
std::string Replay(TGridEditRun& run, const std::string& steps)
{
    std::istringstream in(steps);
    std::string token;
    while (in >> token) {
        std::string name = token, arg;
        if (auto p = token.find('('); p != std::string::npos) {
            name = token.substr(0, p);
            arg = token.substr(p + 1, token.size() - p - 2);
        }
        int known = -1;
        for (int i = 0; i <= static_cast<int>(TStep::WheelUp); ++i)
            if (name == StepName(static_cast<TStep>(i))) known = i;
        if (known < 0) return "unknown step " + token;
        const TStep step = static_cast<TStep>(known);
        int position = 0;
        if (step == TStep::Click) {
            position = std::stoi(arg) - 1;
            arg.clear();
            TGridDataLink* link = run.Grid->DataLink();
            if (position < link->FirstRecord() || position >= link->FirstRecord() + link->RecordCount())
                return "the record of " + token + " is not shown";
        }
        run.Apply(step, arg, position);
        const std::string diff = run.Check();
        if (!diff.empty()) return "after " + token + ": " + diff;
    }
    return "";
}

} // namespace

// Seeded random sessions on the four shapes of table: after every step the
// data set, the grid and the file agree with the model.
TEST(UxDBGridFileEdit, RandomSessionsKeepGridDataSetAndFileInStep)
{
    for (const TTableShape& shape : tectest::TableShapes) {
        for (unsigned seed : {11u, 29u}) {
            SCOPED_TRACE(std::string(shape.Name) + " seed " + std::to_string(seed));
            TGridEditRun run(shape, "uxdbgrid-file-edit-" + std::to_string(seed));
            ASSERT_EQ(run.Check(), "");
            std::mt19937 rng(seed);
            for (int i = 0; i < 80; ++i) {
                const TStepChoice c = RandomStep(rng, run);
                run.Apply(c.Step, c.Arg, c.Position);
                const std::string diff = run.Check();
                if (!diff.empty()) {
                    ADD_FAILURE() << "after step " << i + 1 << ": " << diff << "\nsteps: " << run.Log;
                    break;
                }
            }
        }
    }
}


// The faults the sessions found, and those reported by users, as fixed
// steps.  Each case also states what the file holds afterwards (rowid:
// Title|Num of the rows it names, and how many rows there are), the record
// the data set stands on and its state.  The starting rows are K C H A F M
// B E L D G J with Num 1 to 12 and rowids 1 to 12.
TEST(UxDBGridFileEdit, FixedSessions)
{
    struct Case {
        const char* name;
        int shape;
        const char* steps;
        std::vector<std::pair<int64_t, const char*>> rows;
        std::size_t rowCount;
        int recNo;
        db::TDataSetState state;
    } cases[] = {
        // Text typed into record 7 and Up, Up: only record 7 takes it; the
        // record above is neither changed nor left in edit.
        {"typed-then-up", 1, "Click(7) Type(QQQ) Up Up", {{6, "M|6"}, {7, "QQQ|7"}}, 12, 5, db::TDataSetState::dsBrowse},
        {"typed-on-append-then-up", 0, "Ctrl+End Down Type(QQ) Up Up", {{12, "J|12"}, {13, "QQ|<null>"}}, 13, 11,
         db::TDataSetState::dsBrowse},
        // Esc takes the typing back, a second Esc cancels the append: Up
        // then writes nothing and stands on the last record.
        {"esc-esc-on-append", 0, "Ctrl+End Down Type(ABC) Esc Esc Up", {{12, "J|12"}}, 12, 11, db::TDataSetState::dsBrowse},
        {"esc-once-on-append-then-up", 0, "Ctrl+End Down Type(ABC) Esc Up", {{12, "J|12"}}, 12, 12,
         db::TDataSetState::dsBrowse},
        // Esc after changing an existing record, in the editor or after
        // leaving the cell: the record is as stored and browsing.
        {"esc-in-editor", 2, "Click(3) Type(Z) Esc", {{3, "H|3"}}, 12, 3, db::TDataSetState::dsBrowse},
        {"esc-after-leaving-the-cell", 3, "Click(3) Type(Z) Tab Esc Down", {{3, "H|3"}}, 12, 4,
         db::TDataSetState::dsBrowse},
        // Esc takes back only the typing of the open editor.
        {"esc-keeps-earlier-cells", 0, "Click(3) Type(Z) Tab Type(77) Esc Enter", {{3, "Z|3"}}, 12, 3,
         db::TDataSetState::dsBrowse},
        // Insert inserts a record at the current one.
        {"insert", 2, "Click(4) Insert Type(N) Up", {{13, "N|<null>"}}, 13, 3, db::TDataSetState::dsBrowse},
        // Up from an appended record nobody changed only drops it.
        {"up-from-untouched-append", 0, "Ctrl+End Down Up", {{12, "J|12"}}, 12, 12, db::TDataSetState::dsBrowse},
        // Down on it keeps it; a second Down too.
        {"down-on-untouched-append", 0, "Ctrl+End Down Down Down", {{12, "J|12"}}, 12, 13, db::TDataSetState::dsInsert},
        // Enter typed in the editor posts (PostOnEnterKey).
        {"enter-in-editor", 1, "Click(2) Type(X) Enter", {{2, "X|2"}}, 12, 2, db::TDataSetState::dsBrowse},
        // A click while a new record nobody changed is pending reaches the
        // record clicked, not one beside it.
        {"click-from-untouched-insert", 0, "Click(2) Insert Click(6)", {}, 12, 5, db::TDataSetState::dsBrowse},
        {"tab-from-untouched-insert", 0, "Click(2) Insert Tab Tab", {}, 12, 2, db::TDataSetState::dsBrowse},
        // A wheel turn drops the typing with the record's edit; the text
        // does not follow into the record the wheel reaches.
        {"wheel-after-typing", 2, "Click(3) Type(Z) WheelDown Up", {{3, "H|3"}, {5, "F|5"}, {4, "A|4"}}, 12, 4,
         db::TDataSetState::dsBrowse},
        // An indexed, keyed table: the record edited is the row changed,
        // also after sorting by title.
        {"sorted-keyed-indexed", 3, "SortByTitle Ctrl+Home Click(2) Tab Type(99) Enter", {{7, "B|99"}, {2, "C|2"}}, 12, 2,
         db::TDataSetState::dsBrowse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGridEditRun run(tectest::TableShapes[c.shape], std::string("uxdbgrid-fixed-") + c.name);
        EXPECT_EQ(Replay(run, c.steps), "");
        const auto rows = tectest::ReadFileRows(run.File);
        EXPECT_EQ(rows.size(), c.rowCount);
        for (const auto& [id, text] : c.rows) {
            auto it = rows.find(id);
            EXPECT_EQ(it == rows.end() ? "<missing>" : tectest::RowText(it->second), text) << "row " << id;
        }
        EXPECT_EQ(run.Table->RecNo(), c.recNo);
        EXPECT_EQ(run.Table->State(), c.state);
    }
}
