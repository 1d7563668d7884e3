/*
 * Carries out operator command lines and the gimbal's homing sequence. A line is parsed into a
 * verb, device, option and value; the verb picks the action, and "set" and "trace" branch further
 * on the device. Values are checked before they reach the pipeline, and a refused one is logged
 * while the current setting stays. Homing sends its commands and then polls the motor telemetry in
 * two stages, first for the axes to leave Ready and then for them to return to it or report an
 * error.
 */
#include "app/operator_commands.hpp"

#include <cmath>
#include <thread>
#include <vector>

#include "core/capture_scheduler.hpp"
#include "core/command.hpp"
#include "core/device_interfaces.hpp"
#include "core/logger.hpp"
#include "core/text.hpp"
#include "imaging/image_pipeline.hpp"
#include "imaging/jpeg_xl_encoder.hpp"

namespace ovk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kAllCategories = static_cast<std::uint32_t>(LogCat::All);

void traceCommand(const Command& cmd) {
    const std::string& device = cmd.device;
    // An empty device, "off" and "none" clear the mask. A single name changes just its own
    // category: with serial and mqtt on, device "mqtt" with option "off" leaves serial.
    if (device.empty() || device == "off" || device == "none") {
        Logger::setCategories(0);
    } else if (device == "all") {
        Logger::setCategories(kAllCategories);
    } else {
        bool ok = true;
        const LogCat cat = Logger::catFromString(device, &ok);
        if (!ok) {
            LOG_WARN << "unknown trace category: " << device;
            // Leaves the mask as it was and skips the summary below.
            return;
        }
        if (cmd.option == "off") {
            Logger::disableCategory(cat);
        } else {
            Logger::enableCategory(cat);
        }
    }
    LOG_INFO << "trace categories: " << traceNames(Logger::categories());
}

void setDistance(ImagePipeline& pipeline, const Command& cmd) {
    if (JpegXlEncoder::acceptsDistance(cmd.value)) {
        pipeline.setJxlDistance(cmd.value);
    } else {
        LOG_WARN << "'set camera jxlq' must be from 0 to " << JpegXlEncoder::kMaxDistance
                 << ", got '" << cmd.value_text << "'; keeping " << pipeline.jxlDistance();
    }
}

void setEffort(ImagePipeline& pipeline, const Command& cmd) {
    // Truncated and compared as a double, so 7.9 counts as 7. A NaN or a huge number fails the
    // comparison and never reaches the cast to int, where it would be undefined behaviour.
    const double effort = std::trunc(cmd.value);
    if (effort >= JpegXlEncoder::kMinEffort && effort <= JpegXlEncoder::kMaxEffort) {
        pipeline.setJxlEffort(static_cast<int>(effort));
    } else {
        LOG_WARN << "'set camera jxle' must be from " << JpegXlEncoder::kMinEffort << " to "
                 << JpegXlEncoder::kMaxEffort << ", got '" << cmd.value_text << "'; keeping "
                 << pipeline.jxlEffort();
    }
}

void setCameraCommand(CommandTargets& t, const Command& cmd) {
    // Zero turns the display off and another number turns it on. The options below also require a
    // parsed number; without one they end in the warning.
    if (cmd.option == "display") {
        t.pipeline.setDisplay(cmd.value != 0.0);
    } else if (cmd.option == "fps" && cmd.has_value) {
        t.camera.setFrameRate(cmd.value);
    } else if (cmd.option == "jxlq" && cmd.has_value) {
        setDistance(t.pipeline, cmd);
    } else if (cmd.option == "jxle" && cmd.has_value) {
        setEffort(t.pipeline, cmd);
    } else {
        LOG_WARN << "unknown 'set camera' option: " << cmd.option;
    }
}

void setCommand(CommandTargets& t, const Command& cmd) {
    if (cmd.device == "camera") {
        setCameraCommand(t, cmd);
    } else if (cmd.device == "fps" && cmd.has_value) {
        // This is the scheduler's image rate; "set camera fps" changes the camera's own frame rate
        // instead.
        t.scheduler.setImageRate(cmd.value);
        LOG_INFO << "capture rate set to " << cmd.value << " img/s";
    } else if (cmd.device == "motorctl") {
        // Passed to the controller as text, without a check here: option "A" with value "1" is
        // sent as "A 1".
        t.motor.sendCommand(join({cmd.option, cmd.value_text}, ' '));
    } else {
        LOG_WARN << "unknown 'set' target: " << cmd.device;
    }
}

// An absent pitch axis counts as ready, so a yaw-only gimbal can finish homing.
bool bothReady(const MotorTelemetry& t) {
    return t.yaw.state == AxisState::Ready &&
           (!t.pitch_present || t.pitch.state == AxisState::Ready);
}

