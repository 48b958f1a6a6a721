// A plain model of a table edited through a data-aware grid, for the
// model-based tests of the grids over an SQLite file: the records in the
// order the data set shows them (and in their stored order), the record
// being edited or inserted, the text typed into a cell, and the rows the
// file holds.  A driver applies a user's step to the grid and the same step
// to the model, then compares data set, grid and file with it.
//
// The table is T (Title TEXT, Num INTEGER), optionally with an INTEGER
// PRIMARY KEY Id first (which the model keeps equal to the rowid) and an
// index on Title.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "platform/db/DataSet.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"

namespace tectest {

struct TTableShape {
    const char* Name;
    bool Keyed;    // Id INTEGER PRIMARY KEY
    bool Indexed;  // an index on Title, which orders a bare rowid query
};

inline const TTableShape TableShapes[] = {
    {"plain", false, false}, {"indexed", false, true}, {"keyed", true, false}, {"keyed-indexed", true, true}};

struct TEditRow {
    std::optional<std::string> Title;
    std::optional<int64_t> Num;
    bool operator==(const TEditRow&) const = default;
};

inline std::string RowText(const TEditRow& r)
{
    return (r.Title ? *r.Title : "<null>") + "|" + (r.Num ? std::to_string(*r.Num) : "<null>");
}

// The starting rows: titles out of order, so that an index on Title gives
// another order than the rowids.
inline std::vector<TEditRow> StartingRows()
{
    std::vector<TEditRow> rows;
    const char* titles[] = {"K", "C", "H", "A", "F", "M", "B", "E", "L", "D", "G", "J"};
    for (int i = 0; i < 12; ++i) rows.push_back({std::string(titles[i]), int64_t(i + 1)});
    return rows;
}

inline std::string MakeTableFile(const TTableShape& shape, const std::string& test)
{
    const std::string file = (ScratchDir(test + "-" + shape.Name) / "t.db").string();
    std::string sql = shape.Keyed ? "CREATE TABLE T (Id INTEGER PRIMARY KEY, Title TEXT, Num INTEGER);"
                                  : "CREATE TABLE T (Title TEXT, Num INTEGER);";
    if (shape.Indexed) sql += "CREATE INDEX ByTitle ON T (Title);";
    for (const TEditRow& r : StartingRows())
        sql += "INSERT INTO T (Title, Num) VALUES ('" + *r.Title + "', " + std::to_string(*r.Num) + ");";
    db::ExecuteSQLiteScript(file, sql);
    return file;
}

// The rows of the file, rowid -> values, read through a connection of
// their own.
inline std::map<int64_t, TEditRow> ReadFileRows(const std::string& file)
{
    db::TSQLiteQuery q;
    q.SetDatabaseFile(file);
    q.SQL().Add("SELECT rowid AS R, Title, Num FROM T ORDER BY rowid");
    q.Open();
    std::map<int64_t, TEditRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        TEditRow r;
        if (!q.FieldByName("Title")->IsNull()) r.Title = q.FieldByName("Title")->AsString();
        if (!q.FieldByName("Num")->IsNull()) r.Num = q.FieldByName("Num")->AsLargeInt();
        rows[q.FieldByName("R")->AsLargeInt()] = r;
    }
    return rows;
}

inline std::string RowsText(const std::map<int64_t, TEditRow>& rows)
{
    std::string out;
    for (const auto& [id, r] : rows) out += std::to_string(id) + ":" + RowText(r) + " ";
    return out;
}

class TTableEditModel {
public:
    enum class TState { Browse, Edit, Insert };
    struct TRecord {
        int64_t RowId = 0;  // 0: not in the file yet
        TEditRow Values;
    };
    using PRecord = std::shared_ptr<TRecord>;

    // The columns of the grid: 0 Title, 1 Num.
    static constexpr int ColumnCount = 2;

    explicit TTableEditModel(const std::vector<TEditRow>& rows)
    {
        int64_t id = 0;
        for (const TEditRow& r : rows) {
            auto rec = std::make_shared<TRecord>(TRecord{++id, r});
            Natural.push_back(rec);
            File[id] = r;
        }
        Display = Natural;
        Cursor = Display.empty() ? -1 : 0;
    }

    std::vector<PRecord> Natural;  // stored order
    std::vector<PRecord> Display;  // the data set's order
    std::map<int64_t, TEditRow> File;
    int Cursor = -1;
    TState State = TState::Browse;
    bool Modified = false;
    bool Appended = false;  // the new record was appended at the end (Eof)
    TEditRow Saved;  // the values before Edit
    int Sort = 0;    // 1 ascending, -1 descending by Title
    int Col = 0;
    // Typing in the editor since it last read its cell.
    bool Typed = false;
    std::string Text;
    struct {
        std::optional<std::string> Title;
        std::optional<int64_t> Num;
        bool Browsing = true;
        bool Modified = false;
        int Col = 0;
    } TypingStart;

