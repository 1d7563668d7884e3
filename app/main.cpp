/*
 * Hands the process arguments to the command-line entry and returns its exit code.
 */
#include "app/command_line.hpp"

int main(int argc, char** argv) { return ovk::runCommandLine(argc, argv); }
