#pragma once
// Writes one 8-bit grey or RGB image to a JPEG XL file. Stateless: every call makes
// and destroys its own encoder and thread pool, so calls may run on several threads.

#include <cstdint>
#include <string>

namespace ovk {

class JpegXlEncoder {
public:
    JpegXlEncoder() = delete;

    // What libjxl can use.
    static constexpr double kMaxDistance = 25.0;
    static constexpr int kMinEffort = 1;
    static constexpr int kMaxEffort = 9;
    static constexpr bool acceptsDistance(double distance) {
        return distance >= 0.0 && distance <= kMaxDistance;
    }

    // pixels: width x height x channels bytes, rows packed, samples of a pixel adjacent.
    // channels: 1 (grey) or 3 (RGB). distance 0 codes losslessly. A distance or effort outside
    // its range leaves libjxl's default in place: the image is still written. threads is the size
    // of the pool made for this call.
    // True when path holds the complete image. The bytes go to a temporary file beside
    // path that replaces path only once whole, so a failure leaves no partial image and
    // an earlier file at path intact. Every failure is logged as one error line.
    static bool encodeToFile(const std::string& path, const std::uint8_t* pixels, int width,
                             int height, int channels, float distance, int effort, int threads);
};

}  // namespace ovk
