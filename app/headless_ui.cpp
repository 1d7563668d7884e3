#include "app/headless_ui.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace ovk {
namespace {

constexpr std::chrono::milliseconds kEndedInputPoll{500};
constexpr std::size_t kReadChunkBytes = 4096;

}  // namespace

struct HeadlessUi::Shared {
    // Held while the sink runs, so stop() cannot return in the middle of a sink call.
    std::mutex mutex;
    std::condition_variable wake;
    commandSink sink;
    std::atomic<bool> running{false};
    std::atomic<bool> input_ended{false};  // set by the reader when a read fails
};

HeadlessUi::~HeadlessUi() { stop(); }

void HeadlessUi::start(snapshotProvider /*provider*/, commandSink sink) {
    if (shared && shared->running.load()) return;  // started once only
    shared = std::make_shared<Shared>();
    shared->sink = std::move(sink);
    shared->running = true;
    input_thread = std::thread(&HeadlessUi::inputLoop, shared);
}

void HeadlessUi::stop() {
    if (!shared || !shared->running.exchange(false)) return;
    {
        // Waits out a sink call under way; the reader tests the flag under this lock, so
        // no later call begins. The sink is freed here, on the caller's thread, not later
        // by a reader left behind.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->sink = nullptr;
    }
    shared->wake.notify_all();
    if (!input_thread.joinable()) return;
    if (shared->input_ended.load()) {
        input_thread.join();
    } else {
        input_thread.detach();
    }
}

// Reads standard input directly: lines end at a line feed, which is removed; nothing else
// is (a carriage return stays). A final line without a line feed counts as a line. Once a
// read has failed (end of input or an error) no further read is made, and the thread only
// waits for stop.
void HeadlessUi::inputLoop(std::shared_ptr<Shared> shared) {
    std::string pending;
    char chunk[kReadChunkBytes];
    auto deliver = [&shared](const std::string& line) {
        if (line.empty()) return;
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->running.load() && shared->sink) shared->sink(line);
    };
    while (shared->running.load()) {
        if (shared->input_ended.load()) {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait_for(lock, kEndedInputPoll,
                                  [&shared] { return !shared->running.load(); });
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            shared->input_ended.store(true);
            deliver(pending);
            pending.clear();
            continue;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (auto lf = pending.find('\n'); lf != std::string::npos;
             lf = pending.find('\n', start)) {
            deliver(pending.substr(start, lf - start));
            start = lf + 1;
        }
        pending.erase(0, start);
    }
}

}  // namespace ovk
