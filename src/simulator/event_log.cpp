/*
 * Appends event lines to a file that the constructor opens and the destructor closes; without a
 * path file_ stays null and each note is dropped.
 */
#include "simulator/event_log.h"

#include <cerrno>
#include <system_error>

namespace sim {

EventLog::EventLog(const std::optional<std::string> &path) {
  if (!path) return;
  file_ = std::fopen(path->c_str(), "a");
  if (file_ == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot open log " + *path);
  }
}

EventLog::~EventLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void EventLog::note(const std::string &event) {
  if (file_ == nullptr) return;
  std::fputs(event.c_str(), file_);
  std::fputc('\n', file_);
  // Empties stdio's buffer, so the line does not wait for later ones.
  std::fflush(file_);
}

}  // namespace sim
