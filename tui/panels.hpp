#pragma once
// The four status panels of the dashboard and the shapes they share. Each builder reads
// one view of a snapshot and returns a new element tree; nothing is kept between calls.

#include <ftxui/dom/elements.hpp>
#include <ftxui/screen/color.hpp>
#include <string>

#include "core/snapshot.hpp"

namespace ovk {

// The terminal colour of an axis state's colour.
ftxui::Color terminalColor(UiColor color);

// " label ": bold in `color` when lit, dimmed otherwise; the same width either way.
ftxui::Element badge(const std::string& label, bool lit, ftxui::Color color);
// A window titled " title " (bold, coloured) around `body`, growing to fill its place.
ftxui::Element panel(const std::string& title, ftxui::Color color, ftxui::Element body);
// Three lines: name, state and target; position and counts; the six flag badges.
ftxui::Element axisRow(const AxisView& axis);

ftxui::Element gimbalPanel(const GimbalView& gimbal);
ftxui::Element sensorsPanel(const SensorsView& sensors);
// Reads the wall clock for the age of the last capture.
ftxui::Element cameraPanel(const CaptureView& capture);
ftxui::Element connPanel(const ConnView& conn);

}  // namespace ovk
