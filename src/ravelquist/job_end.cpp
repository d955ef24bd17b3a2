#include "ravelquist/job_end.h"

int exit_status(JobEnd end) {
  switch (end) {
    case JobEnd::done: return 0;
    case JobEnd::interrupted: return 130;  // as a shell reports a SIGINT
    default: return 1;
  }
}
