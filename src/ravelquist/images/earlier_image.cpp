#include "ravelquist/images/earlier_image.h"

#include <cstdio>

#include "host/files.h"

namespace {

std::string stamp(const LocalTime &when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", when.year, when.month,
                when.day, when.hour, when.minute, when.second);
  return text;
}

}  // namespace

std::string dated_name(const std::string &file_name, const LocalTime &when) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return file_name + "." + stamp(when);
  return file_name.substr(0, dot) + "." + stamp(when) + file_name.substr(dot);
}

bool same_contents(const std::string &first, const std::string &second) {
  if (!is_plain_file(first) || !is_plain_file(second)) return false;
  // The first is read only up to the size of the second: a larger one is
  // refused unread.
  const FileRead b = read_regular_file(second, UINT64_MAX);
  if (b.outcome != FileRead::read) return false;
  const FileRead a = read_regular_file(first, b.bytes.size());
  return a.outcome == FileRead::read && a.bytes == b.bytes;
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
  const size_t dot = file_name.rfind('.');
  const size_t extension = dot == std::string::npos || dot == 0 ? 0 : file_name.size() - dot;
  std::string kept = dated;
  for (int extra = 2;; ++extra) {
    const FileChange change = rename_file(file_name, kept, Replacing::never);
    if (change.outcome == FileChange::done) break;
    if (change.outcome == FileChange::failed) {
      error = change.reason;
      return std::nullopt;
    }
    kept = dated;
    kept.insert(dated.size() - extension, "_" + std::to_string(extra));
  }
  // The earlier image's report goes with it, so that the new one does not replace it.
  const std::string report = file_name + ".txt";
  if (is_plain_file(report)) rename_file(report, kept + ".txt", Replacing::never);
  return kept;
}
