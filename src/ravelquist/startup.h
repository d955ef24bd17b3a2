#pragma once
#include <optional>

#include "ravelquist/command_line.h"

// Everything before the menu: the options that end the program at once, the
// banner, the port choice and its open. The exit status when the program
// ends here; empty when the port is open and the menu is to run.
std::optional<int> start_up(const ParsedCommandLine &command);
