// The storage driven by random seeded sequences of calls (paths relative
// and absolute, with "." and "..", letter case mixed, a sub-storage mounted,
// writes, reads, deletions of values and sub-trees, updates), compared after
// every step with a plain model of what the caller did.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbgrids/UxMemAppStorage.h"
#include "platform/rtl/Strings.h"

using namespace dbgrids;

namespace {

// The model: values by upper-case absolute path, in the main storage and
// in the one mounted at "Mnt".
struct TModel {
    struct TValue {
        bool IsInt = false;
        std::string Text;
    };
    std::map<std::string, TValue> Main, Mount;
    std::vector<std::string> Current;  // the current path's components
    int Depth = 0, Flushes = 0;

    static std::vector<std::string> Split(const std::string& path)
    {
        std::vector<std::string> out;
        std::string cur;
        for (char c : path + "\\") {
            if (c != '\\') {
                cur += c;
                continue;
            }
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        }
        return out;
    }
    // Components after "." and ".." are applied.
    static void Apply(std::vector<std::string>& base, const std::vector<std::string>& parts)
    {
        for (const std::string& p : parts) {
            if (p.find_first_not_of('.') != std::string::npos) {
                base.push_back(p);
                continue;
            }
            for (size_t n = 1; n < p.size() && !base.empty(); ++n) base.pop_back();
        }
    }
    std::vector<std::string> Absolute(const std::string& path) const
    {
        std::vector<std::string> out;
        if (path.empty() || path[0] != '\\') out = Current;
        Apply(out, Split(path));
        return out;
    }
    static std::string Join(const std::vector<std::string>& parts, size_t from = 0)
    {
        std::string s;
        for (size_t i = from; i < parts.size(); ++i) s += (s.empty() ? "" : "\\") + rtl::AnsiUpperCase(parts[i]);
        return s;
    }
    // The map and key a path lands in: below "Mnt" (with something after
    // it) in the mounted storage.
    std::pair<std::map<std::string, TValue>*, std::string> Target(const std::string& path)
    {
        const auto abs = Absolute(path);
        if (abs.size() > 1 && rtl::SameText(abs[0], "Mnt")) return {&Mount, Join(abs, 1)};
        return {&Main, Join(abs)};
    }
    void DeleteSubTree(const std::string& path)
    {
        auto [map, key] = Target(path);
        for (auto it = map->begin(); it != map->end();)
            it = it->first.rfind(key + "\\", 0) == 0 ? map->erase(it) : std::next(it);
    }
};

const char* const kNames[] = {"a", "B", "c", "Mnt", "mnt", ".", "..", "x"};

std::string RandomPath(std::mt19937& rng)
{
    std::string p = rng() % 3 == 0 ? "\\" : "";
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) p += std::string(i ? "\\" : "") + kNames[rng() % 8];
    return p;
}

} // namespace

TEST(UxAppStorageModel, RandomSequencesMatchAPlainModel)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TUxMemAppStorage st(nullptr), mounted(nullptr);
        st.SubStorages()->Add("Mnt", &mounted);
        st.SetAutoFlush(true);
        if (seed % 2) {
            for (TUxMemAppStorage* s : {&st, &mounted}) {
                s->OnEncryptPropertyValue = [](std::string& v) { v = "<" + v + ">"; };
                s->OnDecryptPropertyValue = [](std::string& v) {
                    if (v.size() >= 2) v = v.substr(1, v.size() - 2);
                };
                s->EnablePropertyValueCrypt();
            }
        }
        TModel model;
        for (int step = 0; step < 300; ++step) {
            const std::string path = RandomPath(rng);
            const int op = static_cast<int>(rng() % 10);
            std::string trace = "step " + std::to_string(step) + " op " + std::to_string(op) + " " + path;
            SCOPED_TRACE(trace);
            auto [map, key] = model.Target(path);
            switch (op) {
            case 0:
            case 1: {
                const std::string text = "s" + std::to_string(rng() % 1000) + (rng() % 2 ? " \xCE\xB1" : "");
                st.WriteString(path, text);
                if (!key.empty()) (*map)[key] = {false, text};
                else (*map)[key] = {false, text};
                break;
            }
            case 2: {
                const int v = static_cast<int>(rng() % 2001) - 1000;
                st.WriteInteger(path, v);
                (*map)[key] = {true, std::to_string(v)};
                break;
            }
            case 3: st.DeleteValue(path); map->erase(key); break;
            case 4:
                if (rng() % 4 == 0) {
                    st.DeleteSubTree(path);
                    model.DeleteSubTree(path);
                }
                break;
            case 5: {
                // The path set is the value itself, normalised (not
                // relative to the current path).
                const std::string p = rng() % 4 == 0 ? "" : RandomPath(rng);
                st.SetPath(p);
                model.Current.clear();
                TModel::Apply(model.Current, TModel::Split(p));
                break;
            }
            case 6:
                if (model.Depth < 3 && rng() % 2) {
                    st.BeginUpdate();
                    ++model.Depth;
                } else if (model.Depth > 0) {
                    st.EndUpdate();
                    if (--model.Depth == 0) ++model.Flushes;
                }
                break;
            default: break;
            }
            // Every value of the model reads back through the main storage
            // (by its absolute path), and the path just used agrees.
            auto check = [&](const std::string& p, const TModel::TValue* want) {
                EXPECT_EQ(st.ValueStored(p), want != nullptr) << p;
                if (!want) {
                    EXPECT_EQ(st.ReadString(p, "none"), "none") << p;
                    return;
                }
                // (Under encryption every text read is decrypted, also the
                // text of a number: numbers are read as numbers only.)
                if (!(want->IsInt && st.IsPropertyValueCryptEnabled())) { EXPECT_EQ(st.ReadString(p, "none"), want->Text) << p; }
                if (want->IsInt) { EXPECT_EQ(std::to_string(st.ReadInteger(p, -99999)), want->Text) << p; }
                else EXPECT_THROW(st.ReadInteger(p, 0), rtl::EConvertError) << p;
            };
            auto [now, nowKey] = model.Target(path);  // the current path may have changed
            auto it = now->find(nowKey);
            check(path, it == now->end() ? nullptr : &it->second);
            for (const auto& [k, v] : model.Main) check("\\" + k, &v);
            for (const auto& [k, v] : model.Mount) check("\\Mnt\\" + k, &v);
            EXPECT_EQ(st.FlushCount, model.Flushes);
            // Nothing else is stored: the listings hold the model's values.
            using O = TUxAppStorageEnumOption;
            rtl::TStringList listed;
            for (auto [s, m] : {std::pair{static_cast<TUxCustomAppStorage*>(&st), &model.Main},
                                std::pair{static_cast<TUxCustomAppStorage*>(&mounted), &model.Mount}}) {
                const std::string saved = s->Path();
                s->SetPath("\\");
                s->GetStoredValues("", listed, {O::aeoValues, O::aeoRecursive, O::aeoReportRelative});
                s->SetPath(saved);
                std::vector<std::string> names;
                for (int i = 0; i < listed.Count(); ++i) names.push_back(rtl::AnsiUpperCase(listed[i]));
                std::sort(names.begin(), names.end());
                std::vector<std::string> want;
                for (const auto& [k, v] : *m)
                    if (!k.empty()) want.push_back(k);
                std::sort(want.begin(), want.end());
                EXPECT_EQ(names, want);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}
