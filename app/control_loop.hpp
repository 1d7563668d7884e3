#pragma once
// The control loop of the main thread: pass after pass until running is cleared, every
// queued command line in arrival order, one scheduler tick, one snapshot, then a pause.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

namespace ovk {

inline constexpr std::chrono::milliseconds kControlLoopPause{10};

struct ControlLoopSteps {
    // Takes every line queued so far at once, leaving the queue empty.
    std::function<std::deque<std::string>()> take_commands;
    std::function<void(const std::string&)> handle_command;
    std::function<void()> tick;
    std::function<void()> publish_snapshot;
};

// running is tested before the first pass and after every pause, nowhere else: lines
// taken in the pass that cleared it still run, lines queued later never do.
void runControlLoop(const std::atomic<bool>& running, const ControlLoopSteps& steps,
                    std::chrono::milliseconds pause = kControlLoopPause);

}  // namespace ovk
