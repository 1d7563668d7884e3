#pragma once
// The full-screen terminal dashboard. From start to stop it owns the terminal: a UI thread runs
// the screen's event loop and redraws every 100 ms, and every log line goes into a bounded
// buffer shown in the LOG window instead of the console. Keys and typed lines become command
// lines for the command sink.
//
// Two things close the screen before stop(), and both give the log back to the console: an
// interrupt or termination signal, which sends "exit", and standard input that has ended or
// cannot be read, which logs one warning and lets the program run on.

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "app/user_interface.hpp"
#include "core/logger.hpp"
#include "core/snapshot.hpp"

namespace ovk {

inline constexpr std::chrono::milliseconds kRefreshPeriod{100};

class TuiUi : public IUserInterface {
public:
    TuiUi() = default;
    ~TuiUi() override;
    TuiUi(const TuiUi&) = delete;
    TuiUi& operator=(const TuiUi&) = delete;

    // Installs the log sink and starts the UI thread; returns at once. Called once.
    void start(snapshotProvider provider, commandSink sink) override;
    // Ends the loop, joins the UI thread and gives the log back to the console. When it
    // returns, neither callback is called again. A second call does nothing.
    void stop() override;
    // Keeps one line for the LOG window (the oldest beyond 500 are dropped). Any thread.
    void pushLog(LogLevel level, const std::string& line);

private:
    void uiLoop();

    snapshotProvider snapshot_provider;
    commandSink command_sink;
    std::thread ui_thread;
    std::atomic<bool> running{false};
    std::mutex log_mutex;
    std::deque<LogLine> log_lines;
};

}  // namespace ovk
