#include "imaging/jpeg_xl_encoder.hpp"

#include <fcntl.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "core/logger.hpp"

namespace ovk {
namespace {

constexpr std::size_t kInitialOutputBytes = 64;
// Attempts at a fresh temporary name before giving up (a stale one from an earlier
// process with the same id may be in the way).
constexpr int kTemporaryNameAttempts = 16;

struct EncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

std::nullopt_t failure(const std::string& message) {
    LOG_ERROR << message;
    return std::nullopt;
}

// Everything up to the encoded bytes in memory; nothing touches the file system.
std::optional<std::vector<std::uint8_t>> encodeToMemory(const std::uint8_t* pixels, int width,
                                                        int height, int channels, float distance,
                                                        int effort, int threads) {
    // Declared in this order so that the runner is destroyed before the encoder.
    const std::unique_ptr<JxlEncoder, EncoderDeleter> encoder(JxlEncoderCreate(nullptr));
    if (!encoder) return failure("JxlEncoderCreate failed");
    const std::unique_ptr<void, RunnerDeleter> runner(JxlThreadParallelRunnerCreate(
        nullptr, static_cast<std::size_t>(threads < 0 ? 0 : threads)));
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
        JxlEncoderSetFrameDistance(settings, distance);
    }

    const std::uint64_t byte_count = static_cast<std::uint64_t>(width) *
                                     static_cast<std::uint64_t>(height) *
                                     static_cast<std::uint64_t>(channels);
    if (JxlEncoderAddImageFrame(settings, &format, pixels, byte_count) != JXL_ENC_SUCCESS) {
        return failure("JxlEncoderAddImageFrame failed");
    }
    JxlEncoderCloseInput(enc);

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

// Opens a new file beside path under a name of its own, so that concurrent writers of
// one path never share it and no reader takes it for an image. -1 when none can be made.
int openTemporaryBeside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = path + ".part-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The image appears at path complete or not at all. The data is flushed to the device
// before the rename, so that after a power cut the name never points at a short file.
bool writeFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary;
    const int fd = openTemporaryBeside(path, temporary);
    if (fd < 0) {
        LOG_ERROR << "Could not open " << path << " for writing";
        return false;
    }
    bool ok = writeAll(fd, bytes);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        LOG_ERROR << "Could not write " << path;
        return false;
    }
    return true;
}

}  // namespace

bool JpegXlEncoder::encodeToFile(const std::string& path, const std::uint8_t* pixels, int width,
                                 int height, int channels, float distance, int effort,
                                 int threads) {
    const auto encoded = encodeToMemory(pixels, width, height, channels, distance, effort, threads);
    return encoded && writeFileWhole(path, *encoded);
}

}  // namespace ovk
