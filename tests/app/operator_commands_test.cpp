#include "app/operator_commands.hpp"

#include <gtest/gtest.h>

#include "core/capture_scheduler.hpp"
#include "core/logger.hpp"
#include "imaging/image_pipeline.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/recording_devices.hpp"

namespace ovk {
namespace {

using test::LogRecorder;

class OperatorCommandsTest : public ::testing::Test {
protected:
    OperatorCommandsTest()
        : pipeline(channel, {}, ImagePipeline::Params{}),
          scheduler(motor, camera, channel, 0.2, Geometry{}, grid, [this] { return now_ms; }),
          targets{running, motor, camera, pipeline, scheduler} {
        Logger::setLevel(LogLevel::Info);
        Logger::setCategories(0);
    }

    void run(const std::string& line) { handleCommand(targets, line); }

    std::int64_t now_ms = 0;
    std::atomic<bool> running{true};
    test::RecordingMotor motor;
    test::RecordingCamera camera;
    test::RecordingChannel channel;
    ScanGrid grid;
    ImagePipeline pipeline;
    CaptureScheduler scheduler;
    CommandTargets targets;
    LogRecorder log;
};

TEST_F(OperatorCommandsTest, BlankLineDoesNothingAtAll) {
    Logger::setCategories(15);
    run("   \t ");
    run("");
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(running.load());
}

TEST_F(OperatorCommandsTest, EveryLineIsTracedAsQueued) {
    Logger::enableCategory(LogCat::Control);
    run("  set   fps 2 ");
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries()[0].tag, "CONTROL");
    EXPECT_EQ(log.entries()[0].message, "cmd   set   fps 2 ");
}

TEST_F(OperatorCommandsTest, ExitStartStop) {
    run("start");
    EXPECT_TRUE(scheduler.captureActive());
    EXPECT_EQ(camera.calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(log.has("Capture started"));

    run("stop");
    EXPECT_FALSE(scheduler.captureActive());
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"start", "stop"}));
    EXPECT_TRUE(log.has("Capture stopped"));

    EXPECT_TRUE(running.load());
    run("exit");
    EXPECT_FALSE(running.load());

    log.clear();
    run("Start");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"unknown command: Start"});
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warn);
}

TEST_F(OperatorCommandsTest, StartRestartsTheCapturePeriod) {
    grid.points = {{0, 0}};
    run("start");
    now_ms = 4000;
    run("start");  // the timer restarts at 4000
    now_ms = 8000;
    scheduler.tick();
    EXPECT_TRUE(motor.sent().empty()) << "4000 ms since the restart is not more than 5000";
    now_ms = 9001;
    scheduler.tick();
    EXPECT_EQ(motor.sent(), std::vector<std::string>{"MOVE 0,0"});
}

TEST_F(OperatorCommandsTest, DebugToggles) {
    run("debug");
    EXPECT_EQ(Logger::level(), LogLevel::Debug);
    run("debug");
    EXPECT_EQ(Logger::level(), LogLevel::Info);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"debug logging on", "debug logging off"}));

    Logger::setLevel(LogLevel::Warn);
    run("debug");
    EXPECT_EQ(Logger::level(), LogLevel::Debug);
    run("debug");
    EXPECT_EQ(Logger::level(), LogLevel::Info) << "back to Info, not to Warn";
}

TEST_F(OperatorCommandsTest, TraceCommands) {
    struct Step {
        const char* line;
        std::uint32_t mask_after;
        const char* message;  // the last line logged
    };
    const Step steps[] = {
        {"trace serial", 1, "trace categories: serial"},
        {"trace camera", 5, "trace categories: serial,camera"},
        {"trace serial off", 4, "trace categories: camera"},
        {"trace ALL", 15, "trace categories: serial,mqtt,camera,control"},
        {"trace", 0, "trace categories: none"},
        {"trace all off", 15, "trace categories: serial,mqtt,camera,control"},
        {"trace off", 0, "trace categories: none"},
        {"trace serial OFF", 1, "trace categories: serial"},
        {"trace NONE", 1, "trace categories: serial"},
        {"trace NONE off", 1, "trace categories: serial"},
        {"trace none", 0, "trace categories: none"},
        {"trace  Mqtt ", 2, "trace categories: mqtt"},
        {"trace bogus", 2, "unknown trace category: bogus"},
        {"trace OFF", 2, "unknown trace category: OFF"},
    };
    for (const auto& s : steps) {
        run(s.line);
        EXPECT_EQ(Logger::categories(), s.mask_after) << s.line;
        const auto msgs = log.messages();
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.back(), s.message) << s.line;
    }
    log.clear();
    run("trace bogus");
    ASSERT_EQ(log.entries().size(), 1u) << "a bad category logs only the warning";
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warn);
}

