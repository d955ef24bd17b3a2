#include <fcntl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "host.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;  // the signal number
volatile std::sig_atomic_t interrupts = 0;   // how many came

// The others are blocked while it runs, so the first signal stays.
void note_interrupt(int signal_number) {
  if (interrupted == 0) interrupted = signal_number;
  interrupts = interrupts + 1;
}

// SIGHUP: the terminal window was closed, or the ssh session dropped.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];
// What the signals did before the run. A program started with them ignored
// (nohup, a background job) keeps ignoring them, during the run too.
struct sigaction before_run[kInterruptCount];
bool deferring = false;

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterrupts) sigaddset(&set, signal_number);
  return set;
}

// A program started with descriptor 0, 1 or 2 closed (`<&-`, `>&-`) would
// get that number for the next file it opens: the port would become its
// standard input, and what it prints would go down the serial line. Each
// such descriptor is opened on the null device before anything else is.
void open_closed_standard_descriptors() {
  for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
    if (fcntl(number, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open.
    const int null_device = open("/dev/null", number == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_device >= 0 && null_device != number) {
      dup2(null_device, number);
      close(null_device);
    }
  }
}

}  // namespace

void host_start() {
  open_closed_standard_descriptors();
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

ConsoleFacts host_console_facts() { return {}; }

void defer_interrupts() {
  interrupted = 0;
  interrupts = 0;
  struct sigaction handling {};
  handling.sa_handler = note_interrupt;
  handling.sa_mask = interrupt_set();
  // A write into a slow pipe goes on after the handler; the waits that an
  // interrupt must end look at the flag themselves.
  handling.sa_flags = SA_RESTART;
  for (int at = 0; at < kInterruptCount; ++at) {
    sigaction(kInterrupts[at], nullptr, &before_run[at]);
    if (before_run[at].sa_handler != SIG_IGN) sigaction(kInterrupts[at], &handling, nullptr);
  }
  deferring = true;
}

void restore_interrupts() {
  if (!deferring) return;
  deferring = false;
  for (int at = 0; at < kInterruptCount; ++at) sigaction(kInterrupts[at], &before_run[at], nullptr);
}

bool interrupt_requested() { return interrupted != 0; }

int interrupt_signal() { return interrupted; }

int interrupt_count() { return interrupts; }

int read_input_byte() {
  // The signals come in only during the wait itself, so that one between
  // the look at the flag and the wait cannot leave the wait to the next key.
  const sigset_t held = interrupt_set();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  int result = EOF;
  while (!(deferring && interrupted != 0)) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    if (pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &before) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    unsigned char byte;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      result = byte;
      break;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) break;  // the end, or unreadable
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}
