// The helpers of the data-aware grids with a caller's event or a subclass's
// step raising on its 1st, 2nd, ... call: a storage reading and writing an
// object, a form's placement saved and restored, the record search helper,
// the lookup list and its pop-up, and the grid's title clicks, double
// clicks, column sizing and column dialog.  After each fault: it reached
// the caller (or the application's handler, for a window message), the
// component, its storage and its data sets are as before or as after, the
// operation works again and fires the event again, painting works and
// destruction is clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxDBUtils.h"
#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxMemAppStorage.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ScopeGuard.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
#include "FailureInjectionCases.h"

namespace failure_injection_helpers_test {

using namespace dbgrids;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// ADD_FAILURE records the problem without stopping the test, so RunCases goes on to the remaining
// cases after one of them reports something.
void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

// The names of a six-record data set, in its order, with the cursor's
// record, the data set's state and its controls: what a search or a pick
// may move and must give back.
std::string DataState(db::TDataSet* data)
{
    // The state number and the controls flag come first, so a data set left in edit or with its
    // controls still disabled differs from a clean one even when its records match.
    std::string s = "state " + std::to_string(static_cast<int>(data->State())) + " controls " +
                    (data->ControlsDisabled() ? "disabled" : "enabled");
    // A closed data set has no cursor and no records to list, so only the state and the controls
    // flag are shown.
    if (!data->Active()) return s + " closed";
    // The record number is shown. The bookmark taken next is what actually brings the cursor back
    // after the walk.
    const int current = data->RecNo();
    s += " record " + std::to_string(current) + ":";
    const db::TBookmark mark = data->GetBookmark();
    // Controls are disabled only after their flag has been read above, so the string shows the
    // caller's setting. The walk then happens without attached grids or lists following the
    // cursor.
    data->DisableControls();
    data->First();
    // The first and last fields give pairs such as 2=fig, K1=annular or Tolmira=K1, depending on
    // the data set.
    for (; !data->Eof(); data->Next())
        s += " " + data->Fields(0)->AsString() + "=" + data->Fields(data->FieldCount() - 1)->AsString();
    // Going back to the bookmark leaves the cursor where it was, so reading the state never moves
    // a record the operation under test depends on.
    data->GotoBookmark(mark);
    // Pairs with the DisableControls above.
    data->EnableControls();
    return s;
}

// -- the storage: an object written and read with names translated and
//    values encrypted

class TNote : public rtl::TPersistent {
    // RTL_CLASS and the RTL_PUBLISHED block below give the storage the three properties it writes
    // and reads by name.
    RTL_CLASS(TNote, rtl::TPersistent)
public:
    std::string Caption() const { return FCaption; }
    void SetCaption(std::string v) { FCaption = std::move(v); }
    std::string Place() const { return FPlace; }
    void SetPlace(std::string v) { FPlace = std::move(v); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    // Sets the fields directly rather than through the setters the storage calls.
    void Fill(const std::string& caption, const std::string& place, int width)
    {
        FCaption = caption;
        FPlace = place;
        FWidth = width;
    }
    // Joins the three values with bars, for example "moon|north|120", so one string comparison
    // checks the whole object.
    std::string Text() const { return FCaption + "|" + FPlace + "|" + std::to_string(FWidth); }

private:
    std::string FCaption, FPlace;
    int FWidth = 0;
};

// Caption, Place and Width are the names StorageRig::State looks up under \N.
RTL_PUBLISHED(TNote)
{
    c.Property("Caption", &TNote::Caption, &TNote::SetCaption);
    c.Property("Place", &TNote::Place, &TNote::SetPlace);
    c.Property("Width", &TNote::Width, &TNote::SetWidth);
}

// A memory storage with value encryption enabled, and an object whose values a write stores and a
// failed read must leave alone.
struct StorageRig {
    TUxMemAppStorage storage{nullptr};
    TNote held;
    StorageRig()
    {
        // Enabling this makes the encrypt and decrypt events apply to property values, which is
        // what the crypt cases drive.
        storage.EnablePropertyValueCrypt();
        // Held starts as "moon|north|120". A read that completes replaces these values, and the
        // read case's undo puts them back.
        held.Fill("moon", "north", 120);
    }
    std::string State()
    {
        std::string s = "held " + held.Text() + " stored";
        // The raw stored texts for the object's three properties, as they sit in the storage
        // (reversed, when written through the crypt).
        for (const char* name : {"Caption", "Place", "Width"}) s += " " + storage.RawText(std::string("\\N\\") + name);
        s += " list";
        // Item2 is included because the older list in the list case has three items, and the write
        // over it must delete the third.
        for (const char* name : {"Count", "Item0", "Item1", "Item2"}) s += " " + storage.RawText(std::string("\\L\\") + name);
        return s;
    }
};

// The encryption reverses the text: a value read back through the wrong
// step would show.
void Reverse(std::string& v) { v.assign(v.rbegin(), v.rend()); }

// Writes (an object written) or reads (an object read back).
std::vector<TInjectionCase<StorageRig>> StorageCases(bool writing)
{
    using Arm = std::function<void(StorageRig&, TFaultPlan&)>;
    // Each entry pairs an event name with an arm that installs a handler calling the plan's Hit.
    const std::pair<const char*, Arm> events[] = {
        {"OnTranslatePropertyName",
         [](StorageRig& r, TFaultPlan& p) {
             // The translation handler leaves the name as it is and only counts its call.
             r.storage.OnTranslatePropertyName = [&p](auto&&, auto&&, std::string&, bool) { p.Hit(); };
         }},
        {"OnEncryptPropertyValue",
         [](StorageRig& r, TFaultPlan& p) {
             // Hit comes before Reverse, so on the call that raises, the value is left unreversed.
             r.storage.OnEncryptPropertyValue = [&p](std::string& v) {
                 p.Hit();
                 Reverse(v);
             };
         }},
        {"OnDecryptPropertyValue",
         [](StorageRig& r, TFaultPlan& p) {
             r.storage.OnDecryptPropertyValue = [&p](std::string& v) {
                 p.Hit();
                 Reverse(v);
             };
         }},
    };
    // Both crypt events are set in every rig: the one not injected only
    // reverses.
    auto crypt = [](StorageRig& r) {
        // Plain reversal both ways, so text written and read back through the crypt comes out
        // unchanged.
        r.storage.OnEncryptPropertyValue = Reverse;
        r.storage.OnDecryptPropertyValue = Reverse;
    };
    std::vector<TInjectionCase<StorageRig>> cases;
    for (const auto& [event, arm] : events) {
        // Crypt runs first, so the injected event's handler replaces the plain Reverse that crypt
        // set for that event.
        auto armBoth = [arm, crypt](StorageRig& r, TFaultPlan& p) {
            crypt(r);
            arm(r, p);
        };
        if (writing) {
            // Writes are driven only through the translation and encryption events; decryption
            // gets no write case.
            if (std::string(event) == "OnDecryptPropertyValue") continue;
            // The undo deletes \N, which takes the storage back to empty, the state it was in
            // before the write.
            cases.push_back(tectest::MakeCase<StorageRig>(
                "TUxCustomAppStorage", event, "write an object", armBoth,
                [](StorageRig& r) { r.storage.WritePersistent("\\N", &r.held); },
                [](StorageRig& r) { r.storage.DeleteSubTree("\\N"); }));
            // The list case exists only for the encryption event, on top of the object write.
            if (std::string(event) == "OnEncryptPropertyValue") {
                // A list written over a longer one: its items, the old
                // items past them deleted, its count.
                auto list = tectest::MakeCase<StorageRig>(
                    "TUxCustomAppStorage", event, "write a list over a longer one", armBoth,
                    [](StorageRig& r) {
                        rtl::TStringList lines;
                        lines.Add("umbra");
                        lines.Add("corona");
                        // Two items are written over the three stored in Make, so the write must
                        // also delete the old Item2.
                        r.storage.WriteStringList("\\L", &lines);
                    },
                    nullptr);
                // Make replaces the default rig. The crypt is set before the older list is
                // written, so that list's items are stored reversed, as the new ones will be.
                list.Make = [crypt] {
                    auto r = std::make_unique<StorageRig>();
                    crypt(*r);
                    rtl::TStringList old;
                    for (const char* line : {"first", "second", "third"}) old.Add(line);
                    r->storage.WriteStringList("\\L", &old);
                    return r;
                };
                cases.push_back(std::move(list));
            }
            continue;
        }
        // A successful read turns held into "sun|south|300", so the undo refills it with the moon
        // values.
        auto read = tectest::MakeCase<StorageRig>(
            "TUxCustomAppStorage", event, "read an object", armBoth,
            [](StorageRig& r) { r.storage.ReadPersistent("\\N", &r.held); },
            [](StorageRig& r) { r.held.Fill("moon", "north", 120); });
        // The stored note differs from held, so a read that completes shows up in the state, and
        // one that stops early can be told apart.
        read.Make = [crypt] {
            auto r = std::make_unique<StorageRig>();
            TNote stored;
            stored.Fill("sun", "south", 300);
            crypt(*r);
            // Written with the crypt on, so the stored texts are reversed and the read's
            // decryption turns them back.
            r->storage.WritePersistent("\\N", &stored);
            return r;
        };
        cases.push_back(std::move(read));
    }
    return cases;
}

// -- the form's placement and a linked component's settings

struct PlacementRig;

// Each override runs the base step first and then calls Hit when Step names it, so the raise comes
// after the step has done its own work.
class THookedPlacement : public TUxFormPlacement {
public:
    using TUxFormPlacement::TUxFormPlacement;
    // Null means no fault. The arm sets this and Step for the single step a case injects.
    TFaultPlan* Plan = nullptr;
    std::string Step;

protected:
    void SaveWindowState() override
    {
        TUxFormPlacement::SaveWindowState();
        Hit("SaveWindowState");
    }
    void RestoreWindowState() override
    {
        TUxFormPlacement::RestoreWindowState();
        Hit("RestoreWindowState");
    }
    void DoSavePlacement() override
    {
        TUxFormPlacement::DoSavePlacement();
        Hit("DoSavePlacement");
    }
    void DoRestorePlacement() override
    {
        TUxFormPlacement::DoRestorePlacement();
        Hit("DoRestorePlacement");
    }

private:
    void Hit(const char* step)
    {
        // Only the step named by the case counts calls, so the other steps run normally.
        if (Plan && Step == step) Plan->Hit();
    }
};

// The same hook for the linked component's save and load steps, raising after the base step has
// done its work.
class THookedLink : public TUxIniLink {
public:
    TFaultPlan* Plan = nullptr;
    std::string Step;

protected:
    void SaveSettings() override
    {
        TUxIniLink::SaveSettings();
        if (Plan && Step == "SaveSettings") Plan->Hit();
    }
    void LoadSettings() override
    {
        TUxIniLink::LoadSettings();
        if (Plan && Step == "LoadSettings") Plan->Hit();
    }
};

// A named form at 10,20 whose placement, and a linked zoom setting, are saved to and restored from
// a memory storage.
struct PlacementRig {
    gui::TForm form{nullptr};
    TUxMemAppStorage storage{nullptr};
    THookedPlacement* placement;
    THookedLink link;
    // The link's own setting. Its default handlers below write it as Zoom and read it back.
    std::string zoom = "2";
    PlacementRig()
    {
        form.SetName("Chart");
        form.SetPosition(gui::TPosition::poDesigned);
        form.SetBounds(10, 20, 300, 200);
        placement = new THookedPlacement(&form);
        placement->SetAppStorage(&storage);
        // State and the save case's undo look under \Chart, the name given to the form above.
        placement->SetAppStoragePath("%FORM_NAME%");
        // The link saves and loads through the placement, so its Zoom value ends up in the
        // placement's section.
        link.SetStorage(placement);
        link.OnSave = [this](rtl::TObject*) { placement->WriteString("Zoom", zoom); };
        // "?" is what zoom becomes if no Zoom value is stored.
        link.OnLoad = [this](rtl::TObject*) { zoom = placement->ReadString("Zoom", "?"); };
    }
    std::string State()
    {
        const gui::TRect b = form.BoundsRect();
        // The state covers the placement's saved and restored flags, the form's bounds, the zoom,
        // and the raw stored values of the section.
        std::string s = "saved " + std::to_string(placement->Saved()) + " restored " +
                        std::to_string(placement->Restored()) + " form " + std::to_string(b.Left) + "," +
                        std::to_string(b.Top) + "," + std::to_string(b.Right) + "," + std::to_string(b.Bottom) +
                        " zoom " + zoom + " stored";
        for (const char* name : {"FormVersion", "ShowCmd", "PixelsPerInch", "NormPos", "Zoom"})
            s += " " + storage.RawText(std::string("\\Chart\\") + name);
        return s;
    }
};

// An event of the placement or the link: an event handler or a step.
struct PlacementEvent {
    // Class and Event name the pair the case drives. Saving picks whether it belongs with the save
    // cases or the restore cases.
    const char* Class;
    const char* Event;
    bool Saving;
    std::function<void(PlacementRig&, TFaultPlan&)> Arm;
};

// The saving events (saving) or the restoring ones.
std::vector<TInjectionCase<PlacementRig>> PlacementCases(bool saving)
{
    // Arms a placement step: the hooked override raises after the base step on the call the plan
    // picks.
    auto step = [](const char* name) {
        return [name](PlacementRig& r, TFaultPlan& p) {
            r.placement->Plan = &p;
            r.placement->Step = name;
        };
    };
    // The same for the link's SaveSettings or LoadSettings.
    auto linkStep = [](const char* name) {
        return [name](PlacementRig& r, TFaultPlan& p) {
            r.link.Plan = &p;
            r.link.Step = name;
        };
    };
    const PlacementEvent events[] = {
        {"TUxFormPlacement", "OnSavePlacement", true,
         [](PlacementRig& r, TFaultPlan& p) {
             // The handler writes a value of its own before Hit, so the raise arrives with that
             // write already made.
             r.placement->OnSavePlacement = [&r, &p](rtl::TObject*) {
                 r.placement->WriteString("Note", "kept");
                 p.Hit();
             };
         }},
        {"TUxFormPlacement", "DoSavePlacement", true, step("DoSavePlacement")},
        {"TUxFormPlacement", "SaveWindowState", true, step("SaveWindowState")},
        {"TUxIniLink", "OnSave", true,
         [](PlacementRig& r, TFaultPlan& p) {
             r.link.OnSave = [&r, &p](rtl::TObject*) {
                 // Does what the rig's default save handler does, then counts the call.
                 r.placement->WriteString("Zoom", r.zoom);
                 p.Hit();
             };
         }},
        {"TUxIniLink", "SaveSettings", true, linkStep("SaveSettings")},
        {"TUxFormPlacement", "OnRestorePlacement", false,
         [](PlacementRig& r, TFaultPlan& p) { r.placement->OnRestorePlacement = p.Handler(); }},
        {"TUxFormPlacement", "DoRestorePlacement", false, step("DoRestorePlacement")},
        {"TUxFormPlacement", "RestoreWindowState", false, step("RestoreWindowState")},
        {"TUxIniLink", "OnLoad", false,
         [](PlacementRig& r, TFaultPlan& p) {
             r.link.OnLoad = [&r, &p](rtl::TObject*) {
                 // Zoom is loaded before Hit, so on the raising call the value has already been
                 // read.
                 r.zoom = r.placement->ReadString("Zoom", "?");
                 p.Hit();
             };
         }},
        {"TUxIniLink", "LoadSettings", false, linkStep("LoadSettings")},
    };
    std::vector<TInjectionCase<PlacementRig>> cases;
    for (const auto& e : events) {
        // Events of the other direction are left to the other call of this function.
        if (e.Saving != saving) continue;
        if (e.Saving) {
            // Undo deletes the whole \Chart section, the state before any save.
            cases.push_back(tectest::MakeCase<PlacementRig>(
                e.Class, e.Event, "save the placement", e.Arm,
                [](PlacementRig& r) { r.placement->SaveFormPlacement(); },
                [](PlacementRig& r) { r.storage.DeleteSubTree("\\Chart"); }));
            continue;
        }
        // Undo puts the form back at 50,60 and the zoom back to "1", the state Make leaves before
        // the restore.
        auto c = tectest::MakeCase<PlacementRig>(
            e.Class, e.Event, "restore the placement", e.Arm,
            [](PlacementRig& r) { r.placement->RestoreFormPlacement(); },
            [](PlacementRig& r) {
                r.form.SetBounds(50, 60, 200, 150);
                r.zoom = "1";
            });
        // Saved at 10,20 with zoom 2; the form then moved and zoomed out.
        c.Make = [] {
            auto r = std::make_unique<PlacementRig>();
            // Saves at the constructor's bounds with zoom "2". A completed restore must bring
            // these back.
            r->placement->SaveFormPlacement();
            r->form.SetBounds(50, 60, 200, 150);
            r->zoom = "1";
            return r;
        };
        cases.push_back(std::move(c));
    }
    // After every placement case the form is painted to an image, checking that painting still
    // works.
    for (auto& c : cases) c.Paint = [](PlacementRig& r) { r.form.GetImage(); };
    return cases;
}

// -- the record search helper, each of its steps replaced by a subclass
//    that does the step and then raises

class THookedLocate : public TUxLocateObject {
public:
    // Null plan means no fault; Step names the one step that raises.
    TFaultPlan* Plan = nullptr;
    std::string Step;
    // ByKey is UseKey's answer. Filterable false makes FilterApplicable answer false whatever the
    // base says, which sends the search to a scan.
    bool ByKey = false, Filterable = true;

protected:
    void CheckFieldType(db::TField* field) override
    {
        TUxLocateObject::CheckFieldType(field);
        Hit("CheckFieldType");
    }
    void DataSetChanging() override
    {
        TUxLocateObject::DataSetChanging();
        Hit("DataSetChanging");
    }
    bool LocateFilter() override
    {
        const bool found = TUxLocateObject::LocateFilter();
        Hit("LocateFilter");
        return found;
    }
    // A key search of its own: the scan from the first record.
    bool FindByKey() override
    {
        // Calls the base LocateFull, not a base key search.
        const bool found = TUxLocateObject::LocateFull();
        Hit("FindByKey");
        return found;
    }
    bool LocateFull() override
    {
        const bool found = TUxLocateObject::LocateFull();
        Hit("LocateFull");
        return found;
    }
    bool UseKey() override
    {
        // UseKey does not call the base: it counts the call and returns ByKey.
        Hit("UseKey");
        return ByKey;
    }
    bool FilterApplicable() override
    {
        // The base is asked first, so its own check runs even when Filterable turns the answer to
        // false.
        const bool applicable = TUxLocateObject::FilterApplicable() && Filterable;
        Hit("FilterApplicable");
        return applicable;
    }

private:
    void Hit(const char* step)
    {
        // Only the step named by the case counts calls.
        if (Plan && Step == step) Plan->Hit();
    }
};

// Two six-record data sets and a search helper that starts on the first one, at record 2.
struct LocateRig {
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    db::TMemDataSet* other;
    THookedLocate locate;
    bool found = false;
    LocateRig()
    {
        // The tags make every name unique to its data set, for example "Akiwi" against "Bkiwi".
        data = MakeData("A");
        other = MakeData("B");
        locate.SetDataSet(data);
        // Record 2 (fig) is where a search that finds nothing, or fails, must leave the cursor.
        data->SetRecNo(2);
    }
    db::TMemDataSet* MakeData(const std::string& tag)
    {
        auto* d = new db::TMemDataSet(&form);
        d->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        d->AddFieldDef("Name", db::TFieldType::ftString, 20);
        const char* names[] = {"pear", "fig", "apple", "kiwi", "date", "lime"};
        for (int i = 0; i < 6; ++i) d->AppendRecord({int64_t(i + 1), tag + names[i]});
        d->Open();
        return d;
    }
    std::string State()
    {
        // Shows which data set the helper is on, the last result, and the first data set's records
        // and cursor.
        return std::string("on ") + (locate.DataSet() == data ? "A" : locate.DataSet() == other ? "B" : "none") +
               " found " + std::to_string(found) + " " + DataState(data);
    }
};

std::vector<TInjectionCase<LocateRig>> LocateCases()
{
    struct Step {
        const char* Name;
        const char* Operation;
        // ByKey and Filterable choose the path. For example, "find kiwi by a scan" sets Filterable
        // to false, so FilterApplicable answers false.
        bool ByKey, Filterable;
        const char* Field;
        const char* Value;
    };
    // kiwi is record 4 (a search moves there), "zz" is nowhere (a search
    // goes back to record 2); the number field asks CheckFieldType.
    const Step steps[] = {
        {"UseKey", "find kiwi", false, true, "Name", "Akiwi"},
        {"FilterApplicable", "find kiwi", false, true, "Name", "Akiwi"},
        {"LocateFilter", "find kiwi", false, true, "Name", "Akiwi"},
        {"LocateFilter", "find nothing", false, true, "Name", "Azz"},
        {"FindByKey", "find kiwi by key", true, true, "Name", "Akiwi"},
        {"FindByKey", "find nothing by key", true, true, "Name", "Azz"},
        {"LocateFull", "find kiwi by a scan", false, false, "Name", "Akiwi"},
        {"LocateFull", "find nothing by a scan", false, false, "Name", "Azz"},
        {"CheckFieldType", "find number 4", false, true, "CatNo", "4"},
    };
    std::vector<TInjectionCase<LocateRig>> cases;
    for (const Step& s : steps) {
        auto c = tectest::MakeCase<LocateRig>(
            "TUxLocateObject", s.Name, s.Operation,
            [s](LocateRig& r, TFaultPlan& p) {
                // Every field of the step is copied into the helper before the run, so each case
                // sets its own path.
                r.locate.Plan = &p;
                r.locate.Step = s.Name;
                r.locate.ByKey = s.ByKey;
                r.locate.Filterable = s.Filterable;
            },
            [s](LocateRig& r) {
                // Found is cleared before the call, so a Locate that raises leaves false rather
                // than the result of an earlier run.
                r.found = false;
                r.found = r.locate.Locate(s.Field, s.Value, false, false, true, false);
            },
            [](LocateRig& r) {
                // Undo takes the cursor back to fig and clears the result, the state before a
                // search.
                r.data->SetRecNo(2);
                r.found = false;
            });
        // A raising CheckFieldType rejects the field: the search answers
        // "not found", by design.
        if (std::string(s.Name) == "CheckFieldType")
            c.ErrorPath = [](LocateRig& r) { return !r.found && r.data->RecNo() == 2; };
        cases.push_back(std::move(c));
    }
    // Switching to the second data set. The undo switches back, so the next run starts on A again.
    cases.push_back(tectest::MakeCase<LocateRig>(
        "TUxLocateObject", "DataSetChanging", "switch the data set",
        [](LocateRig& r, TFaultPlan& p) {
            r.locate.Plan = &p;
            r.locate.Step = "DataSetChanging";
        },
        [](LocateRig& r) { r.locate.SetDataSet(r.other); },
        [](LocateRig& r) {
            r.locate.SetDataSet(r.data);
        }));
    return cases;
}

// -- the lookup list: a record set of kinds picked for an observation

class THookedList : public TUxDBLookupList {
public:
    using TUxDBLookupList::TUxDBLookupList;
    TFaultPlan* Plan = nullptr;
    std::string Step;
    bool Quiet = false;   // the rig reads its state: the data links' notices are not the operation's
    bool RaiseFirst = false;   // the step raises before its own work, not after it

protected:
    void ValueChanged() override
    {
        // With RaiseFirst the hit comes before the base's work, so a raise leaves that work
        // undone.
        if (RaiseFirst) Hit("ValueChanged");
        TUxDBLookupList::ValueChanged();
        if (!RaiseFirst) Hit("ValueChanged");
    }
    void DisplayValueChanged() override
    {
        TUxDBLookupList::DisplayValueChanged();
        Hit("DisplayValueChanged");
    }
    void DataLinkRecordChanged(db::TField* field) override
    {
        if (RaiseFirst) Hit("DataLinkRecordChanged");
        TUxDBLookupList::DataLinkRecordChanged(field);
        if (!RaiseFirst) Hit("DataLinkRecordChanged");
    }
    void ListLinkActiveChanged() override
    {
        TUxDBLookupList::ListLinkActiveChanged();
        Hit("ListLinkActiveChanged");
    }
    void ListSourceChanged() override
    {
        TUxDBLookupList::ListSourceChanged();
        Hit("ListSourceChanged");
    }
    void DisplayEmptyChanged(const std::string& value) override
    {
        TUxDBLookupList::DisplayEmptyChanged(value);
        Hit("DisplayEmptyChanged");
    }
    void ResetField() override
    {
        TUxDBLookupList::ResetField();
        Hit("ResetField");
    }
    void DrawItemText(gui::TCanvas* canvas, const gui::TRect& rect, bool selected, bool isEmpty) override
    {
        TUxDBLookupList::DrawItemText(canvas, rect, selected, isEmpty);
        Hit("DrawItemText");
    }

public:
    // Public so the case list can name it. It hits after the base has chosen the picture and the
    // margin.
    gui::TGraphic* GetPicture(bool isEmpty, int& textMargin) override
    {
        gui::TGraphic* picture = TUxDBLookupList::GetPicture(isEmpty, textMargin);
        Hit("GetPicture");
        return picture;
    }

private:
    void Hit(const char* step)
    {
        // Quiet turns hits off while State reads the list, so reading the state never takes one of
        // the plan's calls.
        if (Plan && Step == step && !Quiet) Plan->Hit();
    }
};

// A lookup list showing a sighting's kind, picked from six kinds, with the tick counter replaced
// so each key starts a fresh search.
struct LookupRig {
    // Collects what reaches the application's handler. Each lookup case's ErrorPath takes it from
    // there.
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    db::TMemDataSet* kinds;
    db::TMemDataSet* sightings;
    db::TDataSource* kindsSource;
    db::TDataSource* sightingsSource;
    THookedList* list;
    // Every key comes after a pause: each starts a search of its own.
    std::function<int64_t()> savedClock = LookupTickCount;
    int64_t now = 100000;
    LookupRig()
    {
        // Each call moves the clock 5000 on, for example 105000 and then 110000.
        LookupTickCount = [this] { return now += 5000; };
        form.SetBounds(0, 0, 400, 300);
        kinds = new db::TMemDataSet(&form);
        kinds->AddFieldDef("Code", db::TFieldType::ftString, 4);
        kinds->AddFieldDef("Text", db::TFieldType::ftString, 12);
        const char* texts[] = {"total", "annular", "hybrid", "partial", "penumbral", "central"};
        // Codes K0 to K5. K1 is annular, K2 hybrid, K3 partial and K4 penumbral.
        for (int i = 0; i < 6; ++i) kinds->AppendRecord({std::string("K") + std::to_string(i), std::string(texts[i])});
        kinds->Open();
        kindsSource = new db::TDataSource(&form);
        kindsSource->SetDataSet(kinds);
        sightings = new db::TMemDataSet(&form);
        sightings->AddFieldDef("Place", db::TFieldType::ftString, 12);
        sightings->AddFieldDef("Kind", db::TFieldType::ftString, 4);
        // Tolmira starts as K1 (annular) and Orsk as K3 (partial).
        sightings->AppendRecord({std::string("Tolmira"), std::string("K1")});
        sightings->AppendRecord({std::string("Orsk"), std::string("K3")});
        sightings->Open();
        // The list follows the first sighting, so it starts on K1.
        sightings->First();
        sightingsSource = new db::TDataSource(&form);
        sightingsSource->SetDataSet(sightings);
        list = new THookedList(&form);
        list->SetParent(&form);
        list->SetBounds(10, 10, 200, 120);
        // The list edits the sighting's Kind field, listing kinds by Code and showing their Text.
        list->SetDataSource(sightingsSource);
        list->SetDataField("Kind");
        list->SetLookupSource(kindsSource);
        list->SetLookupField("Code");
        list->SetLookupDisplay("Text");
        form.Show();
    }
    ~LookupRig() { LookupTickCount = savedClock; }
    std::string State()
    {
        // Quiet is set for this call only and restored on the way out, even if a read raises.
        const rtl::TRestoreOnExit<bool> quiet(list->Quiet, true);
        return "value " + list->Value() + " shows " + list->DisplayValue() + " active " +
               std::to_string(list->ListActive()) + " empty row '" + list->DisplayEmpty() + "' kinds " +
               DataState(kinds) + " sightings " + DataState(sightings);
    }
};

// Every lookup case gets a paint of the list after the run, and an ErrorPath that checks the raise
// reached the application's handler.
TInjectionCase<LookupRig> LookupCase(const char* cls, const char* event, const char* operation,
                                     std::function<void(LookupRig&, TFaultPlan&)> arm,
                                     std::function<void(LookupRig&)> run, std::function<void(LookupRig&)> undo)
{
    auto c = tectest::MakeCase<LookupRig>(cls, event, operation, std::move(arm), std::move(run), std::move(undo));
    c.Paint = [](LookupRig& r) { r.list->GetImage(); };
    c.ErrorPath = [](LookupRig& r) { return r.errors.Take(); };
    return c;
}

std::vector<TInjectionCase<LookupRig>> LookupCases()
{
    // Arms one of the list's hooked steps by name.
    auto step = [](const char* name) {
        return [name](LookupRig& r, TFaultPlan& p) {
            r.list->Plan = &p;
            r.list->Step = name;
        };
    };
    // The operations: a pick by the Down key (the sighting's kind goes
    // from K1 to K2 and is posted), a value set in code, a text typed to
    // search, the empty row's text changed, the list source switched, and
    // a paint.
    auto pickByKey = [](LookupRig& r) {
        // Focus first, so the simulated key goes to the list.
        r.list->SetFocus();
        gui::sim::KeyDown(gui::VK_DOWN, {}, r.list);
        // Posting makes the new kind part of the record, so the state shows K2 stored.
        r.sightings->Post();
    };
    auto backToK1 = [](LookupRig& r) {
        // Cancel first drops an edit a raise may have left open. Then K1 is written back and
        // posted.
        r.sightings->Cancel();
        r.sightings->Edit();
        r.sightings->FieldByName("Kind")->SetAsString("K1");
        r.sightings->Post();
        // Record 2 of the kinds is K1, so the lookup cursor goes back to the sighting's kind as
        // well.
        r.kinds->SetRecNo(2);
    };
    // The value set in code leaves the sighting in edit, holding it.
    auto setValue = [](LookupRig& r) { r.list->SetValue("K4"); };
    // A typed letter picks the first kind it begins (the sighting is left
    // in edit, holding it).
    auto typeP = [](LookupRig& r) {
        // KeyPress takes the character by reference, hence the variable. "partial" (K3) is the
        // first text beginning with p.
        char16_t p = u'p';
        r.list->KeyPress(p);
    };
    // The empty row's text is set. The undo clears it again.
    auto emptyRow = [](LookupRig& r) { r.list->SetDisplayEmpty("(none)"); };
    auto noEmptyRow = [](LookupRig& r) {
        r.list->SetDisplayEmpty("");
    };
    // Taking the source away changes the list link's active state. The undo gives the kinds back.
    auto switchSource = [](LookupRig& r) { r.list->SetLookupSource(nullptr); };
    auto backToKinds = [](LookupRig& r) {
        r.list->SetLookupSource(r.kindsSource);
    };
    auto paint = [](LookupRig& r) {
        // Repaint followed by an image drives the drawing steps and events.
        r.list->Repaint();
        r.list->GetImage();
    };
    std::vector<TInjectionCase<LookupRig>> cases = {
        LookupCase("TUxLookupControl", "ValueChanged", "pick by key", step("ValueChanged"), pickByKey, backToK1),
        LookupCase("TUxLookupControl", "DataLinkRecordChanged", "pick by key", step("DataLinkRecordChanged"),
                   pickByKey, backToK1),
        LookupCase("TUxLookupControl", "ListSourceChanged", "pick by key", step("ListSourceChanged"), pickByKey,
                   backToK1),
        LookupCase("TUxLookupControl", "ValueChanged", "set the value", step("ValueChanged"), setValue, backToK1),
        LookupCase("TUxLookupControl", "DataLinkRecordChanged", "set the value, the step raising first",
                   [](LookupRig& r, TFaultPlan& p) {
                       r.list->Plan = &p;
                       r.list->Step = "DataLinkRecordChanged";
                       r.list->RaiseFirst = true;
                   },
                   setValue, backToK1),
        LookupCase("TUxLookupControl", "ValueChanged", "pick by key, the step raising first",
                   [](LookupRig& r, TFaultPlan& p) {
                       r.list->Plan = &p;
                       r.list->Step = "ValueChanged";
                       r.list->RaiseFirst = true;
                   },
                   pickByKey, backToK1),
        LookupCase("TUxLookupControl", "OnChange", "set the value",
                   [](LookupRig& r, TFaultPlan& p) { r.list->OnChange = p.Handler(); }, setValue, backToK1),
        LookupCase("TUxLookupControl", "DisplayValueChanged", "set the shown text",
                   step("DisplayValueChanged"),
                   [](LookupRig& r) {
                       // With no data source, the shown text is set on the list alone.
                       r.list->SetDataSource(nullptr);
                       r.list->SetDisplayValue("hybrid");
                   },
                   nullptr),
        LookupCase("TUxLookupControl", "DataLinkRecordChanged", "type to search", step("DataLinkRecordChanged"),
                   typeP, backToK1),
        LookupCase("TUxLookupControl", "DisplayEmptyChanged", "set the empty row's text",
                   step("DisplayEmptyChanged"), emptyRow, noEmptyRow),
        LookupCase("TUxLookupControl", "ListLinkActiveChanged", "take the list source away",
                   step("ListLinkActiveChanged"), switchSource, backToKinds),
        LookupCase("TUxLookupControl", "GetPicture", "paint", step("GetPicture"), paint, nullptr),
        LookupCase("TUxLookupControl", "OnGetImage", "paint",
                   [](LookupRig& r, TFaultPlan& p) { r.list->OnGetImage = p.Handler(); }, paint, nullptr),
        LookupCase("TUxDBLookupList", "DrawItemText", "paint", step("DrawItemText"), paint, nullptr),
    };
    // The empty row picked by the Up key on the first record empties the
    // sighting's kind (ResetField), through the field's notices.
    for (const char* event : {"ResetField", "DataLinkRecordChanged", "ValueChanged"}) {
        // One case for each of the three steps the empty-row pick goes through.
        auto reset = LookupCase("TUxLookupControl", event, "pick the empty row", step(event),
                                [](LookupRig& r) {
                                    r.list->SetFocus();
                                    gui::sim::KeyDown(gui::VK_UP, {}, r.list);
                                    // The pick may leave the sighting in edit, so it is posted
                                    // only then.
                                    if (r.sightings->State() == db::TDataSetState::dsEdit) r.sightings->Post();
                                },
                                [](LookupRig& r) {
                                    // Cancel drops an edit left open by a raise before K0 is
                                    // written back.
                                    r.sightings->Cancel();
                                    r.sightings->Edit();
                                    r.sightings->FieldByName("Kind")->SetAsString("K0");
                                    r.sightings->Post();
                                });
        // The empty row is given a text, and the sighting is put on K0, the first kind, so the Up
        // key moves onto the empty row above it.
        reset.Make = [] {
            auto r = std::make_unique<LookupRig>();
            r->list->SetDisplayEmpty("(none)");
            r->sightings->Edit();
            r->sightings->FieldByName("Kind")->SetAsString("K0");
            r->sightings->Post();
            return r;
        };
        cases.push_back(std::move(reset));
    }
    return cases;
}

// The pop-up list closed by Enter (accepted) or by Esc.
struct PopupRig {
    // Collects what reaches the application's handler while the pop-up takes keys.
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    db::TMemDataSet* kinds;
    TUxPopupDataList* popup;
    // "-" until an accepted close-up stores the pop-up's value.
    std::string taken = "-";
    PopupRig()
    {
        form.SetBounds(0, 0, 400, 300);
        kinds = new db::TMemDataSet(&form);
        kinds->AddFieldDef("Code", db::TFieldType::ftString, 4);
        kinds->AddFieldDef("Text", db::TFieldType::ftString, 12);
        for (int i = 0; i < 4; ++i) kinds->AppendRecord({std::string("K") + std::to_string(i), std::string("kind") + std::to_string(i)});
        kinds->Open();
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(kinds);
        popup = new TUxPopupDataList(&form);
        popup->SetLookupSource(source);
        popup->SetLookupField("Code");
        popup->SetLookupDisplay("Text");
        // The pop-up starts on K2.
        popup->SetKeyValue(std::string("K2"));
        form.Show();
    }
    std::string State()
    {
        return "dropped " + std::to_string(popup->DroppedDown()) + " value " + popup->Value() + " taken " + taken +
               " kinds " + DataState(kinds);
    }
};

std::vector<TInjectionCase<PopupRig>> PopupCases()
{
    std::vector<TInjectionCase<PopupRig>> cases;
    for (uint16_t key : {gui::VK_RETURN, gui::VK_ESCAPE}) {
        auto c = tectest::MakeCase<PopupRig>(
            "TUxPopupDataList", "OnCloseUp", key == gui::VK_RETURN ? "drop down, Enter" : "drop down, Esc",
            [](PopupRig& r, TFaultPlan& p) {
                // The value is taken only when the close-up is accepted, before Hit, so Enter
                // records it even on the call that raises.
                r.popup->OnCloseUp = [&r, &p](TUxPopupDataList* sender, bool accept) {
                    if (accept) r.taken = sender->Value();
                    p.Hit();
                };
            },
            [key](PopupRig& r) {
                r.popup->DropDown(&r.form);
                // KeyDown takes the key by reference, hence the copy.
                uint16_t k = key;
                r.popup->KeyDown(k, {});
            },
            [](PopupRig& r) { r.taken = "-"; });
        c.Paint = [](PopupRig& r) { r.popup->GetImage(); };
        cases.push_back(std::move(c));
    }
    return cases;
}

// -- the grid's titles under the mouse

// The sorting grid with title buttons and the title arrow, on its 2nd
// record.
struct MouseRig : failure_injection_test::SortRig {
    // Column 0 of the grid is the title arrow's cell, and grid column 2 is Columns item 1, the
    // Name column.
    MouseRig()
    {
        grid->SetUseXPThemes(false);
        grid->SetTitleButtons(true);
        grid->SetTitleArrow(true);
        // Record 2 is where each mouse case starts and where the undo puts the cursor back.
        data->SetRecNo(2);
    }
    gui::TPoint Middle(int col, int row)
    {
        const gui::TRect r = grid->CellRect(col, row);
        // The middle of a cell: for example, a cell from 10 to 50 across gives 30.
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    std::string State()
    {
        // The state covers the sort, the marker, the grid's state and mouse capture, which a press
        // that raises could leave set, and each column's width.
        std::string s = "sorted " + grid->SortedField() + " marker " +
                        std::to_string(static_cast<int>(grid->SortMarker())) + " grid state " +
                        std::to_string(static_cast<int>(grid->GridState())) + " capture " +
                        std::to_string(grid->MouseCapture()) + " widths";
        for (int i = 0; i < grid->Columns()->Count(); ++i) s += " " + std::to_string(grid->Columns()->Items(i)->Width());
        return s + " " + DataState(data);
    }
};

std::vector<TInjectionCase<MouseRig>> MouseCases()
{
    auto clickTitle = [](MouseRig& r) {
        const gui::TPoint m = r.Middle(2, 0);
        gui::sim::Click(r.grid, m.X, m.Y);
    };
    auto unsort = [](MouseRig& r) {
        // A sort by CatNo ascending gives back the records' first order. The marker and the sorted
        // field are then cleared.
        r.grid->Sort({{"CatNo", true}});
        r.grid->SetSortMarker(TSortMarker::smNone);
        r.grid->SetSortedField("");
        r.data->SetRecNo(2);
    };
    auto widen = [](MouseRig& r) {
        // The press is 2 pixels inside the right edge of the Name title, the drag goes 20 pixels
        // right, to 18 past the edge, and the release comes there.
        const gui::TRect t = r.grid->CellRect(2, 0);
        const int y = (t.Top + t.Bottom) / 2;
        gui::sim::MouseMove(r.grid, t.Right - 2, y);
        gui::sim::MouseDown(r.grid, gui::TMouseButton::mbLeft, t.Right - 2, y);
        gui::sim::MoveTo(r.grid, t.Right + 18, y);
        gui::sim::MouseUp(r.grid, gui::TMouseButton::mbLeft, t.Right + 18, y);
    };
    // Takes back the 20 pixels the drag added.
    auto narrow = [](MouseRig& r) { r.grid->Columns()->Items(1)->SetWidth(r.grid->Columns()->Items(1)->Width() - 20); };
    auto clickArrow = [](MouseRig& r) {
        const gui::TPoint m = r.Middle(0, 0);
        gui::sim::Click(r.grid, m.X, m.Y);
    };
    auto rightClickTitle = [](MouseRig& r) {
        const gui::TPoint m = r.Middle(0, 0);
        gui::sim::Click(r.grid, m.X, m.Y, gui::TMouseButton::mbRight);
    };
    auto dblClickTitle = [](MouseRig& r) {
        const gui::TPoint m = r.Middle(2, 0);
        gui::sim::DblClick(r.grid, m.X, m.Y);
    };
    std::vector<TInjectionCase<MouseRig>> cases = {
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnTitleBtnClick", "click a title",
            [](MouseRig& r, TFaultPlan& p) { r.grid->OnTitleBtnClick = p.Handler(); }, clickTitle, unsort),
        // A raising click still ends the press: no column move is left
        // pending for the next click on a cell.
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnTitleBtnClick", "click a title that may be moved",
            [](MouseRig& r, TFaultPlan& p) {
                // Moving is allowed here, so the press could start a column move that the click
                // has to end.
                r.grid->SetTitleButtonAllowMove(true);
                r.grid->OnTitleBtnClick = p.Handler();
            },
            clickTitle, unsort),
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnCheckButton", "click a title",
            [](MouseRig& r, TFaultPlan& p) {
                // An empty click handler is installed, so the click itself raises nothing and only
                // the injected event counts.
                r.grid->OnTitleBtnClick = [](auto&&...) {};
                r.grid->OnCheckButton = p.Handler();
            },
            clickTitle, unsort),
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnTitleBtnDblClick", "double-click a title",
            [](MouseRig& r, TFaultPlan& p) {
                r.grid->OnTitleBtnClick = [](auto&&...) {};
                r.grid->OnTitleBtnDblClick = p.Handler();
            },
            dblClickTitle, unsort),
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnColumnResized", "drag a column wider",
            [](MouseRig& r, TFaultPlan& p) { r.grid->OnColumnResized = p.Handler(); }, widen, narrow),
        // The handler takes the request: no modal dialog in the run.
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnSelectColumns", "click the title arrow",
            [](MouseRig& r, TFaultPlan& p) {
                // The default dialog is turned off before Hit, so even the raising call asks for
                // no dialog.
                r.grid->OnSelectColumns = [&p](TUxDBGrid*, bool& defaultDialog) {
                    defaultDialog = false;
                    p.Hit();
                };
            },
            clickArrow, nullptr),
        tectest::MakeCase<MouseRig>(
            "TUxDBGrid", "OnTitleArrowMenuEvent", "right-click the title arrow",
            [](MouseRig& r, TFaultPlan& p) { r.grid->OnTitleArrowMenuEvent = p.Handler(); }, rightClickTitle,
            nullptr),
    };
    // Every mouse case paints the grid afterwards and checks that the raise reached the
    // application's handler.
    for (auto& c : cases) {
        c.Paint = [](MouseRig& r) { r.grid->GetImage(); };
        c.ErrorPath = [](MouseRig& r) { return r.errors.Take(); };
    }
    return cases;
}

} // namespace

