#include "tui/tui_ui.hpp"

#include <ftxui/component/component.hpp>
#include <ftxui/component/event.hpp>
#include <ftxui/component/screen_interactive.hpp>
#include <utility>

#include "tui/dashboard_view.hpp"

namespace ovk {

TuiUi::TuiUi() = default;

TuiUi::~TuiUi() { stop(); }

void TuiUi::start(snapshotProvider provider, commandSink sink) {
    snapshot_provider = std::move(provider);
    command_sink = std::move(sink);
    running = true;
    Logger::setSink([this](LogLevel level, const std::string& line) { pushLog(level, line); });
    ui_thread = std::thread(&TuiUi::uiLoop, this);
    refresh_thread = std::thread(&TuiUi::refreshLoop, this);
}

void TuiUi::stop() {
    if (!running.exchange(false)) return;
    {
        std::unique_lock<std::mutex> lock(screen_mutex);
        // An exit request sent before the loop has set up its event queue is dropped, and
        // the loop would then run for ever. Its first frame proves the queue is there, so
        // wait for that frame, or for the UI thread to give its screen up, and ask once.
        while (screen.load() != nullptr && !loop_drawn) {
            screen_changed.wait_for(lock, kRefreshPeriodMs);
        }
        if (ftxui::ScreenInteractive* live = screen.load()) live->Exit();
    }
    if (ui_thread.joinable()) ui_thread.join();
    if (refresh_thread.joinable()) refresh_thread.join();
    Logger::setSink({});
}

void TuiUi::pushLog(LogLevel level, const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex);
    appendLogLine(log_lines, level, line);
}

void TuiUi::uiLoop() {
    DashboardView view({snapshot_provider, command_sink, log_mutex, log_lines});
    bool drawn = false;  // UI thread only: takes the lock on the first frame alone
    ftxui::Component loop_root = ftxui::Renderer(view.root(), [&] {
        if (!drawn) {
            drawn = true;
            {
                std::lock_guard<std::mutex> lock(screen_mutex);
                loop_drawn = true;
            }
            screen_changed.notify_all();
        }
        return view.root()->Render();
    });
    ftxui::ScreenInteractive ui_screen = ftxui::ScreenInteractive::Fullscreen();

    bool enter = false;
    {
        std::lock_guard<std::mutex> lock(screen_mutex);
        screen = &ui_screen;
        enter = running;
    }
    if (enter) ui_screen.Loop(loop_root);
    {
        std::lock_guard<std::mutex> lock(screen_mutex);
        screen = nullptr;
        loop_drawn = false;
    }
    screen_changed.notify_all();
}

void TuiUi::refreshLoop() {
    while (running) {
        std::this_thread::sleep_for(kRefreshPeriodMs);
        std::lock_guard<std::mutex> lock(screen_mutex);
        // Read under the lock, so every refresh posted comes before stop's exit request.
        if (!running) return;
        // Before the loop's first frame FTXUI would drop the event, and posting while the
        // loop sets up its queue touches that queue unguarded.
        ftxui::ScreenInteractive* live = screen.load();
        if (live != nullptr && loop_drawn) live->PostEvent(ftxui::Event::Custom);
    }
}

}  // namespace ovk
