/*
 * Drives the capture scheduler tick by tick with a recording motor, camera and channel and, but
 * for the last test, a clock set by hand. A test queues control updates in the channel, puts
 * telemetry into the motor and moves the time on before it calls tick(), then reads the commands,
 * triggers and statuses left behind. The scheduler waits for more than one period and sends a
 * MOVE, then waits for both axes to settle at the target and triggers the camera. Code 0 sweeps
 * the grid, code 1 follows the heading received, and the other codes tried here hold it still.
 */
#include "core/capture_scheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"
#include "tests/support/recording_devices.hpp"

namespace ovk {
namespace {

// With ten counts to the degree and the zero at count 0, 45 degrees is 450, and the yaw limits of
// 90 degrees lie at 900 counts either way.
Geometry tenCountsPerDegree() {
    Geometry g;
    g.yaw = {10.0, 0, -90.0, 90.0};
    g.pitch = {10.0, 0, 0.0, 60.0};
    return g;
}

// Telemetry that passes the settle test if the counts are near the target: both axes at standstill
// and the pitch present. A default MotorTelemetry does not pass, so a move stays pending until a
// test puts this in place.
MotorTelemetry standingAt(std::int64_t yaw_xenc, std::int64_t pitch_xenc) {
    MotorTelemetry t;
    t.yaw.xenc = yaw_xenc;
    t.yaw.standstill = true;
    t.pitch.xenc = pitch_xenc;
    t.pitch.standstill = true;
    t.pitch_present = true;
    return t;
}

// One image per second, two waypoints (0, 0) and (90, 0), the clock at 0 for the
// construction and for switching capture on.
class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() { grid.points = {{0.0, 0.0}, {90.0, 0.0}}; }

    std::unique_ptr<CaptureScheduler> make(double rate = 1.0) {
        // The scheduler works on the fixture's own grid and reads now_ms through `this`, so a test
        // sees the cursor advance and can move the time between ticks. Switching capture on starts
        // the first period at the current now_ms.
        auto s = std::make_unique<CaptureScheduler>(
            motor, camera, channel, rate, tenCountsPerDegree(), grid, [this] { return now_ms; });
        s->setCaptureActive(true);
        return s;
    }
    // Back to the start for the next row of a table.
    void reset() {
        // This belongs before make(), which reads the clock and starts from the grid cursor.
        // Updates still waiting in the channel and the camera's trigger result are left as they
        // are.
        motor.commands.clear();
        motor.current = {};
        camera.calls.clear();
        channel.statuses.clear();
        grid.index = 0;
        grid.forward = true;
        now_ms = 0;
    }
    void sendCode(int code) { channel.updates.push_back({true, code, false, ""}); }
    void sendDirected(const std::string& heading) {
        channel.updates.push_back({true, 1, true, heading});
    }
    long triggers() const { return std::ranges::count(camera.calls, "trigger"); }
    void tickAt(CaptureScheduler& s, std::int64_t ms) {
        now_ms = ms;
        s.tick();
    }

    test::RecordingMotor motor;
    test::RecordingCamera camera;
    test::RecordingChannel channel;
    ScanGrid grid;
    std::int64_t now_ms = 0;
};

TEST_F(SchedulerTest, SweepTimelineMovesSettlesTriggersAndAdvances) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Control);
    sendCode(0);
    auto s = make();

    tickAt(*s, 500);  // not more than one period since capture went on
    EXPECT_EQ(channel.statuses, std::vector<int>{0});
    EXPECT_TRUE(motor.commands.empty());

    tickAt(*s, 1600);
    EXPECT_EQ(motor.commands, std::vector<std::string>{"MOVE 0,0"});
    EXPECT_TRUE(s->moving());
    EXPECT_EQ(triggers(), 0);

    motor.current = standingAt(0, 0);
    tickAt(*s, 1700);
    EXPECT_EQ(triggers(), 1);
    EXPECT_FALSE(s->moving());
    EXPECT_EQ(grid.current().yaw_deg, 90.0);

    tickAt(*s, 2700);  // exactly one period after the trigger
    EXPECT_EQ(motor.commands.size(), 1u);
    tickAt(*s, 2800);
    EXPECT_EQ(motor.commands.back(), "MOVE 900,0");
    EXPECT_EQ(motor.telemetry_reads, 5);  // read on every tick

    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"control_code -> 0", "sweep -> grid yaw=0 pitch=0",
                                        "settled at yaw=0 pitch=0; triggering",
                                        "sweep -> grid yaw=90 pitch=0"}));
}

