#include <time.h>

#include <cerrno>
#include <csignal>

#include "host.h"

// A file size limit (ulimit -f) must fail the write, not kill the program
// halfway through a dump.
void host_start() { std::signal(SIGXFSZ, SIG_IGN); }

void delay_ms(int milliseconds) {
  timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
