/*
 * Simulates two axes that advance only when they are polled. Commands change the targets and the
 * homed flag, and each telemetry call then moves the axes toward those targets. Both paths hold
 * the mutex, and move relies on sendCommand having taken it.
 */
#include "devices/mock_motor_controller.hpp"

#include "core/geometry.hpp"
#include "core/logger.hpp"
#include "core/text.hpp"

namespace ovk {
namespace {

// From 0 to a target of 200000, successive calls give 80000, 160000 and 200000. The last step
// lands on the target itself, so an axis never swings around it.
void stepAxis(AxisTelemetry& axis, std::int64_t target, bool homed) {
    const bool arrived = countDistance(axis.xenc, target) <= kMockStepCounts;
    const std::int64_t step = target > axis.xenc ? kMockStepCounts : -kMockStepCounts;
    axis.xactual = axis.xenc = arrived ? target : axis.xenc + step;
    axis.standstill = arrived;
    axis.state = homed ? AxisState::Ready : AxisState::Reset;
}

}  // namespace

void MockMotorController::start() { LOG_INFO << "[mock] motor controller started"; }

void MockMotorController::stop() { LOG_INFO << "[mock] motor controller stopped"; }

void MockMotorController::sendCommand(const std::string& line) {
    LOG_TRACE_CAT(LogCat::Serial) << "TX " << line;
    std::vector<std::string> words = splitWords(lowerAscii(line));
    // Keeps the three indexes below valid even for an empty line, and drops further words.
    words.resize(3);  // a missing word counts as empty

    std::lock_guard<std::mutex> lock(mutex);
    if (words[0] == "home") {
        homed = true;
    } else if (words[0] == "stop") {
        // The present position becomes the target, so the next poll reports standstill without
        // moving.
        yaw_target = yaw.xenc;
        pitch_target = pitch.xenc;
    } else if (words[0] == "move") {
        move(words[1], words[2]);
    }
}

// "MOVE <yaw>,<pitch>" sets both targets, "MOVE Y <n>" and "MOVE P <n>" set one; a target whose
// number does not convert stays.
void MockMotorController::move(const std::string& first, const std::string& second) {
    // "move 500,-20" arrives here as first "500,-20" with second empty; "move y 500" has no comma
    // and falls through to the single-axis cases.
    if (const std::vector<std::string> counts = split(first, ','); counts.size() > 1) {
        yaw_target = leadingInt64(counts[0]).value_or(yaw_target);
        pitch_target = leadingInt64(counts[1]).value_or(pitch_target);
    } else if (first == "y") {
        yaw_target = leadingInt64(second).value_or(yaw_target);
    } else if (first == "p") {
        pitch_target = leadingInt64(second).value_or(pitch_target);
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