// Each read case raises on its 1st, 2nd, and later calls as the plan picks.
TEST(DataGridFailureInjection, StorageReadWithRaisingEvents) { tectest::RunCases(StorageCases(false), Fail); }

// Restores driven through the placement's events and steps and the link's.
TEST(DataGridFailureInjection, PlacementRestoreWithRaisingEventsAndSteps) { tectest::RunCases(PlacementCases(false), Fail); }

// A write stopped by a raising handler (a name translation, an
// encryption, a placement's or a linked component's save handler) leaves
// the storage as it was: the values of an object or of a placement are
// written whole or not at all.
TEST(DataGridFailureInjection, AWriteStoppedByARaisingHandlerLeavesTheStorageAsBefore)
{
    // Object writes and the list write, through the translation and encryption handlers.
    tectest::RunCases(StorageCases(true), Fail);
    // Placement saves, through the placement's and the link's handlers and steps.
    tectest::RunCases(PlacementCases(true), Fail);
}

// A storage a handler frees while a write holds its values back gets none
// of them when the write ends; the others are written.
TEST(DataGridFailureInjection, AStorageFreedDuringAWriteIsNotWrittenToAfterIt)
{
    // The main storage with a second storage mounted under its Values folder.
    TUxMemAppStorage main(nullptr);
    auto* mounted = new TUxMemAppStorage(nullptr);
    main.SubStorages()->Add("Values", mounted);
    // The transaction holds the writes back until its end, after the delete has run.
    TUxCustomAppStorage::InWriteTransaction([&] {
        // Goes to the mounted storage, which is freed before the transaction ends.
        main.WriteString("\\Values\\Kept", "no");
        main.WriteString("\\Own", "yes");
        delete mounted;
    });
    // The main storage's own value still arrives.
    EXPECT_EQ(main.RawText("\\Own"), "yes");
}

