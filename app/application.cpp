/*
 * Builds the devices, image pipeline, scheduler and user interface, drives them from one control
 * loop and stops them again. Start-up creates the objects in dependency order, because the
 * pipeline and the scheduler are handed references to the devices. Frames go from the camera
 * callback to the pipeline. Command lines go from the interface through a locked queue to the
 * control loop, and a fresh snapshot goes back under a second lock. A set of started flags tells
 * shut-down what to stop, after a normal end and after an exception alike.
 */
#include "app/application.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "app/control_loop.hpp"
#include "app/headless_ui.hpp"
#include "app/operator_commands.hpp"
#include "app/snapshot_builder.hpp"
#include "core/capture_scheduler.hpp"
#include "core/logger.hpp"
#include "core/scan_grid.hpp"
#include "devices/mock_camera_source.hpp"
#include "devices/mock_motor_controller.hpp"
#include "devices/null_control_channel.hpp"
#include "devices/serial_motor_controller.hpp"
#include "imaging/image_pipeline.hpp"
#include "tui/tui_ui.hpp"

namespace ovk {
namespace {

constexpr unsigned kMockFrameWidth = 640;
constexpr unsigned kMockFrameHeight = 480;

// `what` names the setting in the warning; an empty value changes nothing.
void applyLogLevel(const std::string& level, const char* what) {
    if (!level.empty() && !Logger::setLevelFromString(level)) {
        LOG_WARN << "unknown " << what << " '" << level << "', keeping default";
    }
}

// `where` carries its own trailing space, so the warning reads the same with a setting name or
// with an empty one. The parsed mask is installed before `ok` is tested, so a list with an unknown
// name still takes effect as parsed.
void applyTraceCategories(const std::string& list, const char* where) {
    if (list.empty()) return;
    bool ok = true;
    Logger::setCategories(Logger::parseCategories(list, &ok));
    if (!ok) LOG_WARN << "unknown trace category in " << where << "'" << list << "'";
}

}  // namespace

struct Application::Impl {
    AppConfig config;
    RuntimeOptions options;
    // Members are initialised in declaration order, so this must stay below config and options,
    // which it reads.
    Switches switches = effectiveSwitches(config, options);
    std::unique_ptr<IControlChannel> channel;
    std::unique_ptr<IMotorController> motor;
    std::unique_ptr<ICameraSource> camera;
    std::unique_ptr<ImagePipeline> pipeline;
    std::unique_ptr<CaptureScheduler> scheduler;
    std::unique_ptr<IUserInterface> ui;
    ScanGrid grid;
    // Cleared by the "exit" command; the control loop and the homing waits poll it.
    std::atomic<bool> running{true};
    // Guards cmd_queue, which the interface's command sink fills and the control loop empties.
    std::mutex cmd_mutex;
    std::deque<std::string> cmd_queue;
    std::chrono::steady_clock::time_point start_time{};
    // Guards snapshot, which the control loop replaces and the interface's provider copies.
    std::mutex snap_mutex;
    UiSnapshot snapshot;

    // What start-up has started, so that shut-down (also after an exception) stops
    // exactly that, once.
    struct Started {
        bool channel = false;
        bool motor = false;
        bool camera = false;
        bool pipeline = false;
        bool ui = false;
    } started;

    Impl(AppConfig c, RuntimeOptions o) : config(std::move(c)), options(std::move(o)) {}

    void run();
    void startUp();
    void controlLoop();
    void shutDown();

    // The steps of start-up, in order.
    void applyLogSettings();
    void createDevices();
    void connectChannel();
    void createPipeline();
    void createScheduler();
    void startComponents();
    void startUserInterface();

