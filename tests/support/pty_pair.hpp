#pragma once
// A pseudo-terminal pair that stands in for a serial device. The test plays the device
// on the master side: it writes the bytes the device would send and reads the lines the
// host wrote; the code under test opens slavePath().

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ovk::test {

class PtyPair {
public:
    // Cooked: the kernel's defaults (echo, CR/LF translation), so the code under test
    // must put the line in raw mode itself, as it would a real serial device. Raw: for a
    // device that talks before the host opens the line, which cooked mode would echo.
    enum class Line { Cooked, Raw };
    // Throws std::runtime_error when no pseudo-terminal can be had.
    explicit PtyPair(Line line = Line::Cooked);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slave_path; }

    // The line settings as they stand now.
    termios settings() const;

    // Sends bytes as the device would; returns once all are handed to the terminal.
    void write(const std::string& bytes);

    // The next line the host wrote, without its "\n" (nothing else removed), or nothing
    // when no whole line arrives within the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Up to count lines; fewer when the timeout passes first.
    std::vector<std::string> readLines(std::size_t count, std::chrono::milliseconds timeout);

    // The device goes away: the host's reads fail from now on.
    void closeMaster();

private:
    int master = -1;
    int slave = -1;  // held open so the master never reads end-of-file meanwhile
    std::string slave_path;
    std::string pending;  // received bytes not yet returned as a line
};

}  // namespace ovk::test
