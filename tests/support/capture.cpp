/*
 * Implements test helpers that change process-wide state and put it back in their destructors: a
 * redirected descriptor, environment variables, the file-size limit and the logger's sink. Because
 * the whole process shares that state, overlapping uses of one kind have to end in reverse order
 * of their start, or a temporary value is left behind. LogRecorder's queries go through entries(),
 * which copies under the mutex, so they work on a snapshot while other threads keep logging. The
 * free functions poll a condition, search text, and read or write whole files.
 */
#include "tests/support/capture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ovk::test {

FdCapture::FdCapture(int fd) : fd_(fd) {
    // Text that stdio still buffers belongs to the old destination; without this flush it would
    // land in the capture file.
    std::fflush(nullptr);
    char name[] = "/tmp/ovk-capture-XXXXXX";
    const int tmp = mkstemp(name);
    if (tmp < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
    saved_ = dup(fd_);
    dup2(tmp, fd_);
    ::close(tmp);
}

FdCapture::~FdCapture() { release(); }

// Before release() this reads the file without flushing, so output still held in a stdio buffer is
// not in it yet.
std::string FdCapture::text() const { return released_ ? text_ : readFile(path_); }

std::string FdCapture::release() {
    if (released_) return text_;
    released_ = true;
    // The flush has to precede the dup2 below, or captured text still in a buffer would go to the
    // restored descriptor.
    std::fflush(nullptr);
    dup2(saved_, fd_);
    ::close(saved_);
    text_ = readFile(path_);
    std::remove(path_.c_str());
    return text_;
}

TempDir::TempDir() {
    char name[] = "/tmp/ovk-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied before setenv or unsetenv runs, since either may invalidate the
    // pointer from getenv.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    rlimit lowered = saved_;
    // Only the soft limit moves; with the hard limit unchanged, an unprivileged process can raise
    // it again.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
}

LogRecorder::LogRecorder() : saved_level_(Logger::level()), saved_cats_(Logger::categories()) {
    Logger::setSink([this](LogLevel level, const std::string& line) {
        Entry e{level, line, {}, {}};
        // For "12:00 [INFO ] ready", open is 5 and close is 12, so the tag is the 5 characters
        // "INFO " and the message starts at 14. A line without both markers keeps an empty tag and
        // message.
        const auto open = line.find(" [");
        const auto close = line.find("] ", open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) {
            e.tag = line.substr(open + 2, close - open - 2);
            e.message = line.substr(close + 2);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(e));
    });
}

LogRecorder::~LogRecorder() {
    Logger::setSink(nullptr);
    Logger::setLevel(saved_level_);
    Logger::setCategories(saved_cats_);
}

std::vector<LogRecorder::Entry> LogRecorder::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<std::string> LogRecorder::messages() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.message);
    return out;
}

bool LogRecorder::has(const std::string& message) const { return count(message) > 0; }

std::size_t LogRecorder::count(const std::string& message) const {
    std::size_t n = 0;
    for (const auto& e : entries()) n += e.message == message ? 1 : 0;
    return n;
}

void LogRecorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // Advancing by one also counts overlapping matches: "aa" is found twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace ovk::test