    PRecord Current() const { return Cursor >= 0 && Cursor < static_cast<int>(Display.size()) ? Display[Cursor] : nullptr; }
    bool Editing() const { return State != TState::Browse; }

    static std::string FieldText(const TEditRow& r, int col)
    {
        if (col == 0) return r.Title.value_or("");
        return r.Num ? std::to_string(*r.Num) : "";
    }

    // --- the data set's operations -------------------------------------
    // CheckBrowseMode: an untouched new record goes, anything else posts.
    void EndEdit()
    {
        if (!Editing()) return;
        if (State == TState::Insert && !Modified) Remove();
        else Post();
        Typed = false;
    }
    // Returns whether the move ran into the end (Eof).
    bool MoveBy(int distance)
    {
        const bool dropsNew = State == TState::Insert && !Modified;
        const int newAt = Cursor;
        EndEdit();
        if (dropsNew && distance != 0) distance = (distance > 0 ? newAt + distance - 1 : newAt + distance) - Cursor;
        const int n = static_cast<int>(Display.size());
        if (n == 0) return true;
        const int target = Cursor + distance;
        SetCursor(std::clamp(target, 0, n - 1));
        return distance > 0 && target >= n;
    }
    void First()
    {
        EndEdit();
        if (!Display.empty()) SetCursor(0);
    }
    void Last()
    {
        EndEdit();
        if (!Display.empty()) SetCursor(static_cast<int>(Display.size()) - 1);
    }
    void GoTo(const PRecord& rec)
    {
        EndEdit();
        auto it = std::find(Display.begin(), Display.end(), rec);
        if (it != Display.end()) SetCursor(static_cast<int>(it - Display.begin()));
    }
    void Append()
    {
        EndEdit();
        auto rec = std::make_shared<TRecord>();
        Natural.push_back(rec);
        Display.push_back(rec);
        Cursor = static_cast<int>(Display.size()) - 1;
        State = TState::Insert;
        Modified = false;
        Appended = true;
        Typed = false;
    }
    void Insert()
    {
        EndEdit();
        const int at = Cursor < 0 ? static_cast<int>(Display.size()) : Cursor;
        auto rec = std::make_shared<TRecord>();
        if (at < static_cast<int>(Display.size()))
            Natural.insert(std::find(Natural.begin(), Natural.end(), Display[at]), rec);
        else
            Natural.push_back(rec);
        Display.insert(Display.begin() + at, rec);
        Cursor = at;
        State = TState::Insert;
        Modified = false;
        Appended = false;
        Typed = false;
    }
    void Edit()
    {
        if (Editing()) return;
        if (Display.empty()) {
            Append();
            return;
        }
        Saved = Current()->Values;
        State = TState::Edit;
        Modified = false;
    }
    void Cancel()
    {
        if (State == TState::Edit) {
            Current()->Values = Saved;
            State = TState::Browse;
            Modified = false;
        } else if (State == TState::Insert) {
            Remove();
        }
        Typed = false;
    }
    void Delete()
    {
        if (State == TState::Insert) {
            Cancel();
            return;
        }
        if (Display.empty()) return;
        if (State == TState::Edit) Current()->Values = Saved;
        const PRecord rec = Current();
        if (rec->RowId) File.erase(rec->RowId);
        Remove();
        Typed = false;
    }
    void SortByTitle(int direction)
    {
        EndEdit();
        Sort = direction;
        Resort();
    }
    // The first record (in the data set's order) with this title; the
    // current one when it has it.
    void Locate(const std::string& title)
    {
        EndEdit();
        if (Current() && Current()->Values.Title == title) return;
        for (std::size_t i = 0; i < Display.size(); ++i)
            if (Display[i]->Values.Title == title) {
                SetCursor(static_cast<int>(i));
                return;
            }
    }

