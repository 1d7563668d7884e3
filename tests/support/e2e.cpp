/*
 * Prepares isolated runs of the program, ends them through its console and checks the images and
 * text they leave. A test passes the options from isolatedRun() to a ChildProcess and finishes
 * with exitAndWait().
 */
#include "tests/support/e2e.hpp"

#include <algorithm>

#include "tests/support/fixtures.hpp"

namespace ovk::test {

ChildOptions isolatedRun(const std::filesystem::path& dir) {
    ChildOptions o;
    o.cwd = dir.string();
    o.env["HOME"] = dir.string();
    // With this unset, programs following the XDG rules fall back to .config under HOME, which is
    // the test's directory.
    o.env["XDG_CONFIG_HOME"] = std::nullopt;
    o.env["XDG_DATA_HOME"] = (dir / "data").string();
    o.env["OVK_CONFIG"] = std::nullopt;
    o.env["OVK_MQTT_USER"] = std::nullopt;
    o.env["OVK_MQTT_PW"] = std::nullopt;
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    return o;
}

std::optional<int> exitAndWait(ChildProcess& child, std::chrono::milliseconds deadline) {
    child.write("exit\n");
    const auto code = child.wait(deadline);
    // Draining a child that still runs would block on its open pipes.
    if (code) child.drain();
    return code;
}

std::vector<std::filesystem::path> imagesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        // Only the last suffix counts, so "a.jxl.part" is left out.
        if (entry.path().extension() == ".jxl") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

::testing::AssertionResult inOrder(const std::string& text,
                                   const std::vector<std::string>& pieces) {
    std::string::size_type from = 0;
    for (const auto& piece : pieces) {
        // For "a b" and the pieces "b", "a", the search for "a" starts at 3 and fails, yet the
        // text contains it: out of order.
        const auto at = text.find(piece, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure()
                   << (contains(text, piece) ? "out of order: " : "missing: ") << piece << "\n"
                   << text;
        }
        from = at + piece.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ovk::test
