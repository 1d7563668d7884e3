// Grid files are typed by people: only the documented runtime error may come out.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/scan_grid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto points = ovk::parseScanCsv(text);
        ovk::ScanGrid grid;
        grid.points = points;
        for (std::size_t i = 0; i < 2 * points.size() + 2; ++i) {
            if (!grid.empty() && grid.index >= grid.points.size()) __builtin_trap();
            grid.advance();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
