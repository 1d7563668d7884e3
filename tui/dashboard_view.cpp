#include "tui/dashboard_view.hpp"

#include <ftxui/component/component.hpp>
#include <ftxui/component/component_options.hpp>
#include <utility>

#include "tui/screen_layout.hpp"

namespace ovk {

void appendLogLine(std::deque<LogLine>& lines, LogLevel level, const std::string& text) {
    lines.push_back(LogLine{level, text});
    while (lines.size() > kLogBufferLines) lines.pop_front();
}

DashboardView::DashboardView(DashboardSources from) : sources(from) {
    command_input = ftxui::Input(&command_text, "type a command, Enter to run, Esc to cancel",
                                 ftxui::InputOption{});
    renderer = ftxui::Renderer(command_input, [this] { return renderScreen(); });
    root_component = ftxui::CatchEvent(
        renderer, [this](ftxui::Event event) { return handleEvent(std::move(event)); });
}

ftxui::Element DashboardView::renderScreen() {
    // The provider takes the application's snapshot lock: never call it under ours.
    UiSnapshot snapshot = sources.snapshot_provider ? sources.snapshot_provider() : UiSnapshot{};
    {
        std::lock_guard<std::mutex> lock(sources.log_mutex);
        snapshot.log.assign(sources.log_lines.begin(), sources.log_lines.end());
    }
    return layoutScreen(snapshot, command_mode, command_input);
}

bool DashboardView::handleEvent(ftxui::Event event) {
    if (command_mode) {
        if (event == ftxui::Event::Return) {
            if (!command_text.empty()) send(command_text);
            command_text.clear();
            command_mode = false;
            return true;
        }
        if (event == ftxui::Event::Escape) {
            command_text.clear();
            command_mode = false;
            return true;
        }
        return false;
    }
    if (!event.is_character()) return false;
    const std::string key = event.character();
    if (key == "s") {
        send("start");
    } else if (key == "x") {
        send("stop");
    } else if (key == "h") {
        send("set motorctl HOME");
    } else if (key == "r") {
        send("set motorctl RESET");
    } else if (key == "q") {
        send("exit");
    } else if (key == ":") {
        command_mode = true;
    } else {
        return false;
    }
    return true;
}

void DashboardView::send(const std::string& line) {
    if (sources.command_sink) sources.command_sink(line);
}

}  // namespace ovk
