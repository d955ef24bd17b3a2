#pragma once
// The one-shot commands: `ravelquist [options] COMMAND [FILE]` runs the
// start-up of the menu, one header query and one job, then ends, with an
// exit status that tells a script how it went. They print the menu's texts;
// with --json those go to standard error and standard output gets one JSON
// object at the end. `photos` works on a file alone and reads its own
// command line.
#include "ravelquist/cli/command_line.h"
#include "ravelquist/jobs/exit_statuses.h"

// Runs the command that `command` names (its error is empty); gives the exit
// status.
int run_command(const ParsedCommandLine &command);
