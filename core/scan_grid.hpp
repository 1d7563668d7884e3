#pragma once
// Waypoints of the sweep, from a grid file or generated, with a cursor that runs back
// and forth so the gimbal never makes a long return move. Errors are runtime errors
// whose message is shown to the user.

#include <cstddef>
#include <string>
#include <vector>

namespace ovk {

struct ScanPoint {
    double yaw_deg = 0.0;
    double pitch_deg = 0.0;
};

struct ScanConfig {
    std::string grid_file;   // used as given, without expansion; empty: generate
    int yaw_intervals = 56;  // yaw positions per pitch level, both ends included
    double yaw_min_deg = -90.0;
    double yaw_max_deg = 90.0;
    std::string pitch_levels = "0";  // comma-separated degrees
};

struct ScanGrid {
    std::vector<ScanPoint> points;
    std::size_t index = 0;
    bool forward = true;

    const ScanPoint& current() const { return points[index]; }
    bool empty() const { return points.empty(); }
    void advance();

    static ScanGrid fromConfig(const ScanConfig& config);
};

// One "yaw_deg,pitch_deg" a line; "#" comments and blank lines skipped.
std::vector<ScanPoint> parseScanCsv(const std::string& text);
std::vector<ScanPoint> generateScanGrid(const ScanConfig& config);

}  // namespace ovk
