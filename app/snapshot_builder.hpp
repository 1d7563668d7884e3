#pragma once
// Builds the status snapshot from the live components; run on the main thread on every
// control-loop pass.

#include <chrono>

#include "app/runtime_options.hpp"
#include "core/snapshot.hpp"

namespace ovk {

class CaptureScheduler;
class ICameraSource;
class IControlChannel;
class IMotorController;
class ImagePipeline;

// The motor controller must exist; any other component may be absent (null).
struct SnapshotSources {
    const AppConfig& config;
    Switches switches;
    IMotorController& motor;
    ICameraSource* camera = nullptr;
    const ImagePipeline* pipeline = nullptr;
    const CaptureScheduler* scheduler = nullptr;
    IControlChannel* channel = nullptr;  // shown as the MQTT link
    std::chrono::steady_clock::time_point start_time{};
};

// Reads the motor telemetry exactly once.
UiSnapshot buildSnapshot(const SnapshotSources& sources);

}  // namespace ovk
