#pragma once
// The motor controller's status records and its status-line parser. The parser is the
// front door for device traffic: it never throws and rejects a malformed line whole.

#include <cstdint>
#include <optional>
#include <string>

namespace ovk {

enum class AxisState : std::int32_t {
    Boot = 0,
    Reset = 1,
    Homing = 2,
    Ready = 3,
    Error = 4,
    Unknown = 5
};

struct AxisTelemetry {
    AxisState state = AxisState::Unknown;
    std::int64_t xactual = 0;  // motor position, counts
    std::int64_t xenc = 0;     // encoder position, counts; what the system steers by
    std::uint32_t drv_status = 0;
    std::int32_t aux1 = 0;
    std::int32_t cs = 0;
    std::int32_t aux2 = 0;
    bool standstill = false;
    bool stall = false;
    bool overtemp = false;
    bool endstop_l = false;
    bool endstop_r = false;

    bool moving() const { return state == AxisState::Homing || !standstill; }
};

struct MotorTelemetry {
    AxisTelemetry yaw;
    AxisTelemetry pitch;
    bool pitch_present = false;
};

// "ST Y:<fields> [P:<fields>]", fields "state,xactual,xenc,drv_status,aux1,cs,aux2[,flags]".
std::optional<MotorTelemetry> parseTelemetryLine(const std::string& line);
// The fields of one axis segment (the text after its colon).
std::optional<AxisTelemetry> parseAxisSegment(const std::string& segment);

}  // namespace ovk
