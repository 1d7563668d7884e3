#include "app/operator_commands.hpp"

#include <cmath>
#include <limits>
#include <thread>

#include "core/capture_scheduler.hpp"
#include "core/command.hpp"
#include "core/device_interfaces.hpp"
#include "core/logger.hpp"
#include "imaging/image_pipeline.hpp"

namespace ovk {
namespace {

constexpr std::uint32_t kAllCategories = static_cast<std::uint32_t>(LogCat::All);

void traceCommand(const Command& cmd) {
    const std::string& device = cmd.device;
    if (device.empty() || device == "off" || device == "none") {
        Logger::setCategories(0);
    } else if (device == "all") {
        Logger::setCategories(kAllCategories);
    } else {
        bool ok = true;
        const LogCat cat = Logger::catFromString(device, &ok);
        if (!ok) {
            LOG_WARN << "unknown trace category: " << device;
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

// An effort outside the int range saturates; a NaN has no meaning and is refused.
bool effortFrom(double value, int& effort) {
    if (std::isnan(value)) return false;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        effort = std::numeric_limits<int>::max();
    } else if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        effort = std::numeric_limits<int>::min();
    } else {
        effort = static_cast<int>(value);  // truncates toward zero
    }
    return true;
}

void setCameraCommand(CommandTargets& t, const Command& cmd) {
    const std::string& option = cmd.option;
    if (option == "display") {
        t.pipeline.setDisplay(cmd.value != 0.0);
        return;
    }
    if (cmd.has_value) {
        if (option == "fps") {
            t.camera.setFrameRate(cmd.value);
            return;
        }
        if (option == "jxlq") {
            t.pipeline.setJxlDistance(cmd.value);
            return;
        }
        int effort = 0;
        if (option == "jxle" && effortFrom(cmd.value, effort)) {
            t.pipeline.setJxlEffort(effort);
            return;
        }
    }
    LOG_WARN << "unknown 'set camera' option: " << option;
}

void setCommand(CommandTargets& t, const Command& cmd) {
    if (cmd.device == "camera") {
        setCameraCommand(t, cmd);
    } else if (cmd.device == "fps" && cmd.has_value) {
        t.scheduler.setImageRate(cmd.value);
        LOG_INFO << "capture rate set to " << cmd.value << " img/s";
    } else if (cmd.device == "motorctl") {
        t.motor.sendCommand(cmd.option);
    } else {
        LOG_WARN << "unknown 'set' target: " << cmd.device;
    }
}

bool bothReady(const MotorTelemetry& t) {
    return t.yaw.state == AxisState::Ready &&
           (!t.pitch_present || t.pitch.state == AxisState::Ready);
}

bool anyError(const MotorTelemetry& t) {
    return t.yaw.state == AxisState::Error ||
           (t.pitch_present && t.pitch.state == AxisState::Error);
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
    std::string names;
    for (const auto& entry : kNames) {
        if ((mask & static_cast<std::uint32_t>(entry.cat)) == 0) continue;
        if (!names.empty()) names += ',';
        names += entry.name;
    }
    return names;
}

void handleCommand(CommandTargets& t, const std::string& line) {
    const Command cmd = parseCommand(line);
    if (cmd.empty()) return;
    LOG_TRACE_CAT(LogCat::Control) << "cmd " << line;

    const std::string& verb = cmd.verb;
    if (verb == "exit") {
        t.running.store(false);
    } else if (verb == "stop") {
        t.camera.stop();
        t.scheduler.setCaptureActive(false);
        LOG_INFO << "Capture stopped";
    } else if (verb == "start") {
        t.camera.start();
        t.scheduler.setCaptureActive(true);
        LOG_INFO << "Capture started";
    } else if (verb == "debug") {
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
    using Clock = std::chrono::steady_clock;
    LOG_INFO << "Running gimbal init sequence (enable + home)";
    motor.sendCommand("ENABLE Y");
    motor.sendCommand("ENABLE P");
    motor.sendCommand("HOME");

    // An axis still Ready has not begun homing yet.
    auto deadline = Clock::now() + timing.begin_deadline;
    while (running.load() && Clock::now() < deadline) {
        std::this_thread::sleep_for(timing.begin_poll);
        if (!bothReady(motor.telemetry())) break;
    }

    deadline = Clock::now() + timing.end_deadline;
    while (running.load() && Clock::now() < deadline) {
        std::this_thread::sleep_for(timing.end_poll);
        const MotorTelemetry t = motor.telemetry();
        if (anyError(t)) {
            LOG_WARN << "Homing reported ERROR state; check the gimbal";
            break;
        }
        if (bothReady(t)) {
            LOG_INFO << "Gimbal homed (both axes READY)";
            break;
        }
    }

    motor.sendCommand("SPEED Y 50000");
    motor.sendCommand("SPEED P 150000");
    LOG_INFO << "Gimbal init finished";
}

}  // namespace ovk
