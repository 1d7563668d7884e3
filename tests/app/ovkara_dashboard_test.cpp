// The program with its dashboard in a real terminal (a private tmux server), on the
// simulated devices: what the operator sees, the keys, and the terminal given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/capture.hpp"
#include "tests/support/tmux_session.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::shellQuote;

const std::string kBinary = OVK_BINARY;

class OvkaraDashboardTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const {
        std::error_code ec;
        return fs::exists(dir / name, ec) ? test::readFile(dir / name) : std::string();
    }

    ::testing::AssertionResult waitFor(const std::function<bool()>& condition, const std::string& what) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(50ms);
        }
        return ::testing::AssertionFailure() << "no " << what << " within the deadline; screen:\n"
                                             << tmux.screen();
    }

    ::testing::AssertionResult screenShows(const std::string& text) {
        return waitFor([&] { return tmux.screen().find(text) != std::string::npos; }, "\"" + text + "\"");
    }

    test::TempDir dir;
    test::TmuxServer tmux{"dashboard"};
};

TEST_F(OvkaraDashboardTest, PanelsKeysAndTheTerminalGivenBack) {
    const std::string d = dir.path().string();
    test::writeFile(dir / "config.ini", "[General]\ntower_name = Ridge\nimage_interval = 1\n"
                                        "[Paths]\noutput_dir = " + d + "/img\n");
    // The shell stays after the program, so the pane and what it shows stay too.
    tmux.start("echo before ovkara; cd " + shellQuote(d) + " && env -u XDG_CONFIG_HOME -u OVK_CONFIG HOME=" +
               shellQuote(d) + " " + shellQuote(kBinary) +
               " --mock-serial --mock-camera --no-mqtt --tui 2>" + shellQuote(d + "/stderr") +
               "; echo $? >" + shellQuote(d + "/status") + "; exec sleep 600");

    ASSERT_TRUE(screenShows(" BRISKANE TOWER   Ridge  build dev"));
    for (const char* piece : {" MOCK ", " GIMBAL ", " SENSORS  (TH \u00b7 IMU) ", " CAMERA ",
                              " CONNECTIVITY ", " LOG ", " idle ", "0 auto-sweep", " disabled ",
                              "Entering control loop (type 'exit' to quit)"}) {
        EXPECT_TRUE(screenShows(piece)) << piece;
    }
    EXPECT_EQ(tmux.screen().find("before ovkara"), std::string::npos) << "the dashboard has the whole screen";

    tmux.keys("s");
    EXPECT_TRUE(screenShows(" CAPTURING "));
    EXPECT_TRUE(screenShows("Capture started"));
    EXPECT_TRUE(screenShows("last     RGB")) << "a capture reaches the camera panel";

    tmux.keys("q");
    ASSERT_TRUE(waitFor([&] { return !file("status").empty(); }, "exit status"));
    EXPECT_EQ(file("status"), "0\n");
    const std::string after = tmux.screen();
    EXPECT_NE(after.find("before ovkara"), std::string::npos) << after;
    EXPECT_EQ(after.find("BRISKANE"), std::string::npos) << after;
    // Lines logged after the dashboard stopped reach the terminal; "Shutting down" went
    // to the dashboard's own log.
    EXPECT_NE(after.find("[INFO ] [mock] motor controller stopped"), std::string::npos) << after;
    EXPECT_EQ(after.find("Shutting down"), std::string::npos) << after;
    EXPECT_EQ(file("stderr"), "");
    EXPECT_FALSE(test::readFile(dir / "config.ini").empty());
    EXPECT_TRUE(fs::exists(dir / "img" / "RGB"));
}

}  // namespace
}  // namespace ovk
