#include "core/paths.hpp"

#include <filesystem>
#include <system_error>

#include "core/environment.hpp"

namespace ovk::paths {
namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Plain text joining: no normalisation, nothing made absolute.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

std::string expandUser(const std::string& path) {
    std::string out;
    std::size_t i = 0;
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        out = envOr("HOME");
        i = 1;
    }
    while (i < path.size()) {
        if (path[i] != '$') {
            out += path[i++];
            continue;
        }
        const bool braced = i + 1 < path.size() && path[i + 1] == '{';
        const std::size_t name_start = i + (braced ? 2 : 1);
        std::size_t name_end = name_start;
        while (name_end < path.size() && isNameChar(path[name_end])) ++name_end;
        if (name_end == name_start) {  // no name: the "$" is an ordinary character
            out += path[i++];
            continue;
        }
        out += envOr(path.substr(name_start, name_end - name_start));
        i = name_end;
        if (braced && i < path.size() && path[i] == '}') ++i;
    }
    return out;
}

std::string executableDir() {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return target.parent_path().string();
}

std::string defaultOutputDir() {
    const std::string base = envOr("XDG_DATA_HOME", expandUser("~/.local/share"));
    return joinPath(joinPath(base, "ovkara"), "images");
}

std::vector<std::string> configSearchPaths(const std::string& cli) {
    std::vector<std::string> candidates;
    if (!cli.empty()) candidates.push_back(expandUser(cli));
    const std::string from_env = envOr("OVK_CONFIG");
    if (!from_env.empty()) candidates.push_back(expandUser(from_env));
    candidates.push_back("config.ini");
    const std::string exe_dir = executableDir();
    if (!exe_dir.empty()) candidates.push_back(joinPath(exe_dir, "config.ini"));
    const std::string base = envOr("XDG_CONFIG_HOME", expandUser("~/.config"));
    if (!base.empty()) candidates.push_back(joinPath(joinPath(base, "ovkara"), "config.ini"));
    return candidates;
}

std::optional<std::string> resolveConfigPath(const std::string& cli) {
    for (const auto& candidate : configSearchPaths(cli)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::status(candidate, ec))) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace ovk::paths
