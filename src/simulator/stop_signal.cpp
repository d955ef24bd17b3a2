#include "simulator/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sim {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipe_ends[2] = {-1, -1};

extern "C" void on_stop(int) {
  int saved = errno;
  char mark = 1;
  // A full pipe already says it all.
  [[maybe_unused]] ssize_t ignored = ::write(pipe_ends[1], &mark, 1);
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

StopSignal::StopSignal() {
  if (::pipe(pipe_ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe for signals");
  }
  set_flags(pipe_ends[0]);
  set_flags(pipe_ends[1]);
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "sigaction");
    }
  }
}

StopSignal::~StopSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  pipe_ends[0] = pipe_ends[1] = -1;
}

int StopSignal::fd() const { return pipe_ends[0]; }

}  // namespace sim