TEST_F(OperatorCommandsTest, TraceNames) {
    EXPECT_EQ(traceNames(0), "none");
    EXPECT_EQ(traceNames(15), "serial,mqtt,camera,control");
    EXPECT_EQ(traceNames(10), "mqtt,control");
    EXPECT_EQ(traceNames(16), "");
    EXPECT_EQ(traceNames(0x14), "camera");
}

TEST_F(OperatorCommandsTest, SetCaptureRate) {
    run("set fps 2");
    EXPECT_EQ(scheduler.imageRate(), 2.0);
    EXPECT_TRUE(log.has("capture rate set to 2 img/s"));
    run("set fps 0.333333333");
    EXPECT_TRUE(log.has("capture rate set to 0.333333 img/s"));
    run("set fps 1e-7");
    EXPECT_TRUE(log.has("capture rate set to 1e-07 img/s"));
    run("set fps -3");
    EXPECT_EQ(scheduler.imageRate(), -3.0);

    log.clear();
    run("set fps");
    run("set fps fast");
    run("set");
    run("set bogus 3");
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"unknown 'set' target: fps", "unknown 'set' target: fps",
                                        "unknown 'set' target: ", "unknown 'set' target: bogus"}));
    EXPECT_EQ(scheduler.imageRate(), -3.0);
}

TEST_F(OperatorCommandsTest, SetCameraOptions) {
    run("set camera jxlq 0.5");
    EXPECT_EQ(pipeline.jxlDistance(), 0.5);
    run("set camera jxle 7.9");
    EXPECT_EQ(pipeline.jxlEffort(), 7);
    run("set camera display 1");
    EXPECT_TRUE(pipeline.display());
    run("set camera display");
    EXPECT_FALSE(pipeline.display());
    run("set camera display 0.5");
    EXPECT_TRUE(pipeline.display());
    run("set camera fps 5");
    EXPECT_EQ(camera.frame_rates, std::vector<double>{5.0});
    EXPECT_TRUE(log.entries().empty());

    run("set camera jxlq");
    run("set camera jxle");
    run("set camera fps");
    run("set camera gain 3");
    run("set camera");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "unknown 'set camera' option: jxlq",
                                  "unknown 'set camera' option: jxle",
                                  "unknown 'set camera' option: fps",
                                  "unknown 'set camera' option: gain",
                                  "unknown 'set camera' option: ",
                              }));
    EXPECT_EQ(pipeline.jxlDistance(), 0.5);
    EXPECT_EQ(pipeline.jxlEffort(), 7);
}

// These used to be taken without a word; a NaN distance then lost every frame or killed the
// process.
TEST_F(OperatorCommandsTest, EncoderSettingsOutOfRangeAreRefused) {
    for (const std::string value : {"nan", "-1", "25.01", "26", "inf"}) {
        log.clear();
        run("set camera jxlq " + value);
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"'set camera jxlq' must be from 0 to 25, got '" + value +
                                           "'; keeping 2"});
        EXPECT_EQ(pipeline.jxlDistance(), 2.0);
    }
    for (const std::string value : {"nan", "0", "0.9", "-2.9", "10", "99", "1e12", "-inf"}) {
        log.clear();
        run("set camera jxle " + value);
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{"'set camera jxle' must be from 1 to 9, got '" + value +
                                           "'; keeping 3"});
        EXPECT_EQ(pipeline.jxlEffort(), 3);
    }
    EXPECT_EQ(log.entries().at(0).level, LogLevel::Warn);

    for (const auto& [distance, effort] : {std::pair{0, 1}, std::pair{25, 9}}) {
        run("set camera jxlq " + std::to_string(distance));
        run("set camera jxle " + std::to_string(effort));
        EXPECT_EQ(pipeline.jxlDistance(), distance);
        EXPECT_EQ(pipeline.jxlEffort(), effort);
    }
}

// A trailing number used to be dropped: "SPEED Y 50000" went out as "SPEED Y".
TEST_F(OperatorCommandsTest, SetMotorctlSendsEveryWordAsTyped) {
    run("set motorctl HOME");
    run("set motorctl SPEED Y 50000");
    run("set motorctl kd180");
    run("set   motorctl   RESET   now ");
    run("set motorctl");
    run("set motorctl 5");
    run("set motorctl MOVE  Y\t+0012345678901234567890.50 ");
    EXPECT_EQ(motor.sent(),
              (std::vector<std::string>{"HOME", "SPEED Y 50000", "kd180", "RESET now", "", "5",
                                        "MOVE Y +0012345678901234567890.50"}));
    EXPECT_TRUE(log.entries().empty());
}

