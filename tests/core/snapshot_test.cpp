/*
 * Checks the data handed to the user interface and the helpers that turn it into text and colours.
 * The snapshot tests look at default values and at copying; the formatting tests run tables of
 * inputs through one function each and compare exact bytes, with the degree sign and the dash
 * written as UTF-8 escapes. No state is shared between the tests.
 */
#include "core/snapshot.hpp"

#include <gtest/gtest.h>

namespace ovk {
namespace {

TEST(SnapshotTest, DefaultSnapshot) {
    // A snapshot nobody has filled in yet must be displayable: it counts as live, while links,
    // cameras and axes are reported as absent or unknown.
    const UiSnapshot s;
    EXPECT_TRUE(s.live);
    EXPECT_EQ(s.uptime_ms, 0);
    EXPECT_TRUE(s.tower_name.empty() && s.build.empty() && s.log.empty());
    EXPECT_FALSE(s.gimbal.link || s.gimbal.pitch_present);
    EXPECT_EQ(s.gimbal.yaw.state, AxisState::Unknown);
    EXPECT_EQ(s.gimbal.pitch.state, AxisState::Unknown);
    EXPECT_STREQ(axisStateLabel(s.gimbal.yaw.state), "----");
    EXPECT_EQ(axisStateColor(s.gimbal.yaw.state), UiColor::Default);
    EXPECT_FALSE(s.capture.available || s.capture.capturing || s.capture.has_last);
    EXPECT_EQ(s.capture.rate_img_s, 0.0);
    EXPECT_EQ(s.capture.camera_count, 0);
    EXPECT_FALSE(s.conn.mqtt_enabled || s.conn.mqtt_connected);
    EXPECT_EQ(s.conn.control_code, 0);
    EXPECT_EQ(s.conn.status, 0);
    EXPECT_TRUE(s.sensors.fields.empty());
}

TEST(SnapshotTest, AxisStateLabelsAndColors) {
    struct Case {
        AxisState state;
        const char* label;
        UiColor color;
    };
    // The last two rows cast the numbers 9 and -1 to the enum. Both must fall back to the label
    // and colour of Unknown, so an unexpected value still gives a valid string.
    const Case cases[] = {
        {AxisState::Boot, "BOOT", UiColor::Dim},
        {AxisState::Reset, "RESET", UiColor::Dim},
        {AxisState::Homing, "HOMING", UiColor::Yellow},
        {AxisState::Ready, "READY", UiColor::Green},
        {AxisState::Error, "ERROR", UiColor::Red},
        {AxisState::Unknown, "----", UiColor::Default},
        {static_cast<AxisState>(9), "----", UiColor::Default},
        {static_cast<AxisState>(-1), "----", UiColor::Default},
    };
    for (const auto& c : cases) {
        // Compares the characters; EXPECT_EQ on two C strings would compare the pointers.
        EXPECT_STREQ(axisStateLabel(c.state), c.label);
        EXPECT_EQ(axisStateColor(c.state), c.color) << c.label;
    }
}

TEST(SnapshotTest, FormatDegrees) {
    struct Case {
        double deg;
        const char* text;
    };
    // Rounding works on the stored binary value: 0.05 is held slightly above and becomes 0.1,
    // while 12.35 is held slightly below and becomes 12.3. A small negative angle keeps its sign
    // as -0.0, and 359.96 rounds to 360.0 without wrapping to 0.
    const Case cases[] = {
        {12.34, "12.3\xc2\xb0"},   {-4.0, "-4.0\xc2\xb0"}, {0.0, "0.0\xc2\xb0"},
        {-0.04, "-0.0\xc2\xb0"},   {0.05, "0.1\xc2\xb0"},  {12.35, "12.3\xc2\xb0"},
        {359.96, "360.0\xc2\xb0"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDegrees(c.deg), c.text) << c.deg;

    // The number alone has 41 digits, so the result is cut to the first 31 and neither the decimal
    // nor the degree sign is left.
    const std::string big = formatDegrees(1e40);
    EXPECT_EQ(big.size(), 31u);
    EXPECT_EQ(big, std::string("10000000000000000303786028427003666890752").substr(0, 31));
    // 30 characters and the sign's first byte fill the 31 bytes: that half sign used to
    // stay at the end as invalid UTF-8.
    EXPECT_EQ(formatDegrees(-1.23e26), "-122999999999999998473273344.0");
}

TEST(SnapshotTest, FormatTimeAgo) {
    struct Case {
        long long now, then;
        const char* text;
    };
    // A start time of zero or less means that nothing has happened yet and gives a dash; one in
    // the future gives 0s. Units are cut, not rounded: 190000 ms is 3m and 9000000 ms, two and a
    // half hours, is 2h. The rows ending in "+ 1, 1" put the difference exactly on or just below a
    // unit boundary. Hours are the largest unit, so two days read 48h.
    const Case cases[] = {
        {10000, 0, "\xe2\x80\x94"},
        {10000, -5, "\xe2\x80\x94"},
        {10000, 7000, "3s ago"},
        {200000, 10000, "3m ago"},
        {10000000, 1000000, "2h ago"},
        {5000, 9000, "0s ago"},
        {59999 + 1, 1, "59s ago"},
        {60000 + 1, 1, "1m ago"},
        {3599999 + 1, 1, "59m ago"},
        {3600000 + 1, 1, "1h ago"},
        {2LL * 86400000 + 1, 1, "48h ago"},
        {9223372036854775807LL, 1, "2562047788015h ago"},
        // A difference beyond the long long range used to overflow.
        {-9223372036854775807LL - 1, 1, "0s ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTimeAgo(c.now, c.then), c.text) << c.now << " " << c.then;
}

TEST(SnapshotTest, PendingSensorsView) {
    const SensorsView v = pendingSensorsView();
    EXPECT_FALSE(v.dht_present);
    EXPECT_FALSE(v.imu_present);
    // Must hold before the loop below, which indexes six fields.
    ASSERT_EQ(v.fields.size(), 6u);
    const char* labels[] = {"Temp", "Humid", "Roll", "Pitch", "Yaw", "IMU"};
    const char* values[] = {"--.-", "--", "--.-", "--.-", "--.-", "pending"};
    // The first unit is split into two literals because C is a hexadecimal digit: written
    // together, the escape would run on and swallow it.
    const char* units[] = {
        "\xc2\xb0"
        "C",
        "%RH",
        "\xc2\xb0",
        "\xc2\xb0",
        "\xc2\xb0",
        ""};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.fields[i].label, labels[i]);
        EXPECT_EQ(v.fields[i].value, values[i]);
        EXPECT_EQ(v.fields[i].unit, units[i]);
        EXPECT_FALSE(v.fields[i].present);
    }
}

TEST(SnapshotTest, CopiesAreIndependent) {
    UiSnapshot a;
    a.tower_name = "north";
    a.sensors = pendingSensorsView();
    a.log.push_back({LogLevel::Warn, "line"});
    a.capture.camera_labels = {"RGB"};
    // Each change below touches a different kind of member: a string, an element of a vector and
    // the length of a vector. If the copy shared storage for one of them, the original would
    // change as well.
    UiSnapshot b = a;
    b.tower_name = "south";
    b.sensors.fields[0].value = "21.5";
    b.log[0].text = "changed";
    b.capture.camera_labels.push_back("NIR");
    EXPECT_EQ(a.tower_name, "north");
    EXPECT_EQ(a.sensors.fields[0].value, "--.-");
    EXPECT_EQ(a.log[0].text, "line");
    EXPECT_EQ(a.capture.camera_labels.size(), 1u);
}

}  // namespace
}  // namespace ovk
