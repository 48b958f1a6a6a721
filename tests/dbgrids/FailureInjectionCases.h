// The (class, event) pairs the helpers' failure-injection cases drive, for
// the check of the event table against the headers.
#pragma once

#include <set>
#include <string>
#include <utility>

namespace failure_injection_test {

std::set<std::pair<std::string, std::string>> HelperEventsDriven();

} // namespace failure_injection_test
