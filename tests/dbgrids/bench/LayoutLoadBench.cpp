// A grid's stored layout of 200 and 2,000 fields, in the reverse order,
// saved and loaded through default columns (the fields' layout) and through
// customised columns.  Reports its times and the growth from the smaller
// size to the larger (about 10 for a load that grows with the size) and
// never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxMemAppStorage.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace {

double Ms(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A grid over fields F0..F(n-1), with default or customised columns.
struct LayoutGrid {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    db::TMemDataSet* Data = new db::TMemDataSet(Form.get());
    dbgrids::TUxDBGrid* Grid = new dbgrids::TUxDBGrid(Form.get());

    LayoutGrid(int fields, bool customized)
    {
        Data->SetName("Rows");
        for (int i = 0; i < fields; ++i) Data->AddFieldDef("F" + std::to_string(i), db::TFieldType::ftInteger);
        Data->Open();
        auto* source = new db::TDataSource(Form.get());
        source->SetDataSet(Data);
        Grid->SetName("GridName");
        Grid->SetParent(Form.get());
        Grid->SetDataSource(source);
        if (customized)
            for (int i = 0; i < fields; ++i) Grid->Columns()->Add()->SetFieldName("F" + std::to_string(i));
    }
    // The first field or column moved to the end, n times: the reverse order.
    void Reverse(int n, bool customized)
    {
        for (int i = 0; i < n; ++i) {
            if (customized) Grid->Columns()->Items(n - 1 - i)->SetIndex(n - 1);
            else Data->Fields(n - 1 - i)->SetIndex(n - 1);
        }
    }
    std::string First(bool customized) const
    {
        return customized ? Grid->Columns()->Items(0)->FieldName() : Data->Fields(0)->FieldName();
    }
};

} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::vector<int> sizes = tectest::BenchSizes({200, 2000});
    for (const bool customized : {false, true}) {
        std::vector<double> save, load;
        for (const int n : sizes) {
            dbgrids::TUxMemAppStorage storage(nullptr);
            LayoutGrid saver(n, customized);
            saver.Reverse(n, customized);
            save.push_back(Ms([&] { saver.Grid->SaveToAppStore(&storage, "Sec"); }));
            LayoutGrid grid(n, customized);
            load.push_back(Ms([&] { grid.Grid->LoadFromAppStore(&storage, "Sec"); }));
            if (grid.First(customized) != "F" + std::to_string(n - 1))
                std::printf("(%d: the load put %s first)\n", n, grid.First(customized).c_str());
        }
        const char* path = customized ? "customised columns" : "default columns";
        for (std::size_t k = 0; k < sizes.size(); ++k)
            std::printf("%-18s %6d fields: save %8.1f ms, load %8.1f ms\n", path, sizes[k], save[k], load[k]);
        if (sizes.size() > 1)
            std::printf("%-18s growth: save %.1f, load %.1f\n", path, save[1] / std::max(save[0], 1e-3),
                        load[1] / std::max(load[0], 1e-3));
    }
    return 0;
}
