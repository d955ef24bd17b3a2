/*
 * Turns signals into bytes on a pipe, so that a poll() loop sees them as a readable descriptor.
 * The handler finds the pipe through write_ends, indexed by signal number, which SignalPipe fills
 * before installing the handler.
 */
#include "simulator/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace sim {

namespace {

// The write end of the pipe each signal is turned into.
int write_ends[NSIG];

extern "C" void on_signal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  int saved = errno;
  char mark = 1;
  // A full pipe already says it all.
  [[maybe_unused]] ssize_t ignored = ::write(write_ends[signal], &mark, 1);
  errno = saved;
}

void set_flags(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "fcntl on the signal pipe");
  }
}

}  // namespace

SignalPipe::SignalPipe(std::vector<int> signals) : signals_(std::move(signals)) {
  if (::pipe(ends_) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe for signals");
  }
  // Non-blocking on both ends: the handler must not hang on a full pipe, and clear() must stop at
  // an empty one.
  set_flags(ends_[0]);
  set_flags(ends_[1]);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : signals_) {
    write_ends[signal] = ends_[1];
    if (::sigaction(signal, &action, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "sigaction");
    }
  }
}

SignalPipe::~SignalPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action comes back before the pipe closes, so that a late signal does not write to
  // a closed descriptor.
  for (int signal : signals_) ::sigaction(signal, &action, nullptr);
  ::close(ends_[0]);
  ::close(ends_[1]);
}

void SignalPipe::clear() {
  char marks[64];
  while (::read(ends_[0], marks, sizeof marks) > 0) {
  }
}

StopSignal::StopSignal() : SignalPipe({SIGTERM, SIGINT, SIGHUP}) {}

SwapSignal::SwapSignal() : SignalPipe({SIGUSR1}) {}

}  // namespace sim
