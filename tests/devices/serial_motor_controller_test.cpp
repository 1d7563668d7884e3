#include "devices/serial_motor_controller.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"
#include "tests/support/pty_pair.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;  // generous: the machine is shared

// Open descriptors of this process that name the path: shows whether a port was closed.
int openDescriptorsOn(const std::string& path) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == path) ++n;
    }
    return n;
}

std::vector<std::string> withLevel(const test::LogRecorder& log, LogLevel level) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) {
        if (e.level == level) out.push_back(e.message);
    }
    return out;
}

// The test plays the motor controller on the master side of a pseudo-terminal.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::enableCategory(LogCat::Serial);
        ctl.start();
        ASSERT_TRUE(ctl.connected());
    }

    // Sends bytes followed by a marker line and waits until the marker is dispatched;
    // lines are handled in order, so everything before it has been too. Returns the
    // messages logged on the way, without the marker's.
    std::vector<std::string> exchange(const std::string& bytes) {
        const std::string marker = "SYNC " + std::to_string(++syncs);
        log.clear();
        pty.write(bytes + marker + "\n");
        EXPECT_TRUE(test::eventually([&] { return log.has("RX " + marker); })) << marker;
        std::vector<std::string> messages = log.messages();
        std::erase(messages, "RX " + marker);
        return messages;
    }

    test::LogRecorder log;
    test::PtyPair pty;
    SerialMotorController ctl{pty.slavePath(), 115200};
    int syncs = 0;
};

const std::string kFullStatus = "ST Y:A,982,969,80084000,0,8,8,Se P:H,500000,-4,80084000,0,8,8,SL";
const std::string kBaseline = "ST Y:R,0,111,0,0,0,0";

TEST_F(SerialTest, StartLogsTheDeviceAndSpeed) {
    EXPECT_TRUE(log.has("Serial controller started on " + pty.slavePath() + " @ 115200"));
    const MotorTelemetry t = ctl.telemetry();  // nothing parsed yet
    EXPECT_EQ(t.yaw.state, AxisState::Unknown);
    EXPECT_EQ(t.pitch.state, AxisState::Unknown);
    EXPECT_FALSE(t.pitch_present);
}

TEST_F(SerialTest, ReceivedLinesAreClassifiedInOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages;
        std::int64_t yaw_xenc;  // 111: the baseline is still the latest telemetry
    };
    const Case cases[] = {
        {"status line with CR LF", kFullStatus + "\r\n", {"RX " + kFullStatus}, 969},
        {"ST alone", "ST\n", {"RX(unparsed ST) ST"}, 111},
        {"ST with a bad segment", "ST Y:zzz\n", {"RX(unparsed ST) ST Y:zzz"}, 111},
        {"not a status line", "STATUS OK\n", {"RX STATUS OK"}, 111},
        {"ST and a tab", "ST\tY:A,1,2,0,0,0,0\n", {"RX ST\tY:A,1,2,0,0,0,0"}, 111},
        {"leading blank", " ST Y:A,1,2,0,0,0,0\n", {"RX  ST Y:A,1,2,0,0,0,0"}, 111},
        {"only one CR removed", "ST Y:A,1,5,0,0,0,0\r\r\n", {"RX ST Y:A,1,5,0,0,0,0\r"}, 5},
        {"error report",
         "ERR bad axis\n",
         {"RX ERR bad axis", "Motor controller: ERR bad axis"},
         111},
        {"lower-case err", "err low\n", {"RX err low"}, 111},
        {"empty lines", "\n\r\n\n", {}, 111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exchange(kBaseline + "\n");
        ASSERT_EQ(ctl.telemetry().yaw.xenc, 111);
        EXPECT_EQ(exchange(c.bytes), c.messages);
        EXPECT_EQ(ctl.telemetry().yaw.xenc, c.yaw_xenc);
    }
    exchange("ERR x\n");  // an error report is a warning, everything else only a trace
    EXPECT_EQ(withLevel(log, LogLevel::Warn), std::vector<std::string>{"Motor controller: ERR x"});
}

