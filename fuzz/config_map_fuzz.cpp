// Any map of keys and values: only the documented runtime error may come out, and an
// accepted configuration always holds a usable interval, baud and camera list.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "core/config.hpp"
#include "core/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One "key=value" a line; a line without "=" is a key with an empty value.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> map;
    for (const std::string& line : ovk::split(text, '\n')) {
        const auto eq = line.find('=');
        map[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    try {
        const ovk::AppConfig c = ovk::ConfigLoader::fromMap(map);
        if (c.general.image_interval <= 0 || c.serial.baud == 0 || c.image_rate() <= 0.0 ||
            c.camera.ids.size() > 4 || c.camera.labels.size() != 3) {
            __builtin_trap();
        }
        for (const auto& id : c.camera.ids) {
            if (id.empty()) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
