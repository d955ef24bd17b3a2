#pragma once
// The files the program opens are the files it means. It reads only regular
// files (after links), without waiting on a FIFO or a device and without
// reading more than it can use; and the only files it writes into are ones
// it has just created itself, never through a link and never over a folder.
// Every name the program opens, makes, moves, removes or looks at goes
// through here. Paths are UTF-8 both ways (on Windows one that is not is
// taken in the ANSI code page). Reasons are in words that can follow "Can
// not read X: ".
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
  std::uint64_t size = 0;  // what the file measured, also when it was larger than the limit
  std::string reason;      // why it was not read; empty when it was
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

// Removes the file (or link) `path`, also while it is open; empty, also
// when nothing was there, or the reason.
std::string remove_file(const std::string &path);

// True when `path` is a regular file standing at that name itself: not a
// link, nor a file reached through one (Wine follows a Unix link unasked).
bool is_plain_file(const std::string &path);

// Whether anything stands at `path` itself: a link counts, wherever it leads.
bool stands_at(const std::string &path);

// Makes `folder` and the folders above it that are missing, outermost
// first, adding each one made to `made`; empty, or the reason one could not
// be made.
std::string make_folders(const std::string &folder, std::vector<std::string> &made);

// Removes `folder` when it is empty, and leaves it otherwise.
void remove_empty_folder(const std::string &folder);

// `name` in `folder`; `name` alone when `folder` is empty, the working one.
std::string path_in(const std::string &folder, const std::string &name);

// The name of the file `path` leads to, without the folders it is in.
std::string file_name_of(const std::string &path);

// Whether both paths lead to one file.
bool same_file(const std::string &first, const std::string &second);

// Makes `folder` the working folder; empty, or why it cannot be. A device
// (NUL or COM1 on Windows) is no folder.
std::string enter_folder(const std::string &folder);

// The working folder; empty when the system cannot tell it.
std::string working_folder();

// The names of the regular files in the working folder, links to one
// included, in no particular order.
std::vector<std::string> regular_files_here();
