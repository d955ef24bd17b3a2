#pragma once
// The words both halves of the file seam give for a file they do not read.
#include <cstdint>
#include <string>

inline constexpr const char *kFolderReason = "it is a folder";
inline constexpr const char *kNotAFileReason = "it is not a regular file";
inline constexpr const char *kDanglingLinkReason = "it is a link that leads nowhere";

inline std::string larger_than(std::uint64_t limit) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  if (limit % MiB == 0) return "it is larger than " + std::to_string(limit / MiB) + " MiB";
  return "it is larger than " + std::to_string(limit) + " bytes";
}
