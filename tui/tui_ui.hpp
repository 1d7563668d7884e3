#pragma once
// The full-screen terminal dashboard. From start to stop it owns the terminal: a UI
// thread runs the screen's event loop, a refresh thread makes it redraw every 100 ms,
// and every log line goes into a bounded buffer shown in the LOG window instead of the
// console. Keys and typed lines become command lines for the command sink; the
// dashboard never ends itself, only stop() ends it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/user_interface.hpp"
#include "core/logger.hpp"
#include "core/snapshot.hpp"

namespace ftxui {
class ScreenInteractive;
}

namespace ovk {

inline constexpr std::chrono::milliseconds kRefreshPeriodMs{100};

class TuiUi : public IUserInterface {
public:
    TuiUi();
    ~TuiUi() override;
    TuiUi(const TuiUi&) = delete;
    TuiUi& operator=(const TuiUi&) = delete;

    // Installs the log sink and starts both threads; returns at once. Called once.
    void start(snapshotProvider provider, commandSink sink) override;
    // Ends the loop, joins both threads and gives the log back to the console. When it
    // returns, neither callback is called again. A second call does nothing.
    void stop() override;
    // Keeps one line for the LOG window (the oldest beyond 500 are dropped). Any thread.
    void pushLog(LogLevel level, const std::string& line);

private:
    void uiLoop();
    void refreshLoop();

    std::function<UiSnapshot()> snapshot_provider;
    std::function<void(const std::string&)> command_sink;
    std::atomic<ftxui::ScreenInteractive*> screen{nullptr};
    std::thread ui_thread;
    std::thread refresh_thread;
    std::atomic<bool> running{false};
    std::mutex log_mutex;
    std::deque<LogLine> log_lines;

    // Guards every use of `screen` and `loop_drawn`.
    std::mutex screen_mutex;
    // Notified when the published screen's loop draws its first frame and when the
    // screen is unpublished.
    std::condition_variable screen_changed;
    // True once the published screen's loop has drawn: from then on it receives what is
    // posted to it; before, FTXUI drops posted events and exit requests.
    bool loop_drawn = false;
};

}  // namespace ovk
