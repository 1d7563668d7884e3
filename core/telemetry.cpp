#include "core/telemetry.hpp"

#include <vector>

#include "core/text.hpp"

namespace ovk {
namespace {

AxisState stateFromLetter(char c) {
    switch (c) {
        case 'B':
        case 'b':
            return AxisState::Boot;
        case 'R':
        case 'r':
            return AxisState::Reset;
        case 'H':
        case 'h':
            return AxisState::Homing;
        case 'A':
        case 'a':
            return AxisState::Ready;
        case 'E':
        case 'e':
            return AxisState::Error;
        default:
            return AxisState::Unknown;
    }
}

}  // namespace

std::optional<AxisTelemetry> parseAxisSegment(const std::string& segment) {
    std::string text = segment;
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    const std::vector<std::string> fields = split(text, ',');
    if (fields.size() < 7 || fields[0].empty()) return std::nullopt;

    AxisTelemetry a;
    a.state = stateFromLetter(fields[0][0]);
    const auto xactual = leadingInt64(fields[1]);
    const auto xenc = leadingInt64(fields[2]);
    const auto drv = leadingHex(fields[3]);
    const auto aux1 = leadingInt32(fields[4]);
    const auto cs = leadingInt32(fields[5]);
    const auto aux2 = leadingInt32(fields[6]);
    if (!xactual || !xenc || !drv || !aux1 || !cs || !aux2) return std::nullopt;
    a.xactual = *xactual;
    a.xenc = *xenc;
    a.drv_status = static_cast<std::uint32_t>(*drv & 0xFFFFFFFFull);
    a.aux1 = *aux1;
    a.cs = *cs;
    a.aux2 = *aux2;
    if (fields.size() > 7) {
        for (char c : fields[7]) {
            switch (c) {
                case 'S':
                    a.standstill = true;
                    break;
                case 's':
                    a.stall = true;
                    break;
                case 'O':
                case 'o':
                    a.overtemp = true;
                    break;
                case 'L':
                    a.endstop_l = true;
                    break;
                case 'R':
                    a.endstop_r = true;
                    break;
                default:
                    break;
            }
        }
    }
    return a;
}

std::optional<MotorTelemetry> parseTelemetryLine(const std::string& line) {
    const auto words = splitWords(line);
    if (words.empty() || words[0] != "ST") return std::nullopt;
    MotorTelemetry t;
    bool yaw_seen = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto colon = word.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const auto axis = parseAxisSegment(word.substr(colon + 1));
        if (!axis) return std::nullopt;
        const char letter = word[0];
        if (letter == 'Y' || letter == 'y') {
            t.yaw = *axis;
            yaw_seen = true;
        } else if (letter == 'P' || letter == 'p') {
            t.pitch = *axis;
            t.pitch_present = true;
        }
    }
    if (!yaw_seen) return std::nullopt;
    return t;
}

}  // namespace ovk
