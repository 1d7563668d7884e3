/*
 * Runs the capture cycle one step per tick: take in the control channel's update, read the motor
 * telemetry once, then either pick a target and send its MOVE or test a pending MOVE and trigger
 * the camera. move_pending chooses between the two, so no new target is picked while a move is
 * open. The timer restarts at the MOVE and again after the trigger, so the wait for the next
 * target counts from the image.
 */
#include "core/capture_scheduler.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include "core/logger.hpp"
#include "core/text.hpp"

namespace ovk {
namespace {

std::int64_t steadyNowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

bool withinTolerance(std::int64_t xenc, std::int64_t target) {
    return countDistance(xenc, target) <= static_cast<std::uint64_t>(kSettleToleranceCounts);
}

}  // namespace

// The first capture period starts at construction. last_ms calls clock, so clock must stay
// declared ahead of it in the class.
CaptureScheduler::CaptureScheduler(IMotorController& motor_controller, ICameraSource& camera_source,
                                   IControlChannel& control_channel, double rate, Geometry axes,
                                   ScanGrid& scan_grid, nowMs time_source)
    : motor(motor_controller),
      camera(camera_source),
      channel(control_channel),
      geometry(axes),
      grid(scan_grid),
      clock(time_source ? std::move(time_source) : nowMs(steadyNowMs)),
      image_rate(rate),
      last_ms(clock()) {}

void CaptureScheduler::setCaptureActive(bool on) {
    capture_active = on;
    // Only the flag is dropped; no command goes to the motor, so a move under way is not stopped
    // from here.
    move_pending = false;
    resetTimer();
}

void CaptureScheduler::setImageRate(double rate) { image_rate = rate; }

void CaptureScheduler::tick() {
    const ControlUpdate update = channel.poll();
    if (update.has_control_code) {
        control_code = update.control_code;
        LOG_TRACE_CAT(LogCat::Control) << "control_code -> " << control_code;
        channel.publishStatus(control_code);
    }
    if (update.has_target_heading) {
        target_heading = update.target_heading;
        LOG_TRACE_CAT(LogCat::Control) << "target_heading -> " << target_heading;
    }

    const MotorTelemetry t = motor.telemetry();

    // Codes other than 0 and 1 hold; a pending move stays pending.
    if (static_cast<std::uint32_t>(control_code) > 1) return;
    if (!capture_active) return;

    if (move_pending) return settle(t);  // at any rate, a pending move finishes

    // The negation also stops a NaN rate, which a plain test for zero or less would let through.
    if (!(image_rate > 0.0) || std::isinf(image_rate)) return;
    // At 0.2 images per second the period is 5000 ms; the test is strict, so the move goes out
    // from 5001 ms on.
    if (static_cast<double>(elapsedMs()) <= 1000.0 / image_rate) return;

    if (!pickTarget(t)) return;
    sendMove();
    move_pending = true;
    resetTimer();
}

bool CaptureScheduler::pickTarget(const MotorTelemetry& t) {
    if (control_code == 1) {
        // Until a usable heading arrives nothing changes, and each later tick tries again.
        const std::optional<double> heading_deg = leadingDouble(target_heading);
        if (!heading_deg || std::isnan(*heading_deg)) return false;
        yaw_target = geometry.yaw.toCounts(*heading_deg);
        pitch_target = t.pitch.xenc;  // the pitch stays where it is
        LOG_TRACE_CAT(LogCat::Control) << "directed -> heading " << target_heading;
        return true;
    }
    if (grid.empty()) return false;  // the application has already warned
    // The point is only read here; settle advances the grid, so after an abandoned move the same
    // point is picked again.
    const ScanPoint& point = grid.current();
    yaw_target = geometry.yaw.toCounts(point.yaw_deg);
    pitch_target = geometry.pitch.toCounts(point.pitch_deg);
    LOG_TRACE_CAT(LogCat::Control)
        << "sweep -> grid yaw=" << point.yaw_deg << " pitch=" << point.pitch_deg;
    return true;
}

void CaptureScheduler::settle(const MotorTelemetry& t) {
    if (!settledAt(t)) return;
    LOG_TRACE_CAT(LogCat::Control)
        << "settled at yaw=" << t.yaw.xenc << " pitch=" << t.pitch.xenc << "; triggering";
    // A failed trigger changes nothing: the next tick tests and triggers again.
    if (!camera.trigger()) return;
    move_pending = false;
    // The code at the moment of the image decides, also for a move begun in the other mode.
    if (control_code == 0) grid.advance();
    resetTimer();
}

void CaptureScheduler::sendMove() {
    motor.sendCommand("MOVE " + std::to_string(yaw_target) + "," + std::to_string(pitch_target));
}

// Standstill alone is not enough, since the axes may not have started yet; position alone is not
// either, since an axis may be passing through.
bool CaptureScheduler::settledAt(const MotorTelemetry& t) const {
    return t.yaw.standstill && t.pitch.standstill && withinTolerance(t.yaw.xenc, yaw_target) &&
           withinTolerance(t.pitch.xenc, pitch_target);
}

std::int64_t CaptureScheduler::elapsedMs() const { return clock() - last_ms; }

void CaptureScheduler::resetTimer() { last_ms = clock(); }

}  // namespace ovk
