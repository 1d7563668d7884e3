#pragma once
// Every setting of the INI configuration file, with its default, and the loader that
// fills, converts and checks them. A failure is a std::runtime_error whose message is
// the whole text for the user; no partly filled configuration is ever returned.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/scan_grid.hpp"

namespace ovk {

struct AppConfig {
    struct General {
        std::string tower_name = "Unnamed";
        std::int32_t image_interval =
            5;  // seconds from a capture to the next move; > 0 after loading
        bool debug = false;
    };
    struct Network {
        std::string broker_ip = "127.0.0.1";
        std::string mqtt_user;
        std::string mqtt_pw;  // never logged or shown
    };
    struct Serial {
        std::string device = "/dev/ttyACM0";
        std::uint32_t baud = 115200;
    };
    struct Camera {
        std::vector<std::string> ids;  // their number is the camera count shown
        std::vector<std::string> labels{"RGB", "ACR", "NIR"};  // by camera index; no key
    };
    struct Paths {
        std::string output_dir;  // always set by loading
    };
    struct Features {
        bool enable_mqtt = true;
        bool enable_camera = true;
        bool enable_serial = true;
        bool mock_camera = false;
        bool mock_serial = false;
    };
    struct Logging {
        std::string level;  // empty: the logger's default
        std::string trace;  // comma list of categories
    };
    struct Ui {
        bool enable_tui = false;
    };

    General general;
    Network network;
    Serial serial;
    Camera camera;
    Paths paths;
    Features features;
    Logging logging;
    Ui ui;
    Geometry motor;
    ScanConfig scan;

    // Images per second: 1 / image_interval, or 0.0 when the interval is not positive.
    double image_rate() const;
};

class ConfigLoader {
public:
    ConfigLoader() = delete;

    static AppConfig loadFromFile(const std::string& path);
    // The whole conversion from "Section.name" keys to values; missing or empty values
    // keep their defaults, unknown keys are ignored, OVK_MQTT_USER and OVK_MQTT_PW
    // replace the credentials when set.
    static AppConfig fromMap(const std::map<std::string, std::string>& map);
};

}  // namespace ovk
