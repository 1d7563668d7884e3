#include "core/logger.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/environment.hpp"
#include "core/text.hpp"

namespace ovk {
namespace {

std::atomic<std::int32_t> g_level{static_cast<std::int32_t>(LogLevel::Info)};
std::atomic<std::uint32_t> g_cats{0};
logSink g_sink;
std::mutex g_mutex;

const char* levelTag(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "TRACE";
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO ";
        case LogLevel::Warn:
            return "WARN ";
        case LogLevel::Error:
            return "ERROR";
        case LogLevel::Off:
            return "OFF  ";
    }
    return "?????";
}

const char* categoryTag(LogCat cat) {
    switch (cat) {
        case LogCat::Serial:
            return "SERIAL";
        case LogCat::Mqtt:
            return "MQTT";
        case LogCat::Camera:
            return "CAMERA";
        case LogCat::Control:
            return "CONTROL";
        default:
            return "TRACE";
    }
}

std::string timeOfDay() {
    const std::int64_t now_ms = wallClockMs();
    const auto seconds = static_cast<std::time_t>(now_ms / 1000);
    const auto millis = static_cast<int>(now_ms % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    return buf;
}

}  // namespace

void Logger::setSink(logSink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void Logger::setLevel(LogLevel level) { g_level.store(static_cast<std::int32_t>(level)); }

LogLevel Logger::level() { return static_cast<LogLevel>(g_level.load()); }

bool Logger::enabled(LogLevel level) { return static_cast<std::int32_t>(level) >= g_level.load(); }

bool Logger::setLevelFromString(const std::string& name) {
    const std::string s = lowerAscii(name);
    LogLevel level;
    if (s == "trace") {
        level = LogLevel::Trace;
    } else if (s == "debug") {
        level = LogLevel::Debug;
    } else if (s == "info") {
        level = LogLevel::Info;
    } else if (s == "warn" || s == "warning") {
        level = LogLevel::Warn;
    } else if (s == "error") {
        level = LogLevel::Error;
    } else if (s == "off" || s == "none") {
        level = LogLevel::Off;
    } else {
        return false;
    }
    setLevel(level);
    return true;
}

void Logger::setCategories(std::uint32_t mask) { g_cats.store(mask); }

std::uint32_t Logger::categories() { return g_cats.load(); }

void Logger::enableCategory(LogCat cat) { g_cats.fetch_or(static_cast<std::uint32_t>(cat)); }

void Logger::disableCategory(LogCat cat) { g_cats.fetch_and(~static_cast<std::uint32_t>(cat)); }

bool Logger::categoryEnabled(LogCat cat) {
    return (g_cats.load() & static_cast<std::uint32_t>(cat)) != 0;
}

LogCat Logger::catFromString(const std::string& name, bool* ok) {
    const std::string t = lowerAscii(trim(name));
    if (ok) *ok = true;
    if (t.empty() || t == "none") return LogCat::None;
    if (t == "serial") return LogCat::Serial;
    if (t == "mqtt") return LogCat::Mqtt;
    if (t == "camera") return LogCat::Camera;
    if (t == "control") return LogCat::Control;
    if (t == "all") return LogCat::All;
    if (ok) *ok = false;
    return LogCat::None;
}

std::uint32_t Logger::parseCategories(const std::string& list, bool* ok) {
    if (ok) *ok = true;
    std::uint32_t mask = 0;
    for (const std::string& piece : split(list, ',')) {
        bool piece_ok = true;
        mask |= static_cast<std::uint32_t>(catFromString(piece, &piece_ok));
        if (!piece_ok && ok) *ok = false;
    }
    return mask;
}

LogStream::LogStream(LogLevel line_level)
    : level(line_level), cat(LogCat::None), enabled(Logger::enabled(line_level)) {
    if (enabled) os.emplace();
}

LogStream::LogStream(LogLevel line_level, LogCat line_cat)
    : level(line_level),
      cat(line_cat),
      enabled((static_cast<std::uint32_t>(line_cat) & g_cats.load()) != 0 &&
              g_level.load() != static_cast<std::int32_t>(LogLevel::Off)) {
    if (enabled) os.emplace();
}

void LogStream::commit() {
    committed = true;
    if (!enabled) return;
    const char* tag = cat != LogCat::None ? categoryTag(cat) : levelTag(level);
    std::string line = timeOfDay();
    line += " [";
    line += tag;
    line += "] ";
    line += os->str();

    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    std::FILE* out = level < LogLevel::Warn ? stdout : stderr;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace ovk
