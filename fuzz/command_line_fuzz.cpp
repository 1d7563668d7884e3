// Any line an operator may type: the parser never throws, and its words hold no white
// space, with single blanks between option words.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/command.hpp"

namespace {

bool hasSpace(const std::string& s) { return s.find_first_of(" \t\n\v\f\r") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const ovk::Command c = ovk::parseCommand(line);
    if (c.empty() != (line.find_first_not_of(" \t\n\v\f\r") == std::string::npos)) __builtin_trap();
    if (hasSpace(c.verb) || hasSpace(c.device)) __builtin_trap();
    if (c.device.empty() && (!c.option.empty() || c.has_value)) __builtin_trap();
    if (!c.has_value && c.value != 0.0) __builtin_trap();
    const std::string& o = c.option;
    if (!o.empty() && (o.front() == ' ' || o.back() == ' ' || o.find("  ") != std::string::npos ||
                       o.find_first_of("\t\n\v\f\r") != std::string::npos)) {
        __builtin_trap();
    }
    return 0;
}
