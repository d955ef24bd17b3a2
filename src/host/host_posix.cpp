#include <time.h>

#include <cerrno>
#include <csignal>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "host.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void note_interrupt(int) { interrupted = 1; }

void set_interrupt_action(void (*action)(int)) {
  struct sigaction handling {};
  handling.sa_handler = action;
  sigemptyset(&handling.sa_mask);
  sigaction(SIGINT, &handling, nullptr);
  sigaction(SIGTERM, &handling, nullptr);
}

}  // namespace

void host_start() {
  // A file size limit (ulimit -f) must fail the write, not kill the program
  // halfway through a dump.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __linux__
  // The upload pauses 1 ms after every byte; Linux's default 50 us of timer
  // slack would stretch each of those pauses by 5 %.
  prctl(PR_SET_TIMERSLACK, 1UL);
#endif
}

void delay_ms(int milliseconds) {
  timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

bool host_console_is_own() { return false; }

void defer_interrupts() {
  interrupted = 0;
  set_interrupt_action(note_interrupt);
}

void restore_interrupts() { set_interrupt_action(SIG_DFL); }

bool interrupt_requested() { return interrupted != 0; }
