#pragma once
// The dashboard's components and their state for the life of one screen: the command
// text and mode, the command-line input, the renderer that draws the whole screen and the
// root that sees every event first. It starts no thread and touches no terminal, so it
// can be driven with events and rendered into any screen.

#include <cstddef>
#include <deque>
#include <ftxui/component/component_base.hpp>
#include <ftxui/component/event.hpp>
#include <ftxui/dom/elements.hpp>
#include <mutex>
#include <string>

#include "app/user_interface.hpp"
#include "core/logger.hpp"
#include "core/snapshot.hpp"

namespace ovk {

inline constexpr std::size_t kLogBufferLines = 500;

// Appends one line at the back and drops the oldest beyond kLogBufferLines.
void appendLogLine(std::deque<LogLine>& lines, LogLevel level, const std::string& text);

// What the screen reads and calls, owned by the dashboard object and outliving the view.
struct DashboardSources {
    const snapshotProvider& snapshot_provider;
    const commandSink& command_sink;
    std::mutex& log_mutex;
    const std::deque<LogLine>& log_lines;
};

class DashboardView {
public:
    explicit DashboardView(DashboardSources from);
    DashboardView(const DashboardView&) = delete;
    DashboardView& operator=(const DashboardView&) = delete;

    // The component to run in a loop: events reach handleEvent, then the command line.
    const ftxui::Component& root() const { return root_component; }

    // The whole screen of one redraw: a fresh snapshot with the buffered log lines.
    ftxui::Element renderScreen();
    // True when the event is taken and goes no further.
    bool handleEvent(ftxui::Event event);

    bool commandMode() const { return command_mode; }
    const std::string& commandText() const { return command_text; }

private:
    void send(const std::string& line);

    DashboardSources sources;
    std::string command_text;
    bool command_mode = false;
    ftxui::Component command_input;
    ftxui::Component renderer;
    ftxui::Component root_component;
};

}  // namespace ovk
