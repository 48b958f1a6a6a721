// The (class, event) pairs the input-driven failure-injection cases raise
// in (FailureInjectionInputTest.cpp), for the event table's check.
#pragma once

#include <set>
#include <string>
#include <utility>

namespace controls_failure_events {

std::set<std::pair<std::string, std::string>> InputDrivenEvents();

} // namespace controls_failure_events
