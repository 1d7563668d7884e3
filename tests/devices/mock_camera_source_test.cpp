/*
 * Tests the simulated camera, which needs no hardware: trigger() builds a frame and passes it to
 * the registered callback before it returns, so no test has to wait. Pixel values are derived from
 * the frame's timestamp, which lets a test recompute the whole image. A LogRecorder collects the
 * log output, where trace lines appear once their category is enabled.
 */
#include "devices/mock_camera_source.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/environment.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

TEST(MockCameraSourceTest, NoCallbackNoFrameNoTrace) {
    test::LogRecorder log;
    // With every category on, an empty log shows that nothing was traced, not that it was filtered
    // out.
    Logger::enableCategory(LogCat::All);
    MockCameraSource cam(1, 640, 480);
    EXPECT_FALSE(cam.trigger());
    EXPECT_TRUE(log.messages().empty());
}

TEST(MockCameraSourceTest, FrameFollowsTheCaptureTime) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Camera);
    MockCameraSource cam(1, 640, 480);
    std::vector<Frame> frames;
    // Stores a copy, so the frame can be examined after the callback has returned.
    cam.setFrameCallback([&frames](const Frame& f) { frames.push_back(f); });

    // The clock is read on both sides of the call, as the exact capture time cannot be known in
    // advance.
    const std::int64_t before = wallClockMs();
    ASSERT_TRUE(cam.trigger());
    const std::int64_t after = wallClockMs();
    ASSERT_EQ(frames.size(), 1u);
    const Frame& f = frames[0];
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.channels, 3);
    EXPECT_EQ(f.camera_index, 0);
    EXPECT_GE(f.timestamp_ms, before);
    EXPECT_LE(f.timestamp_ms, after);
    // 640 * 480 pixels with 3 bytes each; the accesses below rely on this size.
    ASSERT_EQ(f.pixels.size(), 921600u);

    const std::int64_t t = f.timestamp_ms;
    // Pixels lie row by row with their three channels side by side. The first channel grows with
    // x, the second with y, and the third is the same across the image.
    auto sample = [&f](int x, int y, int c) { return f.pixels[(y * 640 + x) * 3 + c]; };
    EXPECT_EQ(sample(0, 0, 0), t % 256);
    EXPECT_EQ(sample(0, 0, 1), t % 256);
    EXPECT_EQ(sample(0, 0, 2), t % 256);
    EXPECT_EQ(sample(1, 0, 0), (t + 1) % 256);
    EXPECT_EQ(sample(0, 1, 1), (t + 1) % 256);
    // Past column 255 the value wraps around: an offset of 300 has the same effect as 44.
    EXPECT_EQ(sample(300, 0, 0), (t + 300) % 256);
    // Mismatches are counted and checked once, so a broken pattern gives one failure message
    // instead of hundreds of thousands.
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            wrong += sample(x, y, 0) != (t + x) % 256;
            wrong += sample(x, y, 1) != (t + y) % 256;
            wrong += sample(x, y, 2) != t % 256;
        }
    }
    EXPECT_EQ(wrong, 0);

    EXPECT_EQ(log.messages(), (std::vector<std::string>{"TX trigger cam0 (mock)",
                                                        "RX frame cam0 640x480 921600B (mock)"}));
    EXPECT_EQ(log.entries().at(0).tag, "CAMERA");
}

TEST(MockCameraSourceTest, EmptyFrameIsStillDelivered) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Camera);
    // A width of 0 gives 0 * 480 * 3 = 0 bytes. The callback still runs and trigger() still
    // reports success.
    MockCameraSource cam(1, 0, 480);
    std::optional<Frame> got;
    cam.setFrameCallback([&got](const Frame& f) { got = f; });
    EXPECT_TRUE(cam.trigger());
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->pixels.empty());
    EXPECT_TRUE(log.has("RX frame cam0 0x480 0B (mock)"));
}

TEST(MockCameraSourceTest, LifecycleOnlyLogsAndTriggerWorksThroughout) {
    test::LogRecorder log;
    // Three cameras are announced, yet each frame carries index 0.
    MockCameraSource cam(3, 4, 2);
    int frames = 0;
    cam.setFrameCallback([&frames](const Frame& f) {
        EXPECT_EQ(f.camera_index, 0);
        ++frames;
    });
    EXPECT_EQ(cam.cameraCount(), 3);
    EXPECT_FALSE(cam.setFrameRate(5.0));
    EXPECT_TRUE(cam.trigger());  // before open
    cam.open();
    cam.start();
    cam.stop();
    cam.close();
    EXPECT_TRUE(cam.trigger());  // after close
    EXPECT_EQ(frames, 2);
    // stop() and close() add no message. The two triggers leave no trace either, as this test does
    // not enable the camera category.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"[mock] camera opened (3)",
                                                        "[mock] camera acquisition started"}));
    EXPECT_EQ(log.entries().at(0).level, LogLevel::Info);
}

TEST(MockCameraSourceTest, SettingACallbackReleasesThePreviousOne) {
    MockCameraSource cam(1, 2, 2);
    auto token = std::make_shared<int>(0);
    int first = 0;
    int second = 0;
    cam.setFrameCallback([token, &first](const Frame&) { ++first; });
    // One reference is held by the test and one by the stored callback. When the count falls back
    // to 1 below, the old callback has been destroyed along with everything it captured.
    EXPECT_EQ(token.use_count(), 2);
    cam.setFrameCallback([&second](const Frame&) { ++second; });
    EXPECT_EQ(token.use_count(), 1);
    cam.trigger();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace ovk
