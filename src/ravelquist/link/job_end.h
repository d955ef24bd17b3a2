#pragma once
#include <string>

#include "ravelquist/link/reader_line.h"

// How a job on the line ended. Anything but `done` ends the program once the
// job has made its report.
enum class JobEnd {
  done,           // finished, well or not: the menu goes on
  reader_gone,    // the port was found gone
  reader_floods,  // the reader never stops sending
  interrupted,    // Ctrl-C or the like
};

// The exit status for a job's end: 0 for `done`, 128 plus the signal's
// number for `interrupted` (130 for Ctrl-C).
int exit_status(JobEnd end);

// A job's end. An interrupt that came after the job's last look, while it
// made its report, ends the program now rather than at the next step.
JobEnd end_job(JobEnd end);

// The line that ends a run whose reader is gone, with the reason the port
// of `line` was found gone for.
std::string reader_gone_line(const ReaderLine &line);
