#include "app/headless_ui.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::eventually;

std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename());
    }
    return ids;
}

bool threadAlive(pid_t tid) {
    return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

bool threadAsleep(pid_t tid) {
    return test::contains(test::readFile("/proc/self/task/" + std::to_string(tid) + "/stat"),
                          ") S ");
}

// What the sink received, and on which thread.
struct Received {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> thread_ended{false};

    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::size_t size() { return snapshot().size(); }
};

commandSink recordInto(const std::shared_ptr<Received>& received) {
    return [received](const std::string& line) {
        received->tid = gettid();
        std::lock_guard<std::mutex> lock(received->mutex);
        received->lines.push_back(line);
    };
}

// A real pipe in place of standard input for the duration of a test. Closing the write
// end at teardown ends any reader a test left behind on it.
class HeadlessUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        saved_stdin = dup(STDIN_FILENO);
        ASSERT_GE(saved_stdin, 0);
        ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
        probe = fds[0];  // kept to see how much is still unread
        writer = fds[1];
    }
    void TearDown() override {
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
        closeWriter();
        close(probe);
    }

    void type(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(writer, text.data() + done, text.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }
    void closeWriter() {
        if (writer >= 0) close(writer);
        writer = -1;
    }
    int unread() {
        int n = 0;
        ioctl(probe, FIONREAD, &n);
        return n;
    }

    int saved_stdin = -1;
    int probe = -1;
    int writer = -1;
};

TEST_F(HeadlessUiTest, LinesArriveInOrderAndUnchanged) {
    auto received = std::make_shared<Received>();
    HeadlessUi ui;
    ui.start([] { return UiSnapshot{}; }, recordInto(received));
    const std::string long_line(200000, 'x');  // longer than any pipe or read buffer
    type("set fps 5\n\n\nexit\r\n   \n  lead and trail  \n");
    type("spl");
    ASSERT_TRUE(eventually([&] { return received->size() == 4; }));
    type("it\n" + long_line + "\n\t\n");
    ASSERT_TRUE(eventually([&] { return received->size() == 7; }));
    EXPECT_EQ(received->snapshot(),
              (std::vector<std::string>{"set fps 5", "exit\r", "   ", "  lead and trail  ", "split",
                                        long_line, "\t"}));
    ui.stop();
}

// The last line reaches the sink only once the reader has met the end of input, so the
// end is known when stop() is called and stop() must wait for the reader to finish.
TEST_F(HeadlessUiTest, StopAtEndOfInputEndsTheReader) {
    // Takes its time to end, so that a stop() that does not wait would return before it.
    struct EndOfThread {
        std::shared_ptr<Received> received;
        ~EndOfThread() {
            std::this_thread::sleep_for(200ms);
            received->thread_ended = true;
        }
    };
    auto received = std::make_shared<Received>();
    HeadlessUi ui;
    ui.start({}, [received](const std::string& line) {
        thread_local const EndOfThread end{received};
        recordInto(received)(line);
    });
    type("first\nno line feed");
    closeWriter();
    ASSERT_TRUE(eventually([&] { return received->size() == 2; }));
    EXPECT_EQ(received->snapshot(), (std::vector<std::string>{"first", "no line feed"}));

    const auto before = Clock::now();
    ui.stop();
    EXPECT_LT(Clock::now() - before, 5s);  // about 500 ms at the most; generous for a busy machine
    EXPECT_TRUE(received->thread_ended) << "joined, not left behind";
    ui.stop();
}

TEST_F(HeadlessUiTest, StopAfterInputEndedWithoutAnyLine) {
    closeWriter();
    std::thread([] {}).join();  // a sanitizer runtime starts its own thread with the first one
    // Not a count: a joined thread can stay listed for a moment.
    const std::set<std::string> before = threadIds();
    HeadlessUi ui;
    ui.start({}, [](const std::string&) { ADD_FAILURE() << "no line was typed"; });
    std::this_thread::sleep_for(50ms);  // lets the reader meet the end; not needed to pass
    ui.stop();
    EXPECT_TRUE(eventually([&] { return std::ranges::includes(before, threadIds()); }));
}

// With input open and idle the reader stays blocked in its read; stop() must not wait
// for it, and the object may go at once. A line typed afterwards is read by the
// left-behind reader, which must drop it without touching the destroyed console (the
// sanitizers watch for that) and then end.
TEST_F(HeadlessUiTest, StopWithIdleInputReturnsAtOnceAndLateLinesReachNoSink) {
    auto received = std::make_shared<Received>();
    auto ui = std::make_unique<HeadlessUi>();
    ui->start({}, recordInto(received));
    type("before\n");
    ASSERT_TRUE(eventually([&] { return received->size() == 1; }));
    // A reader that met stop() before its next read would simply end.
    ASSERT_TRUE(eventually([&] { return threadAsleep(received->tid); }));

    const auto before = Clock::now();
    ui->stop();
    EXPECT_LT(Clock::now() - before, 5s);
    ui.reset();
    EXPECT_TRUE(threadAlive(received->tid)) << "left behind, blocked in its read";
    EXPECT_EQ(received.use_count(), 1) << "the sink is freed by stop, not by the reader";

    type("after stop\n");
    EXPECT_TRUE(eventually([&] { return unread() == 0; }));
    EXPECT_TRUE(eventually([&] { return !threadAlive(received->tid); }));
    EXPECT_EQ(received->snapshot(), std::vector<std::string>{"before"});
}

TEST_F(HeadlessUiTest, StopWaitsForASinkCallUnderWay) {
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> calls{0};
    HeadlessUi ui;
    ui.start({}, [&](const std::string&) {
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
    });
    type("slow\nnext\n");
    entered.get_future().wait();
    auto stopped = std::async(std::launch::async, [&] { ui.stop(); });
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout);
    release.set_value();
    stopped.wait();
    EXPECT_EQ(calls.load(), 1) << "a line read after stop began reaches no sink";
}

TEST_F(HeadlessUiTest, StopBeforeStartAndTwiceDoNothing) {
    {
        HeadlessUi never_started;
        never_started.stop();
        never_started.stop();
    }
    HeadlessUi ui;
    ui.start({}, [](const std::string&) {});
    ui.stop();
    ui.stop();
}

TEST_F(HeadlessUiTest, EmptySinkReadsAndDropsLines) {
    HeadlessUi ui;
    ui.start({}, {});
    type("one\ntwo\n");
    EXPECT_TRUE(eventually([&] { return unread() == 0; }));
    ui.stop();
}

}  // namespace
}  // namespace ovk