bool anyError(const MotorTelemetry& t) {
    return t.yaw.state == AxisState::Error ||
           (t.pitch_present && t.pitch.state == AxisState::Error);
}

// An axis still Ready has not begun homing yet.
void waitForHomingToBegin(IMotorController& motor, const std::atomic<bool>& running,
                          const InitTiming& timing) {
    // Without this first wait, the second one could see the axes still Ready from before HOME and
    // report success at once. Reaching the deadline is not reported; the second wait then judges
    // the outcome.
    const auto deadline = Clock::now() + timing.begin_deadline;
    while (running && Clock::now() < deadline) {
        std::this_thread::sleep_for(timing.begin_poll);
        if (!bothReady(motor.telemetry())) return;
    }
}

void waitForHomingToEnd(IMotorController& motor, const std::atomic<bool>& running,
                        const InitTiming& timing) {
    // With the default timing this allows about 260 looks, 250 ms apart. Clearing `running` ends
    // the wait after the current sleep.
    const auto deadline = Clock::now() + timing.end_deadline;
    while (running && Clock::now() < deadline) {
        std::this_thread::sleep_for(timing.end_poll);
        const MotorTelemetry t = motor.telemetry();
        if (anyError(t)) {
            LOG_WARN << "Homing reported ERROR state; check the gimbal";
            return;
        }
        if (bothReady(t)) {
            LOG_INFO << "Gimbal homed (both axes READY)";
            return;
        }
    }
    // No timeout is reported when the wait ended because the program is stopping.
    if (running) LOG_WARN << "Homing timed out; check the gimbal";
}

}  // namespace

std::string traceNames(std::uint32_t mask) {
    if (mask == 0) return "none";
    static constexpr struct {
        LogCat cat;
        const char* name;
    } kNames[] = {{LogCat::Serial, "serial"},
                  {LogCat::Mqtt, "mqtt"},
                  {LogCat::Camera, "camera"},
                  {LogCat::Control, "control"}};
    std::vector<std::string> names;
    // Names come out in table order, whatever order they were enabled in: a mask with the Control
    // and Serial bits gives "serial,control".
    for (const auto& entry : kNames) {
        if ((mask & static_cast<std::uint32_t>(entry.cat)) != 0) names.push_back(entry.name);
    }
    return join(names, ',');
}

void startCapture(ICameraSource& camera, CaptureScheduler& scheduler) {
    // The camera is told to start before the scheduler becomes active.
    camera.start();
    scheduler.setCaptureActive(true);
    LOG_INFO << "Capture started";
}

void handleCommand(CommandTargets& t, const std::string& line) {
    const Command cmd = parseCommand(line);
    if (cmd.empty()) return;
    LOG_TRACE_CAT(LogCat::Control) << "cmd " << line;

    const std::string& verb = cmd.verb;
    if (verb == "exit") {
        // Clears just the flag; the control loop notices it at its next test, and its caller then
        // does the shut-down.
        t.running.store(false);
    } else if (verb == "stop") {
        t.camera.stop();
        t.scheduler.setCaptureActive(false);
        LOG_INFO << "Capture stopped";
    } else if (verb == "start") {
        startCapture(t.camera, t.scheduler);
    } else if (verb == "debug") {
        // A toggle between Debug and Info that does not remember the earlier level: from Warn, the
        // first "debug" gives Debug and the second gives Info.
        if (Logger::level() == LogLevel::Debug) {
            Logger::setLevel(LogLevel::Info);
            LOG_INFO << "debug logging off";
        } else {
            Logger::setLevel(LogLevel::Debug);
            LOG_INFO << "debug logging on";
        }
    } else if (verb == "trace") {
        traceCommand(cmd);
    } else if (verb == "set") {
        setCommand(t, cmd);
    } else {
        LOG_WARN << "unknown command: " << verb;
    }
}

void runInitSequence(IMotorController& motor, const std::atomic<bool>& running,
                     const InitTiming& timing) {
    LOG_INFO << "Running gimbal init sequence (enable + home)";
    motor.sendCommand("ENABLE Y");
    motor.sendCommand("ENABLE P");
    motor.sendCommand("HOME");
    waitForHomingToBegin(motor, running, timing);
    waitForHomingToEnd(motor, running, timing);
    // The waits return no result, so the speeds are sent after success, error and timeout alike.
    motor.sendCommand("SPEED Y 50000");
    motor.sendCommand("SPEED P 150000");
    LOG_INFO << "Gimbal init finished";
}

}  // namespace ovk
