/*
 * Starts a program with fork and execve, collects its output on two background threads and reaps
 * it by polling. The reader threads append to out_text and err_text under the mutex, and out(),
 * err() and waitForOut() take copies under the same lock. wait() stores the exit code in status,
 * which also tells kill() and the destructor whether the process id still belongs to the child.
 * For complete output, call wait() until it gives a code, then drain(), then out() and err();
 * runChild follows that order.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/fixtures.hpp"

extern char** environ;

namespace ovk::test {
namespace {

std::vector<std::string> childEnvironment(const ChildOptions& options) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives the name A and
        // the value "b=c".
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            vars[name] = *value;
        } else {
            vars.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    int in_pipe[2] = {-1, -1};
    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC closes the original pipe ends at execve. The copies that dup2 puts on 0, 1 and 2
    // do not carry the flag and stay open in the program.
    if ((options.pipe_stdin && pipe2(in_pipe, O_CLOEXEC) != 0) || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow.
    std::vector<std::string> env_strings = childEnvironment(options);
    // These pointers refer into env_strings, which must stay alive and unchanged until execve.
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> args_copy = argv;
    std::vector<char*> args;
    for (auto& s : args_copy) args.push_back(s.data());
    args.push_back(nullptr);
    const std::string cwd = options.cwd;

    signal(SIGPIPE, SIG_IGN);  // writing to a child that died is a test failure, not a crash
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int in_fd = options.pipe_stdin ? in_pipe[0] : open("/dev/null", O_RDONLY);
        dup2(in_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // An ignored signal stays ignored across execve, so the setting made above would otherwise
        // reach the program.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);  // ignored when the tests were started in the background
        setpgid(0, 0);            // its own group, so a kill reaches what it starts too
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // execve does not search PATH, and a relative argv[0] is resolved after the chdir above.
        // Exit code 127 means the program could not be started, 126 that its directory could not
        // be entered.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    if (options.pipe_stdin) {
        ::close(in_pipe[0]);
        stdin_fd = in_pipe[1];
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Each pipe gets its own thread, so a child that fills one pipe is not blocked while the other
    // is being read.
    out_thread = std::thread([this, fd = out_pipe[0]] { reader(fd, out_text); });
    err_thread = std::thread([this, fd = err_pipe[0]] { reader(fd, err_text); });
}

ChildProcess::~ChildProcess() {
    if (!status) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        // Reaping sets status. The joins in drain() must follow, because destroying a joinable
        // std::thread ends the process.
        wait(std::chrono::seconds(30));
    }
    closeStdin();
    drain();
}

void ChildProcess::reader(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // The lock covers only the append; holding it during the blocking read would stall out()
        // and err().
        std::lock_guard<std::mutex> lock(mutex);
        into.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
}

void ChildProcess::write(const std::string& text) {
    size_t done = 0;
    // A pipe may accept only part of the text, so the rest is sent in further rounds. An error
    // such as EPIPE from an ended child stops the loop without a report, and after closeStdin()
    // nothing is written.
    while (stdin_fd >= 0 && done < text.size()) {
        const ssize_t n = ::write(stdin_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void ChildProcess::closeStdin() {
    if (stdin_fd >= 0) ::close(stdin_fd);
    stdin_fd = -1;
}

std::string ChildProcess::out() const {
    std::lock_guard<std::mutex> lock(mutex);
    return out_text;
}

std::string ChildProcess::err() const {
    std::lock_guard<std::mutex> lock(mutex);
    return err_text;
}

bool ChildProcess::waitForOut(const std::string& text, std::chrono::milliseconds deadline) const {
    return eventually([&] { return contains(out(), text); }, deadline);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds deadline) {
    // A reaped child cannot be waited for again, so later calls return the stored code.
    if (status) return status;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int raw = 0;
        const pid_t r = waitpid(child, &raw, WNOHANG);
        if (r == child) {
            // A child ended by SIGKILL (9) gives 128 + 9 = 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status;
        }
        if (r < 0 && errno != EINTR) {
            status = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::kill(int signal) {
    // Once the child is reaped, its process id may be given to another process, so no signal is
    // sent.
    if (!status) ::kill(child, signal);
}

void ChildProcess::drain() {
    if (out_thread.joinable()) out_thread.join();
    if (err_thread.joinable()) err_thread.join();
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options,
                     std::chrono::milliseconds deadline) {
    ChildOptions opts = options;
    opts.pipe_stdin = false;
    ChildProcess child(argv, opts);
    ChildResult result;
    const auto code = child.wait(deadline);
    if (!code) {
        child.kill(SIGKILL);
        child.wait(std::chrono::seconds(10));
    }
    // A run stopped at the deadline reports -1, although the second wait() may have stored 137 in
    // the child's status.
    result.code = code ? *code : -1;
    child.drain();
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace ovk::test
