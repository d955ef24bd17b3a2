#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "host_clock.h"
#include "wide_names.h"

namespace {

LocalTime local_time_of(const SYSTEMTIME &utc) {
  SYSTEMTIME local_parts{};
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

std::optional<LocalTime> file_changed_at(const std::string &path) {
  std::wstring name;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!to_wide(path, name) || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc)) return std::nullopt;
  return local_time_of(utc);
}

bool is_terminal(ConsoleStream stream) {
  // A console answers GetConsoleMode; a pipe or a file does not.
  DWORD mode = 0;
  HANDLE handle =
      GetStdHandle(stream == ConsoleStream::input ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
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
