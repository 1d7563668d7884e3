/*
 * Tests the parsing of the controller's status lines into telemetry. A line is the word ST
 * followed by blank-separated segments, each an axis name, a colon and comma-separated fields:
 * state, xactual, xenc, drv_status in hexadecimal, aux1, cs, aux2 and optional flags.
 * parseTelemetryLine handles the whole line and parseAxisSegment the part after the colon; both
 * return an empty optional for bad input instead of throwing. A line is accepted or refused as a
 * whole, so one bad segment also discards the good ones.
 */
#include "core/telemetry.hpp"

#include <gtest/gtest.h>

namespace ovk {
namespace {

TEST(TelemetryTest, Defaults) {
    const AxisTelemetry a;
    EXPECT_EQ(a.state, AxisState::Unknown);
    EXPECT_EQ(a.xenc, 0);
    EXPECT_FALSE(a.standstill);
    // An axis that has reported nothing counts as moving, so code waiting for it to settle does
    // not go ahead too early.
    EXPECT_TRUE(a.moving());
    const MotorTelemetry t;
    EXPECT_FALSE(t.pitch_present);
    EXPECT_EQ(t.pitch.state, AxisState::Unknown);
}

TEST(TelemetryTest, ControllerExampleLine) {
    const auto t =
        parseTelemetryLine("ST Y:A,982,969,80084000,0,8,8,Se P:H,500000,-4,80084000,0,8,8,SL");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->yaw.state, AxisState::Ready);
    EXPECT_EQ(t->yaw.xactual, 982);
    EXPECT_EQ(t->yaw.xenc, 969);
    EXPECT_EQ(t->yaw.drv_status, 0x80084000u);
    EXPECT_EQ(t->yaw.aux1, 0);
    EXPECT_EQ(t->yaw.cs, 8);
    EXPECT_EQ(t->yaw.aux2, 8);
    EXPECT_TRUE(t->yaw.standstill);
    // The letter e in the yaw flags sets none of these.
    EXPECT_FALSE(t->yaw.stall || t->yaw.overtemp || t->yaw.endstop_l || t->yaw.endstop_r);
    EXPECT_FALSE(t->yaw.moving());
    EXPECT_EQ(t->pitch.state, AxisState::Homing);
    EXPECT_EQ(t->pitch.xactual, 500000);
    EXPECT_EQ(t->pitch.xenc, -4);
    EXPECT_TRUE(t->pitch.standstill);
    EXPECT_TRUE(t->pitch.endstop_l);
    // Standing still is not enough: this axis has its standstill flag set but is still homing, and
    // so counts as moving.
    EXPECT_TRUE(t->pitch.moving());
    EXPECT_TRUE(t->pitch_present);
}

TEST(TelemetryTest, YawOnlyLine) {
    const auto t = parseTelemetryLine("ST Y:R,10,12,00000000,0,0,0");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->yaw.state, AxisState::Reset);
    EXPECT_EQ(t->yaw.xenc, 12);
    EXPECT_FALSE(t->yaw.standstill);
    // A missing pitch segment is no error; the pitch record keeps its defaults and pitch_present
    // tells the two situations apart.
    EXPECT_FALSE(t->pitch_present);
    EXPECT_EQ(t->pitch.state, AxisState::Unknown);
    EXPECT_EQ(t->pitch.xenc, 0);
}

TEST(TelemetryTest, AcceptedLines) {
    struct Case {
        const char* line;
        AxisState yaw_state;
        std::int64_t yaw_xenc;
        bool standstill;
    };
    // State letters work in either case, and an unlisted one gives Unknown without refusing the
    // line. Numbers are read up to the first character that does not fit: 12abc gives 12 and 8x
    // gives 8. Flags are optional, and fields after them are ignored.
    const Case cases[] = {
        {"ST Y:A,1,2,0,0,0,0,S\r", AxisState::Ready, 2, true},
        {"  ST Y:A,1,2,0,0,0,0,S", AxisState::Ready, 2, true},
        {"ST\tY:a,1,2,0,0,0,0", AxisState::Ready, 2, false},
        {"ST y:b,1,2,0,0,0,0", AxisState::Boot, 2, false},
        {"ST Y:E,1,2,0,0,0,0", AxisState::Error, 2, false},
        {"ST Y:READY,1,2,0,0,0,0", AxisState::Reset, 2, false},  // only the first letter
        {"ST Y:x,1,2,0,0,0,0", AxisState::Unknown, 2, false},
        {"ST Y:A,1,12abc,0,0,0,0", AxisState::Ready, 12, false},
        {"ST Y:A,1,+7,0x10,-3,8x,9", AxisState::Ready, 7, false},
        {"ST Y:A,1,2,0,0,0,0 Y:H,5,6,0,0,0,0,S", AxisState::Homing, 6, true},  // second wins
        {"ST Y:A,1,2,0,0,0,0 Z:A,1,2,0,0,0,0", AxisState::Ready, 2, false},    // other axis ignored
        {"ST Y:A,1,2,0,0,0,0,S,extra,fields", AxisState::Ready, 2, true},
        {"ST Yaw:A,1,2,0,0,0,0", AxisState::Ready, 2, false},  // axis from the first character
        {"ST Y:A,1,2,0,0,0,0:more", AxisState::Ready, 2, false},
    };
    for (const auto& c : cases) {
        const auto t = parseTelemetryLine(c.line);
        // Ends the test on an empty result, which the lines below would otherwise dereference.
        ASSERT_TRUE(t) << c.line;
        EXPECT_EQ(t->yaw.state, c.yaw_state) << c.line;
        EXPECT_EQ(t->yaw.xenc, c.yaw_xenc) << c.line;
        EXPECT_EQ(t->yaw.standstill, c.standstill) << c.line;
    }
}

