// The dashboard's lifecycle without a terminal: standard input is an idle pipe and standard
// output goes to a file, so FTXUI's loop runs and draws into the file. Keys and the screen in a
// real terminal: terminal_test.cpp.

#include "tui/tui_ui.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logger.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using test::eventually;

// Standard input from an idle pipe and standard output into a file that can be read at
// any time, both put back on destruction.
class ConsoleStandIn {
public:
    ConsoleStandIn() {
        std::cout.flush();
        std::fflush(nullptr);
        saved_in = dup(STDIN_FILENO);
        saved_out = dup(STDOUT_FILENO);
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        keys = ends[1];
        const int out_fd = open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out_fd, STDOUT_FILENO);
        ::close(out_fd);
    }
    ~ConsoleStandIn() {
        std::cout.flush();
        std::fflush(nullptr);
        dup2(saved_in, STDIN_FILENO);
        dup2(saved_out, STDOUT_FILENO);
        ::close(keys);
        ::close(saved_in);
        ::close(saved_out);
    }
    ConsoleStandIn(const ConsoleStandIn&) = delete;
    ConsoleStandIn& operator=(const ConsoleStandIn&) = delete;

    std::string output() const { return test::readFile(path()); }
    bool shows(const std::string& text) const { return output().find(text) != std::string::npos; }

private:
    std::filesystem::path path() const { return dir / "stdout"; }

    test::TempDir dir;
    int keys = -1;
    int saved_in = -1;
    int saved_out = -1;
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
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(sent_mutex);
            sent_lines.push_back(line);
        };
    }
    void startCounting(TuiUi& ui) { ui.start(countingProvider(), recordingSink()); }
    std::vector<std::string> sent() {
        const std::lock_guard<std::mutex> lock(sent_mutex);
        return sent_lines;
    }

    ConsoleStandIn console;
    std::atomic<int> redraws{0};
    std::mutex sent_mutex;
    std::vector<std::string> sent_lines;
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
    // Whether the loop has started or not, stop must end it; a hang here fails the test by its
    // time-out.
    for (int i = 0; i < 20; ++i) {
        TuiUi ui;
        startCounting(ui);
        ui.stop();
    }
    // A spread of moments meets the UI thread at every step of setting its loop up.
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
    // A busy machine stretches some gaps between redraws, but not all; a longer period would.
    int prompt_redraws = 0;
    int seen = 0;
    auto seen_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] {
        if (redraws == seen) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - seen_at < 150ms) ++prompt_redraws;
        seen = redraws;
        seen_at = now;
        return prompt_redraws >= 10;
    })) << prompt_redraws
        << " of " << redraws << " redraws came on time";
    EXPECT_TRUE(console.shows("\x1b[?1049h"));  // the alternate screen
    ui.stop();
    EXPECT_TRUE(console.shows("\x1b[?1049l"));  // and back
    const int after_stop = redraws;
    std::this_thread::sleep_for(5 * kRefreshPeriod);
    EXPECT_EQ(redraws, after_stop);
    EXPECT_TRUE(sent().empty());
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

// An interrupt used to close the screen and leave the program running unseen.
TEST_F(TuiUiTest, InterruptClosesTheScreenAndSendsExit) {
    std::signal(SIGINT, SIG_DFL);
    TuiUi ui;
    startCounting(ui);
    // A drawn frame means the loop has installed its signal handlers.
    ASSERT_TRUE(eventually([&] { return redraws > 0; }));
    std::raise(SIGINT);
    ASSERT_TRUE(eventually([&] { return !sent().empty(); }));
    EXPECT_TRUE(console.shows("\x1b[?1049l"));
    const int after_loop = redraws;
    LOG_INFO << "console again";
    std::this_thread::sleep_for(5 * kRefreshPeriod);
    EXPECT_EQ(redraws, after_loop);
    EXPECT_TRUE(console.shows("[INFO ] console again\n"));

    ui.stop();
    EXPECT_EQ(sent(), std::vector<std::string>{"exit"});
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL) << "a second interrupt ends the process";
}

// FTXUI used to spin for ever at the end of its input, and to crash when a read failed.
TEST_F(TuiUiTest, InputLostWhileRunningClosesTheScreenWithOneWarning) {
    struct Case {
        const char* name;
        std::function<int(int (&)[2])> open;  // the dashboard's end first
        bool closed_from_the_start = false;
    };
    const Case cases[] = {
        {"pipe", [](int(&ends)[2]) { return pipe(ends); }},
        {"keys waiting in a closed pipe", [](int(&ends)[2]) { return pipe(ends); }, true},
        {"terminal",
         [](int(&ends)[2]) { return openpty(&ends[1], &ends[0], nullptr, nullptr, nullptr); }},
        {"socket that is reset",  // closing a socket with unread bytes fails the peer's read
         [](int(&ends)[2]) {
             return socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0 && write(ends[0], "x", 1) == 1
                        ? 0
                        : -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(c.open(ends), 0);
        dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        const std::string keys = "s:set fps 5\nx";
        ASSERT_GT(write(ends[1], keys.data(), keys.size()), 0);
        if (c.closed_from_the_start) ::close(ends[1]);

        sent_lines.clear();
        test::FdCapture errors(STDERR_FILENO);
        TuiUi ui;
        startCounting(ui);
        EXPECT_TRUE(eventually([&] { return sent().size() >= 3; }));
        if (!c.closed_from_the_start) ::close(ends[1]);
        EXPECT_TRUE(eventually([&] { return !errors.text().empty(); }));

        const std::clock_t cpu_before = std::clock();
        std::this_thread::sleep_for(300ms);
        EXPECT_LT(std::clock() - cpu_before, CLOCKS_PER_SEC / 10) << "something still spins";
        LOG_INFO << c.name;
        EXPECT_TRUE(console.shows(std::string("[INFO ] ") + c.name + "\n"));
        ui.stop();
        EXPECT_EQ(sent(), (std::vector<std::string>{"start", "set fps 5", "stop"}));
        const std::string warnings = errors.release();
        EXPECT_EQ(test::countOf(warnings, "\n"), 1u) << warnings;
        EXPECT_TRUE(test::contains(warnings, "[WARN ] Dashboard unavailable: ")) << warnings;
    }
}

}  // namespace
}  // namespace ovk
