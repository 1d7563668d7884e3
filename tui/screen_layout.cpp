#include "tui/screen_layout.hpp"

#include <utility>

#include "tui/panels.hpp"

namespace ovk {
namespace {

using ftxui::Color;
using ftxui::Element;

Color logLevelColor(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
        case LogLevel::Debug:
            return Color::GrayDark;
        case LogLevel::Warn:
            return Color::Yellow;
        case LogLevel::Error:
            return Color::Red;
        default:
            return Color::Default;
    }
}

Element titleRow(const UiSnapshot& snapshot) {
    using ftxui::text;
    Element motor = snapshot.live ? text(" LIVE ") | ftxui::color(Color::Green)
                                  : text(" MOCK ") | ftxui::color(Color::Yellow);
    return ftxui::hbox({
        text(" BRISKANE TOWER ") | ftxui::bold | ftxui::inverted,
        text("  " + snapshot.tower_name + "  ") | ftxui::bold,
        text("build " + snapshot.build) | ftxui::dim,
        ftxui::filler(),
        std::move(motor) | ftxui::bold,
        text("  up " + std::to_string(snapshot.uptime_ms / 1000) + "s ") | ftxui::dim,
    });
}

Element bottomRow(bool command_mode, const ftxui::Component& command_input) {
    if (command_mode) {
        return ftxui::hbox({
                   ftxui::text(" : ") | ftxui::inverted,
                   command_input->Render() | ftxui::flex,
               }) |
               ftxui::border;
    }
    return ftxui::hbox({
        keyHint("s", "Start"),
        keyHint("x", "Stop"),
        keyHint("h", "Home"),
        keyHint("r", "Reset"),
        keyHint(":", "Cmd"),
        ftxui::filler(),
        keyHint("q", "Quit"),
    });
}

}  // namespace

Element keyHint(const std::string& key, const std::string& meaning) {
    return ftxui::hbox({
        ftxui::text(" " + key + " ") | ftxui::inverted,
        ftxui::text(" " + meaning + "  "),
    });
}

Element logPanel(const std::vector<LogLine>& lines) {
    ftxui::Elements rows;
    rows.reserve(lines.size());
    for (const auto& line : lines) {
        rows.push_back(ftxui::text(line.text) | ftxui::color(logLevelColor(line.level)));
    }
    if (rows.empty()) rows.push_back(ftxui::text("(no log output yet)") | ftxui::dim);
    Element body =
        ftxui::vbox(std::move(rows)) | ftxui::focusPositionRelative(0, 1) | ftxui::yframe;
    return ftxui::window(ftxui::text(" LOG ") | ftxui::bold | ftxui::color(Color::GrayLight),
                         std::move(body));
}

Element layoutScreen(const UiSnapshot& snapshot, bool command_mode,
                     const ftxui::Component& command_input) {
    return ftxui::vbox({
        titleRow(snapshot),
        ftxui::separator(),
        ftxui::hbox({gimbalPanel(snapshot.gimbal), sensorsPanel(snapshot.sensors)}),
        ftxui::hbox({cameraPanel(snapshot.capture), connPanel(snapshot.conn)}),
        logPanel(snapshot.log) | ftxui::flex,
        bottomRow(command_mode, command_input),
    });
}

}  // namespace ovk