// A back end that raises once, on its k-th change (a value written or
// deleted, a sub-tree deleted), as a file or a registry may refuse a write
// half way.
class TRefusingStorage : public TUxMemAppStorage {
public:
    using TUxMemAppStorage::TUxMemAppStorage;
    // Zero never raises, since the counter is at least 1 after it is incremented.
    int RaiseAt = 0;  // 0: never
    // Counts every change: the write's own, and those the storage makes to take a write back.
    int Changes = 0;
    // Each native change first counts, so the refused change is never made.
    void NativeWriteString(const std::string& path, const std::string& value) override
    {
        Change();
        TUxMemAppStorage::NativeWriteString(path, value);
    }
    void NativeWriteInteger(const std::string& path, int32_t value) override
    {
        Change();
        TUxMemAppStorage::NativeWriteInteger(path, value);
    }
    void NativeWriteFloat(const std::string& path, long double value) override
    {
        Change();
        TUxMemAppStorage::NativeWriteFloat(path, value);
    }
    void NativeWriteBinary(const std::string& path, const void* buf, int bufSize) override
    {
        Change();
        TUxMemAppStorage::NativeWriteBinary(path, buf, bufSize);
    }
    void NativeDeleteValue(const std::string& path) override
    {
        Change();
        TUxMemAppStorage::NativeDeleteValue(path);
    }
    void NativeDeleteSubTree(const std::string& path) override
    {
        Change();
        TUxMemAppStorage::NativeDeleteSubTree(path);
    }
    // Every value stored, with its kind, folder by folder.
    std::string Dump()
    {
        // Goes depth first from the root, with a stack of folders still to list.
        std::string s;
        std::vector<std::string> folders{""};
        while (!folders.empty()) {
            const std::string folder = folders.back();
            folders.pop_back();
            rtl::TStringList values, subFolders;
            NativeListValues(folder, values, false);
            for (int i = 0; i < values.Count(); ++i) {
                const std::string at = folder + "\\" + values.Strings(i);
                // Each value appears as its path=kind:text, so a kind changed by a rollback shows
                // up too.
                s += at + "=" + RawKind(at) + ":" + RawText(at) + " ";
            }
            NativeListFolders(folder, subFolders, false);
            for (int i = 0; i < subFolders.Count(); ++i) folders.push_back(folder + "\\" + subFolders.Strings(i));
        }
        return s;
    }

private:
    // Raises once the count reaches RaiseAt, before the change it was counting is made.
    void Change()
    {
        if (++Changes == RaiseAt) throw std::runtime_error("the medium refused the write");
    }
};

