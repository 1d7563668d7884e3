#include "core/telemetry.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace ovk {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string::size_type i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const auto start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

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

// Number conversions in the manner of strtoll/strtoull: read from the start of the
// field, ignore what follows the digits, fail without digits or out of range.
std::optional<long long> toSigned(const std::string& field) {
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    return v;
}

std::optional<int> toInt32(const std::string& field) {
    const auto v = toSigned(field);
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<unsigned long long> toHex(const std::string& field) {
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 16);
    if (end == begin || errno == ERANGE) return std::nullopt;
    return v;
}

}  // namespace

std::optional<AxisTelemetry> parseAxisSegment(const std::string& segment) {
    std::vector<std::string> fields(1);
    for (char c : segment) {
        if (c == '\r' || c == '\n') continue;
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() < 7 || fields[0].empty()) return std::nullopt;

    AxisTelemetry a;
    a.state = stateFromLetter(fields[0][0]);
    const auto xactual = toSigned(fields[1]);
    const auto xenc = toSigned(fields[2]);
    const auto drv = toHex(fields[3]);
    const auto aux1 = toInt32(fields[4]);
    const auto cs = toInt32(fields[5]);
    const auto aux2 = toInt32(fields[6]);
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
