#include "ravelquist/images/earlier_image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/files.h"

namespace {

std::string stamp(const LocalTime &when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", when.year, when.month,
                when.day, when.hour, when.minute, when.second);
  return text;
}

// Where the extension of the file that `file_name` names begins; its end
// when there is none. A leading dot (".gb": no title came) begins none.
size_t extension_at(const std::string &file_name) {
  const size_t slash = file_name.find_last_of("/\\");
  const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = file_name.rfind('.');
  return dot == std::string::npos || dot <= leaf ? file_name.size() : dot;
}

bool exists(const std::string &name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

}  // namespace

std::string dated_name(const std::string &file_name, const LocalTime &when) {
  std::string dated = file_name;
  dated.insert(extension_at(file_name), "." + stamp(when));
  return dated;
}

bool same_contents(const std::string &first, const std::string &second) {
  if (!is_plain_file(first) || !is_plain_file(second)) return false;
  std::ifstream a(first, std::ios::binary);
  std::ifstream b(second, std::ios::binary);
  if (!a || !b) return false;
  char chunk_a[65536];
  char chunk_b[65536];
  for (;;) {
    a.read(chunk_a, sizeof chunk_a);
    b.read(chunk_b, sizeof chunk_b);
    if (a.gcount() != b.gcount()) return false;
    if (std::char_traits<char>::compare(chunk_a, chunk_b, static_cast<size_t>(a.gcount())) != 0) {
      return false;
    }
    if (a.gcount() == 0 || !a || !b) return a.eof() && b.eof() && !a.bad() && !b.bad();
  }
}

std::optional<std::string> keep_earlier_image(const std::string &file_name,
                                              const std::string &replacement, std::string &error) {
  error.clear();
  if (!is_plain_file(file_name) || same_contents(file_name, replacement)) return std::nullopt;
  const std::optional<LocalTime> changed = file_changed_at(file_name);
  if (!changed) {
    error = "its date could not be read";
    return std::nullopt;
  }
  // Two earlier files changed in the same second each keep a name of their
  // own: "_2", "_3"... before the extension.
  const std::string dated = dated_name(file_name, *changed);
  const size_t extension = file_name.size() - extension_at(file_name);
  std::string kept = dated;
  for (int extra = 2; exists(kept); ++extra) {
    kept = dated;
    kept.insert(dated.size() - extension, "_" + std::to_string(extra));
  }
  std::error_code failed;
  std::filesystem::rename(file_name, kept, failed);
  if (failed) {
    error = failed.message();
    return std::nullopt;
  }
  // The earlier image's report goes with it, so that the new one does not replace it.
  const std::string report = file_name + ".txt";
  if (is_plain_file(report) && !exists(kept + ".txt")) {
    std::filesystem::rename(report, kept + ".txt", failed);
  }
  return kept;
}
