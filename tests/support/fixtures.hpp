#pragma once
// What many tests need: captured output and log lines, temporary directories, process state that
// is put back afterwards, and a wait with a deadline.

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.hpp"

namespace ovk::test {

// Redirects a file descriptor (1 or 2) into a temporary file until release().
class FdCapture {
public:
    explicit FdCapture(int captured);
    ~FdCapture();
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;
    std::string text() const;  // written so far
    // Restores the descriptor and returns everything written to it meanwhile.
    std::string release();

private:
    int fd;
    int saved = -1;
    std::string location;
    bool released = false;
    std::string released_text;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return location; }
    std::filesystem::path operator/(const std::string& name) const { return location / name; }

private:
    std::filesystem::path location;
};

// Sets (or, with nullopt, unsets) a variable and puts the old value back on destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string variable, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::optional<std::string> old;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~ScopedCwd() { std::filesystem::current_path(saved); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path saved = std::filesystem::current_path();
};

// Lowers this process's file-size limit, as a full disk would stop a write part way.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*old_handler)(int) = nullptr;
};

// Installs itself as the logger's sink, restores console output and the logger's
// level and categories on destruction.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    struct Entry {
        LogLevel level;
        std::string line;     // as formatted, time stamp included
        std::string message;  // the text after "[TAG] "
        std::string tag;      // between the brackets, e.g. "INFO " or "SERIAL"
    };
    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    // True when some line's message equals the text exactly.
    bool has(const std::string& message) const;
    std::size_t count(const std::string& message) const;
    void clear();

private:
    mutable std::mutex mutex;
    std::vector<Entry> recorded;
    LogLevel saved_level;
    std::uint32_t saved_cats;
};

// Polls until the condition holds; false at the deadline, which is generous for a busy machine.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::seconds(60));

bool contains(const std::string& text, const std::string& piece);
std::size_t countOf(const std::string& text, const std::string& piece);

// The message of the exception the call throws, or "(no error)".
std::string errorOf(const std::function<void()>& call);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace ovk::test
