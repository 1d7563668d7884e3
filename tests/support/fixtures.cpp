/*
 * Provides the shared groundwork of the test support code: guards that alter global state for the
 * length of a scope, a recorder for log lines, and small text, file and polling functions. Each
 * guard saves the present state in its constructor before changing it, and its destructor writes
 * that state back. Others build on the free functions: ChildProcess::waitForOut() combines
 * eventually() with contains(), and decodeJxlFile() loads its input through readFile().
 */
#include "tests/support/fixtures.hpp"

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

FdCapture::FdCapture(int captured) : fd(captured) {
    std::fflush(nullptr);
    char name[] = "/tmp/ovk-capture-XXXXXX";
    const int tmp = mkstemp(name);
    if (tmp < 0) throw std::runtime_error("mkstemp failed");
    location = name;
    saved = dup(fd);
    // From here the descriptor itself keeps the temporary file open, so tmp is no longer needed.
    dup2(tmp, fd);
    ::close(tmp);
}

FdCapture::~FdCapture() { release(); }

std::string FdCapture::text() const { return released ? released_text : readFile(location); }

std::string FdCapture::release() {
    // Makes release() repeatable: the destructor calls it too, and a second pass would restore
    // from a descriptor that is already closed.
    if (released) return released_text;
    released = true;
    std::fflush(nullptr);
    dup2(saved, fd);
    ::close(saved);
    // The text is kept in memory because the file is removed next; text() switches to this copy
    // once released is set.
    released_text = readFile(location);
    std::remove(location.c_str());
    return released_text;
}

TempDir::TempDir() {
    char name[] = "/tmp/ovk-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    location = name;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(location, ec);
}

ScopedEnv::ScopedEnv(std::string variable, const std::optional<std::string>& value)
    : name(std::move(variable)) {
    if (const char* now = std::getenv(name.c_str())) old = now;
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    // An empty old value still counts as set, so a variable that was "" comes back as "" and is
    // not removed.
    if (old) {
        setenv(name.c_str(), old->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    old_handler = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    rlimit lowered = saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    // The limit is restored before the handler, so no write meets the lowered limit with the old
    // handler active.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
}

LogRecorder::LogRecorder() : saved_level(Logger::level()), saved_cats(Logger::categories()) {
    Logger::setSink([this](LogLevel level, const std::string& line) {
        Entry e{level, line, {}, {}};
        const auto open = line.find(" [");
        const auto close = line.find("] ", open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) {
            e.tag = line.substr(open + 2, close - open - 2);
            e.message = line.substr(close + 2);
        }
        // The sink runs on whichever thread logs; parsing is done by now, so the lock covers only
        // the append.
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(std::move(e));
    });
}

LogRecorder::~LogRecorder() {
    // The sink captured this, so it has to be replaced before the mutex and the entries are
    // destroyed.
    Logger::setSink(nullptr);
    Logger::setLevel(saved_level);
    Logger::setCategories(saved_cats);
}

std::vector<LogRecorder::Entry> LogRecorder::entries() const {
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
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
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so even a zero deadline gives it one try.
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
    // A file that cannot be opened yields an empty string, the same result as an empty file.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace ovk::test
