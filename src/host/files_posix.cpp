#include <fcntl.h>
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
