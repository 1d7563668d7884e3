// Any bytes the motor controller may send: the parser must never throw or crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/telemetry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto t = ovk::parseTelemetryLine(line);
    if (t && t->yaw.state > ovk::AxisState::Unknown) __builtin_trap();
    (void)ovk::parseAxisSegment(line);
    return 0;
}
