#pragma once
// Operator command lines and the gimbal init sequence, run on the main thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace ovk {

class CaptureScheduler;
class ICameraSource;
class IMotorController;
class ImagePipeline;

// What a command can act on; every reference outlives the call.
struct CommandTargets {
    std::atomic<bool>& running;
    IMotorController& motor;
    ICameraSource& camera;
    ImagePipeline& pipeline;
    CaptureScheduler& scheduler;
};

// Executes one queued line; never throws for any text.
void handleCommand(CommandTargets& targets, const std::string& line);

// What the command "start" does.
void startCapture(ICameraSource& camera, CaptureScheduler& scheduler);

// Names of the trace categories set in a mask, comma-separated; "none" for 0.
std::string traceNames(std::uint32_t mask);

struct InitTiming {
    std::chrono::milliseconds begin_deadline{3000};
    std::chrono::milliseconds begin_poll{100};
    std::chrono::milliseconds end_deadline{65000};
    std::chrono::milliseconds end_poll{250};
};

// Enables both axes, homes the gimbal, waits for the outcome, then sets the axis speeds.
void runInitSequence(IMotorController& motor, const std::atomic<bool>& running,
                     const InitTiming& timing = {});

}  // namespace ovk
