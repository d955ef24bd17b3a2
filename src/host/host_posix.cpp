#include <time.h>

#include <cerrno>
#include <csignal>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "host.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;  // the signal number

// The others are blocked while it runs, so the first signal stays.
void note_interrupt(int signal_number) {
  if (interrupted == 0) interrupted = signal_number;
}

// SIGHUP: the terminal window was closed, or the ssh session dropped.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];
// What the signals did before a job. A program started with them ignored
// (nohup, a background job) keeps ignoring them, during jobs too.
struct sigaction before_job[kInterruptCount];

}  // namespace

void host_start() {
  // A file size limit (ulimit -f) must fail the write, not kill the program
  // halfway through a dump.
  std::signal(SIGXFSZ, SIG_IGN);
  // Output that goes nowhere (a closed pipe: `| head`) must fail the write,
  // not kill the program halfway through an image.
  std::signal(SIGPIPE, SIG_IGN);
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
  struct sigaction handling {};
  handling.sa_handler = note_interrupt;
  sigemptyset(&handling.sa_mask);
  for (int signal_number : kInterrupts) sigaddset(&handling.sa_mask, signal_number);
  for (int at = 0; at < kInterruptCount; ++at) {
    sigaction(kInterrupts[at], nullptr, &before_job[at]);
    if (before_job[at].sa_handler != SIG_IGN) sigaction(kInterrupts[at], &handling, nullptr);
  }
}

void restore_interrupts() {
  for (int at = 0; at < kInterruptCount; ++at) sigaction(kInterrupts[at], &before_job[at], nullptr);
}

bool interrupt_requested() { return interrupted != 0; }

int interrupt_signal() { return interrupted; }
