#pragma once
// The application: builds every component from the configuration and the command line,
// wires them, runs the control loop on the calling thread until "exit", and shuts down
// in order.

#include <memory>
#include <optional>
#include <string>

#include "core/config.hpp"

namespace ovk {

// What the command line adds to the configuration. An optional that holds a value wins
// over its configuration field.
struct RuntimeOptions {
    bool init = false;
    bool start = false;
    bool demo = false;
    std::optional<bool> mqtt;         // false after --no-mqtt
    std::optional<bool> mock_camera;  // true after --mock-camera
    std::optional<bool> mock_serial;  // true after --mock-serial
    std::optional<bool> tui;          // true after --tui, false after --no-tui (which wins)
    std::string log_level;
    std::string trace;
};

class Application {
public:
    Application(AppConfig config, RuntimeOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs start-up, the control loop and shut-down; returns 0. An exception from a
    // component stops what was started and then propagates.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace ovk
