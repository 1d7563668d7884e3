#pragma once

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

// What holds once the command line is laid over the configuration.
struct Switches {
    bool mqtt = false;
    bool mock_camera = false;
    bool mock_serial = false;
    bool tui = false;
};

Switches effectiveSwitches(const AppConfig& config, const RuntimeOptions& options);

}  // namespace ovk
