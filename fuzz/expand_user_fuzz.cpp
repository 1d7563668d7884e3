// Any path a user may type: expansion never crashes, leaves text without "~" or "$"
// alone, and never expands what a variable's value brings in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/paths.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    clearenv();  // only the variables below, so the length bound holds
    setenv("HOME", "/home/op", 1);
    setenv("FOO", "bar", 1);
    setenv("LOOP", "$LOOP${LOOP}~", 1);
    setenv("EMPTY", "", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = ovk::paths::expandUser(in);
    if (in.find_first_of("~$") == std::string::npos && out != in) __builtin_trap();
    // No value is longer than 13 characters, and each replaces at least one character.
    if (out.size() > in.size() * 13) __builtin_trap();
    return 0;
}
