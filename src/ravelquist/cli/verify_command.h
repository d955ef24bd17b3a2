#pragma once
#include "ravelquist/cli/command_line.h"

// `ravelquist verify [FILE|DIR]...`: checks image files against the
// known-good lists and their own headers, and with --rename gives the
// verified ones their list names, or with --missing SET lists the games of
// that set not among them. Needs no reader. Its results go to standard
// output, what the lists loaded to standard error; with --json standard
// output gets one JSON object instead. The exit status: 0 when every image
// is verified (and for --missing), 4 when one is a bad dump or differs from
// its entry, 3 when one is not in the lists or not an image, 2 for a
// command line, a file or lists it cannot use.
int run_verify_command(const CommandLine &options);
