/*
 * Turns submitted frames into image files on one worker thread and announces each file written. A
 * frame is queued together with the orientation read at submission; the worker takes entries in
 * order, checks, rotates and saves them, then publishes an event. One mutex guards the queue and
 * changes to the running flag, another the adjustable settings, a third the last event. finish
 * waits until a running worker has emptied the queue, whereas stop may leave queued frames
 * unwritten.
 */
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
    // 2^31 is exact in single precision while the largest int is not, so the upper test uses >=.
    // The lower bound itself fits an int, hence the strict < below.
    if (tenths >= kTwoPow31) return std::numeric_limits<std::int32_t>::max();
    if (tenths < -kTwoPow31) return std::numeric_limits<std::int32_t>::min();
    // 12.39 degrees gives 123 and -12.39 gives -123.
    return static_cast<std::int32_t>(tenths);
}

bool sizeMatches(const Frame& frame) {
    // Tested before the casts, which would turn a negative size into a huge unsigned one. With
    // both positive and at most 3 channels, the product fits 64 bits; 640x480x3 must come with
    // 921600 bytes.
    if (frame.width <= 0 || frame.height <= 0) return false;
    const std::uint64_t expected = static_cast<std::uint64_t>(frame.width) *
                                   static_cast<std::uint64_t>(frame.height) *
                                   static_cast<std::uint64_t>(frame.channels);
    return frame.pixels.size() == expected;
}

// False, with a warning, for a frame that cannot be read as an image.
bool checkFrame(const Frame& frame) {
    if (frame.channels != 1 && frame.channels != 3) {
        LOG_WARN << "Dropping frame with unsupported channel count " << frame.channels;
        return false;
    }
    // Relies on the channel test above, since sizeMatches does not check the sign of the channel
    // count.
    if (!sizeMatches(frame)) {
        LOG_WARN << "Dropping frame with inconsistent size " << frame.width << "x" << frame.height
                 << "x" << frame.channels << " (" << frame.pixels.size() << " bytes)";
        return false;
    }
    return true;
}

// The view assumes rows without padding, which the size check has established, and is valid only
// as long as the frame. The const_cast is there because cv::Mat takes a mutable pointer; the
// rotation only reads its source. A 640x480 frame comes out 480 wide and 640 high.
cv::Mat rotateCounterClockwise(const Frame& frame) {
    // A view over the frame's pixels; the rotation makes the only new image.
    const cv::Mat view(frame.height, frame.width, frame.channels == 1 ? CV_8UC1 : CV_8UC3,
                       const_cast<std::uint8_t*>(frame.pixels.data()));
    cv::Mat rotated;
    cv::rotate(view, rotated, cv::ROTATE_90_COUNTERCLOCKWISE);
    return rotated;
}

// Creates the directory and names the capture's file in it.
std::string prepareFile(const fs::path& dir, std::int64_t timestamp_ms) {
    std::error_code ignored;  // a failure shows when the file is written
    fs::create_directories(dir, ignored);
    return (dir / (std::to_string(timestamp_ms) + ".jxl")).string();
}

bool encodeImage(const cv::Mat& image, const ImagePipeline::Params& settings,
                 const std::string& file) {
    // No row stride is passed, so the image must be continuous in memory, as the freshly allocated
    // rotated one is.
    const bool ok = JpegXlEncoder::encodeToFile(
        file, image.ptr<std::uint8_t>(), image.cols, image.rows, image.channels(),
        static_cast<float>(settings.jxl_distance), settings.jxl_effort, kEncoderThreads);
    if (!ok) LOG_ERROR << "Failed to encode " << file;
    return ok;
}

