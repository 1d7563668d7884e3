#pragma once
// Runs a program as a child process with pipes on its standard input, output and error,
// for end-to-end tests of the built executable.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ovk::test {

struct ChildOptions {
    std::string cwd;  // empty: the test's working directory
    // Variables to set (a value) or remove (nullopt) in the child's environment.
    std::map<std::string, std::optional<std::string>> env;
    bool pipe_stdin = true;  // false: standard input is /dev/null
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(const std::string& text);
    void closeStdin();

    std::string out() const;
    std::string err() const;
    // Polls standard output until it contains the text; false at the deadline.
    bool waitForOut(const std::string& text, std::chrono::milliseconds deadline) const;

    // The exit code once the child has ended (a signal gives 128 + its number); no value
    // when it still runs at the deadline.
    std::optional<int> wait(std::chrono::milliseconds deadline);
    void kill(int signal);
    // After the child has ended: waits until its output pipes are read to the end.
    void drain();
    pid_t pid() const { return child; }

private:
    void reader(int fd, std::string& into);

    pid_t child = -1;
    int stdin_fd = -1;
    std::optional<int> status;
    mutable std::mutex mutex;
    std::string out_text;
    std::string err_text;
    std::thread out_thread;
    std::thread err_thread;
};

// Runs to completion (killed at the deadline) and returns exit code, output and error.
struct ChildResult {
    int code = -1;
    std::string out;
    std::string err;
};
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {},
                     std::chrono::milliseconds deadline = std::chrono::seconds(60));

}  // namespace ovk::test
