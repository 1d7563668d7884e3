#pragma once
// Small recording stand-ins for the device interfaces: they remember every call and
// return what the test scripts.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/device_interfaces.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk::test {

class RecordingMotor : public IMotorController {
public:
    void start() override {}
    void stop() override {}
    void sendCommand(const std::string& command) override {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(command);
    }
    MotorTelemetry telemetry() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++telemetry_reads;
        return script ? script(telemetry_reads) : current;
    }
    bool connected() const override { return link; }

    std::vector<std::string> sent() {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }

    std::mutex mutex;
    std::vector<std::string> commands;
    MotorTelemetry current;
    std::function<MotorTelemetry(int read)> script;  // the n-th read, from 1
    int telemetry_reads = 0;
    bool link = true;
};

class RecordingCamera : public ICameraSource {
public:
    void open() override { calls.push_back("open"); }
    void close() override { calls.push_back("close"); }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    bool trigger() override {
        calls.push_back("trigger");
        return trigger_result;
    }
    bool setFrameRate(double fps) override {
        frame_rates.push_back(fps);
        return false;
    }
    void setFrameCallback(frameCallback) override {}
    int cameraCount() const override { return count; }

    std::vector<std::string> calls;
    std::vector<double> frame_rates;
    bool trigger_result = true;
    int count = 1;
};

class RecordingChannel : public IControlChannel {
public:
    bool connect() override { return true; }
    void disconnect() override {}
    bool connected() const override { return link; }
    void publishStatus(int code) override { statuses.push_back(code); }
    void publishCamEvent(const CamEvent& event) override {
        if (on_event) on_event(event);
        std::lock_guard<std::mutex> lock(mutex);
        published.push_back(event);
    }
    // Delivers each queued update to exactly one poll.
    ControlUpdate poll() override {
        if (updates.empty()) return {};
        const ControlUpdate update = updates.front();
        updates.pop_front();
        return update;
    }

    std::vector<CamEvent> events() {
        std::lock_guard<std::mutex> lock(mutex);
        return published;
    }
    bool waitForEvents(std::size_t count) {
        return eventually([&] { return events().size() >= count; });
    }

    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<CamEvent> published;
    std::function<void(const CamEvent&)> on_event;  // called before the event is recorded
    std::deque<ControlUpdate> updates;
    bool link = true;
};

}  // namespace ovk::test