bool copyDemoImage(const std::string& demo_image, const std::string& file) {
    std::error_code error;
    const std::string bytes = readWholeFile(demo_image, error);
    // Skipped after a failed read, so an unreadable demo image does not leave an empty capture
    // behind.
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

// Destroying a std::thread that is still joinable would terminate the program.
ImagePipeline::~ImagePipeline() { stop(); }

void ImagePipeline::start() {
    {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        if (running) return;
        // Set before the thread exists, because run would return at once if it found the flag
        // false.
        running = true;
    }
    try {
        worker = std::thread([this] { run(); });
    } catch (...) {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        // Rolled back so that a later start can try again.
        running = false;
        throw;
    }
}

void ImagePipeline::stop() {
    {
        // Clearing the flag under the lock keeps it from changing between the worker's test of its
        // wait condition and its going to sleep, when the notification would be lost.
        const std::lock_guard<std::mutex> lock(queue_mutex);
        // The exchange lets a single caller go on to join; a second call returns immediately.
        if (!running.exchange(false)) return;
    }
    queue_cv.notify_all();
    if (worker.joinable()) worker.join();
}

void ImagePipeline::finish() {
    std::unique_lock<std::mutex> lock(queue_mutex);
    // Without a running worker nobody would empty the queue, so there is nothing to wait for.
    if (const std::size_t waiting = queue.size(); running && waiting > 0) {
        lock.unlock();
        LOG_INFO << "Writing " << waiting << " queued frame" << (waiting == 1 ? "" : "s");
        lock.lock();
        // The queue may have emptied while the lock was released for logging; the condition is
        // tested before sleeping, so a signal sent in that gap is not missed. Frames submitted
        // meanwhile prolong the wait.
        emptied_cv.wait(lock, [this] { return queue.empty(); });
    }
    lock.unlock();
    stop();  // waits for the frame in hand
}

void ImagePipeline::submit(const Frame& frame) {
    containErrors([&] {
        // Read now: by the time the file is written the gimbal may have moved on.
        Capture capture{frame, orientation_provider ? orientation_provider() : Orientation{}};
        // Taken after the frame copy and the provider call, so neither holds up the worker.
        const std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(std::move(capture));
    });
    queue_cv.notify_one();
}

std::optional<CamEvent> ImagePipeline::lastEvent() const {
    const std::lock_guard<std::mutex> lock(event_mutex);
    return last_event;
}

// Reads the labels without a lock because no setter changes them. An index outside the list falls
// back to its number, so 7 with three labels gives "cam7".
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

double ImagePipeline::jxlDistance() const { return currentParams().jxl_distance; }

int ImagePipeline::jxlEffort() const { return currentParams().jxl_effort; }

bool ImagePipeline::display() const { return currentParams().display; }

// Copies all settings under one lock, so a frame is never processed with a half-made change.
ImagePipeline::Params ImagePipeline::currentParams() const {
    const std::lock_guard<std::mutex> lock(settings_mutex);
    return params;
}

void ImagePipeline::run() {
    while (running) {
        Capture capture;
        {
            std::unique_lock<std::mutex> lock(queue_mutex);
            queue_cv.wait(lock, [this] { return !queue.empty() || !running; });
            // Woken by stop with nothing queued. If an entry is there, it is still processed
            // before the loop condition ends the thread.
            if (!running && queue.empty()) return;
            capture = std::move(queue.front());
            queue.pop_front();
            // Tells finish that the last entry was taken, not that it was written; the join in
            // stop covers the rest.
            if (queue.empty()) emptied_cv.notify_all();
        }
        containErrors([&] { process(capture.frame, capture.orientation); });
    }
}

void ImagePipeline::process(const Frame& frame, Orientation orientation) {
    if (!checkFrame(frame)) return;
    // One snapshot serves the whole frame, so a setting changed meanwhile applies from the next
    // one.
    const Params settings = currentParams();
    const cv::Mat image = rotateCounterClockwise(frame);
    if (settings.display) preview.show(image);

    const std::string label = labelFor(frame.camera_index);
    const std::string file = prepareFile(fs::path(settings.output_dir) / label, frame.timestamp_ms);
    // In demo mode the file holds the demo image's bytes, while the preview and the event still
    // come from the submitted frame.
    const bool written = settings.demo ? copyDemoImage(settings.demo_image, file)
                                       : encodeImage(image, settings, file);
    // An event is sent only for a file that was written.
    if (!written) return;

    announce({settings.tower_name, label, tenthsOfDegree(orientation.yaw_deg),
              tenthsOfDegree(orientation.pitch_deg), frame.timestamp_ms});
    LOG_DEBUG << "Saved " << file << " (" << image.cols << "x" << image.rows << ")";
}

void ImagePipeline::announce(const CamEvent& event) {
    // Published before the lock is taken, so a slow channel does not block lastEvent. If
    // publishing throws, the previous event stays and containErrors logs the failure.
    channel.publishCamEvent(event);
    const std::lock_guard<std::mutex> lock(event_mutex);
    last_event = event;
}

}  // namespace ovk
