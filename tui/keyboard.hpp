#pragma once
// Stands between standard input and FTXUI, whose reader (5.0.0) spins at the end of input and
// takes a failed read for a length. While a Keyboard exists, descriptor 0 is a pipe that cannot
// fail; the real input is read here, key by key and without echo, and passed on.

#include <termios.h>

#include <chrono>
#include <optional>

namespace ovk {

class Keyboard {
public:
    // False when standard input is unreadable or already at its end. Takes nothing from it.
    static bool usable();

    Keyboard();
    ~Keyboard();  // gives standard input and the terminal's modes back
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // False after disconnect(), and when no pipe could be made.
    bool connected() const { return pipe_in >= 0; }
    // Passes on what is typed within the wait. False once the input has ended or failed and
    // every earlier key has been taken from descriptor 0.
    bool forwardKeys(std::chrono::milliseconds wait);
    // Ends the pipe, so that a reader blocked on it returns.
    void disconnect();
    // Safe in a signal handler.
    void restoreModes() const;

private:
    int input = -1;  // the real standard input
    int pipe_in = -1;
    bool input_ended = false;
    std::optional<termios> saved_modes;  // when the input is a terminal
};

}  // namespace ovk
