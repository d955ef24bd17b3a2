#pragma once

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
