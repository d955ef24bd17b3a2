/*
 * Turns a job's end into an exit status, a late interrupt into an end, and a lost port into a
 * message.
 */
#include "ravelquist/link/job_end.h"

#include "host/host.h"
#include "rs232/rs232.h"

int exit_status(JobEnd end) {
  switch (end) {
    case JobEnd::done: return 0;
    case JobEnd::interrupted: return 128 + interrupt_signal();  // as a shell reports the signal
    default: return 1;
  }
}

JobEnd end_job(JobEnd end) {
  // Only `done` is replaced: a gone or flooding reader keeps its own end and exit status 1.
  return end == JobEnd::done && interrupt_requested() ? JobEnd::interrupted : end;
}

std::string reader_gone_line(const ReaderLine &line) {
  return std::string("The reader is gone (") + RS232_GoneReason(line.port) +
         "). Plug it back in and start Ravelquist again.";
}
