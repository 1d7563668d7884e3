#pragma once
// The capture state machine: sweep the scan grid (code 0) or point the yaw at the
// requested heading (code 1), wait until both axes stand still at the target, trigger
// the camera, one image per target and at most one target per capture period. Any
// other code holds. Runs on the main thread; it holds no lock and starts no thread.

#include <cstdint>
#include <functional>
#include <string>

#include "core/device_interfaces.hpp"
#include "core/geometry.hpp"
#include "core/scan_grid.hpp"
#include "core/telemetry.hpp"

namespace ovk {

// Monotonic milliseconds; the scheduler's only time base.
using nowMs = std::function<std::int64_t()>;

// Both axes must be within this many counts of their targets, bounds included.
inline constexpr std::int64_t kSettleToleranceCounts = 600;

class CaptureScheduler {
public:
    // The referenced objects must outlive the scheduler. An empty clock means the
    // steady clock.
    CaptureScheduler(IMotorController& motor_controller, ICameraSource& camera_source,
                     IControlChannel& control_channel, double rate, Geometry axes,
                     ScanGrid& scan_grid, nowMs time_source);

    // On and off alike abandon a pending move and restart the capture period.
    void setCaptureActive(bool on);
    // Taken as it comes: at a rate not above zero no new target is picked.
    void setImageRate(double rate);
    void tick();
    // Sends "MOVE <yaw>,<pitch>" for the current targets.
    void sendMove();
    bool settledAt(const MotorTelemetry& t) const;
    std::int64_t elapsedMs() const;
    void resetTimer();

    int controlCode() const { return control_code; }
    bool moving() const { return move_pending; }
    bool captureActive() const { return capture_active; }
    double imageRate() const { return image_rate; }
    const std::string& targetHeading() const { return target_heading; }
    std::int64_t yawTarget() const { return yaw_target; }
    std::int64_t pitchTarget() const { return pitch_target; }

private:
    bool pickTarget(const MotorTelemetry& t);
    void settle(const MotorTelemetry& t);

    IMotorController& motor;
    ICameraSource& camera;
    IControlChannel& channel;
    Geometry geometry;
    ScanGrid& grid;
    nowMs clock;
    double image_rate;
    std::int64_t last_ms;
    bool capture_active = false;
    std::int32_t control_code = 0;
    std::string target_heading = "0";
    bool move_pending = false;
    std::int64_t yaw_target = 0;
    std::int64_t pitch_target = 0;
};

}  // namespace ovk
