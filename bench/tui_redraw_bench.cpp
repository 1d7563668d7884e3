// One full dashboard redraw as the UI thread makes it at least every refresh period:
// the snapshot copy from the provider, the copy of a full 500-line log buffer, the whole
// element tree and its rendering into a 200 x 60 screen.

#include <benchmark/benchmark.h>
#include <ftxui/dom/node.hpp>
#include <ftxui/screen/screen.hpp>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "core/snapshot.hpp"
#include "tui/dashboard_view.hpp"
#include "tui/tui_ui.hpp"

namespace {

using namespace ovk;

UiSnapshot busySnapshot() {
    UiSnapshot s;
    s.tower_name = "Briskane North";
    s.build = "0.1.0 (bench)";
    s.live = true;
    s.uptime_ms = 86400000;
    s.gimbal.link = true;
    s.gimbal.pitch_present = true;
    s.gimbal.yaw.name = "Yaw";
    s.gimbal.yaw.state = AxisState::Ready;
    s.gimbal.yaw.pos_deg = 181.25;
    s.gimbal.yaw.target_deg = 182.0;
    s.gimbal.yaw.xactual = 1234567;
    s.gimbal.yaw.xenc = 1234500;
    s.gimbal.yaw.moving = true;
    s.gimbal.pitch = s.gimbal.yaw;
    s.gimbal.pitch.name = "Pitch";
    s.gimbal.pitch.standstill = true;
    s.sensors = pendingSensorsView();
    s.capture.capturing = true;
    s.capture.rate_img_s = 0.5;
    s.capture.camera_count = 3;
    s.capture.camera_labels = {"RGB", "ACR", "NIR"};
    s.capture.has_last = true;
    s.capture.last_label = "RGB";
    s.capture.last_ts_ms = 1700000000000;
    s.conn.mqtt_enabled = true;
    s.conn.mqtt_connected = true;
    s.conn.broker = "tcp://broker.example:1883";
    s.conn.tower = "Briskane North";
    s.conn.heading = "270.0";
    return s;
}

void BM_FullRedraw(benchmark::State& state) {
    const UiSnapshot published = busySnapshot();
    const snapshotProvider provider = [&published] { return published; };
    const commandSink sink;
    std::mutex log_mutex;
    std::deque<LogLine> log_lines;
    for (std::size_t i = 0; i < kLogBufferLines; ++i) {
        appendLogLine(log_lines, i % 7 == 0 ? LogLevel::Warn : LogLevel::Info,
                      "12:34:56.789 [SERIAL] RX ST Y:A,982,969,80084000,0,8,8,Se P:H,500000,-4,"
                      "80084000,0,8,8,SL #" +
                          std::to_string(i));
    }
    DashboardView view({provider, sink, log_mutex, log_lines});
    ftxui::Screen screen(200, 60);

    for (auto _ : state) {
        ftxui::Render(screen, view.root()->Render());
        benchmark::DoNotOptimize(screen.PixelAt(0, 0));
        screen.Clear();
    }
    const double period_s = std::chrono::duration<double>(kRefreshPeriodMs).count();
    // Seconds per redraw over the refresh period: the share of the UI thread it takes.
    state.counters["share_of_refresh_period"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * period_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
