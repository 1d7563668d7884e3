#include "core/scan_grid.hpp"

#include <stdexcept>

#include "core/text.hpp"
#include "core/whole_file.hpp"

namespace ovk {

std::vector<ScanPoint> parseScanCsv(const std::string& text) {
    std::vector<ScanPoint> points;
    long line_no = 0;
    for (const std::string& raw : split(text, '\n')) {
        ++line_no;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = split(line, ',');
        if (fields.size() < 2) {
            throw std::runtime_error("scan grid line " + std::to_string(line_no) +
                                     ": expected 'yaw_deg,pitch_deg', got '" + line + "'");
        }
        const auto yaw = leadingDouble(fields[0]);
        const auto pitch = leadingDouble(fields[1]);
        if (!yaw || !pitch) {
            throw std::runtime_error("scan grid line " + std::to_string(line_no) +
                                     ": non-numeric coordinate in '" + line + "'");
        }
        points.push_back({*yaw, *pitch});
    }
    return points;
}

std::vector<ScanPoint> generateScanGrid(const ScanConfig& config) {
    std::vector<double> levels;
    for (const std::string& piece : split(config.pitch_levels, ',')) {
        if (!trim(piece).empty()) levels.push_back(std::stod(piece));  // its error escapes as is
    }
    if (levels.empty()) levels.push_back(0.0);

    std::vector<ScanPoint> points;
    const int n = config.yaw_intervals;
    for (double level : levels) {
        if (n < 2) {
            points.push_back({config.yaw_min_deg, level});
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const double fraction = static_cast<double>(j) / static_cast<double>(n - 1);
            points.push_back(
                {(config.yaw_max_deg - config.yaw_min_deg) * fraction + config.yaw_min_deg, level});
        }
    }
    return points;
}

ScanGrid ScanGrid::fromConfig(const ScanConfig& config) {
    ScanGrid grid;
    if (!config.grid_file.empty()) {
        std::error_code error;
        const std::string text = readWholeFile(config.grid_file, error);
        if (error) throw std::runtime_error("cannot open scan grid file: " + config.grid_file);
        grid.points = parseScanCsv(text);
        if (grid.points.empty()) {
            throw std::runtime_error("scan grid file has no waypoints: " + config.grid_file);
        }
    } else {
        grid.points = generateScanGrid(config);
    }
    return grid;
}

void ScanGrid::advance() {
    if (points.size() <= 1) return;
    if (forward) {
        if (index + 1 >= points.size()) {
            forward = false;
            --index;
        } else {
            ++index;
        }
    } else if (index != 0) {
        --index;
    } else {
        forward = true;
        index = 1;
    }
}

}  // namespace ovk
