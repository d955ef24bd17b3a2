#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace sim {

// One line per event, on disk at once so that a test can follow it live.
class EventLog {
 public:
  // No path: events go nowhere. Throws std::system_error.
  explicit EventLog(const std::optional<std::string> &path);
  ~EventLog();
  EventLog(const EventLog &) = delete;
  EventLog &operator=(const EventLog &) = delete;

  void note(const std::string &event);

 private:
  std::FILE *file_ = nullptr;
};

}  // namespace sim
