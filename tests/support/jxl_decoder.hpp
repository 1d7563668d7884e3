#pragma once
// Reads back what the encoder wrote, through the real libjxl decoder.

#include <jxl/color_encoding.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ovk::test {

struct DecodedImage {
    bool ok = false;
    std::string error;  // why decoding failed, when it did
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t color_channels = 0;
    JxlColorEncoding color{};          // as the file declares it
    std::vector<std::uint8_t> pixels;  // 8-bit, color_channels samples a pixel, rows packed
};

// Decodes a whole file; a truncated or damaged file gives ok false.
DecodedImage decodeJxlFile(const std::filesystem::path& path);

}  // namespace ovk::test
