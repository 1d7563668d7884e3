/*
 * Exercises the process-wide logger: parsing of level and category names, filtering, line format,
 * routing, and behaviour under threads and exceptions. A log statement decides first whether it is
 * enabled, then streams its operands and hands over one finished line, to the sink if one is set
 * and otherwise to stdout or stderr. Ordinary lines are filtered by level, wire traces by the
 * category mask. Level, mask and sink are static state shared by all tests, so the fixture resets
 * them after each one, and several tests rely on starting at Info with no sink.
 */
#include "core/logger.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using test::FdCapture;

// Every test leaves the logger as it found it: Info, no categories, console output.
class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Several sinks capture test locals by reference, so none may stay installed once a test
        // is over.
        Logger::setSink(nullptr);
        Logger::setLevel(LogLevel::Info);
        Logger::setCategories(0);
    }
};

struct Captured {
    std::string out;
    std::string err;
};

// Runs the body with descriptors 1 and 2 captured and returns the text of each separately, which
// lets a test tell which stream a line went to. The captures are released in the reverse order of
// their creation, before any expectation prints.
template <typename F>
Captured captureConsole(F&& body) {
    FdCapture out(1);
    FdCapture err(2);
    body();
    Captured c;
    c.err = err.release();
    c.out = out.release();
    return c;
}

TEST_F(LoggerTest, SetLevelFromString) {
    struct Case {
        const char* text;
        bool accepted;
        LogLevel level;
    };
    const Case cases[] = {
        {"trace", true, LogLevel::Trace},  {"DEBUG", true, LogLevel::Debug},
        {"Info", true, LogLevel::Info},    {"warn", true, LogLevel::Warn},
        {"WaRnInG", true, LogLevel::Warn}, {"error", true, LogLevel::Error},
        {"off", true, LogLevel::Off},      {"none", true, LogLevel::Off},
        {" info", false, LogLevel::Error}, {"information", false, LogLevel::Error},
        {"", false, LogLevel::Error},      {"info ", false, LogLevel::Error},
    };
    for (const auto& c : cases) {
        // Starting from Error shows that rejected text leaves the level alone. Matching ignores
        // case but does not trim, so " info" and "info " are both refused.
        Logger::setLevel(LogLevel::Error);
        EXPECT_EQ(Logger::setLevelFromString(c.text), c.accepted) << c.text;
        EXPECT_EQ(Logger::level(), c.level) << c.text;
    }
}

TEST_F(LoggerTest, CatFromString) {
    struct Case {
        const char* text;
        LogCat cat;
        bool ok;
    };
    // Unlike level names, category names are trimmed. Blank text and an unknown name both give
    // None, so only the ok flag tells them apart.
    const Case cases[] = {
        {"control", LogCat::Control, true},
        {"nope", LogCat::None, false},
        {"", LogCat::None, true},
        {"none", LogCat::None, true},
        {" Serial\t", LogCat::Serial, true},
        {"MQTT", LogCat::Mqtt, true},
        {"camera", LogCat::Camera, true},
        {"ALL", LogCat::All, true},
        {"  ", LogCat::None, true},
        {"seri al", LogCat::None, false},
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected value, so the check fails if the call never
        // writes the flag. The null call below shows that the flag is optional.
        bool ok = !c.ok;
        EXPECT_EQ(Logger::catFromString(c.text, &ok), c.cat) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(Logger::catFromString(c.text, nullptr), c.cat) << c.text;
    }
}

TEST_F(LoggerTest, ParseCategories) {
    struct Case {
        const char* text;
        std::uint32_t mask;
        bool ok;
    };
    // The mask is the OR of the listed names, with serial 1, mqtt 2, camera 4 and control 8: "
    // SeRiAl , Camera " gives 1 | 4 = 5. Empty items are skipped without an error. An unknown name
    // clears ok but keeps the bits of the others, so "bogus,camera" still gives 4.
    const Case cases[] = {
        {"serial,mqtt", 3, true},
        {"all", 15, true},
        {"none", 0, true},
        {"", 0, true},
        {"  SeRiAl , Camera ", 5, true},
        {"serial,bogus", 1, false},
        {"serial,,mqtt", 3, true},
        {",control,", 8, true},
        {"bogus,camera", 4, false},
        {"none,all", 15, true},
    };
    for (const auto& c : cases) {
        // 0x40 is a bit that no case can produce, so a parse that stored its result would show up
        // below.
        Logger::setCategories(0x40);
        bool ok = !c.ok;
        EXPECT_EQ(Logger::parseCategories(c.text, &ok), c.mask) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(Logger::parseCategories(c.text, nullptr), c.mask) << c.text;
        EXPECT_EQ(Logger::categories(), 0x40u) << "parsing must not change the mask";
    }
}

