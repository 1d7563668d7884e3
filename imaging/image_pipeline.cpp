#include "imaging/image_pipeline.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>

#include "core/logger.hpp"
#include "imaging/jpeg_xl_encoder.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;

constexpr int kEncoderThreads = 3;
constexpr int kPreviewWaitMs = 10;
constexpr int kPreviewScaleDivisor = 4;
constexpr const char* kPreviewWindow = "Display Image";

constexpr int kDisplayProbeTimeoutMs = 1000;
constexpr int kX11FirstTcpPort = 6000;

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool connectWithin(int fd, const sockaddr* address, socklen_t length) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kDisplayProbeTimeoutMs) != 1) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool unixSocketAccepts(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL byte
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = connectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    return ok;
}

bool tcpAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        ok = connectWithin(fd, a->ai_addr, a->ai_addrlen);
        ::close(fd);
    }
    freeaddrinfo(found);
    return ok;
}

// The window library aborts the whole process when its X server cannot be reached (a
// DISPLAY left over from a closed remote session, say), so the server is asked first:
// "[host]:number[.screen]" is a local socket without a host and TCP 6000 + number with
// one. A form this does not know is left to the window library.
bool xDisplayReachable(const std::string& display) {
    const auto colon = display.rfind(':');
    if (colon == std::string::npos || display.find('/') != std::string::npos) return true;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 5) {
        return true;
    }
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        return unixSocketAccepts(path, true) || unixSocketAccepts(path, false);
    }
    return tcpAccepts(host, kX11FirstTcpPort + std::stoi(number));
}

// Why no preview can be shown, or empty text when one can.
std::string previewObstacle() {
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) {
        return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    if (envSet("DISPLAY") && !xDisplayReachable(std::getenv("DISPLAY"))) {
        return std::string("cannot connect to display ") + std::getenv("DISPLAY");
    }
    return {};
}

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

void showPreview(const cv::Mat& image) {
    cv::namedWindow(kPreviewWindow, cv::WINDOW_NORMAL);
    cv::resizeWindow(kPreviewWindow, image.cols / kPreviewScaleDivisor,
                     image.rows / kPreviewScaleDivisor);
    cv::imshow(kPreviewWindow, image);
    cv::waitKey(kPreviewWaitMs);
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

void ImagePipeline::submit(const Frame& frame) {
    {
        const std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(frame);
    }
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
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(queue_mutex);
            queue_cv.wait(lock, [this] { return !queue.empty() || !running; });
            if (!running && queue.empty()) return;
            frame = std::move(queue.front());
            queue.pop_front();
        }
        processContained(frame);
    }
}

// One bad frame must not end the capture: whatever it raises is logged and the frame
// dropped, and the worker goes on with the next one.
void ImagePipeline::processContained(const Frame& frame) {
    try {
        process(frame);
    } catch (const std::exception& e) {
        LOG_ERROR << "Frame processing failed: " << e.what();
    } catch (...) {
        LOG_ERROR << "Frame processing failed: unknown error";
    }
}

void ImagePipeline::process(const Frame& frame) {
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

    if (display) {
        // Asked once, on the first frame that wants a preview.
        if (!preview_obstacle) preview_obstacle = previewObstacle();
        if (preview_obstacle->empty()) {
            showPreview(rotated);
        } else if (!preview_warned) {
            preview_warned = true;
            LOG_WARN << "Preview unavailable: " << *preview_obstacle;
        }
    }

    const std::string label = labelFor(frame.camera_index);
    const fs::path dir = fs::path(params.output_dir) / label;
    std::error_code ignored;  // a failure shows when the file is written
    fs::create_directories(dir, ignored);
    const std::string file = (dir / (std::to_string(frame.timestamp_ms) + ".jxl")).string();

    if (params.demo) {
        std::error_code ec;
        fs::copy_file(params.demo_image, file, fs::copy_options::overwrite_existing, ec);
        if (ec) LOG_ERROR << "Demo copy failed: " << ec.message();
    } else if (!JpegXlEncoder::encodeToFile(
                   file, rotated.ptr<std::uint8_t>(), rotated.cols, rotated.rows, frame.channels,
                   static_cast<float>(distance), effort, kEncoderThreads)) {
        LOG_ERROR << "Failed to encode " << file;
        return;
    }

    const Orientation orientation = orientation_provider ? orientation_provider() : Orientation{};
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
