#include "imaging/jpeg_xl_encoder.hpp"

#include <jxl/encode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/logger.hpp"
#include "core/whole_file.hpp"

namespace ovk {
namespace {

constexpr std::size_t kInitialOutputBytes = 64;

std::nullopt_t failure(const std::string& message) {
    LOG_ERROR << message;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> collectOutput(JxlEncoder* enc) {
    std::vector<std::uint8_t> out(kInitialOutputBytes);
    std::uint8_t* next = out.data();
    std::size_t available = out.size();
    JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &available);
    while (status == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t offset = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + offset;
        available = out.size() - offset;
        status = JxlEncoderProcessOutput(enc, &next, &available);
    }
    if (status != JXL_ENC_SUCCESS) return failure("JxlEncoderProcessOutput failed");
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

// Everything up to the encoded bytes in memory; nothing touches the file system.
std::optional<std::vector<std::uint8_t>> encodeToMemory(const std::uint8_t* pixels, int width,
                                                        int height, int channels, float distance,
                                                        int effort, int threads) {
    // Declared in this order so that the runner is destroyed before the encoder.
    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    if (!encoder) return failure("JxlEncoderCreate failed");
    const JxlThreadParallelRunnerPtr runner =
        JxlThreadParallelRunnerMake(nullptr, static_cast<std::size_t>(std::max(threads, 0)));
    if (!runner) return failure("JxlThreadParallelRunnerCreate failed");

    JxlEncoder* enc = encoder.get();
    if (JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner.get()) !=
        JXL_ENC_SUCCESS) {
        return failure("JxlEncoderSetParallelRunner failed");
    }

    const bool lossless = distance == 0.0f;
    JxlPixelFormat format{};
    format.num_channels = static_cast<std::uint32_t>(channels);
    format.data_type = JXL_TYPE_UINT8;
    format.endianness = JXL_NATIVE_ENDIAN;
    format.align = 0;

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    info.num_color_channels = static_cast<std::uint32_t>(channels);
    info.alpha_bits = 0;
    // libjxl refuses lossless mode on XYB-coded images (the refusal is easy to miss, and
    // the image then comes out lossy), so lossless keeps the original colour profile.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS) {
        return failure("JxlEncoderSetBasicInfo failed");
    }

    JxlColorEncoding color{};
    JxlColorEncodingSetToSRGB(&color, channels <= 2 ? JXL_TRUE : JXL_FALSE);
    if (JxlEncoderSetColorEncoding(enc, &color) != JXL_ENC_SUCCESS) {
        return failure("JxlEncoderSetColorEncoding failed");
    }

    // The settings calls are not checked: a value the library refuses (effort above
    // its range, for one) leaves its default in place and the image is still written.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, effort);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_DECODING_SPEED, 0);
    if (lossless) {
        JxlEncoderSetFrameDistance(settings, 0.0f);
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    } else {
        JxlEncoderSetFrameLossless(settings, JXL_FALSE);
        // libjxl's own range check lets a NaN through, and the encode then dies of it.
        if (JpegXlEncoder::acceptsDistance(distance))
            JxlEncoderSetFrameDistance(settings, distance);
    }

    const std::uint64_t byte_count = static_cast<std::uint64_t>(width) *
                                     static_cast<std::uint64_t>(height) *
                                     static_cast<std::uint64_t>(channels);
    if (JxlEncoderAddImageFrame(settings, &format, pixels, byte_count) != JXL_ENC_SUCCESS) {
        return failure("JxlEncoderAddImageFrame failed");
    }
    JxlEncoderCloseInput(enc);
    return collectOutput(enc);
}

}  // namespace

bool JpegXlEncoder::encodeToFile(const std::string& path, const std::uint8_t* pixels, int width,
                                 int height, int channels, float distance, int effort,
                                 int threads) {
    const auto encoded = encodeToMemory(pixels, width, height, channels, distance, effort, threads);
    if (!encoded) return false;
    const WriteResult written =
        writeWholeFile(path, {reinterpret_cast<const char*>(encoded->data()), encoded->size()});
    if (!written.opened) {
        LOG_ERROR << "Could not open " << path << " for writing";
    } else if (written.error) {
        LOG_ERROR << "Could not write " << path;
    }
    return !written.error;
}

}  // namespace ovk
