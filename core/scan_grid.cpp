#include "core/scan_grid.hpp"

#include <stdexcept>

#include "core/text.hpp"
#include "core/whole_file.hpp"

namespace ovk {

std::vector<ScanPoint> parseScanCsv(const std::string& text) {
    std::vector<ScanPoint> points;
    std::string::size_type start = 0;
    for (long line_no = 1; start <= text.size(); ++line_no) {
        const auto lf = text.find('\n', start);
        const std::string raw =
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? text.size() + 1 : lf + 1;

        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            throw std::runtime_error("scan grid line " + std::to_string(line_no) +
                                     ": expected 'yaw_deg,pitch_deg', got '" + line + "'");
        }
        try {
            const double yaw = std::stod(trim(line.substr(0, comma)));
            const double pitch = std::stod(trim(line.substr(comma + 1)));
            points.push_back({yaw, pitch});
        } catch (const std::logic_error&) {  // invalid_argument or out_of_range
            throw std::runtime_error("scan grid line " + std::to_string(line_no) +
                                     ": non-numeric coordinate in '" + line + "'");
        }
    }
    return points;
}

std::vector<ScanPoint> generateScanGrid(const ScanConfig& config) {
    std::vector<double> levels;
    std::string::size_type start = 0;
    const std::string& list = config.pitch_levels;
    while (true) {
        const auto comma = list.find(',', start);
        const std::string piece = trim(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) levels.push_back(std::stod(piece));  // its error escapes as is
        if (comma == std::string::npos) break;
        start = comma + 1;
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