    void handleCommand(const std::string& line);
    void runInitSequence();
    UiSnapshot buildSnapshot() const;
    void publishSnapshot();
};

void Application::Impl::startUp() {
    start_time = std::chrono::steady_clock::now();
    // Comes first so that the messages of the later steps already obey the configured level.
    applyLogSettings();
    createDevices();
    connectChannel();
    createPipeline();
    createScheduler();
    startComponents();
    // Blocks this thread until homing ends or times out, about 68 s at most with the default
    // timing (3 s to begin, 65 s to end).
    if (options.init) runInitSequence();
    if (options.start) startCapture(*camera, *scheduler);
    // The interface may ask for a snapshot as soon as it starts, so a filled one must be in place
    // before that.
    publishSnapshot();
    startUserInterface();
    LOG_INFO << "Entering control loop (type 'exit' to quit)";
}

void Application::Impl::applyLogSettings() {
    // The configuration goes first and the command line second, so the command line wins where
    // both give a valid value.
    applyLogLevel(config.logging.level, "Logging.level");
    applyLogLevel(options.log_level, "log level");
    applyTraceCategories(config.logging.trace, "Logging.trace ");
    applyTraceCategories(options.trace, "");
    if (Logger::categories() != 0) {
        LOG_INFO << "wire trace enabled: " << traceNames(Logger::categories());
    }
}

void Application::Impl::createDevices() {
    // Of the switches read here, mqtt and mock_camera decide just whether a warning is logged;
    // mock_serial chooses between two classes.
    if (switches.mqtt) {
        LOG_WARN << "MQTT requested but binary built without MQTT; using null channel";
    }
    channel = std::make_unique<NullControlChannel>();
    if (switches.mock_serial) {
        motor = std::make_unique<MockMotorController>();
    } else {
        motor = std::make_unique<SerialMotorController>(config.serial.device, config.serial.baud);
    }
    if (!switches.mock_camera) {
        LOG_WARN << "Camera requested but binary built without camera support; using mock camera";
    }
    // An empty id list still gives one camera; three ids give three.
    const int camera_count =
        config.camera.ids.empty() ? 1 : static_cast<int>(config.camera.ids.size());
    camera = std::make_unique<MockCameraSource>(camera_count, kMockFrameWidth, kMockFrameHeight);
}

void Application::Impl::connectChannel() {
    // Set before the call, so that a connect that throws or returns false is still matched by a
    // disconnect.
    started.channel = true;
    if (!channel->connect()) {
        LOG_WARN << "Control channel not connected; continuing in degraded mode";
    }
}

void Application::Impl::createPipeline() {
    ImagePipeline::Params params;
    params.output_dir = config.paths.output_dir;
    params.camera_labels = config.camera.labels;
    params.tower_name = config.general.tower_name;
    params.demo = options.demo;
    pipeline = std::make_unique<ImagePipeline>(
        *channel,
        [this] {
            // Read when the pipeline asks, not when the closure is made. Both angles come from one
            // telemetry reading and from the encoder counts, as in the snapshot.
            const MotorTelemetry t = motor->telemetry();
            return Orientation{static_cast<float>(config.motor.yaw.toDeg(t.yaw.xenc)),
                               static_cast<float>(config.motor.pitch.toDeg(t.pitch.xenc))};
        },
        std::move(params));
    // The callback holds a raw pointer, and the pipeline is destroyed before the camera because it
    // is declared after it. The camera therefore has to be stopped before the members go, which
    // shutDown does.
    camera->setFrameCallback([p = pipeline.get()](const Frame& frame) { p->submit(frame); });
}

void Application::Impl::createScheduler() {
    // If loading throws, the assignment never happens: grid keeps its default-constructed value
    // and start-up goes on with it.
    try {
        grid = ScanGrid::fromConfig(config.scan);
    } catch (const std::exception& e) {
        LOG_WARN << "scan grid load failed (" << e.what() << "); auto-sweep disabled";
    }
    LOG_INFO << "scan grid: " << grid.points.size() << " waypoints";

    scheduler = std::make_unique<CaptureScheduler>(*motor, *camera, *channel, config.image_rate(),
                                                   config.motor, grid, nowMs{});
}

void Application::Impl::startComponents() {
    started.motor = true;
    motor->start();
    started.camera = true;
    camera->open();
    started.pipeline = true;
    pipeline->start();
    channel->publishStatus(0);
}

void Application::Impl::startUserInterface() {
    if (switches.tui) {
        ui = std::make_unique<TuiUi>();
    } else {
        ui = std::make_unique<HeadlessUi>();
    }
    started.ui = true;
    ui->start(
        [this] {
            // The returned copy is made before the lock is released, so the interface never sees a
            // half-replaced snapshot.
            std::lock_guard<std::mutex> lock(snap_mutex);
            return snapshot;
        },
        [this](const std::string& line) {
            // Lines are just queued here and run later on the control loop's thread, so command
            // handling needs no locking against the scheduler tick.
            std::lock_guard<std::mutex> lock(cmd_mutex);
            cmd_queue.push_back(line);
        });
}

void Application::Impl::controlLoop() {
    ControlLoopSteps steps;
    steps.take_commands = [this] {
        std::deque<std::string> batch;
        std::lock_guard<std::mutex> lock(cmd_mutex);
        // Swapping empties the queue in one short step. The commands then run without the lock, so
        // the interface can queue more lines meanwhile.
        batch.swap(cmd_queue);
        return batch;
    };
    steps.handle_command = [this](const std::string& line) { handleCommand(line); };
    steps.tick = [this] { scheduler->tick(); };
    steps.publish_snapshot = [this] { publishSnapshot(); };
    runControlLoop(running, steps);
}

void Application::Impl::shutDown() {
    // Each step is marked done before it runs, so a step that throws is not repeated
    // when the exception path finishes the shut-down.
    if (std::exchange(started.ui, false)) ui->stop();
    // The pipeline finishes while the motor and the channel are still up, because it was given
    // both: one for the orientation, one as its channel.
    if (std::exchange(started.pipeline, false)) pipeline->finish();
    if (std::exchange(started.camera, false)) {
        camera->stop();
        camera->close();
    }
    if (std::exchange(started.motor, false)) motor->stop();
    if (std::exchange(started.channel, false)) channel->disconnect();
}

void Application::Impl::run() {
    try {
        startUp();
        controlLoop();
        LOG_INFO << "Shutting down";
        shutDown();
    } catch (...) {
        // Stop what was started, whatever else fails on the way, then report the cause.
        for (;;) {
            // Each failed round has cleared the flag of the step that threw, so the loop must end:
            // with five flags, after six rounds at most.
            try {
                shutDown();
                break;
            } catch (...) {
            }
        }
        // Rethrows the exception that led here, not one swallowed during shut-down.
        throw;
    }
}

void Application::Impl::handleCommand(const std::string& line) {
    CommandTargets targets{running, *motor, *camera, *pipeline, *scheduler};
    // The qualification is needed: unqualified, the name would find this member function instead
    // of the free one.
    ovk::handleCommand(targets, line);
}

void Application::Impl::runInitSequence() { ovk::runInitSequence(*motor, running); }

UiSnapshot Application::Impl::buildSnapshot() const {
    // The motor is dereferenced, so createDevices must have run; the three below are passed as
    // pointers and may be null.
    SnapshotSources sources{config, switches, *motor};
    sources.camera = camera.get();
    sources.pipeline = pipeline.get();
    sources.scheduler = scheduler.get();
    // No channel: the null channel calls itself connected, but it is no link to a broker.
    sources.start_time = start_time;
    return ovk::buildSnapshot(sources);
}

void Application::Impl::publishSnapshot() {
    // Built before the lock is taken, so that querying the devices does not hold up the interface;
    // the lock covers just the move.
    UiSnapshot next = buildSnapshot();
    std::lock_guard<std::mutex> lock(snap_mutex);
    snapshot = std::move(next);
}

Application::Application(AppConfig config, RuntimeOptions options)
    : impl(std::make_unique<Impl>(std::move(config), std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header merely
// declares.
Application::~Application() = default;

int Application::run() {
    impl->run();
    return 0;
}

}  // namespace ovk
