// The program with its dashboard in a real terminal (a private tmux server), on the
// simulated devices: what the operator sees, the keys, and the terminal given back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <utility>

#include "tests/support/e2e.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/jxl_decoder.hpp"
#include "tests/support/tmux_session.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using test::shellQuote;

const std::string kBinary = OVK_BINARY;
const std::string kSimulated = "--mock-serial --mock-camera --no-mqtt --tui";
const std::string kReport = "s=$?; stty -g >modes_after; echo $s >status";

class OvkaraDashboardTest : public ::testing::Test {
protected:
    // Empty while the file does not exist.
    std::string file(const std::string& name) const { return test::readFile(dir / name); }

    // Types the program's command line at a shell with job control. The pane stays afterwards,
    // and with it what the program left on the screen.
    void launch(const std::string& config, const std::string& options) {
        test::writeFile(dir / "config.ini", config);
        test::writeFile(dir / "launch", "echo $$ >pid; ulimit -c 0; exec " + shellQuote(kBinary) +
                                            " " + options + " 2>stderr");
        fs::remove(dir / "status");
        if (!std::exchange(shell_started, true)) {
            tmux.start("cd " + shellQuote(dir.path()) +
                       " && exec env -u XDG_CONFIG_HOME -u OVK_CONFIG -u ENV HOME=. sh -i");
        }
        type("printf 'before %s\\n' ovkara; stty -g >modes; sh launch; " + kReport);
        ASSERT_TRUE(tmux.shows(" BRISKANE TOWER "));
    }

    void type(const std::string& line) {
        tmux.typeText(line);
        tmux.keys("Enter");
    }

    // Waits for the shell to get the terminal back, as it was, with this status.
    void expectBackAtTheShell(int status) {
        ASSERT_TRUE(tmux.waitFor([&] { return !file("status").empty(); }, "exit status"));
        EXPECT_EQ(file("status"), std::to_string(status) + "\n");
        EXPECT_EQ(file("modes_after"), file("modes"));
        EXPECT_TRUE(tmux.shows("before ovkara"));
        EXPECT_TRUE(tmux.waitFor([&] { return !test::contains(tmux.screen(), "BRISKANE"); },
                                 "normal screen"));
        EXPECT_EQ(file("stderr"), "");
    }

    bool shell_started = false;
    test::TempDir dir;
    test::TmuxServer tmux{"dashboard"};
};

TEST_F(OvkaraDashboardTest, PanelsKeysAndTheTerminalGivenBack) {
    const auto launched = std::chrono::steady_clock::now();
    launch("[General]\ntower_name = Ridge\nimage_interval = 1\n[Paths]\noutput_dir = img\n",
           kSimulated);
    ASSERT_TRUE(tmux.shows(" BRISKANE TOWER   Ridge  build dev"));
    for (const char* piece :
         {" MOCK ", " GIMBAL ", " SENSORS  (TH \u00b7 IMU) ", " CAMERA ", " CONNECTIVITY ", " LOG ",
          " idle ", "0 auto-sweep", " disabled ", "Entering control loop (type 'exit' to quit)"}) {
        EXPECT_TRUE(tmux.shows(piece)) << piece;
    }
    EXPECT_EQ(tmux.screen().find("before ovkara"), std::string::npos)
        << "the dashboard has the whole screen";

    tmux.keys("s");
    EXPECT_TRUE(tmux.shows(" CAPTURING "));
    EXPECT_TRUE(tmux.shows("Capture started"));
    EXPECT_TRUE(tmux.shows("last     RGB")) << "a capture reaches the camera panel";
    const std::chrono::seconds uptime(tmux.uptimeShown());
    EXPECT_LE(uptime, std::chrono::steady_clock::now() - launched);

    tmux.keys("q");
    expectBackAtTheShell(0);
    ASSERT_TRUE(tmux.shows("[INFO ] [mock] motor controller stopped"));
    const std::string after = tmux.screen();
    // Lines logged after the dashboard stopped reach the terminal; "Shutting down" went
    // to the dashboard's own log.
    EXPECT_EQ(after.find("Shutting down"), std::string::npos) << after;
    const auto images = test::imagesIn(dir / "img" / "RGB");
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(test::decodeJxlFile(images[0]).width, 480u);
}

// No option is given, and every value differs from its default and from its neighbours.
TEST_F(OvkaraDashboardTest, ConfigurationFileAloneDrivesTheRun) {
    test::writeFile(dir / "grid.csv", "-50,40\n");
    launch(
        "[General]\ntower_name = Crag\nimage_interval = 2\n"
        "[Network]\ntrelm_server_ip = 10.1.2.3\n"
        "[Camera]\nid_Cam1 = a\nid_Cam3 = b\n"
        "[Paths]\noutput_dir = shots\n"
        "[Features]\nenable_mqtt = false\nmock_camera = true\nmock_serial = true\n"
        "[Logging]\nlevel = debug\ntrace = serial\n"
        "[UI]\nenable_tui = true\n"
        "[Motor]\nyaw_counts_per_deg = 200\nyaw_zero_count = 700\nyaw_min_deg = -30\n"
        "pitch_counts_per_deg = -80\npitch_zero_count = 60\npitch_max_deg = 12.5\n"
        "[Scan]\ngrid_file = grid.csv\n",
        "");
    tmux.keys("s");
    for (const char* piece :
         {" TOWER   Crag ", " MOCK ", "cameras  2 ", "0.500000 img/s", " disabled ", "10.1.2.3",
          "[SERIAL] TX MOVE -5300,-940", "last     RGB  -30.0\u00b0 / 12.5\u00b0",
          "[DEBUG] Saved shots/RGB/"}) {
        ASSERT_TRUE(tmux.shows(piece));
    }
    tmux.keys("q");
    expectBackAtTheShell(0);  // and without a warning about MQTT or the camera
}

// The null channel used to show as " connected ", beside the broker's address.
TEST_F(OvkaraDashboardTest, WantedMqttShowsAsDisconnected) {
    launch("", "--mock-serial --tui");
    EXPECT_TRUE(tmux.shows("MQTT      disconnected "));
}

// Each of these used to close the screen and leave the program running unseen.
TEST_F(OvkaraDashboardTest, InterruptShutsDownInOrderAndACrashStaysACrash) {
    launch("", kSimulated);
    tmux.keys("C-c");
    expectBackAtTheShell(0);
    EXPECT_TRUE(tmux.shows("[mock] motor controller stopped"));

    for (const int signal : {SIGTERM, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        launch("", kSimulated);
        ASSERT_EQ(kill(std::stoi(file("pid")), signal), 0);
        expectBackAtTheShell(signal == SIGTERM ? 0 : 128 + signal);
    }
}

TEST_F(OvkaraDashboardTest, SuspendGivesTheTerminalBackAndResumeTakesKeysAgain) {
    launch("", kSimulated);
    tmux.keys("C-z");
    expectBackAtTheShell(128 + SIGTSTP);
    fs::remove(dir / "status");
    type("fg; " + kReport);
    ASSERT_TRUE(tmux.shows(" BRISKANE TOWER "));
    tmux.keys("q");
    expectBackAtTheShell(0);
}

}  // namespace
}  // namespace ovk
