// The program driving a motor controller over a real serial line: the test plays the
// controller on the master side of a pseudo-terminal, the program opens the slave side.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/support/e2e.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pty_pair.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kBinary = OVK_BINARY;

// A controller stand-in: homes in 300 ms after HOME, reaches each MOVE target after
// 100 ms, and reports a status line every 50 ms, unasked, as the real one does.
class ControllerStandIn {
public:
    explicit ControllerStandIn(test::PtyPair& pair) : pty(pair), thread([this] { loop(); }) {}
    ~ControllerStandIn() {
        // The flag has to be set before the join, or the thread would never return. The loop waits
        // about 10 ms at most for a line before it looks at the flag again.
        done = true;
        thread.join();
    }

    std::vector<std::string> received() {
        // The caller gets a copy made under the lock, so the test can go through the lines while
        // the thread appends more.
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::size_t moves() {
        std::size_t n = 0;
        for (const auto& l : received()) n += l.rfind("MOVE ", 0) == 0 ? 1 : 0;
        return n;
    }

private:
    void loop() {
        auto next_status = Clock::now();
        while (!done) {
            // The wait for a line is short so that the status reports due every 50 ms do not have
            // to wait for the next command.
            if (auto line = pty.readLine(10ms)) handle(*line);
            const auto now = Clock::now();
            if (now >= next_status) {
                pty.write(status(now));
                next_status = now + 50ms;
            }
        }
    }

    void handle(const std::string& line) {
        {
            // The lock covers `lines` alone, the one list the test's thread also reads. The
            // targets and times below are used by the controller's thread only.
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }
        if (line == "HOME") homed_at = Clock::now();
        if (line.rfind("MOVE ", 0) == 0) {
            // For `MOVE -1100,800` the comma is at index 10, so the yaw is the five characters
            // from index 5 and the pitch is what follows the comma.
            const auto comma = line.find(',');
            yaw_target = std::stoll(line.substr(5, comma - 5));
            pitch_target = std::stoll(line.substr(comma + 1));
            arrive_at = Clock::now() + 100ms;
        }
    }

    std::string status(Clock::time_point now) {
        const char* state = "R";
        if (homed_at) state = now < *homed_at + 300ms ? "H" : "A";
        // `arrive_at` starts at the clock's epoch, so the axes count as arrived from the
        // beginning. During a move they keep the old count and then jump to the target.
        const bool arrived = now >= arrive_at;
        if (arrived) {
            yaw = yaw_target;
            pitch = pitch_target;
        }
        const std::string flags = arrived ? "S" : "";
        // The motor position is off the encoder's: only the encoder may be steered by.
        const auto axis = [&](long long count) {
            // A settled yaw of 100 in state A gives `A,5100,100,80084000,0,8,8,S`. The parentheses
            // matter: `state` and the comma are both character pointers, which cannot be added.
            return state + ("," + std::to_string(count + 5000)) + "," + std::to_string(count) +
                   ",80084000,0,8,8," + flags;
        };
        return "ST Y:" + axis(yaw) + " P:" + axis(pitch) + "\r\n";
    }

    test::PtyPair& pty;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::optional<Clock::time_point> homed_at;
    Clock::time_point arrive_at{};
    long long yaw_target = 0, pitch_target = 0, yaw = 0, pitch = 0;
    std::atomic<bool> done{false};
    // The thread has to stay the last member: it starts running in the constructor and uses the
    // others, which are built in the order of declaration.
    std::thread thread;
};

TEST(OvkaraSerialTest, InitSequenceThenSweepBackAndForthAndCapture) {
    test::TempDir dir;
    test::PtyPair pty(test::PtyPair::Line::Raw);  // the stand-in talks before the line is open
    const fs::path images = dir / "images";
    test::writeFile(dir / "config.ini",
                    "[Serial]\ndevice = " + pty.slavePath() +
                        "\nbaud = 9600\n"
                        "[Paths]\noutput_dir = " +
                        images.string() +
                        "\n"
                        "[Motor]\nyaw_counts_per_deg = 100\nyaw_zero_count = 300\nyaw_max_deg = 8\n"
                        "pitch_counts_per_deg = -50\npitch_zero_count = 1000\npitch_min_deg = 4\n"
                        "[Scan]\nyaw_intervals = 3\nyaw_min_deg = -14\nyaw_max_deg = 10\n"
                        "pitch_levels = 3\n");
    ControllerStandIn controller(pty);
    test::ChildProcess child(
        {kBinary, "--init", "--start", "--trace", "mqtt", "--mock-camera", "--no-mqtt", "--no-tui"},
        test::isolatedRun(dir.path()));
    ASSERT_TRUE(child.waitForOut("Entering control loop (type 'exit' to quit)", 60s))
        << child.out() << child.err();
    child.write("set fps 10\n");
    const termios line = pty.settings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u) << "one stop bit, no flow control";
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), 0u) << "no flow control, no parity check";
    EXPECT_TRUE(test::eventually([&] { return controller.moves() >= 6; }));
    ASSERT_EQ(test::exitAndWait(child), 0) << "the program must end with 0 after exit";

    const auto lines = controller.received();
    // Five start-up commands and six moves are needed for the ranges taken below to lie inside the
    // vector.
    ASSERT_GE(lines.size(), 11u) << child.out();
    const std::vector<std::string> init(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(init, (std::vector<std::string>{"ENABLE Y", "ENABLE P", "HOME", "SPEED Y 50000",
                                              "SPEED P 150000"}));
    // Yaw -14, -2 and 10 degrees, the last held at 8; pitch 3 degrees, held at 4.
    const std::vector<std::string> sweep = {"MOVE -1100,800", "MOVE 100,800",   "MOVE 1100,800",
                                            "MOVE 100,800",   "MOVE -1100,800", "MOVE 100,800"};
    const std::vector<std::string> moves(lines.begin() + 5, lines.begin() + 11);
    EXPECT_EQ(moves, sweep);

    EXPECT_GE(test::imagesIn(images / "RGB").size(), 4u);
    // The headings are in tenths of a degree and come from the encoder: a count of 1100 is 8
    // degrees, shown as 80. The motor position, 5000 counts further on, would give 580.
    EXPECT_TRUE(
        test::inOrder(child.out(), {"hdg=-140 ", "hdg=-20 ", "hdg=80 ", "hdg=-20 ", "hdg=-140 "}));
    EXPECT_TRUE(test::inOrder(
        child.out(),
        {"[INFO ] Serial controller started on " + pty.slavePath() + " @ 9600\n",
         "[INFO ] Running gimbal init sequence (enable + home)\n",
         "[INFO ] Gimbal homed (both axes READY)\n", "[INFO ] Gimbal init finished\n",
         "[INFO ] Capture started\n", "[INFO ] Entering control loop (type 'exit' to quit)\n",
         "[INFO ] Shutting down\n"}));
}

TEST(OvkaraSerialTest, MissingDeviceIsReportedAndTheProgramRunsOn) {
    test::TempDir dir;
    const std::string device = (dir / "ttyNONE").string();
    test::writeFile(dir / "config.ini", "[Serial]\ndevice = " + device + "\n");
    test::ChildProcess child({kBinary, "--mock-camera", "--no-mqtt", "--no-tui", "--start"},
                             test::isolatedRun(dir.path()));
    ASSERT_TRUE(child.waitForOut("Entering control loop", 60s)) << child.out() << child.err();
    child.write("set motorctl HOME\n");
    // The missing port must neither stop the start-up nor make the HOME command fatal, so the
    // status is still 0.
    ASSERT_EQ(test::exitAndWait(child), 0);
    EXPECT_NE(child.err().find("[ERROR] Failed to open serial port " + device +
                               ": No such file or directory\n"),
              std::string::npos)
        << child.err();
}

}  // namespace
}  // namespace ovk
