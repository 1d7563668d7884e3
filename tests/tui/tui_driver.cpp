// Runs the dashboard in whatever terminal it is started in, for the real-terminal tests.
//
//   tui_driver DIR
//
// It writes its process id to DIR/pid and appends every command line that the dashboard
// sends to DIR/commands, one a line ("\" and line breaks written as "\\" and "\n"). A
// SIGUSR1 makes a thread of its own log "driver line N" (N counting from 1); a SIGUSR2
// stops the dashboard, logs "after stop" to the console and ends the program. Exit
// status 0, or 3 when the dashboard called the provider or the sink after stop.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/environment.hpp"
#include "core/logger.hpp"
#include "core/snapshot.hpp"
#include "tests/tui/sample_snapshot.hpp"
#include "tui/tui_ui.hpp"

namespace {

using ovk::UiSnapshot;

std::atomic<bool> g_stopped{false};
std::atomic<bool> g_called_after_stop{false};

UiSnapshot scriptedSnapshot(std::chrono::steady_clock::time_point started) {
    UiSnapshot s = ovk::test::sampleSnapshot();
    s.uptime_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
    s.capture.last_ts_ms = ovk::wallClockMs() - 3000;
    return s;
}

std::string escaped(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];

    // Blocked before any thread starts, so every thread inherits the mask and only
    // sigwait below receives them.
    sigset_t control;
    sigemptyset(&control);
    sigaddset(&control, SIGUSR1);
    sigaddset(&control, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &control, nullptr);

    std::ofstream(dir + "/pid") << getpid() << "\n";

    std::mutex commands_mutex;
    std::ofstream commands(dir + "/commands", std::ios::app);
    const auto started = std::chrono::steady_clock::now();

    auto ui = std::make_unique<ovk::TuiUi>();
    ui->start(
        [started] {
            if (g_stopped) g_called_after_stop = true;
            return scriptedSnapshot(started);
        },
        [&](const std::string& line) {
            if (g_stopped) g_called_after_stop = true;
            std::lock_guard<std::mutex> lock(commands_mutex);
            commands << escaped(line) << "\n" << std::flush;
        });

    int logged = 0;
    while (true) {
        int sig = 0;
        if (sigwait(&control, &sig) != 0) continue;
        if (sig == SIGUSR1) {
            const int n = ++logged;
            std::thread([n] { LOG_INFO << "driver line " << n; }).join();
            continue;
        }
        ui->stop();
        g_stopped = true;
        break;
    }
    LOG_INFO << "after stop";
    // The thread is gone: waiting a few refresh periods shows that nothing calls back.
    std::this_thread::sleep_for(5 * ovk::kRefreshPeriod);
    ui.reset();
    return g_called_after_stop ? 3 : 0;
}