TEST_F(LoggerTest, CategoryMaskOperations) {
    Logger::setCategories(0);
    Logger::enableCategory(LogCat::Serial);
    Logger::enableCategory(LogCat::Mqtt);
    EXPECT_TRUE(Logger::categoryEnabled(LogCat::Serial));
    EXPECT_TRUE(Logger::categoryEnabled(LogCat::Mqtt));
    EXPECT_FALSE(Logger::categoryEnabled(LogCat::Camera));
    Logger::disableCategory(LogCat::Serial);
    EXPECT_FALSE(Logger::categoryEnabled(LogCat::Serial));
    EXPECT_TRUE(Logger::categoryEnabled(LogCat::Mqtt));
    Logger::setCategories(15);
    EXPECT_TRUE(Logger::categoryEnabled(LogCat::Camera));
    EXPECT_TRUE(Logger::categoryEnabled(LogCat::Control));
    EXPECT_EQ(Logger::categories(), 15u);
}

// Each thread flips its own bit, 4 to 11, and finally leaves it set, so the end mask must be
// 0xFF0. If enable or disable read and wrote the mask in separate steps, one thread could write
// back a stale value and wipe out a neighbour's final bit.
TEST_F(LoggerTest, ConcurrentCategoryChangesAreNotLost) {
    Logger::setCategories(0);
    std::vector<std::thread> threads;
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        threads.emplace_back([bit] {
            for (int i = 0; i < 2000; ++i) {
                Logger::enableCategory(static_cast<LogCat>(1u << (bit + 4)));
                Logger::disableCategory(static_cast<LogCat>(1u << (bit + 4)));
            }
            Logger::enableCategory(static_cast<LogCat>(1u << (bit + 4)));
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Logger::categories(), 0xFF0u);
}

// Info goes to stdout, while Warn and Error go to stderr in the order written. Level names are
// padded to five characters so that messages line up.
TEST_F(LoggerTest, LineFormatAndConsoleStreams) {
    const auto c = captureConsole([] {
        LOG_INFO << "hello " << 42 << ' ' << 1.5;
        LOG_WARN << "careful";
        LOG_ERROR << "broken";
        LOG_DEBUG << "hidden at Info";
    });
    const std::regex info(R"(^\d\d:\d\d:\d\d\.\d\d\d \[INFO \] hello 42 1\.5\n$)");
    EXPECT_TRUE(std::regex_match(c.out, info)) << c.out;
    const std::regex err(
        R"(^\d\d:\d\d:\d\d\.\d\d\d \[WARN \] careful\n\d\d:\d\d:\d\d\.\d\d\d \[ERROR\] broken\n$)");
    EXPECT_TRUE(std::regex_match(c.err, err)) << c.err;
}

TEST_F(LoggerTest, TimeStampIsLocalTimeOfDay) {
    // In a POSIX TZ string the offset is what must be added to local time to reach UTC, hence the
    // minus sign for a zone east of it.
    test::ScopedEnv tz("TZ", "XYZ-3");  // three hours east of UTC, no daylight saving
    tzset();
    const std::time_t before = std::time(nullptr);
    const auto c = captureConsole([] { LOG_INFO << "stamp"; });
    const std::time_t after = std::time(nullptr);
    tzset();
    int h = 0, m = 0, s = 0, ms = 0;
    ASSERT_EQ(std::sscanf(c.out.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms), 4) << c.out;
    const long stamped = h * 3600L + m * 60L + s;
    // Shift UTC by three hours and keep the second of the day, which is what the printed stamp can
    // be compared with.
    const long lo = static_cast<long>((before + 3 * 3600) % 86400);
    const long hi = static_cast<long>((after + 3 * 3600) % 86400);
    // If midnight falls between the two clock readings, lo exceeds hi, for example 86399 and 0,
    // and the stamp must then lie on either side of the wrap instead of between them.
    EXPECT_TRUE(lo <= hi ? (stamped >= lo && stamped <= hi) : (stamped >= lo || stamped <= hi))
        << c.out;
    EXPECT_LT(ms, 1000);
}

TEST_F(LoggerTest, LevelThreshold) {
    Logger::setLevel(LogLevel::Warn);
    const auto c = captureConsole([] {
        LOG_INFO << "below";
        LOG_WARN << "at";
    });
    EXPECT_EQ(c.out, "");
    EXPECT_NE(c.err.find("[WARN ] at\n"), std::string::npos);
    EXPECT_EQ(c.err.find("below"), std::string::npos);
}

TEST_F(LoggerTest, TagsOfEveryLevelAndCategory) {
    struct Case {
        LogLevel level;
        LogCat cat;
        const char* tag;
    };
    // A single category replaces the level in the tag. All and the combined mask 3 match no single
    // category, so the level tag is used, and a level outside the enum prints question marks.
    const Case cases[] = {
        {LogLevel::Debug, LogCat::None, "[DEBUG] "},
        {LogLevel::Off, LogCat::None, "[OFF  ] "},
        {static_cast<LogLevel>(9), LogCat::None, "[?????] "},
        {LogLevel::Trace, LogCat::Serial, "[SERIAL] "},
        {LogLevel::Trace, LogCat::Mqtt, "[MQTT] "},
        {LogLevel::Trace, LogCat::Camera, "[CAMERA] "},
        {LogLevel::Trace, LogCat::Control, "[CONTROL] "},
        {LogLevel::Trace, LogCat::All, "[TRACE] "},
        {LogLevel::Trace, static_cast<LogCat>(3), "[TRACE] "},
    };
    Logger::setLevel(LogLevel::Trace);
    Logger::setCategories(15);
    for (const auto& c : cases) {
        test::LogRecorder rec;
        // Building LogStream directly reaches levels such as Off and 9, which the macros used here
        // do not log at. The scope ends before the entries are read, so the count of one also
        // shows that destruction does not send the line again.
        if (c.cat == LogCat::None) {
            LogStream s(c.level);
            *s.os << "m";
            s.commit();
        } else {
            LogStream s(c.level, c.cat);
            *s.os << "m";
            s.commit();
        }
        const auto e = rec.entries();
        ASSERT_EQ(e.size(), 1u) << c.tag;
        EXPECT_NE(e[0].line.find(c.tag), std::string::npos) << e[0].line;
        EXPECT_EQ(e[0].line.substr(e[0].line.size() - 1), "m");
    }
}

// A wire trace needs its category bit and ignores the threshold: Trace level alone does not show
// it, and Error level does not hide it. Off is the exception and silences everything.
TEST_F(LoggerTest, WireTraceFollowsCategoriesNotLevel) {
    Logger::setLevel(LogLevel::Trace);
    Logger::setCategories(0);
    auto c = captureConsole([] { LOG_TRACE_CAT(LogCat::Serial) << "TX HOME"; });
    EXPECT_EQ(c.out + c.err, "");

    Logger::setLevel(LogLevel::Info);
    Logger::enableCategory(LogCat::Serial);
    c = captureConsole([] {
        LOG_TRACE_CAT(LogCat::Serial) << "TX HOME";
        LOG_TRACE_CAT(LogCat::Mqtt) << "PUB nothing";
    });
    EXPECT_EQ(c.err, "");
    EXPECT_NE(c.out.find("[SERIAL] TX HOME\n"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("PUB"), std::string::npos);

    Logger::setLevel(LogLevel::Error);
    c = captureConsole([] { LOG_TRACE_CAT(LogCat::Serial) << "still shown"; });
    EXPECT_NE(c.out.find("[SERIAL] still shown"), std::string::npos);

    Logger::setLevel(LogLevel::Off);
    c = captureConsole([] {
        LOG_TRACE_CAT(LogCat::Serial) << "silenced";
        LOG_ERROR << "silenced too";
    });
    EXPECT_EQ(c.out + c.err, "");
}

// The operands of a disabled statement must not run, so costly or side-effecting calls cost
// nothing there. The counter reaches 1 only at the enabled LOG_ERROR, whose text is then "1".
TEST_F(LoggerTest, DisabledStatementEvaluatesNothing) {
    int evaluated = 0;
    auto touch = [&evaluated] { return ++evaluated; };
    Logger::setLevel(LogLevel::Error);
    Logger::setCategories(0);
    LOG_DEBUG << touch();
    LOG_INFO << touch();
    LOG_WARN << touch();
    LOG_TRACE_CAT(LogCat::Camera) << touch();
    EXPECT_EQ(evaluated, 0);
    test::LogRecorder rec;
    LOG_ERROR << touch();
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(rec.messages(), std::vector<std::string>{"1"});
}

TEST_F(LoggerTest, StatementsBehaveAsSingleStatements) {
    test::LogRecorder rec;
    const bool flag = false;
    // The braces are left out on purpose. A macro that expanded to a bare if would capture the
    // else, and with flag false nothing would be logged here.
    if (flag)
        LOG_INFO << "then";
    else
        LOG_INFO << "else";
    for (int i = 0; i < 3; ++i) LOG_INFO << "loop " << i;
    EXPECT_EQ(rec.messages(), (std::vector<std::string>{"else", "loop 0", "loop 1", "loop 2"}));
}

// A sink receives the level and the formatted line without the trailing newline, which only the
// console output carries. Nothing may reach the console while it is installed, and setting null
// brings the console back.
TEST_F(LoggerTest, SinkTakesLinesInsteadOfConsole) {
    std::vector<std::pair<LogLevel, std::string>> got;
    Captured c = captureConsole([&] {
        Logger::setSink([&got](LogLevel l, const std::string& line) { got.emplace_back(l, line); });
        LOG_INFO << "to sink";
        LOG_ERROR << "also to sink";
        Logger::enableCategory(LogCat::Control);
        LOG_TRACE_CAT(LogCat::Control) << "traced";
        Logger::setSink(nullptr);
    });
    EXPECT_EQ(c.out + c.err, "");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, LogLevel::Info);
    EXPECT_TRUE(std::regex_match(got[0].second,
                                 std::regex(R"(^\d\d:\d\d:\d\d\.\d\d\d \[INFO \] to sink$)")))
        << got[0].second;
    EXPECT_EQ(got[1].first, LogLevel::Error);
    EXPECT_EQ(got[2].first, LogLevel::Trace);
    EXPECT_NE(got[2].second.find("[CONTROL] traced"), std::string::npos);

    c = captureConsole([] { LOG_INFO << "console again"; });
    EXPECT_NE(c.out.find("console again"), std::string::npos);
}

TEST_F(LoggerTest, ReplacedSinkIsDestroyedBeforeSetSinkReturns) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    Logger::setSink([token](LogLevel, const std::string&) {});
    // From here only the installed sink keeps the token alive, so the weak pointer tells exactly
    // when that sink is destroyed. A caller may therefore free what a sink refers to once setSink
    // has returned.
    token.reset();
    EXPECT_FALSE(watch.expired());
    Logger::setSink([](LogLevel, const std::string&) {});
    EXPECT_TRUE(watch.expired());
}

