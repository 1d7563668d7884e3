// One capture-scheduler tick against the simulated devices: idle (capture off: poll and
// telemetry only) and sweeping (each tick either sends a MOVE or settles and triggers a
// 640 x 480 synthetic frame).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/capture_scheduler.hpp"
#include "core/logger.hpp"
#include "devices/mock_camera_source.hpp"
#include "devices/mock_motor_controller.hpp"
#include "devices/null_control_channel.hpp"

namespace {

void runTicks(benchmark::State& state, bool capture) {
    ovk::Logger::setLevel(ovk::LogLevel::Warn);
    ovk::MockMotorController motor;
    ovk::MockCameraSource camera(1, 640, 480);
    ovk::NullControlChannel channel;
    std::int64_t frames = 0;
    camera.setFrameCallback([&frames](const ovk::Frame& f) { frames += f.width > 0; });
    ovk::ScanGrid grid = ovk::ScanGrid::fromConfig(ovk::ScanConfig{});
    ovk::Geometry geometry;
    geometry.yaw = {100.0, 0, -90.0, 90.0};
    geometry.pitch = {100.0, 0, -30.0, 60.0};
    // Every reading is a millisecond later, so each tick is past the (tiny) period.
    std::int64_t now_ms = 0;
    ovk::CaptureScheduler scheduler(motor, camera, channel, 1e6, geometry, grid,
                                    [&now_ms] { return ++now_ms; });
    scheduler.setCaptureActive(capture);
    for (auto _ : state) scheduler.tick();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_SchedulerTickIdle(benchmark::State& state) { runTicks(state, false); }
BENCHMARK(BM_SchedulerTickIdle);

void BM_SchedulerTickSweep(benchmark::State& state) { runTicks(state, true); }
BENCHMARK(BM_SchedulerTickSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
