#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/files.h"
#include "host/files_shared.h"

namespace {

std::string system_reason(int error) { return std::strerror(error != 0 ? error : EIO); }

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
      return refusal(FileRead::not_a_file, kDanglingLinkReason);
    return refusal(error == ENOENT ? FileRead::missing : FileRead::failed, system_reason(error));
  }
  std::string reason = type_reason(info.st_mode);
  if (!reason.empty()) return refusal(FileRead::not_a_file, reason);

  // O_NONBLOCK: should the name have become a FIFO since, the open does not
  // wait; the fstat below then refuses it.
  OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return refusal(FileRead::failed, system_reason(errno));
  if (fstat(file.fd, &info) != 0) return refusal(FileRead::failed, system_reason(errno));
  reason = type_reason(info.st_mode);
  if (!reason.empty()) return refusal(FileRead::not_a_file, reason);

  return read_opened_file(static_cast<std::uint64_t>(info.st_size), limit, past_limit,
                          [&file](char *buffer, size_t count, std::string &reason) {
                            for (;;) {
                              const ssize_t got = read(file.fd, buffer, count);
                              if (got >= 0) return static_cast<long long>(got);
                              if (errno == EINTR) continue;
                              reason = system_reason(errno);
                              return -1LL;
                            }
                          });
}

std::FILE *create_new_file(const std::string &path, std::string &reason) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = system_reason(errno);
    return nullptr;
  }
  std::FILE *file = fdopen(fd, "wb");
  if (file == nullptr) {
    reason = system_reason(errno);
    close(fd);
    unlink(path.c_str());
  }
  return file;
}

std::FILE *create_own_file(const std::string &path, std::string &reason) {
  struct stat standing {};
  if (lstat(path.c_str(), &standing) == 0) {
    if (S_ISDIR(standing.st_mode)) {
      reason = kFolderReason;
      return nullptr;
    }
    // A leftover, or a link someone planted: it goes, and is never written
    // through.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      reason = system_reason(errno);
      return nullptr;
    }
  }
  return create_new_file(path, reason);
}

bool is_plain_file(const std::string &path) {
  struct stat standing {};
  return lstat(path.c_str(), &standing) == 0 && S_ISREG(standing.st_mode);
}

bool stands_at(const std::string &path) {
  struct stat standing {};
  return lstat(path.c_str(), &standing) == 0;
}

FileChange rename_file(const std::string &from, const std::string &to, Replacing replacing) {
  FileChange change;
  int result;
  if (replacing == Replacing::allowed) {
    result = rename(from.c_str(), to.c_str());
  } else {
#ifdef RENAME_NOREPLACE
    result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
#endif
    {
      // Where renaming cannot refuse to replace: a second name is made only
      // where nothing is, then the first one goes.
      result = link(from.c_str(), to.c_str());
      if (result == 0 && unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        result = -1;
      }
    }
  }
  if (result == 0) {
    change.outcome = FileChange::done;
  } else if (replacing == Replacing::never && errno == EEXIST) {
    change.outcome = FileChange::taken;
  } else {
    change.reason = system_reason(errno);
  }
  return change;
}

std::string remove_file(const std::string &path) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return "";
  return system_reason(errno);
}

std::string parent_folder(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash);
}

bool make_folder(const std::string &path, std::string &reason) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) reason = system_reason(errno);
  return false;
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

std::string enter_folder(const std::string &folder) {
  return chdir(folder.c_str()) == 0 ? "" : system_reason(errno);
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

std::vector<std::string> regular_files_here() {
  std::vector<std::string> names;
  DIR *folder = opendir(".");
  if (folder == nullptr) return names;
  while (const dirent *entry = readdir(folder)) {
    struct stat found {};
    if (stat(entry->d_name, &found) == 0 && S_ISREG(found.st_mode)) names.push_back(entry->d_name);
  }
  closedir(folder);
  return names;
}
