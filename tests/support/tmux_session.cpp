#include "tests/support/tmux_session.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "tests/support/fixtures.hpp"

namespace ovk::test {
namespace {

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

}  // namespace

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

TmuxServer::TmuxServer(const std::string& name)
    : socket("ovk-" + name + "-" + std::to_string(getpid())) {}

TmuxServer::~TmuxServer() {
    tmux({"kill-server"});
    if (!socket_path.empty()) std::remove(socket_path.c_str());  // the server leaves it
}

std::string TmuxServer::tmux(std::initializer_list<std::string> args) const {
    std::string command = "env -u TMUX tmux -f /dev/null -L " + shellQuote(socket);
    for (const auto& arg : args) command += " " + shellQuote(arg);
    return runCommand(command + " 2>&1");
}

void TmuxServer::start(const std::string& shell_command) {
    tmux({"new-session", "-d", "-s", "dash", "-x", "120", "-y", "40", shell_command});
    socket_path = tmux({"display-message", "-p", "#{socket_path}"});
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
}

std::string TmuxServer::screen() const { return tmux({"capture-pane", "-p", "-t", "dash"}); }

::testing::AssertionResult TmuxServer::waitFor(const std::function<bool()>& condition,
                                               const std::string& what) const {
    if (eventually(condition)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << what << " within the deadline; screen:\n"
                                         << screen();
}

::testing::AssertionResult TmuxServer::shows(const std::string& text) const {
    return waitFor([&] { return contains(screen(), text); }, "\"" + text + "\"");
}

int TmuxServer::uptimeShown() const {
    const std::string text = screen();
    const std::string label = "   up ";
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

void TmuxServer::keys(const std::string& key_name) const {
    tmux({"send-keys", "-t", "dash", key_name});
}

void TmuxServer::typeText(const std::string& text) const {
    tmux({"send-keys", "-t", "dash", "-l", text});
}

}  // namespace ovk::test