// A back end raising on any change while a write transaction's held values
// are written at its end: the values written before it are taken back (a
// value stored before is written again, one that was not is deleted, a
// deleted sub-tree comes back), the raise reaches the caller, and the same
// write goes through afterwards.
TEST(DataGridFailureInjection, ARaisingBackEndAtTheEndOfAWriteLeavesTheStorageAsBefore)
{
    // Before sets up the storage. Run is the write whose end the back end refuses.
    struct Write {
        const char* what;
        std::function<void(TRefusingStorage&)> before, run;
    };
    const std::vector<Write> writes = {
        {"an object over an older one",
         [](TRefusingStorage& s) {
             TNote old;
             old.Fill("sun", "south", 300);
             s.WritePersistent("\\N", &old);
         },
         [](TRefusingStorage& s) {
             TNote note;
             note.Fill("moon", "north", 120);
             s.WritePersistent("\\N", &note);
         }},
        {"an object into an empty storage", [](TRefusingStorage&) {},
         [](TRefusingStorage& s) {
             TNote note;
             note.Fill("moon", "north", 120);
             s.WritePersistent("\\N", &note);
         }},
        {"a list over a longer one",
         [](TRefusingStorage& s) {
             rtl::TStringList old;
             for (const char* line : {"first", "second", "third"}) old.Add(line);
             s.WriteStringList("\\L", &old);
         },
         [](TRefusingStorage& s) {
             rtl::TStringList lines;
             lines.Add("umbra");
             s.WriteStringList("\\L", &lines);
         }},
        {"a section deleted and written again",
         [](TRefusingStorage& s) {
             s.WriteString("\\Sec\\A", "old a");
             s.WriteString("\\Sec\\Deep\\B", "old b");
         },
         [](TRefusingStorage& s) {
             // The delete and the two writes are held together, so they all reach the back end at
             // the transaction's end.
             TUxCustomAppStorage::InWriteTransaction([&] {
                 s.DeleteSubTree("\\Sec");
                 s.WriteString("\\Sec\\A", "new a");
                 s.WriteString("\\Sec\\C", "new c");
             });
         }},
        {"values of each kind over older ones, one deleted",
         [](TRefusingStorage& s) {
             s.WriteFloat("\\V\\F", 1.5);
             s.WriteBinary("\\V\\B", "old", 3);
             s.WriteInteger("\\V\\I", 7);
             s.WriteString("\\V\\Gone", "here");
         },
         [](TRefusingStorage& s) {
             // One value of each kind and a delete, held back until the end.
             TUxCustomAppStorage::InWriteTransaction([&] {
                 s.WriteFloat("\\V\\F", 2.25);
                 s.WriteBinary("\\V\\B", "newer", 5);
                 s.WriteInteger("\\V\\I", 8);
                 s.DeleteValue("\\V\\Gone");
             });
         }},
    };
    for (const Write& w : writes) {
        // A probe counts the changes the write makes and keeps the result it must reach.
        TRefusingStorage probe(nullptr);
        w.before(probe);
        // Reset after setup, so only the write's own changes are counted.
        probe.Changes = 0;
        w.run(probe);
        const int changes = probe.Changes;
        const std::string after = probe.Dump();
        // A write with no changes would leave the loop below with nothing to test.
        ASSERT_GT(changes, 0) << w.what;
        // Every change gets its turn: a write making 4 changes runs four times, raising at 1, 2, 3
        // and 4.
        for (int k = 1; k <= changes; ++k) {
            SCOPED_TRACE(std::string(w.what) + ": the back end raises on change " + std::to_string(k));
            TRefusingStorage storage(nullptr);
            w.before(storage);
            const std::string before = storage.Dump();
            // Reset, so RaiseAt counts from the write's first change.
            storage.Changes = 0;
            storage.RaiseAt = k;
            EXPECT_THROW(w.run(storage), std::runtime_error);
            // A rollback that is complete leaves the dump as it was before the write.
            EXPECT_EQ(storage.Dump(), before);
            // The count has already passed k, through the raise and the rollback's own changes, so
            // this run does not raise.
            w.run(storage);
            EXPECT_EQ(storage.Dump(), after);
        }
    }
}

