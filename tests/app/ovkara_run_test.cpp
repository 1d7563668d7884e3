// The program run end to end on the simulated gimbal and camera, commanded through its
// standard input like an operator at the headless console.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "core/environment.hpp"
#include "tests/support/e2e.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/jxl_decoder.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBinary = OVK_BINARY;

bool waitForImages(const fs::path& dir, std::size_t count) {
    return test::eventually([&] { return test::imagesIn(dir).size() >= count; });
}

TEST(OvkaraRunTest, HeadlessCaptureWithSimulatedDevices) {
    test::TempDir dir;
    const fs::path images = dir / "images";
    // An interval of 60 seconds would be far too slow for the four images awaited below, so the
    // run depends on the later `set fps 20`. Three yaw positions times two pitch levels give the 6
    // waypoints expected in the log.
    test::writeFile(dir / "config.ini",
                    "[General]\ntower_name = Briskane\nimage_interval = 60\n"
                    "[Paths]\noutput_dir = " +
                        images.string() +
                        "\n"
                        "[Scan]\nyaw_intervals = 3\npitch_levels = 0,20\n"
                        "[UI]\nenable_tui = true\n");  // which --no-tui overrides
    // The wall clock is read before the program starts and again after it has ended, so the two
    // readings enclose the time stamp of each image taken in between.
    const std::int64_t started_ms = wallClockMs();
    test::ChildProcess child({kBinary, "--mock-serial", "--mock-camera", "--no-mqtt", "--no-tui"},
                             test::isolatedRun(dir.path()));
    ASSERT_TRUE(child.waitForOut("Entering control loop (type 'exit' to quit)", 30s))
        << child.err();
    child.write("set fps 20\nstart\n");
    EXPECT_TRUE(waitForImages(images / "RGB", 4)) << child.out() << child.err();
    ASSERT_EQ(test::exitAndWait(child), 0) << "the program must end with 0 after exit";
    const std::int64_t ended_ms = wallClockMs();

    EXPECT_TRUE(test::inOrder(
        child.out(),
        {"[INFO ] Loaded config: config.ini\n", "[INFO ] scan grid: 6 waypoints\n",
         "[INFO ] [mock] motor controller started\n", "[INFO ] [mock] camera opened (1)\n",
         "[INFO ] Entering control loop (type 'exit' to quit)\n",
         "[INFO ] capture rate set to 20 img/s\n", "[INFO ] [mock] camera acquisition started\n",
         "[INFO ] Capture started\n", "[INFO ] Shutting down\n",
         "[INFO ] [mock] motor controller stopped\n"}));
    EXPECT_EQ(child.err(), "") << "no warning with the simulated devices chosen";

    const std::vector<fs::path> files(fs::directory_iterator(images / "RGB"), {});
    ASSERT_FALSE(files.empty());
    const std::regex name(R"(^\d{13}\.jxl$)");
    for (const auto& f : files) {
        // This has to be an ASSERT: std::stoll on the next line throws when the stem does not
        // begin with a number.
        ASSERT_TRUE(std::regex_match(f.filename().string(), name)) << f;
        const std::int64_t ts = std::stoll(f.stem().string());
        EXPECT_GE(ts, started_ms);
        EXPECT_LE(ts, ended_ms);
        const auto image = test::decodeJxlFile(f);
        EXPECT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.width, 480u) << f;
        EXPECT_EQ(image.height, 640u) << f;
        EXPECT_EQ(image.color_channels, 3u) << f;
    }
    EXPECT_FALSE(fs::exists(images / "ACR")) << "the simulated camera is camera 0 only";
}

// The program with an encoder so slow that frames queue up, told to exit after `frames` of them.
std::unique_ptr<test::ChildProcess> exitWithABacklog(const test::TempDir& dir, std::size_t frames) {
    test::writeFile(dir / "config.ini", "[Paths]\noutput_dir = .\n");
    // The trace of all categories is what brings out the `RX frame` and `PUB CamEvent` lines that
    // the tests count.
    auto child = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{kBinary, "--mock-serial", "--trace", "all"},
        test::isolatedRun(dir.path()));
    child->write("set camera jxlq 0\nset camera jxle 7\nset fps 100\nstart\n");
    // Received frames are counted in the trace and not as files, because the files lag behind. The
    // check is an EXPECT since a fatal ASSERT only compiles in a function returning void.
    EXPECT_TRUE(
        test::eventually([&] { return test::countOf(child->out(), "RX frame") >= frames; }));
    child->write("exit\n");
    return child;
}

// "exit" used to throw away the frames that were still queued.
TEST(OvkaraRunTest, ExitWritesAndAnnouncesEveryFrameTaken) {
    test::TempDir dir;
    const auto child = exitWithABacklog(dir, 5);
    ASSERT_EQ(child->wait(240s), 0);
    child->drain();
    const std::string out = child->out();
    // The reference is the number of frames received, not 5, since more can come in between the
    // moment the fifth is seen and the moment the exit is obeyed.
    EXPECT_EQ(test::imagesIn(dir / "RGB").size(), test::countOf(out, "RX frame"));
    EXPECT_EQ(test::countOf(out, "PUB CamEvent"), test::countOf(out, "RX frame"));
    EXPECT_TRUE(test::inOrder(out, {"Shutting down", "[INFO ] Writing ", "PUB CamEvent"}));
    EXPECT_TRUE(out.ends_with("[mock] motor controller stopped\n")) << out;
}

