/*
 * Turns INI text into an AppConfig in two stages: inih fills a flat map from "Section.name" to raw
 * text, then fromMap converts the known keys over the struct's defaults. Conversion throws at the
 * first bad value, so the order of the reads decides which error the user sees, and the range
 * checks follow after all of them. The second stage needs only a map and the environment, so it
 * also works without a file.
 */
#include "core/config.hpp"

#include <ini.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/environment.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/whole_file.hpp"

namespace ovk {
namespace {

using KeyMap = std::map<std::string, std::string>;

// Called by inih for every setting line and every continuation line; the last value
// wins. Keys keep their case; a setting before any section gets the key ".name".
int iniHandler(void* user, const char* section, const char* name, const char* value) {
    auto& map = *static_cast<KeyMap*>(user);
    // A later empty setting also replaces an earlier one: "baud = 9600" followed by "baud ="
    // leaves empty text, which lookup treats as absent, so the default 115200 applies.
    map[std::string(section) + "." + name] = value != nullptr ? value : "";
    // Nonzero tells inih to go on; zero would be reported as an error at this line.
    return 1;
}

// inih's result: 0, the number of the first bad line, or negative when it could not run.
int parseIni(std::string& text, KeyMap& map) {
    // inih cuts a line that outgrows its buffer in two, so the buffer holds the whole file, with
    // the room for a line end and a terminator that inih asks for.
    const std::size_t buffer_bytes = text.size() + 3;
    // inih takes its sizes as int, so a text too long for that is reported as one that could not
    // be parsed.
    if (!std::in_range<int>(buffer_bytes)) return -1;
    // These are settings of the library, not arguments of the call, so they are set again for each
    // text and two loads must not overlap.
    ini_use_stack = false;
    ini_initial_alloc = ini_max_line = static_cast<int>(buffer_bytes);

    // Not ini_parse_string, which would stop at a stray NUL byte and report success.
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    if (stream == nullptr) return -1;
    const int result = ini_parse_file(stream, iniHandler, &map);
    std::fclose(stream);
    return result;
}

// The value of a key that is present and not empty.
const std::string* lookup(const KeyMap& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end() || it->second.empty()) return nullptr;
    // Points into the map, so it holds only while the map lives and the entry is unchanged.
    return &it->second;
}

// Puts the raw value into the message, so it must not be used for credentials; those go through
// get, which never fails. The noreturn mark lets getBool end with this call.
[[noreturn]] void badValue(const std::string& key, const std::string& kind,
                           const std::string& value) {
    throw std::runtime_error("Config key '" + key + "' must be " + kind + ", got '" + value + "'");
}

std::string get(const KeyMap& map, const std::string& key, const std::string& fallback) {
    const std::string* value = lookup(map, key);
    return value != nullptr ? *value : fallback;
}

// Shared by the three numeric getters. Only an absent or empty value gives the fallback; text that
// read rejects throws, so a mistyped number is not silently replaced by the default.
template <typename Number>
Number getNumber(const KeyMap& map, const std::string& key, Number fallback,
                 std::optional<Number> (*read)(const std::string&), const char* kind) {
    const std::string* value = lookup(map, key);
    if (value == nullptr) return fallback;
    const std::optional<Number> number = read(*value);
    if (!number) badValue(key, kind, *value);
    return *number;
}

std::int32_t getInt(const KeyMap& map, const std::string& key, std::int32_t fallback) {
    return getNumber(map, key, fallback, leadingInt32, "an integer");
}

std::int64_t getLong(const KeyMap& map, const std::string& key, std::int64_t fallback) {
    return getNumber(map, key, fallback, leadingInt64, "an integer");
}

double getDouble(const KeyMap& map, const std::string& key, double fallback) {
    return getNumber(map, key, fallback, leadingDouble, "a number");
}

// The words are compared exactly, so "True" or "ON" is an error and is not taken as false.
bool getBool(const KeyMap& map, const std::string& key, bool fallback) {
    const std::string* value = lookup(map, key);
    if (value == nullptr) return fallback;
    const std::string& v = *value;
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    badValue(key, "a boolean", v);
}

// The values already in axis serve as the defaults, so it must come in filled. The prefix
// "Motor.yaw" gives keys such as "Motor.yaw_min_deg".
void readAxis(const KeyMap& map, const std::string& prefix, AxisMap& axis) {
    axis.counts_per_deg = getDouble(map, prefix + "_counts_per_deg", axis.counts_per_deg);
    axis.zero_count = getLong(map, prefix + "_zero_count", axis.zero_count);
    axis.min_deg = getDouble(map, prefix + "_min_deg", axis.min_deg);
    axis.max_deg = getDouble(map, prefix + "_max_deg", axis.max_deg);
}

}  // namespace

