#include "tui/keyboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

namespace ovk {
namespace {

bool hasUnreadBytes(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

bool Keyboard::usable() {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) return false;
    // Input that is ready but holds nothing has ended.
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    return ::poll(&ready, 1, 0) <= 0 || hasUnreadBytes(STDIN_FILENO);
}

Keyboard::Keyboard() : input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
    int ends[2];
    if (input < 0 || ::pipe2(ends, O_CLOEXEC) != 0) return;
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    pipe_in = ends[1];

    termios modes{};
    if (::tcgetattr(input, &modes) != 0) return;
    saved_modes = modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(input, TCSANOW, &modes);
}

Keyboard::~Keyboard() {
    if (input < 0) return;
    disconnect();
    restoreModes();
    ::dup2(input, STDIN_FILENO);
    ::close(input);
}

bool Keyboard::forwardKeys(std::chrono::milliseconds wait) {
    if (input_ended) {
        std::this_thread::sleep_for(wait);
        return hasUnreadBytes(STDIN_FILENO);
    }
    pollfd ready{input, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;

    char keys[PIPE_BUF];  // a pipe takes this much in one piece
    const ssize_t n = ::read(input, keys, sizeof keys);
    if (n > 0) {
        input_ended = ::write(pipe_in, keys, static_cast<std::size_t>(n)) != n;
    } else if (n < 0) {
        input_ended = errno != EINTR && errno != EAGAIN;
    } else {
        // A live terminal also reads as empty, when Ctrl-C has just flushed its queue.
        input_ended = !saved_modes || (ready.revents & POLLHUP) != 0;
    }
    return true;
}

void Keyboard::disconnect() {
    if (connected()) ::close(pipe_in);
    pipe_in = -1;
}

void Keyboard::restoreModes() const {
    if (saved_modes) ::tcsetattr(input, TCSANOW, &*saved_modes);
}

}  // namespace ovk
