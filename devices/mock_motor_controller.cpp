#include "devices/mock_motor_controller.hpp"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "core/logger.hpp"

namespace ovk {
namespace {

std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Decimal with optional leading blanks and sign, at least one digit, stopping at the
// first non-digit; false when there is no digit or the value does not fit.
bool parseCount(const std::string& text, std::int64_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

// One step of an axis toward its target. Targets are not limited, so the distance is
// compared without forming a difference that could overflow.
void stepAxis(AxisTelemetry& axis, std::int64_t target, bool homed) {
    std::int64_t position = target;
    bool arrived = true;
    if (target > axis.xenc) {
        if (static_cast<std::uint64_t>(target) - static_cast<std::uint64_t>(axis.xenc) >
            static_cast<std::uint64_t>(kMockStepCounts)) {
            position = axis.xenc + kMockStepCounts;
            arrived = false;
        }
    } else if (static_cast<std::uint64_t>(axis.xenc) - static_cast<std::uint64_t>(target) >
               static_cast<std::uint64_t>(kMockStepCounts)) {
        position = axis.xenc - kMockStepCounts;
        arrived = false;
    }
    axis.xactual = axis.xenc = position;
    axis.standstill = arrived;
    axis.state = homed ? AxisState::Ready : AxisState::Reset;
}

}  // namespace

void MockMotorController::start() { LOG_INFO << "[mock] motor controller started"; }

void MockMotorController::stop() { LOG_INFO << "[mock] motor controller stopped"; }

void MockMotorController::sendCommand(const std::string& line) {
    LOG_TRACE_CAT(LogCat::Serial) << "TX " << line;
    std::istringstream in(line);
    std::string word;
    in >> word;
    word = upperAscii(word);

    std::lock_guard<std::mutex> lock(mutex);
    if (word == "HOME") {
        homed = true;
    } else if (word == "STOP") {
        yaw_target = yaw.xenc;
        pitch_target = pitch.xenc;
    } else if (word == "MOVE") {
        move(in);
    }
}

// "MOVE <yaw>,<pitch>" sets both targets, each only when its number converts;
// "MOVE Y <n>" and "MOVE P <n>" set one.
void MockMotorController::move(std::istream& in) {
    std::string arg;
    in >> arg;
    const auto comma = arg.find(',');
    if (comma != std::string::npos) {
        std::int64_t value = 0;
        if (parseCount(arg.substr(0, comma), value)) yaw_target = value;
        if (parseCount(arg.substr(comma + 1), value)) pitch_target = value;
        return;
    }
    std::int64_t value = 0;
    if (!(in >> value) || arg.size() != 1) return;
    if (arg == "Y" || arg == "y") {
        yaw_target = value;
    } else if (arg == "P" || arg == "p") {
        pitch_target = value;
    }
}

MotorTelemetry MockMotorController::telemetry() {
    std::lock_guard<std::mutex> lock(mutex);
    stepAxis(yaw, yaw_target, homed);
    stepAxis(pitch, pitch_target, homed);
    MotorTelemetry t;
    t.yaw = yaw;
    t.pitch = pitch;
    t.pitch_present = true;
    return t;
}

}  // namespace ovk
