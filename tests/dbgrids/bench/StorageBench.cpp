// The application storage on its memory back-end at 10,000 and 100,000
// items: every call that walks a list, a collection or a folder.  Reports
// its times and the growth from the smaller size to the larger (about 10
// for calls that grow with the size) and never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dbgrids/UxMemAppStorage.h"
#include "dbgrids/UxTranslateString.h"
#include "tests/common/BenchMode.h"

namespace {

// A collection item with one published integer, so each item written or read by the collection
// calls has a property to store.
class TBenchItem : public rtl::TCollectionItem {
    RTL_CLASS(TBenchItem, rtl::TCollectionItem)
public:
    explicit TBenchItem(rtl::TCollection* c) : rtl::TCollectionItem(c) {}
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    int FValue = 0;
};
RTL_PUBLISHED(TBenchItem) { c.Property("Value", &TBenchItem::Value, &TBenchItem::SetValue); }

// Runs f once and returns the milliseconds it took, measured on the steady clock.
double Time(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int, char**)
{
    // Ms[k] holds the time at the k-th size of sizes.
    struct Row {
        const char* Name;
        double Ms[2];
    };
    std::vector<Row> rows = {{"WriteStringList", {}}, {"ReadStringList", {}},  {"WriteCollection", {}},
                             {"ReadCollection", {}},  {"GetStoredValues", {}}, {"WriteString per item", {}},
                             {"ReadString per item", {}}, {"TranslateString", {}}};
    const std::vector<int> sizes = tectest::BenchSizes({10000, 100000});
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const int n = sizes[k];
        // Each size starts on a new, empty storage.
        dbgrids::TUxMemAppStorage st(nullptr);
        rtl::TStringList list;
        for (int i = 0; i < n; ++i) list.Add("line " + std::to_string(i));
        rtl::TCollection items(TBenchItem::StaticClassInfo());
        for (int i = 0; i < n; ++i) static_cast<TBenchItem*>(items.Add())->SetValue(i);
        rows[0].Ms[k] = Time([&] { st.WriteStringList("\\L", &list); });
        // Lists and collections are read back into new objects, so the counts checked below come
        // from the storage itself.
        rtl::TStringList back;
        rows[1].Ms[k] = Time([&] { st.ReadStringList("\\L", &back); });
        rows[2].Ms[k] = Time([&] { st.WriteCollection("\\C", &items); });
        rtl::TCollection backItems(TBenchItem::StaticClassInfo());
        rows[3].Ms[k] = Time([&] { st.ReadCollection("\\C", &backItems); });
        rtl::TStringList names;
        rows[4].Ms[k] = Time([&] {
            st.GetStoredValues("\\L", names, {dbgrids::TUxAppStorageEnumOption::aeoValues});
        });
        rows[5].Ms[k] = Time([&] {
            // Every item becomes its own value under \V, such as \V\v0, \V\v1 and so on.
            for (int i = 0; i < n; ++i) st.WriteString("\\V\\v" + std::to_string(i), "value");
        });
        rows[6].Ms[k] = Time([&] {
            for (int i = 0; i < n; ++i) st.ReadString("\\V\\v" + std::to_string(i), "");
        });
        std::string text;
        // Each piece holds a %...% placeholder, with ten distinct names cycling, and a lone
        // percent sign, as in "%NOSUCH3% 50% ".
        for (int i = 0; i < n; ++i) text += "%NOSUCH" + std::to_string(i % 10) + "% 50% ";
        rows[7].Ms[k] = 1e300;  // the best of three: a short call is noisy on a shared machine
        for (int run = 0; run < 3; ++run)
            rows[7].Ms[k] = std::min(rows[7].Ms[k], Time([&] { st.ActiveTranslateStringEngine()->TranslateString(text); }));
        // GetStoredValues is expected to yield one name more than the n lines. A line is printed
        // only when some count differs.
        if (back.Count() != n || backItems.Count() != n || names.Count() != n + 1)
            std::printf("(read back %d lines, %d items, %d names)\n", back.Count(), backItems.Count(), names.Count());
    }
    std::printf("%-22s %12s %12s %8s\n", "call", "10,000 ms", "100,000 ms", "growth");
    for (const Row& r : rows) {
        // With a single size only its column is printed, and no growth.
        if (sizes.size() < 2) {
            std::printf("%-22s %12.1f\n", r.Name, r.Ms[0]);
            continue;
        }
        // The growth is the larger size's time divided by the smaller's; it is 0 when the first
        // time is 0.
        std::printf("%-22s %12.1f %12.1f %8.1f\n", r.Name, r.Ms[0], r.Ms[1], r.Ms[0] > 0 ? r.Ms[1] / r.Ms[0] : 0.0);
    }
    return 0;
}
