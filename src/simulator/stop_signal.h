#pragma once

#include <vector>

namespace sim {

// Signals turned into a descriptor that poll() can wait on. One instance a
// signal per process. Throws std::system_error.
class SignalPipe {
 public:
  explicit SignalPipe(std::vector<int> signals);
  ~SignalPipe();
  SignalPipe(const SignalPipe &) = delete;
  SignalPipe &operator=(const SignalPipe &) = delete;

  int fd() const { return ends_[0]; }  // readable once one of the signals has come
  // Takes in the signals that came, so that the descriptor waits for the next.
  void clear();

 private:
  std::vector<int> signals_;
  int ends_[2] = {-1, -1};
};

// SIGTERM, SIGINT and SIGHUP: the reader stops serving.
class StopSignal : public SignalPipe {
 public:
  StopSignal();
};

// SIGUSR1: the reader is unplugged, and comes back with the next cartridge.
class SwapSignal : public SignalPipe {
 public:
  SwapSignal();
};

}  // namespace sim
