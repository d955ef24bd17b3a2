#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/files.h"
#include "host/files_shared.h"

namespace {

// Why a file of this type is not read, or "" for a regular file.
std::string type_reason(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return kFolderReason;
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kDeviceReason;
  return kNotAFileReason;
}

// Closes the descriptor at the end of the scope.
struct OpenFile {
  explicit OpenFile(int fd) : fd(fd) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  int fd;
};

}  // namespace

FileRead read_regular_file(const std::string &path, std::uint64_t limit, PastLimit past_limit) {
  // The type is looked at before the open: opening a FIFO would wait for a
  // writer, and opening a device can have effects of its own.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && lstat(path.c_str(), &link) == 0)
      return read_refusal(FileResult::not_a_file, kDanglingLinkReason);
    return read_refusal(error == ENOENT ? FileResult::missing : FileResult::failed,
                        reason_for_errno(error));
  }
  std::string reason = type_reason(info.st_mode);
  if (!reason.empty()) return read_refusal(FileResult::not_a_file, reason);

  // O_NONBLOCK: should the name have become a FIFO since, the open does not
  // wait; the fstat below then refuses it.
  OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return read_refusal(FileResult::failed, reason_for_errno(errno));
  if (fstat(file.fd, &info) != 0) return read_refusal(FileResult::failed, reason_for_errno(errno));
  reason = type_reason(info.st_mode);
  if (!reason.empty()) return read_refusal(FileResult::not_a_file, reason);

  return read_opened_file(static_cast<std::uint64_t>(info.st_size), limit, past_limit,
                          [&file](char *buffer, size_t count, std::string &reason) {
                            for (;;) {
                              const ssize_t got = read(file.fd, buffer, count);
                              if (got >= 0) return static_cast<long long>(got);
                              if (errno == EINTR) continue;
                              reason = reason_for_errno(errno);
                              return -1LL;
                            }
                          });
}

namespace {

// A file this run is making has no permission bits until it holds the
// file's lock: another run that finds it unlocked in that moment sees it is
// no leftover.
constexpr mode_t kBeingMade = 0;

mode_t permissions_for_new_files() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Waits out another run that is looking whether the file is a leftover.
// Without locks (some network file systems) the file is never taken for a
// leftover: another run cannot lock it either, and leaves it.
void hold_lock(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

enum class Standing { gone, held, leftover_removed, refused };

// What stands at `path` once a new file could not be made there: a file
// that some program holds locked (or that is still being made, or that
// cannot be looked into) stays; anything else but a folder is removed.
// Refused, `claim` says why.
Standing clear_leftover(const std::string &path, FileResult &claim) {
  struct stat standing {};
  if (lstat(path.c_str(), &standing) != 0) {
    if (errno == ENOENT) return Standing::gone;
    claim.reason = reason_for_errno(errno);
    return Standing::refused;
  }
  if (S_ISDIR(standing.st_mode)) {
    claim.outcome = FileResult::not_a_file;
    claim.reason = kFolderReason;
    return Standing::refused;
  }
  if (S_ISREG(standing.st_mode)) {
    // O_NONBLOCK: should it have become a FIFO since, the open does not wait.
    OpenFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) return errno == ENOENT ? Standing::gone : Standing::held;
    struct stat opened {};
    if (flock(file.fd, LOCK_EX | LOCK_NB) != 0 || fstat(file.fd, &opened) != 0 ||
        (opened.st_mode & 07777) == kBeingMade) {
      return Standing::held;
    }
    // A run that removed it while holding the lock may have made a new file
    // at the name since: only this very one goes.
    if (lstat(path.c_str(), &standing) != 0 || standing.st_dev != opened.st_dev ||
        standing.st_ino != opened.st_ino) {
      return Standing::gone;
    }
  }
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    claim.reason = reason_for_errno(errno);
    return Standing::refused;
  }
  return Standing::leftover_removed;
}

}  // namespace

FileClaim claim_file(const std::string &path) {
  FileClaim claim;
  // A name that is cleared and at once taken again by another run is that
  // run's, after a few rounds.
  for (int round = 0; round < 4; ++round) {
    constexpr int kNewOnly = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    const int fd = open(path.c_str(), kNewOnly, kBeingMade);
    if (fd >= 0) {
      hold_lock(fd);
      int error = 0;
      struct stat made {};
      // A file system without permission bits (FAT) refuses the change,
      // and never had the file at kBeingMade.
      if (fchmod(fd, permissions_for_new_files()) != 0) {
        error = errno;
        if (fstat(fd, &made) == 0 && (made.st_mode & 07777) != kBeingMade) error = 0;
      }
      if (error == 0) {
        claim.file = fdopen(fd, "wb");
        if (claim.file == nullptr) error = errno;
      }
      if (claim.file == nullptr) {
        claim.reason = reason_for_errno(error);
        unlink(path.c_str());
        close(fd);
        return claim;
      }
      claim.outcome = FileResult::done;
      return claim;
    }
    if (errno != EEXIST) {
      claim.reason = reason_for_errno(errno);
      return claim;
    }
    switch (clear_leftover(path, claim)) {
      case Standing::held: claim.outcome = FileResult::held; return claim;
      case Standing::refused: return claim;
      case Standing::leftover_removed: claim.removed_leftover = true; break;
      case Standing::gone: break;
    }
  }
  claim.outcome = FileResult::held;
  return claim;
}

FileResult remove_file(const std::string &path) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return FileResult{FileResult::done, ""};
  return refusal(FileResult::failed, reason_for_errno(errno));
}

bool is_plain_file(const std::string &path) {
  struct stat standing {};
  return lstat(path.c_str(), &standing) == 0 && S_ISREG(standing.st_mode);
}

bool stands_at(const std::string &path) {
  struct stat standing {};
  return lstat(path.c_str(), &standing) == 0;
}

std::string parent_folder(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash);
}

FileResult make_folder(const std::string &path) {
  if (mkdir(path.c_str(), 0777) == 0) return FileResult{FileResult::done, ""};
  if (errno == EEXIST) return FileResult{FileResult::taken, ""};
  return refusal(FileResult::failed, reason_for_errno(errno));
}

bool is_folder(const std::string &path) {
  struct stat found {};
  return stat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

void remove_empty_folder(const std::string &folder) { rmdir(folder.c_str()); }

std::string path_in(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string file_name_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const std::string &first, const std::string &second) {
  struct stat a {}, b {};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

FileResult enter_folder(const std::string &folder) {
  if (chdir(folder.c_str()) == 0) return FileResult{FileResult::done, ""};
  return refusal(FileResult::failed, reason_for_errno(errno));
}

std::string working_folder() {
  std::string folder(256, '\0');
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    if (errno != ERANGE) return "";
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

std::vector<std::string> regular_files_here() { return regular_files_in(""); }

std::vector<std::string> regular_files_in(const std::string &folder) {
  std::vector<std::string> names;
  DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent *entry = readdir(listing)) {
    struct stat found {};
    if (stat(path_in(folder, entry->d_name).c_str(), &found) == 0 && S_ISREG(found.st_mode)) {
      names.push_back(entry->d_name);
    }
  }
  closedir(listing);
  return names;
}
