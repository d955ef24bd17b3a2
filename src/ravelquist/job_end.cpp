#include "ravelquist/job_end.h"

#include <cstdio>

#include "ravelquist/settings.h"
#include "rs232/rs232.h"

int exit_status(JobEnd end) {
  switch (end) {
    case JobEnd::done: return 0;
    case JobEnd::interrupted: return 130;  // as a shell reports a SIGINT
    default: return 1;
  }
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
