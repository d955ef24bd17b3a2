#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "files_shared.h"
#include "host_clock.h"
#include "wide_names.h"

namespace {

// A file time counts 100 ns steps from 1601.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

LocalTime local_time_of(const SYSTEMTIME &utc) {
  SYSTEMTIME local_parts = utc;  // where the zone cannot tell the moment, UTC does
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local_parts);
  LocalTime local;
  local.year = local_parts.wYear;
  local.month = local_parts.wMonth;
  local.day = local_parts.wDay;
  local.hour = local_parts.wHour;
  local.minute = local_parts.wMinute;
  local.second = local_parts.wSecond;
  // The offset is what separates the two readings of the same moment.
  FILETIME utc_file{}, local_file{};
  SystemTimeToFileTime(&utc, &utc_file);
  SystemTimeToFileTime(&local_parts, &local_file);
  ULARGE_INTEGER u{}, l{};
  u.LowPart = utc_file.dwLowDateTime;
  u.HighPart = utc_file.dwHighDateTime;
  l.LowPart = local_file.dwLowDateTime;
  l.HighPart = local_file.dwHighDateTime;
  const long long difference =
      static_cast<long long>(l.QuadPart) - static_cast<long long>(u.QuadPart);
  local.utc_offset_minutes = static_cast<int>(difference / (10000000LL * 60));
  return local;
}

}  // namespace

LocalTime local_now() {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  return local_time_of(utc);
}

LocalTime local_time_at(std::int64_t unix_seconds) {
  ULARGE_INTEGER ticks{};
  ticks.QuadPart = static_cast<ULONGLONG>(
      (within_told_years(unix_seconds) + kSecondsFrom1601To1970) * kTicksPerSecond);
  const FILETIME file{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc{};
  FileTimeToSystemTime(&file, &utc);
  return local_time_of(utc);
}

std::optional<LocalTime> file_changed_at(const std::string &path) {
  std::wstring name;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!to_wide(path, name) || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // Under Wine a Unix time before 1601 comes as a negative file time, which
  // no SYSTEMTIME can hold.
  ULARGE_INTEGER ticks{};
  ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
  ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
  const std::int64_t since_1601 = static_cast<std::int64_t>(ticks.QuadPart) / kTicksPerSecond;
  return local_time_at(since_1601 - kSecondsFrom1601To1970);
}

bool is_terminal(ConsoleStream stream) {
  // A console answers GetConsoleMode; a pipe or a file does not.
  DWORD mode = 0;
  HANDLE handle =
      GetStdHandle(stream == ConsoleStream::input ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::optional<int> terminal_columns(std::FILE *stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &console)) {
    return std::nullopt;
  }
  // The window, which may be narrower than the buffer that the line would
  // wrap in.
  return console.srWindow.Right - console.srWindow.Left + 1;
}

std::FILE *divert_output_to_errors() {
  std::fflush(stdout);
  const int output = _dup(_fileno(stdout));
  if (output < 0) return nullptr;
  std::FILE *stream = _fdopen(output, "w");
  if (stream == nullptr || _dup2(_fileno(stderr), _fileno(stdout)) < 0) {
    if (stream != nullptr) std::fclose(stream); else _close(output);
    return nullptr;
  }
  return stream;
}
