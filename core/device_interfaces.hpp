#pragma once
// The three devices as the core library sees them, and the records that cross them.
// Implementations live in devices/; the application owns one of each alone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/telemetry.hpp"

namespace ovk {

// One camera image: interleaved 8-bit samples, rows packed, width x height x channels bytes.
struct Frame {
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
    std::int64_t timestamp_ms = 0;  // wall clock, names the image file
    std::int32_t camera_index = 0;
};

// What is announced for each saved image; angles in tenths of a degree.
struct CamEvent {
    std::string tower;
    std::string cam;
    std::int32_t hdg = 0;
    std::int32_t pitch = 0;
    std::int64_t t = 0;
};

// What one poll of the control channel delivers; each item is delivered once.
struct ControlUpdate {
    bool has_control_code = false;
    std::int32_t control_code = 0;  // 0 sweep, 1 directed, anything else hold
    bool has_target_heading = false;
    std::string target_heading;  // degrees as the sender wrote them, parsed when used
};

using frameCallback = std::function<void(const Frame&)>;

class ICameraSource {
public:
    virtual ~ICameraSource();
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // True when a frame was taken and handed to the frame callback.
    virtual bool trigger() = 0;
    virtual bool setFrameRate(double fps);
    virtual void setFrameCallback(frameCallback callback) = 0;
    virtual int cameraCount() const = 0;
};

class IMotorController {
public:
    virtual ~IMotorController();
    virtual void start() = 0;
    virtual void stop() = 0;  // harmless when called again
    // One command line without line end; returns without waiting for the device.
    virtual void sendCommand(const std::string& command) = 0;
    // The latest status at once; safe against concurrent callers.
    virtual MotorTelemetry telemetry() = 0;
    virtual bool connected() const = 0;
};

class IControlChannel {
public:
    virtual ~IControlChannel();
    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    virtual void publishStatus(int code) = 0;
    // Called on the image pipeline's worker thread while the main thread uses the rest.
    virtual void publishCamEvent(const CamEvent& event) = 0;
    // What arrived since the previous poll; never blocks.
    virtual ControlUpdate poll() = 0;
};

}  // namespace ovk
