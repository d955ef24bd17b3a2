#pragma once
#include "ravelquist/jobs/checks.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// The menu cycle on the open port: header, menu, chosen job, and again, until
// the user picks anything but 1, 2 or 3, or the input ends (status 0), or a
// job finds the reader gone or flooding (1) or is interrupted (128 plus the
// signal's number: 130 for Ctrl-C). Gives the exit status. ROM dumps and
// uploads are checked as `checks` says; the jobs' lines go to `events`.
int run_menu(const Checks &checks, ReaderLine &line, JobEvents &events);
