#pragma once
// Degrees to motor counts and back, one axis at a time, inside a soft range.

#include <cstdint>

namespace ovk {

struct AxisMap {
    double counts_per_deg = 1.0;  // negative flips the axis
    std::int64_t zero_count = 0;  // count at 0 degrees
    double min_deg = -100000.0;
    double max_deg = 100000.0;

    // Clamped to [min_deg, max_deg]; a not-a-number angle counts as the lower end.
    std::int64_t toCounts(double deg) const;
    // Not clamped: an axis outside its range reports its true angle.
    double toDeg(std::int64_t counts) const;
};

// |a - b|, without the overflow of a signed difference between extreme counts.
std::uint64_t countDistance(std::int64_t a, std::int64_t b);

struct Geometry {
    AxisMap yaw;
    AxisMap pitch;
};

}  // namespace ovk
