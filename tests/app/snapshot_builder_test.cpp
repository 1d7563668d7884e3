/*
 * Checks how buildSnapshot() gathers configuration, switches, motor telemetry and the optional
 * scheduler, camera, channel and pipeline into one UiSnapshot for display. A test sets the
 * fixture's fields, calls sources() for a bundle built on them, adds pointers to the optional
 * parts it needs and compares the snapshot with values worked out by hand. Parts left out must
 * give plain defaults. Building reads the motor, so with a simulated one each build also moves it
 * on.
 */
#include "app/snapshot_builder.hpp"

#include <gtest/gtest.h>

#include "core/capture_scheduler.hpp"
#include "devices/mock_motor_controller.hpp"
#include "imaging/image_pipeline.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/recording_devices.hpp"

namespace ovk {
namespace {

class SnapshotBuilderTest : public ::testing::Test {
protected:
    SnapshotSources sources() {
        // The switches are worked out from config and options at the time of the call, so a test
        // has to set both before it asks for the sources.
        SnapshotSources s{config, effectiveSwitches(config, options), motor};
        s.start_time = std::chrono::steady_clock::now();
        return s;
    }

    AppConfig config;
    RuntimeOptions options;
    test::RecordingMotor motor;
    test::RecordingCamera camera;
    test::RecordingChannel channel;
    ScanGrid grid;
};

TEST_F(SnapshotBuilderTest, WithoutOptionalComponents) {
    config.general.tower_name = "Briskane";
    config.network.broker_ip = "10.0.0.5";
    motor.link = false;
    const UiSnapshot s = buildSnapshot(sources());
    EXPECT_EQ(s.tower_name, "Briskane");
    EXPECT_EQ(s.build, "dev");
    EXPECT_TRUE(s.live);
    EXPECT_FALSE(s.gimbal.link);
    EXPECT_EQ(s.gimbal.yaw.name, "YAW");
    EXPECT_EQ(s.gimbal.pitch.name, "PITCH");
    EXPECT_EQ(s.gimbal.yaw.state, AxisState::Unknown);
    EXPECT_TRUE(s.gimbal.yaw.moving);
    EXPECT_EQ(s.sensors.fields.size(), 6u);
    EXPECT_TRUE(s.capture.available);
    EXPECT_FALSE(s.capture.capturing);
    EXPECT_EQ(s.capture.rate_img_s, 0.0);
    EXPECT_EQ(s.capture.camera_count, 0);
    EXPECT_EQ(s.capture.camera_labels, (std::vector<std::string>{"RGB", "ACR", "NIR"}));
    EXPECT_FALSE(s.capture.has_last);
    EXPECT_TRUE(s.conn.mqtt_enabled);
    EXPECT_FALSE(s.conn.mqtt_connected);
    EXPECT_EQ(s.conn.broker, "10.0.0.5");
    EXPECT_EQ(s.conn.tower, "Briskane");
    EXPECT_EQ(s.conn.control_code, 0);
    EXPECT_EQ(s.conn.heading, "0");
    EXPECT_EQ(s.conn.status, 0);
    EXPECT_TRUE(s.log.empty());
    // One build reads the telemetry once. A second read would let the simulated motor of the last
    // test advance twice per snapshot.
    EXPECT_EQ(motor.telemetry_reads, 1);
}

TEST_F(SnapshotBuilderTest, EffectiveSwitches) {
    struct Case {
        bool config_mock_serial;
        std::optional<bool> option_mock_serial;
        bool live;
        bool config_mqtt;
        std::optional<bool> option_mqtt;
        bool mqtt_enabled;
    };
    // An option that is set wins over the config, and nullopt leaves the config's value. `live` is
    // the opposite of the effective mock_serial: in the third row the config says false and the
    // option true, so the snapshot is not live.
    const Case cases[] = {
        {false, std::nullopt, true, true, std::nullopt, true},
        {true, std::nullopt, false, false, std::nullopt, false},
        {false, true, false, true, false, false},
        {true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        config.features.mock_serial = c.config_mock_serial;
        options.mock_serial = c.option_mock_serial;
        config.features.enable_mqtt = c.config_mqtt;
        options.mqtt = c.option_mqtt;
        const UiSnapshot s = buildSnapshot(sources());
        EXPECT_EQ(s.live, c.live);
        EXPECT_EQ(s.conn.mqtt_enabled, c.mqtt_enabled);
    }
}

TEST_F(SnapshotBuilderTest, AxesTargetsAndCapture) {
    config.motor.yaw = AxisMap{10, 0, -90, 90};
    config.motor.pitch = AxisMap{-2, 100, -90, 90};
    motor.current.yaw.state = AxisState::Ready;
    motor.current.yaw.xenc = 450;
    motor.current.yaw.xactual = 455;
    motor.current.yaw.standstill = false;  // Ready but not standing still: moving
    motor.current.pitch.state = AxisState::Homing;
    motor.current.pitch.standstill = true;  // Homing always counts as moving
    motor.current.pitch.xenc = 80;
    motor.current.pitch.stall = true;
    motor.current.pitch.endstop_r = true;
    motor.current.pitch_present = true;

    grid.points = {{90, 10}};
    std::int64_t now = 0;
    CaptureScheduler scheduler(motor, camera, channel, 2.0, config.motor, grid,
                               [&] { return now; });
    scheduler.setCaptureActive(true);
    // The update is queued before the tick that takes it in. Code 0 keeps the sweep going while
    // the heading is stored as text, with its tail that is no number.
    channel.updates.push_back({true, 0, true, "12.5x"});
    // Two images a second make a period of 500 ms, counted from capture being switched on at 0, so
    // this tick is late enough to send a move.
    now = 1000;
    scheduler.tick();  // sends MOVE 900,80 (pitch 10 degrees at -2 counts per degree, zero 100)

    camera.count = 3;
    SnapshotSources s = sources();
    s.scheduler = &scheduler;
    s.camera = &camera;
    s.channel = &channel;
    const UiSnapshot snap = buildSnapshot(s);

    // Counts become degrees by taking off the zero and dividing by the counts per degree: yaw 450
    // / 10 is 45, pitch (80 - 100) / -2 is 10. The encoder count is used, not `xactual`, which
    // would give 45.5.
    EXPECT_DOUBLE_EQ(snap.gimbal.yaw.pos_deg, 45.0);
    EXPECT_DOUBLE_EQ(snap.gimbal.yaw.target_deg, 90.0);
    EXPECT_EQ(snap.gimbal.yaw.xactual, 455);
    EXPECT_TRUE(snap.gimbal.yaw.moving);
    EXPECT_DOUBLE_EQ(snap.gimbal.pitch.pos_deg, 10.0);
    EXPECT_DOUBLE_EQ(snap.gimbal.pitch.target_deg, 10.0);
    EXPECT_TRUE(snap.gimbal.pitch.moving);
    EXPECT_TRUE(snap.gimbal.pitch.standstill);
    EXPECT_TRUE(snap.gimbal.pitch.stall);
    EXPECT_TRUE(snap.gimbal.pitch.endstop_r);
    EXPECT_FALSE(snap.gimbal.pitch.endstop_l);
    EXPECT_TRUE(snap.gimbal.pitch_present);
    EXPECT_TRUE(snap.capture.capturing);
    EXPECT_EQ(snap.capture.rate_img_s, 2.0);
    EXPECT_EQ(snap.capture.camera_count, 3);
    EXPECT_TRUE(snap.conn.mqtt_connected);
    EXPECT_EQ(snap.conn.heading, "12.5x");
    EXPECT_EQ(snap.conn.control_code, 0);
    EXPECT_EQ(snap.conn.status, snap.conn.control_code);
}

TEST_F(SnapshotBuilderTest, EachFlagReachesItsOwnPlace) {
    const std::pair<bool AxisTelemetry::*, bool AxisView::*> flags[] = {
        {&AxisTelemetry::standstill, &AxisView::standstill},
        {&AxisTelemetry::stall, &AxisView::stall},
        {&AxisTelemetry::overtemp, &AxisView::overtemp},
        {&AxisTelemetry::endstop_l, &AxisView::endstop_l},
        {&AxisTelemetry::endstop_r, &AxisView::endstop_r},
    };
    for (const auto& raised : flags) {
        motor.current.yaw = {};
        motor.current.yaw.*raised.first = true;
        const GimbalView gimbal = buildSnapshot(sources()).gimbal;
        for (const auto& flag : flags) {
            // Comparing addresses asks whether this is the raised row. It works because both loops
            // go over the array by reference; with copies no address would match.
            EXPECT_EQ(gimbal.yaw.*flag.second, &flag == &raised) << "row " << &raised - flags;
            EXPECT_FALSE(gimbal.pitch.*flag.second);
        }
    }
}

TEST_F(SnapshotBuilderTest, TargetOfCountZeroIsShownThroughTheMap) {
    config.motor.yaw = AxisMap{10, 500, -90, 90};
    // Without a scheduler the target count is 0, and (0 - 500) / 10 is -50 degrees.
    const UiSnapshot s = buildSnapshot(sources());
    EXPECT_DOUBLE_EQ(s.gimbal.yaw.target_deg, -50.0) << "count 0 is not 0 degrees here";
}

TEST_F(SnapshotBuilderTest, LastCaptureFromThePipeline) {
    test::TempDir dir;
    ImagePipeline::Params params;
    params.output_dir = dir.path().string();
    params.jxl_distance = 0;
    ImagePipeline pipeline(
        channel,
        [] {
            return Orientation{45.5f, -3.0f};
        },
        params);
    SnapshotSources s = sources();
    s.pipeline = &pipeline;
    EXPECT_FALSE(buildSnapshot(s).capture.has_last);

    Frame f;
    f.width = 4;
    f.height = 2;
    f.channels = 1;
    f.pixels.assign(8, 100);
    f.timestamp_ms = 1700000000123;
    f.camera_index = 1;
    pipeline.start();
    pipeline.submit(f);
    // The snapshot may be built only after finish(), when the submitted frame has gone through the
    // pipeline.
    pipeline.finish();
    const UiSnapshot snap = buildSnapshot(s);
    ASSERT_TRUE(snap.capture.has_last);
    EXPECT_EQ(snap.capture.last_label, "ACR");
    EXPECT_DOUBLE_EQ(snap.capture.last_yaw_deg, 45.5);
    EXPECT_DOUBLE_EQ(snap.capture.last_pitch_deg, -3.0);
    EXPECT_EQ(snap.capture.last_ts_ms, 1700000000123);
}

TEST_F(SnapshotBuilderTest, UptimeFollowsTheSteadyClock) {
    SnapshotSources s = sources();
    s.start_time = std::chrono::steady_clock::now() - std::chrono::milliseconds(61999);
    const auto uptime = buildSnapshot(s).uptime_ms;
    // The lower bound is exact, since a steady clock does not run backwards. The upper one leaves
    // ten seconds for a slow machine.
    EXPECT_GE(uptime, 61999);
    EXPECT_LT(uptime, 61999 + 10000);
}

TEST_F(SnapshotBuilderTest, SimulatedMotorAdvancesOncePerBuild) {
    MockMotorController mock;
    mock.sendCommand("MOVE 200000,0");
    SnapshotSources s{config, effectiveSwitches(config, options), mock};
    // The first build has to show 80000 on the way to 200000; two telemetry reads in one build
    // would already give 160000.
    EXPECT_EQ(buildSnapshot(s).gimbal.yaw.xenc, 80000);
    EXPECT_EQ(buildSnapshot(s).gimbal.yaw.xenc, 160000);
}

}  // namespace
}  // namespace ovk