TEST_F(SerialTest, BurstIsDispatchedLineByLineAndTheLastStatusWins) {
    const std::string first = "ST Y:A,0,1,0,0,0,0";
    const std::string second = "ST Y:A,0,2,0,0,0,0,S P:A,0,3,0,0,0,0";
    EXPECT_EQ(exchange(first + "\n" + second + "\nhello\n"),
              (std::vector<std::string>{"RX " + first, "RX " + second, "RX hello"}));
    MotorTelemetry t = ctl.telemetry();
    EXPECT_EQ(t.yaw.xenc, 2);
    EXPECT_TRUE(t.yaw.standstill);
    EXPECT_EQ(t.pitch.xenc, 3);
    EXPECT_TRUE(t.pitch_present);

    exchange("ST Y:A,0,4,0,0,0,0\n");  // yaw only: the pitch record goes with it
    t = ctl.telemetry();
    EXPECT_EQ(t.yaw.xenc, 4);
    EXPECT_FALSE(t.pitch_present);
    EXPECT_EQ(t.pitch.state, AxisState::Unknown);
}

TEST_F(SerialTest, PartialLineWaitsForItsLineFeed) {
    log.clear();
    pty.write("ST Y:A,0,7,0,");
    pty.write("0,0,0,S\r");
    std::this_thread::sleep_for(50ms);  // a wrong framing would show here; a right one never does
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(ctl.telemetry().yaw.state, AxisState::Unknown);
    EXPECT_EQ(exchange("\n"), std::vector<std::string>{"RX ST Y:A,0,7,0,0,0,0,S"});
    EXPECT_EQ(ctl.telemetry().yaw.xenc, 7);
}

// A device that sent bytes without a line feed used to grow the read buffer without limit.
TEST_F(SerialTest, OverlongLineIsDiscardedWithOneWarning) {
    const std::string just_fits(kMaxSerialLineBytes - 1, 'a');  // with its "\n": the bound
    EXPECT_EQ(exchange(just_fits + "\n"), std::vector<std::string>{"RX " + just_fits});

    const std::string status = "ST Y:A,0,9,0,0,0,0";
    const auto messages =
        exchange(std::string(3 * kMaxSerialLineBytes + 100, 'x') + "tail\n" + status + "\n");
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Serial line reached 65536 bytes without a line feed; discarding it",
                            "RX " + status}));
    EXPECT_EQ(withLevel(log, LogLevel::Warn).size(), 1u);
    EXPECT_EQ(ctl.telemetry().yaw.xenc, 9);
    EXPECT_TRUE(ctl.connected());
}

TEST_F(SerialTest, CommandIsWrittenWithOneLineFeedAndTraced) {
    log.clear();
    ctl.sendCommand("HOME");
    EXPECT_EQ(pty.readLine(kDeadline), "HOME");  // no carriage return before the line feed
    EXPECT_EQ(log.messages(), std::vector<std::string>{"TX HOME"});
    EXPECT_EQ(log.entries().at(0).tag, "SERIAL");
    EXPECT_EQ(pty.readLine(100ms), std::nullopt);  // and nothing after it
}

TEST_F(SerialTest, CommandsArriveWholeAndInCallOrder) {
    for (const int count : {10, 1000}) {
        SCOPED_TRACE(count);
        std::vector<std::string> sent;
        for (int i = 0; i < count; ++i) {
            sent.push_back("MOVE " + std::to_string(i * 450) + "," + std::to_string(-i));
            ctl.sendCommand(sent.back());
        }
        EXPECT_EQ(pty.readLines(sent.size(), kDeadline), sent);
    }
}

// sendCommand hands lines to the I/O thread; even callers on two threads never interleave
// bytes, while another thread reads telemetry and status lines stream in.
TEST_F(SerialTest, ConcurrentCallersNeverInterleaveLines) {
    constexpr int kPerThread = 300;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) ctl.telemetry();
    });
    std::thread device([&] {
        for (int i = 0; i < kPerThread; ++i)
            pty.write("ST Y:A,0," + std::to_string(i) + ",0,0,0,0\n");
    });
    std::vector<std::thread> senders;
    for (const char* name : {"A", "B"}) {
        senders.emplace_back([&, name] {
            for (int i = 0; i < kPerThread; ++i) {
                ctl.sendCommand(std::string(name) + " " + std::to_string(i) + " padding padding");
            }
        });
    }
    const std::vector<std::string> lines = pty.readLines(2 * kPerThread, kDeadline);
    for (auto& th : senders) th.join();
    device.join();
    EXPECT_TRUE(test::eventually([&] { return ctl.telemetry().yaw.xenc == kPerThread - 1; }));
    done = true;
    reader.join();

    ASSERT_EQ(lines.size(), 2u * kPerThread);
    int next_a = 0;
    int next_b = 0;
    for (const auto& line : lines) {
        const std::string tail = " padding padding";
        if (line == "A " + std::to_string(next_a) + tail) {
            ++next_a;
        } else if (line == "B " + std::to_string(next_b) + tail) {
            ++next_b;
        } else {
            ADD_FAILURE() << "torn or out of order: " << line;
        }
    }
    EXPECT_EQ(next_a, kPerThread);
    EXPECT_EQ(next_b, kPerThread);
}

