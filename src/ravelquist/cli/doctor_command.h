#pragma once
#include "ravelquist/cli/command_line.h"

// `ravelquist doctor`: lists the ports, opens the one chosen (--port, auto
// or config.ini, as the menu does), and tells in one line each what the
// port, the system and three header queries show and what to do. Exit
// status 0 when the reader can be used, 1 when it can not (a problem line
// says why), 2 for a command line it cannot use, and that of an interrupt.
// With --json standard output gets one object: the checks, the replies,
// their timing and the verdict.
int run_doctor_command(const ParsedCommandLine &command);
