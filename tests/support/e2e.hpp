#pragma once
// Shared pieces of the end-to-end tests of the built program.

#include <gtest/gtest.h>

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
std::vector<std::filesystem::path> imagesIn(const std::filesystem::path& dir);

// Whether the text holds every piece, in this order.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& pieces);

}  // namespace ovk::test