TEST(OvkaraRunTest, InterruptWhileQueuedFramesAreWrittenEndsTheProcess) {
    test::TempDir dir;
    const auto child = exitWithABacklog(dir, 30);
    // Waiting for this line makes sure that the exit has been obeyed and the writing of the queue
    // has begun before the signal is sent.
    ASSERT_TRUE(child->waitForOut(" queued frames", 60s));
    child->kill(SIGINT);
    // A status of 128 plus the signal number, here 130, tells this end apart from the 0 of a
    // completed exit.
    EXPECT_EQ(child->wait(30s), 128 + SIGINT);
}

// The dashboard used to spin at the end of its input and to crash on an unreadable one.
TEST(OvkaraRunTest, DashboardWithoutUsableInputWarnsOnceAndCaptureGoesOn) {
    // The four redirections give four kinds of bad input: one that is at its end at once, one
    // opened for writing only, a directory, which opens but cannot be read, and a descriptor that
    // is closed.
    for (const std::string input : {"</dev/null", "0>/dev/null", "</", "<&-"}) {
        SCOPED_TRACE(input);
        test::TempDir dir;
        test::writeFile(dir / "config.ini",
                        "[General]\nimage_interval = 1\n[Paths]\noutput_dir = .\n");
        // The shell is there to apply the redirection. `exec` then replaces it with the program,
        // so the child process is the program itself, and `$0` is the argument that follows the
        // script, here kBinary.
        test::ChildProcess child(
            {"/bin/sh", "-c",
             "exec \"$0\" --mock-serial --mock-camera --no-mqtt --start --tui " + input, kBinary},
            test::isolatedRun(dir.path()));
        EXPECT_TRUE(child.waitForOut("[INFO ] Entering control loop", 30s));
        EXPECT_TRUE(waitForImages(dir / "RGB", 1));
        EXPECT_FALSE(test::contains(child.out(), "\x1b")) << "the screen is never entered";
        EXPECT_TRUE(
            child.err().ends_with("[WARN ] Dashboard unavailable: standard input has ended or "
                                  "cannot be read; continuing without it\n"));
        // One newline in the whole error output means one warning line, however often the input
        // was tried.
        EXPECT_EQ(test::countOf(child.err(), "\n"), 1u) << child.err();
    }
}

TEST(OvkaraRunTest, DefaultsWarnAboutMqttAndCameraAndUseTheDefaultOutputDirectory) {
    test::TempDir dir;
    test::writeFile(dir / "config.ini",
                    "[General]\nimage_interval = 1\n[Scan]\nyaw_intervals = 2\n");
    // With --demo the images written carry the bytes of this file instead of an encoded frame,
    // which the loop at the end checks by comparing contents.
    test::writeFile(dir / "test_smoke.jxl", "demo bytes");
    test::ChildProcess child({kBinary, "--mock-serial", "--start", "--demo"},
                             test::isolatedRun(dir.path()));
    const fs::path images = dir / "data" / "ovkara" / "images" / "RGB";  // under XDG_DATA_HOME
    EXPECT_TRUE(waitForImages(images, 1)) << child.out() << child.err();
    ASSERT_EQ(test::exitAndWait(child), 0) << "the program must end with 0 after exit";
    EXPECT_TRUE(test::inOrder(
        child.err(),
        {"[WARN ] MQTT requested but binary built without MQTT; using null channel\n",
         "[WARN ] Camera requested but binary built without camera support; using mock camera\n"}));
    EXPECT_NE(child.out().find("[INFO ] Capture started\n"), std::string::npos);
    for (const auto& file : test::imagesIn(images))
        EXPECT_TRUE(test::readFile(file) == "demo bytes");
}

