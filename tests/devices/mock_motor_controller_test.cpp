/*
 * Tests the simulated motor controller, which takes the same kind of text commands as a real one.
 * Commands set targets; simulated time passes only when telemetry() is called, each call moving
 * both axes by up to 80000 counts towards their targets. The tests therefore count reads instead
 * of sleeping, and even a read whose result is dropped changes the state. The last test relies on
 * commands and reads being allowed from several threads.
 */
#include "devices/mock_motor_controller.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

TEST(MockMotorControllerTest, CommandLinesSetTheTargets) {
    struct Case {
        const char* line;
        std::int64_t yaw;  // where each axis stands after one step
        std::int64_t pitch;
    };
    // A MOVE takes either a pair or one axis letter and a number, in upper or lower case. In a
    // pair each half is read separately, so an unreadable or overflowing half leaves its axis at
    // 0, where it starts, while the other still moves. In "100, 200" the blank ends the pair,
    // which leaves pitch without a number.
    const Case cases[] = {
        {"MOVE 80000,0", 80000, 0},  // exactly one step away
        {"move 100,200", 100, 200},
        {"  MOVE\t7,8", 7, 8},
        {"MOVE Y 1000", 1000, 0},
        {"MOVE p -5", 0, -5},
        {"MOVE Y 1000x", 1000, 0},
        {"MOVE Y1000", 0, 0},
        {"MOVE Y", 0, 0},
        {"MOVE YY 5", 0, 0},
        {"MOVE 5", 0, 0},
        {"MOVE 100, 200", 100, 0},
        {"MOVE abc,300", 0, 300},
        {"MOVE 12x,7", 12, 7},
        {"MOVE ,4", 0, 4},
        {"MOVE +9,-0", 9, 0},
        {"MOVE 99999999999999999999,3", 0, 3},
        {"MOVES 1,2", 0, 0},
        {"MOV 1,2", 0, 0},
        {"ENABLE Y", 0, 0},
        {"SPEED Y 50000", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test::LogRecorder log;
        Logger::enableCategory(LogCat::Serial);
        // A new controller for each row, so every case starts with both axes at 0.
        MockMotorController m;
        m.sendCommand(c.line);
        // This read performs the single step, which is why no target in the table is further away
        // than 80000.
        const MotorTelemetry t = m.telemetry();
        EXPECT_EQ(t.yaw.xenc, c.yaw);
        EXPECT_EQ(t.yaw.xactual, c.yaw);
        EXPECT_EQ(t.pitch.xenc, c.pitch);
        EXPECT_TRUE(t.yaw.standstill);
        EXPECT_TRUE(t.pitch.standstill);
        EXPECT_TRUE(t.pitch_present);
        // The line is traced exactly as given, even when it is empty or has no effect.
        EXPECT_EQ(log.messages(), std::vector<std::string>{std::string("TX ") + c.line});
        EXPECT_EQ(log.entries().at(0).tag, "SERIAL");
    }
}

TEST(MockMotorControllerTest, AxesMoveAtMost80000CountsPerTelemetryRead) {
    MockMotorController m;
    m.sendCommand("MOVE 200000,-50000");
    // The last step is shortened to the remaining 40000, so the axis does not overshoot.
    // Standstill is already reported by the read that reaches the target.
    const std::int64_t yaw[] = {80000, 160000, 200000};
    const bool yaw_still[] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MotorTelemetry t = m.telemetry();
        EXPECT_EQ(t.yaw.xenc, yaw[i]);
        EXPECT_EQ(t.yaw.xactual, yaw[i]);
        EXPECT_EQ(t.yaw.standstill, yaw_still[i]);
        EXPECT_EQ(t.pitch.xenc, -50000);
        EXPECT_TRUE(t.pitch.standstill);
        // Only the simulated fields ever change.
        EXPECT_EQ(t.yaw.drv_status, 0u);
        EXPECT_FALSE(t.yaw.stall || t.yaw.overtemp || t.yaw.endstop_l || t.yaw.endstop_r);
    }
    m.sendCommand("MOVE -90000,0");
    // A new target takes effect from the current position: 200000 - 80000 = 120000.
    EXPECT_EQ(m.telemetry().yaw.xenc, 120000);
}

