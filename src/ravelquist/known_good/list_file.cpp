#include "ravelquist/known_good/list_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ravelquist/known_good/clrmamepro_list.h"
#include "ravelquist/known_good/logiqx_list.h"

namespace {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

ParsedList failure(int line, std::string reason) {
  ParsedList list;
  list.error = ListError{line, std::move(reason)};
  return list;
}

std::string system_reason() { return std::strerror(errno != 0 ? errno : EIO); }

}  // namespace

ParsedList read_list_file(const std::string &path) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return failure(0, "cannot be opened: " + system_reason());
  std::string text;
  // Sized at once: growing by doubling would briefly hold the list twice.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0) text.reserve(static_cast<size_t>(size));
    std::rewind(file.get());
  }
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  if (std::ferror(file.get())) return failure(0, "cannot be read: " + system_reason());

  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  start = text.find_first_not_of(" \t\r\n", start);
  if (start == std::string::npos) return failure(1, "the file is empty");
  if (text[start] == '<') return parse_logiqx_list(std::move(text));
  return parse_clrmamepro_list(text);
}