// "partial " has already been streamed when the throw comes. The line is sent only by a completed
// statement, so unwinding must not flush the half-built text.
TEST_F(LoggerTest, ThrowWhileStreamingEmitsNothing) {
    test::LogRecorder rec;
    auto boom = []() -> int { throw std::runtime_error("boom"); };
    EXPECT_THROW({ LOG_INFO << "partial " << boom(); }, std::runtime_error);
    EXPECT_TRUE(rec.entries().empty());
}

TEST_F(LoggerTest, SinkExceptionPropagatesAndReleasesTheLock) {
    Logger::setSink([](LogLevel, const std::string&) { throw std::runtime_error("sink"); });
    EXPECT_THROW({ LOG_INFO << "x"; }, std::runtime_error);
    test::LogRecorder rec;  // would deadlock if the mutex were still held
    LOG_INFO << "after";
    EXPECT_TRUE(rec.has("after"));
}

// The operand turns logging off in the middle of its own statement. The line still appears because
// the level was checked before the operands ran and is not checked again at the end.
TEST_F(LoggerTest, EnableDecisionIsTakenAtConstruction) {
    test::LogRecorder rec;
    Logger::setLevel(LogLevel::Info);
    LOG_INFO << "kept " << (Logger::setLevel(LogLevel::Off), 1);
    EXPECT_TRUE(rec.has("kept 1"));
}

