#include "imaging/image_pipeline.hpp"

#include <cmath>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <limits>
#include <opencv2/core.hpp>
#include <utility>

#include "core/logger.hpp"
#include "core/whole_file.hpp"
#include "imaging/jpeg_xl_encoder.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;

constexpr int kEncoderThreads = 3;

// Tenths of a degree, the product formed in single precision and truncated toward zero.
// An angle that is not a number gives 0 and one beyond the int range the nearest bound,
// where a plain conversion would be undefined.
std::int32_t tenthsOfDegree(float degrees) {
    const float tenths = degrees * 10.0f;
    constexpr float kTwoPow31 = 2147483648.0f;
    if (std::isnan(tenths)) return 0;
    if (tenths >= kTwoPow31) return std::numeric_limits<std::int32_t>::max();
    if (tenths < -kTwoPow31) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(tenths);
}

bool sizeMatches(const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0) return false;
    const std::uint64_t expected = static_cast<std::uint64_t>(frame.width) *
                                   static_cast<std::uint64_t>(frame.height) *
                                   static_cast<std::uint64_t>(frame.channels);
    return frame.pixels.size() == expected;
}

bool copyDemoImage(const std::string& demo_image, const std::string& file) {
    std::error_code error;
    const std::string bytes = readWholeFile(demo_image, error);
    if (!error) error = writeWholeFile(file, bytes).error;
    if (error) LOG_ERROR << "Demo copy failed: " << error.message();
    return !error;
}

// One bad frame must not end the capture: whatever it raises is logged and the frame dropped.
void containErrors(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        LOG_ERROR << "Frame processing failed: " << e.what();
    } catch (...) {
        LOG_ERROR << "Frame processing failed: unknown error";
    }
}

}  // namespace

ImagePipeline::ImagePipeline(IControlChannel& control_channel, orientationProvider provider,
                             Params settings)
    : channel(control_channel),
      orientation_provider(std::move(provider)),
      params(std::move(settings)) {}

ImagePipeline::~ImagePipeline() { stop(); }

void ImagePipeline::start() {
    {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        if (running) return;
        running = true;
    }
    try {
        worker = std::thread([this] { run(); });
    } catch (...) {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        running = false;
        throw;
    }
}

void ImagePipeline::stop() {
    bool was_running = false;
    {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        was_running = running;
        running = false;
    }
    if (!was_running) return;
    queue_cv.notify_all();
    if (worker.joinable()) worker.join();
}

void ImagePipeline::finish() {
    std::unique_lock<std::mutex> lock(queue_mutex);
    if (const std::size_t waiting = queue.size(); running && waiting > 0) {
        lock.unlock();
        LOG_INFO << "Writing " << waiting << " queued frame" << (waiting == 1 ? "" : "s");
        lock.lock();
        emptied_cv.wait(lock, [this] { return queue.empty(); });
    }
    lock.unlock();
    stop();  // waits for the frame in hand
}

void ImagePipeline::submit(const Frame& frame) {
    containErrors([&] {
        // Read now: by the time the file is written the gimbal may have moved on.
        Capture capture{frame, orientation_provider ? orientation_provider() : Orientation{}};
        const std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(std::move(capture));
    });
    queue_cv.notify_one();
}

std::optional<CamEvent> ImagePipeline::lastEvent() const {
    const std::lock_guard<std::mutex> lock(event_mutex);
    return last_event;
}

std::string ImagePipeline::labelFor(int camera_index) const {
    if (camera_index >= 0 && static_cast<std::size_t>(camera_index) < params.camera_labels.size()) {
        return params.camera_labels[static_cast<std::size_t>(camera_index)];
    }
    return "cam" + std::to_string(camera_index);
}

void ImagePipeline::setJxlDistance(double distance) {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    params.jxl_distance = distance;
}

void ImagePipeline::setJxlEffort(int effort) {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    params.jxl_effort = effort;
}

void ImagePipeline::setDisplay(bool on) {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    params.display = on;
}

double ImagePipeline::jxlDistance() const {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    return params.jxl_distance;
}

int ImagePipeline::jxlEffort() const {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    return params.jxl_effort;
}

bool ImagePipeline::display() const {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    return params.display;
}

void ImagePipeline::run() {
    while (running) {
        Capture capture;
        {
            std::unique_lock<std::mutex> lock(queue_mutex);
            queue_cv.wait(lock, [this] { return !queue.empty() || !running; });
            if (!running && queue.empty()) return;
            capture = std::move(queue.front());
            queue.pop_front();
            if (queue.empty()) emptied_cv.notify_all();
        }
        containErrors([&] { process(capture.frame, capture.orientation); });
    }
}

void ImagePipeline::process(const Frame& frame, Orientation orientation) {
    if (frame.channels != 1 && frame.channels != 3) {
        LOG_WARN << "Dropping frame with unsupported channel count " << frame.channels;
        return;
    }
    if (!sizeMatches(frame)) {
        LOG_WARN << "Dropping frame with inconsistent size " << frame.width << "x" << frame.height
                 << "x" << frame.channels << " (" << frame.pixels.size() << " bytes)";
        return;
    }

    double distance = 0.0;
    int effort = 0;
    bool display = false;
    {
        const std::lock_guard<std::mutex> lock(settings_mutex);
        distance = params.jxl_distance;
        effort = params.jxl_effort;
        display = params.display;
    }

    // A view over the frame's pixels; the rotation makes the only new image.
    const cv::Mat view(frame.height, frame.width, frame.channels == 1 ? CV_8UC1 : CV_8UC3,
                       const_cast<std::uint8_t*>(frame.pixels.data()));
    cv::Mat rotated;
    cv::rotate(view, rotated, cv::ROTATE_90_COUNTERCLOCKWISE);

    if (display) preview.show(rotated);

    const std::string label = labelFor(frame.camera_index);
    const fs::path dir = fs::path(params.output_dir) / label;
    std::error_code ignored;  // a failure shows when the file is written
    fs::create_directories(dir, ignored);
    const std::string file = (dir / (std::to_string(frame.timestamp_ms) + ".jxl")).string();

    if (params.demo) {
        if (!copyDemoImage(params.demo_image, file)) return;
    } else if (!JpegXlEncoder::encodeToFile(
                   file, rotated.ptr<std::uint8_t>(), rotated.cols, rotated.rows, frame.channels,
                   static_cast<float>(distance), effort, kEncoderThreads)) {
        LOG_ERROR << "Failed to encode " << file;
        return;
    }

    CamEvent event;
    event.tower = params.tower_name;
    event.cam = label;
    event.hdg = tenthsOfDegree(orientation.yaw_deg);
    event.pitch = tenthsOfDegree(orientation.pitch_deg);
    event.t = frame.timestamp_ms;
    channel.publishCamEvent(event);
    {
        const std::lock_guard<std::mutex> lock(event_mutex);
        last_event = event;
    }
    LOG_DEBUG << "Saved " << file << " (" << rotated.cols << "x" << rotated.rows << ")";
}

}  // namespace ovk
