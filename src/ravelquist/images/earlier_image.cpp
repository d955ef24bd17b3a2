#include "ravelquist/images/earlier_image.h"

#include <cstdint>
#include <cstdio>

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

}  // namespace

std::string without_extension(const std::string &file_name) {
  return file_name.substr(0, extension_at(file_name));
}

std::string dated_name(const std::string &file_name, const LocalTime &when, int number) {
  std::string dated = file_name;
  dated.insert(extension_at(file_name),
               "." + stamp(when) + (number > 1 ? "_" + std::to_string(number) : ""));
  return dated;
}

std::string move_to_dated_name(const MoveNeverReplacing &move, const std::string &file_name,
                               const LocalTime &when, std::string &error) {
  for (int number = 1;; ++number) {
    const std::string name = dated_name(file_name, when, number);
    const FileResult change = move(name);
    if (change.ok()) return name;
    if (change.outcome != FileResult::taken) {
      error = change.reason;
      return "";
    }
  }
}

bool same_contents(const std::string &first, const std::string &second) {
  if (!is_plain_file(first) || !is_plain_file(second)) return false;
  // The first is read only up to the size of the second: a larger one is
  // refused unread.
  const FileRead b = read_regular_file(second, UINT64_MAX);
  if (!b.ok()) return false;
  const FileRead a = read_regular_file(first, b.bytes.size());
  return a.ok() && a.bytes == b.bytes;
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
  const std::string kept = move_to_dated_name(
      [&](const std::string &to) { return rename_file(file_name, to, Replacing::never); },
      file_name, *changed, error);
  if (kept.empty()) return std::nullopt;
  // The earlier image's report goes with it, so that the new one does not replace it.
  const std::string report = file_name + ".txt";
  if (is_plain_file(report)) rename_file(report, kept + ".txt", Replacing::never);
  return kept;
}