TEST_F(SchedulerTest, DirectedHeadingConvertsAndClampsTheYaw) {
    struct Case {
        const char* heading;
        const char* command;
    };
    // The number at the front of the text is used and the rest ignored: `  12.5abc` is 12.5
    // degrees, or 125 counts. Values beyond the limits, infinite ones included, stop at 900 or
    // -900.
    const Case cases[] = {
        {"45", "MOVE 450,77"},        {"200", "MOVE 900,77"}, {"-200", "MOVE -900,77"},
        {"  12.5abc", "MOVE 125,77"}, {"inf", "MOVE 900,77"}, {"-infinity", "MOVE -900,77"},
        {"1e-5", "MOVE 0,77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        reset();
        motor.current = standingAt(5, 77);  // the pitch stays at its encoder count
        auto s = make();
        sendDirected(c.heading);
        tickAt(*s, 1600);
        EXPECT_EQ(motor.commands, std::vector<std::string>{c.command});
        EXPECT_EQ(s->controlCode(), 1);
        EXPECT_EQ(s->targetHeading(), c.heading);
        EXPECT_EQ(s->pitchTarget(), 77);
    }
}

TEST_F(SchedulerTest, DirectedHeadingWithoutANumberChangesNothingUntilOneArrives) {
    // "nan" and "-nan" convert to not-a-number, which has no count on the axis;
    // "1e999" is out of the range of a double.
    for (const char* heading : {"north", "", " ", "nan", "-nan", "1e999", "-1e999"}) {
        SCOPED_TRACE(heading);
        test::LogRecorder log;
        Logger::enableCategory(LogCat::Control);
        reset();
        auto s = make();
        sendDirected(heading);
        tickAt(*s, 1600);
        tickAt(*s, 5000);
        EXPECT_TRUE(motor.commands.empty());
        EXPECT_FALSE(s->moving());
        EXPECT_EQ(s->yawTarget(), 0);
        EXPECT_EQ(s->elapsedMs(), 5000);  // the timer was left alone
        EXPECT_EQ(s->targetHeading(), heading);
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"control_code -> 1",
                                            std::string("target_heading -> ") + heading}));

        ControlUpdate numeric;
        numeric.has_target_heading = true;
        numeric.target_heading = "45";
        channel.updates.push_back(numeric);
        // The period has long passed and the timer was not restarted, so the first usable heading
        // sends its move on the next tick. The code is not sent again; it is still 1.
        tickAt(*s, 5010);
        EXPECT_EQ(motor.commands, std::vector<std::string>{"MOVE 450,0"});
        EXPECT_TRUE(log.has("directed -> heading 45"));
    }
}

TEST_F(SchedulerTest, NoMoveUntilCaptureIsOnOrMoreThanAPeriodHasPassed) {
    auto s = std::make_unique<CaptureScheduler>(motor, camera, channel, 1.0, tenCountsPerDegree(),
                                                grid, [this] { return now_ms; });
    motor.current = standingAt(0, 0);
    tickAt(*s, 5000);
    EXPECT_TRUE(motor.commands.empty());
    EXPECT_EQ(triggers(), 0);
    EXPECT_EQ(motor.telemetry_reads, 1);

    // Elapsed equal to the period is not enough; one millisecond more is.
    struct Case {
        double rate;
        std::int64_t not_yet_ms;
    };
    // The period in milliseconds is 1000 divided by the rate, so 4 images a second wait for 250.
    // At 3 the quotient is 333.3: 333 ms are too few and 334 enough.
    for (const Case c : {Case{1.0, 1000}, Case{4.0, 250}, Case{3.0, 333}}) {
        SCOPED_TRACE(c.rate);
        motor.commands.clear();
        now_ms = 10000;
        s->setImageRate(c.rate);
        // Switching on while already on also restarts the period and drops the pending move.
        // Otherwise the move left from the previous row would be settled at (0, 0) and trigger
        // instead of making room for a new one.
        s->setCaptureActive(true);
        tickAt(*s, 10000 + c.not_yet_ms);
        EXPECT_TRUE(motor.commands.empty());
        tickAt(*s, 10000 + c.not_yet_ms + 1);
        EXPECT_EQ(motor.commands.size(), 1u);
    }
}

