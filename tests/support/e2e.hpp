#pragma once
// Shared pieces of the end-to-end tests of the built program.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace ovk::test {

// The environment a run gets: no configuration outside the test's own directory.
ChildOptions isolatedRun(const std::filesystem::path& dir);

// Types "exit" at the program's console and waits for it to end: its exit code, or
// nothing when it still runs at the deadline. Its output is complete afterwards.
std::optional<int> exitAndWait(ChildProcess& child,
                               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// The finished images directly in a directory, sorted by name; empty when it does not exist.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir);

// Image size of a JPEG XL file, from the real libjxl decoder; {0, 0} when it does not decode.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
};
ImageSize decodeJxlSize(const std::filesystem::path& file);

// Positions of the lines in text that contain each needle, in order; the test fails
// when one is missing or they come out of order.
bool inOrder(const std::string& text, const std::vector<std::string>& needles, std::string* why);

}  // namespace ovk::test
