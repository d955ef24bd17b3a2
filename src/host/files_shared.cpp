/*
 * Gives the file functions their platform-neutral half: refusals with their wording, a bounded
 * read, the making of nested folders and the clamping of file times. The read pulls its bytes
 * through a callback, and the folder making calls on functions each system defines for itself, so
 * no system call is made here. Failures come back as outcomes with a reason.
 */
#include "host/files_shared.h"

#include <cstring>

std::string larger_than(std::uint64_t limit) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  // 2097152 gives "2 MiB", while 1500000 is told in bytes, so no limit is rounded.
  if (limit % MiB == 0) return "it is larger than " + std::to_string(limit / MiB) + " MiB";
  return "it is larger than " + std::to_string(limit) + " bytes";
}

std::string reason_for_errno(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

FileResult refusal(FileResult::Outcome outcome, std::string reason) {
  return FileResult{outcome, std::move(reason)};
}

FileRead read_refusal(FileResult::Outcome outcome, std::string reason) {
  FileRead result;
  result.outcome = outcome;
  result.reason = std::move(reason);
  return result;
}

FileRead read_opened_file(std::uint64_t size, std::uint64_t limit, PastLimit past_limit,
                          const ReadChunk &read_chunk) {
  const auto too_large = [size, limit] {
    FileRead result = read_refusal(FileResult::too_large, larger_than(limit));
    result.size = size;
    return result;
  };
  if (size > limit && past_limit == PastLimit::refused) return too_large();

  FileRead result;
  result.size = size;
  // One byte past the limit shows a file that grew since it was measured.
  const bool refusing = past_limit == PastLimit::refused && limit < UINT64_MAX;
  // At UINT64_MAX the sum would wrap to 0 and nothing would be read.
  const std::uint64_t wanted = refusing ? limit + 1 : limit;
  result.bytes.reserve(static_cast<size_t>(size < wanted ? size : wanted));
  char chunk[65536];
  while (result.bytes.size() < wanted) {
    // With a limit of 100000 and refusal, wanted is 100001: the first call asks for 65536 bytes,
    // the second for at most 34465.
    const std::uint64_t left = wanted - result.bytes.size();
    std::string reason;
    const long long got =
        read_chunk(chunk, static_cast<size_t>(left < sizeof chunk ? left : sizeof chunk), reason);
    // Bytes read before the failure are dropped.
    if (got < 0) return read_refusal(FileResult::failed, reason);
    if (got == 0) break;
    result.bytes.append(chunk, static_cast<size_t>(got));
  }
  if (result.bytes.size() > limit) return too_large();
  result.outcome = FileResult::done;
  return result;
}

FileResult make_folders(const std::string &folder, std::vector<std::string> &made) {
  std::vector<std::string> missing;
  // For "a/b/c" with only "a" standing, this collects "a/b/c", then "a/b"; the reverse walk below
  // makes parents first.
  for (std::string at = folder; !at.empty() && !stands_at(at); at = parent_folder(at)) {
    missing.push_back(at);
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    const FileResult making = make_folder(*at);
    if (making.ok()) {
      made.push_back(*at);
    } else if (making.outcome != FileResult::taken) {
      // Folders made so far stay listed in `made`.
      return making;
    }  // else made a moment ago: "out/" after "out"
  }
  // The walk stops at anything that stands, even a file, so the kind is checked here.
  if (is_folder(folder)) return FileResult{FileResult::done, ""};
  return refusal(FileResult::not_a_file, "it is not a folder");
}

std::int64_t within_told_years(std::int64_t unix_seconds) {
  constexpr std::int64_t kEarliest = -11644387200;  // 1601-01-02 00:00:00 UTC
  constexpr std::int64_t kLatest = 253402214399;    // 9999-12-30 23:59:59 UTC
  return unix_seconds < kEarliest ? kEarliest : unix_seconds > kLatest ? kLatest : unix_seconds;
}
