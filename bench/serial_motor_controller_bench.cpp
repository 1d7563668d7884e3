// How many status lines a second the serial controller's I/O thread takes from a
// pseudo-terminal, parses and stores as the latest telemetry.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/logger.hpp"
#include "devices/serial_motor_controller.hpp"

namespace {

constexpr int kLinesPerBatch = 1000;

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("write to the pseudo-terminal failed");
        done += static_cast<std::size_t>(n);
    }
}

void BM_SerialStatusLines(benchmark::State& state) {
    ovk::Logger::setLevel(ovk::LogLevel::Warn);
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    char name[PATH_MAX] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        state.SkipWithError("openpty failed");
        return;
    }
    {
        ovk::SerialMotorController ctl(name, 115200);
        ctl.start();
        std::string batch;
        for (int i = 1; i < kLinesPerBatch; ++i) {
            batch += "ST Y:A,982,969,80084000,0,8,8,Se P:H,500000,-4,80084000,0,8,8,SL\n";
        }
        std::int64_t marker = 0;
        for (auto _ : state) {
            // The last line of each batch carries a fresh count, so its arrival in the
            // telemetry shows that the whole batch has been handled.
            ++marker;
            writeAll(master, batch + "ST Y:A,0," + std::to_string(marker) + ",0,0,0,0,S\n");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ctl.telemetry().yaw.xenc != marker) {
                if (!ctl.connected() || std::chrono::steady_clock::now() > deadline) break;
                std::this_thread::yield();
            }
            if (ctl.telemetry().yaw.xenc != marker) {
                state.SkipWithError("the status lines did not arrive");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations() * kLinesPerBatch);
        ctl.stop();
    }
    ::close(master);
    ::close(slave);
}
BENCHMARK(BM_SerialStatusLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
