#include "ravelquist/job_end.h"

#include "host/host.h"

int exit_status(JobEnd end) {
  switch (end) {
    case JobEnd::done: return 0;
    case JobEnd::interrupted: return 128 + interrupt_signal();  // as a shell reports the signal
    default: return 1;
  }
}