// A storage freed by its own name translation, encryption or decryption
// while it writes or reads an object: the write or read stops there without
// touching the freed storage (run under the sanitizers), no exception comes
// out, and the object read into keeps its values.
TEST(DataGridFailureInjection, AStorageFreedByItsOwnHandlerStopsItsWriteOrRead)
{
    // Reading picks ReadPersistent or WritePersistent. Arm hands the handler a callback that frees
    // the storage.
    struct Run {
        const char* what;
        bool reading;
        std::function<void(TUxMemAppStorage*&, std::function<void()>)> arm;
    };
    const std::vector<Run> runs = {
        {"translation while writing", false,
         [](TUxMemAppStorage*& s, std::function<void()> free) {
             s->OnTranslatePropertyName = [free](auto&&, auto&&, std::string&, bool) { free(); };
         }},
        {"translation while reading", true,
         [](TUxMemAppStorage*& s, std::function<void()> free) {
             s->OnTranslatePropertyName = [free](auto&&, auto&&, std::string&, bool) { free(); };
         }},
        {"encryption while writing", false,
         [](TUxMemAppStorage*& s, std::function<void()> free) {
             s->OnEncryptPropertyValue = [free](std::string&) { free(); };
         }},
        {"decryption while reading", true,
         [](TUxMemAppStorage*& s, std::function<void()> free) {
             s->OnDecryptPropertyValue = [free](std::string&) { free(); };
         }},
    };
    for (const Run& run : runs)
        for (int freeAt : {1, 2}) {
            SCOPED_TRACE(std::string(run.what) + ", freed on call " + std::to_string(freeAt));
            auto* storage = new TUxMemAppStorage(nullptr);
            storage->EnablePropertyValueCrypt();
            // Plain reversal both ways, so the sun note written next reads back unchanged.
            storage->OnEncryptPropertyValue = Reverse;
            storage->OnDecryptPropertyValue = Reverse;
            TNote stored;
            stored.Fill("sun", "south", 300);
            storage->WritePersistent("\\N", &stored);
            int calls = 0;
            // The callback counts the handler's calls. On the chosen call it deletes the storage
            // and nulls the pointer, and the null check keeps later calls from deleting it again.
            run.arm(storage, [&storage, &calls, freeAt] {
                if (++calls != freeAt || !storage) return;
                delete std::exchange(storage, nullptr);
            });
            TNote note;
            note.Fill("moon", "north", 120);
            // The pointer is read before the call, so the method runs on the object that the
            // handler then frees.
            if (run.reading) EXPECT_NO_THROW(storage->ReadPersistent("\\N", &note));
            else EXPECT_NO_THROW(storage->WritePersistent("\\N", &note));
            // A non-null pointer here means the handler was never called freeAt times.
            EXPECT_EQ(storage, nullptr) << "the handler was not called " << freeAt << " times";
            // Deleting a null pointer does nothing. Otherwise this frees the storage that
            // survived.
            delete storage;
            // A write does not change the note, and a read stopped by the freeing must not either.
            EXPECT_EQ(note.Text(), "moon|north|120");
        }
}

