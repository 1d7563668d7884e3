/*
 * Builds a moving colour gradient in memory for each trigger, in place of a picture from hardware.
 * The callback must be set first; it runs inside trigger, on the caller's thread, with a frame
 * local to that call. Opening and starting only log, so trigger does not depend on them.
 */
#include "devices/mock_camera_source.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/environment.hpp"
#include "core/logger.hpp"

namespace ovk {
namespace {

// Must equal the number of samples the pixel loop writes, or the loop would miss the buffer's end.
constexpr int kMockChannels = 3;

}  // namespace

MockCameraSource::MockCameraSource(int camera_count, unsigned frame_width, unsigned frame_height)
    : count(camera_count), width(frame_width), height(frame_height) {}

void MockCameraSource::open() { LOG_INFO << "[mock] camera opened (" << count << ")"; }

void MockCameraSource::start() { LOG_INFO << "[mock] camera acquisition started"; }

void MockCameraSource::setFrameCallback(frameCallback callback) {
    frame_callback = std::move(callback);
}

bool MockCameraSource::trigger() {
    if (!frame_callback) return false;
    LOG_TRACE_CAT(LogCat::Camera) << "TX trigger cam0 (mock)";
    const std::int64_t t = wallClockMs();

    Frame frame;
    frame.width = static_cast<std::int32_t>(width);
    frame.height = static_cast<std::int32_t>(height);
    frame.channels = kMockChannels;
    frame.timestamp_ms = t;
    frame.camera_index = 0;
    // Widening the first factor makes the whole product a size_t, not an unsigned that could wrap
    // sooner.
    frame.pixels.resize(std::size_t{width} * height * kMockChannels);
    // Each sample is its sum modulo 256; the cast to 8 bits does exactly that.
    std::uint8_t* p = frame.pixels.data();
    // If t is 250 modulo 256, the pixel at x 10, y 0 becomes 4, 250, 250.
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            *p++ = static_cast<std::uint8_t>(t + x);
            *p++ = static_cast<std::uint8_t>(t + y);
            *p++ = static_cast<std::uint8_t>(t);
        }
    }

    LOG_TRACE_CAT(LogCat::Camera) << "RX frame cam0 " << width << "x" << height << " "
                                  << frame.pixels.size() << "B (mock)";
    frame_callback(frame);
    return true;
}

}  // namespace ovk