MotorTelemetry states(AxisState yaw, std::optional<AxisState> pitch) {
    MotorTelemetry t;
    t.yaw.state = yaw;
    if (pitch) {
        t.pitch.state = *pitch;
        t.pitch_present = true;
    }
    return t;
}

// Shortened waits where the real ones would make a test take a minute.
TEST(InitSequenceTest, Outcomes) {
    const InitTiming fast{std::chrono::milliseconds(300), std::chrono::milliseconds(10),
                          std::chrono::milliseconds(600), std::chrono::milliseconds(25)};
    const char* const homed = "Gimbal homed (both axes READY)";
    const char* const failed = "Homing reported ERROR state; check the gimbal";
    const char* const timed_out = "Homing timed out; check the gimbal";
    struct Case {
        const char* name;
        std::function<MotorTelemetry(int)> script;
        const char* outcome;
    };
    const Case cases[] = {
        {"yaw homes, then ready, no pitch",
         [](int n) { return states(n < 3 ? AxisState::Homing : AxisState::Ready, std::nullopt); },
         homed},
        {"both ready at once: the begin wait runs out",
         [](int) { return states(AxisState::Ready, AxisState::Ready); }, homed},
        {"yaw is ready while the pitch never ends homing",
         [](int) { return states(AxisState::Ready, AxisState::Homing); }, timed_out},
        {"pitch is ready while the yaw never ends homing",
         [](int) { return states(AxisState::Homing, AxisState::Ready); }, timed_out},
        {"yaw error ends the wait", [](int) { return states(AxisState::Error, AxisState::Ready); },
         failed},
        {"pitch error ends the wait",
         [](int n) {
             return states(AxisState::Homing, n < 3 ? AxisState::Homing : AxisState::Error);
         },
         failed},
        {"an error on a pitch that is not present counts for nothing",
         [](int n) {
             MotorTelemetry t = states(n < 5 ? AxisState::Homing : AxisState::Ready, std::nullopt);
             t.pitch.state = AxisState::Error;
             return t;
         },
         homed},
        {"no telemetry at all: the end wait runs out", [](int) { return MotorTelemetry{}; },
         timed_out},
    };
    for (const auto& c : cases) {
        test::RecordingMotor motor;
        motor.script = c.script;
        std::atomic<bool> running{true};
        LogRecorder log;
        runInitSequence(motor, running, fast);
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"Running gimbal init sequence (enable + home)",
                                            c.outcome, "Gimbal init finished"}))
            << c.name;
        EXPECT_EQ(motor.sent(), (std::vector<std::string>{"ENABLE Y", "ENABLE P", "HOME",
                                                          "SPEED Y 50000", "SPEED P 150000"}))
            << c.name;
    }
}

TEST(InitSequenceTest, BeginWaitLastsItsDeadlineWhileBothAxesStayReady) {
    const InitTiming timing{std::chrono::milliseconds(200), std::chrono::milliseconds(50),
                            std::chrono::milliseconds(400), std::chrono::milliseconds(100)};
    test::RecordingMotor motor;
    motor.script = [](int) { return states(AxisState::Ready, AxisState::Ready); };
    std::atomic<bool> running{true};
    LogRecorder log;
    const auto start = std::chrono::steady_clock::now();
    runInitSequence(motor, running, timing);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_GE(motor.telemetry_reads, 2);
    EXPECT_LE(motor.telemetry_reads, 6);
    EXPECT_TRUE(log.has("Gimbal homed (both axes READY)"));
}

TEST(InitSequenceTest, StopsWaitingWhenNotRunning) {
    test::RecordingMotor motor;
    std::atomic<bool> running{false};
    LogRecorder log;
    runInitSequence(motor, running);  // with the real deadlines: would take 68 s if it waited
    EXPECT_EQ(motor.telemetry_reads, 0);
    EXPECT_EQ(motor.sent().size(), 5u);
    EXPECT_TRUE(log.has("Gimbal init finished"));
    EXPECT_FALSE(log.has("Homing timed out; check the gimbal"));
}

TEST(InitSequenceTest, RealTimingWithAControllerThatHomesQuickly) {
    test::RecordingMotor motor;
    motor.script = [](int n) {
        return states(n < 2 ? AxisState::Homing : AxisState::Ready, AxisState::Ready);
    };
    std::atomic<bool> running{true};
    LogRecorder log;
    const auto start = std::chrono::steady_clock::now();
    runInitSequence(motor, running);
    EXPECT_TRUE(log.has("Gimbal homed (both axes READY)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(motor.telemetry_reads, 2) << "one read ends the begin wait, one the end wait";
}

}  // namespace
}  // namespace ovk
