#pragma once
// Reading and writing a file in one piece: a failure part way never passes for a shorter file.

#include <string>
#include <string_view>
#include <system_error>

namespace ovk {

// The file's bytes; nothing, and `error` set, when it cannot be opened or a read fails (a
// directory, an I/O error).
std::string readWholeFile(const std::string& path, std::error_code& error);

struct WriteResult {
    std::error_code error;  // none when the file is in place
    bool opened = false;    // tells a file that could not be created from a failed write
};

// The bytes appear at path complete or not at all: they go to a temporary file beside it that
// replaces path only once whole, so a failure leaves an earlier file intact.
WriteResult writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace ovk
