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

// What claiming a name for a file of one run's own gave.
struct FileClaim {
  enum Outcome {
    made,     // `file` is new, open for writing ("wb") and held by this run
    held,     // another running program holds what stands at that name
    refused,  // a folder stands there, or the system refused: `reason`
  } outcome = refused;
  std::FILE *file = nullptr;
  // What stood there was removed first: a file that nothing held (a run
  // that was cut off leaves one) or a link, which is never written through.
  bool removed_leftover = false;
  std::string reason;
};

// Creates `path` as a new file of this run's own. For as long as it is
// open, another run that claims the same name gets `held`, so that no run
// ever removes a file another one is still writing.
FileClaim claim_file(const std::string &path);

// What giving a file another name gave.
struct FileChange {
  enum Outcome {
    done,
    taken,   // something stands at the new name, and was left as it was
    failed,  // the system refused: `reason`
  } outcome = failed;
  std::string reason;
};

enum class Replacing { allowed, never };

// Gives `from` the name `to` (in the same folder), also while `from` is
// open. With Replacing::never, anything at `to` is left as it is.
FileChange rename_file(const std::string &from, const std::string &to, Replacing replacing);

// Removes the file `path`, also while it is open; empty or the reason.
std::string remove_file(const std::string &path);

// True when `path` is a regular file standing at that name itself: not a
// link, nor a file reached through one (Wine follows a Unix link unasked).
bool is_plain_file(const std::string &path);
