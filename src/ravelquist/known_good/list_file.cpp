#include "ravelquist/known_good/list_file.h"

#include <cstdint>

#include "host/files.h"
#include "ravelquist/known_good/clrmamepro_list.h"
#include "ravelquist/known_good/logiqx_list.h"

namespace {

// Far beyond any real list (No-Intro's Game Boy sets are a few MiB), and
// small enough to be held in memory at once.
constexpr std::uint64_t LARGEST_LIST = 256ull * 1024 * 1024;

ParsedList failure(int line, std::string reason) {
  ParsedList list;
  list.error = ListError{line, std::move(reason)};
  return list;
}

}  // namespace

ParsedList read_list_file(const std::string &path) {
  FileRead file = read_regular_file(path, LARGEST_LIST);
  switch (file.outcome) {
    case FileResult::done: break;
    case FileResult::missing: return failure(0, "cannot be opened: " + file.reason);
    case FileResult::not_a_file:
    case FileResult::too_large: return failure(0, file.reason);
    default: return failure(0, "cannot be read: " + file.reason);
  }
  std::string &text = file.bytes;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  start = text.find_first_not_of(" \t\r\n", start);
  if (start == std::string::npos) return failure(1, "the file is empty");
  if (text[start] == '<') return parse_logiqx_list(std::move(text));
  return parse_clrmamepro_list(text);
}
