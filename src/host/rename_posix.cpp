// Renaming on Linux and macOS, apart from the rest of the file seam: the
// browser's memory file system renames in its own way (rename_web.cpp).
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "host/files.h"
#include "host/files_shared.h"

FileResult rename_file(const std::string &from, const std::string &to, Replacing replacing) {
  int result;
  if (replacing == Replacing::allowed) {
    result = rename(from.c_str(), to.c_str());
  } else {
#ifdef RENAME_NOREPLACE
    result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
#endif
    {
      // Where renaming cannot refuse to replace: a second name is made
      // only where nothing is, then the first one goes.
      result = link(from.c_str(), to.c_str());
      if (result == 0 && unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        result = -1;
      }
    }
  }
  if (result == 0) return FileResult{FileResult::done, ""};
  if (replacing == Replacing::never && errno == EEXIST) return FileResult{FileResult::taken, ""};
  return refusal(FileResult::failed, reason_for_errno(errno));
}
