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

DashboardView::DashboardView(DashboardSources sources) : sources_(sources) {
    command_input_ = ftxui::Input(&command_text_, "type a command, Enter to run, Esc to cancel",
                                  ftxui::InputOption{});
    renderer_ = ftxui::Renderer(command_input_, [this] { return renderScreen(); });
    root_ = ftxui::CatchEvent(renderer_,
                              [this](ftxui::Event event) { return handleEvent(std::move(event)); });
}

ftxui::Element DashboardView::renderScreen() {
    // The provider takes the application's snapshot lock: never call it under ours.
    UiSnapshot snapshot = sources_.snapshot_provider ? sources_.snapshot_provider() : UiSnapshot{};
    {
        std::lock_guard<std::mutex> lock(sources_.log_mutex);
        snapshot.log.assign(sources_.log_lines.begin(), sources_.log_lines.end());
    }
    return layoutScreen(snapshot, command_mode_, command_input_);
}

bool DashboardView::handleEvent(ftxui::Event event) {
    if (command_mode_) {
        if (event == ftxui::Event::Return) {
            if (!command_text_.empty()) send(command_text_);
            command_text_.clear();
            command_mode_ = false;
            return true;
        }
        if (event == ftxui::Event::Escape) {
            command_text_.clear();
            command_mode_ = false;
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
        command_mode_ = true;
    } else {
        return false;
    }
    return true;
}

void DashboardView::send(const std::string& line) {
    if (sources_.command_sink) sources_.command_sink(line);
}

}  // namespace ovk
