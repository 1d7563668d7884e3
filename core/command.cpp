/*
 * Takes a line apart by word position, so a number in second place stays the device.
 */
#include "core/command.hpp"

#include <vector>

#include "core/text.hpp"

namespace ovk {

Command parseCommand(const std::string& line) {
    std::vector<std::string> words = splitWords(line);
    Command cmd;
    if (words.empty()) return cmd;
    cmd.verb = words[0];
    if (words.size() >= 2) cmd.device = words[1];
    if (words.size() < 3) return cmd;
    if (const auto value = wholeDouble(words.back())) {
        cmd.value = *value;
        cmd.has_value = true;
        cmd.value_text = words.back();
        // Removed so that the option range leaves it out; with exactly three words that range is
        // empty.
        words.pop_back();
    }
    cmd.option = join({words.begin() + 2, words.end()}, ' ');
    return cmd;
}

}  // namespace ovk
