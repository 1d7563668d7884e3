#pragma once
// Process-wide logger: a minimum level for ordinary lines, a mask of wire-trace
// categories, and an optional sink. Each statement builds one line and emits it once;
// a disabled statement costs one or two atomic loads and evaluates nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace ovk {

enum class LogLevel : std::int32_t { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Off = 5 };

enum class LogCat : std::uint32_t {
    None = 0,
    Serial = 1,
    Mqtt = 2,
    Camera = 4,
    Control = 8,
    All = 15
};

// Receives the line's level and the whole formatted line, without line end, with the
// logger's mutex held: it must neither log nor replace the sink.
using logSink = std::function<void(LogLevel, const std::string&)>;

class Logger {
public:
    Logger() = delete;

    static void setSink(logSink sink);

    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool enabled(LogLevel level);
    static bool setLevelFromString(const std::string& name);

    static void setCategories(std::uint32_t mask);
    static std::uint32_t categories();
    static void enableCategory(LogCat cat);
    static void disableCategory(LogCat cat);
    static bool categoryEnabled(LogCat cat);
    static LogCat catFromString(const std::string& name, bool* ok);
    static std::uint32_t parseCategories(const std::string& list, bool* ok);
};

// One log statement. Use the macros below, never on its own.
class LogStream {
public:
    explicit LogStream(LogLevel line_level);
    LogStream(LogLevel line_level, LogCat line_cat);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    void commit();

    LogLevel level;
    LogCat cat;
    bool enabled;
    bool committed = false;
    // Only constructed for an enabled statement, so a disabled one never touches a stream.
    std::optional<std::ostringstream> os;
};

}  // namespace ovk

// Each macro is a one-pass loop: the streamed message is evaluated only when the
// statement is enabled, and commit() emits the line once. Usage: LOG_INFO << "x=" << x;
#define OVK_LOG_STATEMENT_(...)                                                     \
    for (::ovk::LogStream ovk_log_stmt_(__VA_ARGS__);                               \
         ovk_log_stmt_.enabled && !ovk_log_stmt_.committed; ovk_log_stmt_.commit()) \
    (*ovk_log_stmt_.os)

#define LOG_TRACE_CAT(cat) OVK_LOG_STATEMENT_(::ovk::LogLevel::Trace, (cat))
#define LOG_DEBUG OVK_LOG_STATEMENT_(::ovk::LogLevel::Debug)
#define LOG_INFO OVK_LOG_STATEMENT_(::ovk::LogLevel::Info)
#define LOG_WARN OVK_LOG_STATEMENT_(::ovk::LogLevel::Warn)
#define LOG_ERROR OVK_LOG_STATEMENT_(::ovk::LogLevel::Error)
