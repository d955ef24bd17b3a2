#pragma once
// The one-shot commands: `ravelquist [options] COMMAND [FILE]` runs the
// start-up of the menu, one header query and one job, then ends, with an
// exit status that tells a script how it went. They print the menu's texts;
// with --json those go to standard error and standard output gets one JSON
// object at the end. `photos` works on a file alone and reads its own
// command line.
#include "ravelquist/command_line.h"

// Exit statuses beyond those every job has (0, 1, 130).
constexpr int STATUS_REFUSED = 2;          // not understood, or a write not confirmed or refused
constexpr int STATUS_UNTRUSTED = 3;        // a dump that can not be trusted, kept beside
constexpr int STATUS_FAILED_CHECK = 4;     // a list calls it bad, or the read-back differs

// Runs the command that `command` names (its error is empty); gives the exit
// status.
int run_command(const ParsedCommandLine &command);
