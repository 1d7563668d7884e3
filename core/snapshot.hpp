#pragma once
// The status snapshot: everything a user interface shows, as plain value records built
// anew by the application on each control-loop pass, plus the formatting helpers the
// dashboard uses. No threads, locks or I/O here.

#include <cstdint>
#include <string>
#include <vector>

#include "core/logger.hpp"
#include "core/telemetry.hpp"

namespace ovk {

enum class UiColor : int { Default = 0, Dim = 1, Green = 2, Yellow = 3, Red = 4 };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

struct AxisView {
    std::string name;
    AxisState state = AxisState::Unknown;
    double pos_deg = 0;
    std::int64_t xactual = 0;
    std::int64_t xenc = 0;
    double target_deg = 0;
    bool moving = false;
    bool standstill = false;
    bool stall = false;
    bool overtemp = false;
    bool endstop_l = false;
    bool endstop_r = false;
};

struct GimbalView {
    bool link = false;
    AxisView yaw;
    AxisView pitch;
    bool pitch_present = false;
};

struct SensorField {
    std::string label;
    std::string value;
    std::string unit;
    bool present = false;
};

struct SensorsView {
    bool dht_present = false;
    bool imu_present = false;
    std::vector<SensorField> fields;
};

struct CaptureView {
    bool available = false;
    bool capturing = false;
    double rate_img_s = 0;
    int camera_count = 0;
    std::vector<std::string> camera_labels;
    bool has_last = false;
    std::string last_label;
    double last_yaw_deg = 0;
    double last_pitch_deg = 0;
    std::int64_t last_ts_ms = 0;
};

struct ConnView {
    bool mqtt_enabled = false;
    bool mqtt_connected = false;
    std::string broker;
    std::string tower;
    int control_code = 0;
    std::string heading;
    int status = 0;
};

struct UiSnapshot {
    std::string tower_name;
    std::string build;
    std::int64_t uptime_ms = 0;
    bool live = true;  // false while the simulated motor controller drives the gimbal
    GimbalView gimbal;
    SensorsView sensors;
    CaptureView capture;
    ConnView conn;
    std::vector<LogLine> log;  // filled by the dashboard from its own buffer
};

const char* axisStateLabel(AxisState state);
UiColor axisStateColor(AxisState state);
// "%.1f" and a degree sign, at most 31 bytes.
std::string formatDegrees(double deg);
// "—" for no moment, else whole seconds, minutes or hours ago.
std::string formatTimeAgo(long long now_ms, long long then_ms);
SensorsView pendingSensorsView();

}  // namespace ovk
