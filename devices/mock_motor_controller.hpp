#pragma once
// A simulated gimbal: "HOME", "MOVE" and "STOP" set its state, and every telemetry()
// call moves each axis at most 80000 counts toward its target. Every other command is
// traced and ignored. Safe to call from several threads.

#include <cstdint>
#include <mutex>
#include <string>

#include "core/device_interfaces.hpp"
#include "core/telemetry.hpp"

namespace ovk {

// The farthest an axis moves in one simulation step.
inline constexpr std::int64_t kMockStepCounts = 80000;

class MockMotorController : public IMotorController {
public:
    MockMotorController() = default;

    void start() override;
    void stop() override;
    void sendCommand(const std::string& line) override;
    // Advances the simulation by one step and returns the new state.
    MotorTelemetry telemetry() override;
    bool connected() const override { return true; }

private:
    void move(const std::string& first, const std::string& second);

    std::mutex mutex;
    AxisTelemetry yaw;
    AxisTelemetry pitch;
    std::int64_t yaw_target = 0;
    std::int64_t pitch_target = 0;
    bool homed = false;
};

}  // namespace ovk
