#include "app/control_loop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ovk {
namespace {

using namespace std::chrono_literals;

// Records every step of every pass; a UI thread is played by lines pushed into the
// queue from within a step.
struct LoopRecorder {
    ControlLoopSteps steps() {
        ControlLoopSteps s;
        s.take_commands = [this] {
            ++takes;
            std::deque<std::string> batch;
            batch.swap(queue);
            return batch;
        };
        s.handle_command = [this](const std::string& line) {
            events.push_back("cmd " + line);
            if (line == "exit") {
                running = false;
                queue.push_back("late");  // arrives while the exit pass runs
            }
        };
        s.tick = [this] {
            events.push_back("tick");
            if (on_tick) on_tick();
        };
        s.publish_snapshot = [this] { events.push_back("publish"); };
        return s;
    }

    std::atomic<bool> running{true};
    std::deque<std::string> queue;
    std::vector<std::string> events;
    std::function<void()> on_tick;
    int takes = 0;
};

TEST(ControlLoopTest, LinesAfterExitInTheSameBatchRunAndLaterOnesNever) {
    LoopRecorder r;
    r.queue = {"start", "exit", "stop"};
    runControlLoop(r.running, r.steps(), 0ms);
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"cmd start", "cmd exit", "cmd stop", "tick", "publish"}));
    EXPECT_EQ(r.takes, 1);
    EXPECT_EQ(r.queue, std::deque<std::string>{"late"}) << "queued after the exit pass: never run";
}

TEST(ControlLoopTest, EveryPassTakesTicksAndPublishesAlsoWithNothingQueued) {
    LoopRecorder r;
    int ticks = 0;
    r.on_tick = [&] {
        if (++ticks == 3) r.running = false;
        if (ticks == 2) r.queue.push_back("set fps 2");  // taken by the next pass
    };
    runControlLoop(r.running, r.steps(), 0ms);
    EXPECT_EQ(r.takes, 3);
    EXPECT_EQ(r.events, (std::vector<std::string>{"tick", "publish", "tick", "publish",
                                                  "cmd set fps 2", "tick", "publish"}));
}

TEST(ControlLoopTest, NotRunningMeansNoPass) {
    LoopRecorder r;
    r.running = false;
    r.queue = {"start"};
    runControlLoop(r.running, r.steps());
    EXPECT_EQ(r.takes, 0);
    EXPECT_TRUE(r.events.empty());
}

TEST(ControlLoopTest, EachPassEndsWithThePause) {
    LoopRecorder r;
    int ticks = 0;
    r.on_tick = [&] {
        if (++ticks == 5) r.running = false;
    };
    const auto start = std::chrono::steady_clock::now();
    runControlLoop(r.running, r.steps());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5 * kControlLoopPause);
}

}  // namespace
}  // namespace ovk
