#include "tui/tui_ui.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ftxui/component/event.hpp>
#include <ftxui/component/loop.hpp>
#include <ftxui/component/screen_interactive.hpp>
#include <string_view>
#include <utility>

#include "tui/dashboard_view.hpp"
#include "tui/keyboard.hpp"

namespace ovk {
namespace {

using Clock = std::chrono::steady_clock;

// The longest a key waits to be handled.
constexpr std::chrono::milliseconds kLoopPause{20};

// Mouse reports off, line wrap and cursor on, back to the normal screen.
constexpr std::string_view kLeaveScreen = "\x1b[?1000;1003;1006;1015l\x1b[?7;25h\x1b[?1049l";

enum class Ending { Stopped, Interrupted, Suspended, InputLost };

// Shared with the signal handlers.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_suspended{false};
std::atomic<const Keyboard*> g_keyboard{nullptr};

void restoreTerminalAndDie(int signal) {
    if (const Keyboard* keyboard = g_keyboard) keyboard->restoreModes();
    [[maybe_unused]] const ssize_t n =
        ::write(STDOUT_FILENO, kLeaveScreen.data(), kLeaveScreen.size());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Replaces the handlers that a new ftxui::Loop has installed; the loop puts the process's own back
// when it ends. FTXUI's cannot tell a crash from an interrupt, and spin on a fault of the UI
// thread.
void takeOverSignals() {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, [](int) { g_interrupted = true; });
    }
    std::signal(SIGTSTP, [](int) { g_suspended = true; });
    for (const int signal : {SIGSEGV, SIGILL, SIGABRT, SIGFPE}) {
        std::signal(signal, restoreTerminalAndDie);
    }
}

// Uses RunOnce only: FTXUI 5.0.0 can lose the wake-up that ends its blocking wait.
Ending runLoop(const ftxui::Component& root, Keyboard& keyboard, const std::atomic<bool>& running) {
    auto screen = ftxui::ScreenInteractive::Fullscreen();
    ftxui::Loop loop(&screen, root);
    takeOverSignals();

    bool has_input = true;
    auto next_refresh = Clock::now();
    while (running && has_input && !g_interrupted && !g_suspended && !loop.HasQuitted()) {
        if (const auto now = Clock::now(); now >= next_refresh) {
            next_refresh = std::max(next_refresh + kRefreshPeriod, now);
            screen.PostEvent(ftxui::Event::Custom);
        }
        loop.RunOnce();
        has_input = keyboard.forwardKeys(kLoopPause);
    }
    // The loop quits by itself only on a signal that came before takeOverSignals().
    if (loop.HasQuitted()) g_interrupted = true;

    // Keys that FTXUI has read but not yet handed over are still taken.
    screen.Exit();
    loop.RunOnce();
    keyboard.disconnect();
    while (!loop.HasQuitted()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.RunOnce();
    }
    return has_input ? Ending::Stopped : Ending::InputLost;
}

// Holds the terminal until something ends the loop, and says what did.
Ending showScreen(const ftxui::Component& root, const std::atomic<bool>& running) {
    Keyboard keyboard;
    if (!keyboard.connected()) return Ending::InputLost;
    g_keyboard = &keyboard;
    const Ending ending = runLoop(root, keyboard, running);
    g_keyboard = nullptr;

    // Read only now that the handlers are gone, so that no signal is lost.
    const bool suspended = g_suspended.exchange(false);
    if (g_interrupted.exchange(false)) return Ending::Interrupted;
    return suspended ? Ending::Suspended : ending;
}

void warnOfLostInput() {
    LOG_WARN << "Dashboard unavailable: standard input has ended or cannot be read; "
                "continuing without it";
}

}  // namespace

TuiUi::~TuiUi() { stop(); }

void TuiUi::start(snapshotProvider provider, commandSink sink) {
    if (!Keyboard::usable()) return warnOfLostInput();
    snapshot_provider = std::move(provider);
    command_sink = std::move(sink);
    running = true;
    Logger::setSink([this](LogLevel level, const std::string& line) { pushLog(level, line); });
    ui_thread = std::thread(&TuiUi::uiLoop, this);
}

void TuiUi::stop() {
    if (!running.exchange(false)) return;
    if (ui_thread.joinable()) ui_thread.join();
    Logger::setSink({});
}

void TuiUi::pushLog(LogLevel level, const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    appendLogLine(log_lines, level, line);
}

void TuiUi::uiLoop() {
    DashboardView view({snapshot_provider, command_sink, log_mutex, log_lines});
    Ending ending = showScreen(view.root(), running);
    while (ending == Ending::Suspended) {
        std::raise(SIGTSTP);  // with the terminal given back; returns when the job is continued
        ending = showScreen(view.root(), running);
    }
    Logger::setSink({});
    if (ending == Ending::InputLost) warnOfLostInput();
    if (ending == Ending::Interrupted && command_sink) command_sink("exit");
}

}  // namespace ovk
