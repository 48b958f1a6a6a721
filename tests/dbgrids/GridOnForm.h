// A form holding a memory data set and a data-aware grid over it: the
// set-up the grid tests share.
//
//   struct NamesFixture : GridOnForm<TUxDBGrid> {
//       void SetUp() override
//       {
//           Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
//           Data->AppendRecord({std::string("first")});
//           LinkGrid(400, 300);  // opens the data set, places the grid over it
//       }
//   };
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "dbgrids/UxDBGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace dbgrids_test {

template <class GridType, class DataType = db::TMemDataSet>
struct GridOnForm : ::testing::Test {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    DataType* Data = new DataType(Form.get());
    db::TDataSource* Source = nullptr;
    GridType* Grid = nullptr;

    GridOnForm() { Form->SetBounds(0, 0, 500, 400); }

    // Opens the data set and puts a grid of the given size at the form's
    // top left, linked to the data through a data source.
    void LinkGrid(int width, int height)
    {
        Data->Open();
        Source = new db::TDataSource(Form.get());
        Source->SetDataSet(Data);
        Grid = new GridType(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, width, height);
        Grid->SetDataSource(Source);
    }
    db::TField* F(const char* name) { return Data->FieldByName(name); }
    // The grid's answer to a hint request for the middle of a cell; the
    // request's other members come in as given.
    gui::THintInfo CellHint(int col, int row, gui::THintInfo hi = {})
    {
        const gui::TRect r = Grid->CellRect(col, row);
        hi.HintControl = Grid;
        hi.CursorPos = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        Grid->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<gui::LPARAM>(&hi));
        return hi;
    }
    // A hidden edit "NameEdit" on the form, and the grid's item that embeds
    // it over the cells of the "Name" field.
    std::pair<gui::TEdit*, dbgrids::TUxDBGridControl*> EmbedNameEdit()
    {
        auto* edit = new gui::TEdit(Form.get());
        edit->SetName("NameEdit");
        edit->SetParent(Form.get());
        edit->SetVisible(false);
        dbgrids::TUxDBGridControl* item = Grid->EditControls()->Add();
        item->SetControlName("NameEdit");
        item->SetFieldName("Name");
        return {edit, item};
    }
    // Turns multi-selection on and selects the records of these numbers.
    void SelectRecords(std::initializer_list<int> recNos)
    {
        Grid->SetMultiSelect(true);
        for (int n : recNos) {
            Data->SetRecNo(n);
            Grid->SelectedRows()->SetCurrentRowSelected(true);
        }
    }
};

} // namespace dbgrids_test
