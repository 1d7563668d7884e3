/*
 * Lays the command line over the configuration: a switch takes its option's value if one is held,
 * even false, and otherwise the configuration field.
 */
#include "app/runtime_options.hpp"

namespace ovk {

Switches effectiveSwitches(const AppConfig& config, const RuntimeOptions& options) {
    return {
        .mqtt = options.mqtt.value_or(config.features.enable_mqtt),
        .mock_camera = options.mock_camera.value_or(config.features.mock_camera),
        .mock_serial = options.mock_serial.value_or(config.features.mock_serial),
        .tui = options.tui.value_or(config.ui.enable_tui),
    };
}

}  // namespace ovk
