#pragma once
// Turns camera frames into image files and capture announcements. Frames are queued by
// submit() and handled one at a time, in arrival order, on the pipeline's own worker
// thread: rotated 90 degrees counter-clockwise, optionally previewed, written as JPEG XL
// under <output_dir>/<camera label>/<capture time in ms>.jxl (or, in demo mode, a copy of
// the demo file), then announced on the control channel with the orientation that the
// gimbal had when the frame was submitted. A frame whose file could not be written is not
// announced.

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
#include "imaging/preview_window.hpp"

namespace ovk {

// The gimbal's angles at the moment of capture.
struct Orientation {
    float yaw_deg = 0.0f;
    float pitch_deg = 0.0f;
};

// Called by submit(), with no pipeline lock held; may be empty (angles 0).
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
    // Like stop(), but a running pipeline first writes and announces every queued frame.
    void finish();
    // Queues a copy with the present orientation and returns at once; accepted in any state.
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
    struct Capture {
        Frame frame;
        Orientation orientation;
    };

    void run();
    void process(const Frame& frame, Orientation orientation);
    void announce(const CamEvent& event);
    Params currentParams() const;

    IControlChannel& channel;
    orientationProvider orientation_provider;
    Params params;

    std::deque<Capture> queue;
    std::mutex queue_mutex;              // guards queue and every change of running
    std::condition_variable queue_cv;    // wakes the worker
    std::condition_variable emptied_cv;  // wakes finish()
    std::atomic<bool> running{false};
    std::thread worker;

    mutable std::mutex event_mutex;
    std::optional<CamEvent> last_event;

    mutable std::mutex settings_mutex;  // guards jxl_distance, jxl_effort and display of params

    PreviewWindow preview;  // worker thread only
};

}  // namespace ovk
