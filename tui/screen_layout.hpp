#pragma once
// The whole dashboard screen of one redraw, laid out from a snapshot that already holds
// the log lines to show: title row, separator, two panel rows, the log window and the
// key hints or the open command line.

#include <ftxui/component/component_base.hpp>
#include <ftxui/dom/elements.hpp>
#include <string>
#include <vector>

#include "core/snapshot.hpp"

namespace ovk {

// " key " in reverse video, then " meaning  ".
ftxui::Element keyHint(const std::string& key, const std::string& meaning);
// The framed log window, scrolled so that the newest line is its bottom row.
ftxui::Element logPanel(const std::vector<LogLine>& lines);
// Everything below the snapshot copy; `command_input` is drawn only in command mode.
ftxui::Element layoutScreen(const UiSnapshot& snapshot, bool command_mode,
                            const ftxui::Component& command_input);

}  // namespace ovk