TEST(OvkaraRunTest, BadGridFileDisablesTheSweepButTheProgramRuns) {
    test::TempDir dir;
    const fs::path missing = dir / "nogrid.csv";
    test::writeFile(dir / "config.ini", "[General]\nimage_interval = 1\n[Paths]\noutput_dir = " +
                                            (dir / "img").string() +
                                            "\n[Scan]\ngrid_file = " + missing.string() + "\n");
    // Two bad settings come on top of the missing grid: an unknown log level and one unknown trace
    // category beside two known ones. The known ones are still enabled, as the output shows.
    test::ChildProcess child({kBinary, "--mock-serial", "--mock-camera", "--no-mqtt", "--no-tui",
                              "--start", "--log-level", "bogus", "--trace", "serial,control,nope"},
                             test::isolatedRun(dir.path()));
    ASSERT_TRUE(child.waitForOut("Entering control loop", 30s)) << child.err();
    // The absence of a move proves something only after a time in which one would have been due,
    // which at an interval of 1 second is well within this pause.
    std::this_thread::sleep_for(2500ms);  // more than two capture periods
    ASSERT_EQ(test::exitAndWait(child), 0) << "the program must end with 0 after exit";
    EXPECT_TRUE(
        test::inOrder(child.err(), {"[WARN ] unknown log level 'bogus', keeping default\n",
                                    "[WARN ] unknown trace category in 'serial,control,nope'\n",
                                    "[WARN ] scan grid load failed (cannot open scan grid file: " +
                                        missing.string() + "); auto-sweep disabled\n"}));
    EXPECT_TRUE(
        test::inOrder(child.out(), {"[INFO ] wire trace enabled: serial,control\n",
                                    "[INFO ] scan grid: 0 waypoints\n", "[CONTROL] cmd exit\n"}));
    // The serial trace is on in this run, so a move sent to the controller would be visible in the
    // output.
    EXPECT_EQ(child.out().find("MOVE"), std::string::npos) << "no waypoint, no move";
    EXPECT_FALSE(fs::exists(dir / "img"));
}

TEST(OvkaraRunTest, CommandLineLogSettingsReplaceTheConfiguredOnes) {
    struct Case {
        const char* logging;  // the [Logging] section
        std::vector<std::string> args;
        std::vector<std::string> shown;  // in this order
        std::vector<std::string> hidden;
    };
    // An option replaces the configured value and does not add to it: `trace = serial` with
    // `--trace camera,mqtt` leaves serial off, and the log names the categories in the program's
    // own order. An empty --trace counts as not given, while `none` clears the configured
    // categories. A level that is not known, from either place, keeps the one in force before, so
    // in the third row the configured error level hides even the warning about `bogus`.
    const Case cases[] = {
        {"level = debug\ntrace = serial\n",
         {"--trace", "camera,mqtt"},
         {"[INFO ] wire trace enabled: mqtt,camera\n", "[MQTT] PUB StatusCode 0 (null channel)\n",
          "[INFO ] Entering control loop (type 'exit' to quit)\n"},
         {"[SERIAL]"}},  // the simulated controller would trace TX HOME with serial on
        {"level = debug\n",
         {"--log-level", "error"},
         {"[INFO ] Loaded config: config.ini\n"},  // written before the settings apply
         {"[INFO ] scan grid", "Entering control loop", "Shutting down"}},
        {"level = error\n",
         {"--log-level", "bogus"},
         {"[INFO ] Loaded config: config.ini\n"},
         {"unknown log level", "[INFO ] scan grid"}},  // the warning is below Error
        {"trace = serial\n",
         {"--trace", ""},
         {"wire trace enabled: serial\n", "[SERIAL] TX HOME\n"},
         {}},
        {"trace = serial\n",
         {"--trace", "none"},
         {"[INFO ] scan grid: 56 waypoints\n"},
         {"wire trace enabled", "[SERIAL]"}},
        {"level = loud\ntrace = serial,nope\n",
         {},
         {"[SERIAL] TX HOME\n", "[WARN ] unknown Logging.level 'loud', keeping default\n",
          "[WARN ] unknown trace category in Logging.trace 'serial,nope'\n"},
         {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::writeFile(dir / "config.ini", std::string("[Logging]\n") + c.logging);
        std::vector<std::string> argv{kBinary, "--mock-serial", "--mock-camera", "--no-mqtt",
                                      "--no-tui"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::ChildProcess child(argv, test::isolatedRun(dir.path()));
        // The command gives the serial trace something to show. Without it the rows that forbid
        // `[SERIAL]` could pass merely because nothing was sent.
        child.write("set motorctl HOME\n");
        ASSERT_EQ(test::exitAndWait(child), 0) << c.logging;
        // Standard output comes first and the error output after it, so `shown` lists output lines
        // ahead of warnings even when the warning was printed earlier, as in the last row.
        const std::string all = child.out() + child.err();
        EXPECT_TRUE(test::inOrder(all, c.shown)) << c.logging;
        for (const auto& h : c.hidden)
            EXPECT_EQ(all.find(h), std::string::npos) << c.logging << h << "\n" << all;
    }
}

TEST(OvkaraRunTest, EndOfInputLeavesTheProgramRunningUntilInterrupted) {
    test::TempDir dir;
    test::writeFile(dir / "config.ini", "[General]\nimage_interval = 1\n");
    auto env = test::isolatedRun(dir.path());
    env.pipe_stdin = false;  // standard input is at its end from the start
    test::ChildProcess child({kBinary, "--mock-serial", "--mock-camera", "--no-mqtt", "--no-tui"},
                             env);
    ASSERT_TRUE(child.waitForOut("Entering control loop", 30s)) << child.err();
    EXPECT_FALSE(child.wait(1500ms).has_value()) << "end of input must not end the program";
    child.kill(SIGINT);
    const auto code = child.wait(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 128 + SIGINT) << "an interrupt ends the headless run at once";
}

}  // namespace
}  // namespace ovk
