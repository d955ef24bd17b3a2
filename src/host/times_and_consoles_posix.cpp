/*
 * Gives the POSIX answers about local time, file times and consoles, and moves standard output
 * onto standard error. The current time and a file's time both pass through one conversion from
 * Unix seconds, so they follow the same rules for zone and offset.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "files_shared.h"
#include "host_clock.h"

LocalTime local_time_at(std::int64_t unix_seconds) {
  const time_t seconds = static_cast<time_t>(within_told_years(unix_seconds));
  tm parts{};
  // Where the zone cannot tell the moment, UTC does.
  if (localtime_r(&seconds, &parts) == nullptr) gmtime_r(&seconds, &parts);
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  // tm_gmtoff counts seconds east of UTC: 19800 gives 330 minutes, -12600 gives -210.
  local.utc_offset_minutes = static_cast<int>(parts.tm_gmtoff / 60);
  return local;
}

LocalTime local_now() { return local_time_at(time(nullptr)); }

std::optional<LocalTime> file_changed_at(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return local_time_at(status.st_mtime);
}

bool is_terminal(ConsoleStream stream) {
  return isatty(stream == ConsoleStream::input ? STDIN_FILENO : STDERR_FILENO) == 1;
}

std::optional<int> terminal_columns(std::FILE *stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

// Flushing first sends buffered text to the old target, and the old descriptor is duplicated
// before dup2 replaces it. The stream returned still writes to the old target; on failure the
// duplicate is closed.
std::FILE *divert_output_to_errors() {
  std::fflush(stdout);
  const int output = dup(STDOUT_FILENO);
  if (output < 0) return nullptr;
  std::FILE *stream = fdopen(output, "w");
  if (stream == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (stream != nullptr) std::fclose(stream); else close(output);
    return nullptr;
  }
  return stream;
}
