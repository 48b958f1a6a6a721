// The memory data set's filtered steps at 10,000, 100,000 and 1,000,000
// records: an order change, a filter switch, a refilter and a post, each
// judging every record through the filter handler, timed one call at a time
// (also with a handler that changes the records once in the middle, which
// costs one more pass).  Reports its times (marking any call over a second)
// and never fails.
//
//   db_filtered_order_bench [records...]   (default: 10000 100000 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "tests/common/BenchMode.h"

namespace filtered_order_bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void Report(const char* what, double ms, const std::string& note = {})
{
    std::printf("  %-44s %9.2f ms%s%s%s\n", what, ms, ms > 1000 ? "  OVER 1 s" : "", note.empty() ? "" : "  ",
                note.c_str());
}

// What the filter handler does once, at the middle call of the timed step.
enum class TMidway { Nothing, PostSameOrder, Delete };

void Time(int records, const char* what, TMidway midway, const std::function<void(db::TMemDataSet&)>& step)
{
    db::TMemDataSet data;
    data.AddFieldDef("Id", db::TFieldType::ftInteger);
    data.AddFieldDef("Name", db::TFieldType::ftString, 20);
    for (int i = 0; i < records; ++i)
        data.AppendRecord({int64_t((int64_t(i) * 7919) % records), std::string("N") + std::to_string(i)});
    data.SetFiltered(true);
    data.Open();
    long calls = 0;
    bool armed = false;
    data.OnFilterRecord = [&](db::TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("Id")->AsInteger() % 3 != 0;
        if (!armed || ++calls != records / 2) return;
        if (midway == TMidway::PostSameOrder) {
            ds->Edit();
            ds->FieldByName("Name")->SetAsString("changed");
            ds->Post();
        } else if (midway == TMidway::Delete) {
            ds->Delete();
        }
    };
    data.Refilter();
    armed = true;
    const auto t0 = Clock::now();
    std::string note;
    try {
        step(data);
    } catch (const std::exception& e) {
        note = e.what();
    }
    Report(what, Ms(t0), note.empty() ? std::to_string(data.RecordCount()) + " shown" : note);
}

void Run(int records)
{
    std::printf("filtered memory data set of %d records:\n", records);
    const auto order = [](db::TMemDataSet& d) { d.SetIndexFieldNames("Id DESC"); };
    Time(records, "SetIndexFieldNames(\"Id DESC\")", TMidway::Nothing, order);
    Time(records, "  with a post midway (same order)", TMidway::PostSameOrder, order);
    Time(records, "  with a delete midway", TMidway::Delete, order);
    Time(records, "SetFiltered(false), SetFiltered(true)", TMidway::Nothing, [](db::TMemDataSet& d) {
        d.SetFiltered(false);
        d.SetFiltered(true);
    });
    Time(records, "Refilter", TMidway::Nothing, [](db::TMemDataSet& d) { d.Refilter(); });
    Time(records, "Edit and Post of the first record", TMidway::Nothing, [](db::TMemDataSet& d) {
        d.First();
        d.Edit();
        d.FieldByName("Name")->SetAsString("posted");
        d.Post();
    });
}

} // namespace filtered_order_bench

int main(int argc, char** argv)
{
    using namespace filtered_order_bench;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = tectest::BenchSizes({10000, 100000, 1000000});
    for (int n : sizes) Run(n);
    return 0;
}
