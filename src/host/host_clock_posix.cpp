/*
 * Turns the POSIX monotonic clock into whole milliseconds.
 */
#include <time.h>

#include "host_clock.h"

long long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying, against overflow; 2 s and 1999999 ns give 2001.
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