    // --- the editor -------------------------------------------------------
    // One character typed into the current cell: the editor's first change
    // replaces its text, later ones add to it; a text that differs from the
    // field's goes into the field (putting the record into editing).
    void Type(char ch)
    {
        if (!Typed) {
            PRecord rec = Current();
            TypingStart.Title = rec ? rec->Values.Title : std::nullopt;
            TypingStart.Num = rec ? rec->Values.Num : std::nullopt;
            TypingStart.Browsing = !Editing();
            TypingStart.Modified = Modified;
            TypingStart.Col = Col;
            Text.clear();
            Typed = true;
        }
        Text += ch;
        PRecord rec = Current();
        if (rec && FieldText(rec->Values, Col) == Text) return;
        Edit();
        rec = Current();
        if (Col == 0) rec->Values.Title = Text;
        else rec->Values.Num = std::stoll(Text);
        Modified = true;
    }
    // Escape: typing since the editor opened is taken back; otherwise the
    // record's edit or insert is cancelled.
    void Escape(bool editorShown)
    {
        if (editorShown && Typed) {
            if (Editing()) {
                if (TypingStart.Browsing) {
                    Cancel();
                } else {
                    if (TypingStart.Col == 0) Current()->Values.Title = TypingStart.Title;
                    else Current()->Values.Num = TypingStart.Num;
                    Modified = TypingStart.Modified;
                }
            }
        } else {
            Cancel();
        }
        Typed = false;
    }

private:
    // Another record: the editor reads its cell anew.
    void SetCursor(int at)
    {
        if (at != Cursor) Typed = false;
        Cursor = at;
    }
    void Remove()
    {
        const PRecord rec = Current();
        Display.erase(Display.begin() + Cursor);
        Natural.erase(std::find(Natural.begin(), Natural.end(), rec));
        State = TState::Browse;
        Modified = false;
        Cursor = Display.empty() ? -1 : std::min(Cursor, static_cast<int>(Display.size()) - 1);
    }
    void Post()
    {
        const PRecord rec = Current();
        if (!rec->RowId) rec->RowId = File.empty() ? 1 : File.rbegin()->first + 1;
        File[rec->RowId] = rec->Values;
        State = TState::Browse;
        Modified = false;
        if (Sort != 0) Resort();
    }
    // Stable, by title: null first, then texts byte by byte.
    void Resort()
    {
        const PRecord cur = Current();
        Display = Natural;
        auto less = [](const PRecord& a, const PRecord& b) {
            if (!a->Values.Title || !b->Values.Title) return !a->Values.Title && b->Values.Title;
            return *a->Values.Title < *b->Values.Title;
        };
        if (Sort > 0) std::stable_sort(Display.begin(), Display.end(), less);
        else std::stable_sort(Display.begin(), Display.end(), [&](const PRecord& a, const PRecord& b) { return less(b, a); });
        auto it = std::find(Display.begin(), Display.end(), cur);
        Cursor = it == Display.end() ? (Display.empty() ? -1 : 0) : static_cast<int>(it - Display.begin());
    }
};

// Reads every record of a data set without moving it (through a data link
// whose window holds them all) and compares them with the model; also the
// state, the position and, for a keyed table, that each stored record's Id
// is its rowid.  Returns "" when they agree, else what differs.
class TRecordReader : public db::TDataLink {
public:
    explicit TRecordReader(db::TDataSource* source)
    {
        SetDataSource(source);
        SetBufferCount(100000);
    }
    ~TRecordReader() override { SetDataSource(nullptr); }

    std::string Compare(const TTableEditModel& model, bool keyed)
    {
        db::TDataSet* ds = DataSet();
        std::string out;
        const auto state = ds->State() == db::TDataSetState::dsEdit     ? TTableEditModel::TState::Edit
                           : ds->State() == db::TDataSetState::dsInsert ? TTableEditModel::TState::Insert
                                                                         : TTableEditModel::TState::Browse;
        if (state != model.State) out += "state " + std::to_string(int(state)) + " expected " + std::to_string(int(model.State)) + "; ";
        if (ds->RecordCount() != static_cast<int>(model.Display.size()))
            out += "records " + std::to_string(ds->RecordCount()) + " expected " + std::to_string(model.Display.size()) + "; ";
        if (ds->RecNo() != model.Cursor + 1)
            out += "record number " + std::to_string(ds->RecNo()) + " expected " + std::to_string(model.Cursor + 1) + "; ";
        if (!out.empty()) return out;
        const int current = ActiveRecord();
        for (int i = 0; i < RecordCount(); ++i) {
            SetActiveRecord(i);
            TEditRow r;
            if (!ds->FieldByName("Title")->IsNull()) r.Title = ds->FieldByName("Title")->AsString();
            if (!ds->FieldByName("Num")->IsNull()) r.Num = ds->FieldByName("Num")->AsLargeInt();
            const auto& rec = model.Display[static_cast<std::size_t>(i)];
            if (!(r == rec->Values)) out += "record " + std::to_string(i + 1) + " " + RowText(r) + " expected " + RowText(rec->Values) + "; ";
            if (keyed && rec->RowId && ds->FieldByName("Id")->AsLargeInt() != rec->RowId)
                out += "record " + std::to_string(i + 1) + " Id " + ds->FieldByName("Id")->AsString() + " expected " +
                       std::to_string(rec->RowId) + "; ";
        }
        SetActiveRecord(current);
        return out;
    }
};

} // namespace tectest
