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
#include "tests/tui/sample_snapshot.hpp"
#include "tui/dashboard_view.hpp"
#include "tui/tui_ui.hpp"

namespace {

using namespace ovk;

void BM_FullRedraw(benchmark::State& state) {
    UiSnapshot published = test::sampleSnapshot();
    published.uptime_ms = 86400000;
    published.capture.last_ts_ms = 1700000000000;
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
    const double period_s = std::chrono::duration<double>(kRefreshPeriod).count();
    // Seconds per redraw over the refresh period: the share of the UI thread it takes.
    state.counters["share_of_refresh_period"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * period_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
