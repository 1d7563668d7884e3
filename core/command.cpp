#include "core/command.hpp"

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <vector>

namespace ovk {
namespace {

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(std::move(word));
    return words;
}

// True when the whole word is one number that strtod takes without a range error.
bool wholeNumber(const std::string& word, double& out) {
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(start, &end);
    if (end == start || errno == ERANGE) return false;
    if (static_cast<std::size_t>(end - start) != word.size()) return false;
    out = d;
    return true;
}

}  // namespace

Command parseCommand(const std::string& line) {
    const std::vector<std::string> words = splitWords(line);
    Command cmd;
    if (words.empty()) return cmd;
    cmd.verb = words[0];
    if (words.size() >= 2) cmd.device = words[1];
    std::size_t option_end = words.size();
    if (words.size() >= 3 && wholeNumber(words.back(), cmd.value)) {
        cmd.has_value = true;
        cmd.value_text = words.back();
        --option_end;
    }
    for (std::size_t i = 2; i < option_end; ++i) {
        if (!cmd.option.empty()) cmd.option += ' ';
        cmd.option += words[i];
    }
    return cmd;
}

}  // namespace ovk
