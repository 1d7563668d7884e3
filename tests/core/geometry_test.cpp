/*
 * Tests the linear conversion between degrees and integer counts done by AxisMap, which Geometry
 * holds for yaw and pitch. Going to counts, the angle is clamped, scaled, offset by the zero count
 * and rounded; going back, offset and scale are undone without a clamp. Tables of worked values
 * pin the rounding, the limits and the odd inputs.
 */
#include "core/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ovk {
namespace {

AxisMap map(double cpd, std::int64_t zero, double lo, double hi) {
    return AxisMap{cpd, zero, lo, hi};
}

TEST(AxisMapTest, Defaults) {
    const AxisMap m;
    EXPECT_EQ(m.counts_per_deg, 1.0);
    EXPECT_EQ(m.zero_count, 0);
    EXPECT_EQ(m.min_deg, -100000.0);
    EXPECT_EQ(m.max_deg, 100000.0);
    const Geometry g;
    EXPECT_EQ(g.yaw.counts_per_deg, 1.0);
    EXPECT_EQ(g.pitch.max_deg, 100000.0);
}

TEST(AxisMapTest, ToCounts) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        AxisMap m;
        double deg;
        std::int64_t counts;
    };
    // The clamp acts on degrees before scaling: 200 on a -90 to 90 map becomes 90, so 900 counts.
    // A negative scale reverses direction: 1000 + 10 x -10 = 900.
    const Case cases[] = {
        {map(983.33, 500000, -90, 90), 0.0, 500000},
        {map(983.33, 500000, -90, 90), 90.0, 588500},  // 588499.7 rounds up, not down
        {map(983.33, 500000, -90, 90), -90.0, 411500},
        {map(10, 0, -90, 90), 200.0, 900},
        {map(10, 0, -90, 90), -200.0, -900},
        {map(10, 0, -90, 90), 45.0, 450},
        {map(10, 0, -90, 90), 90.0, 900},
        {map(10, 0, -90, 90), -90.0, -900},
        {map(10, 0, -90, 90), inf, 900},
        {map(10, 0, -90, 90), -inf, -900},
        {map(10, 0, -90, 90), 0.05, 1},  // 0.5 rounds away from zero
        {map(10, 0, -90, 90), -0.05, -1},
        {map(-10, 1000, -90, 90), 10.0, 900},
        {map(10, 0, 50, 20), 0.0, 200},  // min above max: the clamp gives max
        {map(10, 0, 50, 20), 100.0, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m.toCounts(c.deg), c.counts) << c.deg;
    }
}

// The lower end is meant in degrees, so a negative scale turns it into the higher count: 1000 +
// (-90 x -10) = 1900.
TEST(AxisMapTest, NotANumberGoesToTheLowerEndOfTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(map(10, 0, -90, 90).toCounts(nan), -900);
    EXPECT_EQ(map(-10, 1000, -90, 90).toCounts(nan), 1900);
    EXPECT_EQ(map(10, 5, 0, 60).toCounts(nan), 5);
}

TEST(AxisMapTest, CountsBeyondInt64Saturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const AxisMap open = map(10, 0, -inf, inf);
    EXPECT_EQ(open.toCounts(inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(open.toCounts(-inf), std::numeric_limits<std::int64_t>::min());
    // The angle is finite and in range, but 1e300 x 1e10 overflows a double to infinity.
    EXPECT_EQ(map(1e300, 0, -1e10, 1e10).toCounts(1e10), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(map(0, 7, -inf, inf).toCounts(inf), 7);  // 0 x inf is NaN
}

TEST(AxisMapTest, ToDeg) {
    EXPECT_DOUBLE_EQ(map(983.33, 500000, -90, 90).toDeg(500000), 0.0);
    EXPECT_DOUBLE_EQ(map(-10, 1000, -90, 90).toDeg(900), 10.0);
    EXPECT_DOUBLE_EQ(map(10, 0, -90, 90).toDeg(450), 45.0);
    EXPECT_DOUBLE_EQ(map(10, 0, -90, 90).toDeg(5000), 500.0);  // not clamped
    // A scale of zero, or as close to it as 1e-10 of either sign, yields 0 degrees rather than a
    // huge or infinite quotient.
    EXPECT_EQ(map(0, 0, -90, 90).toDeg(12345), 0.0);
    EXPECT_EQ(map(1e-10, 0, -90, 90).toDeg(12345), 0.0);
    EXPECT_EQ(map(-1e-10, 0, -90, 90).toDeg(12345), 0.0);
}

TEST(AxisMapTest, RoundTrip) {
    const AxisMap m = map(983.33, 500000, -90, 90);
    // 45 degrees is 544249.85 counts, rounded to 544250, which reads back as about 45.00015.
    EXPECT_NEAR(m.toDeg(m.toCounts(45.0)), 45.0, 45.0 * 0.001);
}

}  // namespace
}  // namespace ovk