TEST(MockMotorControllerTest, StopHoldsBothAxesWhereTheyAre) {
    MockMotorController m;
    m.sendCommand("MOVE 1000000,-1000000");
    // Read for its side effect: both axes are now 80000 counts out and still far from their
    // targets.
    m.telemetry();
    m.sendCommand("stop");
    for (int i = 0; i < 2; ++i) {
        const MotorTelemetry t = m.telemetry();
        EXPECT_EQ(t.yaw.xenc, 80000);
        EXPECT_EQ(t.pitch.xenc, -80000);
        // Stopping makes the current position the target, so the axes report standstill at once
        // and later reads do not move them.
        EXPECT_TRUE(t.yaw.standstill && t.pitch.standstill);
    }
}

TEST(MockMotorControllerTest, ReportsResetUntilHomedAndReadyForEverAfter) {
    MockMotorController m;
    for (int i = 0; i < 2; ++i) {
        const MotorTelemetry t = m.telemetry();
        EXPECT_EQ(t.yaw.state, AxisState::Reset);
        EXPECT_EQ(t.pitch.state, AxisState::Reset);
    }
    m.sendCommand("HOME");
    // Once homed, the simulation stays ready; even RESET does not take it back.
    for (const char* line : {"", "RESET", "ENABLE P"}) {
        m.sendCommand(line);
        const MotorTelemetry t = m.telemetry();
        EXPECT_EQ(t.yaw.state, AxisState::Ready) << line;
        EXPECT_EQ(t.pitch.state, AxisState::Ready) << line;
    }
}

TEST(MockMotorControllerTest, StartAndStopOnlyLogAndTheLinkIsAlwaysUp) {
    test::LogRecorder log;
    MockMotorController m;
    EXPECT_TRUE(m.connected());
    m.start();
    m.stop();
    EXPECT_TRUE(m.connected());
    m.sendCommand("MOVE 10,20");  // still simulating after stop()
    EXPECT_EQ(m.telemetry().pitch.xenc, 20);
    // The MOVE is missing from the list because this test does not enable the serial category.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"[mock] motor controller started",
                                                        "[mock] motor controller stopped"}));
    EXPECT_EQ(log.entries().at(0).level, LogLevel::Info);
}

// Targets at the ends of the 64-bit range used to overflow the distance computation.
TEST(MockMotorControllerTest, ExtremeTargetsStepWithoutOverflow) {
    MockMotorController m;
    m.sendCommand("MOVE 9223372036854775807,-9223372036854775808");
    m.telemetry();
    const MotorTelemetry t = m.telemetry();
    EXPECT_EQ(t.yaw.xenc, 160000);
    EXPECT_EQ(t.pitch.xenc, -160000);
    EXPECT_FALSE(t.yaw.standstill);
    // From 160000 the distance to the lowest 64-bit value does not fit into 64 signed bits. The
    // step must still go the right way: yaw returns to 160000 - 80000 = 80000, and pitch mirrors
    // it.
    m.sendCommand("MOVE -9223372036854775808,9223372036854775807");
    const MotorTelemetry back = m.telemetry();
    EXPECT_EQ(back.yaw.xenc, 80000);
    EXPECT_EQ(back.pitch.xenc, -80000);
}

// Telemetry may be read on one thread while another commands and reads.
TEST(MockMotorControllerTest, EveryReadFromAnyThreadAdvancesOneStep) {
    constexpr int kReadsPerThread = 50;
    MockMotorController m;
    // The target lies well beyond the 101 steps taken, so an axis that had already arrived cannot
    // hide a surplus step.
    m.sendCommand("MOVE 16000000,0");  // 200 steps away
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&m] {
            for (int n = 0; n < kReadsPerThread; ++n) m.telemetry();
        });
    }
    // These commands leave the target alone; they are there to compete with the two readers for
    // the controller.
    threads.emplace_back([&m] {
        for (int n = 0; n < kReadsPerThread; ++n) m.sendCommand("SPEED Y 50000");
    });
    // All threads must have finished before the last read, or the step count would not be fixed.
    for (auto& th : threads) th.join();
    // 100 reads on the threads and this one: exactly 101 steps, none lost or doubled.
    const MotorTelemetry t = m.telemetry();
    EXPECT_EQ(t.yaw.xenc, 101 * 80000);
    EXPECT_FALSE(t.yaw.standstill);
}

}  // namespace
}  // namespace ovk
