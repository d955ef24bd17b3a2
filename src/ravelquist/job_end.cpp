/*
 * Turns the way a job ended into a last line for the user and the program's exit status.
 * end_of_job flushes stdout, so that the report is out before the program ends.
 */
#include "ravelquist/job_end.h"

#include <cstdio>

#include "host/host.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

int exit_status(JobEnd end) {
  switch (end) {
    case JobEnd::done: return 0;
    case JobEnd::interrupted: return 128 + interrupt_signal();  // as a shell reports the signal
    default: return 1;
  }
}

// A signal may arrive just as a job finishes well; it then still counts as interrupted. Other ends
// keep their own cause.
JobEnd end_job(JobEnd end) {
  return end == JobEnd::done && interrupt_requested() ? JobEnd::interrupted : end;
}

int end_of_job(JobEnd end) {
  if (end == JobEnd::reader_gone) {
    std::printf("\nThe reader is gone (%s). Plug it back in and start Ravelquist again.\n",
                RS232_GoneReason(cport_nr));
  } else if (end == JobEnd::interrupted) {
    std::printf("\n");  // the report's line is the last one
  }
  std::fflush(stdout);
  return exit_status(end);
}

std::string no_answer_line() {
  return "No answer from the reader on " + port_name +
         ". Check the cable, the port, and that the cartridge is in; a board that resets when the "
         "port opens may need a few seconds.";
}
