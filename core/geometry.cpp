#include "core/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovk {

std::int64_t AxisMap::toCounts(double deg) const {
    // A NaN would slip through the clamp and has no defined count; the lower end of
    // the soft range keeps the result inside the range the operator configured.
    if (std::isnan(deg)) deg = -std::numeric_limits<double>::infinity();
    const double c = std::min(max_deg, std::max(min_deg, deg));
    const double v = c * counts_per_deg + static_cast<double>(zero_count);
    // Saturate what an int64 cannot hold (an infinite range end, a huge scale).
    constexpr double kLimit = 9223372036854775807.0;  // 2^63
    if (std::isnan(v)) return zero_count;
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::llround(v));
}

double AxisMap::toDeg(std::int64_t counts) const {
    if (std::fabs(counts_per_deg) < 1e-9) return 0.0;
    return (static_cast<double>(counts) - static_cast<double>(zero_count)) / counts_per_deg;
}

std::uint64_t countDistance(std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(std::max(a, b)) - static_cast<std::uint64_t>(std::min(a, b));
}

}  // namespace ovk
