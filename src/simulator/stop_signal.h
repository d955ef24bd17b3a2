#pragma once

namespace sim {

// SIGTERM, SIGINT and SIGHUP, turned into a descriptor that poll() can wait on.
// One per process. Throws std::system_error.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal &) = delete;
  StopSignal &operator=(const StopSignal &) = delete;

  int fd() const;  // readable once a stop signal has come
};

}  // namespace sim
