// Fuzz target of the data-aware grids' stored layouts: a storage is filled
// from the input (see StorageFuzzInput.h), and a grid over a small memory
// data set reads its layout from the folder "Sec" three ways -- as custom
// columns (index and width per column), as the fields' layout (index,
// display width, visibility) and through the property engine of its
// Columns collection (folder "Cols") -- and is painted after each.  The
// storage's own errors (rtl::Exception) are expected; anything else, or a
// paint that does not end within the time limit, is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "StorageFuzzInput.h"
#include "dbgrids/UxAppStoragePropertyEngineDB.h"
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBUtils.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"

using namespace dbgrids;

namespace {

using tecfuzz::Guarded;

struct TGridOnForm {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    db::TMemDataSet* Data = new db::TMemDataSet(Form.get());
    TUxDBGrid* Grid = nullptr;

    explicit TGridOnForm(bool customColumns)
    {
        Form->SetBounds(0, 0, 400, 300);
        Data->SetName("Rows");
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("DT", db::TFieldType::ftString, 12);
        Data->AddFieldDef("Mag", db::TFieldType::ftFloat);
        Data->AppendRecord({int64_t(1), std::string("2024 Apr 08"), 1.05L});
        Data->AppendRecord({int64_t(2), std::string("2026 Aug 12"), 1.04L});
        Data->Open();
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Data);
        Grid = new TUxDBGrid(Form.get());
        Grid->SetName("Grid");
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 380, 280);
        Grid->SetDataSource(source);
        if (customColumns)
            for (const char* name : {"CatNo", "DT", "Mag"}) Grid->Columns()->Add()->SetFieldName(name);
        Form->Show();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterDBGridColumnsEngine();
    TUxMemAppStorage st(nullptr);
    for (const storagefuzz::TLine& l : storagefuzz::Lines(std::string(reinterpret_cast<const char*>(data), size)))
        Guarded([&] { storagefuzz::Store(st, l); });
    {
        TGridOnForm g(true);
        Guarded([&] { g.Grid->LoadFromAppStore(&st, "Sec"); });
        g.Grid->GetImage();
        Guarded([&] { g.Grid->SaveToAppStore(&st, "Saved"); });
    }
    {
        TGridOnForm g(false);
        Guarded([&] { g.Grid->LoadFromAppStore(&st, "Sec"); });
        Guarded([&] { RestoreFieldsLayout(g.Data, &st, "Sec", true); });
        g.Grid->GetImage();
    }
    {
        TGridOnForm g(true);
        Guarded([&] { RegisteredPropertyEngines()->ReadProperty(&st, "Cols", g.Grid, g.Grid->Columns(), true, true); });
        g.Grid->GetImage();
    }
    return 0;
}

// Layouts as the grid writes them, then each number at the extreme values,
// a million entries, a 300 MB entry and a column collection of a million
// items.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string sound = "s\\Sec\\Grid.CatNo=0,42\ns\\Sec\\Grid.DT=2,-1\ns\\Sec\\Grid.Mag=1,60\n"
                              "s\\Sec\\RowsCatNo=0,10,1\ns\\Sec\\RowsDT=2,12,0\ns\\Sec\\RowsMag=1,8,1\n"
                              "i\\Cols\\Count=2\ns\\Cols\\Item0\\FieldName=DT\ni\\Cols\\Item0\\Width=80\n"
                              "s\\Cols\\Item0\\Visible=True\ns\\Cols\\Item1\\FieldName=Mag\ni\\Cols\\Item1\\Width=50\n"
                              "s\\Cols\\Item1\\Visible=False\n";
    add("sound.txt", sound);
    AddNumberVariants(add, "numbers.txt", sound);
    add("many-entries.txt", sound + [] {
        std::string s;
        for (std::size_t i = 0; i < kManyItems; ++i) s += "s\\Sec\\Grid.F" + std::to_string(i) + "=" + std::to_string(i) + ",1\n";
        return s;
    }());
    add("many-columns.txt", "i\\Cols\\Count=1000000\n" + [] {
        std::string s;
        for (std::size_t i = 0; i < kManyItems; ++i) s += "i\\Cols\\Item" + std::to_string(i) + "\\Width=1\n";
        return s;
    }());
    add("huge-count.txt", "i\\Cols\\Count=2147483647\n" + sound);
    add("huge-entry.txt", "s\\Sec\\Grid.CatNo=" + Repeat("1,", kHugeToken / 2) + "\n");
}