// The other writes made of several stored values — a data grid's column
// layout (its section deleted, then each column), a data set's field layout,
// a string list stored as one text over one stored as items — are whole or
// not at all when the encryption raises on any of its values.
TEST(DataGridFailureInjection, LayoutAndOneTextListWritesStoppedByARaisingEncryptionLeaveTheStorageAsBefore)
{
    // A one-record data set and a grid of two columns, whose layouts are written into a storage.
    gui::TForm form(nullptr);
    auto* data = new db::TMemDataSet(&form);
    data->SetName("Rows");
    data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    data->AddFieldDef("Kind", db::TFieldType::ftString, 4);
    data->AppendRecord({int64_t(1), std::string("T")});
    data->Open();
    auto* source = new db::TDataSource(&form);
    source->SetDataSet(data);
    auto* grid = new TUxDBGrid(&form);
    grid->SetName("Events");
    grid->SetParent(&form);
    grid->SetDataSource(source);
    // One column for each field, so there are two column values to store.
    for (const char* field : {"CatNo", "Kind"}) grid->Columns()->Add()->SetFieldName(field);
    struct Write {
        const char* what;
        std::function<void(TUxMemAppStorage&)> run;
        std::vector<std::string> keys;
        std::vector<int> raiseAts;  // the encryption's calls the write makes
    };
    const std::vector<Write> writes = {
        {"columns", [&](TUxMemAppStorage& s) { grid->SaveToAppStore(&s, "\\Sec"); },
         {"\\Sec\\Events.%43at%4Eo", "\\Sec\\Events.%4Bind"}, {1, 2}},
        {"fields", [&](TUxMemAppStorage& s) { SaveFieldsLayout(data, &s, "\\Fld"); },
         {"\\Fld\\Rows%43at%4Eo", "\\Fld\\Rows%4Bind"}, {1, 2}},
        {"one text",
         [](TUxMemAppStorage& s) {
             rtl::TStringList lines;
             // The first run is made before the single-string option is switched on. The run under
             // test writes "umbra" as one text, so it differs from the two items stored before.
             lines.Add(s.StorageOptions()->StoreStringListAsSingleString() ? "umbra" : "first");
             lines.Add("second");
             s.WriteStringList("\\L", &lines);
         },
         {"\\L", "\\L\\Count", "\\L\\Item0", "\\L\\Item1"}, {1}},
    };
    for (const Write& w : writes)
        for (int raiseAt : w.raiseAts) {
            TUxMemAppStorage storage(nullptr);
            storage.EnablePropertyValueCrypt();
            storage.OnEncryptPropertyValue = Reverse;
            storage.OnDecryptPropertyValue = Reverse;
            // Stored with the plain crypt, so the raw texts read next are the older ones.
            w.run(storage);  // the layout or list stored before
            // Widths depend on raiseAt: raiseAt 1 gives 38 and 4, so the second write changes the
            // stored values.
            grid->Columns()->Items(0)->SetWidth(37 + raiseAt);
            data->FieldByName("Kind")->SetDisplayWidth(3 + raiseAt);
            storage.StorageOptions()->SetStoreStringListAsSingleString(true);
            std::vector<std::string> before;
            // Raw texts of the write's keys before the write that raises.
            for (const std::string& k : w.keys) before.push_back(storage.RawText(k));
            // At least one key must hold a value, so an unchanged key shows the write was held
            // back, not that nothing was there.
            ASSERT_NE(std::count(before.begin(), before.end(), std::string()), static_cast<long>(before.size())) << w.what;
            int calls = 0;
            // Raises on the chosen call and reverses on the others.
            storage.OnEncryptPropertyValue = [&](std::string& v) {
                if (++calls == raiseAt) throw std::runtime_error("raised by the handler");
                Reverse(v);
            };
            EXPECT_THROW(w.run(storage), std::runtime_error) << w.what << " raising at " << raiseAt;
            // Every key must still hold its text from before, whichever call raised.
            for (std::size_t k = 0; k < w.keys.size(); ++k)
                EXPECT_EQ(storage.RawText(w.keys[k]), before[k]) << w.what << " raising at " << raiseAt << ": " << w.keys[k];
        }
}

