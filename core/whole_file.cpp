#include "core/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace ovk {
namespace {

// A stale temporary file of an earlier process with the same id may be in the way.
constexpr int kTemporaryNameAttempts = 16;

std::error_code lastError() { return {errno, std::generic_category()}; }

// Opens a new file beside path under a name of its own, so that concurrent writers of
// one path never share it and no reader takes it for an image. -1 when none can be made.
int openTemporaryBeside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = path + ".part-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        if (n == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

std::string readWholeFile(const std::string& path, std::error_code& error) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        error = lastError();
        return {};
    }
    std::string bytes;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) bytes.append(chunk, n);
    error = std::ferror(file) != 0 ? lastError() : std::error_code{};
    std::fclose(file);
    if (error) bytes.clear();
    return bytes;
}

WriteResult writeWholeFile(const std::string& path, std::string_view bytes) {
    std::string temporary;
    const int fd = openTemporaryBeside(path, temporary);
    if (fd < 0) return {lastError(), false};

    std::error_code error = writeAll(fd, bytes);
    // Flushed before the rename, so that after a power cut the name never points at a short file.
    if (!error && ::fsync(fd) != 0) error = lastError();
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = lastError();
    if (error) ::unlink(temporary.c_str());
    return {error, true};
}

}  // namespace ovk
