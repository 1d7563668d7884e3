/*
 * Cuts text into pieces and reads numbers out of it. Every number reader ends in readNumber, which
 * wraps a C conversion function and turns its end pointer and errno into an optional; leadingInt32
 * gets there through leadingInt64 and then narrows the result.
 */
#include "core/text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace ovk {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class Rest { Ignored, Refused };

// Base is empty for strtod and one int for strtoll and strtoull, so one body serves both
// signatures.
template <typename Number, typename... Base>
std::optional<Number> readNumber(const std::string& text, Rest rest,
                                 Number (*convert)(const char*, char**, Base...), Base... base) {
    char* end = nullptr;
    // The C functions set errno on a range error but do not clear it on success, so an old ERANGE
    // would reject a good number.
    errno = 0;
    const Number number = convert(text.c_str(), &end, base...);
    if (end == text.c_str() || errno == ERANGE) return std::nullopt;
    // Measured against size(), so a zero byte inside the text, where the conversion stops, is
    // refused too.
    if (rest == Rest::Refused && end != text.c_str() + text.size()) return std::nullopt;
    return number;
}

}  // namespace

std::string trim(const std::string& text) {
    const char* space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    auto start = std::find_if_not(text.begin(), text.end(), isSpace);
    while (start != text.end()) {
        const auto end = std::find_if(start, text.end(), isSpace);
        words.emplace_back(start, end);
        start = std::find_if_not(end, text.end(), isSpace);
    }
    return words;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    pieces.reserve(static_cast<std::size_t>(std::ranges::count(text, separator)) + 1);
    // "a,,b" is cut at starts 0, 2 and 3, and the next start, 5, ends the loop. The <= lets a
    // trailing separator, or an empty text, yield one last empty piece.
    for (std::size_t start = 0; start <= text.size(); start += pieces.back().size() + 1) {
        pieces.push_back(text.substr(start, text.find(separator, start) - start));
    }
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, char separator) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty() && !piece.empty()) text += separator;
        text += piece;
    }
    return text;
}

std::optional<double> leadingDouble(const std::string& text) {
    return readNumber(text, Rest::Ignored, std::strtod);
}

std::optional<std::int64_t> leadingInt64(const std::string& text) {
    return readNumber(text, Rest::Ignored, std::strtoll, 10);
}

std::optional<std::int32_t> leadingInt32(const std::string& text) {
    const auto number = leadingInt64(text);
    // 3000000000 fits 64 bits but not 32, so it gives nothing instead of wrapping.
    if (!number || !std::in_range<std::int32_t>(*number)) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::optional<std::uint64_t> leadingHex(const std::string& text) {
    return readNumber(text, Rest::Ignored, std::strtoull, 16);
}

std::optional<double> wholeDouble(const std::string& text) {
    return readNumber(text, Rest::Refused, std::strtod);
}

}  // namespace ovk
