#pragma once
// The host's clocks and what it knows of files and consoles, for the
// one-shot commands, the kept copies of images, the reports and the
// progress bar.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// A moment on the local clock, with its offset from UTC.
struct LocalTime {
  int year = 0, month = 0, day = 0;  // month and day from 1
  int hour = 0, minute = 0, second = 0;
  int utc_offset_minutes = 0;  // east of UTC positive
};

// Milliseconds on a clock that only runs forward, from an arbitrary start.
long long monotonic_ms();

LocalTime local_now();

// The moment `unix_seconds` after 1970 began (UTC), on the local clock.
// Only the years from 1601, where Windows' file times begin, to 9999 are
// told: a time beyond them (a tool's, or a broken clock's) counts as the
// nearest moment within them, so that it always gives a dated name.
LocalTime local_time_at(std::int64_t unix_seconds);

// When `path` was last changed, in local time as local_time_at tells it;
// empty when it cannot be told.
std::optional<LocalTime> file_changed_at(const std::string &path);

enum class ConsoleStream { input, error };

// True when the stream is a terminal (a console window on Windows).
bool is_terminal(ConsoleStream stream);

// How many columns wide the terminal (or console window) that `stream`
// writes to is, as it is now; empty when it writes elsewhere.
std::optional<int> terminal_columns(std::FILE *stream);

// From now on whatever is printed on standard output goes to standard error;
// the stream returned writes to what standard output was. Empty when the
// host refuses.
std::FILE *divert_output_to_errors();