TEST_F(SchedulerTest, HoldCodesArePublishedButNeitherMoveNorTrigger) {
    for (const int code : {2, -1, 7}) {
        SCOPED_TRACE(code);
        test::LogRecorder log;
        Logger::enableCategory(LogCat::Control);
        reset();
        auto s = make();
        tickAt(*s, 1600);  // a sweep move is pending
        ASSERT_TRUE(s->moving());

        sendCode(code);
        motor.current = standingAt(0, 0);
        tickAt(*s, 1700);
        tickAt(*s, 9000);
        EXPECT_EQ(channel.statuses, std::vector<int>{code});
        EXPECT_TRUE(log.has("control_code -> " + std::to_string(code)));
        EXPECT_EQ(motor.commands.size(), 1u);
        EXPECT_EQ(triggers(), 0);
        EXPECT_TRUE(s->moving());  // held, not abandoned

        sendCode(0);
        // Back at code 0 the held move is completed on this same tick, without waiting for another
        // period.
        tickAt(*s, 9010);
        EXPECT_EQ(triggers(), 1);
        EXPECT_FALSE(s->moving());
    }
}

TEST_F(SchedulerTest, EveryReceivedCodeIsPublishedEvenWhenUnchanged) {
    auto s = make();
    // Publishing goes by updates received, not by changes of the code, so two equal codes give two
    // statuses.
    sendCode(0);
    sendCode(0);
    s->tick();
    s->tick();
    s->tick();  // nothing waiting: nothing published
    EXPECT_EQ(channel.statuses, (std::vector<int>{0, 0}));
}

TEST_F(SchedulerTest, RateNotAboveZeroFinishesAPendingMoveButPicksNoNewTarget) {
    // Not-a-number belongs in the list because a comparison with it is false either way, so a
    // check for a bad rate written as `rate <= 0` would let it through.
    for (const double rate : {0.0, -2.0, std::nan("")}) {
        SCOPED_TRACE(rate);
        reset();
        auto s = make();
        tickAt(*s, 1600);
        ASSERT_EQ(motor.commands.size(), 1u);

        s->setImageRate(rate);
        EXPECT_EQ(s->elapsedMs(), 0);  // storing a rate leaves the timer alone
        motor.current = standingAt(0, 0);
        tickAt(*s, 1700);
        EXPECT_EQ(triggers(), 1);
        tickAt(*s, 100000);
        EXPECT_EQ(motor.commands.size(), 1u);
    }

    // An infinite rate gives a period of zero: no target either.
    reset();
    auto s = make(std::numeric_limits<double>::infinity());
    tickAt(*s, 200000);
    EXPECT_TRUE(motor.commands.empty());
}

