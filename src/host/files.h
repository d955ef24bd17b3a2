#pragma once
// The files the program opens are the files it means. It reads only regular
// files (after links), without waiting on a FIFO or a device and without
// reading more than it can use; and the only files it writes into are ones
// it has just created itself, never through a link and never over a folder.
// Paths are UTF-8 (on Windows one that is not is taken in the ANSI code
// page). Reasons are in words that can follow "Can not read X: ".
#include <cstdint>
#include <cstdio>
#include <string>

// What reading a file gave.
struct FileRead {
  enum Outcome {
    read,        // `bytes` holds the file, or its start (see PastLimit)
    missing,     // nothing at all stands at that name
    not_a_file,  // a folder, a FIFO, a device, a link that leads nowhere
    too_large,   // larger than the limit, and so not read
    failed,      // the system refused or the read broke off
  } outcome = failed;
  std::string bytes;
  std::string reason;  // why it was not read; empty when it was
};

// What a file larger than the limit gets.
enum class PastLimit { refused, start_read };

// Reads `path` when it is a regular file: all of it, or with `start_read`
// at most its first `limit` bytes.
FileRead read_regular_file(const std::string &path, std::uint64_t limit,
                           PastLimit past_limit = PastLimit::refused);

// Creates `path` as a new, empty file and opens it for writing ("wb").
// Whatever else stands at that name (a file or link that an earlier run left
// behind when it was cut off) is removed first; a folder is not, and gives
// nullptr. On nullptr `reason` says why.
std::FILE *create_own_file(const std::string &path, std::string &reason);

// The same, except that anything standing at that name is left as it is and
// gives nullptr.
std::FILE *create_new_file(const std::string &path, std::string &reason);

// True when `path` is a regular file standing at that name itself: not a
// link, nor a file reached through one (Wine follows a Unix link unasked).
bool is_plain_file(const std::string &path);
