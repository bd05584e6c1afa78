// Parsing the command line into the subcommand and its options.
#pragma once

#include "host/cli/Commands.h"

// Returns -1 when `line` is filled and the command should run, else the exit
// status to end with (0 after --help or --version, 2 for a bad command line;
// CLI11 has printed why).
int ParseCommandLine(int argc, char** argv, CommandLine& line);

// The subcommand `word` was probably meant to be (two slips at most), or "".
std::string SuggestCommand(const std::string& word);
