// The dashboard in a real terminal: tui_driver runs TuiUi inside a private tmux server
// (120 x 40), keys go in with send-keys and the screen comes back with capture-pane.
// The driver's exit status and standard error (where a sanitizer reports) land in
// files, since nothing printed inside tmux would reach the test otherwise.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"
#include "tests/support/tmux_session.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using test::contains;
using test::shellQuote;
using test::TmuxServer;

const char* const kTitle = " BRISKANE TOWER   Briskane Test  build driver";
const char* const kHints = " s  Start   x  Stop   h  Home   r  Reset   :  Cmd";
const char* const kPlaceholder = " : type a command, Enter to run, Esc to cancel";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string d = dir.path().string();
        // The shell stays after the driver so that the pane, and what it shows, stays.
        tmux.start("echo before dashboard; " + shellQuote(OVK_BINARY) + " " + shellQuote(d) +
                   " 2>" + shellQuote(d + "/stderr") + "; echo $? >" + shellQuote(d + "/status") +
                   "; exec sleep 600");
        ASSERT_TRUE(tmux.waitFor([&] { return !file("pid").empty(); }, "the driver's pid file"));
        driver_pid = std::stoi(file("pid"));
        ASSERT_TRUE(tmux.waitFor([&] { return contains(tmux.screen(), kHints); }, "the dashboard"));
    }

    void TearDown() override {
        const std::string errors = file("stderr");
        EXPECT_TRUE(errors.empty()) << "driver's standard error:\n" << errors;
    }

    // Empty while the file does not exist.
    std::string file(const std::string& name) const { return test::readFile(dir / name); }

    // Stops the dashboard and waits for the driver's exit status.
    void stopDriver() {
        ASSERT_EQ(kill(driver_pid, SIGUSR2), 0);
        ASSERT_TRUE(tmux.waitFor([&] { return !file("status").empty(); }, "exit status"));
        EXPECT_EQ(file("status"), "0\n") << "3 means a callback ran after stop";
    }

    test::TempDir dir;
    TmuxServer tmux{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    pid_t driver_pid = 0;
};

TEST_F(TerminalTest, PanelsShowAndALogLineFromAnotherThreadAppearsWithoutAKey) {
    const auto rows = lines(tmux.screen());
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_TRUE(rows[0].starts_with(kTitle)) << rows[0];
    const auto badge = rows[0].rfind(" MOCK   up ");
    EXPECT_TRUE(badge != std::string::npos && rows[0].ends_with("s")) << rows[0];
    for (const char* title : {"\u256d GIMBAL ", "\u256d SENSORS  (TH \u00b7 IMU) ",
                              "\u256d CAMERA ", "\u256d CONNECTIVITY ", "\u256d LOG "}) {
        EXPECT_TRUE(contains(tmux.screen(), title)) << title;
    }
    EXPECT_TRUE(contains(tmux.screen(), "\u2502Yaw   READY "));
    EXPECT_TRUE(contains(tmux.screen(), "\u2502(no log output yet)"));
    EXPECT_TRUE(rows[39].starts_with(kHints) && rows[39].ends_with(" q  Quit")) << rows[39];

    // No key is pressed: only the periodic redraws can bring the line in.
    ASSERT_EQ(kill(driver_pid, SIGUSR1), 0);
    EXPECT_TRUE(tmux.shows("[INFO ] driver line 1"));
    EXPECT_FALSE(contains(tmux.screen(), "(no log output yet)"));
    ASSERT_EQ(kill(driver_pid, SIGUSR1), 0);
    EXPECT_TRUE(tmux.shows("[INFO ] driver line 2"));
    const int shown = std::max(tmux.uptimeShown(), 0);
    EXPECT_TRUE(
        tmux.waitFor([&] { return tmux.uptimeShown() > shown; }, "uptime that moves on by itself"));

    stopDriver();
    // The normal screen is back as it was, and the log goes to the console again.
    const auto after = lines(tmux.screen());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "before dashboard");
    EXPECT_TRUE(after[1].ends_with(" [INFO ] after stop")) << after[1];
    EXPECT_FALSE(contains(tmux.screen(), "BRISKANE"));
    EXPECT_FALSE(contains(tmux.screen(), "driver line"));  // buffered lines are not printed
}

TEST_F(TerminalTest, QuitSendsExitOnceAndTheDashboardStaysUntilStop) {
    tmux.keys("q");
    ASSERT_TRUE(tmux.waitFor([&] { return file("commands") == "exit\n"; }, "\"exit\""));
    std::this_thread::sleep_for(5 * 100ms);
    EXPECT_EQ(file("commands"), "exit\n");
    ASSERT_EQ(kill(driver_pid, SIGUSR1), 0);
    EXPECT_TRUE(tmux.shows("[INFO ] driver line 1"));  // still up and redrawing
    EXPECT_TRUE(contains(tmux.screen(), kTitle));
    stopDriver();
    EXPECT_FALSE(contains(tmux.screen(), "BRISKANE"));
}

TEST_F(TerminalTest, KeysAndTheCommandLineSendExactlyWhatWasTyped) {
    for (const char* key : {"s", "x", "h", "r"}) tmux.keys(key);
    ASSERT_TRUE(tmux.waitFor(
        [&] { return file("commands") == "start\nstop\nset motorctl HOME\nset motorctl RESET\n"; },
        "the four key commands"));

    tmux.keys(":");
    ASSERT_TRUE(tmux.shows(kPlaceholder));
    EXPECT_FALSE(contains(tmux.screen(), kHints));
    tmux.typeText("set fps 5");
    ASSERT_TRUE(tmux.shows("\u2502 : set fps 5"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.shows(kHints));
    EXPECT_TRUE(
        tmux.waitFor([&] { return lines(file("commands")).size() == 5; }, "a fifth command"));
    EXPECT_EQ(lines(file("commands")).back(), "set fps 5");

    tmux.keys(":");
    ASSERT_TRUE(tmux.shows(kPlaceholder));  // empty again
    tmux.typeText("abc");
    ASSERT_TRUE(tmux.shows("\u2502 : abc"));
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.shows(kHints));
    tmux.keys(":");
    EXPECT_TRUE(tmux.shows(kPlaceholder));  // the text is gone
    tmux.keys("Enter");                     // an empty line is not sent
    ASSERT_TRUE(tmux.shows(kHints));
    std::this_thread::sleep_for(3 * 100ms);
    EXPECT_EQ(lines(file("commands")).size(), 5u) << file("commands");
    stopDriver();
}

}  // namespace
}  // namespace ovk
