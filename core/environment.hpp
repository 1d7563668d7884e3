#pragma once
// What the process reads from its surroundings: environment variables and the wall clock.

#include <cstdint>
#include <string>

namespace ovk {

// The variable's value, or the fallback when it is unset or empty.
std::string envOr(const std::string& name, const std::string& fallback = {});

// Milliseconds since the Unix epoch.
std::int64_t wallClockMs();

}  // namespace ovk
