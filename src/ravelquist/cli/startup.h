#pragma once
#include <functional>
#include <optional>

#include "ravelquist/jobs/checks.h"
#include "ravelquist/cli/command_line.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// Enters the folder -C names, if any; the exit status when it can not, with
// the line that says why on the error stream.
std::optional<int> enter_working_folder(const CommandLine &options);

// Everything before the menu: the options that end the program at once, the
// banner, the known-good lists, the port choice and its open. The exit
// status when the program ends here; empty when the port is open and the
// menu is to run with `checks` on `line`, which is made here once the port
// is chosen; the lines of a failed open go to `events`. A list named with
// --dat that cannot be used
// ends it before the port is opened, and so does a status from
// `before_opening`, a command's own last look. From the banner on, the run
// holds interrupts (defer_interrupts); the program hands them back at its end.
std::optional<int> start_up(const ParsedCommandLine &command, Checks &checks, ReaderLine &line,
                            JobEvents &events,
                            const std::function<std::optional<int>()> &before_opening = {});
