#pragma once
// Wire: text lines ended by "\n" both ways; one trailing CR of a received line is removed;
// no reply is matched to a command, each received line is handled by its own content;
// a line that reaches kMaxSerialLineBytes without its line feed is dropped with one warning.
//
// The motor controller of the real gimbal on a serial line. An I/O thread reads status
// lines and keeps the latest parsed one; commands are queued and written whole, in call
// order, by that thread.

#include <cstddef>
#include <memory>
#include <string>

#include "core/device_interfaces.hpp"
#include "core/telemetry.hpp"

namespace ovk {

// Far above any status line, small enough that a device that never ends its line
// cannot exhaust memory.
inline constexpr std::size_t kMaxSerialLineBytes = 64 * 1024;

class SerialMotorController : public IMotorController {
public:
    SerialMotorController(std::string device, unsigned baud);
    ~SerialMotorController() override;
    SerialMotorController(const SerialMotorController&) = delete;
    SerialMotorController& operator=(const SerialMotorController&) = delete;

    // Opens the port and starts reading; the outcome shows in connected(). Never throws.
    void start() override;
    // Safe to call again, and without start().
    void stop() override;
    // Dropped without a trace while not connected.
    void sendCommand(const std::string& command) override;
    // A copy of the last status line that parsed; never waits for the device.
    MotorTelemetry telemetry() override;
    // False after a failed start, a read error or stop().
    bool connected() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace ovk
