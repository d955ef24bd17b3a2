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

// What one call here gave: what happened and, unless it was done, why, in
// the system's own words; where the system gave none, the words say so.
// The few things the system does not refuse but this seam does (a folder, a
// FIFO, a file past the limit) have words of the seam's own.
struct FileResult {
  enum Outcome {
    done,        // read, made, moved or removed as asked
    missing,     // nothing at all stands at that name
    not_a_file,  // a folder, a FIFO, a device, a link that leads nowhere
    too_large,   // larger than the limit, and so not read
    held,        // another running program holds what stands at that name
    taken,       // something stands at the new name, and was left as it was
    failed,      // the system refused, or the call broke off
  } outcome = failed;
  std::string reason;  // empty when done, and where held or taken says it all

  bool ok() const { return outcome == done; }
};

// The words for the C runtime's error number `error`, taken right after the
// call that failed; "the system gave no reason" for 0.
std::string reason_for_errno(int error);

// What reading a file gave, and what was read.
struct FileRead : FileResult {
  std::string bytes;       // done: the file, or its start (see PastLimit)
  std::uint64_t size = 0;  // what the file measured, also when it was larger than the limit
};

// What a file larger than the limit gets.
enum class PastLimit { refused, start_read };

// Reads `path` when it is a regular file: all of it, or with `start_read`
// at most its first `limit` bytes.
FileRead read_regular_file(const std::string &path, std::uint64_t limit,
                           PastLimit past_limit = PastLimit::refused);

// What claiming a name for a file of one run's own gave: done, held, or
// not_a_file (a folder stands there) or failed.
struct FileClaim : FileResult {
  std::FILE *file = nullptr;  // done: new, open for writing ("wb") and held by this run
  // What stood there was removed first: a file that nothing held (a run
  // that was cut off leaves one) or a link, which is never written through.
  bool removed_leftover = false;
};

// Creates `path` as a new file of this run's own. For as long as it is
// open, another run that claims the same name gets `held`, so that no run
// ever removes a file another one is still writing.
FileClaim claim_file(const std::string &path);

enum class Replacing { allowed, never };

// Gives `from` the name `to` (in the same folder), also while `from` is
// open: done, failed, or with Replacing::never taken, and anything at `to`
// is left as it is.
FileResult rename_file(const std::string &from, const std::string &to, Replacing replacing);

// Removes the file (or link) `path`, also while it is open; done also when
// nothing was there.
FileResult remove_file(const std::string &path);

// True when `path` is a regular file standing at that name itself: not a
// link, nor a file reached through one (Wine follows a Unix link unasked).
bool is_plain_file(const std::string &path);

// Whether anything stands at `path` itself: a link counts, wherever it leads.
bool stands_at(const std::string &path);

// Makes `folder` and the folders above it that are missing, outermost
// first, adding each one made to `made`: done, not_a_file when a file
// stands at `folder`, or failed with the reason one could not be made.
FileResult make_folders(const std::string &folder, std::vector<std::string> &made);

// Removes `folder` when it is empty, and leaves it otherwise.
void remove_empty_folder(const std::string &folder);

// `name` in `folder`; `name` alone when `folder` is empty, the working one.
std::string path_in(const std::string &folder, const std::string &name);

// The name of the file `path` leads to, without the folders it is in.
std::string file_name_of(const std::string &path);

// Whether both paths lead to one file.
bool same_file(const std::string &first, const std::string &second);

// Makes `folder` the working folder: done, or why it cannot be. A device
// (NUL or COM1 on Windows) is no folder.
FileResult enter_folder(const std::string &folder);

// The working folder; empty when the system cannot tell it.
std::string working_folder();

// The names of the regular files in the working folder, links to one
// included, in no particular order.
std::vector<std::string> regular_files_here();

// The same of `folder`: the names alone, without the folder.
std::vector<std::string> regular_files_in(const std::string &folder);

// Whether `path` leads to a folder.
bool is_folder(const std::string &path);
