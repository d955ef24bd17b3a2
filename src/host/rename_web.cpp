// Renaming in the browser's memory file system, which has no links, so a
// rename that must not replace cannot make the second name first. Only this
// program reaches that file system, one job at a time, so a look at the name
// just before the rename sees what the rename meets.
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/files.h"
#include "host/files_shared.h"

FileResult rename_file(const std::string &from, const std::string &to, Replacing replacing) {
  struct stat info {};
  if (replacing == Replacing::never && lstat(to.c_str(), &info) == 0) {
    return FileResult{FileResult::taken, ""};
  }
  if (rename(from.c_str(), to.c_str()) == 0) return FileResult{FileResult::done, ""};
  return refusal(FileResult::failed, reason_for_errno(errno));
}
