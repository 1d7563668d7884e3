#pragma once
// Small text jobs shared by the parsers. None depends on the locale or throws on any text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovk {

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trim(const std::string& text);
std::string lowerAscii(std::string text);

// The runs between white space (blank, tab, CR, LF, VT, FF); never an empty word.
std::vector<std::string> splitWords(const std::string& text);
// The pieces between separators, empty ones included: always one more than there are separators.
std::vector<std::string> split(const std::string& text, char separator);
// The pieces that are not empty, with the separator between them.
std::string join(const std::vector<std::string>& pieces, char separator);

// The number at the start of the text, as strtod, strtoll and strtoull read it: white space before
// it is skipped and what follows it ignored. Nothing when there is none or it is out of range.
std::optional<double> leadingDouble(const std::string& text);
std::optional<std::int64_t> leadingInt64(const std::string& text);
std::optional<std::int32_t> leadingInt32(const std::string& text);
std::optional<std::uint64_t> leadingHex(const std::string& text);
// Like leadingDouble, but nothing may follow the number.
std::optional<double> wholeDouble(const std::string& text);

}  // namespace ovk
