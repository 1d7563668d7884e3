// The dashboard's lifecycle without a terminal: standard input reads /dev/null and
// standard output goes to a file, so FTXUI's loop runs (and draws into the file) but
// no key ever arrives. Keys and the screen in a real terminal: terminal_test.cpp.

#include "tui/tui_ui.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/logger.hpp"
#include "tests/support/capture.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;

bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Standard input from /dev/null and standard output into a file that can be read at
// any time, both put back on destruction.
class ConsoleStandIn {
public:
    ConsoleStandIn() {
        std::cout.flush();
        std::fflush(nullptr);
        saved_in_ = dup(STDIN_FILENO);
        saved_out_ = dup(STDOUT_FILENO);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        ::close(null_fd);
        const int out_fd = open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out_fd, STDOUT_FILENO);
        ::close(out_fd);
    }
    ~ConsoleStandIn() {
        std::cout.flush();
        std::fflush(nullptr);
        dup2(saved_in_, STDIN_FILENO);
        dup2(saved_out_, STDOUT_FILENO);
        ::close(saved_in_);
        ::close(saved_out_);
    }
    ConsoleStandIn(const ConsoleStandIn&) = delete;
    ConsoleStandIn& operator=(const ConsoleStandIn&) = delete;

    std::string output() const { return test::readFile(path()); }
    bool shows(const std::string& text) const { return output().find(text) != std::string::npos; }

private:
    std::filesystem::path path() const { return dir_ / "stdout"; }

    test::TempDir dir_;
    int saved_in_ = -1;
    int saved_out_ = -1;
};

class TuiUiTest : public ::testing::Test {
protected:
    snapshotProvider countingProvider() {
        return [this] {
            ++redraws;
            UiSnapshot snapshot;
            snapshot.tower_name = "lifecycle";
            return snapshot;
        };
    }
    commandSink recordingSink() {
        return [this](const std::string&) { ++commands; };
    }
    void startCounting(TuiUi& ui) { ui.start(countingProvider(), recordingSink()); }

    ConsoleStandIn console;
    std::atomic<int> redraws{0};
    std::atomic<int> commands{0};
};

TEST_F(TuiUiTest, StopWithoutStartLeavesTheSinkAndASecondStopDoesNothing) {
    {
        test::LogRecorder recorder;
        TuiUi ui;
        ui.stop();
        LOG_INFO << "still recorded";
        EXPECT_TRUE(recorder.has("still recorded"));
    }
    TuiUi ui;
    startCounting(ui);
    ui.stop();
    test::LogRecorder recorder;
    ui.stop();
    LOG_INFO << "after the second stop";
    EXPECT_TRUE(recorder.has("after the second stop"));
    EXPECT_FALSE(console.shows("after the second stop"));
}

TEST_F(TuiUiTest, StopRightAfterStartAlwaysReturns) {
    // Whether the UI thread has published its screen yet or not, and whether its loop has
    // started or not, stop must end it; a hang here fails the test by its time-out.
    for (int i = 0; i < 20; ++i) {
        TuiUi ui;
        startCounting(ui);
        ui.stop();
    }
    // Stopping at a spread of moments after start meets the UI thread between publishing
    // its screen and starting the loop, where a single exit request would be lost.
    for (int i = 0; i < 60; ++i) {
        TuiUi ui;
        startCounting(ui);
        std::this_thread::sleep_for(std::chrono::microseconds(i * 50));
        ui.stop();
    }
    for (int i = 0; i < 3; ++i) {
        TuiUi destroyed_while_running;  // the destructor stops it
        startCounting(destroyed_while_running);
    }
    LOG_INFO << "back on the console";
    EXPECT_TRUE(console.shows("back on the console"));
}

TEST_F(TuiUiTest, RedrawsWithoutInputAndStopsCallingBackAfterStop) {
    TuiUi ui;
    startCounting(ui);
    // A redraw every refresh period, with no input at all: once drawing has begun, two
    // seconds hold twenty periods; at least ten redraws allow for a busy machine.
    ASSERT_TRUE(eventually([&] { return redraws >= 1; })) << redraws;
    const int first = redraws;
    std::this_thread::sleep_for(20 * kRefreshPeriodMs);
    EXPECT_GE(redraws - first, 10) << "redraws in 20 refresh periods";
    EXPECT_TRUE(console.shows("\x1b[?1049h"));  // the alternate screen
    ui.stop();
    EXPECT_TRUE(console.shows("\x1b[?1049l"));  // and back
    const int after_stop = redraws;
    std::this_thread::sleep_for(5 * kRefreshPeriodMs);
    EXPECT_EQ(redraws, after_stop);
    EXPECT_EQ(commands, 0);
}

TEST_F(TuiUiTest, LogLinesFromAnyThreadGoToTheScreenNotTheConsole) {
    TuiUi ui;
    startCounting(ui);
    ASSERT_TRUE(eventually([&] { return redraws > 0; }));
    std::thread([] { LOG_WARN << "marker from another thread"; }).join();
    EXPECT_TRUE(eventually([&] { return console.shows("marker from another thread"); }));
    const std::string drawn = console.output();
    EXPECT_EQ(drawn.find("[WARN ] marker from another thread\n"), std::string::npos)
        << "the line reached the console as a line of its own";
    ui.stop();

    LOG_WARN << "after stop";  // warnings go to standard error
    LOG_INFO << "info after stop";
    EXPECT_TRUE(console.shows("[INFO ] info after stop\n"));
}

TEST_F(TuiUiTest, ManyThreadsLogWhileTheScreenCopiesTheBuffer) {
    TuiUi ui;
    startCounting(ui);
    ASSERT_TRUE(eventually([&] { return redraws > 0; }));
    const int before = redraws;
    std::vector<std::thread> loggers;
    std::atomic<bool> go{false};
    for (int t = 0; t < 6; ++t) {
        loggers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 400; ++i) {
                LOG_INFO << "thread " << t << " line " << i;
                if (i % 50 == 0) std::this_thread::sleep_for(5ms);
            }
        });
    }
    go = true;
    for (int i = 0; i < 200; ++i) ui.pushLog(LogLevel::Debug, "direct " + std::to_string(i));
    for (auto& t : loggers) t.join();
    ASSERT_TRUE(eventually([&] { return redraws >= before + 3; }));
    ui.stop();
    EXPECT_TRUE(console.shows(" line 399"));
}

TEST_F(TuiUiTest, InterruptEndsOnlyTheLoopAndStopStillCleansUp) {
    TuiUi ui;
    startCounting(ui);
    // A drawn frame means the loop has installed its signal handlers.
    ASSERT_TRUE(eventually([&] { return redraws > 0; }));
    std::raise(SIGINT);
    EXPECT_TRUE(eventually([&] { return console.shows("\x1b[?1049l"); }));
    const int after_loop = redraws;
    LOG_INFO << "buffered while no screen runs";
    std::this_thread::sleep_for(5 * kRefreshPeriodMs);
    EXPECT_EQ(redraws, after_loop);  // the refresh thread ticks without a screen to post to
    EXPECT_FALSE(console.shows("buffered while no screen runs"));

    ui.stop();
    LOG_INFO << "console again";
    EXPECT_TRUE(console.shows("[INFO ] console again\n"));
}

}  // namespace
}  // namespace ovk
