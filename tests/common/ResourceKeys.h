// The keys a source folder looks up in the report's string table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/rtl/Files.h"
#include "report/qlrRes.h"

namespace tectest {

// The keys the folder's sources look up by a quoted name.
inline std::set<std::string> ResourceKeysUsedIn(const std::string& folder)
{
    const std::regex call(R"re(GetResources\(\)\.Get\("([^"]+)"\))re");
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const std::string text = rtl::ReadFileBytes(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.insert((*it)[1]);
    }
    return keys;
}

// Each key the folder (under the source root) uses has a text, not the key
// itself.  The objects' descriptions ("ob...") are left out of the table: a
// description is then its key.
inline void ExpectEveryKeyHasAText(const std::string& folder)
{
    const std::set<std::string> keys = ResourceKeysUsedIn(std::string(TEC_SOURCE_DIR) + "/" + folder);
    EXPECT_GT(keys.size(), 5u) << folder;
    for (const std::string& key : keys) {
        if (key.rfind("ob", 0) == 0) continue;
        EXPECT_NE(qlr::GetResources().Get(key), key) << folder << ": " << key;
    }
}

} // namespace tectest
