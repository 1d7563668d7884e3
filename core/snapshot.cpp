#include "core/snapshot.hpp"

#include <cstdio>

namespace ovk {

const char* axisStateLabel(AxisState state) {
    switch (state) {
        case AxisState::Boot:
            return "BOOT";
        case AxisState::Reset:
            return "RESET";
        case AxisState::Homing:
            return "HOMING";
        case AxisState::Ready:
            return "READY";
        case AxisState::Error:
            return "ERROR";
        case AxisState::Unknown:
            break;
    }
    return "----";
}

UiColor axisStateColor(AxisState state) {
    switch (state) {
        case AxisState::Boot:
        case AxisState::Reset:
            return UiColor::Dim;
        case AxisState::Homing:
            return UiColor::Yellow;
        case AxisState::Ready:
            return UiColor::Green;
        case AxisState::Error:
            return UiColor::Red;
        case AxisState::Unknown:
            break;
    }
    return UiColor::Default;
}

std::string formatDegrees(double deg) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f\u00b0", deg);
    std::string text = buf;
    // A cut through the two bytes of the degree sign would hand the terminal half a
    // character; drop the half.
    if (!text.empty() && static_cast<unsigned char>(text.back()) == 0xC2) text.pop_back();
    return text;
}

std::string formatTimeAgo(long long now_ms, long long then_ms) {
    if (then_ms <= 0) return "\u2014";
    long long d = 0;
    // A moment in the future, or a difference too large to compute, counts as now.
    if (__builtin_sub_overflow(now_ms, then_ms, &d) || d < 0) d = 0;
    char buf[32];
    if (d < 60000) {
        std::snprintf(buf, sizeof buf, "%llds ago", d / 1000);
    } else if (d < 3600000) {
        std::snprintf(buf, sizeof buf, "%lldm ago", d / 60000);
    } else {
        std::snprintf(buf, sizeof buf, "%lldh ago", d / 3600000);
    }
    return buf;
}

SensorsView pendingSensorsView() {
    SensorsView view;
    view.fields = {
        {"Temp", "--.-", "\u00b0C", false}, {"Humid", "--", "%RH", false},
        {"Roll", "--.-", "\u00b0", false},  {"Pitch", "--.-", "\u00b0", false},
        {"Yaw", "--.-", "\u00b0", false},   {"IMU", "pending", "", false},
    };
    return view;
}

}  // namespace ovk
