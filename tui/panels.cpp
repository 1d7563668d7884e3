#include "tui/panels.hpp"

#include <utility>

#include "core/environment.hpp"
#include "core/text.hpp"

namespace ovk {
namespace {

using ftxui::Color;
using ftxui::Element;

// The mode names cover codes 0 and 1; under any other code the scheduler stands still,
// so the line shows the bare number rather than invent a name for it.
std::string controlModeText(int code) {
    if (code == 0) return "0 auto-sweep";
    if (code == 1) return "1 directed";
    return std::to_string(code);
}

Element mqttState(const ConnView& conn) {
    if (!conn.mqtt_enabled) return ftxui::text(" disabled ") | ftxui::dim;
    if (conn.mqtt_connected)
        return ftxui::text(" connected ") | ftxui::bold | ftxui::color(Color::Green);
    return ftxui::text(" disconnected ") | ftxui::bold | ftxui::color(Color::Red);
}

}  // namespace

Color terminalColor(UiColor color) {
    switch (color) {
        case UiColor::Dim:
            return Color::GrayDark;
        case UiColor::Green:
            return Color::Green;
        case UiColor::Yellow:
            return Color::Yellow;
        case UiColor::Red:
            return Color::Red;
        case UiColor::Default:
            break;
    }
    return Color::Default;
}

Element badge(const std::string& label, bool lit, Color color) {
    Element tag = ftxui::text(" " + label + " ");
    if (lit) return tag | ftxui::color(color) | ftxui::bold;
    return tag | ftxui::dim;
}

Element panel(const std::string& title, Color color, Element body) {
    Element heading = ftxui::text(" " + title + " ") | ftxui::bold | ftxui::color(color);
    return ftxui::window(std::move(heading), std::move(body)) | ftxui::flex;
}

Element axisRow(const AxisView& axis) {
    using ftxui::bold;
    using ftxui::dim;
    using ftxui::text;
    const Color state_color = terminalColor(axisStateColor(axis.state));
    return ftxui::vbox({
        ftxui::hbox({
            text(axis.name + "  ") | bold,
            text(std::string(" ") + axisStateLabel(axis.state) + " ") | ftxui::color(state_color) |
                bold,
            ftxui::filler(),
            text("\u2192 " + formatDegrees(axis.target_deg)) | dim,
        }),
        ftxui::hbox({
            text("  "),
            text(formatDegrees(axis.pos_deg)) | bold,
            text("   x=" + std::to_string(axis.xactual)) | dim,
            text("  enc=" + std::to_string(axis.xenc)) | dim,
        }),
        ftxui::hbox({
            text("  "),
            badge("STILL", axis.standstill, Color::GrayLight),
            badge("MOVE", axis.moving, Color::Cyan),
            badge("STALL", axis.stall, Color::Red),
            badge("OT", axis.overtemp, Color::Red),
            badge("L", axis.endstop_l, Color::Yellow),
            badge("R", axis.endstop_r, Color::Yellow),
        }),
    });
}

Element gimbalPanel(const GimbalView& gimbal) {
    ftxui::Elements lines;
    if (!gimbal.link)
        lines.push_back(ftxui::text("link down") | ftxui::bold | ftxui::color(Color::Red));
    lines.push_back(axisRow(gimbal.yaw));
    if (gimbal.pitch_present) {
        lines.push_back(ftxui::separator());
        lines.push_back(axisRow(gimbal.pitch));
    }
    return panel("GIMBAL", Color::Cyan, ftxui::vbox(std::move(lines)));
}

Element sensorsPanel(const SensorsView& sensors) {
    ftxui::Elements lines;
    lines.push_back(ftxui::text("pending integration") | ftxui::dim);
    lines.push_back(ftxui::separator());
    for (const auto& field : sensors.fields) {
        const std::string value = field.unit.empty() ? field.value : field.value + " " + field.unit;
        lines.push_back(ftxui::hbox({
            ftxui::text(field.label) | ftxui::dim,
            ftxui::filler(),
            ftxui::text(value) | (field.present ? ftxui::bold : ftxui::dim),
        }));
    }
    return panel("SENSORS  (TH \u00b7 IMU)", Color::Magenta, ftxui::vbox(std::move(lines)));
}

Element cameraPanel(const CaptureView& capture) {
    using ftxui::dim;
    using ftxui::text;
    Element state = capture.capturing
                        ? text(" CAPTURING ") | ftxui::bold | ftxui::color(Color::Green)
                        : text(" idle ") | dim;
    Element last;
    if (capture.has_last) {
        last = ftxui::hbox({
            text("last     ") | dim,
            text(capture.last_label + "  "),
            text(formatDegrees(capture.last_yaw_deg) + " / " +
                 formatDegrees(capture.last_pitch_deg) + "  ") |
                dim,
            text(formatTimeAgo(wallClockMs(), capture.last_ts_ms)) | dim,
        });
    } else {
        last = ftxui::hbox({text("last     ") | dim, text("\u2014") | dim});
    }
    return panel("CAMERA", Color::Blue,
                 ftxui::vbox({
                     ftxui::hbox({
                         text("cameras  ") | dim,
                         text(std::to_string(capture.camera_count) + "  "),
                         text(join(capture.camera_labels, ',')) | dim,
                     }),
                     ftxui::hbox({
                         text("capture  ") | dim,
                         std::move(state),
                         ftxui::filler(),
                         text(std::to_string(capture.rate_img_s) + " img/s") | dim,
                     }),
                     std::move(last),
                 }));
}

Element connPanel(const ConnView& conn) {
    using ftxui::dim;
    using ftxui::text;
    return panel("CONNECTIVITY", Color::Green,
                 ftxui::vbox({
                     ftxui::hbox({
                         text("MQTT     ") | dim,
                         mqttState(conn),
                         ftxui::filler(),
                         text(conn.broker) | dim,
                     }),
                     ftxui::hbox({text("tower    ") | dim, text(conn.tower)}),
                     ftxui::hbox({
                         text("control  ") | dim,
                         text(controlModeText(conn.control_code)),
                         ftxui::filler(),
                         text("hdg " + conn.heading) | dim,
                     }),
                     ftxui::hbox({text("status   ") | dim, text(std::to_string(conn.status))}),
                 }));
}

}  // namespace ovk