TEST_F(SchedulerTest, EmptyGridInSweepModeIdlesSilently) {
    test::LogRecorder log;
    // Everything the logger can show is switched on, so an empty list means that nothing was
    // logged rather than that it was filtered out.
    Logger::enableCategory(LogCat::All);
    Logger::setLevel(LogLevel::Trace);
    grid.points.clear();
    auto s = make();
    for (std::int64_t ms = 0; ms < 5000; ms += 500) tickAt(*s, ms);
    EXPECT_TRUE(motor.commands.empty());
    EXPECT_FALSE(s->moving());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(SchedulerTest, SettleNeedsBothAxesStillWithin600Counts) {
    // Targets: yaw 450, pitch 300 (45 and 30 degrees).
    grid.points = {{45.0, 30.0}};
    struct Case {
        const char* what;
        MotorTelemetry t;
        bool settled;
    };
    auto with = [](MotorTelemetry t, auto change) {
        change(t);
        return t;
    };
    // The limit of 600 is inclusive on both sides: yaw 450 accepts -150 to 1050 and refuses -151
    // and 1051. In the last row an empty pitch reads as count 0, only 300 from the target, so it
    // is the absent standstill that refuses it.
    const Case cases[] = {
        {"at the target", standingAt(450, 300), true},
        {"yaw 600 above", standingAt(1050, 300), true},
        {"yaw 600 below", standingAt(-150, 300), true},
        {"pitch 600 above", standingAt(450, 900), true},
        {"pitch 600 below", standingAt(450, -300), true},
        {"yaw 601 above", standingAt(1051, 300), false},
        {"yaw 601 below", standingAt(-151, 300), false},
        {"pitch 601 above", standingAt(450, 901), false},
        {"pitch 601 below", standingAt(450, -301), false},
        {"yaw moving", with(standingAt(450, 300), [](auto& t) { t.yaw.standstill = false; }),
         false},
        {"pitch moving", with(standingAt(450, 300), [](auto& t) { t.pitch.standstill = false; }),
         false},
        {"no pitch segment", with(standingAt(450, 300), [](auto& t) { t.pitch = {}; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        auto s = make();
        tickAt(*s, 1600);
        ASSERT_EQ(s->yawTarget(), 450);
        ASSERT_EQ(s->pitchTarget(), 300);
        EXPECT_EQ(s->settledAt(c.t), c.settled);
        motor.current = c.t;
        tickAt(*s, 1700);
        EXPECT_EQ(triggers(), c.settled ? 1 : 0);
        EXPECT_EQ(s->moving(), !c.settled);
    }
}

// An extreme encoder count against a saturated target used to overflow the signed
// difference in the settle test.
TEST_F(SchedulerTest, ExtremeCountsDoNotOverflowTheSettleTest) {
    Geometry huge = tenCountsPerDegree();
    // With infinite limits nothing is clamped, and 1 degree times 1e300 is far beyond 64 bits, so
    // the target is held at the largest count.
    huge.yaw = {1e300, 0, -std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity()};
    CaptureScheduler s(motor, camera, channel, 1.0, huge, grid, [this] { return now_ms; });
    s.setCaptureActive(true);
    sendDirected("1");
    now_ms = 1600;
    s.tick();
    ASSERT_EQ(s.yawTarget(), std::numeric_limits<std::int64_t>::max());
    // The distance between the smallest and the largest count is 2^64 - 1, which a signed 64-bit
    // difference cannot hold.
    MotorTelemetry t = standingAt(std::numeric_limits<std::int64_t>::min(), 0);
    EXPECT_FALSE(s.settledAt(t));
    t.yaw.xenc = std::numeric_limits<std::int64_t>::max() - 600;
    EXPECT_TRUE(s.settledAt(t));
}

TEST_F(SchedulerTest, FailedTriggerRepeatsUntilOneSucceeds) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Control);
    auto s = make();
    tickAt(*s, 1600);
    motor.current = standingAt(0, 0);
    camera.trigger_result = false;
    // A settled move with a failed trigger stays pending, so these three ticks try three times.
    // The cursor and the period wait for success, which keeps the waypoint from being skipped.
    tickAt(*s, 1700);
    tickAt(*s, 1710);
    tickAt(*s, 60000);  // no time-out
    EXPECT_EQ(triggers(), 3);
    EXPECT_TRUE(s->moving());
    EXPECT_EQ(grid.index, 0u);
    EXPECT_EQ(log.count("settled at yaw=0 pitch=0; triggering"), 3u);

    camera.trigger_result = true;
    tickAt(*s, 60010);
    EXPECT_EQ(triggers(), 4);
    EXPECT_FALSE(s->moving());
    EXPECT_EQ(grid.index, 1u);
    EXPECT_EQ(s->elapsedMs(), 0);  // the period restarts at the successful trigger
    EXPECT_EQ(motor.commands.size(), 1u);
}

TEST_F(SchedulerTest, ModeChangeDuringAMoveFinishesTheOldTarget) {
    // Sweep move pending, then directed: completed at the sweep target, no advance.
    auto s = make();
    tickAt(*s, 1600);
    ASSERT_EQ(motor.commands.back(), "MOVE 0,0");
    sendDirected("45");
    motor.current = standingAt(0, 0);
    tickAt(*s, 1700);
    EXPECT_EQ(triggers(), 1);
    // The cursor advances only when the code is 0 at the moment of the image, and here it is
    // already 1.
    EXPECT_EQ(grid.index, 0u);
    tickAt(*s, 2701);
    EXPECT_EQ(motor.commands.back(), "MOVE 450,0");

    // Directed move pending, then sweep: completed at the heading, and the cursor
    // advances because the code is 0 when the image is taken.
    sendCode(0);
    motor.current = standingAt(450, 0);
    // This is only 9 ms after the move was sent: the period holds back new targets, not the image
    // of a pending one.
    tickAt(*s, 2710);
    EXPECT_EQ(triggers(), 2);
    EXPECT_EQ(grid.index, 1u);
}

TEST_F(SchedulerTest, NewHeadingDuringAMoveIsUsedForTheNextTarget) {
    sendDirected("10");
    auto s = make();
    tickAt(*s, 1600);
    ControlUpdate u;
    u.has_target_heading = true;
    u.target_heading = "80";
    channel.updates.push_back(u);
    // A count of 800 is exactly the new heading but 700 from the old target of 100, beyond the
    // limit of 600, so an image here would show that the target had changed in mid-move.
    motor.current = standingAt(800, 0);
    tickAt(*s, 1700);
    EXPECT_EQ(triggers(), 0);  // still aimed at 10 degrees
    motor.current = standingAt(100, 0);
    tickAt(*s, 1710);
    EXPECT_EQ(triggers(), 1);
    tickAt(*s, 2711);
    EXPECT_EQ(motor.commands.back(), "MOVE 800,0");
}

TEST_F(SchedulerTest, SwitchingCaptureAbandonsTheMoveAndRestartsThePeriod) {
    auto s = make();
    tickAt(*s, 1600);
    ASSERT_TRUE(s->moving());
    now_ms = 2000;
    s->setCaptureActive(false);
    EXPECT_FALSE(s->moving());
    EXPECT_FALSE(s->captureActive());
    // Standing at the old target must not bring an image, since that move was given up with the
    // switch.
    motor.current = standingAt(0, 0);
    tickAt(*s, 9000);
    EXPECT_EQ(triggers(), 0);

    s->setCaptureActive(true);  // at 9000
    tickAt(*s, 10000);
    EXPECT_EQ(motor.commands.size(), 1u);
    tickAt(*s, 10001);
    EXPECT_EQ(motor.commands.size(), 2u);

    now_ms = 12000;
    s->resetTimer();
    EXPECT_EQ(s->elapsedMs(), 0);
}

TEST_F(SchedulerTest, InitialStateAndTraceFormatting) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Control);
    grid.points = {{-90.0, 12.5}};
    now_ms = 42;
    CaptureScheduler s(motor, camera, channel, 2.5, tenCountsPerDegree(), grid,
                       [this] { return now_ms; });
    EXPECT_EQ(s.controlCode(), 0);
    EXPECT_EQ(s.targetHeading(), "0");
    EXPECT_FALSE(s.moving());
    EXPECT_FALSE(s.captureActive());
    EXPECT_EQ(s.imageRate(), 2.5);
    EXPECT_EQ(s.elapsedMs(), 0);  // the clock is read at construction

    s.setCaptureActive(true);
    // At 2.5 images a second the period is 400 ms, and 958 have passed since capture went on at
    // 42.
    now_ms = 1000;
    s.tick();
    EXPECT_EQ(motor.commands.back(), "MOVE -900,125");
    EXPECT_TRUE(log.has("sweep -> grid yaw=-90 pitch=12.5"));

    EXPECT_EQ(motor.commands.size(), 1u);
    s.sendMove();
    EXPECT_EQ(motor.commands.back(), "MOVE -900,125");
}

TEST(SchedulerClockTest, EmptyClockUsesTheSteadyClock) {
    test::RecordingMotor motor;
    test::RecordingCamera camera;
    test::RecordingChannel channel;
    ScanGrid grid;
    CaptureScheduler s(motor, camera, channel, 1.0, tenCountsPerDegree(), grid, nowMs{});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::int64_t elapsed = s.elapsedMs();
    // sleep_for waits at least the time given, so the lower bound is firm. The upper one is loose
    // and leaves room for a slow machine.
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 60000);
}

}  // namespace
}  // namespace ovk