// Each search step raises after its own work, on the call the plan picks.
TEST(DataGridFailureInjection, RecordSearchWithRaisingSteps) { tectest::RunCases(LocateCases(), Fail); }

TEST(DataGridFailureInjection, LookupListWithRaisingEventsAndSteps)
{
    // The lookup list's steps and events, and the pop-up's close-up for Enter and for Esc.
    tectest::RunCases(LookupCases(), Fail);
    tectest::RunCases(PopupCases(), Fail);
}

TEST(DataGridFailureInjection, TitleClicksSizingAndColumnDialogWithRaisingEvents)
{
    // Title clicks and double clicks, column sizing, and the title arrow's left and right clicks.
    tectest::RunCases(MouseCases(), Fail);
}

} // namespace failure_injection_helpers_test

namespace failure_injection_test {

// Gathers every (class, event) pair the cases drive, so the event table can be checked against the
// headers.
std::set<std::pair<std::string, std::string>> HelperEventsDriven()
{
    using namespace failure_injection_helpers_test;
    std::set<std::pair<std::string, std::string>> driven;
    // Storage and placement cases are built for both directions, so reads and restores count as
    // well as writes and saves.
    for (bool writing : {false, true}) {
        tectest::AddDriven(driven, StorageCases(writing));
        tectest::AddDriven(driven, PlacementCases(writing));
    }
    tectest::AddDriven(driven, LocateCases());
    tectest::AddDriven(driven, LookupCases());
    tectest::AddDriven(driven, PopupCases());
    tectest::AddDriven(driven, MouseCases());
    for (const char* step : {"NativeWriteString", "NativeWriteInteger", "NativeWriteFloat", "NativeWriteBinary",
                             "NativeDeleteValue", "NativeDeleteSubTree"})
        driven.insert({"TUxCustomAppStorage", step});  // by a back end refusing a change at a write's end
    return driven;
}

} // namespace failure_injection_test
