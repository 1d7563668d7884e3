#pragma once
// Turns what the user gives (a command-line path, environment variables, paths in the
// configuration file) into file-system paths. No state: every call reads the
// environment and the file system afresh, and nothing is created. An environment
// variable set to empty text counts as unset.

#include <optional>
#include <string>
#include <vector>

namespace ovk::paths {

// A leading "~" (alone or before "/") becomes $HOME; every $NAME or ${NAME} becomes the
// variable's value (nothing when unset). Substituted text is not scanned again.
std::string expandUser(const std::string& path);

// The directory holding the running program, or empty text when it cannot be read.
std::string executableDir();

// $XDG_DATA_HOME (else ~/.local/share) joined with "ovkara/images".
std::string defaultOutputDir();

// The configuration files to try, in order, not de-duplicated: the expanded command-line
// path (when given), the expanded $OVK_CONFIG, "config.ini" in the working directory,
// "config.ini" beside the program, and ovkara/config.ini under $XDG_CONFIG_HOME
// (else ~/.config).
std::vector<std::string> configSearchPaths(const std::string& cli);

// The first candidate that is a regular file, symbolic links followed, as listed.
std::optional<std::string> resolveConfigPath(const std::string& cli);

}  // namespace ovk::paths
