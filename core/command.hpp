#pragma once
// An operator command line split into words: a verb, a device, the option words and a
// trailing number. The parser knows no verbs or targets and never throws.

#include <string>

namespace ovk {

struct Command {
    std::string verb;    // word 1
    std::string device;  // word 2
    std::string option;  // words 3.. less a trailing value, joined by single blanks
    double value = 0.0;
    bool has_value = false;  // three or more words, the last wholly a number
    std::string value_text;  // the value as it was typed

    bool empty() const { return verb.empty(); }
};

// Words are cut at white space (blank, tab, CR, LF, VT, FF), with no quoting. The last of
// three or more words is the value when strtod takes all of it without a range error.
Command parseCommand(const std::string& line);

}  // namespace ovk
