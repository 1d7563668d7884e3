// The preview window of the built program, on real X servers (Xvfb) that work, refuse, go away or
// fall silent. Whatever the display does, capture goes on and "exit" gives code 0.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

#include "tests/support/e2e.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::eventually;

class XServer {
public:
    explicit XServer(const std::string& auth_file = "/dev/null")
        : process({"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-auth", auth_file}) {
        EXPECT_TRUE(process.waitForOut("\n", 60s)) << process.err();
        display = ":" + std::to_string(std::atoi(process.out().c_str()));
    }
    ~XServer() {  // ended in order, so that it removes its socket
        process.kill(SIGTERM);
        process.kill(SIGCONT);
        process.wait(30s);
    }

    int visibleWindows() const {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        int visible = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const auto asked = xcb_get_window_attributes(c, xcb_query_tree_children(tree)[i]);
            auto* window = xcb_get_window_attributes_reply(c, asked, nullptr);
            visible += window != nullptr && window->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(window);
        }
        std::free(tree);
        xcb_disconnect(c);
        return visible;
    }

    test::ChildProcess process;
    std::string display;
};

// The program capturing on the simulated devices, with the given display variables.
class CaptureRun {
public:
    explicit CaptureRun(const std::string& display, const std::string& wayland_display = "")
        : child({OVK_BINARY, "--mock-serial", "--mock-camera", "--no-mqtt", "--trace", "camera"},
                options(display, wayland_display)) {
        type("start\nset fps 20");
    }

    void type(const std::string& lines) { child.write(lines + "\n"); }

    // Types the command, takes some frames after it, and waits until every frame is written.
    void captureAfter(const std::string& command) {
        const auto frames = [&] { return test::countOf(child.out(), "RX frame"); };
        type(command + "\nstart");
        const std::size_t start = ++starts;
        ASSERT_TRUE(
            eventually([&] { return test::countOf(child.out(), "Capture started") == start; }));
        const std::size_t wanted = frames() + 2;
        ASSERT_TRUE(eventually([&] { return frames() >= wanted; })) << child.err();
        type("stop");
        ASSERT_TRUE(eventually([&] {
            return test::countOf(child.out(), "Capture stopped") == start - 1 &&
                   test::imagesIn(dir / "RGB").size() == frames();
        })) << child.err();
    }

    void expectCleanExit(const std::string& warning) {
        EXPECT_EQ(test::exitAndWait(child), 0) << child.err();
        EXPECT_EQ(test::countOf(child.err(), "[WARN ] "), warning.empty() ? 0u : 1u) << child.err();
        if (warning.empty()) return;
        EXPECT_TRUE(test::contains(child.err(), "Preview unavailable: " + warning + "\n"))
            << child.err();
    }

private:
    test::ChildOptions options(const std::string& display, const std::string& wayland_display) {
        test::writeFile(dir / "config.ini", "[Paths]\noutput_dir = .\n");
        test::ChildOptions o = test::isolatedRun(dir.path());
        o.env["DISPLAY"] = display;
        o.env["WAYLAND_DISPLAY"] = wayland_display;
        // The desktop libraries need suppressions, and libxkbcommon's bounded strndup of an
        // unterminated name trips the strict string checks that the other tests run with.
        o.env["ASAN_OPTIONS"] = "detect_stack_use_after_return=1";
        o.env["LSAN_OPTIONS"] = "suppressions='" OVK_SOURCE_DIR "/tests/app/preview_lsan.supp'";
        o.env["TSAN_OPTIONS"] =
            "halt_on_error=1:suppressions='" OVK_SOURCE_DIR "/tests/app/preview_tsan.supp'";
        return o;
    }

    test::TempDir dir;
    test::ChildProcess child;
    std::size_t starts = 1;
};

TEST(OvkaraPreviewTest, WindowOpensOnDemandAndStaysOpen) {
    XServer x;
    CaptureRun run(x.display);
    run.captureAfter("");
    EXPECT_EQ(x.visibleWindows(), 0);
    run.captureAfter("set camera display 1");
    EXPECT_TRUE(eventually([&] { return x.visibleWindows() == 1; }));
    run.captureAfter("set camera display");
    EXPECT_EQ(x.visibleWindows(), 1);
    run.expectCleanExit("");
}

// Each of these used to reach the window library, which aborts when it cannot connect.
TEST(OvkaraPreviewTest, UnusableDisplayIsOneWarning) {
    test::TempDir dir;
    test::writeFile(dir / "auth",
                    "\xff\xff\0\0\0\0\0\x12MIT-MAGIC-COOKIE-1\0\x10not-the-programs"s);
    const XServer refusing((dir / "auth").string());
    const XServer working;
    for (const std::string& display :
         {refusing.display, working.display + ".7", "nonsense"s, ":x"s}) {
        SCOPED_TRACE(display);
        CaptureRun run(display);
        run.captureAfter("set camera display 1");
        run.expectCleanExit("cannot connect to display " + display);
    }
    CaptureRun run("", "wayland-gone");
    run.captureAfter("set camera display 1");
    run.expectCleanExit("no X display (DISPLAY is not set)");
}

// A server that went away used to end the program with code 1. At this rate the loss falls now
// between two window calls and now into one.
TEST(OvkaraPreviewTest, DisplayLostWhileTheWindowIsOpenIsOneWarning) {
    for (int round = 0; round < 4; ++round) {
        XServer x;
        CaptureRun run(x.display);
        run.type("set camera display 1\nset fps 50");
        ASSERT_TRUE(eventually([&] { return x.visibleWindows() == 1; }));
        x.process.kill(SIGTERM);
        x.process.wait(30s);
        run.captureAfter("set fps 20");
        run.expectCleanExit("cannot connect to display " + x.display);
    }
}

// A remote login whose network is gone: the connection stays open and nothing answers.
TEST(OvkaraPreviewTest, SilentDisplayIsGivenUp) {
    XServer x;
    CaptureRun run(x.display);
    run.captureAfter("set camera display 1");
    x.process.kill(SIGSTOP);
    run.captureAfter("");
    run.expectCleanExit("cannot connect to display " + x.display);
}

}  // namespace
}  // namespace ovk