TEST(TelemetryTest, RejectedLines) {
    // Leniency ends where a number has no digits or leaves its range. 4294967296 is two to the
    // 32nd, and -2147483649 is one below the smallest signed 32-bit value. The long drv_status has
    // more than the 16 hexadecimal digits that fit into 64 bits.
    const char* lines[] = {
        "",
        "OK",
        "ERR bad axis",
        "DG DONE",
        "$;100;2;3;4;1;5;123.5;0;55;21;200;",
        "ST Y:A,982",          // too few fields
        "ST P:A,1,2,0,0,0,0",  // no yaw segment
        "ST",                  // no yaw segment
        "st Y:A,1,2,0,0,0,0",  // first word in lower case
        "ST,Y:A,1,2,0,0,0,0",  // ST followed by a comma
        "STY:A,1,2,0,0,0,0",
        "ST Y:A,1,2,0,0,0,0 junk",   // a word without a colon
        "ST Y:A,1,2,0,0,0,0 P:A,1",  // one bad segment among good ones
        "ST Y:A,1,2,0,0,0,0 Q:A",    // malformed other-axis segment
        "ST Y:,1,2,0,0,0,0",         // empty state field
        "ST Y:A,,2,0,0,0,0",         // no digits
        "ST Y:A,1,2,zz,0,0,0",
        "ST Y:A,1,2,0,4294967296,0,0",  // aux1 beyond 32 bits
        "ST Y:A,1,2,0,0,-2147483649,0",
        "ST Y:A,99999999999999999999,2,0,0,0,0",  // beyond 64 bits
        "ST Y:A,1,2,10000000000000000000000,0,0,0",
        "ST Y:",
        "ST Y:A,1,2,0,0,0",  // six fields
    };
    for (const char* line : lines) EXPECT_FALSE(parseTelemetryLine(line)) << line;
}

TEST(TelemetryTest, SegmentNumbersAndFlags) {
    // The position fields take the full signed 64-bit range. drv_status may be wider than its 32
    // bits and is then cut to the low ones: 1FFFFFFFF becomes FFFFFFFF.
    auto a = parseAxisSegment(
        "A,-9223372036854775808,9223372036854775807,1FFFFFFFF,2147483647,-2147483648,0");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->xactual, INT64_MIN);
    EXPECT_EQ(a->xenc, INT64_MAX);
    EXPECT_EQ(a->drv_status, 0xFFFFFFFFu);
    EXPECT_EQ(a->aux1, 2147483647);
    EXPECT_EQ(a->cs, -2147483648);

    // Case matters for this letter: a small s is stall, a capital S is standstill.
    a = parseAxisSegment("A,1,2,0,0,0,0,sOLR");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->standstill);
    EXPECT_TRUE(a->stall && a->overtemp && a->endstop_l && a->endstop_r);

    // Overtemperature is accepted in either case, but the end stops need capitals, so l and r are
    // ignored here.
    a = parseAxisSegment("A,1,2,0,0,0,0,olr");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->overtemp);
    EXPECT_FALSE(a->endstop_l || a->endstop_r || a->standstill || a->stall);

    a = parseAxisSegment("A,1\r,2\n,0,0,0,0,S\r\n");  // CR and LF dropped wherever they stand
    ASSERT_TRUE(a);
    EXPECT_EQ(a->xactual, 1);
    EXPECT_TRUE(a->standstill);

    a = parseAxisSegment("A,1,2,0,0,0,0,");  // empty flags field
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->standstill);

    EXPECT_FALSE(parseAxisSegment(""));
    // Six commas make seven empty fields: the count is sufficient, but there is no state letter to
    // read.
    EXPECT_FALSE(parseAxisSegment(",,,,,,"));
}

TEST(TelemetryTest, NeverThrowsOnOddBytes) {
    std::string bytes;
    // Every byte value once, including NUL and those that are negative where char is signed.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_NO_THROW(parseTelemetryLine(bytes));
    EXPECT_NO_THROW(parseTelemetryLine("ST Y:" + bytes));
    // The explicit length keeps the NUL in the middle, where a plain C string would end. It also
    // takes in the terminator of the literal, so the text ends in a second NUL.
    EXPECT_NO_THROW(parseTelemetryLine(std::string("ST Y:A,1,2,0,0,0,0\0P:", 22)));
    EXPECT_NO_THROW(parseAxisSegment(bytes));
}

}  // namespace
}  // namespace ovk
