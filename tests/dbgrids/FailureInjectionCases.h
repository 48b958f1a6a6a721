// What the failure-injection cases of the data-aware grids share: the
// sorting grid over six records, and the (class, event) pairs the helpers'
// cases drive, for the check of the event table against the headers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "tests/common/AppErrorTrap.h"

namespace failure_injection_test {

using dbgrids::TSortField;
using dbgrids::TSortWith;
using dbgrids::TUxDBSortGrid;

// A sorting grid over six records, sorted through IndexFieldNames.
struct SortRig {
    tectest::TAppErrorTrap errors;
    gui::TForm form{nullptr};
    db::TMemDataSet* data;
    TUxDBSortGrid* grid;
    SortRig()
    {
        form.SetBounds(0, 0, 420, 260);
        data = new db::TMemDataSet(&form);
        data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        const char* names[] = {"pear", "fig", "apple", "kiwi", "date", "lime"};
        for (int i = 0; i < 6; ++i) data->AppendRecord({int64_t(i + 1), std::string(names[i])});
        data->Open();
        auto* source = new db::TDataSource(&form);
        source->SetDataSet(data);
        grid = new TUxDBSortGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 400, 240);
        grid->SetDataSource(source);
        grid->SetSortWith(TSortWith::swFields);
        data->First();
        form.Show();
    }
    // Reading the records leaves the cursor where it was: a sort keeps the
    // current record, and the run after a fault starts from it.
    std::string State()
    {
        std::string s = "index " + data->IndexFieldNames() + " sorted";
        for (const TSortField& f : grid->SortedFields()) s += " " + f.Name + (f.Order ? "+" : "-");
        const int current = data->RecNo();
        s += " record " + std::to_string(current) + " " + data->FieldByName("Name")->AsString() + " busy " +
             std::to_string(data->ControlsDisabled()) + ":";
        data->First();
        for (; !data->Eof(); data->Next()) s += " " + data->FieldByName("Name")->AsString();
        data->SetRecNo(current);
        return s;
    }
};

std::set<std::pair<std::string, std::string>> HelperEventsDriven();

} // namespace failure_injection_test
