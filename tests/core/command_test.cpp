/*
 * Feeds command lines to parseCommand and checks the Command it returns field by field. The first
 * word becomes the verb, the second the device, and the words after that form the option, unless
 * the last one is a number and is split off as the value. The table-driven tests pass their rows
 * through expectParse. Infinities, NaN and the default-constructed Command are checked directly.
 */
#include "core/command.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ovk {
namespace {

// Rows are brace-initialised by position, so the member order here must match the tables. Where
// has_value is false, value is still compared and must be 0.0.
struct Case {
    std::string line;
    std::string verb;
    std::string device;
    std::string option;
    double value;
    bool has_value;
};

// Compares value exactly, so a row expecting NaN could not pass, since NaN never equals itself. It
// also ties empty() to the verb: a command is empty just when no first word was found.
void expectParse(const Case& c) {
    const Command cmd = parseCommand(c.line);
    EXPECT_EQ(cmd.verb, c.verb) << '"' << c.line << '"';
    EXPECT_EQ(cmd.device, c.device) << '"' << c.line << '"';
    EXPECT_EQ(cmd.option, c.option) << '"' << c.line << '"';
    EXPECT_EQ(cmd.value, c.value) << '"' << c.line << '"';
    EXPECT_EQ(cmd.has_value, c.has_value) << '"' << c.line << '"';
    EXPECT_EQ(cmd.empty(), c.verb.empty()) << '"' << c.line << '"';
}

TEST(CommandParseTest, WorkedExamples) {
    const Case cases[] = {
        {"start", "start", "", "", 0.0, false},
        {"set fps 5", "set", "fps", "", 5.0, true},
        {"set camera jxlq 2", "set", "camera", "jxlq", 2.0, true},
        {"set motorctl kd180", "set", "motorctl", "kd180", 0.0, false},
        {"set motorctl SPEED Y 50000", "set", "motorctl", "SPEED Y", 50000.0, true},
        {"trace serial off", "trace", "serial", "off", 0.0, false},
        {"", "", "", "", 0.0, false},
        {"   ", "", "", "", 0.0, false},
    };
    for (const auto& c : cases) expectParse(c);
}

// Runs of mixed white space count as one separator, and option words are rejoined with a single
// space: "SPEED\t\tY   fast" becomes "SPEED Y fast".
TEST(CommandParseTest, WhiteSpaceOnlySeparatesWords) {
    const Case cases[] = {
        {" \t\r\n\v\f", "", "", "", 0.0, false},
        {"  set \t camera\t\tjxlq   2  ", "set", "camera", "jxlq", 2.0, true},
        {"set\vcamera\fjxlq\r2\n", "set", "camera", "jxlq", 2.0, true},
        {"set motorctl  SPEED\t\tY   fast", "set", "motorctl", "SPEED Y fast", 0.0, false},
        {"exit\r", "exit", "", "", 0.0, false},
        {"\"set fps\" 5", "\"set", "fps\"", "", 5.0, true},  // no quoting
        {"# set fps 5", "#", "set", "fps", 5.0, true},       // no comments
    };
    for (const auto& c : cases) expectParse(c);
}

// A word becomes the value only if it is third or later, last, and converts as a whole. "set 5"
// therefore keeps 5 as the device, and "7 8" gives option "7" with value 8. Overflow (1e999) and
// underflow (1e-400) leave the word in the option.
TEST(CommandParseTest, OnlyTheLastOfThreeOrMoreWordsCanBeTheValue) {
    const Case cases[] = {
        {"set 5", "set", "5", "", 0.0, false},
        {"5 5", "5", "5", "", 0.0, false},
        {"set motorctl 7 Y", "set", "motorctl", "7 Y", 0.0, false},
        {"set motorctl 7 8", "set", "motorctl", "7", 8.0, true},
        {"SET FPS 5", "SET", "FPS", "", 5.0, true},
        {"set fps 5e", "set", "fps", "5e", 0.0, false},
        {"set fps 12abc", "set", "fps", "12abc", 0.0, false},
        {"set fps 1e999", "set", "fps", "1e999", 0.0, false},
        {"set fps -1e999", "set", "fps", "-1e999", 0.0, false},
        {"set fps 1e-400", "set", "fps", "1e-400", 0.0, false},
        {"set fps 0x10", "set", "fps", "", 16.0, true},
        {"set fps -2.5e1", "set", "fps", "", -25.0, true},
        {"set fps +.5", "set", "fps", "", 0.5, true},
        {"set fps 1,5", "set", "fps", "1,5", 0.0, false},
        {"set fps .", "set", "fps", ".", 0.0, false},
        {"set fps -", "set", "fps", "-", 0.0, false},
        {std::string("set fps 5\0x", 11), "set", "fps", std::string("5\0x", 3), 0.0, false},
    };
    // The row with an embedded NUL passes explicit lengths, 11 and 3, because a plain literal
    // would stop at the NUL and turn "5\0x" into a valid 5.
    for (const auto& c : cases) expectParse(c);
}

TEST(CommandParseTest, InfinityAndNotANumberAreValues) {
    for (const char* word : {"inf", "INF", "Infinity", "-inf"}) {
        const Command cmd = parseCommand(std::string("set fps ") + word);
        EXPECT_TRUE(cmd.has_value) << word;
        EXPECT_TRUE(std::isinf(cmd.value)) << word;
        EXPECT_EQ(cmd.option, "") << word;
    }
    for (const char* word : {"nan", "NaN", "nan(123)"}) {
        const Command cmd = parseCommand(std::string("set camera jxlq ") + word);
        EXPECT_TRUE(cmd.has_value) << word;
        EXPECT_TRUE(std::isnan(cmd.value)) << word;
        EXPECT_EQ(cmd.option, "jxlq") << word;
    }
    // The smallest normal double marks the accepted side of the underflow limit that 1e-400 falls
    // below.
    const Command smallest = parseCommand("set fps 2.2250738585072014e-308");
    EXPECT_TRUE(smallest.has_value);
    EXPECT_EQ(smallest.value, std::numeric_limits<double>::min());
}

TEST(CommandParseTest, DefaultCommandIsEmpty) {
    const Command cmd;
    EXPECT_TRUE(cmd.empty());
    EXPECT_EQ(cmd.value, 0.0);
    EXPECT_FALSE(cmd.has_value);
}

}  // namespace
}  // namespace ovk
