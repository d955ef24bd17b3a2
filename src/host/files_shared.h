#pragma once
// What both halves of the file seam share: the words they give for a file
// they do not read, the reading of one opened, the making of folders and
// the years a file time is told in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/files.h"

inline constexpr const char *kFolderReason = "it is a folder";
inline constexpr const char *kNotAFileReason = "it is not a regular file";
inline constexpr const char *kDanglingLinkReason = "it is a link that leads nowhere";
inline constexpr const char *kDeviceReason = "it is a device";

std::string larger_than(std::uint64_t limit);

// A result that is not done, with its reason.
FileResult refusal(FileResult::Outcome outcome, std::string reason);
FileRead read_refusal(FileResult::Outcome outcome, std::string reason);

// Fills up to `count` bytes of `buffer` from the open file; gives how many
// (0 at its end), or -1 with `reason`.
using ReadChunk = std::function<long long(char *buffer, size_t count, std::string &reason)>;

// Reads an open regular file that measured `size` bytes, as
// read_regular_file does once the file is open.
FileRead read_opened_file(std::uint64_t size, std::uint64_t limit, PastLimit past_limit,
                          const ReadChunk &read_chunk);

// Each half's steps of make_folders, which is the same for both:
// the folder that holds `path`, empty for a name in the working folder;
std::string parent_folder(const std::string &path);
// and the one folder `path` made: done, taken when something stood there
// already, or why not.
FileResult make_folder(const std::string &path);

// `unix_seconds`, or the nearest moment that local_time_at tells: a day
// inside the years 1601 to 9999, so that no offset from UTC leaves them.
std::int64_t within_told_years(std::int64_t unix_seconds);
