#pragma once
// The program's entry: command line, configuration search and load, then the application.

namespace ovk {

// Returns the process exit code: 0 after the help or a normal end, 1 after an argument,
// configuration-search, configuration or fatal run-time error.
int runCommandLine(int argc, const char* const argv[]);

}  // namespace ovk
