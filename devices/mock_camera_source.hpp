#pragma once
// A camera that needs no hardware: each trigger synthesises one frame from the wall
// clock and hands it to the frame callback before returning.

#include "core/device_interfaces.hpp"

namespace ovk {

class MockCameraSource : public ICameraSource {
public:
    MockCameraSource(int count, unsigned width, unsigned height);

    void open() override;
    void close() override {}
    void start() override;
    void stop() override {}
    // False, and no frame, while no callback is set.
    bool trigger() override;
    // Must not run while trigger() does.
    void setFrameCallback(frameCallback callback) override;
    int cameraCount() const override { return count; }

private:
    int count;
    unsigned width;
    unsigned height;
    frameCallback frame_callback;
};

}  // namespace ovk
