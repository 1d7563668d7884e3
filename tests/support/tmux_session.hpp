#pragma once
// A real terminal for tests: one tmux server of its own, on a socket no other test or
// user shares, killed with everything in it when the object goes, whatever the test's
// outcome. Keys go in with send-keys and the screen comes back with capture-pane.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace ovk::test {

// The text as one single-quoted shell word.
std::string shellQuote(const std::string& s);

class TmuxServer {
public:
    // name tells sockets apart; the process id is added.
    explicit TmuxServer(const std::string& name);
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // Runs one tmux command on this server and returns what it printed.
    std::string tmux(std::initializer_list<std::string> args) const;
    // A detached 120 x 40 session running the shell command.
    void start(const std::string& shell_command);
    std::string screen() const;
    // Wait with a deadline; a failure shows the screen.
    ::testing::AssertionResult waitFor(const std::function<bool()>& condition,
                                       const std::string& what) const;
    ::testing::AssertionResult shows(const std::string& text) const;
    // The seconds in the dashboard's title row; -1 when it is not on the screen.
    int uptimeShown() const;
    void keys(const std::string& key_name) const;
    void typeText(const std::string& text) const;

private:
    std::string socket;
    std::string socket_path;
};

}  // namespace ovk::test
