#pragma once
// Small text helpers shared by the core's parsers.

#include <string>

namespace ovk {

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trim(const std::string& s);

}  // namespace ovk