// Lines from many threads must arrive whole and none may be lost.
void checkWholeLines(const std::string& text, int threads, int per_thread) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::set<int>> seen(threads);
    const std::regex shape(R"(^\d\d:\d\d:\d\d\.\d\d\d \[INFO \] thread (\d+) line (\d+) end$)");
    int total = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        // A fatal assertion leaves only this helper, so the first torn or merged line ends the
        // check and avoids a flood of follow-on failures.
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        seen[std::stoi(m[1])].insert(std::stoi(m[2]));
        ++total;
    }
    EXPECT_EQ(total, threads * per_thread);
    // The total alone could hide a lost line behind a duplicated one. The set of line numbers per
    // thread must also hold every one of them.
    for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t].size(), static_cast<size_t>(per_thread));
}

constexpr int kThreads = 8;
constexpr int kLinesEach = 10000;

void logFromThreads() {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i)
                LOG_INFO << "thread " << t << " line " << i << " end";
        });
    }
    // Joining here means that no thread is still logging when the caller releases its capture or
    // removes its sink.
    for (auto& th : threads) th.join();
}

// The 80,000 lines share one stream, so each must be written as a unit; writing the prefix, text
// or newline separately without a lock could mix two threads.
TEST_F(LoggerTest, ManyThreadsThroughConsoleNeverInterleave) {
    const auto c = captureConsole(logFromThreads);
    EXPECT_EQ(c.err, "");
    checkWholeLines(c.out, kThreads, kLinesEach);
}

TEST_F(LoggerTest, ManyThreadsThroughSinkNeverInterleave) {
    std::string collected;  // guarded by the logger's own mutex
    Logger::setSink([&collected](LogLevel, const std::string& line) {
        collected += line;
        collected += '\n';
    });
    logFromThreads();
    // Removed before the string is read, and before it goes out of scope while the sink still
    // refers to it.
    Logger::setSink(nullptr);
    checkWholeLines(collected, kThreads, kLinesEach);
}

}  // namespace
}  // namespace ovk
