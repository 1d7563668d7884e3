/*
 * Checks, through a minimal camera, what the device interfaces supply without help from an
 * implementer. MinimalCamera gives the methods it overrides trivial bodies, so a call to
 * setFrameRate through the interface reaches the inherited default. The record test reads freshly
 * declared records whose members nobody has set.
 */
#include "core/device_interfaces.hpp"

#include <gtest/gtest.h>

namespace ovk {
namespace {

class MinimalCamera : public ICameraSource {
public:
    void open() override {}
    void close() override {}
    void start() override {}
    void stop() override {}
    bool trigger() override { return false; }
    void setFrameCallback(frameCallback cb) override { callback = std::move(cb); }
    int cameraCount() const override { return 1; }
    frameCallback callback;
};

TEST(DeviceInterfacesTest, FrameRateDefaultDoesNothing) {
    MinimalCamera cam;
    ICameraSource& source = cam;
    EXPECT_FALSE(source.setFrameRate(5.0));
    EXPECT_EQ(source.cameraCount(), 1);
}

TEST(DeviceInterfacesTest, RecordDefaults) {
    const Frame f;
    EXPECT_TRUE(f.pixels.empty());
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.channels, 0);
    EXPECT_EQ(f.timestamp_ms, 0);
    const ControlUpdate u;
    EXPECT_FALSE(u.has_control_code);
    EXPECT_FALSE(u.has_target_heading);
    EXPECT_EQ(u.control_code, 0);
    EXPECT_TRUE(u.target_heading.empty());
    const CamEvent e;
    EXPECT_EQ(e.hdg, 0);
    EXPECT_EQ(e.t, 0);
}

// Resetting a pointer to the interface reaches Tracked's destructor only because ICameraSource's
// own destructor is virtual; without that the delete would be undefined behaviour.
TEST(DeviceInterfacesTest, DestroyedThroughTheInterface) {
    bool destroyed = false;
    struct Tracked : MinimalCamera {
        explicit Tracked(bool& d) : flag(d) {}
        ~Tracked() override { flag = true; }
        bool& flag;
    };
    std::unique_ptr<ICameraSource> cam = std::make_unique<Tracked>(destroyed);
    cam.reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace ovk
