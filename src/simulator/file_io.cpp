/*
 * Reads whole files into memory and replaces files in one step, over POSIX descriptors. A
 * Descriptor closes its file on every way out, including the exceptions that fail throws from
 * errno.
 */
#include "simulator/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace sim {

namespace {

// Takes the reason from errno, so call it before anything else can change that.
[[noreturn]] void fail(const std::string &what, const std::string &path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failed close can be reported.
  bool close() {
    int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number a second
    // time, even when this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Bytes read_all(int fd, const std::string &path) {
  Bytes bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t count = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the call before any data came; try again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail("cannot read", path);
    if (count == 0) return bytes;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
}

void write_all(int fd, const Bytes &bytes, const std::string &path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail("cannot write", path);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<std::size_t>(count);
  }
}

}  // namespace

Bytes read_file(const std::string &path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fail("cannot open", path);
  return read_all(file.get(), path);
}

std::optional<Bytes> read_file_if_present(const std::string &path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Only a missing file counts as absent; one that exists but cannot be opened still throws.
  if (file.get() < 0 && errno == ENOENT) return std::nullopt;
  if (file.get() < 0) fail("cannot open", path);
  return read_all(file.get(), path);
}

void replace_file(const std::string &path, const Bytes &bytes) {
  // In the same directory as the target, since rename cannot cross file systems; the process id
  // keeps two running programs from sharing a name.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) fail("cannot create", temporary);
  try {
    write_all(file.get(), bytes, temporary);
    // Closed before the rename, because an error that shows up only at close must still leave the
    // old file in place.
    if (!file.close()) fail("cannot write", temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot rename to", path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace sim
