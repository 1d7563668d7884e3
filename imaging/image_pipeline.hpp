#pragma once
// Turns camera frames into image files and capture announcements. Frames are queued by
// submit() and handled one at a time, in arrival order, on the pipeline's own worker
// thread: rotated 90 degrees counter-clockwise, optionally previewed, written as JPEG XL
// under <output_dir>/<camera label>/<capture time in ms>.jxl (or, in demo mode, a copy of
// the demo file), then announced on the control channel with the gimbal's orientation.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/device_interfaces.hpp"

namespace ovk {

// The gimbal's angles when an event is built.
struct Orientation {
    float yaw_deg = 0.0f;
    float pitch_deg = 0.0f;
};

// Called on the worker thread once per published event; may be empty (angles 0).
using orientationProvider = std::function<Orientation()>;

class ImagePipeline {
public:
    struct Params {
        std::string output_dir;
        std::vector<std::string> camera_labels{"RGB", "ACR", "NIR"};
        std::string tower_name;
        double jxl_distance = 2.0;  // 0 codes losslessly
        int jxl_effort = 3;
        bool demo = false;                          // copy demo_image instead of encoding
        std::string demo_image = "test_smoke.jxl";  // relative to the working directory
        bool display = false;                       // preview window
    };

    // The channel must outlive the pipeline. Starts no thread.
    ImagePipeline(IControlChannel& control_channel, orientationProvider provider, Params settings);
    ~ImagePipeline();  // stops; frames still queued are discarded
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;

    void start();  // no effect when running
    // Ends the worker after the frame in hand (and at most one more it already waited
    // for); frames still queued stay queued until a later start(). Safe to repeat.
    void stop();
    // Queues a copy and returns at once; accepted in any state.
    void submit(const Frame& frame);

    std::optional<CamEvent> lastEvent() const;
    // The configured label, or "cam" and the index when there is none.
    std::string labelFor(int camera_index) const;

    // Stored as given; they apply from the next frame whose processing begins.
    void setJxlDistance(double distance);
    void setJxlEffort(int effort);
    void setDisplay(bool on);
    // The settings as they stand now.
    double jxlDistance() const;
    int jxlEffort() const;
    bool display() const;

private:
    void run();
    void processContained(const Frame& frame);
    void process(const Frame& frame);

    IControlChannel& channel;
    orientationProvider orientation_provider;
    Params params;

    std::deque<Frame> queue;
    std::mutex queue_mutex;  // guards queue and every change of running
    std::condition_variable queue_cv;
    std::atomic<bool> running{false};
    std::thread worker;

    mutable std::mutex event_mutex;
    std::optional<CamEvent> last_event;

    mutable std::mutex settings_mutex;  // guards jxl_distance, jxl_effort and display of params

    // The window calls abort the process without a reachable display: why none can be
    // shown (empty when one can), found on the first frame that wants a preview.
    std::optional<std::string> preview_obstacle;  // worker thread only
    bool preview_warned = false;                   // worker thread only
};

}  // namespace ovk
