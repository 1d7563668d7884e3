// The cost of saving one simulated capture, side by side: a plain libjxl encode into
// memory, JpegXlEncoder::encodeToFile, and the pipeline's whole processing of a frame
// (queue, rotation, file, event). The last over the first is the pipeline's overhead.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N on a
// noisy machine; all figures are wall-clock time, since the work runs on other threads.
// The two bare encodes run their loop on a thread of their own, as the pipeline's
// worker does: the allocator treats the main thread's arena differently (it hands large
// blocks back to the system at once), which alone moves an encode by a third.

#include <benchmark/benchmark.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <stdlib.h>

#include <opencv2/core.hpp>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/image_pipeline.hpp"
#include "imaging/jpeg_xl_encoder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kChannels = 3;
constexpr float kDistance = 2.0f;
constexpr int kEffort = 3;
constexpr int kThreads = 3;
constexpr std::int64_t kCaptureMs = 1700000000123;

// The simulated camera's frame for capture time t.
ovk::Frame simulatedFrame(std::int64_t t) {
    ovk::Frame frame;
    frame.width = kFrameWidth;
    frame.height = kFrameHeight;
    frame.channels = kChannels;
    frame.timestamp_ms = t;
    frame.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * kChannels);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>((t + x) % 256);
            p[1] = static_cast<std::uint8_t>((t + y) % 256);
            p[2] = static_cast<std::uint8_t>(t % 256);
        }
    }
    return frame;
}

// 480 x 640, as the pipeline hands it to the encoder.
std::vector<std::uint8_t> rotatedPixels(const ovk::Frame& frame) {
    const cv::Mat view(frame.height, frame.width, CV_8UC3,
                       const_cast<std::uint8_t*>(frame.pixels.data()));
    cv::Mat rotated;
    cv::rotate(view, rotated, cv::ROTATE_90_COUNTERCLOCKWISE);
    return {rotated.datastart, rotated.dataend};
}

class BenchDir {
public:
    BenchDir() {
        char name[] = "/tmp/ovk-bench-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
        location = name;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(location, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const fs::path& path() const { return location; }

private:
    fs::path location;
};

template <typename Body>
void loopOnOwnThread(benchmark::State& state, Body body) {
    std::thread runner([&] {
        for (auto _ : state) {
            if (!body()) break;
        }
    });
    runner.join();
}

// What an application without the pipeline would write: libjxl straight into memory.
std::size_t plainEncode(const std::vector<std::uint8_t>& pixels, int width, int height) {
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    void* runner = JxlThreadParallelRunnerCreate(nullptr, kThreads);
    JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    info.num_color_channels = kChannels;
    JxlEncoderSetBasicInfo(enc, &info);
    JxlColorEncoding color{};
    JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
    JxlEncoderSetColorEncoding(enc, &color);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, kEffort);
    JxlEncoderSetFrameDistance(settings, kDistance);
    const JxlPixelFormat format{kChannels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size());
    JxlEncoderCloseInput(enc);
    std::vector<std::uint8_t> out(1 << 16);
    std::uint8_t* next = out.data();
    std::size_t available = out.size();
    while (JxlEncoderProcessOutput(enc, &next, &available) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t offset = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + offset;
        available = out.size() - offset;
    }
    JxlThreadParallelRunnerDestroy(runner);
    JxlEncoderDestroy(enc);
    return static_cast<std::size_t>(next - out.data());
}

void BM_PlainLibjxlEncodeToMemory(benchmark::State& state) {
    const auto pixels = rotatedPixels(simulatedFrame(kCaptureMs));
    std::size_t bytes = 0;
    loopOnOwnThread(state, [&] {
        bytes = plainEncode(pixels, kFrameHeight, kFrameWidth);
        benchmark::DoNotOptimize(bytes);
        return true;
    });
    state.counters["encoded_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlainLibjxlEncodeToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeToFile(benchmark::State& state) {
    const BenchDir dir;
    const std::string path = (dir.path() / "bench.jxl").string();
    const auto pixels = rotatedPixels(simulatedFrame(kCaptureMs));
    loopOnOwnThread(state, [&] {
        if (ovk::JpegXlEncoder::encodeToFile(path, pixels.data(), kFrameHeight, kFrameWidth,
                                             kChannels, kDistance, kEffort, kThreads)) {
            return true;
        }
        state.SkipWithError("encodeToFile failed");
        return false;
    });
    state.counters["encoded_bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_EncodeToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

class SignallingChannel : public ovk::IControlChannel {
public:
    bool connect() override { return true; }
    void disconnect() override {}
    bool connected() const override { return true; }
    void publishStatus(int) override {}
    void publishCamEvent(const ovk::CamEvent&) override {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++published;
        }
        changed.notify_one();
    }
    ovk::ControlUpdate poll() override { return {}; }
    void waitFor(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return published >= n; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t published = 0;
};

// One frame at a time through submit() to its announcement, with the default settings.
void BM_PipelineProcessFrame(benchmark::State& state) {
    const BenchDir dir;
    SignallingChannel channel;
    ovk::ImagePipeline::Params params;
    params.output_dir = dir.path().string();
    ovk::ImagePipeline pipeline(
        channel,
        [] {
            return ovk::Orientation{12.3f, -4.5f};
        },
        params);
    pipeline.start();
    const ovk::Frame frame = simulatedFrame(kCaptureMs);
    std::size_t done = 0;
    for (auto _ : state) {
        pipeline.submit(frame);
        channel.waitFor(++done);
    }
    pipeline.stop();
}
BENCHMARK(BM_PipelineProcessFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