// An interval of 5 seconds gives 0.2. The 0.0 for other intervals is a rate at which
// CaptureScheduler picks no new target.
double AppConfig::image_rate() const {
    return general.image_interval > 0 ? 1.0 / general.image_interval : 0.0;
}

AppConfig ConfigLoader::loadFromFile(const std::string& path) {
    std::error_code error;
    std::string text = readWholeFile(path, error);
    KeyMap map;
    // A read error becomes -1 and so shares the message for a parse that could not run; a positive
    // result is a line number.
    const int result = error ? -1 : parseIni(text, map);
    if (result < 0) throw std::runtime_error("Cannot read config file: " + path);
    if (result > 0) {
        throw std::runtime_error("Parse error in config file " + path + " at line " +
                                 std::to_string(result));
    }
    return fromMap(map);
}

AppConfig ConfigLoader::fromMap(const KeyMap& map) {
    AppConfig c;
    c.general.tower_name = get(map, "General.tower_name", c.general.tower_name);
    c.general.image_interval = getInt(map, "General.image_interval", c.general.image_interval);
    c.general.debug = getBool(map, "General.debug", c.general.debug);

    // The key is not named after the field. Unknown keys are ignored, so a file using "broker_ip"
    // would keep the default without any error.
    c.network.broker_ip = get(map, "Network.trelm_server_ip", c.network.broker_ip);
    c.network.mqtt_user =
        envOr("OVK_MQTT_USER", get(map, "Network.mqtt_user", c.network.mqtt_user));
    c.network.mqtt_pw = envOr("OVK_MQTT_PW", get(map, "Network.mqtt_pw", c.network.mqtt_pw));

    c.serial.device = get(map, "Serial.device", c.serial.device);
    // Checked after the last key, so a bad value further down is reported first.
    const std::int32_t baud = getInt(map, "Serial.baud", static_cast<std::int32_t>(c.serial.baud));

    // Unset ids leave no gap: with only id_Cam1 and id_Cam3 given, the list has two entries and
    // the second is that of id_Cam3.
    for (const char* key :
         {"Camera.id_Cam1", "Camera.id_Cam2", "Camera.id_Cam3", "Camera.id_Cam4"}) {
        if (const std::string* id = lookup(map, key)) c.camera.ids.push_back(*id);
    }

    // The default is computed, not stored in the struct, hence lookup instead of get; only a
    // configured path goes through expandUser.
    const std::string* output_dir = lookup(map, "Paths.output_dir");
    c.paths.output_dir =
        output_dir != nullptr ? paths::expandUser(*output_dir) : paths::defaultOutputDir();

    c.features.enable_mqtt = getBool(map, "Features.enable_mqtt", c.features.enable_mqtt);
    c.features.enable_camera = getBool(map, "Features.enable_camera", c.features.enable_camera);
    c.features.enable_serial = getBool(map, "Features.enable_serial", c.features.enable_serial);
    c.features.mock_camera = getBool(map, "Features.mock_camera", c.features.mock_camera);
    c.features.mock_serial = getBool(map, "Features.mock_serial", c.features.mock_serial);

    c.logging.level = get(map, "Logging.level", c.logging.level);
    c.logging.trace = get(map, "Logging.trace", c.logging.trace);

    c.ui.enable_tui = getBool(map, "UI.enable_tui", c.ui.enable_tui);

    readAxis(map, "Motor.yaw", c.motor.yaw);
    readAxis(map, "Motor.pitch", c.motor.pitch);

    c.scan.grid_file = get(map, "Scan.grid_file", c.scan.grid_file);
    c.scan.yaw_intervals = getInt(map, "Scan.yaw_intervals", c.scan.yaw_intervals);
    c.scan.yaw_min_deg = getDouble(map, "Scan.yaw_min_deg", c.scan.yaw_min_deg);
    c.scan.yaw_max_deg = getDouble(map, "Scan.yaw_max_deg", c.scan.yaw_max_deg);
    c.scan.pitch_levels = get(map, "Scan.pitch_levels", c.scan.pitch_levels);

    if (c.general.image_interval <= 0) {
        throw std::runtime_error("General.image_interval must be > 0 (got " +
                                 std::to_string(c.general.image_interval) + ")");
    }
    // Must come before the cast to unsigned, which would turn -1 into 4294967295.
    if (baud <= 0) throw std::runtime_error("Serial.baud must be > 0");
    c.serial.baud = static_cast<std::uint32_t>(baud);
    return c;
}

}  // namespace ovk