// After a read error the link used to stay reported as up, and later commands were traced
// as sent although nothing could reach the device.
TEST_F(SerialTest, DeviceGoingAwayTakesTheLinkDown) {
    exchange(kFullStatus + "\n");
    pty.closeMaster();
    ASSERT_TRUE(test::eventually([&] { return !ctl.connected(); }));
    const auto warnings = withLevel(log, LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Serial read failed: ", 0), 0u) << warnings[0];
    EXPECT_EQ(ctl.telemetry().yaw.xenc, 969);  // the last status is kept

    log.clear();
    ctl.sendCommand("HOME");
    EXPECT_TRUE(log.messages().empty());
    ctl.stop();
    ctl.stop();
    EXPECT_FALSE(ctl.connected());
}

TEST_F(SerialTest, StopEndsTheLinkAndLaterCommandsAreDropped) {
    ctl.stop();
    EXPECT_FALSE(ctl.connected());
    EXPECT_EQ(openDescriptorsOn(pty.slavePath()), 1);  // only the pair's own
    log.clear();
    ctl.sendCommand("HOME");
    ctl.stop();
    EXPECT_FALSE(ctl.connected());
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(pty.readLine(100ms), std::nullopt);
}

TEST_F(SerialTest, SecondStartReportsAlreadyOpenWhileReadingGoesOn) {
    log.clear();
    ctl.start();
    EXPECT_EQ(withLevel(log, LogLevel::Error),
              std::vector<std::string>{"Failed to open serial port " + pty.slavePath() +
                                       ": Already open"});
    EXPECT_FALSE(ctl.connected());
    exchange("ST Y:A,0,12,0,0,0,0\n");
    EXPECT_EQ(ctl.telemetry().yaw.xenc, 12);
}

TEST(SerialLifecycleTest, CommandsBeforeStartAreDroppedSilently) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Serial);
    test::PtyPair pty;
    SerialMotorController ctl(pty.slavePath(), 115200);
    EXPECT_FALSE(ctl.connected());
    ctl.sendCommand("HOME");
    EXPECT_TRUE(log.messages().empty());
    ctl.start();
    ASSERT_TRUE(ctl.connected());
    ctl.sendCommand("RESET");
    EXPECT_EQ(pty.readLine(kDeadline), "RESET");  // the earlier HOME never went out
}

TEST(SerialLifecycleTest, StopWithoutStartIsHarmless) {
    SerialMotorController ctl("/dev/null", 115200);
    ctl.stop();
    ctl.stop();
    EXPECT_FALSE(ctl.connected());
}

TEST(SerialLifecycleTest, DeviceThatCannotBeOpenedLeavesTheLinkDown) {
    test::TempDir dir;
    test::writeFile(dir / "plain", "not a terminal");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"/nonexistent/ttyACM9",
         "Failed to open serial port /nonexistent/ttyACM9: No such file or directory"},
        {(dir / "plain").string(), "Failed to open serial port " + (dir / "plain").string() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test::LogRecorder log;
        Logger::enableCategory(LogCat::Serial);
        SerialMotorController ctl(c.path, 115200);
        ctl.start();
        EXPECT_FALSE(ctl.connected());
        const auto errors = withLevel(log, LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
        EXPECT_EQ(log.messages().size(), 1u);
        ctl.sendCommand("HOME");
        EXPECT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(ctl.telemetry().yaw.state, AxisState::Unknown);
        ctl.stop();
    }
}

// A line speed the driver refuses: reported, the port closed again, start() returns.
TEST(SerialLifecycleTest, RefusedLineSettingClosesThePort) {
    test::LogRecorder log;
    test::PtyPair pty;
    SerialMotorController ctl(pty.slavePath(), 12345);
    ctl.start();
    EXPECT_FALSE(ctl.connected());
    EXPECT_EQ(withLevel(log, LogLevel::Error),
              std::vector<std::string>{"Failed to configure serial port " + pty.slavePath() +
                                       " (baud rate 12345): Invalid argument"});
    EXPECT_EQ(openDescriptorsOn(pty.slavePath()), 1);  // only the pair's own
    ctl.sendCommand("HOME");
    EXPECT_EQ(pty.readLine(100ms), std::nullopt);
}

}  // namespace
}  // namespace ovk
