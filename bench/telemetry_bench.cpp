/*
 * Times parseTelemetryLine on one fixed line that carries both axes; the reported rate counts one
 * parsed line per iteration.
 */
#include <benchmark/benchmark.h>

#include "core/telemetry.hpp"

namespace {

void BM_ParseTelemetryLine(benchmark::State& state) {
    const std::string line = "ST Y:A,982,969,80084000,0,8,8,Se P:H,500000,-4,80084000,0,8,8,SL";
    for (auto _ : state) {
        auto t = ovk::parseTelemetryLine(line);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseTelemetryLine);

}  // namespace
