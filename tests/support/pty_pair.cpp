#include "tests/support/pty_pair.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <thread>

namespace ovk::test {

PtyPair::PtyPair(Line line) {
    termios raw{};
    cfmakeraw(&raw);
    char name[PATH_MAX] = {};
    if (openpty(&master, &slave, name, line == Line::Raw ? &raw : nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    slave_path = name;
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slave >= 0) ::close(slave);
}

termios PtyPair::settings() const {
    termios line{};
    if (tcgetattr(slave, &line) != 0) throw std::runtime_error("tcgetattr failed");
    return line;
}

void PtyPair::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the pseudo-terminal failed");
        done += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> PtyPair::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto lf = pending.find('\n');
        if (lf != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || master < 0) return std::nullopt;
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0) continue;  // time-out or interrupted: the deadline decides
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            pending.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            // Nothing to read from a broken pair; wait out the deadline without spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

std::vector<std::string> PtyPair::readLines(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines;
    while (lines.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        auto line = readLine(std::max(left, std::chrono::milliseconds(0)));
        if (!line) break;
        lines.push_back(std::move(*line));
    }
    return lines;
}

void PtyPair::closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
}

}  // namespace ovk::test
